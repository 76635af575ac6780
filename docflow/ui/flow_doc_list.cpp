/*
 * Takes the rows selected in a document list window and applies one command to them, in either
 * grid family. Most changing commands follow one path: the user picks a value, lockDocuments
 * loads, checks and locks the documents, changeDocuments runs the step and ends the transaction,
 * then the selection is dropped and the list read again. The posting commands go through
 * eachSelectedDocument instead, and closing or reopening in the older window keeps its own loop.
 * They share the form's session, so locks, changes and rollback belong to one transaction. The
 * hooks must be set before a command that consults them runs.
 */
#include "flow_doc_list.h"
#include "flow_default_procs.h"
#include "flow_pd_doc.h"
#include "flow_pd_doc_log.h"
#include "flow_pd_processes.h"
#include "flow_proc_factory.h"
#include "flow_tools.h"
#include "form_base_cxgrid.h"
#include "form_services.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "fw_res_strings.h"
#include "fw_sql_script.h"
#include "grid_data_controller.h"
#include "grid_view.h"
#include "list_core.h"
#include "sys_condition.h"
#include "sys_functions.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include "ui_service.h"
#include <QAbstractItemModel>
#include <QAction>

namespace {

// Both the key field of the grid and the field returned by the reference books, so row lookup,
// selected keys and picks have to agree on it.
const QString kID = QStringLiteral("ID");

// The window's selection as the operations see it.
class CxSelection : public IFlowOperationsGrid
{
public:
    // The form is borrowed; the adapter lives on RunOperation's stack and serves the operations
    // object only for that one call.
    explicit CxSelection(TFormBaseCxGrid *AForm) : Form(AForm) {}
    QVariantList SelectedIDs() const override { return Form->SelectedKeys(kID); }
    void ClearSelection() override { Form->Grid->controller()->clearSelection(); }

private:
    TFormBaseCxGrid *Form;
};

// The texts a loaded language replaces.
QString noRights()
{
    return ResString("sFlowDocNoRightsForOperation", QStringLiteral("Нет прав на операцию"));
}

QString errorCaption()
{
    return ResString("sMainError", QStringLiteral("Ошибка"));
}

// An imported document counts as in work, so it can change its process and is refused postings.
// Every other status, a queued one included, falls on the other side.
bool inWork(qint64 Status)
{
    return Status == TpdFlowDoc::psInWork || Status == TpdFlowDoc::psImported;
}

} // namespace

// The model may not exist yet, so it is tested before its rows are counted. Most commands begin
// with this guard and do nothing on an empty list.
bool TFlowDocCommands::hasRows() const
{
    return Form->GridModel() && Form->GridModel()->rowCount() > 0;
}

// Dataset mode gives null here, while GetCurrentDoc raises in the same case: this one serves as an
// optional master object, the other is asked for a document outright.
TPDObject *TFlowDocCommands::CurrentDocObject()
{
    return Form->DatasetMode || !hasRows() ? nullptr : Form->CurrentObject();
}

