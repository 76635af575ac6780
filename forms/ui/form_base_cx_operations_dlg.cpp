/*
 * Runs insert, copy, edit and view for one list row: a domain object is made, handed to the edit
 * dialog in a TParamsEdit, and the modal result decides what is kept. The row comes from
 * GetCurrentID, which reads either the grid's model or the object dataset, and showResult brings
 * an accepted change back into the same list. TransactionGuard ties the outcome to the session's
 * transaction. TStdBookDialogs sits on top: it takes over a list window's actions, makes the
 * operations object on first use and sends each command through run, where errors become messages.
 */
#include "form_base_cx_operations_dlg.h"
#include "form_base_cxgrid.h"
#include "form_base_db.h"
#include "form_params.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "fw_pd_list_dataset.h"
#include "grid_data_controller.h"
#include "grid_view.h"
#include "list_core.h"
#include "sys_condition.h"
#include "sys_tree.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QAbstractItemModel>
#include <QAction>
#include <memory>

namespace {

const QString kID = QStringLiteral("ID");

std::unique_ptr<TPDObject> newObject(const QMetaObject *PDClass, TDMSession *Session)
{
    // Identifier 0 stands for no record, as in GetCurrentID. Edit, copy and view fill a blank
    // object with Load, while insert saves it as it is.
    return std::unique_ptr<TPDObject>(TPDObject::CreateById(PDClass, Session, 0));
}

// Rolls back with AutoCommit on a way out that did not commit.
class TransactionGuard
{
public:
    TransactionGuard(TDMSession *ASession, bool AAuto) : Session(ASession), Auto(AAuto)
    {
        if (Auto)
            Session->CheckTransaction();
    }
    ~TransactionGuard()
    {
        // An early return, a Cancel and an exception all end here, so the callers need no rollback
        // of their own. If Commit itself throws, Done is still false and the rollback runs too.
        if (Auto && !Done)
            Session->Rollback();
    }
    void commit()
    {
        if (Auto)
            Session->Commit();
        Done = true;
    }

private:
    TDMSession *Session;
    bool Auto;
    bool Done = false;
};

} // namespace

// A null Form also clears PDClass. Dataset, Tree, DialogClass and AutoCommit are not touched here;
// Ops fills them separately.
void TCxOperationsDlg::SetListForm(TFormBaseCxGrid *Form)
{
    ListForm = Form;
    PDClass = Form ? Form->GetObjectPDClass() : nullptr;
}

bool TCxOperationsDlg::IsDatasetMode() const
{
    // The window's flag is read at each call, because the window can still drop from dataset to
    // object mode while it is being shown.
    return ListForm ? ListForm->DatasetMode : DatasetMode;
}

TDMSession *TCxOperationsDlg::GetSession() const
{
    return ListForm ? ListForm->GetSession() : MainSession();
}

// In dataset mode the ID is read from the grid's model, otherwise from the dataset's current
// object. No focused row, no ID column and no model all give 0, and so does a value that is not a
// number; callers take 0 as nothing to work on.
TObjectID TCxOperationsDlg::GetCurrentID() const
{
    if (IsDatasetMode()) {
        if (!ListForm)
            return 0;
        GridDataController *c = ListForm->Grid->controller();
        const int row = c->focusedSourceRow();
        const int col = c->sourceColumnOfField(kID);
        QAbstractItemModel *m = ListForm->GridModel();
        return row < 0 || col < 0 || !m ? 0 : m->index(row, col).data(Qt::EditRole).toLongLong();
    }
    TPDObject *o = Dataset ? Dataset->CurrentObject() : nullptr;
    return o ? o->GetID() : 0;
}

int TCxOperationsDlg::CopyDialogMode() const
{
    return emCopy;
}

int TOperationsDlg::CopyDialogMode() const
{
    return emInsert;
}

// Runs before the first Save, so the state goes in with the new record. The check looks at the
// immediate superclass alone: a class two levels below TpdBaseNsi is left as it is.
void TCxOperationsDlg::setStartingState(TPDObject *Obj)
{
    const QMetaObject *parent = Obj->metaObject()->superClass();
    if (!parent || qstrcmp(parent->className(), "TpdBaseNsi") != 0 || !Tree)
        return;
    std::unique_ptr<TpdCondition> state(TpdCondition::CreateForNsiInsert(GetSession(), Tree->Num()));
    if (state)
        Obj->setProperty("ConditionID", QVariant::fromValue<qint64>(state->GetID()));
}

