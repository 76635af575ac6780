/*
 * Turns finished rental documents into the next ones in the flow and registers the procedures that
 * do so. A cost document becomes invoices for the tenants; invoices and payments become primary
 * documents, where an exporter class fills the header from a group of lines and a detail from a
 * run of them; an invoice can also yield an empty penalty document. The procedures take a
 * TFlowExportArgs with the source document and the target process, and return a document id.
 */
#include "jkk_export_procedures.h"
#include "conventions.h"
#include "fin_export_flow_process.h"
#include "fin_pd_money_fine_doc.h"
#include "flow_proc_factory.h"
#include "fw_dm_object.h"
#include "jkk_pd_costs_doc.h"
#include "jkk_pd_money_doc.h"
#include "refbooks_constants.h"
#include "sprstd_script_lists.h"
#include <memory>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }

// One cost invoice per rent contract running in the document's month, with
// a line for each cost the contract's services share in.
TObjectID exportJkkCostsDoc(TFlowExportArgs &A)
{
    TDMSession *s = A.Session;
    std::unique_ptr<TpdJkkCostsDoc> loaded;
    // qobject_cast gives null both for no document and for one of another class; the document is
    // then loaded by id. The unique_ptr owns just that loaded copy, so a document passed in is
    // never deleted here.
    auto *costs = qobject_cast<TpdJkkCostsDoc *>(A.Doc);
    if (!costs) {
        loaded.reset(TPDObject::CreateById<TpdJkkCostsDoc>(s, A.DocID));
        costs = loaded.get();
    }
    // The month's value index starts at zero while QDate counts from 1, so index 1 means February.
    // The invoices are dated on the last day, 29 February for 2024. This month comes from Year and
    // Month, the contract selection below from Dat.
    const QDate month(costs->Year(), costs->Month()->ValueIndex() + 1, 1);
    const TDateTime accDat = dt::encodeDate(month.year(), month.month(), month.daysInMonth());
    std::unique_ptr<TpdJkkContractDocList> contracts(
        TpdJkkContractDocList::CreateActiveInBuilding(s, costs->Dat(), costs->JkkBuildingId()));
    TObjectID last = 0;
    for (int i = 0; i < contracts->Count(); ++i) {
        TpdJkkContractDoc *c = contracts->Items(i);
        // The selection reaches into the next month: those contracts would
        // get empty invoices.
        if (!c->IsActiveOn(costs->Dat()))
            continue;
        // Looks for an earlier invoice to serve as parent, by organisation, contract, date and the
        // code in A.Info. It runs before the new invoice is saved, so that invoice can't turn up
        // as its own parent.
        std::unique_ptr<TPDList> parents(CreateListByBoundScript(
            &TpdJkkAccountCostsDocList::staticMetaObject, s, &TpdJkkAccountCostsDoc::staticMetaObject,
            S("CreateForGenerator"), {S("OrgID"), S("ContractId"), S("Dat"), S("Kod")},
            {qint64(c->OrgId()), qint64(c->ContractId()), double(accDat), A.Info}));
        TpdJkkAccountCostsDoc inv(s);
        inv.SetJkkCostsDocID(costs->GetID());
        inv.SetCurrencyId(costs->CurrencyId());
        inv.SetAccDat(accDat);
        inv.SetOrgId(c->OrgId());
        inv.SetContractId(c->ContractId());
        inv.SetJkkBuildingId(costs->JkkBuildingId());
        inv.SetDat(GetDateWork());
        inv.SetFlowProcessInID(A.TargetID);
        inv.SetProcessStatusID(TpdFlowDoc::psImported);
        inv.SetNum(inv.GetNextNum());
        inv.SetFine(costs->Fine());
        inv.SetFineDat(costs->FineDat());
        inv.SetFineMax(costs->FineMax());
        // If several candidates come back the first is taken; with none the invoice stays without
        // a parent.
        if (parents->Count() > 0)
            inv.SetParentId(parents->Items(0)->GetID());
        // The first save comes before the lines are made, the second after CalcSums, because the
        // totals depend on lines that do not exist yet.
        inv.Save();
        TpdJkkServiceContractList *services = c->LinesRaboty();
        // A cost line is taken over when the contract lists its service. Costs for services 5, 7
        // and 7 against a contract with 7 and 9 give two invoice lines, both for 7. An invoice
        // without a match is still saved, with no lines.
        for (int j = 0; j < costs->Lines()->Count(); ++j) {
            const TObjectID service = costs->Line(j)->FinRabotyId();
            bool taken = false;
            // Stops at the first match, so a service listed twice in the contract does not double
            // the line.
            for (int k = 0; k < services->Count() && !taken; ++k)
                taken = services->Items(k)->FinRabotyId() == service;
            if (!taken)
                continue;
            auto *line = static_cast<TpdJkkAccountCostsLine *>(inv.Lines()->New());
            line->SetFinRabotyId(service);
            line->Save();
        }
        inv.CalcSums();
        inv.Save();
        last = inv.GetID();
    }
    // With many invoices the id of the last one is returned; if no contract qualified, the id of
    // the cost document itself.
    return last != 0 ? last : costs->GetID();
}
// ---- primary documents of the invoices: one per invoice, a detail per line

