/*
 * Prices the rooms of a rent contract, tells which contracts run in a month, and keeps a finance
 * contract in step with the rent contract. A changed room, purpose or coefficient recomputes the
 * line's rent; RecalcTotals sums the lines, and SyncFinContract copies that sum and the terms to
 * the finance contract, so it comes after RecalcTotals. The services form a separate list, read on
 * first use, saved after the document and deleted before it. The calendar helpers also serve the
 * rent invoice.
 */
#include "jkk_pd_contract_doc.h"
#include "conventions.h"
#include "fin_locks.h"
#include "fw_dm_object.h"
#include "fw_quiet_errors.h"
#include "fw_sql_object.h"
#include "refbooks_constants.h"
#include "sprstd_pd_org.h"
#include <memory>

// ---- calendar

namespace jkk {

QDate dateOf(TDateTime Value) { return dt::toDate(Value); }

TDateTime firstOfMonth(TDateTime Value)
{
    const QDate d = dateOf(Value);
    return dt::encodeDate(d.year(), d.month(), 1);
}

// Gives the start of the month's last day, not its end; the invoice's Close adds the time of day
// itself.
TDateTime lastOfMonth(TDateTime Value)
{
    const QDate d = dateOf(Value);
    return dt::encodeDate(d.year(), d.month(), d.daysInMonth());
}

int daysInMonth(TDateTime Value) { return dateOf(Value).daysInMonth(); }

const QStringList &MonthNames()
{
    static const QStringList names = {
        QStringLiteral("Январь"), QStringLiteral("Февраль"), QStringLiteral("Март"),     QStringLiteral("Апрель"),
        QStringLiteral("Май"),    QStringLiteral("Июнь"),    QStringLiteral("Июль"),     QStringLiteral("Август"),
        QStringLiteral("Сентябрь"), QStringLiteral("Октябрь"), QStringLiteral("Ноябрь"), QStringLiteral("Декабрь")};
    return names;
}

QString MonthDate(TDateTime Value)
{
    const int m = dateOf(Value).month();
    return QStringLiteral("%1 ").arg(m, 2, 10, QLatin1Char('0')) + MonthNames().value(m - 1);
}

TDateTime lastDayOf(int Year, int Month) { return lastOfMonth(dt::encodeDate(Year, Month, 1)); }

TPickObject *monthPick(TPDObject *Obj, TDateTime Dat, std::function<void(int)> OnPick)
{
    TPickObject *m = TPickObject::CreateByNames(Obj, MonthNames());
    // Set before OnSetName is assigned, so the starting month does not call OnPick. Without a date
    // the pick starts at January.
    m->SetValueIndex(Dat > 0 ? dateOf(Dat).month() - 1 : 0);
    m->OnSetName = [Obj, OnPick = std::move(OnPick)](int, int NewIndex) {
        if (Obj->IsIdle())
            OnPick(NewIndex);
    };
    return m;
}

TpdOrg *currentOrgCopy(TDMSession *Session)
{
    const TObjectID id = GetCurrentOrg(Session)->GetID();
    auto *org = new TpdOrg(Session);
    if (id != 0)
        org->Load(id);
    return org;
}

} // namespace jkk

// ---- services

// ---- lines

const QMetaObject *TpdJkkContractLine::GetDocClass() const { return &TpdJkkContractDoc::staticMetaObject; }

TpdJkkContractDoc *TpdJkkContractLine::RentContract() { return static_cast<TpdJkkContractDoc *>(Doc()); }

void TpdJkkContractLine::SetDopKoef(double Value)
{
    if (SetFloatField(m_dopKoef, Value) && IsIdle())
        RecalcPsum();
}

void TpdJkkContractLine::SetJkkObjectRentId(qint64 Value)
{
    if (SetLinkedID(m_objectRentId, m_objectRent.Ptr(), Value) && IsIdle())
        RecalcPsum();
}

void TpdJkkContractLine::SetJkkRoomId(qint64 Value)
{
    if (!SetLinkedID(m_roomId, m_room.Ptr(), Value) || !IsIdle())
        return;
    // The field is set directly, because SetDopKoef would run RecalcPsum too and the rent would be
    // computed twice. A coefficient given for the old room does not carry over.
    SetFloatField(m_dopKoef, 1);
    RecalcPsum();
}

void TpdJkkContractLine::RecalcPsum()
{
    // In this order, in extended precision, as the rent has always been figured.
    const long double rent = static_cast<long double>(JkkObjectRent()->Cost1m2()) * JkkRoom()->RentSpace() * m_dopKoef *
                             JkkRoom()->JkkBuilding()->KoefBuilding();
    SetPsum(static_cast<double>(rent));
}

void TpdJkkContractLine::SetPsum(double Value)
{
    if (!SetFloatField(m_psum, Value) || !IsIdle())
        return;
    // The currency is the contract's, so a line without a contract keeps its rent unrounded.
    if (TpdJkkContractDoc *c = RentContract())
        m_psum = c->Currency()->Round(m_psum);
}

