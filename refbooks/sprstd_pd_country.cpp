/*
 * Keeps a country's link to its currency and a city's link to its country, and opens lists of both
 * through their mappers. A link is a stored identifier plus a cached object, and the object, once
 * present, supplies the identifier, so the link setters first refresh the stored number from the
 * getter. While the object is idle, an edit can also set a dependent value, such as the city's
 * code.
 */
#include "sprstd_pd_country.h"
#include "codepage.h"
#include "fw_dm_object.h"
#include "veltra_error.h"

void TpdCountry::SetCurrencyID(qint64 Value)
{
    m_currencyID = CurrencyID();
    SetLinkedID(m_currencyID, m_currency.Ptr(), Value);
}

void TpdCountry::SetCurrencyFullName(const QString &Value)
{
    if (!IsIdle())
        return;
    if (Value.isEmpty()) {
        SetCurrencyID(0);
        return;
    }
    if (Value == Currency()->Kod())
        return;
    // A fresh currency object: a code that is not found leaves no identifier.
    m_currency.Free();
    // With the cached object gone, CurrencyID() falls back on this number; left as it was, it
    // would bring the old currency back.
    m_currencyID = 0;
    Currency()->LoadByKod(Value);
    SetModified(true);
}

void TpdCountry::SetKM(double Value)
{
    if (m_km == Value)
        return;
    m_km = Value;
    SetModified(true);
}

bool TpdCountry::LoadByName(const QString &Text)
{
    auto *dm = dynamic_cast<IDMCountry *>(DMObject());
    if (!dm)
        throw EVeltraError(QStringLiteral("TpdCountry: the mapper has no IDMCountry"));
    dm->SelectByName(Text);
    return DMObject()->Fetch(this);
}

QString TpdCountry::BaseNsiName(const QString &PropertyName) const
{
    if (PropertyName.compare(QLatin1String("BaseNsiPartOfWorld"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("SPRSTD_PART_OF_WORLD");
    if (PropertyName.compare(QLatin1String("BaseNsiLocation"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("SPRSTD_LOCATION");
    return QString();
}

void TpdCountry::CopyFrom(TPDObject *Source, bool Import, bool AsNew)
{
    TpdBaseNsi::CopyFrom(Source, Import, AsNew);
    if (auto *c = qobject_cast<TpdCountry *>(Source))
        m_km = c->m_km;
}

TpdCountryList *TpdCountryList::CreateByTaeCalcDoc(TFWObject *AOwner, TObjectID DocID)
{
    return TPDListCreate<TpdCountryList>::Opened<IDMCountry>(AOwner, "IDMCountry",
                                                             [&](IDMCountry *dm) { dm->ByTaeCalcDoc(DocID); });
}

void TpdCity::SetCodeSim(const QString &Value)
{
    // Compared in upper case, so "mow" over a stored "MOW" changes nothing and leaves the code
    // alone.
    if (!SetStrField(m_codeSim, upperWin1251(Value)))
        return;
    if (IsIdle())
        SetKod(m_codeSim);
}

void TpdCity::nameAndCountryToKod()
{
    // Joined with no separator: "Riga" in "Latvia" gives "RigaLatvia", replacing a code taken
    // earlier from the short code.
    if (IsIdle())
        SetKod(m_name + Country()->Name());
}

void TpdCity::SetName(const QString &Value)
{
    if (SetStrField(m_name, Value))
        nameAndCountryToKod();
}

void TpdCity::SetCountryID(qint64 Value)
{
    m_countryID = CountryID();
    if (SetLinkedID(m_countryID, m_country.Ptr(), Value))
        nameAndCountryToKod();
}

TpdCityList *TpdCityList::CreateByValue(TFWObject *AOwner, const QVariant &Value)
{
    return TPDListCreate<TpdCityList>::Opened<IDMCity>(AOwner, "IDMCity",
                                                       [&](IDMCity *dm) { dm->SelectByValue(Value); });
}
