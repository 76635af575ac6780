/*
 * Implements the service rows that tie a bank account or cash desk to an account of the chart, and
 * the lists of such rows. Choosing a bank account brings its currency, and the row type is kept in
 * step with its pick list in both directions.
 */
#include "fin_pd_bank_serv.h"
#include "fw_dm_object.h"
#include <memory>

const QStringList &TpdBankServ::TypeZapNames()
{
    static const QStringList names = {QStringLiteral("Банк"), QStringLiteral("Касса")};
    return names;
}

void TpdBankServ::SetBankAccId(qint64 Value)
{
    // While the row is being read its stored currency stays; only an edit that changes the bank
    // account replaces it, with 0 when the account is cleared.
    if (!SetLinkedID(m_bankAccId, m_bankAcc.Ptr(), Value) || !IsIdle())
        return;
    SetCurrencyID(Value != 0 ? BankAcc()->CurrencyId() : 0);
}

void TpdBankServ::SetTypeZap(int Value)
{
    SetIntField(m_typeZap, Value);
    if (m_typeZapDataSet)
        m_typeZapDataSet->SetValueIndex(Value);
}

TPickObject *TpdBankServ::TypeZapDataSet()
{
    if (!m_typeZapDataSet) {
        m_typeZapDataSet = TPickObject::CreateByNames(this, TypeZapNames());
        // The index is set before OnSetName is attached, so creating the list does not call
        // SetTypeZap.
        m_typeZapDataSet->SetValueIndex(m_typeZap);
        m_typeZapDataSet->OnSetName = [this](int, int NewIndex) { SetTypeZap(NewIndex); };
    }
    return m_typeZapDataSet;
}

void TpdBankServ::SetBalanceArticleKod(const QString &Value)
{
    if (Value == BalanceArticleKod())
        return;
    if (Value.isEmpty()) {
        SetBalanceArticleId(0);
        return;
    }
    std::unique_ptr<TpdBalanceArticle> a(new TpdBalanceArticle(this));
    // An unknown code leaves the present account linked; only an empty code clears it.
    if (a->LoadByKod(Value))
        SetBalanceArticleId(a->GetID());
}

namespace {
template <class F> TpdBankServList *opened(TFWObject *AOwner, F &&Open)
{
    return TPDListCreate<TpdBankServList>::Opened<IDMBankServ>(AOwner, "IDMBankServ", Open);
}
} // namespace

TpdBankServList *TpdBankServList::CreateByBankAccId(TFWObject *AOwner, TObjectID BankAccID)
{
    return opened(AOwner, [BankAccID](IDMBankServ *dm) { dm->SelectByBankAccId(BankAccID); });
}

TpdBankServList *TpdBankServList::CreateCashByCurrencyMol(TFWObject *AOwner, TObjectID CurrencyID, TObjectID MolID)
{
    return opened(AOwner, [=](IDMBankServ *dm) { dm->SelectCashByCurrencyMol(CurrencyID, MolID); });
}
