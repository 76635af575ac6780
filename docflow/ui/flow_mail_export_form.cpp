/*
 * Replaces the grid's own insert, copy and edit with a modal dialog and does the saving around it.
 * All three commands meet in runDialog, which checks the rights, opens the dialog and then saves,
 * commits and brings the grid up to date, rolling back on an exception.
 */
#include "flow_mail_export_form.h"
#include "flow_mail_export_dlg.h"
#include "flow_pd_mail_export.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include <QAction>

TFlowMailExport::TFlowMailExport(QWidget *AOwner, const QString &Section) : TFormBaseCxGrid(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Список адресов"));
    // The row commands open the dialog instead of editing in the grid.
    for (QAction *a : {aInsert, aCopy, aEdit})
        disconnect(a, &QAction::triggered, this, nullptr);
    connect(aInsert, &QAction::triggered, this, [this] { runDialog(emInsert); });
    connect(aCopy, &QAction::triggered, this, [this] { runDialog(emCopy); });
    connect(aEdit, &QAction::triggered, this, [this] { runDialog(emEdit); });
}

const QMetaObject *TFlowMailExport::GetPDClass() { return &TpdFlowMailExport::staticMetaObject; }
const QMetaObject *TFlowMailExport::GetPDListClass() { return &TpdFlowMailExportList::staticMetaObject; }

void TFlowMailExport::runDialog(int Mode)
{
    TPDList *list = FDataset->PDList();
    if (!list)
        return;
    TPDObject *current = CurrentObject();
    // Copy and edit need a current row; insert also works on an empty list.
    if (Mode != emInsert && !current)
        return;
    if (Mode != emEdit && (ReadOnly() || !CheckCanInsert()))
        return;
    if (Mode == emEdit && !CanEditCurrent())
        return;
    TDMSession *session = GetSession();
    const TFormClass *dialog = TFormClassOf<TFlowMailExportDlg>();
    try {
        if (Mode == emEdit) {
            // A result other than 1 means the dialog was not confirmed, and nothing is saved or
            // committed.
            if (ExecEditDialog(dialog, current, emEdit) != 1)
                return;
            current->Save();
            session->Commit();
            // An edit touches one existing row, so reloading that row is enough; an added one
            // needs the whole list read again.
            FDataset->ReloadCurrent();
            return;
        }
        // The new object belongs to this scope, so leaving the dialog unconfirmed simply destroys
        // it.
        std::unique_ptr<TPDObject> made(TPDObject::Create(GetPDClass(), session));
        if (Mode == emCopy)
            made->CopyFrom(current, false, true);
        if (ExecEditDialog(dialog, made.get(), Mode) != 1)
            return;
        made->Save();
        session->Commit();
        const TObjectID id = made->GetID();
        RefreshExecute(true);
        LocateValue(QStringLiteral("ID"), id);
    } catch (...) {
        // Undoes a save that failed halfway, then passes the exception on to the caller.
        session->Rollback();
        throw;
    }
}
