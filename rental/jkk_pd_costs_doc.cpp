/*
 * Splits a building's monthly service costs into cost lines and charges tenants their share
 * through cost invoices. The amount setters of both line types follow one pattern: store the
 * value, then, only if it changed and the line is idle, round it and carry it to the dependent
 * fields; while loading they just store. A cost line takes its quantity from the rent contracts
 * active in the month, and its unit price is the net sum over that quantity. An invoice line later
 * looks that price up by service, month, currency and building, and multiplies it by the tenant's
 * quantity and days. Reopening a cost document deletes the invoices made from it.
 */
#include "jkk_pd_costs_doc.h"
#include "conventions.h"
#include "fin_locks.h"
#include "fw_dm_object.h"
#include "refbooks_constants.h"
#include <memory>

// ---- cost lines

const QMetaObject *TpdJkkCostsLine::GetDocClass() const { return &TpdJkkCostsDoc::staticMetaObject; }

TpdJkkCostsDoc *TpdJkkCostsLine::CostsDoc() { return static_cast<TpdJkkCostsDoc *>(Doc()); }

// A line that has no document has no currency to round to, so its value passes through unrounded.
double TpdJkkCostsLine::roundCur(double Value)
{
    TpdJkkCostsDoc *d = CostsDoc();
    return d ? d->Currency()->Round(Value) : Value;
}

void TpdJkkCostsLine::SetFinRabotyId(qint64 Value)
{
    if (!SetLinkedID(m_rabotyId, m_raboty.Ptr(), Value) || !IsIdle())
        return;
    TpdJkkCostsDoc *d = CostsDoc();
    if (!d)
        return;
    double kol = 0;
    // With no service, or one measured in another unit than the building, the quantity stays 0 and
    // is left to be entered.
    TpdJkkBuilding *house = d->JkkBuilding();
    // Only a service measured as the building is spread over the area.
    if (Value != 0 && FinRaboty()->EDIZID() == house->EDIZID()) {
        std::unique_ptr<TpdJkkContractDocList> contracts(
            TpdJkkContractDocList::CreateActiveInBuilding(Session(), d->Dat(), d->JkkBuildingId()));
        const int days = jkk::daysInMonth(d->Dat());
        for (int i = 0; i < contracts->Count(); ++i) {
            TpdJkkContractDoc *c = contracts->Items(i);
            // The query also lets in contracts that begin up to 31 days after the first of the
            // month, so for February it can return one starting on 3 March; this test drops it.
            if (!c->IsActiveOn(d->Dat()))
                continue;
            TpdJkkServiceContractList *services = c->LinesRaboty();
            for (int j = 0; j < services->Count(); ++j)
                if (services->Items(j)->FinRabotyId() == Value) {
                    // Area weighted by the part of the month covered: 50 let for 15 days of a
                    // 30-day month adds 25.
                    kol += c->RentSpace() * c->RentDays(d->Dat()) / days;
                    // A contract's area counts once, even if it lists the service twice.
                    break;
                }
        }
    }
    SetKol(kol);
}

void TpdJkkCostsLine::SetKol(double Value)
{
    if (!SetFloatField(m_kol, Value) || !IsIdle())
        return;
    m_kol = roundTo(m_kol, 2);
    recalcPCost();
}

// An empty quantity gives price 0 instead of a division by zero.
void TpdJkkCostsLine::recalcPCost() { SetFloatField(m_pcost, m_kol == 0 ? 0 : roundCur(m_psum / m_kol)); }

void TpdJkkCostsLine::SetPsumCurr(double Value)
{
    if (!SetFloatField(m_psum, Value) || !IsIdle())
        return;
    m_psum = roundCur(m_psum);
    recalcPCost();
}

void TpdJkkCostsLine::SetPsumSNdsCurr(double Value)
{
    if (!SetFloatField(m_psumSNds, Value) || !IsIdle())
        return;
    m_psumSNds = roundCur(m_psumSNds);
    extractNds();
}

void TpdJkkCostsLine::SetPercentNds(double Value)
{
    if (SetFloatField(m_percentNds, Value) && IsIdle())
        extractNds();
}

// The VAT the total contains; the rest is the net cost.
void TpdJkkCostsLine::extractNds()
{
    // VAT is taken out of the total: 120 at 20 percent holds 120 * 20 / 120 = 20. The test keeps a
    // rate of -100 from dividing by zero.
    SetPsumNdsCurr(m_percentNds + 100 == 0 ? 0 : m_psumSNds * m_percentNds / (m_percentNds + 100));
    // Must follow the VAT, which is already rounded here, so that net and VAT add up to the total.
    // The setter also renews the unit price.
    SetPsumCurr(m_psumSNds - m_psumNds);
}

