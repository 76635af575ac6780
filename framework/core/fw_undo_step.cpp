/*
 * Keeps a per-thread stack of open steps and maps each one onto a savepoint of its session's
 * transaction. The constructor chooses the point and pushes an entry, Keep or Undo settles the
 * point, and the destructor cuts the stack back. Steps have to end innermost first, on the thread
 * that opened them.
 */
#include "fw_undo_step.h"
#include "fw_dm_object.h"
#include "veltra_error.h"
#include <QList>

namespace {

struct TOpenStep
{
    TDMSession *Session;
    const char *Family;
    QString Point;
    bool Whole, Own;
    bool Spoiled = false; // a step inside the whole one was undone
};

// The open steps of the thread, innermost last.
QList<TOpenStep> &openSteps()
{
    thread_local QList<TOpenStep> steps;
    return steps;
}

} // namespace

TUndoStep::TUndoStep(TDMSession *Session, const char *Family, bool Whole) : m_session(Session)
{
    QList<TOpenStep> &steps = openSteps();
    int depth = 1;
    const TOpenStep *inner = nullptr;
    for (const TOpenStep &s : std::as_const(steps)) {
        if (s.Session != Session)
            continue;
        // After the loop this is the session's innermost open step. With two steps of family "row"
        // open, depth is 3 and a new point is named row3.
        inner = &s;
        if (qstrcmp(s.Family, Family) == 0)
            ++depth;
    }
    // The whole step's point must still belong to the open transaction.
    if (inner && inner->Whole && Session->SavepointOpen(inner->Point)) {
        m_point = inner->Point;
        m_own = false;
    } else {
        m_point = QLatin1String(Family) + QString::number(depth);
        Session->Savepoint(m_point);
    }
    // A whole step that borrowed its point is stored as not whole, so steps inside it set points
    // of their own.
    steps.append(TOpenStep{Session, Family, m_point, Whole && m_own, m_own});
    m_slot = int(steps.size()) - 1;
}

TUndoStep::~TUndoStep()
{
    QList<TOpenStep> &steps = openSteps();
    // Steps end innermost first; one left behind by a failure goes too.
    if (m_slot >= 0 && m_slot < steps.size())
        steps.resize(m_slot);
}

void TUndoStep::Keep()
{
    QList<TOpenStep> &steps = openSteps();
    if (m_slot >= 0 && m_slot < steps.size() && steps.at(m_slot).Spoiled)
        throw EVeltraError(QStringLiteral("A whole step was kept after a step inside it was undone"));
    if (m_own)
        m_session->ReleaseSavepoint(m_point);
}

void TUndoStep::Undo()
{
    if (!m_own) {
        QList<TOpenStep> &steps = openSteps();
        for (int i = m_slot - 1; i >= 0; --i)
            if (steps.at(i).Session == m_session && steps.at(i).Point == m_point && steps.at(i).Own) {
                // Marked before the rollback, so that the owner's Keep throws even if the rollback
                // fails.
                steps[i].Spoiled = true;
                break;
            }
        m_session->RollbackToSavepoint(m_point);
        return;
    }
    m_session->RollbackToSavepoint(m_point);
    // Rolling back leaves the savepoint open, so it is released separately.
    m_session->ReleaseSavepoint(m_point);
}
