#pragma once
// The run of process patterns on the monitor line under the cursor of a list
// of lines: starting a pattern, making and editing the documents of
// operation steps through their dialogs, moving forward from a finished step
// to the next ones ("Вперед"), stepping back from the last one ("Назад") and
// deleting the last operation. The monitor windows and other modules make
// one for each command, fill its fields and execute it. The transaction, the
// rights to insert, the document's dialog and its check afterwards are the
// list operations' own.
#include "flow_operations.h"
#include "flow_pd_pattern.h"

class TPDList;

class TProcOperationsPattern : public TProcOperationsBase
{
public:
    enum { opInsert = foInsert, opEdit = foEdit, opView = foView, opCopy = foCopy, opClose = foClose,
           opReopen = foReopen, opDelete = foDelete, opCustom = foCustom };

    explicit TProcOperationsPattern(TDMSession *ASession);
    ~TProcOperationsPattern() override;

    // The lines the windows show; new lines go into it. May be null.
    TPDList *List = nullptr;
    // The line the operation works on (0 for none; a start needs none).
    TObjectID CurrentID = 0;
    // The organisation given to the lines of a start.
    TObjectID OrgID = 0;
    // The pattern to start; 0 lets the user pick one.
    TObjectID PatternID = 0;

    using TProcOperationsBase::Execute;
    // Runs one operation; false when nothing was done (no current line, a
    // refusal, a cancelled question or dialog). Failures roll the operation
    // back (with AutoCommit) and are raised with their message.
    bool Execute(int AOperation);

    // The last start line of a start.
    TObjectID StartedID() const { return m_started; }

protected:
    TpdProcessIn *GetProcessIn() override;
    void RefreshDataset() override;
    TObjectID GetDocID() override;
    QString GetDialogFormName() override;
    bool CheckEditRights() override;
    bool CloseDoc() override;
    bool ReopenDoc() override;
    bool DeleteDoc() override;
    bool CanEdit() override;
    bool CanDelete() override;
    bool ShowEditDialog() override;
    void RunCustomOperation() override;
    void AfterOperation() override;
    void BeforeExecute() override;

private:
    TpdFlowMonitorLine *currentLine();
    void forward(TObjectID LineID, QList<TObjectID> &Chain);
    void back(TObjectID LineID, bool Unwinding);
    void removeStep(TpdFlowMonitorLine *Line);
    TObjectID nextLine(TpdFlowMonitorLine *From, TObjectID PatternObjectID, int State, TObjectID DocID);
    std::unique_ptr<TpdFlowMonitorLine> loadLine(TObjectID ID);
    void refresh(TObjectID ID, bool Deleted = false) { RefreshItems.AddUnique(TRefreshItem(Deleted, ID)); }
    void dropCreated();

    // The line of CurrentID, loaded on first use.
    std::unique_ptr<TpdFlowMonitorLine> m_line;
    QList<TObjectID> m_created;
    TObjectID m_started = 0;
};