TpdJkkContractLineList *TpdJkkContractLineList::CreateByContractBuildingRoom(TFWObject *AOwner, TObjectID ContractID,
                                                                             TObjectID BuildingID, TObjectID RoomID)
{
    return TPDListCreate<TpdJkkContractLineList>::Opened<IdmJkkContractLine>(
        AOwner, "IdmJkkContractLine",
        [&](IdmJkkContractLine *dm) { dm->OpenByContractBuildingRoom(ContractID, BuildingID, RoomID); });
}

TpdJkkContractLineList *TpdJkkContractLineList::CreateOfActiveInBuilding(TFWObject *AOwner, TDateTime Dat,
                                                                         TObjectID BuildingID)
{
    return TPDListCreate<TpdJkkContractLineList>::Opened<IdmJkkContractLine>(
        AOwner, "IdmJkkContractLine", [&](IdmJkkContractLine *dm) { dm->OpenOfActiveInBuilding(Dat, BuildingID); });
}

// ---- the contract

const QMetaObject *TpdJkkContractDoc::GetLineClass() const { return &TpdJkkContractLine::staticMetaObject; }

TpdJkkServiceContractList *TpdJkkContractDoc::LinesRaboty()
{
    // An unsaved contract has no id to filter by, so its list starts empty, and Save later gives
    // the entries the new id. The list stays until FreeRaboty, so entries added to it survive
    // between calls.
    if (!m_raboty)
        m_raboty = HasID() ? TPDListCreate<TpdJkkServiceContractList>::ByFilterValues(
                                 this, QStringLiteral("JkkContractDocId"), QVariant(qint64(GetID())))
                           : TPDListCreate<TpdJkkServiceContractList>::Empty(this);
    return m_raboty;
}

void TpdJkkContractDoc::RecalcTotals()
{
    double psum = 0, norm = 0, rent = 0;
    for (int i = 0; i < Lines()->Count(); ++i) {
        TpdJkkContractLine *l = Line(i);
        psum += l->Psum();
        norm += l->JkkRoom()->NormSpace();
        rent += l->JkkRoom()->RentSpace();
    }
    SetPsumCurr(0);
    SetNormSpace(0);
    SetRentSpace(0);
    SetPsumCurr(psum);
    SetNormSpace(norm);
    SetRentSpace(rent);
}

namespace {
// The contract's sum follows the rent without its side rule: the invoiced
// total belongs to the debt records of the closed invoices, and a changed
// rent must not replace it with the contract's sum.
void setRent(TpdContract &Contract, double Rent)
{
    if (sameFloat(Contract.PSum(), Rent))
        return;
    {
        TPDLoadingGuard quiet(&Contract);
        Contract.SetPSum(Rent);
    }
    Contract.SetModified(true);
}
} // namespace

void TpdJkkContractDoc::SyncFinContract()
{
    TDMSession *s = Session();
    // The new finance contract is saved first to get an id, then loaded below for the terms that
    // are refreshed on each call. Apart from the rent, what this branch sets is given once, at
    // creation.
    if (ContractId() == 0) {
        TpdContract fresh(s);
        fresh.SetParentId(0);
        fresh.InitNew(QVariant());
        fresh.SetTypeZap(0);
        fresh.SetDatClose(DatClose());
        fresh.SetFormulaOrg(QStringLiteral("Покупатель"));
        fresh.SetName(QStringLiteral("Договор аренды ") + JkkBuilding()->Adress());
        setRent(fresh, PsumCurr());
        fresh.SaveKeepModified();
        SetContractId(fresh.GetID());
    }
    TpdContract c(s);
    c.Load(ContractId());
    c.SetRem(QStringLiteral("Договор"));
    c.SetNumContract(FloatToStr(Num()));
    c.SetDat(Dat());
    c.SetOrgKontrID(OrgId());
    c.SetDatEnd(DatEnd());
    c.SetDatBeg(DatBeg());
    c.SetCurrencyID(CurrencyId());
    setRent(c, PsumCurr());
    c.SaveKeepModified();
    // Stores the ContractId gained above; otherwise a reloaded document would not know its finance
    // contract, and the next call would create a second one.
    SaveKeepModified();
}

// Both end days count: 10 to 20 March gives 20 + (1 - 10) = 11 days, and 10 March into April gives
// 31 - 9 = 22. For a month the contract does not touch, neither end matches and the full month
// comes back, so callers test IsActiveOn first.
double TpdJkkContractDoc::RentDays(TDateTime Dat) const
{
    const QDate d = jkk::dateOf(Dat), beg = jkk::dateOf(DatBeg()), end = jkk::dateOf(DatEnd());
    auto sameMonth = [&](const QDate &o) { return o.year() == d.year() && o.month() == d.month(); };
    const int offset = sameMonth(beg) ? 1 - beg.day() : 0;
    const int endDay = sameMonth(end) ? end.day() : d.daysInMonth();
    return double(endDay + offset);
}

