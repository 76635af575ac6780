// The rental export routes on Firebird, run by the engine when a document
// closes: a building-cost document gives each tenant running in its month a
// cost invoice with the services of the tenant's contract.
#include "fin_pd_process_in.h"
#include "flow_pd_processes.h"
#include "rental_costs_fixture.h"
#include "sprstd_pd_sequences.h"

namespace {

using rentfx::CostsTest;

class RentalExports : public CostsTest
{
protected:
    // The process of the cost invoices, numbered yearly; its identifier.
    TObjectID invoiceProcess(const QString &Kod)
    {
        TpdSequences numerator(session);
        numerator.SetName(Kod);
        numerator.TypeObject()->SetValueIndex(TpdSequences::ptYear);
        numerator.SetDatBeg(date(1, 1));
        numerator.SetDatEnd(date(31, 12));
        numerator.Save();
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
        TpdProcessOut *r = p.ProcessList()->New();
        r->TypeObject()->SetValueIndex(ekExport);
        r->SetProcExport(QStringLiteral("ExportJkkCostsDoc"));
        r->SetName(QStringLiteral("Счета"));
        r->SetInExt(1);
        r->SetKodNextProcess(NextKod);
        r->SetInfo(Info);
        p.Save();
        return p.GetID();
    }
};

TEST_F(RentalExports, ACostDocumentGivesEachRunningContractAnInvoiceWithItsServices)
{
    const TObjectID next = invoiceProcess(QStringLiteral("JKK_INV"));
    const TObjectID proforma = invoiceProcess(QStringLiteral("JKK_PROF"));
    const TObjectID tenant2 = org(QStringLiteral("B2"), QStringLiteral("Арендатор 2"));
    TpdJkkContractDoc *a = lease(50, date(1, 1), {heat, water});
    TpdJkkContractDoc *b =
        rentContract(tenant2, house, date(1, 1), date(31, 12), {{room(house, QStringLiteral("B"), 10), office}});
    take(b, bins, 2);
    // Begins on 2 May: picked by the month's selection, but not running in April.
    TpdJkkContractDoc *late = lease(30, date(2, 5), {heat});
    // The tenant's hand-made parent invoice of April under the route's process.
    std::unique_ptr<TpdJkkAccountCostsDoc> parent(invoice(a->ContractId()));
    parent->SetFlowProcessInID(proforma);
    parent->Save();

    std::unique_ptr<TpdJkkCostsDoc> d(costs(heat, 1200, 250));
    for (auto [s, total] : {std::pair{water, 600.0}, std::pair{bins, 120.0}}) {
        auto *l = static_cast<TpdJkkCostsLine *>(d->Lines()->New());
        l->SetFinRabotyId(s);
        l->SetPercentNds(20);
        l->SetPsumSNdsCurr(total);
        l->SetKol(s == bins ? 4 : 250);
    }
    d->SetFine(0.1);
    d->SetFlowProcessInID(costsProcess(QStringLiteral("JKK_INV"), QStringLiteral("JKK_PROF")));
    d->Save();
    session->Commit();
    session->ClearCache();

    ASSERT_TRUE(d->Close());
    session->Commit();
    std::unique_ptr<TpdJkkAccountCostsDocList> made(TpdJkkAccountCostsDocList::CreateByCostsDoc(session, d->GetID()));
    ASSERT_EQ(made->Count(), 2) << "none for the contract of May";
    made->Sort(QStringLiteral("OrgId"));
    TpdJkkAccountCostsDoc *first = made->Items(0)->OrgId() == buyer ? made->Items(0) : made->Items(1);
    TpdJkkAccountCostsDoc *second = first == made->Items(0) ? made->Items(1) : made->Items(0);
    EXPECT_EQ(first->ContractId(), a->ContractId());
    EXPECT_EQ(first->ParentId(), parent->GetID());
    EXPECT_EQ(first->FlowProcessInID(), next);
    EXPECT_EQ(first->ProcessStatusID(), TpdFlowDoc::psImported);
    EXPECT_DOUBLE_EQ(first->AccDat(), date(30, 4));
    EXPECT_DOUBLE_EQ(first->Fine(), 0.1);
    EXPECT_NE(first->Num(), 0);
    ASSERT_EQ(first->Lines()->Count(), 2) << "heating and water, not the bins";
    EXPECT_DOUBLE_EQ(first->Line(0)->PsumSNdsCurr(), 240) << "50 × 30 × 4 ÷ 30 + 20 %";
    EXPECT_DOUBLE_EQ(first->Line(1)->PsumSNdsCurr(), 120) << "50 × 30 × 2 ÷ 30 + 20 %";
    EXPECT_DOUBLE_EQ(first->PsumSNdsCurr(), 360);
    EXPECT_EQ(second->OrgId(), tenant2);
    EXPECT_EQ(second->ParentId(), 0);
    ASSERT_EQ(second->Lines()->Count(), 1);
    EXPECT_DOUBLE_EQ(second->Line(0)->Kol(), 2);
    EXPECT_DOUBLE_EQ(second->Line(0)->PsumSNdsCurr(), 60) << "2 × 30 × 25 ÷ 30 + 20 %";
    EXPECT_EQ(count(QStringLiteral("jkk_account_costs_doc"), QStringLiteral("contract_id = %1").arg(late->ContractId())), 0);

    // Reopened while they are still imported, the document takes them back.
    made.reset();
    d->Open();
    session->Commit();
    EXPECT_EQ(count(QStringLiteral("jkk_account_costs_doc"), QStringLiteral("jkk_costs_doc_id is not null")), 0);
    EXPECT_EQ(count(QStringLiteral("jkk_account_costs_doc")), 1) << "the parent stays";
}

} // namespace
