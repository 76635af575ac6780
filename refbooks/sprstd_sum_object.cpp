/*
 * Keeps a line's amounts in step by letting each setter trigger the next calculation: price or
 * quantity gives the sum, the sum gives the VAT. With price 10, quantity 3 and VAT rate 20 the sum
 * is 30, the VAT 6 and the total 36. The chain stops at a value that does not change, and nothing
 * is recalculated while the owning line is busy.
 */
#include "sprstd_sum_object.h"
#include "fw_pd_object.h"
#include "sprstd_pd_currency.h"
#include <cmath>

TSumObject::TSumObject(TFWObject *Owner, TpdCurrency *Currency, double Kurs, bool CostFlag)
    : TFWObject(Owner), m_kurs(Kurs), m_currency(Currency), m_costFlag(CostFlag)
{
}

// An object whose parent is no TPDObject has no loading to wait for and always calculates.
bool TSumObject::Active() const
{
    const auto *line = qobject_cast<const TPDObject *>(Parent());
    return !line || line->IsIdle();
}

double TSumObject::RoundWith(const TpdCurrency *Currency, double Value)
{
    return Currency ? Currency->Round(Value) : Value;
}

// The exact comparison is what ends the chain of setters: an equal value returns false, and the
// callers then skip their recalculation.
bool TSumObject::store(double &Field, double Value)
{
    if (Field == Value)
        return false;
    Field = Value;
    SetModified(true);
    return true;
}

void TSumObject::SetKol(double Value)
{
    if (store(m_kol, Value))
        RecalcPSum();
}

void TSumObject::SetPCost(double Value)
{
    if (!store(m_pCost, Value))
        return;
    if (Active())
        m_pCost = RoundWith(Currency(), m_pCost);
    RecalcPSum();
}

// Also reached from RecalcPSum. A sum typed by hand updates the VAT but leaves price and quantity
// as they are.
void TSumObject::SetPSum(double Value)
{
    if (!store(m_pSum, Value))
        return;
    if (Active())
        m_pSum = RoundWith(Currency(), m_pSum);
    RecalcNds();
}

void TSumObject::SetNds(double Value)
{
    if (store(m_nds, Value))
        RecalcNds();
}

// Ends the chain: a VAT amount typed by hand stays until the sum or the rate is next recalculated.
void TSumObject::SetPSumNds(double Value)
{
    if (store(m_pSumNds, Value) && Active())
        m_pSumNds = RoundWith(Currency(), m_pSumNds);
}

void TSumObject::SetKurs(double Value)
{
    // The rate is the document's, not the line's: no change of the line.
    if (Kurs() == Value)
        return;
    m_kurs = Value;
    RecalcKurs();
}

double TSumObject::GetPSumWithNds() const { return RoundWith(Currency(), m_pSum + m_pSumNds); }

// Goes through the virtual setter, so rounding and the VAT step follow.
void TSumObject::RecalcPSum()
{
    if (Active())
        SetPSum(m_pCost * m_kol);
}

void TSumObject::RecalcNds()
{
    if (!Active())
        return;
    // A rate typed as 19.9999999 is 20.
    m_nds = std::trunc(m_nds * 1e6 + 0.5) / 1e6;
    SetPSumNds(RoundWith(Currency(), m_pSum * m_nds / 100));
}

TSumObjectWithNde::TSumObjectWithNde(TFWObject *Owner, TpdCurrency *Currency, TpdCurrency *NdeCurrency, double Kurs,
                                     bool CostFlag)
    : TSumObject(Owner, Currency, Kurs, CostFlag), m_ndeCurrency(NdeCurrency)
{
}

double TSumObjectWithNde::GetPSumWithNdsNde() const { return RoundWith(NdeCurrency(), m_pSumNde + m_pSumNdsNde); }

void TSumObjectWithNde::SetPCostNde(double Value)
{
    if (store(m_pCostNde, Value) && Active())
        m_pCostNde = RoundWith(NdeCurrency(), m_pCostNde);
}

// The VAT is taken from the already rounded national sum, so the two printed amounts agree.
void TSumObjectWithNde::SetPSumNde(double Value)
{
    if (!store(m_pSumNde, Value) || !Active())
        return;
    m_pSumNde = RoundWith(NdeCurrency(), m_pSumNde);
    SetPSumNdsNde(m_pSumNde * Nds() / 100);
}

void TSumObjectWithNde::SetPSumNdsNde(double Value)
{
    if (store(m_pSumNdsNde, Value) && Active())
        m_pSumNdsNde = RoundWith(NdeCurrency(), m_pSumNdsNde);
}

void TSumObjectWithNde::RecalcNds()
{
    TSumObject::RecalcNds();
    if (!Active())
        return;
    SetPSumNde(PSum() * Kurs());
    // Needed although SetPSumNde does the same: when only the VAT rate changes, the national sum
    // is equal and that setter returns early. With a national sum of 60, going from 10 to 20
    // percent moves the VAT from 6 to 12 here.
    SetPSumNdsNde(m_pSumNde * Nds() / 100);
}

void TSumObjectWithNde::RecalcPSum()
{
    TSumObject::RecalcPSum();
    // The base call has already brought the national sum up to date through RecalcNds; the
    // national price follows only when CostFlag is set.
    if (Active() && CostFlag())
        SetPCostNde(PCost() * Kurs());
}

void TSumObjectWithNde::RecalcKurs()
{
    if (!Active())
        return;
    SetPCostNde(PCost() * Kurs());
    // The national VAT follows from inside this setter when the sum changes.
    SetPSumNde(PSum() * Kurs());
}