template <class Line> void fillInvoiceHeader(TExportFlowProcess *E, TpdPrimaryDoc *Doc, TPDList *Group)
{
    // The lines are grouped by invoice, so the first can speak for the group; the group must not
    // be empty. Line has to offer Invoice().
    auto *inv = static_cast<Line *>(Group->Items(0))->Invoice();
    E->FillPrimaryDocHeader(Doc, inv->Info(), inv->Dat(), inv->Dat(), inv->Num(), inv->Num(), 0, inv->OrgId(),
                            inv->ContractId(), inv->GetID());
}

class TExportAccountCost : public TExportWithBalance
{
public:
    void FillHeader(TpdPrimaryDoc *Doc, TPDList *Group) override
    {
        fillInvoiceHeader<TpdJkkAccountCostsLine>(this, Doc, Group);
    }
    void FillLine(TpdPrimaryDocDetail *Detail, TPDList *Run) override
    {
        // The run is keyed by line id, so it normally holds one line; adding up keeps the detail
        // right if a wider key is ever chosen.
        double sum = 0, nds = 0, net = 0;
        for (int i = 0; i < Run->Count(); ++i) {
            auto *l = static_cast<TpdJkkAccountCostsLine *>(Run->Items(i));
            sum += l->PsumSNdsCurr();
            nds += l->PsumNdsCurr();
            net += l->PsumCurr();
        }
        auto *inv = static_cast<TpdJkkAccountCostsLine *>(Run->Items(0))->Invoice();
        SetDetail(Detail, inv->CurrencyId(), 0, sum, nds, 0, net, 0, 0);
    }
};

class TExportAccountRent : public TExportWithBalance
{
public:
    void FillHeader(TpdPrimaryDoc *Doc, TPDList *Group) override
    {
        fillInvoiceHeader<TpdJkkAccountRentLine>(this, Doc, Group);
    }
    void FillLine(TpdPrimaryDocDetail *Detail, TPDList *Run) override
    {
        // Rent lines have no net amount among their mapped columns, so the detail gets total and
        // tax, and zero where the cost exporter passes the net sum.
        double sum = 0, nds = 0;
        for (int i = 0; i < Run->Count(); ++i) {
            auto *l = static_cast<TpdJkkAccountRentLine *>(Run->Items(i));
            sum += l->PsumSNdsCurr();
            nds += l->PsumNdsCurr();
        }
        auto *inv = static_cast<TpdJkkAccountRentLine *>(Run->Items(0))->Invoice();
        SetDetail(Detail, inv->CurrencyId(), 0, sum, nds, 0, 0, 0, 0);
        // Has to follow SetDetail, so that the zero is what remains in this field.
        Detail->SetPSumNDSNDE(0);
    }
};

// Doc supplies the lines and Exporter the filling. The lines are grouped into documents by DocId
// and into details by ID. The invoice stays alive in d while its lines are used, and its own id is
// returned, not that of a created document.
template <class Doc, class Exporter> TObjectID exportInvoice(TFlowExportArgs &A)
{
    std::unique_ptr<Doc> d(TPDObject::CreateById<Doc>(A.Session, A.DocID));
    TExportFlowProcess::RunExport<Exporter>(A.Session, d->Lines(), S("DocId"), S("ID"), A.TargetID, false);
    return A.DocID;
}

// ---- primary documents of the payments: one per payment and contract

