/*
 * Keeps an order's amounts consistent as its fields change. A discount percentage becomes a
 * discount amount, which with the price gives the sum to pay, while a settlement date copies that
 * sum into the paid amount. These follow-ups run only when the field setter returns true and
 * IsIdle() holds; otherwise just the field itself is stored.
 */
#include "fin_pd_ent_standin.h"
#include "fin_settings.h"
#include "fw_functions.h"
#include "refbooks_constants.h"

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

TPickObject *TpdFinDiscountType::DiscountType()
{
    if (!m_kind)
        m_kind = TPickObject::CreateByNames(this, {QString(), S("Клиентам"), S("На заказ"), S("На тираж"), S("Наценка")});
    return m_kind;
}

const QMetaObject *TpdFinEntPriceDoc::GetLineClass() const { return &TpdFinEntPriceLine::staticMetaObject; }

// ---- the order

double TpdFinOrder::roundOrder(double Value) const { return fwRoundTo(GetFinEntRoundOrder(nullptr), Value); }

bool TpdFinOrder::setRounded(double &Field, double Value) { return SetFloatField(Field, roundOrder(Value)); }

// Worked out on each read and never stored: 900 to pay with 400 paid leaves 500, and an
// overpayment gives a negative debt.
double TpdFinOrder::PSumDolg() const { return roundOrder(m_psumOpl - m_psumPaid); }

void TpdFinOrder::SetOrgID(qint64 Value)
{
    if (!SetLinkedID(m_orgID, m_org.Ptr(), Value) || !IsIdle())
        return;
    SetEmployesID(0);
    RecalcDiscount();
}

void TpdFinOrder::SetDatSettling(double Value)
{
    if (SetDateField(m_datSettling, Value) && IsIdle())
        SetPSumPaid(m_psumOpl);
}

void TpdFinOrder::SetPSumPrice(double Value)
{
    // The discount amount is subtracted as it stands, without reapplying the percentage: with 100
    // off, a price raised from 1000 to 1200 gives 1100.
    if (SetFloatField(m_psumPrice, Value) && IsIdle())
        SetPSumOpl(m_psumPrice - m_psumDiscount);
}

void TpdFinOrder::SetPSumDiscount(double Value)
{
    if (setRounded(m_psumDiscount, Value) && IsIdle())
        SetPSumOpl(m_psumPrice - m_psumDiscount);
}

void TpdFinOrder::SetDiscount(double Value)
{
    if (!SetFloatField(m_discount, Value) || !IsIdle())
        return;
    // With a price of 1000, a discount of 10 stores 100 here, and SetPSumDiscount then makes the
    // sum to pay 900.
    SetPSumDiscount(m_psumPrice * m_discount / 100);
    SaveKeepModified();
}

void TpdFinOrder::AssignAsNew(TPDObject *Source)
{
    // The base copy runs first so that the number, date and folder set below replace anything it
    // took from Source.
    TpdFlowDocDatNum::AssignAsNew(Source);
    SetNum(GetNextNum());
    SetDat(GetDateWork());
    SetFolder(QString());
}
