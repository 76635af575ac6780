/*
 * Runs one user operation on a document of a list: insert, edit, view, copy, close, reopen, delete
 * or a custom one. Execute picks the current row or the selected ones and calls RunOperation for
 * each; that checks rights, takes the row lock, branches to the step for the operation, ends the
 * transaction and refreshes the list. The steps talk through shared members: Operation may change
 * on the way (an edit turns into a view, a finished dialog into a close), and Cancelled decides
 * between commit and rollback. The document and its process are built on first use and cached. The
 * base class holds the sequence, the derived one picks the process, tests statuses and writes the
 * log.
 */
#include "flow_operations.h"
#include "flow_choose_process.h"
#include "flow_default_procs.h"
#include "flow_dialog_forms.h"
#include "flow_pd_doc_log.h"
#include "flow_pd_doc_numdat.h"
#include "flow_proc_factory.h"
#include "flow_tools.h"
#include "form_base_cxgrid.h"
#include "form_base_db.h"
#include "form_services.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "fw_sql_script.h"
#include "list_bookmarks.h"
#include "list_core.h"
#include "sys_condition.h"
#include "sys_functions.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include "sys_user_group.h"
#include "ui_service.h"
#include <QAction>
#include <algorithm>

namespace {
const QString kCRLF = QStringLiteral("\r\n");
const QString kClosed = QStringLiteral("Документ закрыт. Редактирование или удаление невозможно.");

bool isInsertOrCopy(int Operation) { return Operation == foInsert || Operation == foCopy; }
} // namespace

// ---- TRefreshList

void TRefreshList::AddUnique(const TRefreshItem &Item)
{
    // Keeps one entry per ID. A repeated ID can turn the Deleted mark on but never off: adding 7,
    // then 7 as deleted, then 7 again leaves a single 7 marked deleted. Whatever else the later
    // items carry is dropped.
    for (TRefreshItem &i : *this)
        if (i.ID == Item.ID) {
            if (Item.Deleted)
                i.Deleted = true;
            return;
        }
    append(Item);
}

// ---- TProcOperationsBase

TProcOperationsBase::TProcOperationsBase(TGridFamily AFamily) : Family(AFamily) {}

TProcOperationsBase::~TProcOperationsBase() { Doc.reset(); }

TPDObject *TProcOperationsBase::CurrentObject() const { return Dataset ? Dataset->CurrentObject() : nullptr; }

bool TProcOperationsBase::Execute()
{
    if (Session)
        Session->ClearCache();
    // The range test relies on the numeric order of the fo constants. An object list without a
    // current row ends here, before any transaction is touched; a run with only SqlDataset passes.
    if (Operation >= foEdit && Operation <= foReopen && Dataset && !CurrentObject())
        return false;
    BeforeExecute();
    // The selection is cleared on every way out.
    struct SelectionGuard
    {
        TProcOperationsBase *Ops;
        ~SelectionGuard()
        {
            // An Older grid can ask to keep its selection; for the other family the question is
            // not put.
            if (Ops->Grid && !(Ops->Family == TGridFamily::Older && Ops->Grid->NotDeleteSelection()))
                Ops->Grid->ClearSelection();
        }
    } guard{this};
    // Operations numbered below foClose act on the current row, even when several rows are
    // selected.
    const QVariantList selected = MultiSelect && Grid && Operation >= foClose ? Grid->SelectedIDs() : QVariantList();
    bool result;
    if (!selected.isEmpty()) {
        if (!runOnSelection(selected))
            return false;
        result = true;
    } else {
        result = RunOperation();
    }
    if (TPDObject *current = CurrentObject()) {
        // The ID is read before the reopen, so that the cursor can be put back on the same
        // document by value.
        const TObjectID id = current->GetID();
        TPDListDataset::ReopenDataSet(Dataset);
        Dataset->Locate(QStringLiteral("ID"), id);
    }
    return result;
}

