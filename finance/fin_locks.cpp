#include "fin_locks.h"
#include "fw_sql_object.h"
#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QThread>
#include <functional>

namespace {
// Tries until the lock is taken or its row found missing; raises Busy when
// other users hold it longer than the wait.
int waitForLock(const std::function<int()> &Try, const QString &Busy)
{
    constexpr int kWaitSeconds = 10;
    const QDeadlineTimer deadline(kWaitSeconds * 1000);
    int pause = 2;
    for (;;) {
        const int lock = Try();
        if (lock != lrError)
            return lock;
        if (deadline.hasExpired())
            throw EVeltraError(Busy);
        // Users who collided wait for different times, so that they do not meet again.
        QThread::msleep(1 + QRandomGenerator::global()->bounded(pause));
        pause = qMin(pause * 2, 100);
    }
}
} // namespace

void HoldNumberingLock(TSQLSession *Session, const QString &Name)
{
    const QString busy = QStringLiteral("Нумерацию сейчас ведёт другой пользователь: номер получить не удалось. "
                                        "Повторите сохранение позже.");
    if (waitForLock([&] { return Session->LockCounter(Name); }, busy) != lrMissing)
        return;
    // The counter's row is made in a short transaction of its own.
    Session->IncSequence(Name, 0);
    if (waitForLock([&] { return Session->LockCounter(Name); }, busy) == lrMissing)
        throw EVeltraError(busy);
}

bool HoldRowLock(TSQLSession *Session, const QString &Table, const QString &KeyColumn, TPDObject *Obj,
                 const QString &Busy)
{
    // A row changed since Obj was read (lrChanged) is held all the same: the
    // caller reads what it needs afresh under the lock.
    return waitForLock([&] { return Session->LockRecord(Table, KeyColumn, Obj); }, Busy) != lrMissing;
}

// Steps nest (a document's close runs the debt's), each level under a name of
// its own.
TMoneyStep::TMoneyStep(TDMSession *Session, bool Whole) : m_step(Session, "FIN_STEP_", Whole) {}

TMoneyStep::~TMoneyStep()
{
    if (!m_open)
        return;
    try {
        m_step.Undo();
        // Copies kept for the transaction may hold what was undone.
        m_step.Session()->ClearCache();
    } catch (...) {
        // The failure that ended the step is the one to report.
    }
}

void TMoneyStep::Keep()
{
    m_step.Keep();
    m_open = false;
}
