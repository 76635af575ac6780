/*
 * Runs one dialog operation on an object that GetObject makes once and m_object keeps. Execute
 * checks rights first, hands the fields to the dialog in a TParamsEdit, and settles the
 * transaction before it touches the list.
 */
#include "form_operations_params.h"
#include "form_base_db.h"
#include "form_params.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "list_core.h"
#include "sys_rights.h"
#include <QAction>

TProcOperationsParams::TProcOperationsParams() = default;
TProcOperationsParams::~TProcOperationsParams() = default;

TPDObject *TProcOperationsParams::GetObject()
{
    // Session, PDClass, Dataset and EditMode must be set before the first call: later changes do
    // not replace the object.
    if (!m_object) {
        const bool existing = EditMode == emEdit || EditMode == emView;
        TPDObject *current = existing && Dataset ? Dataset->CurrentObject() : nullptr;
        m_object.reset(TPDObject::CreateById(PDClass, Session, current ? current->GetID() : 0));
    }
    return m_object.get();
}

bool TProcOperationsParams::Execute()
{
    Session->CheckTransaction();
    TPDObject *obj = GetObject();
    // View mode passes both checks, needing neither a right nor the lock.
    if ((EditMode == emInsert || EditMode == emCopy) && !CanWriteTreeNode(Tree))
        throw EVeltraError(QStringLiteral("Нет прав на добавление записи"));
    if (EditMode == emEdit) {
        if (!CanEditOwnerRecord(Tree, obj->GetOwner()))
            throw EVeltraError(QStringLiteral("Нет прав на редактирование данной записи"));
        if (!CheckLockState(obj->Lock()))
            return false;
    }
    TParamsEdit params;
    params.Object = obj;
    params.EditMode = EditMode;
    params.Value = Value;
    params.Master = Master;
    params.Session = Session;
    params.Tree = Tree;
    if (EditMode == emInsert)
        BeforeInsertRun(&params);
    const bool ok = ShowEditDialog(DialogClass, &params) == mrOk;
    // Read back before the result is tested, so the caller gets the dialog's Value after Cancel
    // too.
    Value = params.Value;
    const bool added = EditMode == emInsert || EditMode == emCopy;
    if (!ok) {
        // The object outlives the dialog, so its stored values are loaded over the cancelled
        // edits.
        if (obj->HasID())
            obj->Load(obj->GetID());
        // A new record stored before the dialog goes with the cancel.
        if (added && obj->HasID())
            obj->Delete();
        if (AutoCommit)
            Session->Rollback();
        return false;
    }
    if (AutoCommit)
        Session->Commit();
    if (Dataset) {
        if (added) {
            Dataset->AppendCopy(obj);
            if (AutoCommit)
                Session->Commit(); // the appended copy is saved again
        } else {
            Dataset->ReloadCurrent();
        }
        // KeyField has to name the field that holds the object's identifier.
        Dataset->Locate(KeyField, obj->GetID());
    } else if (RefreshAction) {
        RefreshAction->trigger();
    }
    return true;
}