bool TProcOperationsBase::runOnSelection(const QVariantList &IDs)
{
    QList<TObjectID> ids;
    for (const QVariant &v : IDs)
        ids << v.toString().toLongLong();
    // Ascending order, whatever order the rows were selected in, so two batches over the same rows
    // also lock them in the same order.
    std::sort(ids.begin(), ids.end());
    bool done = false;
    for (TObjectID id : ids) {
        // The cached document belongs to the previous row; without the reset GetDoc would hand it
        // out again for this one.
        Doc.reset();
        if (Dataset) {
            // A selected row that is no longer in the list is passed over. Only when none of them
            // is found does the batch return false.
            if (!Dataset->Locate(QStringLiteral("ID"), id))
                continue;
        } else if (FastMode && SqlDataset) {
            if (!SqlDataset->Locate(QStringLiteral("ID"), id))
                continue;
            // Without row objects, GetDocID and GetProcessIn work from these two IDs, so they must
            // be set before the operation runs.
            ProcessInID = SqlDataset->FieldByName(QStringLiteral("FlowProcessInID"))->AsLargeInt();
            DocID = SqlDataset->FieldByName(QStringLiteral("ID"))->AsLargeInt();
        }
        // A refusal ends the batch. With AutoCommit each earlier row has its own finished
        // transaction: a stop at the third of five rows keeps the work on the first two.
        if (!RunOperation())
            return false;
        if (!done) {
            done = true;
            Confirm = false; // the questions are asked for the first row only
        }
    }
    return done;
}

// Unlike the cancel path, this leaves Cancelled alone and is not followed by AfterOperation, so
// the list is not reloaded.
void TProcOperationsBase::rollbackRefusal()
{
    // Neither the row lock nor what was saved so far may outlive a refusal.
    if (AutoCommit && Session)
        Session->Rollback();
}

// True means the operation ran its course, which includes a dialog closed without OK: then
// Cancelled is set and the transaction rolled back. False is a refusal or a TFlowCancelException;
// other failures reach the caller as exceptions, after the cleanup.
bool TProcOperationsBase::RunOperation()
{
    bool done = false;
    // Cancelled has to be set first: FinishTransaction reads it to choose the rollback, and
    // AfterOperation to decide whether a new document still belongs in the list.
    auto fail = [this] {
        Cancelled = true;
        FinishTransaction();
        AfterOperation();
    };
    try {
        Session->CheckTransaction();
        // A new document takes a number: the right to add it comes first.
        if (isInsertOrCopy(Operation))
            CheckInsertRights();
        // CheckEditRights builds the document through GetDoc, so for an insert or copy the record
        // is already stored when this returns. A view asks for no edit right and takes no lock.
        if (Operation != foView && !CheckEditRights()) {
            rollbackRefusal();
            return false;
        }
        switch (Operation) {
        case foInsert:
        case foEdit:
        case foView:
        case foCopy: done = ShowEditDialog(); break;
        case foClose: done = CloseDoc(); break;
        case foReopen: done = ReopenDoc(); break;
        case foDelete: done = DeleteDoc(); break;
        case foCustom:
            RunCustomOperation();
            done = true;
            break;
        default: done = true; break;
        }
        // This runs before the commit, so an exception from it still lands in the handlers below
        // and undoes the operation.
        if (done && Operation != foDelete && Operation != foCustom && Doc)
            Doc->CheckAll();
    } catch (const TFlowCancelException &) {
        // The user backed out, for instance of the process chooser, so the caller just gets false
        // and no message.
        fail();
        return false;
    } catch (const EAbort &) {
        fail();
        throw;
    } catch (const EVeltraError &e) {
        // The cleanup comes before the throw. The new exception carries only the text, so callers
        // cannot tell a derived type of error here.
        fail();
        throw EVeltraError(e.message());
    } catch (const std::exception &e) {
        fail();
        throw EVeltraError(QString::fromUtf8(e.what()));
    }
    if (!done) {
        rollbackRefusal();
        return false;
    }
    // The transaction ends first, so that AfterOperation reloads the list from what was really
    // kept.
    FinishTransaction();
    AfterOperation();
    // Operation is tested as it stands now: an edit that went on to closing the document counts as
    // foClose here.
    if ((Operation == foInsert || Operation == foEdit || Operation == foCopy || Operation == foClose ||
         Operation == foReopen) &&
        !Cancelled && ListForm)
        RefreshForm(ListForm);
    return true;
}

// Without AutoCommit the transaction is left to the caller, with Cancelled telling how it should
// end.
void TProcOperationsBase::FinishTransaction()
{
    if (!AutoCommit || !Session)
        return;
    if (Cancelled)
        Session->Rollback();
    else
        Session->Commit();
}

void TProcOperationsBase::CheckInsertRights()
{
    if (!CanWriteTreeNode(Tree))
        throw EVeltraError(QStringLiteral("Нет прав на добавление записи"));
}