// Everything the operation needs is copied from the form and the hooks before Execute, the last
// call. The operations object is new for each command, so no setting carries over from the
// previous one.
void TFlowDocCommands::RunOperation(int Operation, bool NoConfirm)
{
    std::unique_ptr<TProcOperationsBase> ops = Hooks->CreateOperations();
    CxSelection selection(Form);
    // Only switches the question off; without NoConfirm the operations object keeps whatever
    // CreateOperations gave it.
    if (NoConfirm)
        ops->Confirm = false;
    ops->Session = Form->GetSession();
    ops->Operation = Operation;
    ops->Tree = Form->Tree;
    ops->RefreshAction = Form->aRefresh;
    ops->Param = Hooks->GetOperationParam();
    ops->Master = Hooks->GetCurrentObject();
    ops->AutoCommit = Hooks->ListAutoCommit();
    ops->ListForm = Form;
    ops->MultiSelect = Form->GetMultiSelect();
    ops->Grid = &selection;
    ops->KeepOpen = Hooks->DisableAutoClose();
    ops->DialogMode = Hooks->GetDialogMode();
    // The hook may return operations that are not document operations; those skip the process and
    // bookmark settings and still run.
    auto *docOps = dynamic_cast<TProcOperationsDoc *>(ops.get());
    if (docOps) {
        docOps->DefaultProcessInID = Hooks->GetDefaultProcessInID();
        if (Family == TGridFamily::Older) {
            docOps->CopyWithRowProcess = Hooks->CopyWithRowProcess();
            if (Form->Bookmarks() && !Form->Bookmarks()->Names.isEmpty())
                docOps->SetBookmarks(Form->Bookmarks());
        }
    }
    // Dataset mode does not hand over the form's dataset, so the operation receives the process
    // and document identifiers read from the grid. An insert needs no row and goes ahead on an
    // empty list; any other operation stops quietly when no row is focused.
    if (Form->DatasetMode) {
        ops->FastMode = true;
        if (Operation != foInsert) {
            if (!hasRows())
                return;
            GridDataController *c = Form->Grid->controller();
            const int row = c->focusedSourceRow();
            if (row < 0)
                return;
            // Reads by field name from the focused source row, which is independent of the column
            // order in the view. A field the list lacks gives an empty value, which becomes 0 as
            // an identifier.
            auto value = [&](const QString &Field) {
                const int col = c->sourceColumnOfField(Field);
                return col < 0 ? QVariant() : Form->GridModel()->index(row, col).data(Qt::EditRole);
            };
            ops->ProcessInID = value(QStringLiteral("FlowProcessInID")).toLongLong();
            ops->DocID = value(kID).toLongLong();
        }
    } else {
        ops->Dataset = Form->FDataset;
    }
    ops->Execute();
}

TpdFlowDoc *TFlowDocCommands::GetCurrentDoc()
{
    if (Form->DatasetMode)
        throw EVeltraError(QStringLiteral("Данная операция не поддерживается на быстром списке"));
    return qobject_cast<TpdFlowDoc *>(Form->CurrentObject());
}

// Each part starts with " and", so SQL must already end inside a where clause. A plain node with
// ID 7 adds the subquery with tree_id = 7. If its ConditionID is 3, it adds only condition_id=3,
// as the process filter is left out.
QString TFlowDocCommands::AppendNodeFilter(QString SQL)
{
    TpdTree *node = Form->Tree;
    if (!node)
        return SQL;
    const bool hasState = node->ConditionID() != 0;
    // A clone node or one with a named filter is narrowed by the script, which replaces the
    // process filter but still combines with a state condition.
    const bool byScript = node->IsClone() == 1 || !node->FilterName().isEmpty();
    if (Hooks->FilterByTree() && !hasState && !byScript)
        SQL += QStringLiteral(" and FLOW_PROCESS_IN_ID in (select ID from FLOW_PROCESS_IN where tree_id = %1)")
                   .arg(node->GetID());
    if (hasState)
        SQL += QStringLiteral(" and condition_id=%1").arg(node->ConditionID());
    // The script's result is pasted in as text, so it has to be a fragment that can follow the
    // conditions already in SQL.
    if (byScript)
        SQL += RunSQLScriptFile(Form->GetSession(), QStringLiteral("SQL\\FLOW_CONDITION\\FilterByTreeList.sql"),
                                QStringLiteral("TreeId"), node->GetPathIDs());
    return SQL;
}

