/*
 * Inserts, edits and views a list's records through its edit dialog inside the caller's
 * transaction. InsertRecord and EditRecord prepare a record and pass it to runDialog, which shows
 * the dialog and, after OK, refreshes the list and finds the row again. ViewRecord goes round
 * runDialog, so it neither locks nor refreshes.
 */
#include "form_operations_dlg_ext.h"
#include "form_base_dbgrid.h"
#include "form_params.h"
#include "fw_dm_object.h"
#include "list_core.h"
#include "ui_service.h"
#include <QAction>
#include <memory>

void TOperationsDlgExt::SetListForm(TFormBaseDBGrid *Form)
{
    TCxOperationsDlg::SetListForm(Form);
}

TObjectID TOperationsDlgExt::currentID() const
{
    return ListForm ? ListForm->CurrentRowID() : 0;
}

bool TOperationsDlgExt::runDialog(TPDObject *Obj, int EditMode)
{
    TParamsEdit params;
    params.Object = Obj;
    params.EditMode = EditMode;
    params.Value = Value;
    params.Tree = Tree;
    params.Session = GetSession();
    const bool ok = ShowEditDialog(DialogClass, &params) == mrOk;
    Value = params.Value;
    if (ok && RefreshAction) {
        RefreshAction->trigger();
        // Done only after the refresh, since a newly inserted row is not in the list before it.
        if (ListForm)
            ListForm->LocateValue(QStringLiteral("ID"), Obj->GetID());
    }
    return ok;
}

bool TOperationsDlgExt::InsertRecord()
{
    if (ListForm && !ListForm->CheckCanInsert())
        return false;
    std::unique_ptr<TPDObject> obj(TPDObject::CreateById(PDClass, GetSession(), 0));
    setStartingState(obj.get());
    obj->SetModified(true);
    // Stored before the dialog opens, so the dialog works on a record already saved in the
    // caller's transaction.
    obj->Save();
    return runDialog(obj.get(), emInsert);
}

bool TOperationsDlgExt::EditRecord()
{
    const TObjectID id = currentID();
    if (id == 0)
        return false;
    std::unique_ptr<TPDObject> obj(TPDObject::CreateById(PDClass, GetSession(), id));
    if (ListForm && !ListForm->CanEditCurrent()) {
        Ui().message(QStringLiteral("Нет прав на редактирование данной записи"), UiMessageKind::Information,
                     QStringLiteral("Предупреждение"));
        return false;
    }
    // The lock is taken after the rights check, so a refused edit leaves no lock behind.
    if (!CheckLockState(obj->Lock()))
        return false;
    return runDialog(obj.get(), emEdit);
}

void TOperationsDlgExt::ViewRecord()
{
    const TObjectID id = currentID();
    if (id == 0)
        return;
    std::unique_ptr<TPDObject> obj(TPDObject::CreateById(PDClass, GetSession(), id));
    ExecEditDialogSession(DialogClass, obj.get(), emView, GetSession(), 0);
}
