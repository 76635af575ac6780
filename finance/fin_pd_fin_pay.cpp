/*
 * Keeps a payment's price, count, rates and sums in step across two currencies, that of the fare
 * and that of the payment. Changing a currency or the date refreshes the rates, and a new cross
 * rate recalculates the payable sum; changing the price or count recalculates both sums. These
 * steps run only on an idle object, so values set at other times are stored as given. The payment
 * status is worked out on request.
 */
#include "fin_pd_fin_pay.h"
#include "fw_functions.h"
#include "refbooks_constants.h"
#include "sprstd_script_lists.h"
#include <QSqlQuery>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

double TpdFinPay::RoundSum(TpdCurrency *Currency, double Value)
{
    // Payments of type CA are rounded with RoundDigit at 0, all others by the currency's own rule.
    return TypePay()->ShortName() == QLatin1String("CA") ? Currency->RoundDigit(0, Value) : Currency->Round(Value);
}

void TpdFinPay::SetCurFareId(qint64 Value)
{
    if (SetLinkedID(m_curFareId, m_curFare.Ptr(), Value) && IsIdle())
        RecalcCourses();
}

void TpdFinPay::SetCurrencyId(qint64 Value)
{
    if (SetLinkedID(m_currencyId, m_currency.Ptr(), Value) && IsIdle())
        RecalcCourses();
}

void TpdFinPay::SetScsSpUslugiId(qint64 Value)
{
    if (!SetLinkedID(m_uslugiId, m_uslugi.Ptr(), Value) || !IsIdle())
        return;
    TpdScsSpUslugi *u = ScsSpUslugi();
    // A service without a currency changes only the link; currency, count and price stay as they
    // were.
    if (u->CurrencyId() == 0)
        return;
    // The currency goes first because SetPCost rounds by the fare currency.
    SetCurFareId(u->CurrencyId());
    if (m_pcount == 0)
        SetPCount(1);
    SetPCost(u->PSum());
}

void TpdFinPay::SetPCost(double Value)
{
    if (!SetFloatField(m_pcost, Value) || !IsIdle())
        return;
    // Assigned directly, since the setter above has already registered the change and calling it
    // again would recurse.
    m_pcost = CurFare()->Round(m_pcost);
    RecalcSums();
}

void TpdFinPay::SetPCount(double Value)
{
    // On an idle object a count of 0 becomes 1, so the sum isn't wiped out.
    if (SetFloatField(m_pcount, IsIdle() && Value == 0 ? 1 : Value) && IsIdle())
        RecalcSums();
}

void TpdFinPay::SetPsum(double Value)
{
    if (SetFloatField(m_psum, Value) && IsIdle())
        m_psum = CurFare()->Round(m_psum);
}

void TpdFinPay::SetPsumCurrOpl(double Value)
{
    if (SetFloatField(m_psumCurrOpl, Value) && IsIdle())
        m_psumCurrOpl = RoundSum(Currency(), m_psumCurrOpl);
}

void TpdFinPay::SetCrossCourse(double Value)
{
    if (SetFloatField(m_crossCourse, Value) && IsIdle())
        RecalcPsumCurrOpl();
}

void TpdFinPay::SetAddDat(TDateTime Value)
{
    if (!SetDateField(m_addDat, Value) || !IsIdle())
        return;
    // Without a payment currency the payment is taken to be in the fare currency.
    if (CurrencyId() == 0)
        SetCurrencyId(CurFareId());
    RecalcCourses();
}

double TpdFinPay::PsumReadOnly() { return IsIdle() ? RoundSum(CurFare(), m_pcost * m_pcount) : 0; }

void TpdFinPay::RecalcCourses()
{
    // The national currency's rate is 1 whether or not the rate table has it.
    const double fare = CurFare()->CourseOnDate(0, m_addDat);
    const double pay = Currency()->CourseOnDate(0, m_addDat);
    SetCourse(pay);
    // The cross rate is rounded before it is stored, so the payable sum is calculated from the
    // same rate the record shows.
    SetCrossCourse(fwRoundTo(5, CalcCrossCourse(Session(), fare, pay)));
}

void TpdFinPay::RecalcSums()
{
    if (!IsIdle())
        return;
    // The fare sum must be set first, as the payable sum is built on it: 100 × 3 gives 300, and a
    // cross rate of 1.5 then gives 450.
    SetPsum(RoundSum(CurFare(), m_pcost * m_pcount));
    SetPsumCurrOpl(RoundSum(Currency(), m_crossCourse * m_psum));
}

void TpdFinPay::RecalcPsumCurrOpl()
{
    if (IsIdle())
        SetPsumCurrOpl(RoundSum(Currency(), m_crossCourse * m_psum));
}

int TpdFinPay::Payed()
{
    // Without SCS_USE_KASSA any nonzero payable sum counts as 2. With it, 0 means the script found
    // no row, 1 a row but no AddNum, and 2 both.
    if (!GetConstBool(S("SCS_USE_KASSA")))
        return m_psumCurrOpl != 0 ? 2 : 0;
    QSqlQuery *q = OpenBoundScript(Session(), &staticMetaObject, S("CheckIsPayed"), {S("PayID")},
                                   {QVariant(qint64(GetID()))});
    // Read before finish(), which releases the result and its current row.
    const bool paid = q->isValid();
    q->finish();
    if (!paid)
        return 0;
    return AddNum().isEmpty() ? 1 : 2;
}

QString TpdFinPay::FullInfo() const
{
    QString text = Info().trimmed();
    if (!Reason().trimmed().isEmpty())
        text += QLatin1Char(' ') + Reason();
    return text;
}
