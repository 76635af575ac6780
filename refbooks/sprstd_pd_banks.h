#pragma once
// Banks, the accounts of organisations at banks, and the correspondent
// accounts through which another bank serves an account.
#include "sprstd_pd_org.h"

class TpdBanks : public TpdBaseNsi
{
    Q_OBJECT
    V_STR(Adress)
    // The bank's own code: stored as typed, never a look-up of another bank.
    Q_PROPERTY(QString Kod READ Kod WRITE SetKod)
    V_STR(Name)
    V_STR(AdressEng)
    V_STR(NameEng)
    V_STR(ShortName)
    V_STR(Swift)
    // A city also gives its country; loading reads the stored country after it.
    Q_PROPERTY(qint64 CityId READ CityId WRITE SetCityId)
    Q_PROPERTY(TpdCity *City READ City)
    V_LINK_AS(TpdCountry, Country, CountryId)
    V_INT(IsKorrBank)
    // Held in memory only.
    V_STR(Bik)
public:
    Q_INVOKABLE explicit TpdBanks(TFWObject *AOwner = nullptr) : TpdBaseNsi(AOwner) {}
    void SetKod(const QString &Value) { StoreKod(Value); }
    qint64 CityId() const { return m_city.Get() ? m_city.Get()->GetID() : m_cityId; }
    void SetCityId(qint64 Value);
    TpdCity *City() { return GetLinkedObject(m_city.Ptr(), m_cityId); }
    void SetKodValue(const QVariant &Value) override { SetKod(Value.toString()); }
    void CheckKod() override {}
    void GetDisplayName(QString &Name) const override { Name = m_Name; }

private:
    qint64 m_cityId = 0;
    TLinkCache<TpdCity> m_city;
};

class TpdBanksList : public TPDListT<TpdBanks>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdBanksList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

// The account queries; none of them lists accounts in the deleted state.
class IDMOrgBankAcc
{
public:
    virtual ~IDMOrgBankAcc() = default;
    virtual void SelectByOrg(TObjectID OrgID) = 0;
    virtual void SelectByBank(TObjectID BankID) = 0;
    // The number exactly as given.
    virtual void SelectByBankAcc(const QString &BankAcc) = 0;
    virtual void SelectByName(const QString &Name) = 0;
    // With a currency, also the accounts without one.
    virtual void SelectByOrgAndCurrency(TObjectID OrgID, TObjectID CurrencyID) = 0;
    virtual void SelectByBankAccAndCurrency(const QString &BankAcc, TObjectID CurrencyID) = 0;
    virtual void SelectByBankAccBankKod(const QString &BankAcc, const QString &BankKod, TObjectID CurrencyID) = 0;
    virtual void SelectByBankKod(const QString &BankKod, TObjectID CurrencyID, TObjectID OrgID) = 0;
};

class TpdOrgBankAcc : public TpdBaseNsi
{
    Q_OBJECT
    Q_PROPERTY(QString BankAcc READ BankAcc WRITE SetBankAcc)
    V_STR(Name)
    V_LINK_AS(TpdOrg, Org, OrgId)
    V_LINK_AS(TpdCurrency, Currency, CurrencyId)
    V_STR(BankAccKor)
    Q_PROPERTY(qint64 BankId READ BankId WRITE SetBankId)
    Q_PROPERTY(TpdBanks *Bank READ Bank)
    V_LINK_AS(TpdBanks, BankKorr, BankKorrId)
public:
    Q_INVOKABLE explicit TpdOrgBankAcc(TFWObject *AOwner = nullptr) : TpdBaseNsi(AOwner) {}

    QString BankAcc() const { return m_bankAcc; }
    // On a held account a number re-points it to the account of that number.
    void SetBankAcc(const QString &Value);
    qint64 BankId() const { return m_bank.Get() ? m_bank.Get()->GetID() : m_bankId; }
    void SetBankId(qint64 Value);
    TpdBanks *Bank() { return GetLinkedObject(m_bank.Ptr(), m_bankId); }

    // The key is [number, currency].
    void GetKodValue(QVariant &Value) const override { Value = QVariantList{m_bankAcc, CurrencyId()}; }
    bool LoadByKodValue(const QVariant &Value) override;
    void GetDisplayName(QString &Name) const override { Name = m_Name; }

    static TpdOrgBankAcc *CreateByOrgIdCurrencyId(TFWObject *AOwner, TObjectID OrgID, TObjectID CurrencyID);
    // The organisation's first account for the currency; 0 when it has none.
    static TObjectID GetFirstAccId(TFWObject *AOwner, TObjectID OrgID, TObjectID CurrencyID);
    bool LoadByBankAcc(const QString &BankAcc);
    bool LoadByBankAccBankKod(const QString &BankAcc, const QString &BankKod, TObjectID CurrencyID);

private:
    IDMOrgBankAcc *AccMapper();
    void deriveKod();
    QString m_bankAcc;
    qint64 m_bankId = 0;
    TLinkCache<TpdBanks> m_bank;
};

class TpdOrgBankAccList : public TPDListT<TpdOrgBankAcc>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdOrgBankAccList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    static TpdOrgBankAccList *CreateByOrgId(TFWObject *AOwner, TObjectID OrgID);
    static TpdOrgBankAccList *CreateByBankId(TFWObject *AOwner, TObjectID BankID);
    static TpdOrgBankAccList *CreateByOrgIdCurrencyId(TFWObject *AOwner, TObjectID OrgID, TObjectID CurrencyID);
    static TpdOrgBankAccList *CreateByBankKod(TFWObject *AOwner, const QString &BankKod, TObjectID CurrencyID,
                                              TObjectID OrgID);
};

// The correspondent account: its code is number/bank code/correspondent SWIFT.
class TpdBankAccCorr : public TpdBaseNsi
{
    Q_OBJECT
    Q_PROPERTY(qint64 BankID READ BankID WRITE SetBankID)
    Q_PROPERTY(TpdBanks *Bank READ Bank)
    Q_PROPERTY(qint64 BankAccID READ BankAccID WRITE SetBankAccID)
    Q_PROPERTY(TpdOrgBankAcc *BankAcc READ BankAcc)
    V_LINK(TpdBanks, BankCorr)
    Q_PROPERTY(QString AccCorr READ AccCorr WRITE SetAccCorr)
public:
    Q_INVOKABLE explicit TpdBankAccCorr(TFWObject *AOwner = nullptr) : TpdBaseNsi(AOwner) {}

    qint64 BankID() const { return m_bank.Get() ? m_bank.Get()->GetID() : m_bankId; }
    void SetBankID(qint64 Value);
    TpdBanks *Bank() { return GetLinkedObject(m_bank.Ptr(), m_bankId); }
    qint64 BankAccID() const { return m_bankAcc.Get() ? m_bankAcc.Get()->GetID() : m_bankAccId; }
    // Also takes the account's bank.
    void SetBankAccID(qint64 Value);
    TpdOrgBankAcc *BankAcc() { return GetLinkedObject(m_bankAcc.Ptr(), m_bankAccId); }
    QString AccCorr() const { return m_accCorr; }
    void SetAccCorr(const QString &Value);

private:
    void deriveKod();
    qint64 m_bankId = 0, m_bankAccId = 0;
    QString m_accCorr;
    TLinkCache<TpdBanks> m_bank;
    TLinkCache<TpdOrgBankAcc> m_bankAcc;
};

class TpdBankAccCorrList : public TPDListT<TpdBankAccCorr>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdBankAccCorrList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};