void TpdJkkCostsLine::SetPsumNdsCurr(double Value)
{
    if (SetFloatField(m_psumNds, Value) && IsIdle())
        m_psumNds = roundCur(m_psumNds);
}

// The setters are bypassed because SetPsumCurr would derive the price again and overwrite the
// entered one: 1.234 for a quantity of 10 would come back as 1.23 in a currency with two decimals.
// Price 10, quantity 5 and 20 percent give net 50, VAT 10, total 60.
void TpdJkkCostsLine::SetPCost(double Value)
{
    if (!SetFloatField(m_pcost, Value) || !IsIdle())
        return;
    // Written directly: the total follows the price, VAT on top.
    SetFloatField(m_psum, roundCur(m_pcost * m_kol));
    SetFloatField(m_psumNds, roundCur(m_psum * m_percentNds / 100));
    SetFloatField(m_psumSNds, roundCur(m_psum + m_psumNds));
}

TpdJkkCostsLineList *TpdJkkCostsLineList::CreateForService(TFWObject *AOwner, TObjectID RabotyID, TDateTime Day,
                                                           TObjectID CurrencyID, TObjectID BuildingID)
{
    return TPDListCreate<TpdJkkCostsLineList>::Opened<IdmJkkCostsLine>(
        AOwner, "IdmJkkCostsLine",
        [&](IdmJkkCostsLine *dm) { dm->OpenForService(RabotyID, Day, CurrencyID, BuildingID); });
}

// ---- cost document

const QMetaObject *TpdJkkCostsDoc::GetLineClass() const { return &TpdJkkCostsLine::staticMetaObject; }

void TpdJkkCostsDoc::SetDat(TDateTime Value)
{
    const TDateTime before = Dat();
    TpdFlowDocDatNum::SetDat(Value);
    // The base setter reports no change, so the dates are compared. A picker not yet created needs
    // no update, as it starts at the current date's month.
    if (m_month && Dat() != before)
        m_month->SetValueIndex(jkk::dateOf(Dat()).month() - 1);
}

TPickObject *TpdJkkCostsDoc::Month()
{
    if (!m_month)
        m_month = jkk::monthPick(this, Dat(), [this](int Index) { SetDat(dt::encodeDate(Year(), Index + 1, 1)); });
    return m_month;
}

void TpdJkkCostsDoc::SetYear(int Value)
{
    if (!IsIdle() || Value == Year())
        return;
    // Keeps the month and moves to its first day: 15 March 2023 set to 2024 becomes 1 March 2024.
    // Without a date the month comes from the picker.
    SetDat(dt::encodeDate(Value, Dat() > 0 ? jkk::dateOf(Dat()).month() : Month()->ValueIndex() + 1, 1));
}

void TpdJkkCostsDoc::SetJkkBuildingId(qint64 Value)
{
    if (SetLinkedID(m_buildingId, m_building.Ptr(), Value) && IsIdle())
        refillLines();
}

void TpdJkkCostsDoc::refillLines()
{
    TpdFlowLineDatNumList *lines = Lines();
    lines->Clear();
    // Runs before the check for a building, so a stored document whose building is cleared also
    // has its emptied list saved.
    if (HasID())
        lines->Save();
    if (JkkBuildingId() == 0)
        return;
    std::unique_ptr<TpdJkkServiceRabotList> services(TPDListCreate<TpdJkkServiceRabotList>::ByFilterValues(
        Session(), QStringLiteral("JkkBuildingId"), QVariant(qint64(JkkBuildingId()))));
    for (int i = 0; i < services->Count(); ++i) {
        auto *l = static_cast<TpdJkkCostsLine *>(lines->New());
        // The setter reads the date and building through the line's document, so both must be in
        // place by now for the quantity to come out right.
        l->SetFinRabotyId(services->Items(i)->FinRabotyId());
        // A new document writes its lines when it is saved itself.
        if (HasID())
            l->Save();
    }
}

// Sums the net amounts, without VAT. The line setters do not call it, so it has to run after the
// lines have changed.
void TpdJkkCostsDoc::RecalcTotal()
{
    QStringList names;
    double total = 0;
    for (int i = 0; i < Lines()->Count(); ++i) {
        names << Line(i)->FinRaboty()->Name();
        total += Line(i)->PsumCurr();
    }
    SetInfo(names.join(QLatin1Char('/')));
    SetPsumCurr(Currency()->Round(total));
}