// Called before the commit. In dataset mode the list is read again on the session that wrote the
// record, so the row can be found although it is not committed yet; in object mode just the one
// row is appended or reloaded.
void TCxOperationsDlg::showResult(TPDObject *Obj, bool Append)
{
    if (IsDatasetMode()) {
        if (ListForm) {
            ListForm->RefreshList();
            ListForm->LocateValue(kID, Obj->GetID());
        }
        return;
    }
    if (!Dataset)
        return;
    if (Append) {
        Dataset->AppendCopy(Obj);
    } else {
        Dataset->ReloadCurrent();
    }
    if (ListForm)
        ListForm->Grid->controller()->locateSourceRow(Dataset->CurrentRow());
}

// LastResult is cleared first, so an early return or an exception leaves it false. The object is
// saved before the dialog opens, and the dialog therefore works on a stored record.
bool TCxOperationsDlg::InsertRecord()
{
    LastResult = false;
    if (ListForm && !ListForm->CheckCanInsert())
        return false;
    TDMSession *s = GetSession();
    TransactionGuard transaction(s, AutoCommit);
    std::unique_ptr<TPDObject> obj = newObject(PDClass, s);
    if (OnNewObject)
        OnNewObject(obj.get());
    // Follows OnNewObject, so where a starting state is found it replaces a ConditionID set by
    // that callback.
    setStartingState(obj.get());
    obj->SetModified(true);
    obj->Save();
    TParamsEdit params;
    params.Object = obj.get();
    params.EditMode = emInsert;
    params.Value = Value;
    params.Tree = Tree;
    params.Session = s;
    const int result = ShowEditDialog(DialogClass, &params);
    DialogValue = params.Value;
    if (result == mrOk) {
        // Value moves on after OK alone; a cancelled dialog leaves its value in DialogValue and
        // the next dialog starts from the old one.
        Value = params.Value;
        // Reads the record back after the dialog, so that the row appended to the list shows what
        // is stored.
        obj->Load(obj->GetID());
        showResult(obj.get(), true);
        transaction.commit();
        LastResult = true;
    } else if (!AutoCommit) {
        obj->Delete();
    }
    return LastResult;
}

// The current row is checked before the guard is made, so without one no transaction is touched.
// The source is loaded afresh by its ID instead of being taken from the list, and the copy is
// saved before its dialog opens.
bool TCxOperationsDlg::CopyRecord()
{
    LastResult = false;
    if (ListForm && !ListForm->CheckCanInsert())
        return false;
    const TObjectID id = GetCurrentID();
    if (id == 0)
        return false;
    TDMSession *s = GetSession();
    TransactionGuard transaction(s, AutoCommit);
    std::unique_ptr<TPDObject> source = newObject(PDClass, s);
    source->Load(id);
    std::unique_ptr<TPDObject> copy = newObject(PDClass, s);
    copy->Assign(source.get());
    copy->SetModified(true);
    copy->Save();
    TParamsEdit params;
    params.Object = copy.get();
    params.EditMode = CopyDialogMode();
    params.Value = Value;
    params.Tree = Tree;
    params.Session = s;
    const int result = ShowEditDialog(DialogClass, &params);
    DialogValue = params.Value;
    if (result == mrOk) {
        copy->Load(copy->GetID());
        showResult(copy.get(), true);
        transaction.commit();
        LastResult = true;
    } else if (!AutoCommit) {
        copy->Delete();
    }
    return LastResult;
}

// Rights are checked before the lock is tried, so a refused user does not lock the record. With
// AutoCommit the lock is taken under the guard, and a failed lock or a Cancel ends in a rollback.
bool TCxOperationsDlg::EditRecord()
{
    LastResult = false;
    const TObjectID id = GetCurrentID();
    if (id == 0)
        return false;
    TDMSession *s = GetSession();
    std::unique_ptr<TPDObject> obj = newObject(PDClass, s);
    obj->Load(id);
    if (ListForm && !ListForm->CanEditCurrent()) {
        Ui().message(QStringLiteral("Нет прав на редактирование данной записи"), UiMessageKind::Information,
                     QStringLiteral("Предупреждение"));
        return false;
    }
    TransactionGuard transaction(s, AutoCommit);
    if (!CheckLockState(obj->Lock()))
        return false;
    TParamsEdit params;
    params.Object = obj.get();
    params.EditMode = emEdit;
    params.Value = Value;
    params.Tree = Tree;
    params.Session = s;
    const int result = ShowEditDialog(DialogClass, &params);
    DialogValue = params.Value;
    if (result == mrOk) {
        Value = params.Value;
        showResult(obj.get(), false);
        transaction.commit();
        LastResult = true;
    }
    return LastResult;
}

