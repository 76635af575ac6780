#pragma once
// TFormBaseDB, the data-bound window: every edit dialog and every list window
// derives from it. A dialog never edits the caller's object: it works on a
// copy in a list of its own, to which its editors are bound (Binder), and on
// OK copies the values back into the caller's object; saving to the database
// is the caller's business. Edit modes, the caption suffix of the mode, the
// read-only look, the question "Сохранить изменения?" and the modal results
// (1 OK, 2 Cancel, 9 Cancel after the dialog saved the object itself) are
// kept here. ShowEditDialog, ExecEditDialog and ExecEditDialogSession are the
// one way to open an edit dialog.
#include "form_base.h"
#include "form_binder.h"
#include "form_params.h"

class QFrame;
class QPushButton;
class TDMSession;

class TFormBaseDB : public TFormBase
{
    Q_OBJECT
    VELTRA_FORM(TFormBaseDB)
public:
    TFormBaseDB(QWidget *AOwner, const QString &Section);
    ~TFormBaseDB() override;

    // What the dialog's virtual constructor does after creating the window:
    // takes the parameters and, for an edit dialog, makes the copy.
    virtual void SetParams(TParamsBase *AParams);

    // ---- virtual operations
    // Run when the dialog is closed by OK or Cancel, before anything else.
    virtual void BeforeCloseDialog() {}
    virtual bool IsModified() const;
    // Puts "*" in front of the caption, once.
    virtual void MarkModified();
    // Validation on OK of an edit dialog; false keeps it open (with its own message).
    virtual bool CheckBeforeSave() { return true; }
    // The dialog still holds its record before OK writes it; false keeps
    // the dialog open (with the lock's message).
    virtual bool HoldLock() { return true; }
    // The read-only look of one control and its children.
    virtual void SetControlReadOnly(bool AReadOnly, QWidget *Control);
    // Copies the edited values into the caller's object.
    virtual bool Save();
    // The check on OK of a window without edit parameters.
    virtual bool CheckBeforeOk() { return true; }
    // True leaves that control alone in edit and view modes.
    virtual bool KeepControlState(const QString &ControlName) const { return false; }
    virtual bool IgnoreCtrlEnter() const { return false; }
    // True refuses to close a changed dialog by Cancel without asking.
    virtual bool PreventCloseModified() const { return false; }
    // False lets ShowEditDialog clear the copy's changed flag after the set-up (edit and view modes).
    virtual bool KeepModifiedAfterInit() const { return false; }
    virtual void InitDialog();
    virtual void AfterInitDialog() {}
    // A list of records matching Value (import lookups); the base: an empty list.
    virtual TPDList *CreateListByValue(int ListMode, const QVariant &Value);
    // A value missing from a look-up by value (GetRefBookID): adds the
    // record and gives its identifier; 0 (the base) adds nothing.
    virtual TObjectID AddNotFound(const QVariant &Value, const QVariant &AddParam) { return 0; }

    void InitMDI(TpdTree *ATree, const QString &Caption) override;

    // ---- interfaces
    TDMSession *GetSession() const;
    int GetEditMode() const;
    void SetEditMode(int Mode);
    QVariant GetParamValue() const;
    void SetParamValue(const QVariant &Value);
    TPDObject *GetMaster() const;
    TParamsEdit *EditParams() const { return dynamic_cast<TParamsEdit *>(Params); }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool Value);
    // Fills and binds the reference-book pickers inside Control whose Tag is 0.
    void BindRefBookEdits(QWidget *Control);
    // Binds an own control to a field of the edited copy.
    void Bind(QWidget *Control, const QString &Field);
    // The OK button's action. False when the dialog stays open.
    bool btnOkClick();
    // The editors hand over what is still being typed.
    void PostPendingEdits();

    TParamsBase *Params = nullptr;
    TPDObject *EditObject = nullptr;
    // The list that owns the copy: a child of the session, freed with the dialog.
    QPointer<TPDList> HeadList;
    TFormBinder *Binder;

    QWidget *ClientArea;
    QFrame *BottomPanel;
    QWidget *ButtonPanel;
    QPushButton *btnOk, *btnCancel;

protected:
    void FormShow() override;
    bool FormCloseQuery(int &ModalResult) override;
    bool FormKeyDown(QKeyEvent *Event) override;
    bool FormKeyPress(QKeyEvent *Event) override;
    void changeEvent(QEvent *Event) override;
    bool eventFilter(QObject *Object, QEvent *Event) override;
    // The OK logic: false keeps the dialog open; Result is 1 or 2.
    bool TryOk(int &Result);
    // The class information of the current record (developers and administrators).
    void BottomPanelDblClick();

private:
    bool m_readOnly = false;
};

// The main window (owner of the dialogs); the shell sets it.
QWidget *ApplicationMainWindow();
void SetApplicationMainWindow(QWidget *Window);

// Runs an edit dialog for Params: 2 (Cancel) without an object, else the modal result.
int ShowEditDialog(const TFormClass *DialogClass, TParamsEdit *Params);
int ExecEditDialog(const TFormClass *DialogClass, TPDObject *Obj, int EditMode, const QVariant &Value = QVariant(),
                   quint32 Flags = 0, TpdTree *Tree = nullptr);
int ExecEditDialogSession(const TFormClass *DialogClass, TPDObject *Obj, int EditMode, TDMSession *Session,
                          const QVariant &Value = QVariant(), TPDObject *Master = nullptr);
