#pragma once
// Countries and cities: the books of addresses, banks and buildings.
#include "sprstd_pd_currency.h"
#include "sprstd_pd_form_base_nsi.h"

class IDMCountry
{
public:
    virtual ~IDMCountry() = default;
    virtual void SelectByName(const QString &Text) = 0;
    // The countries named for a calculation document, or every country when it names none.
    virtual void ByTaeCalcDoc(TObjectID DocID) = 0;
};

class TpdCountry : public TpdBaseNsi
{
    Q_OBJECT
    Q_PROPERTY(TpdCurrency *Currency READ Currency)
    V_STR(KodDigital)
    V_STR(KodAlpha3)
    V_STR(Name)
    V_STR(NameFull)
    V_STR(NameLat)
    Q_PROPERTY(QString CurrencyName READ CurrencyName)
    Q_PROPERTY(qint64 CurrencyID READ CurrencyID WRITE SetCurrencyID)
    Q_PROPERTY(QString CurrencyFullName READ CurrencyFullName WRITE SetCurrencyFullName)
    Q_PROPERTY(double KM READ KM WRITE SetKM)
    V_LINK(TpdFormBaseNsi, BaseNsiPartOfWorld)
    V_LINK(TpdFormBaseNsi, BaseNsiLocation)
public:
    Q_INVOKABLE explicit TpdCountry(TFWObject *AOwner = nullptr) : TpdBaseNsi(AOwner) {}

    TpdCurrency *Currency() { return GetLinkedObject(m_currency.Ptr(), m_currencyID); }
    // The loaded currency is followed: a currency found by code gives its identifier.
    qint64 CurrencyID() const { return m_currency.Get() ? m_currency.Get()->GetID() : m_currencyID; }
    void SetCurrencyID(qint64 Value);
    QString CurrencyName() { return Currency()->Name(); }
    QString CurrencyFullName() { return Currency()->FullName(); }
    // While idle: the currency of that letter code (none for an empty text).
    void SetCurrencyFullName(const QString &Value);
    double KM() const { return m_km; }
    void SetKM(double Value);

    Q_INVOKABLE bool LoadByName(const QString &Text);
    QString BaseNsiName(const QString &PropertyName) const override;
    void CopyFrom(TPDObject *Source, bool Import, bool AsNew) override;
    QString GetRevision() const override { return TpdBaseNsi::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    QString GetClassDescription() const override { return QStringLiteral("Страны"); }
    void GetDisplayName(QString &Name) const override { Name = m_Name; }

private:
    qint64 m_currencyID = 0;
    TLinkCache<TpdCurrency> m_currency;
    double m_km = 0;
};

class TpdCountryList : public TPDListT<TpdCountry>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdCountryList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    static TpdCountryList *CreateByTaeCalcDoc(TFWObject *AOwner, TObjectID DocID);
};

class IDMCity
{
public:
    virtual ~IDMCity() = default;
    // The city of that identifier; every city for 0.
    virtual void SelectByValue(const QVariant &Value) = 0;
};

class TpdCity : public TpdBaseNsi
{
    Q_OBJECT
    Q_PROPERTY(TpdCountry *Country READ Country)
    Q_PROPERTY(QString CodeSim READ CodeSim WRITE SetCodeSim)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    V_STR(NameLat)
    Q_PROPERTY(qint64 CountryID READ CountryID WRITE SetCountryID)
    Q_PROPERTY(QString CountryName READ CountryName)
public:
    Q_INVOKABLE explicit TpdCity(TFWObject *AOwner = nullptr) : TpdBaseNsi(AOwner) {}

    TpdCountry *Country() { return GetLinkedObject(m_country.Ptr(), m_countryID); }
    qint64 CountryID() const { return m_country.Get() ? m_country.Get()->GetID() : m_countryID; }
    QString CodeSim() const { return m_codeSim; }
    QString Name() const { return m_name; }
    QString CountryName() { return Country()->Name(); }
    // The code follows: a short code becomes the code; a new name or country
    // makes it the name joined with the country's name.
    void SetCodeSim(const QString &Value);
    void SetName(const QString &Value);
    void SetCountryID(qint64 Value);

    void GetKodValue(QVariant &Value) const override { Value = m_codeSim.isEmpty() ? m_name : m_codeSim; }
    QString GetRevision() const override { return TpdBaseNsi::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    void GetDisplayName(QString &Name) const override { Name = m_name; }

private:
    void nameAndCountryToKod();

    QString m_codeSim, m_name;
    qint64 m_countryID = 0;
    TLinkCache<TpdCountry> m_country;
};

class TpdCityList : public TPDListT<TpdCity>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdCityList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    static TpdCityList *CreateByValue(TFWObject *AOwner, const QVariant &Value);
};
