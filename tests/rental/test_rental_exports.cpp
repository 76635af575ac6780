// The rental export routes on Firebird, run by the engine when a document
// closes: a building-cost document gives each tenant running in its month a
// cost invoice with the services of the tenant's contract; invoices and
// their payments give primary documents.
#include "fin_pd_process_in.h"
#include "fin_pd_money_fine_doc.h"
#include "fin_pd_primary_doc.h"
#include "jkk_pd_money_doc.h"
#include "flow_pd_processes.h"
#include "rental_costs_fixture.h"
#include "sprstd_pd_sequences.h"

namespace {

using rentfx::CostsTest;

// Helpers that build the processes and their routes, and read back what the routes made. A route
// has to be stored before the source document is closed, because closing is what runs it; the
// tests then commit and look the results up by the source's identifier.
class RentalExports : public CostsTest
{
protected:
    // The process of the cost invoices, numbered yearly; its identifier.
    TObjectID invoiceProcess(const QString &Kod)
    {
        // Numerators outlive a test.
        TpdSequences numerator(session);
        // A numerator left by an earlier test is reused as it is; only a new one gets its type and
        // its term, the whole year in which the tests' documents are dated.
        if (!numerator.LoadByKodValue(Kod)) {
            numerator.SetName(Kod);
            numerator.TypeObject()->SetValueIndex(TpdSequences::ptYear);
            numerator.SetDatBeg(date(1, 1));
            numerator.SetDatEnd(date(31, 12));
            numerator.Save();
        }
        // The process, unlike the numerator, is made without looking for an existing one, so call
        // this once per code within a test.
        TpdFinProcessIn p(session);
        p.SetKod(Kod);
        p.SetName(QStringLiteral("Исполнительные счета"));
        p.SetPDSClass(QStringLiteral("TpdJkkAccountCostsDoc"));
        p.SetSequenceID(numerator.GetID());
        p.Save();
        return p.GetID();
    }
    // The cost documents' process with the route to the invoices.
    TObjectID costsProcess(const QString &NextKod, const QString &Info)
    {
        TpdFinProcessIn p(session);
        p.SetKod(QStringLiteral("JKK_COSTS"));
        p.SetName(QStringLiteral("Расходы по зданиям"));
        p.SetPDSClass(QStringLiteral("TpdJkkCostsDoc"));
        // The route belongs to the process's list and is stored by the process's own Save, so it
        // must be filled in before that.
        TpdProcessOut *r = p.ProcessList()->New();
        r->TypeObject()->SetValueIndex(ekExport);
        r->SetProcExport(QStringLiteral("ExportJkkCostsDoc"));
        r->SetName(QStringLiteral("Счета"));
        r->SetInExt(1);
        // The next process is named by its code, not by its identifier.
        r->SetKodNextProcess(NextKod);
        // Info holds the code of the process in which the tenant's parent invoice is looked for:
        // with JKK_PROF here, an invoice under that process becomes the parent of the new one.
        r->SetInfo(Info);
        p.Save();
        return p.GetID();
    }
    // The primary documents' process, made once.
    QString primaryProcess()
    {
        // Asks the database, so that several routes in one test share a single process. The code
        // is returned because that is what a route stores.
        if (count(QStringLiteral("flow_process_in"), QStringLiteral("kod = 'PD'")) == 0) {
            TpdFinProcessIn p(session);
            p.SetKod(QStringLiteral("PD"));
            p.SetName(QStringLiteral("Первичные документы"));
            p.SetPDSClass(QStringLiteral("TpdPrimaryDoc"));
            p.Save();
        }
        return QStringLiteral("PD");
    }
    // A route from Process to the primary documents through Proc.
    void routeOf(TObjectID Process, const QString &Proc)
    {
        // Loads the process by its identifier, so it must already be saved; a route added after
        // the document is closed would come too late.
        std::unique_ptr<TpdFinProcessIn> p(TPDObject::CreateById<TpdFinProcessIn>(session, Process));
        TpdProcessOut *r = p->ProcessList()->New();
        r->TypeObject()->SetValueIndex(ekExport);
        r->SetProcExport(Proc);
        r->SetName(QStringLiteral("Первичные документы"));
        r->SetInExt(1);
        r->SetKodNextProcess(primaryProcess());
        p->Save();
    }
    // "contract:psum/psum_nds/psum_uch/psum_nde ..." of the primary documents of a source.
    QString primaryOf(TObjectID Source)
    {
        std::unique_ptr<TpdPrimaryDocList> docs(TpdPrimaryDocList::CreateByDocID(session, Source));
        // Sorting makes the text independent of the order in which the documents were made; an
        // expected text of several contracts has to follow the same order.
        docs->Sort(QStringLiteral("ContractID"));
        QStringList out;
        for (int i = 0; i < docs->Count(); ++i) {
            TpdPrimaryDoc *d = docs->Items(i);
            // Checked here for every primary document of every test: it is imported, the buyer is
            // its recipient, and it has no supplier.
            EXPECT_EQ(d->ProcessStatusID(), TpdFlowDoc::psImported);
            EXPECT_EQ(d->OrgRecID(), buyer);
            EXPECT_EQ(d->OrgSupID(), 0);
            QStringList lines;
            for (int j = 0; j < d->PrimaryDocDetail()->Count(); ++j) {
                TpdPrimaryDocDetail *l = d->PrimaryDocDetail()->Items(j);
                // Details are parted by spaces and documents by semicolons, so contract 7 with two
                // details reads "7:240/40/200/0 120/20/100/0".
                lines << QStringLiteral("%1/%2/%3/%4").arg(l->PSum()).arg(l->PSumNDS()).arg(l->PSumUch()).arg(l->PSumNDE());
                EXPECT_EQ(l->CurrencyID(), rub);
            }
            out << QStringLiteral("%1:%2").arg(d->ContractID()).arg(lines.join(QLatin1Char(' ')));
        }
        return out.join(QLatin1Char(';'));
    }
    // A closed rent invoice of the buyer under Contract with one line of Sum, 20 % VAT inside.
    TObjectID rentInvoice(TObjectID Process, TObjectID Contract, double Sum)
    {
        TpdJkkAccountRentDoc d(session);
        d.SetProcessStatusID(TpdFlowDoc::psInWork);
        d.SetFlowProcessInID(Process);
        d.SetCurrencyId(rub);
        d.SetAccDat(date(30, 4));
        d.SetDat(date(1, 5));
        // Counting the stored invoices gives each new one a different number.
        d.SetNum(count(QStringLiteral("jkk_account_rent_doc")) + 1);
        d.SetOrgId(buyer);
        d.SetContractId(Contract);
        d.SetInfo(QStringLiteral("Аренда за апрель"));
        auto *l = static_cast<TpdJkkAccountRentLine *>(d.Lines()->New());
        l->SetPercentNds(20);
        // The sum includes VAT, so the rate is set first: 1 200 at 20 % carries 200 of VAT.
        l->SetPsumSNdsCurr(Sum);
        // The document's total comes from its lines and has to be ready before saving and closing.
        d.RecalcTotal();
        d.Save();
        // EXPECT rather than ASSERT, since a fatal assertion returns without a value and cannot be
        // used in a function that returns one.
        EXPECT_TRUE(d.Close());
        session->Commit();
        return d.GetID();
    }
};

TEST_F(RentalExports, AnInvoiceGivesOnePrimaryDocumentWithADetailPerLine)
{
    TpdJkkContractDoc *a = lease(50, date(1, 1), {heat});
    const TObjectID rent = rentProcess();
    // The route is attached before the invoice is made, because rentInvoice closes it at once.
    routeOf(rent, QStringLiteral("ExportAccountRent"));
    const TObjectID inv = rentInvoice(rent, a->ContractId(), 1200);
    const QString contract = QString::number(a->ContractId());
    // A rent invoice gives the sum and its VAT only; the third figure stays 0, where the cost
    // invoice below carries the net sum.
    EXPECT_EQ(primaryOf(inv), contract + QStringLiteral(":1200/200/0/0"));
    std::unique_ptr<TpdPrimaryDocList> docs(TpdPrimaryDocList::CreateByDocID(session, inv));
    ASSERT_EQ(docs->Count(), 1);
    EXPECT_EQ(docs->Items(0)->Rem(), QStringLiteral("Аренда за апрель"));
    EXPECT_DOUBLE_EQ(docs->Items(0)->DatReg(), date(1, 5));

    // A cost invoice of two services: a detail each, the net sum kept too.
    std::unique_ptr<TpdJkkCostsDoc> april(costs(heat, 1200, 250));
    // Water at 600 with VAT is 500 net, and 500 ÷ 250 makes 2 a unit.
    auto *w = static_cast<TpdJkkCostsLine *>(april->Lines()->New());
    w->SetFinRabotyId(water);
    w->SetPercentNds(20);
    w->SetPsumSNdsCurr(600);
    w->SetKol(250);
    april->Save();
    // The lease took heating only, so water is added before the invoice is filled. Its quantity of
    // 0 does not matter for a service charged by area: 50 × 30 × 2 ÷ 30 = 100, plus 20 of VAT.
    take(a, water, 0);
    std::unique_ptr<TpdJkkAccountCostsDoc> c(invoice(a->ContractId()));
    // The process goes onto the invoice first, as the route is then added to that same process.
    c->SetFlowProcessInID(invoiceProcess(QStringLiteral("JKK_INV")));
    routeOf(c->FlowProcessInID(), QStringLiteral("ExportAccountCost"));
    lineOf(c.get(), heat);
    lineOf(c.get(), water);
    c->CalcSums();
    c->Save();
    ASSERT_TRUE(c->Close());
    session->Commit();
    EXPECT_EQ(primaryOf(c->GetID()), contract + QStringLiteral(":240/40/200/0 120/20/100/0"));
}

TEST_F(RentalExports, APaymentGivesAPrimaryDocumentPerPaidContractInTheInvoicesCurrency)
{
    TpdJkkContractDoc *a = lease(50, date(1, 1), {heat});
    TpdJkkContractDoc *b = lease(20, date(1, 1), {heat});
    const TObjectID rent = rentProcess();
    // Two contracts of one tenant, so that a single payment has to be split between them.
    const TObjectID invA = rentInvoice(rent, a->ContractId(), 100), invB = rentInvoice(rent, b->ContractId(), 4000);
    // The payment in dollars at 80 roubles on its day.
    rate(usd, 10, 80);
    TpdjkkMoneyDocAccountRent pay(session);
    const TObjectID payProc = process(QStringLiteral("JKK_PAY"));
    // The helper is given only a code, so the document class is written by SQL, before routeOf
    // loads the process and saves it again.
    exec(QStringLiteral("update flow_process_in set pd_class = 'TpdjkkMoneyDocAccountRent' where id = %1").arg(payProc));
    routeOf(payProc, QStringLiteral("ExportMoneyRent"));
    pay.SetFlowProcessInID(payProc);
    pay.SetProcessStatusID(TpdFlowDoc::psInWork);
    pay.SetCurrencyId(usd);
    pay.SetDat(date(10, 5));
    pay.SetDatWire(date(10, 5));
    pay.SetOrgId(buyer);
    pay.SetNum(7);
    pay.SetRem(QStringLiteral("Оплата аренды"));
    // The payment itself is in dollars, but each line has its own currency. The 100 roubles must
    // stay 100; converting them by the payment's currency would give 8 000.
    for (auto [inv, sum, currency] : {std::tuple{invA, 100.0, rub}, std::tuple{invB, 25.0, usd}}) {
        auto *l = static_cast<TpdjkkMoneyDocAccountRentLine *>(pay.MoneyDocContractList()->New());
        // The invoice leads to the contract, which is not set on the payment at all.
        l->SetAccountID(inv);
        l->SetCurrencyID(currency);
        l->SetPsumIn(sum);
        l->SetPSumCur(sum);
    }
    pay.Save();
    ASSERT_TRUE(pay.Close());
    session->Commit();
    // A payment shows no VAT and no net sum: the whole amount stands in the first figure and again
    // in the last.
    const QString first = QStringLiteral("%1:100/0/0/100").arg(a->ContractId());
    const QString second = QStringLiteral("%1:2000/0/0/2000").arg(b->ContractId());
    // primaryOf sorts by contract, and nothing here fixes which of the two has the lower
    // identifier, so the expected text follows their order.
    EXPECT_EQ(primaryOf(pay.GetID()),
              a->ContractId() < b->ContractId() ? first + QLatin1Char(';') + second : second + QLatin1Char(';') + first)
        << "25 dollars are 2 000 roubles on the payment's day";
    std::unique_ptr<TpdPrimaryDocList> docs(TpdPrimaryDocList::CreateByDocID(session, pay.GetID()));
    ASSERT_EQ(docs->Count(), 2);
    EXPECT_EQ(docs->Items(0)->Rem(), QStringLiteral("Оплата аренды"));
    EXPECT_DOUBLE_EQ(docs->Items(0)->Num(), 7);
}

// Two tenants take different services of one building, and a third contract starts too late.
// Closing the cost document must give the first two an invoice each, with only their own services,
// and reopening must remove just those.
TEST_F(RentalExports, ACostDocumentGivesEachRunningContractAnInvoiceWithItsServices)
{
    // The route makes its invoices under the first process and looks for parents under the second;
    // two codes keep the roles apart.
    const TObjectID next = invoiceProcess(QStringLiteral("JKK_INV"));
    const TObjectID proforma = invoiceProcess(QStringLiteral("JKK_PROF"));
    const TObjectID tenant2 = org(QStringLiteral("B2"), QStringLiteral("Арендатор 2"));
    TpdJkkContractDoc *a = lease(50, date(1, 1), {heat, water});
    TpdJkkContractDoc *b =
        rentContract(tenant2, house, date(1, 1), date(31, 12), {{room(house, QStringLiteral("B"), 10), office}});
    // Two pieces, charged by number although this tenant rents 10 m².
    take(b, bins, 2);
    // Begins on 2 May: picked by the month's selection, but not running in April.
    TpdJkkContractDoc *late = lease(30, date(2, 5), {heat});
    // The tenant's hand-made parent invoice of April under the route's process.
    std::unique_ptr<TpdJkkAccountCostsDoc> parent(invoice(a->ContractId()));
    // Same contract and month as the invoice to come, and the process named in the route's Info:
    // that is how it is recognised as the parent.
    parent->SetFlowProcessInID(proforma);
    parent->Save();

    std::unique_ptr<TpdJkkCostsDoc> d(costs(heat, 1200, 250));
    // Net prices follow from totals with VAT: water 500 ÷ 250 = 2, bins 100 ÷ 4 = 25.
    for (auto [s, total] : {std::pair{water, 600.0}, std::pair{bins, 120.0}}) {
        auto *l = static_cast<TpdJkkCostsLine *>(d->Lines()->New());
        l->SetFinRabotyId(s);
        l->SetPercentNds(20);
        l->SetPsumSNdsCurr(total);
        l->SetKol(s == bins ? 4 : 250);
    }
    // Set on the cost document only; the invoices are expected to copy it.
    d->SetFine(0.1);
    d->SetFlowProcessInID(costsProcess(QStringLiteral("JKK_INV"), QStringLiteral("JKK_PROF")));
    d->Save();
    // Everything is stored and the cache dropped, so that the export works from what the database
    // holds.
    session->Commit();
    session->ClearCache();

    ASSERT_TRUE(d->Close());
    session->Commit();
    // Finds invoices by their cost document, so the hand-made parent, which has none, is not
    // counted.
    std::unique_ptr<TpdJkkAccountCostsDocList> made(TpdJkkAccountCostsDocList::CreateByCostsDoc(session, d->GetID()));
    ASSERT_EQ(made->Count(), 2) << "none for the contract of May";
    made->Sort(QStringLiteral("OrgId"));
    // The sort alone does not tell which tenant comes first, so the buyer's invoice is picked by
    // its tenant.
    TpdJkkAccountCostsDoc *first = made->Items(0)->OrgId() == buyer ? made->Items(0) : made->Items(1);
    TpdJkkAccountCostsDoc *second = first == made->Items(0) ? made->Items(1) : made->Items(0);
    EXPECT_EQ(first->ContractId(), a->ContractId());
    EXPECT_EQ(first->ParentId(), parent->GetID());
    EXPECT_EQ(first->FlowProcessInID(), next);
    EXPECT_EQ(first->ProcessStatusID(), TpdFlowDoc::psImported);
    // The cost document is dated the first of the month, its invoices the last.
    EXPECT_DOUBLE_EQ(first->AccDat(), date(30, 4));
    EXPECT_DOUBLE_EQ(first->Fine(), 0.1);
    // Only the presence of a number is checked: the numerator may have counted on from an earlier
    // test, so its value is not fixed.
    EXPECT_NE(first->Num(), 0);
    ASSERT_EQ(first->Lines()->Count(), 2) << "heating and water, not the bins";
    EXPECT_DOUBLE_EQ(first->Line(0)->PsumSNdsCurr(), 240) << "50 × 30 × 4 ÷ 30 + 20 %";
    EXPECT_DOUBLE_EQ(first->Line(1)->PsumSNdsCurr(), 120) << "50 × 30 × 2 ÷ 30 + 20 %";
    EXPECT_DOUBLE_EQ(first->PsumSNdsCurr(), 360);
    EXPECT_EQ(second->OrgId(), tenant2);
    // No invoice of this tenant exists under the parents' process; the new one is made all the
    // same, without a parent.
    EXPECT_EQ(second->ParentId(), 0);
    ASSERT_EQ(second->Lines()->Count(), 1);
    EXPECT_DOUBLE_EQ(second->Line(0)->Kol(), 2);
    EXPECT_DOUBLE_EQ(second->Line(0)->PsumSNdsCurr(), 60) << "2 × 30 × 25 ÷ 30 + 20 %";
    EXPECT_EQ(count(QStringLiteral("jkk_account_costs_doc"), QStringLiteral("contract_id = %1").arg(late->ContractId())), 0);

    // Reopened while they are still imported, the document takes them back.
    made.reset();
    // The list is released before this, since reopening deletes the documents it holds; first and
    // second point into it and must not be used from here on.
    d->Open();
    session->Commit();
    // A filled link to a cost document marks the generated invoices, which sets them apart from
    // the parent.
    EXPECT_EQ(count(QStringLiteral("jkk_account_costs_doc"), QStringLiteral("jkk_costs_doc_id is not null")), 0);
    EXPECT_EQ(count(QStringLiteral("jkk_account_costs_doc")), 1) << "the parent stays";
}

TEST_F(RentalExports, ACostPaymentInAnotherCurrencyIsConvertedAsARentPaymentIs)
{
    TpdJkkContractDoc *a = lease(50, date(1, 1), {heat});
    std::unique_ptr<TpdJkkCostsDoc> april(costs(heat, 1200, 250));
    std::unique_ptr<TpdJkkAccountCostsDoc> inv(invoice(a->ContractId()));
    lineOf(inv.get(), heat);
    inv->CalcSums();
    // Saved before the money control is made from it, and again afterwards to store the control's
    // identifier.
    inv->Save();
    TMoneyControlTerms t;
    t.TypeDK = tdkDebet;
    // The invoice's total enters the control with a minus: −240, from 50 × 4 and 20 % of VAT.
    t.PsumAccount = -inv->PsumSNdsCurr();
    t.CurrencyID = rub;
    t.OrgID = buyer;
    inv->SetMoneyControlId(CreateMoneyControlByDoc(inv->Contract(), inv.get(), t));
    inv->Save();
    rate(usd, 10, 80);
    TpdjkkMoneyDocAccountCost pay(session);
    const TObjectID payProc = process(QStringLiteral("JKK_PAYC"));
    exec(QStringLiteral("update flow_process_in set pd_class = 'TpdjkkMoneyDocAccountCost' where id = %1").arg(payProc));
    routeOf(payProc, QStringLiteral("ExportMoneyCosts"));
    pay.SetFlowProcessInID(payProc);
    pay.SetProcessStatusID(TpdFlowDoc::psInWork);
    pay.SetCurrencyId(usd);
    pay.SetDat(date(10, 5));
    pay.SetDatWire(date(10, 5));
    pay.SetOrgId(buyer);
    pay.SetNum(8);
    auto *l = static_cast<TpdjkkMoneyDocAccountCostLine *>(pay.MoneyDocContractList()->New());
    l->SetAccountID(inv->GetID());
    l->SetCurrencyID(usd);
    // At 80 roubles a dollar, 3 dollars cover the invoice's 240 exactly. The currency label is
    // checked inside primaryOf, which expects roubles in every detail.
    l->SetPsumIn(3);
    l->SetPSumCur(3);
    pay.Save();
    ASSERT_TRUE(pay.Close());
    session->Commit();
    EXPECT_EQ(primaryOf(pay.GetID()), QStringLiteral("%1:240/0/0/240").arg(a->ContractId()))
        << "3 dollars are 240 roubles, labelled in roubles";
}

// Closing either kind of invoice must open a penalty document that copies the invoice's terms but
// holds no charge yet. Both kinds run through the same checks, so a difference between the two
// exports shows up at once.
TEST_F(RentalExports, AnInvoiceOpensAnEmptyPenaltyDocumentOfItsOwn)
{
    TpdJkkContractDoc *a = lease(50, date(1, 1), {heat});
    TpdFinProcessIn fines(session);
    fines.SetKod(QStringLiteral("FINE"));
    fines.SetName(QStringLiteral("Пеня"));
    fines.SetPDSClass(QStringLiteral("TpdFinMoneyFineDoc"));
    fines.Save();
    auto routeToFines = [&](TObjectID Process, const QString &Proc) {
        std::unique_ptr<TpdFinProcessIn> p(TPDObject::CreateById<TpdFinProcessIn>(session, Process));
        // Both processes get the same name because the penalty document's Info is expected to
        // begin with it.
        p->SetName(QStringLiteral("Счета"));
        TpdProcessOut *r = p->ProcessList()->New();
        r->TypeObject()->SetValueIndex(ekExport);
        r->SetProcExport(Proc);
        r->SetName(QStringLiteral("Пеня"));
        r->SetInExt(1);
        r->SetKodNextProcess(QStringLiteral("FINE"));
        p->Save();
    };
    for (bool rent : {true, false}) {
        SCOPED_TRACE(rent ? "rent invoice" : "cost invoice");
        std::unique_ptr<TpdFlowDoc> inv;
        if (rent) {
            const TObjectID proc = rentProcess();
            routeToFines(proc, QStringLiteral("ExportJkkAccountRent4Fine"));
            auto *d = new TpdJkkAccountRentDoc(session);
            // The smart pointer owns the document from the start; the typed pointer is kept only
            // for setters that the common base type does not offer.
            inv.reset(d);
            d->SetProcessStatusID(TpdFlowDoc::psInWork);
            d->SetFlowProcessInID(proc);
            d->SetCurrencyId(rub);
            d->SetAccDat(date(30, 4));
            d->SetDat(date(1, 5));
            d->SetNum(31);
            d->SetOrgId(buyer);
            d->SetContractId(a->ContractId());
            d->SetInfo(QStringLiteral("Аренда"));
            // The rent invoice has no lines here, so its total is entered directly and is not
            // recalculated.
            d->SetPsumSNdsCurr(1200);
            d->SetFine(0.1);
            d->SetFineMax(0.05);
            d->SetFineDat(date(10, 5));
        } else {
            // Must be there before lineOf prices the heating; the object may go at the end of the
            // branch, as the invoice has its sums by then.
            std::unique_ptr<TpdJkkCostsDoc> april(costs(heat, 1200, 250));
            TpdJkkAccountCostsDoc *d = invoice(a->ContractId());
            inv.reset(d);
            d->SetFlowProcessInID(invoiceProcess(QStringLiteral("JKK_FINE")));
            routeToFines(d->FlowProcessInID(), QStringLiteral("ExportJkkAccountCost4Fine"));
            d->SetInfo(QStringLiteral("Тепло"));
            d->SetNum(31);
            d->SetFine(0.1);
            d->SetFineMax(0.05);
            d->SetFineDat(date(10, 5));
            lineOf(d, heat);
            d->CalcSums();
        }
        inv->Save();
        ASSERT_TRUE(inv->Close());
        session->Commit();

        // Looked up by the invoice's identifier, so the second pass cannot pick up the penalty
        // document of the first.
        std::unique_ptr<TpdFinMoneyFineDoc> f(TpdFinMoneyFineDoc::FindByDoc(session, inv->GetID()));
        ASSERT_TRUE(f);
        // The properties are read by name because the invoice is held by its base type. A wrong
        // name would give 0, which the next check catches before 0 is compared with 0.
        const double total = inv->property("PsumSNdsCurr").toDouble();
        ASSERT_GT(total, 0);
        EXPECT_EQ(f->FlowProcessInID(), fines.GetID());
        EXPECT_EQ(f->ProcessStatusID(), TpdFlowDoc::psImported);
        EXPECT_EQ(f->ContractId(), a->ContractId());
        EXPECT_EQ(f->OrgId(), buyer);
        EXPECT_EQ(f->CurrencyId(), rub);
        EXPECT_EQ(f->Info(), QStringLiteral("Счета ") + inv->property("Info").toString() + QStringLiteral(" от ") +
                                 dt::dateToStr(inv->property("Dat").toDouble()));
        EXPECT_DOUBLE_EQ(f->PsumInvoice(), total);
        EXPECT_DOUBLE_EQ(f->DatInvoice(), inv->property("Dat").toDouble());
        // The rate and its limit differ, so copying one into the other's place would fail.
        EXPECT_DOUBLE_EQ(f->Fine(), 0.1);
        EXPECT_DOUBLE_EQ(f->FineMax(), 0.05);
        EXPECT_DOUBLE_EQ(f->FineDat(), date(10, 5));
        EXPECT_EQ(f->NumInvoice(), QStringLiteral("31"));
        // The penalty document starts out empty: no lines and no penalty sum, only the terms from
        // which one can be worked out.
        EXPECT_EQ(f->PrDoc()->Name(), QStringLiteral("Пусто"));
        EXPECT_EQ(f->Lines()->Count(), 0);
        EXPECT_DOUBLE_EQ(f->PsumFine(), 0);
    }
}

} // namespace
