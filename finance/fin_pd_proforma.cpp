/*
 * Keeps the dependent fields of a pro-forma in step as values are set, and prices its lines from
 * the service prices. The setters pass work along: person to client, client to payer, payer to
 * bank account, service to unit, unit to price. These follow-ups run only while the object is idle
 * and are skipped otherwise. Copying a pro-forma rebuilds its lines and their sums one by one, and
 * the list factories at the end differ only in the mapper query they run.
 */
#include "fin_pd_proforma.h"
#include "conventions.h"
#include "fin_locks.h"
#include "fw_dm_object.h"
#include "refbooks_constants.h"
#include <memory>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

// ---- lines

const QMetaObject *TpdFinProformaLine::GetDocClass() const { return &TpdFinProforma::staticMetaObject; }

TpdFinProforma *TpdFinProformaLine::Proforma() { return qobject_cast<TpdFinProforma *>(Doc()); }

void TpdFinProformaLine::SetUslugiId(qint64 Value)
{
    if (!SetLinkedID(m_uslugiId, m_uslugi.Ptr(), Value) || !IsIdle())
        return;
    // The service is already stored at this point, which SetEdIzId needs before it will price the
    // line. A line that has a unit keeps both its unit and its price.
    if (EdIzId() == 0 && Value != 0)
        SetEdIzId(Uslugi()->EdIzId());
}

void TpdFinProformaLine::SetEdIzId(qint64 Value)
{
    if (SetLinkedID(m_edIzId, m_edIz.Ptr(), Value) && IsIdle() && UslugiId() != 0)
        priceFromService();
}

void TpdFinProformaLine::priceFromService()
{
    TpdFinProforma *d = Proforma();
    if (!d)
        return;
    // Without a price for this currency, price type and service the line's cost stays as it is;
    // otherwise the first entry found is used.
    std::unique_ptr<TpdFinUslugiCostList> prices(
        TpdFinUslugiCostList::Create(Session(), d->CurrencyId(), d->TypeCostId(), UslugiId()));
    if (prices->Count() == 0)
        return;
    double cost = prices->Items(0)->CostCur();
    // The service is priced per its own unit: the line's unit first.
    std::unique_ptr<TpdEDIZRecalcList> conversions(
        TpdEDIZRecalcList::CreateByPair(Session(), EdIzId(), Uslugi()->EdIzId()));
    if (conversions->Count() > 0) {
        TpdEDIZRecalc *c = conversions->Items(0);
        // A service price of 120 with Nom 1 and DeNom 12 gives 10 for the line's unit. A zero
        // DeNom leaves the price unconverted instead of dividing by it.
        cost = c->DeNom() == 0 ? cost : cost * c->Nom() / c->DeNom();
    }
    Sum()->SetPCost(cost);
}

// ---- pro-formas

const QMetaObject *TpdFinProforma::GetLineClass() const { return &TpdFinProformaLine::staticMetaObject; }

void TpdFinProforma::SetDatEnd(TDateTime Value)
{
    if (!SetDateField(m_datEnd, Value) || !IsIdle())
        return;
    // With Dat on the 10th, an end date of the 7th becomes the 10th.
    if (m_datEnd < Dat())
        m_datEnd = Dat();
    SetModified(true);
}

void TpdFinProforma::SetContractContractEnclosureName(const QString &Value)
{
    if (IsIdle() && Value.isEmpty() && Value != ContractContractEnclosureName())
        SetContractId(0);
}

void TpdFinProforma::SetOrgId(qint64 Value)
{
    // Going through the payer's setter also picks the payer's bank account; a payer already chosen
    // is left alone.
    if (SetLinkedID(m_orgId, m_org.Ptr(), Value) && IsIdle() && OrgPlatId() == 0)
        SetOrgPlatId(Value);
}

void TpdFinProforma::SetOrgPlatId(qint64 Value)
{
    if (SetLinkedID(m_orgPlatId, m_orgPlat.Ptr(), Value) && IsIdle() && CurrencyId() != 0)
        SetBankAccOutId(TpdOrgBankAcc::GetFirstAccId(Session(), Value, CurrencyId()));
}