void TpdJkkCostsDoc::Open()
{
    if (ProcessStatusID() == psInWork)
        return;
    TMoneyStep step(Session());
    // All invoices are checked before the first is deleted, so one with another status refuses the
    // reopen while the rest are still untouched.
    std::unique_ptr<TpdJkkAccountCostsDocList> made(TpdJkkAccountCostsDocList::CreateByCostsDoc(Session(), GetID()));
    for (int i = 0; i < made->Count(); ++i)
        if (made->Items(i)->ProcessStatusID() != psImported)
            throw EVeltraError(QStringLiteral("Возобновление работы невозможно.  Статус созданного счёта отличается "
                                              "не равен импортирован."));
    // Backwards, so that the indexes still to visit hold even if a deleted invoice leaves the
    // list.
    for (int i = made->Count() - 1; i >= 0; --i)
        made->Items(i)->Delete();
    TpdFlowDocDatNum::Open();
    // Reached only when the deletions and the reopen itself went through; an exception leaves
    // before it.
    step.Keep();
}

// ---- cost-invoice lines

const QMetaObject *TpdJkkAccountCostsLine::GetDocClass() const { return &TpdJkkAccountCostsDoc::staticMetaObject; }

TpdJkkAccountCostsDoc *TpdJkkAccountCostsLine::Invoice() { return static_cast<TpdJkkAccountCostsDoc *>(Doc()); }

double TpdJkkAccountCostsLine::roundCur(double Value)
{
    TpdJkkAccountCostsDoc *d = Invoice();
    return d ? d->Currency()->Round(Value) : Value;
}

void TpdJkkAccountCostsLine::SetFinRabotyId(qint64 Value)
{
    if (!SetLinkedID(m_rabotyId, m_raboty.Ptr(), Value) || !IsIdle())
        return;
    TpdJkkAccountCostsDoc *d = Invoice();
    if (!d || Value == 0)
        return;
    // Cost documents get the first of the month from their month and year choice, while invoices
    // are dated on its last day, hence the conversion. If no cost line is found, the amounts stay
    // as they are.
    std::unique_ptr<TpdJkkCostsLineList> costs(TpdJkkCostsLineList::CreateForService(
        Session(), Value, jkk::firstOfMonth(d->AccDat()), d->CurrencyId(), d->JkkBuildingId()));
    if (costs->Count() == 0)
        return;
    TpdJkkCostsLine *cost = costs->Items(0);
    std::unique_ptr<TpdJkkContractDocList> contracts(TpdJkkContractDocList::CreateActiveForTenant(
        Session(), d->ContractId(), d->OrgId(), d->AccDat(), d->JkkBuildingId()));
    const bool byArea = FinRaboty()->EDIZID() == d->JkkBuilding()->EDIZID();
    // Each contract's share is its quantity times its days: two contracts
    // of one tenant add their shares, never the product of the sums.
    double quantity = 0, share = 0;
    for (int i = 0; i < contracts->Count(); ++i) {
        TpdJkkContractDoc *c = contracts->Items(i);
        if (!c->IsActiveOn(d->AccDat()))
            continue;
        TpdJkkServiceContractList *services = c->LinesRaboty();
        for (int j = 0; j < services->Count(); ++j) {
            TpdJkkServiceContract *s = services->Items(j);
            if (s->FinRabotyId() != Value)
                continue;
            const double q = byArea ? c->RentSpace() : s->Quantity();
            quantity += q;
            // Contracts of 40 for 30 days and 20 for 15 days give quantity 60 and share 1200 + 300
            // = 1500, so 25 days on average. At price 3 in a 30-day month the amount is 1500 * 3 /
            // 30 = 150.
            share += q * c->RentDays(d->AccDat());
        }
    }
    // The inputs and the amount at once, the amount from the exact share.
    const int days = jkk::daysInMonth(d->AccDat());
    {
        // While the guard lives the setters only store, so no step recalculates the amount from
        // the rounded days. For the same reason the rounding is done here, and the order matters:
        // later lines read the fields set by earlier ones.
        TPDLoadingGuard quiet(this);
        SetCostCurr(cost->PCost());
        SetPercentNds(cost->PercentNds());
        SetKol(quantity);
        SetKolDay(quantity == 0 ? 0 : roundTo(share / quantity, 2));
        SetPsumCurr(roundCur(days == 0 ? 0 : share * m_cost / days));
        SetPsumNdsCurr(roundCur(m_psum * m_percentNds / 100));
        SetPsumSNdsCurr(roundCur(m_psum + m_psumNds));
    }
    SetModified(true);
}

void TpdJkkAccountCostsLine::SetCostCurr(double Value)
{
    if (SetFloatField(m_cost, Value) && IsIdle())
        recalcPsum();
}

void TpdJkkAccountCostsLine::SetKol(double Value)
{
    if (SetFloatField(m_kol, Value) && IsIdle())
        recalcPsum();
}

void TpdJkkAccountCostsLine::SetKolDay(double Value)
{
    if (!SetFloatField(m_kolDay, Value) || !IsIdle())
        return;
    m_kolDay = roundTo(m_kolDay, 2);
    recalcPsum();
}