void TFlowDocCommands::StatusToggle(QAction *CloseAction, QAction *OpenAction)
{
    if (!hasRows())
        return;
    // Zero means no document visited yet, so the first one sets the kind without a comparison. If
    // no row yields a document it stays zero and neither action fires.
    int kind = 0; // 1 in work, 2 closed
    Form->ForEachSelected(QVariant(), true, false, [&](TPDObject *Obj, const QVariant &) {
        auto *doc = qobject_cast<TpdFlowDoc *>(Obj);
        if (!doc)
            return;
        const int k = inWork(doc->ProcessStatusID()) ? 1 : 2;
        // Raised during the walk, before either action is triggered: an in-work document followed
        // by a closed one gives kind 1, then k 2, and ends here.
        if (kind != 0 && k != kind)
            throw EVeltraError(ResString("sMessDiffrentStatus", QStringLiteral("Разные статусы")));
        kind = k;
    });
    if (kind == 1)
        CloseAction->trigger();
    else if (kind == 2)
        OpenAction->trigger();
}

// Identifiers are collected first so that callers can load their own copies of the documents
// instead of working on the objects handed out during the walk.
QList<TObjectID> TFlowDocCommands::selectedIDs()
{
    QList<TObjectID> ids;
    Form->ForEachSelected(QVariant(), true, false, [&](TPDObject *Obj, const QVariant &) { ids << Obj->GetID(); });
    return ids;
}

// The caller owns the returned documents and the transaction their locks belong to; passing the
// list to changeDocuments settles both. Identifiers that give no document are skipped, so the
// result may be shorter than IDs.
QList<TpdFlowDoc *> TFlowDocCommands::lockDocuments(const QList<TObjectID> &IDs)
{
    TDMSession *s = Form->GetSession();
    s->CheckTransaction();
    QList<TpdFlowDoc *> docs;
    try {
        for (TObjectID id : IDs) {
            auto *doc = qobject_cast<TpdFlowDoc *>(TPDObject::CreateById(Form->GetObjectPDClass(), s, id));
            if (!doc)
                continue;
            // Added before the checks, so a refusal of this very document still frees it along
            // with the earlier ones.
            docs << doc;
            if (!CanEditOwnerRecord(Form->Tree, doc->GetOwner()))
                throw EVeltraError(noRights());
            // One lock that cannot be had gives up the whole set: with three documents and the
            // second held elsewhere, the first is released by the rollback and the third is never
            // loaded.
            if (!CheckLockState(doc->Lock()))
                throw EAbort();
        }
    } catch (...) {
        qDeleteAll(docs);
        s->Rollback();
        throw;
    }
    return docs;
}

namespace {

// Runs Step over the documents, then commits (when Commit) or rolls back on
// any error; the documents are freed either way.
template <class F> void changeDocuments(TDMSession *Session, QList<TpdFlowDoc *> &Docs, bool Commit, F &&Step)
{
    // Docs must not be used after the call, whether it returns or raises, because the list still
    // holds the freed pointers. Without Commit a successful step leaves the transaction open in
    // the session.
    try {
        Step();
        if (Commit)
            Session->Commit();
    } catch (...) {
        qDeleteAll(Docs);
        Session->Rollback();
        throw;
    }
    qDeleteAll(Docs);
}

} // namespace

// The state is picked before anything is locked, so no document stays locked while the user looks
// through the book, and a cancelled pick leaves nothing to undo.
void TFlowDocCommands::ChangeCondition()
{
    if (!hasRows())
        return;
    QVariant picked;
    // The node's Num goes to the book as a parameter; a window without a node passes 0.
    const int num = Form->Tree ? Form->Tree->Num() : 0;
    if (!ChooseFromRefBook(kID, picked, 1030, 1, QVariantList{num, 0, 0}, false, false, QString(), true))
        return;
    QList<TpdFlowDoc *> docs = lockDocuments(selectedIDs());
    changeDocuments(Form->GetSession(), docs, true, [&] {
        for (TpdFlowDoc *doc : std::as_const(docs)) {
            if (doc->ConditionID() != 0 && doc->Condition()->IsBlocked() == 1) {
                Ui().trayBalloon(ResString("sMessChangeCondition", QStringLiteral("Изменение состояния")),
                                 ResString("sMessChangeConditionDenied", QStringLiteral("Изменение состояния запрещено")),
                                 BalloonKind::Error);
                // Skips just this document; the others are still saved and committed together.
                continue;
            }
            doc->SetConditionID(picked.toLongLong());
            doc->SetModified(true);
            doc->Save();
        }
    });
    Form->Grid->controller()->clearSelection();
    Form->RefreshExecute(true);
}

