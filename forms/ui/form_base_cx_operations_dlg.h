#pragma once
// Insert, copy, edit and view of a list's rows through the edit dialog the
// list names, for list windows that do not go through the document
// operations. A list window makes one on first use, fills it and binds it
// with SetListForm.
//
// One session carries the whole operation: the list's, where the object is
// made, saved, committed or rolled back. A record saved before its dialog
// (insert and copy) is gone after Cancel: rolled back with AutoCommit,
// deleted without it.
#include "fw_types.h"
#include <QPointer>
#include <QVariant>
#include <functional>
#include <memory>

class TDMSession;
class TDataSet;
class TFormBaseCxGrid;
class TFormClass;
class TPDListDataset;
class TPDObject;
class TpdTree;

class TCxOperationsDlg
{
public:
    TCxOperationsDlg() = default;
    virtual ~TCxOperationsDlg() = default;

    // Binds the list window; PDClass becomes the window's domain class.
    void SetListForm(TFormBaseCxGrid *Form);
    bool IsDatasetMode() const;
    // The list window's session, else the main session.
    TDMSession *GetSession() const;
    // The identifier of the current row; 0 without one.
    TObjectID GetCurrentID() const;

    bool InsertRecord();
    bool CopyRecord();
    bool EditRecord();
    void ViewRecord();

    TPDListDataset *Dataset = nullptr;
    bool AutoCommit = false;
    const TFormClass *DialogClass = nullptr;
    QPointer<TFormBaseCxGrid> ListForm;
    QVariant Value;
    // The dialog parameters' Value as the last dialog left it, whatever its
    // result: a dialog given up may name another record there.
    QVariant DialogValue;
    TpdTree *Tree = nullptr;
    const QMetaObject *PDClass = nullptr;
    bool LastResult = false;
    std::function<void(TPDObject *)> OnNewObject;
    // Used only without a bound window.
    bool DatasetMode = false;

protected:
    // The edit mode the copy dialog opens in.
    virtual int CopyDialogMode() const;
    // The starting state of a new record of a reference book whose class
    // derives directly from TpdBaseNsi.
    void setStartingState(TPDObject *Obj);

private:
    // With a list window: the refresh and the row of ID made current (in
    // object mode Obj, loaded again, appended when Append).
    void showResult(TPDObject *Obj, bool Append);
};

// The older list windows' operations: the copy dialog opens as an insert.
class TOperationsDlg : public TCxOperationsDlg
{
protected:
    int CopyDialogMode() const override;
};

// The dialog commands of a list window: add, copy, edit and view (the form
// command) open the list's dialog through dialog operations made on first
// use; a read-only window or list only views. Older: the copy dialog opens
// as an insert. RefreshAfter: after a command the list is read again and the
// row found by its ID.
class TStdBookDialogs
{
public:
    TStdBookDialogs(TFormBaseCxGrid *Window, const TFormClass *Dialog, bool Older, bool RefreshAfter);
    ~TStdBookDialogs();
    TCxOperationsDlg *Ops();
    // What the opener hands the dialog of a new record (its Value).
    QVariant InsertValue;
    // Asked before a command (false stops it) and told after it.
    std::function<bool(int Mode)> BeforeRun;
    std::function<void(int Mode, bool Done)> AfterRun;

private:
    void run(int Mode);
    TFormBaseCxGrid *m_window;
    const TFormClass *m_dialog;
    bool m_older, m_refresh;
    std::unique_ptr<TCxOperationsDlg> m_ops;
};
