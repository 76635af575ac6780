#pragma once
// The operations through which a document list adds, edits, views, copies,
// closes, reopens, deletes documents or runs a custom operation on them. One
// object serves one user command: the list window (or a module opening one
// document by its identifier, "fast mode") fills it, calls Execute and frees
// it. Both grid families use these classes; Family names the few places
// where they differ.
//
// Transactions: with AutoCommit the object ends the session's transaction
// itself: a finished operation commits, and every other way out (an error,
// a cancel, a refusal, an answer No) rolls back, so that neither a row lock
// nor a half-saved document outlives the command.
#include "fw_types.h"
#include "veltra_error.h"
#include <QList>
#include <QPointer>
#include <QVariant>
#include <memory>

class QAction;
class TDataSet;
class TDMSession;
class TFormBaseCxGrid;
class TPDListDataset;
class TPDObject;
class TParamsEdit;
class TpdFlowDoc;
class TpdProcessIn;
class TpdTree;
class TFormBaseBookmark;

// Operation codes; also the change types of the document change log.
enum TFlowOperation : int {
    foInsert = 0, foEdit = 1, foView = 2, foCopy = 3, foClose = 4, foReopen = 5, foDelete = 6, foCustom = 7,
    foImport = 8, foPrint = 9, foExport = 10, foPayment = 11, foReceipt = 12, foCancellation = 13
};

enum class TGridFamily { Older, Newer };

// Abandons an operation without a message.
class TFlowCancelException : public EAbort
{
public:
    TFlowCancelException() = default;
};

// An object whose list row must be brought up to date after an operation.
struct TRefreshItem
{
    TRefreshItem(bool ADeleted, TObjectID AID) : ID(AID), Deleted(ADeleted) {}
    TObjectID ID = 0;
    bool Deleted = false;
};

class TRefreshList : public QList<TRefreshItem>
{
public:
    // An item of an ID already listed is not added again; a deleted one
    // marks the listed item deleted.
    void AddUnique(const TRefreshItem &Item);
};

// What the operations need of a list's grid.
class IFlowOperationsGrid
{
public:
    virtual ~IFlowOperationsGrid() = default;
    // The "ID" values of the selected rows.
    virtual QVariantList SelectedIDs() const = 0;
    virtual void ClearSelection() = 0;
    virtual bool FilterActive() const { return false; }
    // Older grid: the selection is kept after an operation.
    virtual bool NotDeleteSelection() const { return false; }
};

// The fiscal cash register's process-wide flags; the cash register sets them.
struct TFiscalFlags
{
    static inline bool FiscalMode = false;
    static inline bool CounterMismatch = false; // counters of the fiscal register and of the cash system differ
    static inline bool CashBlocked = false;
};

// The record state of kind Type (1 deleted, 2 added, 3 copied) for objects of
// kind TypeObject (0 document, 1 document line) of the node TreeNum, the
// node's own before the common one; 0 when there is none.
TObjectID FlowStateOfType(TDMSession *Session, int TreeNum, int Type, int TypeObject);

class TProcOperationsBase
{
public:
    explicit TProcOperationsBase(TGridFamily AFamily = TGridFamily::Newer);
    virtual ~TProcOperationsBase();
    TProcOperationsBase(const TProcOperationsBase &) = delete;
    TProcOperationsBase &operator=(const TProcOperationsBase &) = delete;

    // Runs the operation on the current document, or on each selected one in
    // identifier order; the result of the last run (false when none ran).
    bool Execute();

    const TGridFamily Family;
    TObjectID ProcessInID = 0;
    TObjectID DocID = 0;
    bool FastMode = false;
    bool Cancelled = false;
    TRefreshList RefreshItems;
    bool Confirm = true;
    bool KeepOpen = false;
    bool MultiSelect = false;
    TDMSession *Session = nullptr;
    int Operation = foInsert;
    TPDListDataset *Dataset = nullptr;
    TDataSet *SqlDataset = nullptr; // fast mode: the columns "ID" and "FlowProcessInID"
    TpdTree *Tree = nullptr;
    QPointer<QAction> RefreshAction;
    QVariant Param;
    TPDObject *Master = nullptr;
    bool AutoCommit = false;
    int ChooserMode = 0;
    QVariant ChooserValue = QString();
    bool ListRefreshNeeded = false;
    QPointer<TFormBaseCxGrid> ListForm;
    IFlowOperationsGrid *Grid = nullptr;
    int DialogMode = 0;

    TpdFlowDoc *GetDoc();
    bool RunOperation();

protected:
    virtual TpdProcessIn *GetProcessIn() = 0;
    virtual void CheckInsertRights();
    virtual TParamsEdit *CreateEditParams();
    virtual void RefreshDataset() = 0;
    virtual TObjectID GetDocID() = 0;
    virtual QString GetDialogFormName() = 0;
    virtual bool CheckEditRights();
    virtual bool AfterDialog(TParamsEdit *Params, TFormBaseCxGrid *Form) { return true; }
    virtual void RefreshForm(TFormBaseCxGrid *Form) {}
    virtual bool CloseDoc() = 0;
    virtual bool ReopenDoc() = 0;
    virtual bool DeleteDoc();
    virtual bool CanEdit() = 0;
    virtual bool CanDelete();
    virtual bool ShowEditDialog();
    virtual void RunCustomOperation() {}
    virtual void AfterOperation() = 0;
    virtual void PrepareEditParams(TParamsEdit *Params, TFormBaseCxGrid *Form, int Operation) {}
    virtual void ClearDoc();
    virtual void BeforeExecute() {}
    virtual void FinishTransaction();
    virtual void AfterDelete() {}
    virtual void WriteOperationLog() {}

    // The current object of the list; null without one.
    TPDObject *CurrentObject() const;
    // A document of the process made by its create procedure: a new one for
    // SourceID 0, else the stored document SourceID.
    TpdFlowDoc *CreateFlowDoc(TpdProcessIn *Process, TObjectID SourceID);
    // The state of the record-state kind Type for the list's node; 0 when none.
    TObjectID StateOfType(int Type, int TypeObject);

    std::unique_ptr<TpdFlowDoc> Doc;

private:
    // Ends a false way out: a rollback with AutoCommit.
    void rollbackRefusal();
    bool runOnSelection(const QVariantList &IDs);
};

class TProcOperationsDoc : public TProcOperationsBase
{
public:
    explicit TProcOperationsDoc(TGridFamily AFamily = TGridFamily::Newer);
    ~TProcOperationsDoc() override;

    void SetBookmarks(TFormBaseBookmark *Value) { Bookmarks = Value; }

    TFormBaseBookmark *Bookmarks = nullptr;
    // Older grid: a copy takes the process of the copied row.
    bool CopyWithRowProcess = false;
    TObjectID DefaultProcessInID = 0;

protected:
    TpdProcessIn *GetProcessIn() override;
    void CheckInsertRights() override;
    TParamsEdit *CreateEditParams() override;
    void RefreshDataset() override;
    TObjectID GetDocID() override;
    QString GetDialogFormName() override;
    bool CloseDoc() override;
    bool ReopenDoc() override;
    bool CanEdit() override;
    void AfterOperation() override;
    void ClearDoc() override;
    void AfterDelete() override;
    void WriteOperationLog() override;

    std::unique_ptr<TpdProcessIn> ProcessIn;

private:
    // The process the user picks for a new document on the list's node.
    TObjectID chooseProcess();
};