void TpdFinProforma::SetPeopleClientId(qint64 Value)
{
    if (SetLinkedID(m_peopleId, m_people.Ptr(), Value) && IsIdle())
        SetOrgId(PeopleClient()->OrgID());
}

void TpdFinProforma::SetCurrencyId(qint64 Value)
{
    if (Value != CurrencyId() && IsIdle()) {
        // The new currency is passed as Value because CurrencyId() returns the old one until the
        // inherited setter runs at the end.
        SetBankAccInId(TpdOrgBankAcc::GetFirstAccId(Session(), IDOf(GetCurrentOrg(Session())), Value));
        SetBankAccOutId(0);
    }
    TpdFlowDocSumNde::SetCurrencyId(Value);
}

void TpdFinProforma::SetBankAccOutBankAcc(const QString &Value)
{
    if (!IsIdle() || Value == BankAccOutBankAcc())
        return;
    if (Value.isEmpty()) {
        SetBankAccOutId(0);
        return;
    }
    TpdOrgBankAcc found(Session());
    if (!found.LoadByKodValue(Value))
        raiseAbort();
    SetBankAccOutId(found.GetID());
}

QString TpdFinProforma::PSumWithNdsPropis() { return Currency()->PSumToText(PSumWithNds(), false, false, S(" ")); }

QString TpdFinProforma::PSumNdsPropis() { return Currency()->PSumToText(PSumNds(), false, false, S(" ")); }

// No pro-forma, no text: an empty link shows as an empty field.
QString TpdFinProforma::DatNum() const
{
    return GetID() == 0 ? QString() : S("№") + FloatToStr(Num()) + S(" от ") + DateToStr(Dat());
}

void TpdFinProforma::AssignAsNew(TPDObject *Source)
{
    auto *source = qobject_cast<TpdFinProforma *>(Source);
    TpdFlowDocSumNde::AssignAsNew(Source);
    SetNum(GetNextNum());
    SetMoneyControlID(0);
    // Lines read while this pro-forma had the source's identifier are the source's.
    FreeLines();
    // The list is fetched again after FreeLines and emptied, so the copies below start from
    // nothing.
    TpdFlowLineDatNumList *own = Lines();
    own->Clear();
    if (!source)
        return;
    TpdFlowLineDatNumList *from = source->Lines();
    for (int i = 0; i < from->Count(); ++i) {
        auto *src = static_cast<TpdFinProformaLine *>(from->Items(i));
        auto *l = static_cast<TpdFinProformaLine *>(own->New());
        l->Assign(src);
        TSumObjectWithNde *to = l->Sum(), *sum = src->Sum();
        // The figures sit in the line's sum object and are carried over one at a time after
        // Assign.
        to->SetKol(sum->Kol());
        to->SetPCost(sum->PCost());
        to->SetPCostNde(sum->PCostNde());
        to->SetPSum(sum->PSum());
        to->SetPSumNde(sum->PSumNde());
        to->SetNds(sum->Nds());
        // Set after Assign, so the copy refers to this pro-forma whatever document Assign left in
        // it.
        l->SetDocId(GetID());
        l->SetModified(true);
    }
    // Saving stores the head first, then the lines that refer to it.
}

// ---- lists

namespace {
// Shared opening step of the three factories: Open receives the mapper and picks the query.
template <class F> TpdFinProformaList *proformas(TFWObject *AOwner, F &&Open)
{
    return TPDListCreate<TpdFinProformaList>::Opened<IdmFinProforma>(AOwner, "IdmFinProforma", Open);
}
} // namespace

TpdFinProformaList *TpdFinProformaList::CreateAllProformas(TFWObject *AOwner)
{
    return proformas(AOwner, [](IdmFinProforma *dm) { dm->OpenAllProformas(); });
}

TpdFinProformaList *TpdFinProformaList::CreateByMoneyControl(TFWObject *AOwner, TObjectID MoneyControlID)
{
    return proformas(AOwner, [=](IdmFinProforma *dm) { dm->OpenByMoneyControl(MoneyControlID); });
}

TpdFinProformaList *TpdFinProformaList::CreateOnBalanceByOrg(TFWObject *AOwner, TObjectID OrgID)
{
    return proformas(AOwner, [=](IdmFinProforma *dm) { dm->OpenOnBalanceByOrg(OrgID); });
}
