#pragma once
// The run of process patterns on the monitor line under the cursor of a list
// of lines: starting a pattern, making and editing the documents of
// operation steps through their dialogs, moving forward from a finished step
// to the next ones ("Вперед"), stepping back from the last one ("Назад") and
// deleting the last operation. The monitor windows and other modules make
// one for each command, fill its fields and execute it.
#include "flow_pd_pattern.h"
#include <functional>

class TProcOperationsPattern
{
public:
    enum { opInsert = 0, opEdit = 1, opView = 2, opCopy = 3, opClose = 4, opReopen = 5, opDelete = 6, opCustom = 7 };

    // A line an operation changed: loaded again, or dropped from the lists.
    struct TRefreshItem
    {
        TObjectID ID = 0;
        bool Deleted = false;
    };

    explicit TProcOperationsPattern(TDMSession *Session) : m_session(Session) {}

    // The lines the windows show; new lines go into it. May be null.
    TPDList *List = nullptr;
    // The line the operation works on (0 for none; a start needs none).
    TObjectID CurrentID = 0;
    // The organisation given to the lines of a start.
    TObjectID OrgID = 0;
    // The pattern to start; 0 lets the user pick one.
    TObjectID PatternID = 0;
    // The operation owns the transaction: commit at the end, roll back on failure.
    bool AutoCommit = true;
    // The document's dialog (insert, edit or view); true on OK. Without
    // one, the document is taken as it is.
    std::function<bool(TpdFlowDoc *Doc, int Operation)> Dialog;

    // Runs one operation; false when nothing was done (a refusal, a
    // cancelled question or dialog). Failures roll the operation back (with
    // AutoCommit) and are raised with their message.
    bool Execute(int Operation);

    // After the operation: the lines changed, in order, each once.
    const QList<TRefreshItem> &RefreshList() const { return m_refresh; }
    // The last start line of a start.
    TObjectID StartedID() const { return m_started; }

    // May the user change the current line on its step's task-tree node;
    // "Нет прав на редактирование данной записи" when not.
    bool CheckEditRights(int Operation);

private:
    bool run(int Operation);
    bool startPattern();
    bool editDocument(int Operation);
    void forward(TObjectID LineID, QList<TObjectID> &Chain);
    void back(TObjectID LineID, bool Unwinding);
    bool deleteDoc();
    void removeStep(TpdFlowMonitorLine *Line);
    TObjectID nextLine(TpdFlowMonitorLine *From, TObjectID PatternObjectID, int State, TObjectID DocID);
    std::unique_ptr<TpdFlowMonitorLine> loadLine(TObjectID ID);
    void refresh(TObjectID ID, bool Deleted = false);
    void afterOperation();
    void dropCreated();

    TDMSession *m_session;
    QList<TRefreshItem> m_refresh;
    QList<TObjectID> m_created;
    TObjectID m_started = 0;
};