// The right is tested before the lock is taken. The lock then lasts until the transaction ends,
// which is why a false result makes RunOperation roll back.
bool TProcOperationsBase::CheckEditRights()
{
    TpdFlowDoc *doc = GetDoc();
    if (!CanEditOwnerRecord(Tree, doc->GetOwner()))
        throw EVeltraError(QStringLiteral("Нет прав на редактирование данной записи"));
    return CheckLockState(doc->Lock());
}

// The caller owns the result. Until the release the smart pointer holds it, so the throw does not
// leak the object.
TpdFlowDoc *TProcOperationsBase::CreateFlowDoc(TpdProcessIn *Process, TObjectID SourceID)
{
    std::unique_ptr<TpdFlowDoc> doc(::CreateFlowDoc(Process, false, SourceID));
    // The dialog edits a stored document.
    if (doc->GetID() == 0)
        throw EVeltraError(QStringLiteral("Ошибка при создании документа."));
    return doc.release();
}

// Builds the document on the first call and returns the same object until Doc is reset. For an
// insert or copy that first call has effects: it stores a new record, and a copy may take a
// number.
TpdFlowDoc *TProcOperationsBase::GetDoc()
{
    if (Doc)
        return Doc.get();
    auto byClass = [this](const QMetaObject *Class) {
        if (!Class)
            throw EVeltraError(QStringLiteral("Некорректный ПД класс - ") + GetProcessIn()->PDSClass());
        auto *doc = qobject_cast<TpdFlowDoc *>(TPDObject::CreateById(Class, Session, GetDocID()));
        if (!doc)
            throw EVeltraError(QStringLiteral("Некорректный ПД класс - ") + GetProcessIn()->PDSClass());
        return doc;
    };
    const bool editOrView = Operation == foEdit || Operation == foView;
    if (!FastMode) {
        TPDObject *current = CurrentObject();
        auto *currentDoc = qobject_cast<TpdFlowDoc *>(current);
        // A monitor row is not the document itself, so the class to load comes from its process. A
        // delete of a row without a process (ID 0) uses the row's own class instead, as no process
        // is there to name one.
        if (editOrView && currentDoc && currentDoc->IsMonitorDoc())
            Doc.reset(byClass(FindPDClass(GetProcessIn()->PDSClass())));
        else if (Operation == foDelete && current && GetProcessIn()->GetID() == 0)
            Doc.reset(byClass(current->metaObject()));
        else
            Doc.reset(CreateFlowDoc(GetProcessIn(), GetDocID()));
    } else if (editOrView) {
        if (Family == TGridFamily::Newer && GetProcessIn()->GetID() == 0)
            throw EVeltraError(QStringLiteral("Бизнесс-процесс неопределен!"));
        Doc.reset(byClass(FindPDClass(GetProcessIn()->PDSClass())));
    } else {
        Doc.reset(CreateFlowDoc(GetProcessIn(), GetDocID()));
    }
    if (Operation == foCopy) {
        TPDObject *current = CurrentObject();
        // Doc is by now a new record, because GetDocID gives 0 for a copy; the source is found
        // separately, by the row's ID.
        const TObjectID sourceID = FastMode ? DocID : (current ? current->GetID() : 0);
        {
            std::unique_ptr<TpdFlowDoc> source(CreateFlowDoc(GetProcessIn(), sourceID));
            Doc->AssignAsNew(source.get());
        }
        // Set after the assignment, so that the process chosen for the copy stands, whatever the
        // source had.
        Doc->SetFlowProcessInID(GetProcessIn()->GetID());
        // A copy never keeps the number of its source.
        if (auto *numbered = qobject_cast<TpdFlowDocDatNum *>(Doc.get()); numbered && !numbered->IsManualNum())
            numbered->SetNum(numbered->GetNextNum());
        // Writes the copied values to the new record. ShowEditDialog loads the document again
        // after the dialog and would otherwise lose them.
        Doc->Save();
    }
    return Doc.get();
}