// The selection is read before the pick because the book is narrowed by the class name of the
// first selected document's process. The older grid in dataset mode takes the name of the window's
// own document class instead.
void TFlowDocCommands::ChangeProcess()
{
    if (!hasRows())
        return;
    const QList<TObjectID> ids = selectedIDs();
    QString className;
    if (Family == TGridFamily::Older && Form->DatasetMode) {
        className = QLatin1String(Form->GetObjectPDClass()->className());
    } else if (!ids.isEmpty()) {
        std::unique_ptr<TPDObject> cur(TPDObject::CreateById(Form->GetObjectPDClass(), Form->GetSession(), ids.first()));
        if (auto *doc = qobject_cast<TpdFlowDoc *>(cur.get()))
            className = doc->FlowProcessIn()->PDSClass();
    }
    QVariant picked;
    // With no class name, as when nothing is selected outside that mode, the book opens in its
    // unrestricted form.
    const bool chosen = className.isEmpty()
                            ? ChooseFromRefBook(kID, picked, 6032, 0, QString(), true, false, QString(), true)
                            : ChooseFromRefBook(kID, picked, 6032, 19, className, true, false, QString(), true);
    if (!chosen)
        return;
    QList<TpdFlowDoc *> docs = lockDocuments(ids);
    changeDocuments(Form->GetSession(), docs, Hooks->ListAutoCommit(), [&] {
        // A separate pass before any change, so a closed document at the end of the selection is
        // found before the first one is saved.
        for (TpdFlowDoc *doc : std::as_const(docs))
            if (!inWork(doc->ProcessStatusID()))
                throw EVeltraError(QStringLiteral("Документ закрыт. Изменение бизнес-процесса невозможно."));
        for (TpdFlowDoc *doc : std::as_const(docs)) {
            // Read before the new process is set, as the log entry names the process the document
            // had.
            const QString old = doc->FlowProcessName();
            doc->SetModified(true);
            doc->SetFlowProcessInID(picked.toLongLong());
            doc->Save();
            // Written after Save and inside the same step, so an error in either rolls back both
            // the change and its log entry.
            doc->WriteDocLog(foEdit, QStringLiteral("Изменен бизнес-процесс: ") + old, doc->ProcessStatusID(),
                             doc->ConditionID() ? doc->ConditionName() : QString());
        }
    });
    Form->Grid->controller()->clearSelection();
    Form->RefreshExecute(true);
}

// ---- printing

void TFlowDocCommands::PrintDocument(bool UseEx, int ExtraValue, bool SingleOnly)
{
    // Can only turn multiple selection off: a window already in single selection stays there even
    // when AllowMultiPrint is true.
    Form->SetMultiSelect(Hooks->AllowMultiPrint() && Form->GetMultiSelect());
    std::unique_ptr<TpdFlowDoc> doc(rowDocument());
    if (!doc)
        return;
    const QVariantList ids = Form->SelectedKeys(kID);
    // The checks run on the current document alone, also when several are printed, and before the
    // update procedures, so a check that raises stops both updates and printing.
    doc->RunCheckProcs(2);
    if (Form->GetMultiSelect() && !ids.isEmpty() && !SingleOnly) {
        const bool newer = Family == TGridFamily::Newer;
        // The newer family hands the procedures the whole list of identifiers, the older one only
        // that of the current document.
        doc->RunUpdateProcs(2, newer ? QVariant(ids) : QVariant(doc->GetID()));
        PrintFlowDocList(doc.get(), ids, false, UseEx, ExtraValue);
        if (newer) {
            // The procedures run after printing get one text: documents 12, 15 and 18 arrive as
            // "12, 15, 18". The older family has no such step after printing.
            QStringList joined;
            for (const QVariant &id : ids)
                joined << QString::number(id.toLongLong());
            doc->RunUpdateProcs(5, joined.join(QStringLiteral(", ")));
        }
        return;
    }
    doc->RunUpdateProcs(2, doc->GetID());
    PrintFlowDoc(doc.get(), true, UseEx, QVariant(), 0, ExtraValue);
    if (Family == TGridFamily::Newer)
        doc->RunUpdateProcs(5, doc->GetID());
}

