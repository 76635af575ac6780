/*
 * Finds card transactions and keeps their free amount in step with the total, for both the wide
 * and the narrow class. Single lookups share one template and the lists are opened through the
 * same mapper interface, so both classes select rows by the same calls. One list of the wide class
 * is filled by a named script with bound parameters instead.
 */
#include "fin_pd_credit_check.h"
#include "fw_dm_object.h"
#include "sprstd_query.h"
#include "sprstd_script_lists.h"

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }

// The result of Fetch is not checked, so a search without a match returns an object with no row
// loaded, not null. The unique_ptr frees the object if opening or fetching throws; on success the
// pointer is released to the caller.
template <class T> T *firstByDateNumCurrency(TFWObject *AOwner, const QString &Num, TObjectID CurrencyID, TDateTime Date)
{
    auto c = std::make_unique<T>(AOwner);
    MapperAs<IDMCreditCheck>(c.get(), "IDMCreditCheck")->OpenByDateNumCurrency(Num, CurrencyID, Date);
    c->DMObject()->Fetch(c.get());
    return c.release();
}
} // namespace

QString CreditCheckInfo(const TPDObject *Check, const QString &Num, TDateTime DatOper, TpdCurrency *Currency)
{
    if (!Check->HasID())
        return QString();
    // Currency is dereferenced without a null test, so callers must pass an object.
    return S("№ ") + Num + S(" на ") + dt::dateToStr(DatOper) + QLatin1Char(' ') + Currency->Kod();
}

// The amount grows or shrinks by what was changed, and so does its free part:
// what is allocated already stays allocated.
void TpdScsSpCreditCheck::SetPsumCurr(double Value)
{
    // The old amount has to be read before the setter overwrites it. For example, an amount of 100
    // with 30 free that becomes 120 has 50 free, and the allocated 70 stays the same.
    const double was = m_psumCurr;
    // Outside the idle state the free part is left alone, otherwise storing a loaded amount would
    // shift it.
    if (SetFloatField(m_psumCurr, Value) && IsIdle())
        SetPsumOstCurr(PsumOstCurr() + m_psumCurr - was);
}

TpdScsSpCreditCheck *TpdScsSpCreditCheck::CreateByDateNumCurrency(TFWObject *AOwner, const QString &Num,
                                                                  TObjectID CurrencyID, TDateTime Date)
{
    return firstByDateNumCurrency<TpdScsSpCreditCheck>(AOwner, Num, CurrencyID, Date);
}

TpdScsSpCreditCheckList *TpdScsSpCreditCheckList::CreateWithRestByCurrency(TFWObject *AOwner, TObjectID CurrencyID)
{
    return TPDListCreate<TpdScsSpCreditCheckList>::Opened<IDMCreditCheck>(
        AOwner, "IDMCreditCheck", [&](IDMCreditCheck *q) { q->OpenWithRestByCurrency(CurrencyID); });
}

TpdScsSpCreditCheckList *TpdScsSpCreditCheckList::CreateByInfoApprovalCode(TFWObject *AOwner, const QString &Info,
                                                                           const QString &AddInfo, TDateTime Dat)
{
    // Names and values are paired by position, so both lists must keep the same order. The date is
    // passed as a double.
    return static_cast<TpdScsSpCreditCheckList *>(CreateListByBoundScript(
        &staticMetaObject, AOwner, &TpdScsSpCreditCheck::staticMetaObject, S("CreatebyInfo&ApprovalCode"),
        {S("aInfo"), S("aAddInfo"), S("aDat")}, {QVariant(Info), QVariant(AddInfo), QVariant(double(Dat))}));
}

void TpdFinCreditCheck::SetPsumCurr(double Value)
{
    const double was = m_psumCurr;
    // The last argument says whether the value is unchanged, here by exact comparison. Lowering
    // 500 with 200 free to 450 leaves 150 free.
    if (storeIfChanged(m_psumCurr, Value, false, m_psumCurr == Value) && IsIdle())
        SetPsumOstCurr(m_psumOstCurr + m_psumCurr - was);
}

TpdFinCreditCheck *TpdFinCreditCheck::CreateByDateNumCurrency(TFWObject *AOwner, const QString &Num,
                                                              TObjectID CurrencyID, TDateTime Date)
{
    return firstByDateNumCurrency<TpdFinCreditCheck>(AOwner, Num, CurrencyID, Date);
}

TpdFinCreditCheckList *TpdFinCreditCheckList::CreateWithRestByCurrency(TFWObject *AOwner, TObjectID CurrencyID)
{
    return TPDListCreate<TpdFinCreditCheckList>::Opened<IDMCreditCheck>(
        AOwner, "IDMCreditCheck", [&](IDMCreditCheck *q) { q->OpenWithRestByCurrency(CurrencyID); });
}

TpdFinCreditCheckList *TpdFinCreditCheckList::CreateByMoneyControl(TFWObject *AOwner, TObjectID MoneyControlID)
{
    // Selects by the linked money control record, whether or not anything is still free.
    return TPDListCreate<TpdFinCreditCheckList>::Opened<IDMCreditCheck>(
        AOwner, "IDMCreditCheck", [&](IDMCreditCheck *q) { q->OpenByMoneyControl(MoneyControlID); });
}