// The caller owns the parameters, but the document in them stays owned by Doc.
TParamsEdit *TProcOperationsBase::CreateEditParams()
{
    auto params = std::make_unique<TParamsEdit>();
    TpdFlowDoc *doc = GetDoc();
    params->Object = doc;
    params->EditMode = Operation;
    params->Value = Param;
    params->Master = Master;
    params->Session = Session;
    params->RefreshNeeded = ListRefreshNeeded;
    params->Tree = Tree;
    // A tree administrator never gets a read-only dialog. For others it takes both conditions: a
    // closed document is read-only for an accountant, while for another user this gives false and
    // CanEdit has already turned the edit into a view.
    params->ReadOnly = IsTreeAdmin(Tree) ? false : doc->ProcessStatusID() != TpdFlowDoc::psInWork && IsAccountant();
    return params.release();
}

TObjectID FlowStateOfType(TDMSession *Session, int TreeNum, int Type, int TypeObject)
{
    std::unique_ptr<TPDList> states(CreateBySQLScript(
        &TpdConditionList::staticMetaObject, Session, &TpdCondition::staticMetaObject, QStringLiteral("CreateByType"),
        QStringList{QStringLiteral("TreeNum"), QStringLiteral("TypeCond"), QStringLiteral("TypeObject")},
        QVariantList{TreeNum, Type, TypeObject}));
    // 0 stands for "no such state": ShowEditDialog then leaves the new document's state alone,
    // while DeleteDoc throws.
    return states->Count() > 0 ? states->Items(0)->GetID() : 0;
}

TObjectID TProcOperationsBase::StateOfType(int Type, int TypeObject)
{
    return FlowStateOfType(Session, Tree ? int(Tree->Num()) : 0, Type, TypeObject);
}

bool TProcOperationsBase::ShowEditDialog()
{
    const bool isNew = isInsertOrCopy(Operation);
    // CanEdit may change Operation to foView, so the code below reads it afresh. Its refusal is
    // reported as a cancel, not as a failure.
    if (Operation == foEdit && !CanEdit()) {
        Cancelled = true;
        return true;
    }
    TpdFlowDoc *doc = GetDoc();
    if (isNew) {
        // The document is stored in the operation's transaction before its dialog opens.
        if (const TObjectID state = StateOfType(Operation == foInsert ? TpdCondition::tcAdding : TpdCondition::tcCopying,
                                                TpdCondition::toDocument)) {
            // A starting state is no change of state: the log gets the insert or copy row instead.
            {
                TPDLoadingGuard quiet(doc);
                doc->SetConditionID(state);
            }
            // Marked by hand, because a value set under the loading guard need not count as a
            // change, and the save has to write the state.
            doc->SetModified(true);
            doc->Save();
        }
    }
    std::unique_ptr<TParamsEdit> params(CreateEditParams());
    const TFormClass *dialog = FindDialogForm(GetDialogFormName());
    params->Flags = quint32(DialogMode);
    if (ListForm)
        PrepareEditParams(params.get(), ListForm, Operation);
    const int result = ::ShowEditDialog(dialog, params.get());
    ListRefreshNeeded = params->RefreshNeeded;
    // Reloading suits both outcomes: without OK it drops edits that were not stored, after OK it
    // takes in what the dialog saved.
    doc->Load(doc->GetID());
    if (result == mrOk) {
        // Logged while Operation still names the insert, copy or edit. A close that follows writes
        // its own row, so one dialog can leave two.
        WriteOperationLog();
        if (ListForm && !AfterDialog(params.get(), ListForm)) {
            // Nothing of a refused outcome is kept.
            Cancelled = true;
            return true;
        }
        if (!KeepOpen && Operation != foView) {
            // AfterOperation adds a new document to the list only while Operation says insert or
            // copy, so it has to run before the change to foClose below.
            if (isNew)
                AfterOperation();
            // With AutoCommit the dialog's work is committed before the close starts, so a check
            // that throws while closing undoes the close and not the document.
            FinishTransaction();
            Operation = foClose;
            CloseDoc();
        }
    } else {
        // A document that Ctrl+S committed keeps its number.
        if (isNew && !params->SavedInDialog)
            doc->ReleaseNum();
        // The rollback this leads to also removes the record that was stored before the dialog
        // opened.
        Cancelled = true;
    }
    return true;
}

