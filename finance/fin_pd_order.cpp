/*
 * Keeps the amounts of an order in step while its fields are edited. A new price or discount
 * amount flows through recalcOpl into the amount to pay, and a new customer or percentage leads to
 * a save. The setters with follow-up work share one guard: when the field helper returns false or
 * the object is not idle, the dependent fields are left alone.
 */
#include "fin_pd_order.h"
#include "fin_pd_discount_type.h"
#include "fin_settings.h"
#include "fw_dm_object.h"
#include "fw_functions.h"
#include "refbooks_constants.h"
#include "sprstd_script_lists.h"
#include "veltra_error.h"
#include <QSqlQuery>
#include <memory>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

int TpdFinOrder::RoundDigits() { return GetFinEntRoundOrder(this); }

bool TpdFinOrder::setRounded(double &Field, double Value) { return SetFloatField(Field, fwRoundTo(RoundDigits(), Value)); }

void TpdFinOrder::recalcOpl() { SetPSumOpl(m_psumPrice - m_psumDiscount); }

void TpdFinOrder::SetPSumPrice(double Value)
{
    if (SetFloatField(m_psumPrice, Value) && IsIdle())
        recalcOpl();
}

void TpdFinOrder::SetPSumDiscount(double Value)
{
    if (setRounded(m_psumDiscount, Value) && IsIdle())
        recalcOpl();
}

void TpdFinOrder::SetDiscount(double Value)
{
    if (!SetFloatField(m_discount, Value) || !IsIdle())
        return;
    // At a price of 1000, 15 percent gives a discount of 150 and leaves 850 to pay. Both are set
    // before the save, so the stored row holds them.
    SetPSumDiscount(m_psumPrice * m_discount / 100);
    SaveKeepModified();
}

void TpdFinOrder::SetDatSettling(TDateTime Value)
{
    // Paid takes the amount to pay as it is now, so PSumDolg gives 0 until one of the two changes.
    if (SetDateField(m_datSettling, Value) && IsIdle())
        SetPSumPaid(m_psumOpl);
}

void TpdFinOrder::SetOrgID(qint64 Value)
{
    if (!SetLinkedID(m_orgID, m_org.Ptr(), Value) || !IsIdle())
        return;
    // Cleared before RecalcDiscount, which saves the order: the stored row must not pair the new
    // customer with the old person.
    SetEmployesID(0);
    RecalcDiscount();
}

void TpdFinOrder::SetMemberID(qint64 Value)
{
    if (SetLinkedID(m_memberID, m_member.Ptr(), Value) && IsIdle())
        SetPdrId(Member()->PdrID());
}

double TpdFinOrder::PSumDolg() { return fwRoundTo(RoundDigits(), m_psumOpl - m_psumPaid); }

void TpdFinOrder::RecalcDiscount()
{
    // The script reads the order's row: it must hold the customer and amounts as edited.
    SaveKeepModified();
    std::unique_ptr<TPDList> types(CreateListByBoundScript(&TpdFinDiscountTypeList::staticMetaObject, Session(),
                                                           &TpdFinDiscountType::staticMetaObject, S("CreateBySum2"),
                                                           {S("OrderID")}, {qint64(GetID())}));
    // With no matching type the present discount stays as it is.
    if (types->Count() > 0)
        SetDiscount(static_cast<TpdFinDiscountType *>(types->Items(0))->Percent());
}

void TpdFinOrder::SetX(int Value)
{
    const int was = m_x;
    if (!SetIntField(m_x, Value) || !IsIdle())
        return;
    QSqlQuery *held = OpenBoundScript(Session(), metaObject(), S("CountTmcForOrder"), {S("OrderID")}, {qint64(GetID())});
    const bool refused = held->isValid();
    // The answer is read first, because finish ends the result and the query no longer stands on a
    // row.
    held->finish();
    if (refused) {
        // Restored through the field helper, since SetX would run the check again.
        SetIntField(m_x, was);
        throw EVeltraError(S("Преобразование невозможно"));
    }
    OpenBoundScript(Session(), metaObject(), S("SetXTmc"), {S("X"), S("OrderID")}, {Value, qint64(GetID())});
}

void TpdFinOrder::AssignAsNew(TPDObject *Source)
{
    TpdFlowDocDatNum::AssignAsNew(Source);
    SetNum(GetNextNum());
    SetDat(GetDateWork());
    SetFolder(QString());
}
