/*
 * Turns a chosen room into a priced invoice line, and moves the invoice and its debt record
 * together through closing and reopening. A room change looks up the rent contracts of the
 * invoice's month and fills days, area and price; each of those recomputes the amount, and the
 * amount recomputes the VAT inside it. The cascade runs only on idle objects, and it reads tenant,
 * finance contract, building and date from the invoice, so these come before the rooms. Close
 * takes the debt from the document's sum, so RecalcTotal has to be up to date by then.
 */
#include "jkk_pd_account_rent_doc.h"
#include "jkk_close_procedures.h"
#include "conventions.h"
#include "fin_pd_primary_doc.h"
#include "fin_locks.h"
#include "fw_dm_object.h"
#include "refbooks_constants.h"
#include <memory>

// ---- lines

const QMetaObject *TpdJkkAccountRentLine::GetDocClass() const { return &TpdJkkAccountRentDoc::staticMetaObject; }

TpdJkkAccountRentDoc *TpdJkkAccountRentLine::Invoice() { return static_cast<TpdJkkAccountRentDoc *>(Doc()); }

double TpdJkkAccountRentLine::roundCur(double Value)
{
    TpdJkkAccountRentDoc *d = Invoice();
    return d ? d->Currency()->Round(Value) : Value;
}

void TpdJkkAccountRentLine::SetJkkRoomId(qint64 Value)
{
    if (!SetLinkedID(m_roomId, m_room.Ptr(), Value) || !IsIdle())
        return;
    TpdJkkAccountRentDoc *d = Invoice();
    if (!d)
        return;
    std::unique_ptr<TpdJkkContractDocList> contracts(TpdJkkContractDocList::CreateActiveForTenant(
        Session(), d->ContractId(), d->OrgId(), d->AccDat(), d->JkkBuildingId()));
    // The last matching line wins; without one the values stay.
    for (int i = 0; i < contracts->Count(); ++i) {
        TpdJkkContractDoc *c = contracts->Items(i);
        // Tested by calendar day before filling, since RentDays counts a month the contract does
        // not touch as a full one.
        if (!c->IsActiveOn(d->AccDat()))
            continue;
        for (int j = 0; j < c->Lines()->Count(); ++j)
            if (c->Line(j)->JkkRoomId() == Value)
                FillFromContract(c, c->Line(j));
    }
}

// Goes through the setters, so Recalc runs after each value that changes; in between, the amount
// mixes old and new figures, and only the last pass has all three.
void TpdJkkAccountRentLine::FillFromContract(TpdJkkContractDoc *Contract, TpdJkkContractLine *Line)
{
    TpdJkkAccountRentDoc *d = Invoice();
    SetKolDay(Contract->RentDays(d ? d->AccDat() : 0));
    SetRentSpace(Line->JkkRoom()->RentSpace());
    // The line's coefficient is folded into the price here, while KoefBuilding waits for Recalc. A
    // price of 100 with a coefficient of 1.5 gives 150.
    SetCost1m2(Line->DopKoef() * Line->JkkObjectRent()->Cost1m2());
}

void TpdJkkAccountRentLine::SetKolDay(double Value)
{
    if (!SetFloatField(m_kolDay, Value) || !IsIdle())
        return;
    m_kolDay = roundTo(m_kolDay, 2);
    Recalc();
}

void TpdJkkAccountRentLine::SetRentSpace(double Value)
{
    if (SetFloatField(m_rentSpace, Value) && IsIdle())
        Recalc();
}

void TpdJkkAccountRentLine::SetCost1m2(double Value)
{
    if (!SetFloatField(m_cost1m2, Value) || !IsIdle())
        return;
    m_cost1m2 = roundTo(m_cost1m2, 5);
    Recalc();
}

void TpdJkkAccountRentLine::Recalc()
{
    if (!IsIdle())
        return;
    TpdJkkAccountRentDoc *d = Invoice();
    if (!d || d->AccDat() == 0)
        return;
    // For 15 of 30 days, an area of 20, a price of 150 and a building coefficient of 1.2 this is
    // 15 / 30 * 20 * 150 * 1.2 = 1800. The days are a double, so the division keeps its fraction.
    SetPsumSNdsCurr(m_kolDay / jkk::daysInMonth(d->AccDat()) * m_rentSpace * m_cost1m2 *
                    d->JkkBuilding()->KoefBuilding());
}

void TpdJkkAccountRentLine::SetPsumSNdsCurr(double Value)
{
    if (!SetFloatField(m_psumSNds, Value) || !IsIdle())
        return;
    m_psumSNds = roundCur(m_psumSNds);
    recalcNds();
}

void TpdJkkAccountRentLine::SetPercentNds(double Value)
{
    if (SetFloatField(m_percentNds, Value) && IsIdle())
        recalcNds();
}

// The VAT the amount contains, not VAT on top of it.
void TpdJkkAccountRentLine::recalcNds()
{
    // At 20 percent an amount of 1200 holds 20 * 1200 / 120 = 200 of VAT. A rate of -100 would
    // make the divisor zero, and gives 0 instead.
    SetPsumNdsCurr(m_percentNds + 100 == 0 ? 0 : m_percentNds * m_psumSNds / (m_percentNds + 100));
}

void TpdJkkAccountRentLine::SetPsumNdsCurr(double Value)
{
    if (SetFloatField(m_psumNds, Value) && IsIdle())
        m_psumNds = roundCur(m_psumNds);
}

// ---- the invoice

const QMetaObject *TpdJkkAccountRentDoc::GetLineClass() const { return &TpdJkkAccountRentLine::staticMetaObject; }

