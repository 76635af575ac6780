#pragma once
// What the document list windows of both grid families share: the hooks a
// module's list overrides (IFlowDocList) and the commands that run the
// document operations, change status, state and process of the selected
// documents, print them, show and clear their logs, form and remove their
// postings and run their process entries by hand (TFlowDocCommands), one
// implementation for both families.
#include "flow_operations.h"
#include <QVariant>
#include <functional>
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
    // The base windows have no hooks; their operations windows set them.
    TFlowDocCommands(TFormBaseCxGrid *AForm, IFlowDocList *AHooks, TGridFamily AFamily)
        : Form(AForm), Hooks(AHooks), Family(AFamily)
    {
    }
    void SetHooks(IFlowDocList *AHooks) { Hooks = AHooks; }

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

    // Prints the current document by its process (Direct), or, with multiple
    // selection allowed and rows selected, every selected one at once. The
    // window's multiple selection stays on only with AllowMultiPrint.
    void PrintDocument(bool UseEx, int ExtraValue, bool SingleOnly);
    // "Лог": the change log of the current document (book 1022); refused
    // when its process keeps none.
    void ShowLog();
    // "Лог печатных форм": the archive of the current row's printed forms (book 1025).
    void ShowPrintLog();
    // "Очистить лог": an administrator (of the program or of the node)
    // removes the change log of the current document, which must be one he
    // may change and is locked first.
    void ClearLog();
    // "Сформировать проводки": the postings of every selected closed
    // document, by the accounting operation picked when a process has several.
    void FormPostings();
    // "Удалить проводки" and "Показать проводки" of the selected documents.
    void DeletePostings();
    void ShowPostings();
    // "Запустить Open/Export/Close": an administrator runs a process entry of
    // Kind (3 open, 0 export, 4 close) he picks on every selected document,
    // each changeable by him and locked; all in one transaction.
    void RunProcessEntry(int Kind);
    // A double click: a chooser takes the row; else an imported current
    // document is stored as in work, then one in work opens for editing
    // (EditAction), any other for viewing (ViewAction).
    void OpenByStatus(QAction *EditAction, QAction *ViewAction);

    // The older base window's own close (Close) or reopen of the current or
    // selected documents, without the document operations: the current one
    // locked, all in one transaction of the list's session that is rolled
    // back when any of them fails.
    void CloseOrReopen(bool Close);
    // The older base window's delete: refused for a document not in work.
    void DeleteInWork();

private:
    bool hasRows() const;
    QList<TObjectID> selectedIDs();
    // The documents of IDs, each checked for the user's right and locked; a
    // refusal rolls the session back and passes on.
    QList<TpdFlowDoc *> lockDocuments(const QList<TObjectID> &IDs);
    // The document of the current row, read by its identifier; null on an empty list.
    TpdFlowDoc *rowDocument();
    // The distinct processes of the selected documents (the selection kept).
    QList<TObjectID> selectedProcesses();
    // Step for every selected document, read anew, in one transaction; the
    // selection is cleared and the list read again.
    void eachSelectedDocument(const std::function<void(TpdFlowDoc *)> &Step);
    // Refused unless the user administers the program or the window's node.
    void checkAdministrator() const;

    TFormBaseCxGrid *Form;
    IFlowDocList *Hooks;
    TGridFamily Family;
};