bool TProcOperationsBase::CanDelete()
{
    TpdFlowDoc *doc = GetDoc();
    if (doc->IsMonitorDoc())
        return false;
    // The comparison relies on the order of the status values: everything above psInWork counts as
    // closed.
    if (doc->ProcessStatusID() > TpdFlowDoc::psInWork)
        throw EVeltraError(kClosed);
    if (Confirm && !AskYesNo(QStringLiteral("Удалить запись?"), false))
        return false;
    // The flag reads the other way round from its name: 1 forbids the delete.
    if (doc->Condition()->IsCanDel() == 1) {
        ShowTrayBalloon(QStringLiteral("Удаление"),
                        Family == TGridFamily::Older ? QStringLiteral("Удаление запрещено")
                                                     : QStringLiteral("Удаление док-тов со статусом ") +
                                                           doc->ConditionName() + QStringLiteral(" запрещено"),
                        BalloonKind::Error);
        return false;
    }
    return true;
}

bool TProcOperationsBase::DeleteDoc()
{
    if (!CanDelete())
        return false;
    TpdFlowDoc *doc = GetDoc();
    const TObjectID id = doc->GetID();
    // With this flag at 1 the record stays and only moves to the "deleted" state, so the tree node
    // must have a state of that type.
    if (GetProcessIn()->IsMarkDelete() == 1) {
        const TObjectID state = StateOfType(TpdCondition::tcDeleted, TpdCondition::toDocument);
        if (!state)
            throw EVeltraError(QStringLiteral("Не найдено состояние с типом \"Удаление\""));
        doc->SetConditionID(state);
        doc->Save();
    } else {
        doc->Delete();
    }
    const bool located = Dataset && Dataset->Locate(QStringLiteral("ID"), id);
    AfterDelete();
    // The list's object is destroyed for a merely marked document too. It is not the object in
    // Doc, which AfterDelete has just used for the log.
    if (located)
        delete Dataset->CurrentObject();
    return true;
}

void TProcOperationsBase::ClearDoc() { Doc.reset(); }

// ---- TProcOperationsDoc

TProcOperationsDoc::TProcOperationsDoc(TGridFamily AFamily) : TProcOperationsBase(AFamily) {}

TProcOperationsDoc::~TProcOperationsDoc()
{
    // Released before the process it was created with. Left to the base destructor, the document
    // would go only after this one had finished.
    Doc.reset();
    ProcessIn.reset();
}

TObjectID TProcOperationsDoc::chooseProcess()
{
    TObjectID id = 0;
    // Leaving the chooser without a choice throws, so process ID 0 is never taken for an answer,
    // and RunOperation ends quietly.
    if (!ChooseProcessIn(id, ChooserValue, ChooserMode, Session, Tree, ProcessInNodeFilter(Tree)))
        throw TFlowCancelException();
    return id;
}

TpdProcessIn *TProcOperationsDoc::GetProcessIn()
{
    if (ProcessIn)
        return ProcessIn.get();
    // An existing document keeps its process. A new one needs a choice, except a copy in an Older
    // list with CopyWithRowProcess, which takes that of its row.
    const bool rowProcess = !isInsertOrCopy(Operation) ||
                            (Family == TGridFamily::Older && Operation == foCopy && CopyWithRowProcess);
    if (rowProcess) {
        if (Dataset) {
            auto *current = qobject_cast<TpdFlowDoc *>(CurrentObject());
            if (current && current->IsMonitorDoc()) {
                ProcessIn = std::make_unique<TpdProcessIn>(Session);
                // A monitor row carries its process as an object, which is copied so that
                // ProcessIn owns its own instance.
                ProcessIn->CopyFrom(current->FlowProcessIn(), false, false);
            } else {
                // No current row leads to ID 0, the value GetDoc tests for "no process".
                ProcessIn.reset(TPDObject::CreateById<TpdProcessIn>(Session, current ? current->FlowProcessInID() : 0));
            }
        } else if (FastMode) {
            ProcessIn.reset(TPDObject::CreateById<TpdProcessIn>(Session, ProcessInID));
        } else {
            ProcessIn.reset(TPDObject::CreateById<TpdProcessIn>(Session, Doc ? Doc->FlowProcessInID() : 0));
        }
    } else {
        // The default process spares the question for a copy only; an insert goes to the chooser
        // even when a default is set.
        const TObjectID id = Operation == foCopy && DefaultProcessInID != 0 ? DefaultProcessInID : chooseProcess();
        ProcessIn.reset(TPDObject::CreateById<TpdProcessIn>(Session, id));
    }
    return ProcessIn.get();
}

TObjectID TProcOperationsDoc::GetDocID()
{
    // 0 makes CreateFlowDoc produce a new record instead of loading the current row.
    if (isInsertOrCopy(Operation))
        return 0;
    if (FastMode)
        return DocID;
    TPDObject *current = CurrentObject();
    return current ? current->GetID() : 0;
}

