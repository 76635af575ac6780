#pragma once
// Rows of the bank and cash task: an account of the chart assigned to a bank
// account of an organisation (a bank row) or to a responsible person in a
// currency (a cash row). Bank and cash documents default their accounts from them.
#include "fin_pd_balance_article.h"
#include "sprstd_pd_banks.h"
#include "sprstd_pd_base_nsi.h"
#include "sprstd_pd_currency.h"
#include "sprstd_pd_employes.h"
#include "sprstd_pd_org.h"

class IDMBankServ
{
public:
    virtual ~IDMBankServ() = default;
    virtual void SelectByBankAccId(TObjectID BankAccID) = 0;
    virtual void SelectCashByCurrencyMol(TObjectID CurrencyID, TObjectID MolID) = 0;
};

class TpdBankServ : public TpdBaseNsi
{
    Q_OBJECT
    V_LINK(TpdMol, Mol)
    V_LINK(TpdOrg, Org)
    V_LINK(TpdCurrency, Currency)
    V_LINK_AS(TpdBalanceArticle, BalanceArticle, BalanceArticleId)
    Q_PROPERTY(TpdOrgBankAcc *BankAcc READ BankAcc)
    Q_PROPERTY(qint64 BankAccId READ BankAccId WRITE SetBankAccId)
    Q_PROPERTY(int TypeZap READ TypeZap WRITE SetTypeZap)
    Q_PROPERTY(TPickObject *TypeZapDataSet READ TypeZapDataSet)
    Q_PROPERTY(QString BalanceArticleKod READ BalanceArticleKod WRITE SetBalanceArticleKod)
public:
    Q_INVOKABLE explicit TpdBankServ(TFWObject *AOwner = nullptr) : TpdBaseNsi(AOwner) {}

    // "Банк", "Касса", by TypeZap.
    static const QStringList &TypeZapNames();

    void SetBalanceArticle(TpdBalanceArticle *Value) { SetBalanceArticleId(Value ? Value->GetID() : 0); }
    TpdOrgBankAcc *BankAcc() { return GetLinkedObject(m_bankAcc.Ptr(), m_bankAccId); }
    qint64 BankAccId() const { return m_bankAcc.Get() ? m_bankAcc.Get()->GetID() : m_bankAccId; }
    // A row given another bank account takes the account's currency.
    void SetBankAccId(qint64 Value);
    void SetBankAcc(TpdOrgBankAcc *Value) { SetBankAccId(Value ? Value->GetID() : 0); }
    int TypeZap() const { return m_typeZap; }
    void SetTypeZap(int Value);
    TPickObject *TypeZapDataSet();
    QString BalanceArticleKod() { return BalanceArticle()->Kod(); }
    // Looks the account up by code; a code of no account changes nothing.
    void SetBalanceArticleKod(const QString &Value);

    QString GetRevision() const override { return TpdBaseNsi::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

private:
    qint64 m_bankAccId = 0;
    TLinkCache<TpdOrgBankAcc> m_bankAcc;
    int m_typeZap = 0;
    TPickObject *m_typeZapDataSet = nullptr;
};

class TpdBankServList : public TPDListT<TpdBankServ>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdBankServList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    static TpdBankServList *CreateByBankAccId(TFWObject *AOwner, TObjectID BankAccID);
    // The cash rows of a person in a currency.
    static TpdBankServList *CreateCashByCurrencyMol(TFWObject *AOwner, TObjectID CurrencyID, TObjectID MolID);
};