// ---- logs

namespace {

void refuseWithoutLog(TpdFlowDoc *Doc)
{
    if (Doc->FlowProcessIn()->IsLoged() == 0)
        throw EVeltraError(ResString("sMessNoLog", QStringLiteral("По данной б/о лог не ведется")));
}

} // namespace

// The caller owns the result. It is a fresh object read by identifier, so it also works in dataset
// mode, and it is null when the row has no identifier or is not a document.
TpdFlowDoc *TFlowDocCommands::rowDocument()
{
    if (!hasRows())
        return nullptr;
    const TObjectID id = Form->CurrentRowID();
    if (id == 0)
        return nullptr;
    return qobject_cast<TpdFlowDoc *>(TPDObject::CreateById(Form->GetObjectPDClass(), Form->GetSession(), id));
}

void TFlowDocCommands::ShowLog()
{
    std::unique_ptr<TpdFlowDoc> doc(rowDocument());
    if (!doc)
        return;
    refuseWithoutLog(doc.get());
    QVariant picked;
    // The document is identified by its ID together with its table name, since the log book takes
    // both; ClearLog passes the same pair to its script.
    ChooseFromRefBook(QStringLiteral("ID;TableName"), picked, 1022, 1, QVariantList{doc->GetID(), doc->TableNameUpper()},
                      true, false, QString(), true);
}

void TFlowDocCommands::ShowPrintLog()
{
    if (!hasRows())
        return;
    QVariant picked;
    // Needs only the row's identifier, so no document is loaded. The pick is ignored, as the book
    // is opened just to be looked at.
    ChooseFromRefBook(kID, picked, 1025, 1, QVariant(Form->CurrentRowID()), true, false, QString(), false);
}

void TFlowDocCommands::checkAdministrator() const
{
    if (!IsAdministrator() && !IsTreeAdmin(Form->Tree))
        throw EVeltraError(noRights());
}

void TFlowDocCommands::ClearLog()
{
    if (!hasRows())
        return;
    checkAdministrator();
    // A list of one reuses the right check and locking of the selection commands.
    QList<TpdFlowDoc *> docs = lockDocuments({Form->CurrentRowID()});
    changeDocuments(Form->GetSession(), docs, true, [&] {
        for (TpdFlowDoc *doc : std::as_const(docs)) {
            // Checked inside the step so that a refusal passes through changeDocuments, which
            // releases the lock by rolling back.
            refuseWithoutLog(doc);
            OpenSQLScript(Form->GetSession(), &TpdFlowDocLog::staticMetaObject, QStringLiteral("ClearLog"),
                          QStringList{QStringLiteral("DocID"), QStringLiteral("TableName")},
                          QVariantList{QString::number(doc->GetID()), doc->TableNameUpper()});
        }
    });
}

// ---- postings

QList<TObjectID> TFlowDocCommands::selectedProcesses()
{
    // Kept in the order first met: documents of processes 5, 5 and 9 give 5 and 9. Callers compare
    // the size with 1 to see whether the selection is uniform.
    QList<TObjectID> processes;
    Form->ForEachSelected(QVariant(), true, false, [&](TPDObject *Obj, const QVariant &) {
        auto *doc = qobject_cast<TpdFlowDoc *>(Obj);
        if (doc && !processes.contains(doc->FlowProcessInID()))
            processes << doc->FlowProcessInID();
    });
    return processes;
}

