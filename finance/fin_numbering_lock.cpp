#include "fin_numbering_lock.h"
#include "fw_sql_object.h"
#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QThread>

void HoldNumberingLock(TSQLSession *Session, const QString &Name)
{
    constexpr int kWaitSeconds = 10;
    const QDeadlineTimer deadline(kWaitSeconds * 1000);
    bool made = false;
    int pause = 2;
    for (;;) {
        const int lock = Session->LockCounter(Name);
        if (lock == lrLocked || lock == lrChanged)
            return;
        if (lock == lrMissing && !made) {
            // The counter's row is made in a short transaction of its own.
            Session->IncSequence(Name, 0);
            made = true;
            continue;
        }
        if (deadline.hasExpired())
            throw EVeltraError(QStringLiteral("Нумерацию сейчас ведёт другой пользователь: номер получить не удалось. "
                                              "Повторите сохранение позже."));
        // Users who collided wait for different times, so that they do not meet again.
        QThread::msleep(1 + QRandomGenerator::global()->bounded(pause));
        pause = qMin(pause * 2, 100);
    }
}
