#pragma once
// What the document list windows of both grid families share: the hooks a
// module's list overrides (IFlowDocList) and the commands that run the
// document operations and change status, state and process of the selected
// documents (TFlowDocCommands), one implementation for both families.
#include "flow_operations.h"
#include <QVariant>
#include <memory>

class QAction;
class TFormBaseCxGrid;
class TpdFlowDoc;

class IFlowDocList
{
public:
    virtual ~IFlowDocList() = default;
    // Handed to the dialogs as Param.
    virtual QVariant GetOperationParam() { return QVariant(); }
    // The master object handed to the dialogs; by default the current
    // document (none in dataset mode or on an empty list).
    virtual TPDObject *GetCurrentObject() = 0;
    // The operations object of one command.
    virtual std::unique_ptr<TProcOperationsBase> CreateOperations() = 0;
    virtual bool DisableAutoClose() { return false; }
    // Older grid: a copy takes the process of the copied row.
    virtual bool CopyWithRowProcess() { return false; }
    virtual bool AllowMultiPrint() { return false; }
    virtual int GetDialogMode() { return 0; }
    virtual TObjectID GetDefaultProcessInID() { return 0; }
    // Shows only the documents of the node's processes.
    virtual bool FilterByTree() { return true; }
    // The list's parameters ask the commands to commit.
    virtual bool ListAutoCommit() const = 0;
};

class TFlowDocCommands
{
public:
    TFlowDocCommands(TFormBaseCxGrid *AForm, IFlowDocList *AHooks, TGridFamily AFamily)
        : Form(AForm), Hooks(AHooks), Family(AFamily)
    {
    }

    // Runs one operation (insert, edit, view, copy, close, reopen, delete) on
    // the current or selected documents.
    void RunOperation(int Operation, bool NoConfirm);
    // The document under the cursor; refused in dataset mode.
    TpdFlowDoc *GetCurrentDoc();
    // The current document by default (IFlowDocList::GetCurrentObject).
    TPDObject *CurrentDocObject();
    // SQL with the node's process, state or script condition appended.
    QString AppendNodeFilter(QString SQL);
    // "Статус": closes the visited documents when all are in work, else
    // reopens them through CloseAction or OpenAction; documents of both
    // kinds are refused before anything changes.
    void StatusToggle(QAction *CloseAction, QAction *OpenAction);
    // "Состояние": the picked record state for every selected document; each
    // must be one the user may change and is locked first; a document in a
    // blocked state keeps it (a balloon says so).
    void ChangeCondition();
    // "Изменить Б/П": the picked process for every selected document, each
    // in work, changeable by the user and locked; the change is logged.
    void ChangeProcess();

private:
    bool hasRows() const;
    QList<TObjectID> selectedIDs();
    // The documents of IDs, each checked for the user's right and locked; a
    // refusal rolls the session back and passes on.
    QList<TpdFlowDoc *> lockDocuments(const QList<TObjectID> &IDs);

    TFormBaseCxGrid *Form;
    IFlowDocList *Hooks;
    TGridFamily Family;
};