// The invoice paid through the line's debt record (an empty one for none).
template <class Invoice, class List> std::unique_ptr<Invoice> paidInvoice(TpdFinMoneyDocContract *Line)
{
    auto inv = std::make_unique<Invoice>(Line->Session());
    // A line without a debt record gets the unloaded invoice at once, so no search for id 0 is
    // made. Callers detect this by HasID.
    if (Line->MoneyControlId() == 0)
        return inv;
    std::unique_ptr<List> l(
        TPDListCreate<List>::ByFilterValues(Line->Session(), S("MoneyControlId"), QVariant(qint64(Line->MoneyControlId()))));
    // Loads a separate object by id, since the list and its items are gone when the function
    // returns. If several invoices share the debt record, the first found counts.
    if (l->Count() > 0)
        inv->Load(l->Items(0)->GetID());
    return inv;
}

template <class Invoice, class InvoiceList> class TExportMoney : public TExportWithBalance
{
public:
    void FillHeader(TpdPrimaryDoc *Doc, TPDList *Group) override
    {
        // The lines of a group share payment and contract, so the first one stands for all. The
        // contract in the header is the one of the paid invoice, not the field of the payment
        // line.
        auto *line = static_cast<TpdFinMoneyDocContract *>(Group->Items(0));
        TpdFinMoneyDoc *pay = line->MoneyDoc();
        FillPrimaryDocHeader(Doc, pay->Rem(), pay->Dat(), pay->Dat(), pay->Num(), pay->Num(), 0, pay->OrgId(),
                             paidInvoice<Invoice, InvoiceList>(line)->ContractId(), line->MoneyDocId());
    }
    // The amounts in the invoice's currency at the cross rate of the
    // payment's day, and in the national currency.
    void FillLine(TpdPrimaryDocDetail *Detail, TPDList *Run) override
    {
        auto *first = static_cast<TpdFinMoneyDocContract *>(Run->Items(0));
        const TDateTime day = first->MoneyDoc()->Dat();
        std::unique_ptr<Invoice> inv = paidInvoice<Invoice, InvoiceList>(first);
        // Stays null when no invoice was found. The factor k is then 1, and the detail's currency
        // is not set here.
        TpdCurrency *cur = inv->HasID() ? inv->Currency() : nullptr;
        std::unique_ptr<TpdCurrency> nde(TpdCurrency::CreateNDE(Detail));
        double sum = 0, nds = 0, sumNde = 0, ndsNde = 0;
        for (int i = 0; i < Run->Count(); ++i) {
            auto *l = static_cast<TpdFinMoneyDocContract *>(Run->Items(i));
            // A line already in the target currency keeps the factor 1 and asks for no rate.
            // Otherwise 100 paid at a cross rate of 3.25 adds 325 to the sum.
            const double k = cur && cur->GetID() != l->CurrencyID() ? l->Currency()->CrossCourse(cur, 2, day) : 1;
            const double n = nde->GetID() != l->CurrencyID() ? l->Currency()->CrossCourse(nde.get(), 2, day) : 1;
            sum += l->PsumIn() * k;
            nds += l->PSumNDS() * k;
            // National amounts are rounded line by line, the invoice-currency ones once after the
            // loop. With two decimals, three lines of 0.334 give 0.99 here but 1.00 there, so the
            // two totals may differ slightly even at equal rates.
            sumNde += nde->Round(l->PsumIn() * n);
            ndsNde += nde->Round(l->PSumNDS() * n);
        }
        // Rounding follows the rules of the invoice's currency, so without an invoice the sums go
        // into the detail unrounded.
        if (cur) {
            Detail->SetCurrencyID(cur->GetID());
            sum = cur->Round(sum);
            nds = cur->Round(nds);
        }
        Detail->SetPSum(sum);
        Detail->SetPSumNDS(nds);
        Detail->SetPSumNDE(sumNde);
        Detail->SetPSumNDSNDE(ndsNde);
    }
};
using TExportMoneyRent = TExportMoney<TpdJkkAccountRentDoc, TpdJkkAccountRentDocList>;
using TExportMoneyCosts = TExportMoney<TpdJkkAccountCostsDoc, TpdJkkAccountCostsDocList>;

// The grouping key joins payment and contract: a payment with lines for contracts 4, 4 and 9 gives
// two primary documents, the first with two details and the second with one. The id returned is
// that of the payment.
template <class Doc, class Exporter> TObjectID exportPayment(TFlowExportArgs &A)
{
    std::unique_ptr<Doc> d(TPDObject::CreateById<Doc>(A.Session, A.DocID));
    TExportFlowProcess::RunExport<Exporter>(A.Session, d->MoneyDocContractList(), S("MoneyDocId;ContractID"), S("ID"),
                                            A.TargetID, false);
    return A.DocID;
}

