#pragma once
// The amounts of a document line with quantity, price and VAT kept consistent:
// the sum from price and quantity, VAT on top of the sum at the rate, each
// rounded to the line's currency; the variant with Nde keeps the same amounts
// in the national currency at the document's rate. The line owns the object
// and maps its properties to its columns.
#include "fw_object.h"
#include <functional>

class TPDObject;
class TpdCurrency;

class TSumObject : public TFWObject
{
    Q_OBJECT
    Q_PROPERTY(double Kol READ Kol WRITE SetKol)
    Q_PROPERTY(double PCost READ PCost WRITE SetPCost)
    Q_PROPERTY(double PSum READ PSum WRITE SetPSum)
    Q_PROPERTY(double Nds READ Nds WRITE SetNds)
    Q_PROPERTY(double PSumNds READ PSumNds WRITE SetPSumNds)
    Q_PROPERTY(double PSumWithNds READ GetPSumWithNds WRITE SetPSumWithNds)
public:
    // Neither currency is owned; nothing is computed here.
    TSumObject(TFWObject *Owner, TpdCurrency *Currency, double Kurs, bool CostFlag);

    // Where the currencies and the rate come from when they belong to a
    // document that may change them (its date or its currency): asked at
    // every calculation instead of the values given to the constructor, so
    // that no replaced rate or freed currency object is ever used.
    struct TSource
    {
        std::function<TpdCurrency *()> Currency, NdeCurrency;
        std::function<double()> Kurs;
    };
    void SetSource(TSource Source) { m_source = std::move(Source); }

    double Kol() const { return m_kol; }
    double PCost() const { return m_pCost; }
    double PSum() const { return m_pSum; }
    double Nds() const { return m_nds; }
    double PSumNds() const { return m_pSumNds; }
    double Kurs() const { return m_source.Kurs ? m_source.Kurs() : m_kurs; }
    TpdCurrency *Currency() const { return m_source.Currency ? m_source.Currency() : m_currency; }
    bool CostFlag() const { return m_costFlag; }

    virtual void SetNds(double Value);
    virtual void SetKurs(double Value);
    virtual void SetPSum(double Value);
    virtual void SetPSumNds(double Value);
    virtual void SetPCost(double Value);
    virtual void SetKol(double Value);
    // The sum with VAT is always computed.
    virtual void SetPSumWithNds(double) {}
    virtual double GetPSumWithNds() const;
    // The source's rate changed: the amounts that depend on it follow.
    void RateChanged() { RecalcKurs(); }

protected:
    virtual void RecalcNds();
    virtual void RecalcKurs() {}
    virtual void RecalcPSum();

    // The owning line is idle: no load, assignment, save or copy of it runs.
    // Otherwise the setters only store, so a loaded line keeps its amounts.
    bool Active() const;
    // Rounded to the currency's decimals; unchanged without a currency.
    static double RoundWith(const TpdCurrency *Currency, double Value);
    // Stores a changed value and marks the object modified; false when equal.
    bool store(double &Field, double Value);
    const TSource &source() const { return m_source; }

private:
    TSource m_source;
    double m_kol = 0, m_pCost = 0, m_pSum = 0, m_nds = 0, m_pSumNds = 0;
    double m_kurs;
    TpdCurrency *m_currency;
    bool m_costFlag;
};

class TSumObjectWithNde : public TSumObject
{
    Q_OBJECT
    Q_PROPERTY(double PCostNde READ PCostNde WRITE SetPCostNde)
    Q_PROPERTY(double PSumNde READ PSumNde WRITE SetPSumNde)
    Q_PROPERTY(double PSumNdsNde READ PSumNdsNde WRITE SetPSumNdsNde)
    Q_PROPERTY(double PSumWithNdsNde READ GetPSumWithNdsNde)
public:
    TSumObjectWithNde(TFWObject *Owner, TpdCurrency *Currency, TpdCurrency *NdeCurrency, double Kurs, bool CostFlag);

    double PCostNde() const { return m_pCostNde; }
    double PSumNde() const { return m_pSumNde; }
    double PSumNdsNde() const { return m_pSumNdsNde; }
    TpdCurrency *NdeCurrency() const { return source().NdeCurrency ? source().NdeCurrency() : m_ndeCurrency; }

    virtual double GetPSumWithNdsNde() const;
    virtual void SetPSumNde(double Value);
    virtual void SetPSumNdsNde(double Value);
    virtual void SetPCostNde(double Value);

protected:
    // The national VAT comes from the national sum, never converted.
    void RecalcNds() override;
    // Price and sum at the new rate, whether or not the price follows.
    void RecalcKurs() override;
    void RecalcPSum() override;

private:
    double m_pCostNde = 0, m_pSumNde = 0, m_pSumNdsNde = 0;
    TpdCurrency *m_ndeCurrency;
};