void TFlowDocCommands::FormPostings()
{
    if (!hasRows())
        return;
    TDMSession *s = Form->GetSession();
    const QList<TObjectID> processes = selectedProcesses();
    // "0" goes to the postings when there was nothing to choose from, when the finance class is
    // not registered, and when the user cancels the choice.
    QString calcType = QStringLiteral("0");
    // The accounting operations of the processes, when the finance module has them.
    if (const QMetaObject *calcClass = FindPDClass(QStringLiteral("TpdFinTypeCalcNew"))) {
        for (TObjectID process : processes) {
            std::unique_ptr<TPDList> types(CreateBySQLScript(&TPDList::staticMetaObject, s, calcClass,
                                                             QStringLiteral("CreateByProcessID"),
                                                             QStringLiteral("ProcessId"), QString::number(process)));
            if (types->Count() <= 1)
                continue;
            // One picked operation applies to all the documents, so it cannot serve several
            // processes. Two processes with one operation each pass; if either has two, the
            // command is refused before any posting is formed.
            if (processes.size() > 1)
                throw EVeltraError(QStringLiteral("На процессы есть разные учетные операции"));
            QVariant picked;
            if (ChooseFromRefBook(QStringLiteral("id"), picked, 12019, 2, QVariant(process), false, false, QString(), true))
                calcType = QString::number(picked.toLongLong());
        }
    }
    eachSelectedDocument([&](TpdFlowDoc *Doc) {
        // A document still in work is reported and passed over, and the closed ones in the same
        // selection get their postings.
        if (inWork(Doc->ProcessStatusID()))
            OutputMessage(QStringLiteral("Работа с документом не завершена. Формировать проводки нельзя."));
        else
            TpdFlowTools::FormDocPostings(Doc, calcType);
    });
}

void TFlowDocCommands::DeletePostings()
{
    if (hasRows())
        eachSelectedDocument([](TpdFlowDoc *Doc) { TpdFlowTools::DeleteDocPostings(Doc); });
}

// Documents are loaded one at a time, each freed before the next is read. The commit comes once
// after the last, so an exception from Step undoes the work on the earlier ones too, and the
// selection then stays as it was.
void TFlowDocCommands::eachSelectedDocument(const std::function<void(TpdFlowDoc *)> &Step)
{
    TDMSession *s = Form->GetSession();
    const QList<TObjectID> ids = selectedIDs();
    try {
        for (TObjectID id : ids) {
            std::unique_ptr<TpdFlowDoc> doc(
                qobject_cast<TpdFlowDoc *>(TPDObject::CreateById(Form->GetObjectPDClass(), s, id)));
            if (doc)
                Step(doc.get());
        }
        s->Commit();
    } catch (...) {
        s->Rollback();
        throw;
    }
    Form->Grid->controller()->clearSelection();
    Form->RefreshExecute(true);
}

void TFlowDocCommands::ShowPostings()
{
    if (!hasRows())
        return;
    // The pairs are gathered first, so no book opens while the selection is being walked. The
    // books then open one after another, one per document.
    QList<QPair<TObjectID, TObjectID>> docs;
    Form->ForEachSelected(QVariant(), true, false, [&](TPDObject *Obj, const QVariant &) {
        if (auto *doc = qobject_cast<TpdFlowDoc *>(Obj))
            docs.append({doc->GetID(), doc->FlowProcessInID()});
    });
    for (const auto &[doc, process] : std::as_const(docs)) {
        QVariant picked;
        ChooseFromRefBook(QStringLiteral("id"), picked, 1243, 1, QVariantList{doc, process}, true, false, QString(), true);
    }
}