QString TProcOperationsDoc::GetDialogFormName() { return GetProcessIn()->Form(); }

TParamsEdit *TProcOperationsDoc::CreateEditParams()
{
    TParamsEdit *params = TProcOperationsBase::CreateEditParams();
    params->Caption = GetProcessIn()->Name();
    return params;
}

void TProcOperationsDoc::CheckInsertRights()
{
    // Tested before the document is built, so a blocked insert stores no record and takes no
    // number.
    if (TFiscalFlags::FiscalMode) {
        if (TFiscalFlags::CounterMismatch)
            throw EVeltraError(QStringLiteral("Значения счетчиков ФР и СКС не совпадают!") + kCRLF +
                               QStringLiteral("Добавление невозможно"));
        if (TFiscalFlags::CashBlocked)
            throw EVeltraError(QStringLiteral("Работа СКС блокирована!") + kCRLF + QStringLiteral("Добавление невозможно"));
    }
    TProcOperationsBase::CheckInsertRights();
}

bool TProcOperationsDoc::CanEdit()
{
    if (TFiscalFlags::FiscalMode) {
        if (TFiscalFlags::CounterMismatch) {
            OutputMessage(QStringLiteral("Значения счетчиков ФР и СКС не совпадают!") + kCRLF +
                          QStringLiteral("Редактирование невозможно"));
            return false;
        }
        if (TFiscalFlags::CashBlocked)
            throw EVeltraError(QStringLiteral("Работа СКС блокирована!") + kCRLF +
                               QStringLiteral("Редактирование невозможно"));
    }
    TpdFlowDoc *doc = GetDoc();
    // An imported document becomes a document in work once it is edited.
    if (doc->ProcessStatusID() == TpdFlowDoc::psImported)
        doc->SetProcessStatusID(TpdFlowDoc::psInWork);
    const qint64 status = doc->ProcessStatusID();
    // A document in work is open to all who got this far, an accountant may edit any status but
    // posted, a tree administrator every one. A closed document thus opens for the accountant, a
    // posted one only for the administrator.
    if (status == TpdFlowDoc::psInWork || (status != TpdFlowDoc::psPosted && IsAccountant()) || IsTreeAdmin(Tree))
        return true;
    if (!AskYesNo(kClosed + kCRLF + QStringLiteral("Показать документ в режиме просмотра?")))
        return false;
    // From here on this is a view, so OK in the dialog does not lead on to closing the document.
    Operation = foView;
    return true;
}

// Takes one of three ways: a document already past work only repeats its export, one in work is
// closed, and one whose process has NotClose at 1 just runs its checks. False means that nothing
// was closed or exported.
bool TProcOperationsDoc::CloseDoc()
{
    TpdFlowDoc *doc = GetDoc();
    // The question comes first: checks and update procedures run only for a close that goes on.
    auto runChecks = [doc] {
        // Checks go first, so one that throws stops the close before an update procedure has
        // changed data.
        doc->RunCheckProcs(0);
        doc->RunUpdateProcs(0, doc->GetID());
    };
    if (doc->IsMonitorDoc())
        return false;
    const qint64 status = doc->ProcessStatusID();
    if (status == TpdFlowDoc::psClosed || status == TpdFlowDoc::psQueued || status == TpdFlowDoc::psExported ||
        status == TpdFlowDoc::psPosted) {
        if (!doc->HasExternalExports() ||
            !AskYesNo(QStringLiteral("Вы действительно хотите повторить процедуру экспорта?\"")))
            return false;
        runChecks();
        // The families differ in order: Older runs the update jobs before the exports are queued,
        // Newer after the new status is saved.
        if (Family == TGridFamily::Older)
            doc->RunUpdateJobs();
        bool queued = false;
        doc->QueueExports(doc->FlowProcessIn()->ProcessOutList(), queued);
        // The status changes only if an export really went into the queue; otherwise the document
        // keeps the one it had.
        if (queued) {
            doc->SetProcessStatusID(TpdFlowDoc::psQueued);
            doc->Save();
        }
        if (Family == TGridFamily::Newer)
            doc->RunUpdateJobs();
    } else if (GetProcessIn()->NotClose() != 1) {
        if (Confirm && !AskYesNo(QStringLiteral("Завершить работу с документом?")))
            return false;
        runChecks();
        // When RunOperation called this, the false also rolls back, under AutoCommit, what the
        // update procedures wrote.
        if (!doc->Close())
            return false;
        doc->RunUpdateJobs();
    } else {
        // The status stays as it is, yet the operation counts as done and is logged.
        runChecks();
    }
    WriteOperationLog();
    return true;
}

