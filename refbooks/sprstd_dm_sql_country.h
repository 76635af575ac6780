#pragma once
// Mappers of the countries (found by either code) and the cities.
#include "sprstd_dm_base_nsi.h"
#include "sprstd_pd_country.h"

class TSQLpdCountry : public TdmBaseNsi, public IDMCountry
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSQLpdCountry(TDMSession *Session);
    // The letter code or the numeric code, letter case aside.
    void SelectByKod(const QString &Kod) override;
    void SelectByName(const QString &Text) override;
    void ByTaeCalcDoc(TObjectID DocID) override;
};

class TdmCity : public TdmBaseNsi, public IDMCity
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmCity(TDMSession *Session);
    void SelectByValue(const QVariant &Value) override;
};