// ---- process entries by hand

void TFlowDocCommands::RunProcessEntry(int Kind)
{
    if (!hasRows())
        return;
    checkAdministrator();
    const QList<TObjectID> processes = selectedProcesses();
    // One entry is picked for the whole selection, and the book is filtered by a single process.
    // When no process was found, value(0) passes 0.
    if (processes.size() > 1)
        throw EVeltraError(QStringLiteral("Выберите документы с одинаковым процессом"));
    QVariant picked;
    if (!ChooseFromRefBook(kID, picked, 6110, 1, QVariantList{processes.value(0), Kind}, false, false, QString(), true))
        return;
    TDMSession *s = Form->GetSession();
    QList<TpdFlowDoc *> docs = lockDocuments(selectedIDs());
    try {
        changeDocuments(s, docs, true, [&] {
            for (TpdFlowDoc *doc : std::as_const(docs)) {
                // Entry and next process are read anew for each document and live until its
                // procedure returns; the arguments only borrow them, so a procedure must not keep
                // the pointers.
                std::unique_ptr<TpdProcessOut> entry(TPDObject::CreateById<TpdProcessOut>(s, picked.toLongLong()));
                std::unique_ptr<TpdProcessIn> next(TpdProcessIn::CreateByKod(s, entry->KodNextProcess()));
                // The entry's own type chooses the factory, not Kind, which only filtered the
                // book. A type other than 0, 3 or 4 runs nothing, and the transaction is still
                // committed.
                switch (entry->TypeObject()->ValueIndex()) {
                case 0: {
                    TFlowExportArgs a;
                    a.Session = s;
                    a.Doc = doc;
                    a.Info = entry->Info();
                    a.TargetID = next->GetID();
                    a.DocID = doc->GetID();
                    a.Route = entry.get();
                    TFlowExportFactory::Instance()->RunProc(entry->ProcExport(), a);
                    break;
                }
                case 4: {
                    TFlowCloseArgs a;
                    a.Doc = doc;
                    a.ProcessInID = doc->FlowProcessInID();
                    TFlowCloseFactory::Instance()->RunProc(entry->ProcExport(), a);
                    break;
                }
                case 3: {
                    TFlowOpenArgs a;
                    a.Doc = doc;
                    a.ProcessInID = doc->FlowProcessInID();
                    TFlowOpenFactory::Instance()->RunProc(entry->ProcExport(), a);
                    break;
                }
                default:
                    break;
                }
            }
        });
    } catch (const EVeltraError &) {
        throw;
    } catch (const std::exception &e) {
        // Whatever else a procedure raised reaches the user as a plain message.
        throw EVeltraError(QString::fromUtf8(e.what()));
    }
    Form->Grid->controller()->clearSelection();
    Form->RefreshExecute(true);
}

// ---- double click

void TFlowDocCommands::OpenByStatus(QAction *EditAction, QAction *ViewAction)
{
    // The qualified name calls the base class's handler directly, even where a window overrides
    // it.
    if (!Form->IsMDIChild() && !Form->FDataset->Editing()) {
        Form->TFormBaseCxGrid::TableView1CellDblClick();
        return;
    }
    std::unique_ptr<TpdFlowDoc> doc(rowDocument());
    if (!doc)
        return;
    // An imported document opens for editing, and becomes one in work there:
    // the edit operation changes its state after its own right check. Who may
    // only read it looks at it.
    const qint64 status = doc->ProcessStatusID();
    // A user without edit rights gets the viewer only for an imported document; for one in work
    // the edit action is triggered regardless, and this method checks no right.
    const bool edit = status == TpdFlowDoc::psInWork ||
                      (status == TpdFlowDoc::psImported && CanEditOwnerRecord(Form->Tree, doc->GetOwner()));
    (edit ? EditAction : ViewAction)->trigger();
}

// ---- close, reopen and delete of the older base window

