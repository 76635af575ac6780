#pragma once
// Insert, edit and view of the rows of a list over the older grid through
// the list's edit dialog, for a list whose caller owns the transaction: the
// operations start, commit and roll back nothing, and a record stored
// before a cancelled insert dialog is left to the caller's rollback. After
// OK the list is refreshed by RefreshAction and put on the record's row.
#include "form_base_cx_operations_dlg.h"

class QAction;
class TFormBaseDBGrid;

class TOperationsDlgExt : private TCxOperationsDlg
{
public:
    // Binds the list window; PDClass becomes its domain class.
    void SetListForm(TFormBaseDBGrid *Form);
    using TCxOperationsDlg::GetSession;

    // True when the dialog ended with OK; Value takes back what the dialog
    // left in it whatever the outcome.
    bool InsertRecord();
    bool EditRecord();
    void ViewRecord();

    using TCxOperationsDlg::DialogClass;
    using TCxOperationsDlg::ListForm;
    using TCxOperationsDlg::PDClass;
    using TCxOperationsDlg::Tree;
    using TCxOperationsDlg::Value;
    // Normally the list's "Обновить".
    QAction *RefreshAction = nullptr;

private:
    TObjectID currentID() const;
    // The dialog on Obj in EditMode; after OK the list is read again and put on Obj's row.
    bool runDialog(TPDObject *Obj, int EditMode);
};