void TpdJkkAccountCostsLine::recalcPsum()
{
    TpdJkkAccountCostsDoc *d = Invoice();
    if (!d || d->AccDat() == 0)
        return;
    // A change by hand works from the stored days, which are rounded to two places: 60 * 25 * 3 /
    // 30 = 150.
    SetPsumCurr(m_kol * m_kolDay * m_cost / jkk::daysInMonth(d->AccDat()));
}

void TpdJkkAccountCostsLine::SetPsumCurr(double Value)
{
    if (!SetFloatField(m_psum, Value) || !IsIdle())
        return;
    m_psum = roundCur(m_psum);
    SetPsumNdsCurr(m_psum * m_percentNds / 100);
    // Needed although the VAT setter also updates the total: that setter returns early when the
    // VAT is unchanged. At a zero rate only this line brings the total to the new net amount.
    SetPsumSNdsCurr(m_psum + m_psumNds);
}

void TpdJkkAccountCostsLine::SetPercentNds(double Value)
{
    if (SetFloatField(m_percentNds, Value) && IsIdle())
        SetPsumNdsCurr(m_psum * m_percentNds / 100);
}

// VAT entered by hand changes the total but leaves the net amount and the rate alone.
void TpdJkkAccountCostsLine::SetPsumNdsCurr(double Value)
{
    if (!SetFloatField(m_psumNds, Value) || !IsIdle())
        return;
    m_psumNds = roundCur(m_psumNds);
    SetPsumSNdsCurr(m_psum + m_psumNds);
}

// Unlike on a cost line, an entered total is not split back into net and VAT.
void TpdJkkAccountCostsLine::SetPsumSNdsCurr(double Value)
{
    if (SetFloatField(m_psumSNds, Value) && IsIdle())
        m_psumSNds = roundCur(m_psumSNds);
}

// ---- cost invoice

const QMetaObject *TpdJkkAccountCostsDoc::GetLineClass() const { return &TpdJkkAccountCostsLine::staticMetaObject; }

void TpdJkkAccountCostsDoc::SetAccDat(TDateTime Value)
{
    if (!SetDateField(m_accDat, Value))
        return;
    if (m_month)
        m_month->SetValueIndex(jkk::dateOf(m_accDat).month() - 1);
}

TPickObject *TpdJkkAccountCostsDoc::Month()
{
    if (!m_month)
        m_month = jkk::monthPick(this, m_accDat, [this](int Index) { SetAccDat(jkk::lastDayOf(Year(), Index + 1)); });
    return m_month;
}

void TpdJkkAccountCostsDoc::SetYear(int Value)
{
    if (!IsIdle() || Value == Year())
        return;
    // The last day is found anew for the target year: 29 February 2024 set to 2023 becomes 28
    // February 2023.
    SetAccDat(jkk::lastDayOf(Value, m_accDat > 0 ? jkk::dateOf(m_accDat).month() : Month()->ValueIndex() + 1));
}

TpdOrg *TpdJkkAccountCostsDoc::CurrentOrg()
{
    if (!m_currentOrg.Get())
        m_currentOrg.Ptr() = jkk::currentOrgCopy(Session());
    return m_currentOrg.Get();
}

// Adds up amounts with VAT, whereas the cost document's total is net.
void TpdJkkAccountCostsDoc::CalcSums()
{
    double total = 0;
    for (int i = 0; i < Lines()->Count(); ++i)
        total += Line(i)->PsumSNdsCurr();
    SetPsumSNdsCurr(Currency()->Round(total));
}

// The base close can fail by returning false or by throwing, and both ways put the earlier link
// back. It is restored under a loading guard so that it is stored without the reactions of an idle
// edit, and the exception is passed on unchanged.
bool TpdJkkAccountCostsDoc::Close()
{
    const TObjectID before = MoneyControlId();
    auto restore = [&] {
        TPDLoadingGuard quiet(this);
        SetMoneyControlId(before);
    };
    try {
        if (TpdFinDoc::Close())
            return true;
    } catch (...) {
        restore();
        throw;
    }
    restore();
    return false;
}

// The caller owns the returned list; Open holds it in a unique_ptr.
TpdJkkAccountCostsDocList *TpdJkkAccountCostsDocList::CreateByCostsDoc(TFWObject *AOwner, TObjectID CostsDocID)
{
    return TPDListCreate<TpdJkkAccountCostsDocList>::ByFilterValues(AOwner, QStringLiteral("JkkCostsDocID"),
                                                                    QVariant(qint64(CostsDocID)));
}

TpdJkkAccountCostsDocList *TpdJkkAccountCostsDocList::CreateByParent(TFWObject *AOwner, TObjectID ParentID)
{
    return TPDListCreate<TpdJkkAccountCostsDocList>::ByFilterValues(AOwner, QStringLiteral("ParentId"),
                                                                    QVariant(qint64(ParentID)));
}
