#pragma once
// Rows held until the transaction ends, so that two users never change the
// same money at once: the counter under which a number is taken as the
// largest stored number plus one, and the records whose sums several users
// add to (a debt and its payments, a contract's totals). A user who finds
// the row held waits a few seconds for it, then gets a message.
#include "fw_undo_step.h"
#include <QString>

class TDMSession;
class TPDObject;
class TSQLSession;

// Waits while other users hold the counter, then holds it; makes the
// counter's row on first use.
void HoldNumberingLock(TSQLSession *Session, const QString &Name);

// Waits while other users hold Obj's row of Table, then holds it; false when
// the row is gone (another user deleted it). Busy is the message when the
// wait runs out.
bool HoldRowLock(TSQLSession *Session, const QString &Table, const QString &KeyColumn, TPDObject *Obj,
                 const QString &Busy);

// One step of the caller's transaction that changes money: undone as a whole
// (the rows it held too) when the scope ends before Keep, so that a refusal
// or a failure halfway leaves the database as the step found it. A whole
// step is undone whenever a step inside it is (see TUndoStep).
class TMoneyStep
{
public:
    explicit TMoneyStep(TDMSession *Session, bool Whole = false);
    ~TMoneyStep();
    TMoneyStep(const TMoneyStep &) = delete;
    TMoneyStep &operator=(const TMoneyStep &) = delete;
    void Keep();

private:
    TUndoStep m_step;
    bool m_open = true;
};
