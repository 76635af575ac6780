/*
 * Keeps banks, organisation accounts and correspondent accounts consistent as their fields change,
 * and finds accounts through the mapper's queries. Setters pass dependent values on: a city gives
 * its country, and an account number or bank rebuilds the code. Single look-ups first select
 * through AccMapper and then fetch into the object, in that order. Lists go through one shared
 * helper that takes the query as a callable.
 */
#include "sprstd_pd_banks.h"
#include "fw_dm_object.h"
#include "sprstd_query.h"
#include <memory>

void TpdBanks::SetCityId(qint64 Value)
{
    // The country is replaced only when the city really changes, so setting the same city again
    // keeps a country chosen separately.
    if (SetLinkedID(m_cityId, m_city.Ptr(), Value))
        SetCountryId(City()->CountryID());
}

IDMOrgBankAcc *TpdOrgBankAcc::AccMapper() { return MapperAs<IDMOrgBankAcc>(this, "IDMOrgBankAcc"); }

// Number 123 at a bank with code 45 gives "123/45". StoreKod is used because SetKod could load
// another record by the new code. The setters of number and bank call this, so a later change to
// the bank's own code is not followed.
void TpdOrgBankAcc::deriveKod()
{
    if (IsIdle())
        StoreKod(m_bankAcc + QLatin1Char('/') + Bank()->Kod());
}

void TpdOrgBankAcc::SetBankAcc(const QString &Value)
{
    if (m_bankAcc == Value)
        return;
    if (IsLinkedIdle()) {
        // Typing a number into a held account re-points it; an unknown number
        // changes nothing.
        if (Value.isEmpty()) {
            Reset();
            SetModified(false);
        } else {
            // The search runs in a temporary object, so a failed look-up leaves this account and
            // its parent untouched.
            std::unique_ptr<TpdOrgBankAcc> found(new TpdOrgBankAcc(Session()));
            if (!found->LoadByBankAcc(Value))
                return;
            Load(found->GetID());
        }
        // The parent now refers to another account, or to none, so it is the one that has to be
        // saved.
        if (auto *p = qobject_cast<TPDObject *>(Parent()))
            p->SetModified(true);
        return;
    }
    // Assigned before deriveKod, which reads it.
    m_bankAcc = Value;
    SetModified(true);
    deriveKod();
}

void TpdOrgBankAcc::SetBankId(qint64 Value)
{
    if (SetLinkedID(m_bankId, m_bank.Ptr(), Value))
        deriveKod();
}

bool TpdOrgBankAcc::LoadByKodValue(const QVariant &Value)
{
    // A single text (a code typed into a held account) is taken as the number.
    if (Value.typeId() != QMetaType::QVariantList)
        return LoadByBankAcc(Value.toString());
    // The order matches GetKodValue: number, then currency. A list holding only the number gives
    // currency 0.
    const QVariantList pair = Value.toList();
    AccMapper()->SelectByBankAccAndCurrency(pair.value(0).toString(), pair.value(1).toLongLong());
    return DMObject()->Fetch(this);
}

bool TpdOrgBankAcc::LoadByBankAcc(const QString &BankAcc)
{
    AccMapper()->SelectByBankAcc(BankAcc);
    return DMObject()->Fetch(this);
}

bool TpdOrgBankAcc::LoadByBankAccBankKod(const QString &BankAcc, const QString &BankKod, TObjectID CurrencyID)
{
    AccMapper()->SelectByBankAccBankKod(BankAcc, BankKod, CurrencyID);
    return DMObject()->Fetch(this);
}

// Returns an object even when no account is found, so callers must check whether it has an
// identifier. Until release, an exception in the query frees it.
TpdOrgBankAcc *TpdOrgBankAcc::CreateByOrgIdCurrencyId(TFWObject *AOwner, TObjectID OrgID, TObjectID CurrencyID)
{
    std::unique_ptr<TpdOrgBankAcc> a(new TpdOrgBankAcc(AOwner));
    a->AccMapper()->SelectByOrgAndCurrency(OrgID, CurrencyID);
    a->DMObject()->Fetch(a.get());
    return a.release();
}

TObjectID TpdOrgBankAcc::GetFirstAccId(TFWObject *AOwner, TObjectID OrgID, TObjectID CurrencyID)
{
    std::unique_ptr<TpdOrgBankAccList> l(TpdOrgBankAccList::CreateByOrgIdCurrencyId(AOwner, OrgID, CurrencyID));
    // The list is freed on return, so the identifier is handed out rather than a pointer to the
    // item.
    return l->Count() > 0 ? l->Items(0)->GetID() : 0;
}

namespace {
template <class F> TpdOrgBankAccList *accounts(TFWObject *AOwner, F &&Open)
{
    return TPDListCreate<TpdOrgBankAccList>::Opened<IDMOrgBankAcc>(AOwner, "IDMOrgBankAcc", Open);
}
} // namespace

TpdOrgBankAccList *TpdOrgBankAccList::CreateByOrgId(TFWObject *AOwner, TObjectID OrgID)
{
    return accounts(AOwner, [=](IDMOrgBankAcc *dm) { dm->SelectByOrg(OrgID); });
}

TpdOrgBankAccList *TpdOrgBankAccList::CreateByBankId(TFWObject *AOwner, TObjectID BankID)
{
    return accounts(AOwner, [=](IDMOrgBankAcc *dm) { dm->SelectByBank(BankID); });
}

TpdOrgBankAccList *TpdOrgBankAccList::CreateByOrgIdCurrencyId(TFWObject *AOwner, TObjectID OrgID,
                                                              TObjectID CurrencyID)
{
    return accounts(AOwner, [=](IDMOrgBankAcc *dm) { dm->SelectByOrgAndCurrency(OrgID, CurrencyID); });
}

TpdOrgBankAccList *TpdOrgBankAccList::CreateByBankKod(TFWObject *AOwner, const QString &BankKod,
                                                      TObjectID CurrencyID, TObjectID OrgID)
{
    // Captures by reference, so the callable must run before this function returns.
    return accounts(AOwner, [&](IDMOrgBankAcc *dm) { dm->SelectByBankKod(BankKod, CurrencyID, OrgID); });
}

void TpdBankAccCorr::deriveKod()
{
    if (IsIdle())
        StoreKod(m_accCorr + QLatin1Char('/') + Bank()->Kod() + QLatin1Char('/') + BankCorr()->Swift());
}

void TpdBankAccCorr::SetBankID(qint64 Value)
{
    if (SetLinkedID(m_bankId, m_bank.Ptr(), Value))
        deriveKod();
}

// In the idle state the account's bank replaces the current one; otherwise BankID keeps its value.
void TpdBankAccCorr::SetBankAccID(qint64 Value)
{
    if (!SetLinkedID(m_bankAccId, m_bankAcc.Ptr(), Value))
        return;
    if (IsIdle())
        SetBankID(BankAcc()->BankId());
    deriveKod();
}

void TpdBankAccCorr::SetAccCorr(const QString &Value)
{
    if (SetStrField(m_accCorr, Value))
        deriveKod();
}