// Opens no transaction guard, ignores the dialog's result and leaves LastResult as the previous
// operation set it.
void TCxOperationsDlg::ViewRecord()
{
    const TObjectID id = GetCurrentID();
    if (id == 0)
        return;
    std::unique_ptr<TPDObject> obj = newObject(PDClass, GetSession());
    obj->Load(id);
    ExecEditDialogSession(DialogClass, obj.get(), emView, GetSession(), 0);
}

// ---- dialog commands

TStdBookDialogs::TStdBookDialogs(TFormBaseCxGrid *Window, const TFormClass *Dialog, bool Older, bool RefreshAfter)
    : m_window(Window), m_dialog(Dialog), m_older(Older), m_refresh(RefreshAfter)
{
    const std::pair<QAction *, int> commands[] = {
        {Window->aInsert, emInsert}, {Window->aCopy, emCopy}, {Window->aEdit, emEdit}};
    for (auto [action, mode] : commands) {
        // The window connected its own handlers with itself as the receiver, so this drops them
        // together. Without it one click would run both the window's command and the dialog.
        QObject::disconnect(action, &QAction::triggered, Window, nullptr);
        // The lambda holds this object while the connection belongs to the window, so this object
        // has to live as long as the commands can fire.
        QObject::connect(action, &QAction::triggered, Window, [this, mode = mode] { run(mode); });
    }
    Window->OnForm = [this] { run(emView); };
}

TStdBookDialogs::~TStdBookDialogs() = default;

// Dataset, tree and AutoCommit are copied at the first call; a later change in the window does not
// reach an object already made.
TCxOperationsDlg *TStdBookDialogs::Ops()
{
    if (!m_ops) {
        m_ops.reset(m_older ? new TOperationsDlg() : new TCxOperationsDlg());
        m_ops->SetListForm(m_window);
        m_ops->Dataset = m_window->FDataset;
        m_ops->DialogClass = m_dialog;
        // Replaces the class SetListForm has just set, so it has to come after that call.
        m_ops->PDClass = m_window->FormClass()->GetPDClass();
        m_ops->Tree = m_window->Tree;
        m_ops->AutoCommit = m_window->GetParams() && m_window->GetParams()->AutoCommit;
    }
    return m_ops.get();
}

// A false from BeforeRun, or an exception, also skips AfterRun. EAbort ends the command silently,
// EVeltraError is shown to the user, and other exceptions pass on to the caller.
void TStdBookDialogs::run(int Mode)
{
    // A read-only window, or a list made read-only for who may only look at
    // it (which leaves "Копировать" enabled), only shows its rows.
    if (Mode != emView && (m_window->ReadOnly() || m_window->ListReadOnly()))
        return;
    try {
        if (BeforeRun && !BeforeRun(Mode))
            return;
        TCxOperationsDlg *ops = Ops();
        bool done = false;
        switch (Mode) {
        case emInsert:
            // Set again for each insert, because InsertRecord overwrites Value with what the last
            // accepted dialog returned.
            ops->Value = InsertValue;
            done = ops->InsertRecord();
            break;
        case emCopy: done = ops->CopyRecord(); break;
        case emEdit: done = ops->EditRecord(); break;
        default: ops->ViewRecord();
        }
        if (done && m_refresh) {
            // The ID is kept before the refresh, which may replace the list this object comes
            // from.
            const TObjectID id = m_window->CurrentObject() ? m_window->CurrentObject()->GetID() : 0;
            m_window->RefreshExecute(true);
            if (id)
                m_window->LocateValue(QStringLiteral("ID"), id);
        }
        if (AfterRun)
            AfterRun(Mode, done);
    } catch (const EAbort &) {
    } catch (const EVeltraError &e) {
        Ui().message(e.message(), UiMessageKind::Error);
    }
}
