#pragma once
// One step of a session's open transaction that can be undone on its own: a
// savepoint named after the step's family and its depth among the open steps
// of that family, so that the same name at the same depth keeps the session's
// statements prepared and a step run again replaces its old point.
//
// A whole step is undone as a whole whenever a step inside it is undone (its
// owner never goes on after such a refusal or failure). A step opened
// directly inside a whole step of the same session then sets no point of its
// own: undoing it takes the session back to the whole step's point at once,
// and the whole step may not be kept after that.
#include <QString>

class TDMSession;

class TUndoStep
{
public:
    TUndoStep(TDMSession *Session, const char *Family, bool Whole = false);
    // Neither keeps nor undoes: a step left open is its owner's to undo.
    ~TUndoStep();
    TUndoStep(const TUndoStep &) = delete;
    TUndoStep &operator=(const TUndoStep &) = delete;
    // What came since the step began stays with the transaction.
    void Keep();
    // What came since the step began is taken back.
    void Undo();
    TDMSession *Session() const { return m_session; }

private:
    TDMSession *m_session;
    QString m_point;      // the savepoint taken back to
    bool m_own = true;    // the point is the step's own, not the whole step's
    int m_slot = -1;      // the step's place among the thread's open steps
};
