/*
 * Turns a price list document into the current prices of its department and works out VAT on them.
 * Closing the document replaces the department's current prices with its lines, and opening it
 * again removes them; both happen inside a TMoneyStep, so a failure midway leaves the earlier
 * prices standing. TEntPriceVat holds cost, rate and VAT for a holder object, whose idle state
 * decides whether anything is recalculated.
 */
#include "fin_pd_ent_price.h"
#include "fin_locks.h"
#include "fw_dm_object.h"
#include "sprstd_query.h"
#include "veltra_error.h"
#include <memory>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }

// The date until which a published price holds.
TDateTime farDate() { return dt::encodeDate(3000, 1, 1); }

// Rows with no department (NULL) count as department 0, so a document without one finds them too.
QString pdrCondition(TObjectID PdrID) { return S("coalesce(pdr_id, 0) = ") + QString::number(PdrID); }
} // namespace

// ---- prices and their VAT

TpdCurrency *TEntPriceVat::national(TPDObject *Holder)
{
    // Created at the first rounding and reused afterwards.
    if (!m_national.Get())
        m_national.Ptr() = TpdCurrency::CreateNDE(Holder);
    return m_national.Get();
}

void TEntPriceVat::recalc(TPDObject *Holder) { SetPsumNds(Holder, national(Holder)->Round(m_costNde * m_percentNds / 100)); }

void TEntPriceVat::SetCostNde(TPDObject *Holder, double Value)
{
    if (!Holder->SetFloatField(m_costNde, Value) || !Holder->IsIdle())
        return;
    // Assigned directly, without a second pass through the setter, so that VAT is taken from the
    // rounded cost: a cost of 200 at 20 percent gives 40.
    m_costNde = national(Holder)->Round(m_costNde);
    recalc(Holder);
}

void TEntPriceVat::SetPercentNds(TPDObject *Holder, double Value)
{
    if (Holder->SetFloatField(m_percentNds, Value) && Holder->IsIdle())
        recalc(Holder);
}

const QMetaObject *TpdFinEntPriceLine::GetDocClass() const { return &TpdFinEntPriceDoc::staticMetaObject; }

void TpdFinEntPrice::SetFinEntRabotyId(qint64 Value)
{
    if (SetLinkedID(m_rabotyId, m_raboty.Ptr(), Value) && IsIdle())
        SetEdizId(FinEntRaboty()->EdizId());
}

void TpdFinEntPrice::SetEdizId(qint64 Value)
{
    // On an idle object the given value is ignored and the unit of the work is used; a different
    // unit can come in only while loading.
    SetLinkedID(m_edizId, m_ediz.Ptr(), IsIdle() ? FinEntRaboty()->EdizId() : Value);
}

// ---- the price list

bool TpdFinEntPriceDoc::IsLatest() { return MapperAs<IDMFinEntPriceDoc>(this, "IDMFinEntPriceDoc")->IsLatestPriceDoc(GetID()); }

void TpdFinEntPriceDoc::ClearCurrentPrices()
{
    // Takes every current price of the department, whichever document published it.
    std::unique_ptr<TpdFinEntPriceList> prices(TPDListCreate<TpdFinEntPriceList>::Where(Session(), pdrCondition(PdrId())));
    prices->DeleteAll();
}

bool TpdFinEntPriceDoc::Close()
{
    TMoneyStep step(Session());
    ClearCurrentPrices();
    for (int i = 0; i < Lines()->Count(); ++i) {
        TpdFinEntPriceLine *l = Line(i);
        TpdFinEntPrice p(Session());
        p.SetPdrId(PdrId());
        // Brings the unit of measure along, so none is copied from the line.
        p.SetFinEntRabotyId(l->FinEntRabotyId());
        p.SetCostNde(l->CostNde());
        p.SetPercentNds(l->PercentNds());
        p.SetPsumCurrSprecl(l->PsumCurrSprecl());
        p.SetCostCurr(l->CostCurr());
        p.SetDatEnd(farDate());
        p.Save();
    }
    // Returning without Keep() undoes both the clearing and the new prices.
    if (!TpdFlowDocDatNum::Close())
        return false;
    step.Keep();
    return true;
}

bool TpdFinEntPriceDoc::CanOpen()
{
    if (!IsLatest())
        throw EVeltraError(S("Открытие невозможно, существует более поздний прайс"));
    return TpdFlowDocDatNum::CanOpen();
}

void TpdFinEntPriceDoc::Open()
{
    if (ProcessStatusID() == psInWork)
        return;
    // Refused before anything changes.
    CanOpen();
    TMoneyStep step(Session());
    // The department has no current prices from here until a price list is closed again; those of
    // an earlier list are not brought back.
    ClearCurrentPrices();
    TpdFlowDocDatNum::Open();
    step.Keep();
}

void TpdFinEntPriceDoc::AssignAsNew(TPDObject *Source)
{
    TpdFlowDocDatNum::AssignAsNew(Source);
    SetNum(GetNextNum());
    // A source of another type gives only what the base class copies, without lines.
    auto *source = qobject_cast<TpdFinEntPriceDoc *>(Source);
    if (!source)
        return;
    // The lines refer to the copy's row.
    if (!HasID())
        Save();
    for (int i = 0; i < source->Lines()->Count(); ++i) {
        TpdFinEntPriceLine *from = source->Line(i);
        // Lines with no work chosen are not carried over.
        if (from->FinEntRabotyId() == 0)
            continue;
        TPDObject *to = Lines()->New();
        to->Assign(from);
        to->Save();
    }
}