bool TpdJkkContractDoc::IsActiveOn(TDateTime Dat) const
{
    // By calendar day: a contract ending on the month's last day, or within
    // the month, runs in it whatever the time of day Dat carries.
    const QDate beg = jkk::dateOf(DatBeg()), end = jkk::dateOf(DatEnd());
    // Two periods overlap when each starts no later than the other ends: 15 January to 10 March
    // runs in March, but not in April, because 10 March is before 1 April.
    return beg <= jkk::dateOf(jkk::lastOfMonth(Dat)) && end >= jkk::dateOf(jkk::firstOfMonth(Dat));
}

void TpdJkkContractDoc::Save()
{
    // The base save comes first, because the services below are stamped with the document's id,
    // which a new contract does not have before it.
    TpdFlowDocDatNum::Save();
    if (!m_raboty)
        return;
    for (int i = 0; i < m_raboty->Count(); ++i) {
        TpdJkkServiceContract *r = m_raboty->Items(i);
        r->SetJkkContractDocId(GetID());
        if (r->GetModified() || !r->HasID())
            r->Save();
    }
}

void TpdJkkContractDoc::Delete()
{
    TDMSession *s = Session();
    const TObjectID finContract = ContractId();
    // All or nothing: a refusal gives back the services and the link.
    TMoneyStep step(s);
    TpdJkkServiceContractList *raboty = LinesRaboty();
    // Backwards, so that an entry leaving the list on deletion would not shift those still to
    // come.
    for (int i = raboty->Count() - 1; i >= 0; --i)
        raboty->Items(i)->Delete();
    bool refused = false;
    if (finContract != 0) {
        std::unique_ptr<TpdContractList> enclosures(TPDListCreate<TpdContractList>::ByFilterValues(
            s, QStringLiteral("ParentId"), QVariant(qint64(finContract))));
        if (enclosures->Count() > 0) {
            refused = true;
        } else {
            // The link is cleared and saved first; otherwise this document's own row would still
            // refer to the finance contract being deleted.
            SetContractId(0);
            SaveKeepModified();
            TpdContract c(s);
            c.Load(finContract);
            try {
                TQuietErrors quiet(static_cast<TSQLSession *>(s));
                c.Delete();
            } catch (const EDatabaseError &) {
                // Another row still refers to the finance contract.
                refused = true;
            }
        }
    }
    if (refused) {
        // step's scope ends without Keep: the database is as it was.
        {
            TPDLoadingGuard quiet(this);
            SetContractId(finContract);
        }
        // The entries in memory have been through Delete; dropping the list makes the next
        // LinesRaboty read them from the database again.
        FreeRaboty();
        throw EVeltraError(QStringLiteral("Договор не может быть удалён."));
    }
    TpdFlowDocDatNum::Delete();
    step.Keep();
}

void TpdJkkContractDoc::FreeRaboty()
{
    delete m_raboty;
    m_raboty = nullptr;
}

// ---- lists

TpdJkkContractDocList *TpdJkkContractDocList::CreateActiveInBuilding(TFWObject *AOwner, TDateTime Dat,
                                                                     TObjectID BuildingID)
{
    return TPDListCreate<TpdJkkContractDocList>::Opened<IdmJkkContractDoc>(
        AOwner, "IdmJkkContractDoc", [&](IdmJkkContractDoc *dm) { dm->OpenActiveInBuilding(Dat, BuildingID); });
}

TpdContractList *TpdJkkContractDocList::CreateFinanceOfActiveInBuilding(TFWObject *AOwner, TDateTime Dat,
                                                                      TObjectID BuildingID)
{
    // Held by unique_ptr until release, so an error on the way frees the list. The rent contract's
    // mapper only supplies the SQL; the finance contract's mapper runs it and reads the rows.
    std::unique_ptr<TpdContractList> l(TPDListCreate<TpdContractList>::Empty(AOwner));
    auto *q = dynamic_cast<IdmJkkContractDoc *>(l->DMObject(&TpdJkkContractDoc::staticMetaObject));
    if (!q)
        throw EVeltraError(QStringLiteral("TpdJkkContractDocList: the mapper has no IdmJkkContractDoc"));
    IDMObject *dm = l->DMObject(&TpdContract::staticMetaObject);
    dm->OpenSQL(q->FinanceOfActiveInBuildingSQL(Dat, BuildingID), QStringLiteral("OpenFinanceOfActiveInBuilding"));
    l->LoadFrom(&TpdContract::staticMetaObject, dm);
    return l.release();
}

// The finance contract comes first and the tenant second, both of one id type, so a swap would
// compile. The invoice line still tests each contract returned here with IsActiveOn.
TpdJkkContractDocList *TpdJkkContractDocList::CreateActiveForTenant(TFWObject *AOwner, TObjectID ContractID,
                                                                    TObjectID OrgID, TDateTime Dat, TObjectID BuildingID)
{
    return TPDListCreate<TpdJkkContractDocList>::Opened<IdmJkkContractDoc>(
        AOwner, "IdmJkkContractDoc",
        [&](IdmJkkContractDoc *dm) { dm->OpenActiveForTenant(ContractID, OrgID, Dat, BuildingID); });
}
