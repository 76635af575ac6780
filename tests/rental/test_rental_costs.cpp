// Building costs on Firebird: a cost line's total contains its VAT and its
// quantity is the area let in the month; choosing a building fills the
// document with its services; a cost-invoice line takes the month's unit
// price and the tenant's share, contract by contract, with VAT on top.
#include "rental_costs_fixture.h"

namespace {

using RentalCosts = rentfx::CostsTest;

// Follows one cost line through its setters. What is held fixed depends on the last value entered:
// a new VAT rate splits the same total again, while a new unit price rebuilds the total from the
// net sum upwards.
TEST_F(RentalCosts, ACostTotalContainsItsVatAndAUnitPriceGetsItOnTop)
{
    // 1 200 holds 20 % VAT: 1 200 × 20 ÷ 120 = 200, leaving 1 000 net, and 1 000 ÷ 250 = 4 a unit.
    std::unique_ptr<TpdJkkCostsDoc> d(costs(heat, 1200, 250));
    TpdJkkCostsLine *l = d->Line(0);
    EXPECT_DOUBLE_EQ(l->PsumNdsCurr(), 200);
    EXPECT_DOUBLE_EQ(l->PsumCurr(), 1000);
    EXPECT_DOUBLE_EQ(l->PCost(), 4);
    // The total stays 1 200; VAT is rounded to kopecks and the net sum is the remainder, so the
    // two still add up to the total.
    l->SetPercentNds(10);
    EXPECT_DOUBLE_EQ(l->PsumNdsCurr(), 109.09) << "1 200 × 10 ÷ 110";
    EXPECT_DOUBLE_EQ(l->PsumCurr(), 1090.91);
    // The net sum becomes 5 × 250 at the rate of 10 % set above, which outlives the price change.
    l->SetPCost(5);
    EXPECT_DOUBLE_EQ(l->PsumCurr(), 1250);
    EXPECT_DOUBLE_EQ(l->PsumNdsCurr(), 125) << "on top: 1 250 × 10 %";
    EXPECT_DOUBLE_EQ(l->PsumSNdsCurr(), 1375);
    // A zero quantity clears the unit price instead of dividing by it, and the net sum survives:
    // the document still totals 1 250 below.
    l->SetKol(0);
    EXPECT_DOUBLE_EQ(l->PCost(), 0) << "no quantity, no unit price";
    d->RecalcTotal();
    EXPECT_EQ(d->Info(), QStringLiteral("Отопление"));
    EXPECT_DOUBLE_EQ(d->PsumCurr(), 1250);

    // Choosing a month moves the date to its first day.
    d->Month()->SetName(QStringLiteral("Июнь"));
    EXPECT_DOUBLE_EQ(d->Dat(), date(1, 6));
    // Changing the year keeps the month chosen before it, so June stays.
    d->SetYear(2025);
    EXPECT_DOUBLE_EQ(d->Dat(), date(1, 6, 2025));
}

TEST_F(RentalCosts, ChoosingABuildingFillsTheLinesWithItsServicesAndTheirArea)
{
    // The order of offering is the order of the lines checked below: heating, water, bins.
    for (TObjectID s : {heat, water, bins})
        offer(house, s);
    const TObjectID other = building(QStringLiteral("ул. Лесная, 4"), 1);
    offer(other, water);
    // The update has no condition, so both buildings get the unit. It goes past the session's
    // objects, which is why the cache is cleared before the document reads them.
    exec(QStringLiteral("update jkk_building set ediz_id = %1").arg(m2));
    // 50 m² all April, 20 m² from the 16th: 50 + 20 × 15 ÷ 30 of heating.
    lease(50, date(1, 1), {heat, bins}, 3);
    // From the 16th to the 30th, both included, is 15 days of April's 30.
    lease(20, date(16, 4), {heat});
    session->ClearCache();

    TpdJkkCostsDoc d(session);
    d.SetProcessStatusID(TpdFlowDoc::psInWork);
    d.SetCurrencyId(rub);
    // The month is set before the building because the quantities are expected as soon as the
    // building is chosen, with no recalculation in between.
    d.SetDat(date(1, 4));
    d.SetJkkBuildingId(house);
    ASSERT_EQ(d.Lines()->Count(), 3);
    EXPECT_DOUBLE_EQ(d.Line(0)->Kol(), 60);
    EXPECT_DOUBLE_EQ(d.Line(1)->Kol(), 0) << "nobody takes water";
    EXPECT_DOUBLE_EQ(d.Line(2)->Kol(), 0) << "a service counted in pieces is not spread over the area";
    d.Save();
    session->Commit();
    EXPECT_EQ(count(QStringLiteral("jkk_costs_line")), 3);

    // No Save follows on purpose: choosing a building on a stored document is itself expected to
    // replace the stored lines, from three rows to one.
    d.SetJkkBuildingId(other);
    session->Commit();
    ASSERT_EQ(d.Lines()->Count(), 1);
    EXPECT_EQ(d.Line(0)->FinRabotyId(), water);
    EXPECT_EQ(count(QStringLiteral("jkk_costs_line")), 1) << "the old building's lines are gone";
}

TEST_F(RentalCosts, ACostInvoiceLineChargesTheTenantsShareWithVatOnTop)
{
    // The month's costs must exist before the invoice line is made, since the line takes its price
    // of 4 from them.
    std::unique_ptr<TpdJkkCostsDoc> april(costs(heat, 1200, 250));
    TpdJkkContractDoc *c = lease(50, date(1, 1), {heat});
    std::unique_ptr<TpdJkkAccountCostsDoc> d(invoice(c->ContractId()));
    TpdJkkAccountCostsLine *l = lineOf(d.get(), heat);
    l->SetNum(QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(l->Kol(), 50);
    EXPECT_DOUBLE_EQ(l->KolDay(), 30);
    EXPECT_DOUBLE_EQ(l->CostCurr(), 4);
    EXPECT_DOUBLE_EQ(l->PercentNds(), 20);
    EXPECT_DOUBLE_EQ(l->PsumCurr(), 200) << "50 × 30 × 4 ÷ 30";
    EXPECT_DOUBLE_EQ(l->PsumNdsCurr(), 40);
    EXPECT_DOUBLE_EQ(l->PsumSNdsCurr(), 240);
    // Half the days give half the charge: 50 × 15 × 4 ÷ 30 = 100, plus 20 of VAT.
    l->SetKolDay(15);
    EXPECT_DOUBLE_EQ(l->PsumCurr(), 100);
    EXPECT_DOUBLE_EQ(l->PsumSNdsCurr(), 120);
    // Carries the line's changed sums into the document's total, which is then saved and compared
    // after loading.
    d->CalcSums();
    EXPECT_DOUBLE_EQ(d->PsumSNdsCurr(), 120);
    d->Save();
    session->Commit();

    // Without this the second load could be answered from memory and would prove nothing about the
    // stored values.
    session->ClearCache();
    std::unique_ptr<TpdJkkAccountCostsDoc> back(TPDObject::CreateById<TpdJkkAccountCostsDoc>(session, d->GetID()));
    ASSERT_EQ(back->Lines()->Count(), 1);
    EXPECT_DOUBLE_EQ(back->Line(0)->KolDay(), 15);
    EXPECT_DOUBLE_EQ(back->Line(0)->PsumSNdsCurr(), 120);
    EXPECT_DOUBLE_EQ(back->PsumSNdsCurr(), 120);
    EXPECT_EQ(back->MonthDate(), QStringLiteral("04 Апрель"));
    // An invoice moves to the last day of the chosen month, unlike a cost document, which moves to
    // the first; the year here is a leap year.
    back->Month()->SetName(QStringLiteral("Февраль"));
    EXPECT_DOUBLE_EQ(back->AccDat(), date(29, 2));
}

TEST_F(RentalCosts, TwoContractsOfOneTenantAddTheirSharesContractByContract)
{
    std::unique_ptr<TpdJkkCostsDoc> april(costs(heat, 1200, 250));
    TpdJkkContractDoc *first = lease(50, date(1, 1), {heat});
    TpdJkkContractDoc *second = lease(20, date(16, 4), {heat});
    // Puts the second lease under the first one's contract, so that an invoice for that contract
    // covers both.
    second->SetContractId(first->ContractId());
    second->Save();
    std::unique_ptr<TpdJkkAccountCostsDoc> d(invoice(first->ContractId()));
    TpdJkkAccountCostsLine *l = lineOf(d.get(), heat);
    // The quantity is the plain sum of the areas; the shorter term of the second lease shows only
    // in the money.
    EXPECT_DOUBLE_EQ(l->Kol(), 70);
    EXPECT_DOUBLE_EQ(l->PsumCurr(), 240) << "(50 × 30 + 20 × 15) × 4 ÷ 30, not 70 × 45 × 4 ÷ 30";
    EXPECT_DOUBLE_EQ(l->PsumSNdsCurr(), 288);
}

TEST_F(RentalCosts, APieceServiceTakesTheContractsQuantityAndAMissingPriceKeepsTheLine)
{
    // 360 with VAT is 300 net, and 300 ÷ 10 gives the price of 30.
    std::unique_ptr<TpdJkkCostsDoc> april(costs(bins, 360, 10));
    TpdJkkContractDoc *c = lease(50, date(1, 1), {bins}, 3);
    std::unique_ptr<TpdJkkAccountCostsDoc> d(invoice(c->ContractId()));
    TpdJkkAccountCostsLine *l = lineOf(d.get(), bins);
    EXPECT_DOUBLE_EQ(l->Kol(), 3) << "the contract's quantity, whatever the area";
    EXPECT_DOUBLE_EQ(l->CostCurr(), 30);
    EXPECT_DOUBLE_EQ(l->PsumCurr(), 90);

    // No cost line of heating this month, and a cost document dated the
    // 2nd is not the month's: the lines keep what they had.
    std::unique_ptr<TpdJkkCostsDoc> late(costs(water, 1200, 250, 2));
    for (TObjectID s : {heat, water}) {
        SCOPED_TRACE(s);
        TpdJkkAccountCostsLine *none = lineOf(d.get(), s);
        EXPECT_DOUBLE_EQ(none->Kol(), 0);
        EXPECT_DOUBLE_EQ(none->CostCurr(), 0);
        EXPECT_DOUBLE_EQ(none->PsumSNdsCurr(), 0);
    }
}

TEST_F(RentalCosts, ReopeningTheCostDocumentDeletesItsInvoicesWhileTheyAreImported)
{
    std::unique_ptr<TpdJkkCostsDoc> d(costs(heat, 1200, 250));
    d->SetFlowProcessInID(process(QStringLiteral("JKK_COSTS")));
    d->Save();
    TpdJkkContractDoc *c = lease(50, date(1, 1), {heat});
    // Each invoice object dies with the call and only its stored row remains, so the identifier is
    // returned. The link to the cost document is what lets reopening find the invoice.
    auto makeInvoice = [&](qint64 Status) {
        std::unique_ptr<TpdJkkAccountCostsDoc> inv(invoice(c->ContractId()));
        inv->SetJkkCostsDocID(d->GetID());
        inv->SetProcessStatusID(Status);
        lineOf(inv.get(), heat);
        inv->Save();
        return inv->GetID();
    };
    makeInvoice(TpdFlowDoc::psImported);
    const TObjectID moved = makeInvoice(TpdFlowDoc::psClosed);
    ASSERT_TRUE(d->Close());
    session->Commit();

    // One invoice that has moved on blocks the whole reopening: the document stays closed and even
    // the imported invoice is kept.
    EXPECT_EQ(errorOf([&] { d->Open(); }),
              QStringLiteral("Возобновление работы невозможно.  Статус созданного счёта отличается не равен импортирован."));
    session->Commit();
    EXPECT_EQ(d->ProcessStatusID(), TpdFlowDoc::psClosed);
    EXPECT_EQ(count(QStringLiteral("jkk_account_costs_doc")), 2);

    // Puts the moved invoice back by SQL into a status that reopening accepts; the cache is
    // cleared so that Open sees the change.
    exec(QStringLiteral("update jkk_account_costs_doc set status = 5 where jkk_account_costs_doc_id = %1").arg(moved));
    session->Commit();
    session->ClearCache();
    d->Open();
    session->Commit();
    EXPECT_EQ(d->ProcessStatusID(), TpdFlowDoc::psInWork);
    EXPECT_EQ(count(QStringLiteral("jkk_account_costs_doc")), 0);
    // The lines must go together with their invoices, leaving no orphans.
    EXPECT_EQ(count(QStringLiteral("jkk_account_costs_line")), 0);
}

} // namespace