void TFlowDocCommands::CloseOrReopen(bool Close)
{
    // The current document decides whether the command starts at all: if it already has the wanted
    // status, nothing happens to the other selected ones either.
    std::unique_ptr<TpdFlowDoc> current(rowDocument());
    if (!current || current->ProcessStatusID() == (Close ? TpdFlowDoc::psClosed : TpdFlowDoc::psInWork))
        return;
    if (!CheckLockState(current->Lock()))
        return;
    // The list's own session, where its documents are read and changed: the
    // selection is one transaction, kept only when every document went.
    TDMSession *main = Form->GetSession();
    main->CheckTransaction();
    const TObjectID currentID = current->GetID();
    const QString error = errorCaption();
    QList<TObjectID> ids;
    // The current row need not be among the selected ones; it is worked on only if it is, or if
    // nothing is selected.
    for (const QVariant &id : Form->SelectedKeys(kID))
        ids << id.toLongLong();
    if (ids.isEmpty())
        ids << currentID;
    bool ok = true;
    try {
        for (TObjectID id : std::as_const(ids)) {
            // Moves the cursor to the document, since both CanEditCurrent and rowDocument look at
            // the current row.
            Form->LocateValue(kID, id);
            // The current document was locked above, so that same object is used instead of a
            // second copy. With 12, 15 and 18 selected and 15 current, 12 and 18 are read and
            // locked here, and a failure at 18 also undoes 12 and 15.
            std::unique_ptr<TpdFlowDoc> doc(id == currentID ? current.release() : rowDocument());
            if (!doc)
                continue;
            if (!Form->CanEditCurrent()) {
                Ui().message(noRights(), UiMessageKind::Error, error);
                ok = false;
            } else if (id != currentID && !CheckLockState(doc->Lock())) {
                ok = false; // held by another user, as the current one could have been
            } else {
                try {
                    if (Close) {
                        const qint64 status = doc->ProcessStatusID();
                        // A selected document that is already closed or is queued counts as a
                        // failure, just as Close returning false does, and stops the whole run.
                        ok = status != TpdFlowDoc::psClosed && status != TpdFlowDoc::psQueued && doc->Close();
                    } else {
                        doc->Open();
                    }
                } catch (const EAbort &) {
                    ok = false;
                } catch (const EVeltraError &e) {
                    Ui().message(e.message(), UiMessageKind::Error, error);
                    ok = false;
                } catch (const std::exception &e) {
                    Ui().message(QString::fromUtf8(e.what()), UiMessageKind::Error, error);
                    ok = false;
                }
            }
            if (!ok) {
                Ui().message(Close ? ResString("sFlowDocErrorCloseDoc",
                                               QStringLiteral("Ошибка при попытке завершить работу с документом"))
                                   : ResString("sFlowDocErrorOpenDoc",
                                               QStringLiteral("Ошибка при попытке возобновить работу с документом")),
                             UiMessageKind::Error, error);
                break;
            }
        }
    } catch (...) {
        main->Rollback();
        throw;
    }
    if (ok)
        main->Commit();
    else
        main->Rollback();
    // The refresh follows the end of the transaction so that the list shows what was kept; the
    // cursor, moved by the loop, is then returned to the starting document.
    Form->aRefresh->trigger();
    Form->LocateValue(kID, currentID);
}

void TFlowDocCommands::DeleteInWork()
{
    std::unique_ptr<TpdFlowDoc> doc(rowDocument());
    // Compares with the in-work status itself, not through inWork, so an imported document is
    // refused here as well.
    if (doc && doc->ProcessStatusID() != TpdFlowDoc::psInWork) {
        Ui().message(ResString("sFlowDocErrorDeleteClosedDoc",
                               QStringLiteral("Документ закрыт. Удаление документа невозможно.")),
                     UiMessageKind::Error, errorCaption());
        return;
    }
    Form->DeleteExecute();
}