// ---- an empty penalty document for an invoice, filled later by the
// penalty runs of the payments

template <class Invoice> TObjectID exportForFine(TFlowExportArgs &A)
{
    // Works for both invoice classes because they offer accessors of the same names; a further
    // class would need them too.
    std::unique_ptr<Invoice> inv(TPDObject::CreateById<Invoice>(A.Session, A.DocID));
    TpdFinMoneyFineDoc d(A.Session);
    d.SetFlowProcessInID(A.TargetID);
    d.SetProcessStatusID(TpdFlowDoc::psImported);
    d.SetContractId(inv->ContractId());
    d.SetOrgId(inv->OrgId());
    d.SetCurrencyId(inv->CurrencyId());
    d.SetInfo(inv->FlowProcessName() + QLatin1Char(' ') + inv->Info() + S(" от ") + dt::dateToStr(inv->Dat()));
    // Sum, date and penalty terms are copied, so a later change to the invoice does not reach the
    // penalty document by itself. The id set by SetDocId leads back to the invoice.
    d.SetPsumInvoice(inv->PsumSNdsCurr());
    d.SetDatInvoice(inv->Dat());
    d.SetFine(inv->Fine());
    d.SetFineDat(inv->FineDat());
    d.SetFineMax(inv->FineMax());
    d.SetDocId(inv->GetID());
    // The invoice number is numeric, the penalty document stores it as text.
    d.SetNumInvoice(FloatToStr(inv->Num()));
    d.SetPrDocIndex(TpdFinMoneyFineDoc::pdEmpty);
    // Runs when all inputs are set and before the save, so that the calculated sums are stored as
    // well.
    d.CalcSums();
    d.Save();
    // Returns the id of the new document, whereas the invoice and payment exports return that of
    // their source.
    return d.GetID();
}
} // namespace

void registerJkkExportProcedures()
{
    TFlowExportFactory *f = TFlowExportFactory::Instance();
    const QString rev = S("$Revision:1.1$");
    // The meta-object registered must belong to the class the procedure loads by A.DocID. For the
    // template procedures it is the same class as the first template argument, so change both
    // together.
    f->RegisterProc(S("ExportJkkCostsDoc"), exportJkkCostsDoc,
                    S("Создание исполнительного счета для расходов по обслуживанию зданий"),
                    &TpdJkkCostsDoc::staticMetaObject, rev);
    f->RegisterProc(S("ExportAccountCost"), exportInvoice<TpdJkkAccountCostsDoc, TExportAccountCost>,
                    S("Создание первичных документов по исп. счету"), &TpdJkkAccountCostsDoc::staticMetaObject, rev);
    f->RegisterProc(S("ExportAccountRent"), exportInvoice<TpdJkkAccountRentDoc, TExportAccountRent>,
                    S("Создание первичных документов по счетам за аренду"), &TpdJkkAccountRentDoc::staticMetaObject,
                    rev);
    f->RegisterProc(S("ExportMoneyRent"), exportPayment<TpdjkkMoneyDocAccountRent, TExportMoneyRent>,
                    S("Создание первичных документов по банковской выписке счетов за аренду"),
                    &TpdjkkMoneyDocAccountRent::staticMetaObject, rev);
    f->RegisterProc(S("ExportMoneyCosts"), exportPayment<TpdjkkMoneyDocAccountCost, TExportMoneyCosts>,
                    S("Создание первичных документов"), &TpdjkkMoneyDocAccountCost::staticMetaObject, rev);
    // One template serves both kinds of invoice, registered under separate names, because the
    // penalty document is filled in the same way for either.
    f->RegisterProc(S("ExportJkkAccountCost4Fine"), exportForFine<TpdJkkAccountCostsDoc>,
                    S("Созданием пени за коммунальных услуг"), &TpdJkkAccountCostsDoc::staticMetaObject, rev);
    f->RegisterProc(S("ExportJkkAccountRent4Fine"), exportForFine<TpdJkkAccountRentDoc>, S("Созданием пени за аренду"),
                    &TpdJkkAccountRentDoc::staticMetaObject, rev);
}