void TpdJkkAccountRentDoc::SetAccDat(TDateTime Value)
{
    if (!SetDateField(m_accDat, Value))
        return;
    if (m_month)
        m_month->SetValueIndex(jkk::dateOf(m_accDat).month() - 1);
}

TPickObject *TpdJkkAccountRentDoc::Month()
{
    // The picked index counts from zero, hence the + 1: index 1 in an invoice of 2024 sets 29
    // February.
    if (!m_month)
        m_month = jkk::monthPick(this, m_accDat, [this](int Index) { SetAccDat(jkk::lastDayOf(Year(), Index + 1)); });
    return m_month;
}

void TpdJkkAccountRentDoc::SetYear(int Value)
{
    if (!IsIdle() || Value == Year())
        return;
    SetAccDat(jkk::lastDayOf(Value, m_accDat > 0 ? jkk::dateOf(m_accDat).month() : Month()->ValueIndex() + 1));
}

void TpdJkkAccountRentDoc::SetOrgId(qint64 Value)
{
    // Which buildings apply depends on tenant and finance contract together, so a change of either
    // drops the chosen building.
    if (SetLinkedID(m_orgId, m_org.Ptr(), Value) && IsIdle())
        SetJkkBuildingId(0);
}

void TpdJkkAccountRentDoc::SetContractId(qint64 Value)
{
    if (SetLinkedID(m_contractId, m_contract.Ptr(), Value) && IsIdle())
        SetJkkBuildingId(0);
}

QString TpdJkkAccountRentDoc::DocInfo() const
{
    if (!HasID())
        return QString();
    return QStringLiteral("№ ") + FloatToStr(Num()) + QStringLiteral(" от ") + dt::dateToStr(Dat());
}

TpdOrg *TpdJkkAccountRentDoc::CurrentOrg()
{
    if (!m_currentOrg.Get())
        m_currentOrg.Ptr() = jkk::currentOrgCopy(Session());
    return m_currentOrg.Get();
}

void TpdJkkAccountRentDoc::RecalcTotal()
{
    double total = 0;
    for (int i = 0; i < Lines()->Count(); ++i)
        total += Line(i)->PsumSNdsCurr();
    SetPsumSNdsCurr(total);
}

bool TpdJkkAccountRentDoc::Close()
{
    // Remembered because undoing the database step does not touch the field in memory; a refused
    // or failed close has to put the old link back by hand.
    const TObjectID before = MoneyControlId();
    // The debt record and the engine's close are one step: a refusal or a
    // failure of either undoes both.
    TMoneyStep step(Session(), true);
    TMoneyControlTerms t;
    t.TypeDK = tdkDebet;
    t.CheckTask = true;
    t.Fine = Fine();
    t.FineMax = FineMax();
    t.FineDatEnd = FineDat();
    t.Info = Info() + QLatin1Char(' ') + MonthDate();
    t.NumDoc = FloatToStr(Num());
    // The last millisecond of the month: an AccDat of 10 March gives 31 March 23:59:59.999.
    t.DatInvoice = jkk::lastOfMonth(AccDat()) + dt::encodeTime(23, 59, 59, 999);
    t.PsumAccount = -PsumSNdsCurr();
    t.CurrencyID = CurrencyId();
    t.OrgID = OrgId();
    try {
        // No contract stored: the record has none.
        SetMoneyControlId(CreateMoneyControlByDoc(ContractId() != 0 ? Contract() : nullptr, this, t));
        if (TpdFlowDocDatNum::Close()) {
            step.Keep();
            return true;
        }
    } catch (...) {
        TPDLoadingGuard quiet(this);
        SetMoneyControlId(before);
        throw;
    }
    TPDLoadingGuard quiet(this);
    SetMoneyControlId(before);
    return false;
}

void TpdJkkAccountRentDoc::Open()
{
    if (ProcessStatusID() == psInWork)
        return;
    const TObjectID recordID = MoneyControlId();
    TMoneyStep step(Session());
    try {
        std::unique_ptr<TpdMoneyControl> record(new TpdMoneyControl(Session()));
        if (recordID != 0)
            record->Load(recordID);
        // The penalty lines refer to the record: its penalty documents go first.
        DropPenaltyDocs(this);
        // The record may go only once the invoice no longer names it.
        SetMoneyControlId(0);
        Save();
        // A refusal is thrown inside the try, so it takes the same way out as a failure: the link
        // is restored before the caller sees the exception, and the Save above is undone with the
        // step.
        if (!record->DeleteByDoc(ContractId() != 0 ? Contract() : nullptr))
            throw EVeltraError(QStringLiteral("По счёту была оплата. Возобновить работу с документом невозможно"));
        // Its primary documents go with it, unless one has moved on.
        TpdPrimaryDocList::DeleteBySourceDoc(Session(), GetID());
        TpdFlowDocDatNum::Open();
    } catch (...) {
        {
            TPDLoadingGuard quiet(this);
            SetMoneyControlId(recordID);
        }
        throw;
    }
    step.Keep();
}

TpdJkkAccountRentDocList *TpdJkkAccountRentDocList::CreateNotInWorkByOrg(TFWObject *AOwner, TObjectID OrgID)
{
    return TPDListCreate<TpdJkkAccountRentDocList>::Opened<IdmJkkAccountRentDoc>(
        AOwner, "IdmJkkAccountRentDoc", [&](IdmJkkAccountRentDoc *dm) { dm->OpenNotInWorkByOrg(OrgID); });
}