bool TProcOperationsDoc::ReopenDoc()
{
    TpdFlowDoc *doc = GetDoc();
    if (doc->IsMonitorDoc())
        return false;
    if (Confirm && !AskYesNo(QStringLiteral("Возобновить работу с документом?")))
        return false;
    const qint64 status = doc->ProcessStatusID();
    if (status == TpdFlowDoc::psInWork && !doc->CanReopenInWork())
        return false;
    if (status == TpdFlowDoc::psPosted) {
        if (!IsAccountant())
            throw EVeltraError(QStringLiteral("Документ проведен. Невозможно возобновить работу"));
        // Deleted in the operation's transaction: if the state forbids reopening just below, the
        // refusal rolls back and, with AutoCommit, the postings return.
        TpdFlowTools::DeleteDocPostings(doc);
    }
    // As with deleting, 1 in this flag forbids.
    if (doc->Condition()->IsCanOpen() == 1) {
        ShowTrayBalloon(QStringLiteral("Возобновление работы"), QStringLiteral("Возобновление работы запрещено"),
                        BalloonKind::Error);
        return false;
    }
    doc->Open();
    WriteOperationLog();
    return true;
}

void TProcOperationsDoc::AfterOperation()
{
    if (!Dataset) {
        if (RefreshAction)
            RefreshAction->trigger();
        if (ListForm && Doc && SqlDataset && !SqlDataset->IsEmpty())
            SqlDataset->Locate(QStringLiteral("ID"), Doc->GetID());
        return;
    }
    // A full reload replaces the update of the single row in the branches below.
    if (ListRefreshNeeded) {
        if (RefreshAction)
            RefreshAction->trigger();
    } else if (isInsertOrCopy(Operation)) {
        if (!Doc)
            return;
        const TObjectID id = Doc->GetID();
        bool stored = false;
        if (id != 0) {
            // Finds out whether the record outlived the transaction. After a rollback the load
            // throws or leaves ID 0; a document that the dialog had committed is still there and
            // gets its row despite the cancel.
            try {
                Doc->Load(id);
                stored = Doc->GetID() != 0;
            } catch (const EVeltraError &) {
                stored = false; // rolled back with its transaction
            }
        }
        if (Cancelled && !stored)
            return;
        TPDObject *item = Dataset->PDList()->New();
        item->Load(id);
        Dataset->Locate(QStringLiteral("ID"), id);
    } else if (!Cancelled && Operation != foDelete && Doc) {
        if (TPDObject *current = CurrentObject()) {
            // Old values are cleared before the load, except after a view, which changed nothing.
            if (Operation != foView)
                current->Reset();
            current->Load(Doc->GetID());
        }
    }
    if (ListForm)
        ListForm->BeforeLoadData();
    RefreshDataset();
}

void TProcOperationsDoc::RefreshDataset()
{
    if (!Dataset)
        return;
    // A reopen can move the cursor, so the document is located again by its ID.
    TPDListDataset::ReopenDataSet(Dataset);
    if (Doc)
        Dataset->Locate(QStringLiteral("ID"), Doc->GetID());
}

void TProcOperationsDoc::AfterDelete()
{
    if (Bookmarks)
        Bookmarks->DropDeletedObject();
    // The change log keeps the document's history; the delete is one more row of it.
    if (Doc && GetProcessIn()->IsLoged() != 0)
        TpdFlowDocLog::LogDocEvent(Doc.get(), foDelete, GetProcessIn()->Name());
}

void TProcOperationsDoc::WriteOperationLog()
{
    if (Cancelled || !Doc || GetProcessIn()->IsLoged() == 0)
        return;
    // The row gets Operation as it stands at the call, so OK in an edit that became a view is
    // logged as a view.
    TpdFlowDocLog::LogDocEvent(Doc.get(), Operation, GetProcessIn()->Name() + QLatin1Char(' ') + Doc->GetDocCaption());
}

void TProcOperationsDoc::ClearDoc()
{
    TProcOperationsBase::ClearDoc();
    // With the process gone too, the next GetProcessIn reads or asks for it again.
    ProcessIn.reset();
}
