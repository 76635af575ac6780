/*
 * Lays out the periods in which number sequences run and renews them. Changing the kind or the
 * start date of an idle sequence recomputes its end through RecalcDatEnd. UpdateSequences takes
 * the sequences a script selects for a date, moves them by kind to the day, month, quarter or year
 * around that date, restarts or continues their numbering, and passes each to the mapper's Renew
 * before a single commit.
 */
#include "sprstd_pd_sequences.h"
#include "fw_dm_object.h"
#include "fw_sql_script.h"
#include "refbooks_constants.h"
#include "sprstd_query.h"
#include "ui_service.h"
#include <memory>

namespace {
TDateTime lastMomentOfMonth(int Year, int Month)
{
    // One millisecond before the next month begins. Month 12 needs no special case: addMonths
    // gives 1 January of the next year, so the result is 31 December 23:59:59.999.
    return dt::fromDate(QDate(Year, Month, 1).addMonths(1)) - 1.0 / 86400000;
}

TDateTime endOfMonth(TDateTime Date)
{
    const QDate d = dt::toDate(Date);
    return lastMomentOfMonth(d.year(), d.month());
}

// Integer division groups the months by three: May gives (5 - 1) / 3 + 1 = 2.
int quarterOf(int Month) { return (Month - 1) / 3 + 1; }
} // namespace

TPickObject *TpdSequences::TypeObject()
{
    if (!m_type) {
        // The position of a name is the index compared with the pt constants, so the order must
        // not change.
        m_type = TPickObject::CreateByNames(this, {QStringLiteral("нет"), QStringLiteral("день"),
                                                   QStringLiteral("месяц"), QStringLiteral("квартал"),
                                                   QStringLiteral("год")});
        m_type->OnSetName = [this](int, int) { AfterTypeChange(); };
    }
    return m_type;
}

void TpdSequences::AfterTypeChange()
{
    if (!IsIdle())
        return;
    // With no start date yet, the working date is set instead, and SetDatBeg then computes the
    // end.
    if (m_datBeg > 0)
        RecalcDatEnd();
    else
        SetDatBeg(GetDateWork());
}

void TpdSequences::SetDatBeg(TDateTime Value)
{
    if (SetDateField(m_datBeg, Value) && IsIdle())
        RecalcDatEnd();
}

void TpdSequences::RecalcDatEnd()
{
    const QDate beg = dt::toDate(m_datBeg);
    // floor drops the time, leaving midnight of the last day. A quarter begun on 5 May is number
    // 2, so its end month is (2 - 1) * 3 + 3 = 6 and it ends on 30 June. Without a kind the end
    // stays untouched.
    switch (TypeObject()->ValueIndex()) {
    case ptDay:
        SetDatEnd(m_datBeg);
        break;
    case ptMonth:
        SetDatEnd(std::floor(endOfMonth(m_datBeg)));
        break;
    case ptQuarter:
        // The end of the calendar quarter, as the renewal lays periods out:
        // a period that ran on past it would be renewed twice in the next one.
        SetDatEnd(std::floor(lastMomentOfMonth(beg.year(), (quarterOf(beg.month()) - 1) * 3 + 3)));
        break;
    case ptYear:
        SetDatEnd(std::floor(lastMomentOfMonth(beg.year(), 12)));
        break;
    default:
        break;
    }
}

QString TpdSequences::Period()
{
    static const QStringList months = {QStringLiteral("Январь"),   QStringLiteral("Февраль"), QStringLiteral("Март"),
                                       QStringLiteral("Апрель"),   QStringLiteral("Май"),     QStringLiteral("Июнь"),
                                       QStringLiteral("Июль"),     QStringLiteral("Август"),  QStringLiteral("Сентябрь"),
                                       QStringLiteral("Октябрь"),  QStringLiteral("Ноябрь"),  QStringLiteral("Декабрь")};
    const QDate beg = dt::toDate(m_datBeg);
    switch (TypeObject()->ValueIndex()) {
    case ptDay:
        return dt::dateToStr(m_datBeg);
    case ptMonth:
        // value() gives an empty string for an index outside the list, where at() would not
        // tolerate it.
        return months.value(beg.month() - 1);
    case ptQuarter:
        return QStringLiteral("%1-й квартал").arg(quarterOf(beg.month()));
    case ptYear:
        return QString::number(beg.year()) + QStringLiteral(" год");
    default:
        return QString();
    }
}

bool TpdSequences::LoadByKodValue(const QVariant &Value)
{
    MapperAs<IDMSequences>(this, "IDMSequences")->SelectByName(Value.toString());
    return DMObject()->Fetch(this);
}

void UpdateSequences(TDMSession *Session) { UpdateSequences(Session, dt::today()); }

void UpdateSequences(TDMSession *Session, TDateTime Today)
{
    // Without the time of day, the script gets a plain date and daily periods start at midnight.
    const TDateTime today = std::floor(Today);
    std::unique_ptr<TPDList> list(CreateBySQLScript(&TpdSequencesList::staticMetaObject, Session,
                                                    &TpdSequences::staticMetaObject, QStringLiteral("UpdateSequence"),
                                                    QStringLiteral("Dat"), today));
    const QDate d = dt::toDate(today);
    for (int i = 0; i < list->Count(); ++i) {
        auto *s = static_cast<TpdSequences *>(list->Items(i));
        const int kind = s->TypeObject()->ValueIndex();
        bool restart = true;
        if (kind == TpdSequences::ptDay) {
            s->SetVal(s->DefVal());
            // The start goes first here and below: on an idle object SetDatBeg recomputes the end,
            // and the SetDatEnd after it has the last word.
            s->SetDatBeg(today);
            s->SetDatEnd(today);
        } else {
            // Answering no keeps the current value, but the period still moves on. Daily sequences
            // restart without this question.
            restart = AskYesNo(QStringLiteral("Начать нумерацию ") + s->Name() + QStringLiteral(" (Тип - ") +
                                   s->TypeObject()->Name() + QStringLiteral(") с 1 / продолжить нумерацию?"),
                               true);
            if (restart)
                s->SetVal(s->DefVal());
            if (kind == TpdSequences::ptMonth) {
                s->SetDatBeg(dt::encodeDate(d.year(), d.month(), 1));
                s->SetDatEnd(lastMomentOfMonth(d.year(), d.month()));
            } else if (kind == TpdSequences::ptQuarter) {
                // The calendar quarter of today, so that the numbering runs a whole quarter.
                const int first = (quarterOf(d.month()) - 1) * 3 + 1;
                // In August the quarter is 3 and first is 7, so the period runs from 1 July to the
                // last moment of month 9.
                s->SetDatBeg(dt::encodeDate(d.year(), first, 1));
                s->SetDatEnd(lastMomentOfMonth(d.year(), first + 2));
            } else if (kind == TpdSequences::ptYear) {
                s->SetDatBeg(dt::encodeDate(d.year(), 1, 1));
                s->SetDatEnd(lastMomentOfMonth(d.year(), 12));
            }
        }
        // The counter itself is moved on the server: documents may have
        // taken numbers since the list was read.
        MapperAs<IDMSequences>(s, "IDMSequences")->Renew(s, restart, today);
    }
    // One commit covers all renewals; an exception in the loop leaves before it is reached.
    if (list->Count() > 0)
        Session->Commit();
}
