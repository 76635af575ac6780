#pragma once
// The edit dialogs that show a record's head above a grid of its lines, one
// per grid family. The grid part is the list window of the family over the
// lines; the head panel is bound to the edited copy as in any data-bound
// dialog. Both add: a read-only switch of the head, Ctrl+S (saves and
// commits without closing), Ctrl+D (the focus between head and grid) and
// Ctrl+Enter as OK. The row lock the dialog's operation took outlives each
// Ctrl+S commit: the row is taken again at once, and nothing more is written
// while another user holds it or has changed it since.
#include "form_base_dbgrid.h"

class QAction;
class QPushButton;

// What both families share; the dialog owns it.
class TGridDlgSupport
{
public:
    TGridDlgSupport(TFormBaseCxGrid *Form, QWidget *Head, bool Newer);
    void SetHeadReadOnly(bool Value);
    bool HeadReadOnly() const { return m_headReadOnly; }
    void SaveExecute();
    // Before the dialog writes again: the row is still held, or is taken
    // again unchanged since this dialog saved it; false (with the lock's
    // message) otherwise.
    bool HoldLock();
    void FocusToGrid();
    // A pending line edit or insert is cancelled before the dialog closes.
    void CancelLines();

    QWidget *PanelHead;
    QPushButton *btSave;
    QAction *aFocusToGrid, *aSaveDoc;

private:
    // Takes the row again after a commit of this dialog.
    void relock();

    TFormBaseCxGrid *m_form;
    bool m_newer;
    bool m_headReadOnly = false;
    // A commit let the row go and another user took it first; the change
    // time the row had when this dialog saved it.
    bool m_lockLost = false;
    TDateTime m_savedAt = 0;
};

class TFormBaseCxGridDlg : public TFormBaseCxGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormBaseCxGridDlg)
public:
    TFormBaseCxGridDlg(QWidget *AOwner, const QString &Section);
    ~TFormBaseCxGridDlg() override;
    virtual void SetHeadReadOnly(bool Value) { Dlg->SetHeadReadOnly(Value); }
    bool IgnoreCtrlEnter() const override { return false; }
    // A copy's head is editable; the lines may be selected together.
    void InitDialog() override;
    void BeforeCloseDialog() override { Dlg->CancelLines(); }
    bool HoldLock() override { return Dlg->HoldLock(); }

    std::unique_ptr<TGridDlgSupport> Dlg;
    QWidget *PanelHead;
};

class TFormBaseDBGridDlg : public TFormBaseDBGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormBaseDBGridDlg)
public:
    TFormBaseDBGridDlg(QWidget *AOwner, const QString &Section);
    ~TFormBaseDBGridDlg() override;
    virtual void SetHeadReadOnly(bool Value) { Dlg->SetHeadReadOnly(Value); }
    bool IgnoreCtrlEnter() const override { return false; }
    void BeforeCloseDialog() override { Dlg->CancelLines(); }
    bool HoldLock() override { return Dlg->HoldLock(); }

    std::unique_ptr<TGridDlgSupport> Dlg;
    QWidget *PanelHead;
};

// Layout-only bases of module dialogs and lists.
class TFormBaseGridDetails : public TFormBaseDBGridDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormBaseGridDetails)
public:
    // A sizeable window with the system menu, minimise, maximise and help buttons.
    TFormBaseGridDetails(QWidget *AOwner, const QString &Section);
};

class TFormBaseGridDetailsDB : public TFormBaseDBGridDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormBaseGridDetailsDB)
public:
    TFormBaseGridDetailsDB(QWidget *AOwner, const QString &Section) : TFormBaseDBGridDlg(AOwner, Section) {}
};

class TFormBaseEQGrid : public TFormBaseList
{
    Q_OBJECT
    VELTRA_FORM(TFormBaseEQGrid)
public:
    TFormBaseEQGrid(QWidget *AOwner, const QString &Section) : TFormBaseList(AOwner, Section) {}
};

class TdlgBaseDetailsDB : public TFormBaseDB
{
    Q_OBJECT
    VELTRA_FORM(TdlgBaseDetailsDB)
public:
    TdlgBaseDetailsDB(QWidget *AOwner, const QString &Section) : TFormBaseDB(AOwner, Section) {}
};

// Runs DialogClass on Obj: the parameters are the dialog's for its run only.
int ExecDialogForObjectValue(const TFormClass *DialogClass, TPDObject *Obj, const QVariant &Value, int EditMode,
                             TDMSession *Session, TPDObject *Master);
// The same with an empty text as the dialog's value.
int ExecDialogForObject(const TFormClass *DialogClass, TPDObject *Obj, int EditMode, TDMSession *Session,
                        TPDObject *Master);
