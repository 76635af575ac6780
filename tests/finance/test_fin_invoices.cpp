// Received and issued invoices on Firebird: the direct and reverse line
// calculations in the invoice's currency, the lines read back, the
// counterparty found by code, the debt record a close opens and a reopen
// withdraws, the copy, the handover to settling documents and the lines an
// issued invoice takes from its pro-forma.
#include "error_of.h"
#include "fin_alloc_fixture.h"
#include "fin_pd_account.h"
#include "fin_pd_proforma.h"
#include "fin_pd_process_in.h"
#include "flow_pd_task.h"
#include "refbooks_constants.h"
#include "sprstd_pd_sequences.h"
#include "sys_tree.h"

namespace {

using finfx::AllocTest;

// Drives invoices through their whole life on the database: typing lines, saving, closing,
// reopening, copying and handing over. invoiceOf gives a saved invoice in work, line adds to it,
// and stored reads it back past the cache, so tests can tell what was written from what is merely
// in memory. The process behind the invoices is made once per test and kept in m_process; its task
// lets a close open a debt record, and its numerator gives a copy its number. onBalance supplies a
// pro-forma that already has a debt record, for the tests where an issued invoice takes over from
// it.
class Invoices : public AllocTest
{
protected:
    void TearDown() override
    {
        // The work date is held outside the fixture and the copy test changes it. Resetting it
        // here, not at the end of that test, also covers a test stopped early by a failed ASSERT.
        SetDateWork(0);
        AllocTest::TearDown();
    }

    // A process with a numerator of 2024.
    TObjectID numberedProcess(const QString &Kod)
    {
        // The numerators outlive the tests of the program.
        TpdSequences numerator(session);
        // Only a numerator not found is created, so its current value depends on which tests ran
        // before. A test must compare with the stored value and not with a fixed number.
        if (!numerator.LoadByKodValue(QStringLiteral("Счета ") + Kod)) {
            numerator.SetName(QStringLiteral("Счета ") + Kod);
            numerator.TypeObject()->SetValueIndex(TpdSequences::ptYear);
            numerator.SetDatBeg(dt::encodeDate(2024, 1, 1));
            numerator.SetDatEnd(dt::encodeDate(2024, 12, 31));
            numerator.Save();
        }
        TpdTask task(session);
        task.SetName(QStringLiteral("Счета"));
        task.Save();
        TpdFinProcessIn p(session);
        p.SetKod(Kod);
        p.SetName(QStringLiteral("Процесс ") + Kod);
        p.SetSequenceID(numerator.GetID());
        // Without a task a close is refused, as the NOTASK test shows, so each test that puts an
        // invoice on the balance relies on this line.
        p.SetTaskID(task.GetID());
        p.Save();
        return p.GetID();
    }

    template <class Doc> std::unique_ptr<Doc> invoiceOf(TObjectID Currency = 0)
    {
        auto d = std::make_unique<Doc>(session);
        // The process is created at the first call and reused afterwards, so several invoices of
        // one test share it and the code ACC is not inserted twice.
        d->SetFlowProcessInID(m_process ? m_process : (m_process = numberedProcess(QStringLiteral("ACC"))));
        d->SetProcessStatusID(TpdFlowDoc::psInWork);
        // A currency of 0 stands for roubles here; it does not make an invoice without a currency.
        d->SetCurrencyId(Currency ? Currency : rub);
        d->SetDat(day(3));
        d->SetNum(7);
        d->SetNumReg(QStringLiteral("СФ-7"));
        d->Save();
        return d;
    }

    template <class Doc> std::unique_ptr<Doc> stored(TObjectID ID)
    {
        // Without this the load could return the cached object, and a value that never reached the
        // database would pass unnoticed.
        session->ClearCache();
        return std::unique_ptr<Doc>(TPDObject::CreateById<Doc>(session, ID));
    }

    // The list creates the line and keeps it, so the pointer must not be deleted. The cast is to
    // the common base class and holds for either kind of line.
    TpdFinAccountLine *line(TpdFinAccount *D) { return static_cast<TpdFinAccountLine *>(D->AccountLineList()->New()); }

    TObjectID currencyWithDecimals(const QString &Kod, int Decimals)
    {
        TpdCurrency c(session);
        c.SetKod(Kod);
        c.SetRoundTo(Decimals);
        c.Save();
        return c.GetID();
    }

    // A pro-forma of the buyer on the balance: one line of 2 × 100 at 20 %.
    std::unique_ptr<TpdFinProforma> onBalance()
    {
        auto pf = std::make_unique<TpdFinProforma>(session);
        pf->SetFlowProcessInID(process(QStringLiteral("PF")));
        pf->SetProcessStatusID(TpdFlowDoc::psInWork);
        pf->SetCurrencyId(rub);
        pf->SetDat(day(2));
        pf->SetOrgId(buyer);
        pf->SetContractId(rubContract(QStringLiteral("П")));
        // The record has to agree with the line below: 2 × 100 = 200, plus 20 % = 40, gives 240,
        // negative on the debit side.
        pf->SetMoneyControlID(debt(tdkDebet, -240, buyer));
        auto *pl = static_cast<TpdFinProformaLine *>(pf->Lines()->New());
        pl->SetUslugaInfo(QStringLiteral("Уборка помещений"));
        pl->Sum()->SetNds(20);
        pl->Sum()->SetKol(2);
        pl->Sum()->SetPCost(100);
        pf->Save();
        session->Commit();
        return pf;
    }

    TObjectID m_process = 0;
};

struct Write
{
    // The name of a Qt property, so that a table row can say which setter is called and in what
    // order.
    const char *prop;
    double value;
};

struct LineCase
{
    const char *what;
    // Applied from first to last. Order is part of the case, because each setter may recalculate
    // the values written before it.
    std::vector<Write> writes;
    double kol, price, psum, nds, withNds;
};

// Shared by the direct, reverse and read-back tests, so all of them compare the same five values;
// C.writes is not used and may stay empty.
void expectLine(TpdFinAccountLine *L, const LineCase &C)
{
    EXPECT_DOUBLE_EQ(L->Kol(), C.kol) << C.what;
    EXPECT_DOUBLE_EQ(L->PriceInCur(), C.price) << C.what;
    EXPECT_DOUBLE_EQ(L->Psum(), C.psum) << C.what;
    EXPECT_DOUBLE_EQ(L->PsumNds(), C.nds) << C.what;
    EXPECT_DOUBLE_EQ(L->SumWithNDSInCur(), C.withNds) << C.what;
}

TEST_F(Invoices, DirectLinesFollowQuantityPriceRateAndAmountWithVat)
{
    // In the first case the net sum comes from the price as typed: 3 × 10.005 = 30.015, rounded to
    // 30.02, where the stored price would give 3 × 10.01 = 30.03. VAT is 20 % of 30.02 = 6.004, so
    // 6.00, and the total 36.02. In the third case the typed 130 leaves the net 100 alone and the
    // difference of 30 becomes VAT. In the last, the typed 11 leaves the total at 2 × 5 = 10.
    const std::vector<LineCase> cases = {
        {"quantity times price, rounded half away from zero, the price stored rounded",
         {{"RateNds", 20}, {"Kol", 3}, {"PriceInCur", 10.005}}, 3, 10.01, 30.02, 6.00, 36.02},
        {"a new rate", {{"Kol", 2}, {"PriceInCur", 50}, {"RateNds", 10}}, 2, 50, 100, 10, 110},
        {"typing the amount with VAT keeps the net sum", {{"RateNds", 20}, {"Kol", 1}, {"PriceInCur", 100},
                                                          {"SumWithNDSInCur", 130}}, 1, 100, 100, 30, 130},
        {"typing the VAT", {{"Kol", 1}, {"PriceInCur", 100}, {"PsumNds", 7.5}}, 1, 100, 100, 7.5, 107.5},
        {"a net sum alone changes nothing else", {{"Kol", 2}, {"PriceInCur", 5}, {"Psum", 11}}, 2, 5, 11, 0, 10},
    };
    // One invoice serves all cases, but each gets a new line, so no case starts from the values of
    // the one before.
    std::unique_ptr<TpdFinAccount> d = invoiceOf<TpdFinAccount>();
    for (const LineCase &c : cases) {
        TpdFinAccountLine *l = line(d.get());
        // setProperty returns false for a name the class does not declare, so a misspelt property
        // stops the test instead of leaving the line silently unchanged.
        for (const Write &w : c.writes)
            ASSERT_TRUE(l->setProperty(w.prop, w.value)) << w.prop;
        expectLine(l, c);
        EXPECT_TRUE(l->GetModified()) << c.what;
    }
}

TEST_F(Invoices, ReverseLinesFollowTheAmountWithVatInTheCurrencysDecimals)
{
    const TObjectID whole = currencyWithDecimals(QStringLiteral("BYR"), 0);
    struct Case
    {
        LineCase line;
        TObjectID currency;
    };
    // The amount with VAT leads here and the rest is worked back from it. 120 at 20 % splits into
    // 100 and 20; a quantity of 4 then gives a price of 100 / 4 = 25, and a typed VAT of 25 leaves
    // 120 - 25 = 95 net. Without decimals, 100 at 20 % is 83.33 net, rounded to 83, and the VAT
    // takes the remaining 17 so that the two still add up to 100.
    const std::vector<Case> cases = {
        {{"a first amount with VAT sets the quantity to 1", {{"RateNds", 20}, {"SumWithNDSInCur", 120}}, 1, 100, 100,
          20, 120},
         rub},
        {{"a net sum typed keeps the amount with VAT: price and VAT from it",
          {{"RateNds", 20}, {"SumWithNDSInCur", 120}, {"Psum", 90}}, 1, 90, 90, 20, 120},
         rub},
        {{"a quantity gives the price", {{"RateNds", 20}, {"SumWithNDSInCur", 120}, {"Kol", 4}}, 4, 25, 100, 20, 120},
         rub},
        {{"a new rate", {{"SumWithNDSInCur", 110}, {"RateNds", 10}}, 1, 100, 100, 10, 110}, rub},
        {{"the VAT typed gives the net sum", {{"RateNds", 20}, {"SumWithNDSInCur", 120}, {"PsumNds", 25}}, 1, 95, 95, 25,
          120},
         rub},
        {{"a currency without decimals rounds to whole units", {{"RateNds", 20}, {"SumWithNDSInCur", 100}}, 1, 83, 83,
          17, 100},
         whole},
    };
    for (const Case &c : cases) {
        // The currency sits on the invoice and decides how its lines round, so unlike in the
        // direct test each case needs an invoice of its own.
        std::unique_ptr<TpdFinAccountBy> d = invoiceOf<TpdFinAccountBy>(c.currency);
        auto *l = static_cast<TpdFinAccountLine *>(d->GetFinAccountLineList()->New());
        // Makes sure the received invoice's list creates lines of the reverse kind; with plain
        // lines the expectations below would test the wrong calculation.
        ASSERT_NE(qobject_cast<TpdFinAccountByLine *>(l), nullptr);
        for (const Write &w : c.line.writes)
            ASSERT_TRUE(l->setProperty(w.prop, w.value)) << w.prop;
        expectLine(l, c.line);
    }
}

TEST_F(Invoices, LinesReadBackDeriveTheirPriceAndAmountWithVat)
{
    std::unique_ptr<TpdFinAccount> direct = invoiceOf<TpdFinAccount>();
    TpdFinAccountLine *l = line(direct.get());
    l->SetRateNds(20);
    l->SetKol(3);
    l->SetPriceInCur(10.005);
    l->SetJobName(QStringLiteral("Ремонт"));
    direct->Save();
    std::unique_ptr<TpdFinAccountBy> reverse = invoiceOf<TpdFinAccountBy>();
    auto *r = static_cast<TpdFinAccountLine *>(reverse->AccountLineList()->New());
    r->SetRateNds(20);
    r->SetSumWithNDSInCur(120);
    r->SetKol(4);
    reverse->Save();
    session->Commit();

    std::unique_ptr<TpdFinAccount> d = stored<TpdFinAccount>(direct->GetID());
    ASSERT_EQ(d->AccountLineList()->Count(), 1);
    // Loaded values must match the typed ones. The price also agrees with the stored sum: 30.02 /
    // 3 = 10.0067, rounded to 10.01, and 30.02 + 6 = 36.02.
    expectLine(d->AccountLine(0), {"direct", {}, 3, 10.01, 30.02, 6, 36.02});
    EXPECT_EQ(d->AccountLine(0)->JobName(), QStringLiteral("Ремонт"));
    // Working out values while loading must not mark the line as changed, or merely opening an
    // invoice would look like an edit.
    EXPECT_FALSE(d->AccountLine(0)->GetModified());
    std::unique_ptr<TpdFinAccountBy> b = stored<TpdFinAccountBy>(reverse->GetID());
    ASSERT_EQ(b->AccountLineList()->Count(), 1);
    expectLine(b->AccountLine(0), {"reverse", {}, 4, 25, 100, 20, 120});
    d->CalcSums();
    EXPECT_DOUBLE_EQ(d->Psum(), 30.02);
    EXPECT_DOUBLE_EQ(d->PsumWithNds(), 36.02);
}

TEST_F(Invoices, ACounterpartyIsFoundByCodeAndAnUnknownCodeIsRefused)
{
    const TObjectID supplier = org(QStringLiteral("S1"), QStringLiteral("Поставщик"));
    std::unique_ptr<TpdFinAccount> d = invoiceOf<TpdFinAccount>();
    d->SetOrgFromKod(QStringLiteral("S1"));
    EXPECT_EQ(d->OrgFromId(), supplier);
    // The contract is set so that the failed lookups below have something to lose: a refusal must
    // come before any field is touched.
    d->SetContractId(rubContract(QStringLiteral("1")));

    EXPECT_EQ(errorOf([&] { d->SetOrgFromKod(QStringLiteral("X")); }),
              QStringLiteral("Организация с кодом 'X' не найдена!"));
    EXPECT_EQ(errorOf([&] { d->SetOrgToKod(QStringLiteral("Y")); }),
              QStringLiteral("Организация с кодом 'Y' не найдена!"));
    EXPECT_EQ(d->OrgFromId(), supplier) << "the invoice stays as it was";
    EXPECT_NE(d->ContractId(), 0);
    EXPECT_EQ(d->OrgToId(), 0);

    // A new counterparty drops the contract, even the contract's own party.
    d->SetOrgFromId(buyer);
    EXPECT_EQ(d->ContractId(), 0);
    d->SetContractId(rubContract(QStringLiteral("2")));
    // The contract is dropped when the receiving side changes too, not only the sending one.
    d->SetOrgToKod(QStringLiteral("OWN"));
    EXPECT_EQ(d->OrgToId(), own);
    EXPECT_EQ(d->ContractId(), 0);
    EXPECT_EQ(d->OrgCommonName(), d->OrgFromName()) << "the other side of the own organisation";
    EXPECT_NE(d->OrgCommonName(), d->OrgToName());

    // A name typed is looked up as a code; an empty one clears.
    d->SetOrgFromName(QStringLiteral("S1"));
    EXPECT_EQ(d->OrgFromId(), supplier);
    d->SetOrgFromName(QString());
    EXPECT_EQ(d->OrgFromId(), 0);
}

TEST_F(Invoices, ThePostingDateTakesTheRateOnlyWhileTheInvoiceHasNoLines)
{
    // The rate is 3.2 from day 1 and 3.5 from day 10. Posting on day 12 takes the latest earlier
    // one, 3.5; going back to day 5 would give 3.2, but by then the invoice has a line and its
    // rate must stay.
    rate(usd, 1, 3.2);
    rate(usd, 10, 3.5);
    std::unique_ptr<TpdFinAccount> d = invoiceOf<TpdFinAccount>(usd);
    d->SetDatWire(day(12));
    EXPECT_DOUBLE_EQ(d->Course(), 3.5);
    line(d.get())->SetPsum(10);
    d->SetDatWire(day(5));
    EXPECT_DOUBLE_EQ(d->Course(), 3.5);
}

TEST_F(Invoices, CloseOpensTheDebtRecordAndCountsTheContractOnceReopenWithdrawsIt)
{
    struct Case
    {
        const char *what;
        bool issued;
        int side;
        double amount;
    };
    // The same line of 100 plus 20 % VAT gives 120 both ways. Only the side and the sign differ:
    // credit and positive for a received invoice, debit and negative for an issued one.
    for (const Case &c : {Case{"received", false, TypeDKToInt(tdkCredit), 120},
                          Case{"issued", true, TypeDKToInt(tdkDebet), -120}}) {
        // Each case has its own contract, so the invoiced total starts from zero and 120 proves a
        // single count.
        const TObjectID contract = rubContract(QString::fromLatin1(c.what));
        std::unique_ptr<TpdFinAccount> d =
            c.issued ? std::unique_ptr<TpdFinAccount>(invoiceOf<TpdFinAccountSale>()) : invoiceOf<TpdFinAccount>();
        // The buyer stands on the side that is the counterparty for this kind of invoice: the
        // receiver of an issued one, the sender of a received one. The record's OrgID must find it
        // on either.
        if (c.issued)
            d->SetOrgToId(buyer);
        else
            d->SetOrgFromId(buyer);
        d->SetContractId(contract);
        TpdFinAccountLine *l = line(d.get());
        l->SetRateNds(20);
        l->SetKol(1);
        l->SetPriceInCur(100);
        d->CalcSums();
        d->Save();
        ASSERT_TRUE(d->Close()) << c.what;
        session->Commit();

        std::unique_ptr<TpdFinAccount> closed = stored<TpdFinAccount>(d->GetID());
        ASSERT_NE(closed->MoneyControlID(), 0) << c.what;
        std::unique_ptr<TpdMoneyControl> r = record(closed->MoneyControlID());
        EXPECT_DOUBLE_EQ(r->PsumAccount(), c.amount) << c.what;
        EXPECT_EQ(r->TypeDKFull(), c.side) << c.what;
        EXPECT_EQ(r->OrgID(), buyer) << c.what;
        EXPECT_EQ(r->IdAccount(), d->GetID()) << c.what;
        // The contract's total is positive for both kinds, unlike the signed amount in the debt
        // record.
        EXPECT_DOUBLE_EQ(invoiced(contract), 120) << c.what << ": counted once";

        // Reopening undoes every effect of the close: the link on the invoice, the record itself
        // and the amount counted on the contract.
        d->Open();
        session->Commit();
        EXPECT_EQ(stored<TpdFinAccount>(d->GetID())->MoneyControlID(), 0) << c.what;
        EXPECT_EQ(count(QStringLiteral("money_control"), QStringLiteral("id_account = %1").arg(d->GetID())), 0);
        EXPECT_DOUBLE_EQ(invoiced(contract), 0) << c.what;
        EXPECT_EQ(d->ProcessStatusID(), TpdFlowDoc::psInWork);
    }
}

TEST_F(Invoices, AnInvoiceThatWasPaidCannotBeReopened)
{
    std::unique_ptr<TpdFinAccountSale> d = invoiceOf<TpdFinAccountSale>();
    d->SetOrgToId(buyer);
    // Entered on the invoice directly, without lines, which is enough for a close to open a record
    // of -100.
    d->SetPsum(100);
    d->Save();
    ASSERT_TRUE(d->Close());
    const TObjectID id = d->MoneyControlID();
    pay(id, 50, 0, 4, -100);
    session->Commit();

    EXPECT_EQ(errorOf([&] { d->Open(); }),
              QStringLiteral("По счёту была оплата. Возобновить работу с документом невозможно"));
    // The rollback comes first, so the checks below compare the object in memory and the committed
    // rows: the refused reopen must have cleared the link in neither.
    session->Rollback();
    EXPECT_EQ(d->MoneyControlID(), id);
    EXPECT_EQ(stored<TpdFinAccountSale>(d->GetID())->MoneyControlID(), id);
    EXPECT_EQ(count(QStringLiteral("money_control"), QStringLiteral("money_control_id = %1").arg(id)), 1);
}

TEST_F(Invoices, ACopyIsNewInWorkWithItsOwnNumberAndTheSourcesLines)
{
    // The copy's date is expected to be the work date, day 20, while the source is dated day 3, so
    // a date carried over by mistake would show.
    SetDateWork(day(20));
    std::unique_ptr<TpdFinAccount> source = invoiceOf<TpdFinAccount>();
    source->SetOrgFromId(buyer);
    source->SetBlankSeries(QStringLiteral("АА"));
    source->SetBlankNum(QStringLiteral("123"));
    source->SetDatWire(day(4));
    for (double price : {10.0, 20.0}) {
        TpdFinAccountLine *l = line(source.get());
        l->SetKol(2);
        l->SetPriceInCur(price);
    }
    source->CalcSums();
    source->Save();
    // The source is closed on purpose. It then has a status and a debt record that the copy must
    // not inherit.
    ASSERT_TRUE(source->Close());
    session->Commit();

    TpdFinAccount copy(session);
    copy.AssignAsNew(source.get());
    copy.Save();
    session->Commit();

    std::unique_ptr<TpdFinAccount> c = stored<TpdFinAccount>(copy.GetID());
    EXPECT_NE(c->GetID(), source->GetID());
    EXPECT_EQ(c->ProcessStatusID(), TpdFlowDoc::psInWork);
    // Read from the numerator's row because that row is shared with other tests and its value is
    // not known beforehand.
    EXPECT_DOUBLE_EQ(c->Num(), value(QStringLiteral("select fvalue from sequences where name = 'Счета ACC'")).toDouble())
        << "the numerator's next";
    EXPECT_NE(c->Num(), source->Num());
    EXPECT_EQ(c->MoneyControlID(), 0);
    // The blank's number belongs to one paper and is cleared, while its series is kept; the
    // posting date starts empty as well.
    EXPECT_EQ(c->BlankNum(), QString());
    EXPECT_EQ(c->BlankSeries(), QStringLiteral("АА"));
    EXPECT_DOUBLE_EQ(c->DatWire(), 0);
    EXPECT_DOUBLE_EQ(c->Dat(), day(20));
    EXPECT_EQ(c->OrgFromId(), buyer);
    ASSERT_EQ(c->AccountLineList()->Count(), 2);
    // Two units at 10 and two at 20 make 60, so both lines arrived with quantity and price.
    EXPECT_DOUBLE_EQ(SumLinesPsum(c->AccountLineList()), 60);
    EXPECT_EQ(count(QStringLiteral("fin_account_line"), QStringLiteral("acc_id = %1").arg(source->GetID())), 2)
        << "the source keeps its lines";
    EXPECT_EQ(count(QStringLiteral("money_control")), 1) << "only the source's record";
}

TEST_F(Invoices, TheHandoverCarriesTheInvoicesValues)
{
    const TObjectID parent = rubContract(QStringLiteral("Р"));
    TpdContract child(session);
    child.InitNew(QVariant());
    // The invoices use the child contract, so the handover can be seen to pass on the parent's ID
    // instead of the contract's own.
    child.SetParentId(parent);
    child.SetOrgKontrID(buyer);
    child.SetCurrencyID(rub);
    child.Save();
    for (bool issued : {false, true}) {
        std::unique_ptr<TpdFinAccount> d =
            issued ? std::unique_ptr<TpdFinAccount>(invoiceOf<TpdFinAccountSale>()) : invoiceOf<TpdFinAccount>();
        // Sender and receiver swap with the kind of invoice, while the buyer stays the
        // counterparty expected below.
        d->SetOrgFromId(issued ? own : buyer);
        d->SetOrgToId(issued ? buyer : own);
        d->SetContractId(child.GetID());
        d->SetPsum(250);
        // The record is made by hand, so the handover is tested without a close. Its amount is
        // -250, whereas the handover must show the positive 250 of the invoice.
        d->SetMoneyControlID(debt(tdkDebet, -250, buyer));
        d->Save();
        // The caller owns the object that CreatePutDoc returns.
        std::unique_ptr<TPutDoc> p(d->CreatePutDoc());
        EXPECT_EQ(p->ProcessInID(), m_process);
        EXPECT_EQ(p->OrgID(), buyer) << "the counterparty of either kind";
        EXPECT_EQ(p->ContractParentID(), parent);
        EXPECT_DOUBLE_EQ(p->Dat(), day(3));
        EXPECT_EQ(p->NumReg(), QStringLiteral("СФ-7"));
        EXPECT_EQ(p->CurrencyID(), rub);
        EXPECT_EQ(p->InvoiceID(), d->GetID());
        EXPECT_DOUBLE_EQ(p->InvoiceSum(), 250);
        EXPECT_EQ(p->MoneyControlID(), d->MoneyControlID());
        // Values filled in by the handover do not count as edits, so an untouched document is not
        // taken for a changed one.
        EXPECT_FALSE(p->GetModified());
    }
}

TEST_F(Invoices, AnIssuedInvoiceTakesTheProformasLinesOnlyWhenItHasNone)
{
    std::unique_ptr<TpdFinProforma> proforma = onBalance();
    TpdFinProforma &pf = *proforma;

    std::unique_ptr<TpdFinAccountSale> d = invoiceOf<TpdFinAccountSale>();
    // Choosing the pro-forma copies its debt record and contract at once; the lines come only with
    // FillFromProforma.
    d->SetProformaId(pf.GetID());
    EXPECT_EQ(d->MoneyControlID(), pf.MoneyControlID());
    EXPECT_EQ(d->ContractId(), pf.ContractId());
    // Saved before the filling, which is given the invoice's ID and so works on the stored invoice
    // with its link to the pro-forma.
    d->Save();
    d->FillFromProforma(d->GetID());
    session->Commit();

    std::unique_ptr<TpdFinAccountSale> s = stored<TpdFinAccountSale>(d->GetID());
    ASSERT_EQ(s->AccountLineList()->Count(), 1);
    TpdFinAccountLine *l = s->AccountLine(0);
    EXPECT_EQ(l->JobName(), QStringLiteral("Уборка помещений"));
    expectLine(l, {"from the pro-forma", {}, 2, 100, 200, 40, 240});
    EXPECT_DOUBLE_EQ(l->RateNds(), 20);

    // A second call must not double the lines, so filling can be repeated without harm.
    s->FillFromProforma(s->GetID());
    session->Commit();
    EXPECT_EQ(count(QStringLiteral("fin_account_line"), QStringLiteral("acc_id = %1").arg(d->GetID())), 1)
        << "an invoice with lines takes nothing";

    // Clearing the name takes away everything the pro-forma had brought, the debt record and the
    // contract included.
    s->SetProformaName(QString());
    EXPECT_EQ(s->ProformaId(), 0);
    EXPECT_EQ(s->MoneyControlID(), 0);
    EXPECT_EQ(s->ContractId(), 0);
}

TEST_F(Invoices, TheExportListTakesQueuedAndExportedInvoicesOfThePostingDates)
{
    struct Row
    {
        int status, wire;
        bool listed;
    };
    // The queued invoice of day 5 and the exported one of day 10 sit exactly on the bounds, which
    // shows that both ends count. Day 6 lies inside but is closed, and days 4 and 11 fall just
    // outside with a status that would fit.
    const std::vector<Row> rows = {{TpdFlowDoc::psQueued, 5, true}, {TpdFlowDoc::psExported, 10, true},
                                   {TpdFlowDoc::psClosed, 6, false}, {TpdFlowDoc::psQueued, 11, false},
                                   {TpdFlowDoc::psExported, 4, false}};
    QList<TObjectID> expected;
    for (const Row &r : rows) {
        std::unique_ptr<TpdFinAccount> d = invoiceOf<TpdFinAccount>();
        d->SetProcessStatusID(r.status);
        d->SetDatWire(day(r.wire));
        d->Save();
        if (r.listed)
            expected << d->GetID();
    }
    std::unique_ptr<TpdFinAccountList> l(TpdFinAccountList::CreateForExport(session, day(5), day(10)));
    QList<TObjectID> got;
    for (int i = 0; i < l->Count(); ++i)
        got << l->Items(i)->GetID();
    // The query's order is not part of the test, so the IDs are sorted; expected is already in
    // order of creation.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected);
}

TEST_F(Invoices, AnIssuedInvoiceOfAProformaIsPutOnTheBalanceUnderTheProformasRecord)
{
    std::unique_ptr<TpdFinProforma> pf = onBalance();
    std::unique_ptr<TpdFinAccountSale> d = invoiceOf<TpdFinAccountSale>();
    d->SetOrgToId(buyer);
    d->SetProformaId(pf->GetID());
    d->SetRem(QStringLiteral("По проформе"));
    d->Save();
    d->FillFromProforma(d->GetID());
    // The totals are taken again after the filling, because the close builds the record's amount
    // of -240 from them.
    d->CalcSums();
    d->Save();
    ASSERT_TRUE(d->Close());
    session->Commit();

    // Until the close the invoice carried the pro-forma's record, so a different ID shows that it
    // now has one of its own.
    ASSERT_NE(d->MoneyControlID(), pf->MoneyControlID());
    // This local name hides the fixture's own organisation for the rest of the test.
    std::unique_ptr<TpdMoneyControl> own = record(d->MoneyControlID());
    EXPECT_EQ(own->ParentID(), pf->MoneyControlID());
    EXPECT_DOUBLE_EQ(own->PsumAccount(), -240);
    EXPECT_EQ(own->NumDoc(), QStringLiteral("СФ-7"));
    EXPECT_EQ(own->Info(), QStringLiteral("По проформе"));
    EXPECT_DOUBLE_EQ(record(pf->MoneyControlID())->PsumAccount(), -240) << "the pro-forma's record stays as it was";

    // Reopening removes only the invoice's record. The pro-forma's has to survive, since that debt
    // was on the balance before the invoice.
    d->Open();
    session->Commit();
    EXPECT_EQ(count(QStringLiteral("money_control"), QStringLiteral("money_control_id = %1").arg(own->GetID())), 0);
    EXPECT_EQ(count(QStringLiteral("money_control"), QStringLiteral("money_control_id = %1").arg(pf->MoneyControlID())), 1);
}

TEST_F(Invoices, AProcessWithoutTaskCannotPutAnInvoiceOnTheBalance)
{
    std::unique_ptr<TpdFinAccount> d = invoiceOf<TpdFinAccount>();
    // Replaces the process from invoiceOf, which has a task, by one without. The error text
    // carries the process's name, so the user can tell which one to set up.
    d->SetFlowProcessInID(process(QStringLiteral("NOTASK")));
    d->SetOrgFromId(buyer);
    d->SetPsum(10);
    d->Save();
    EXPECT_EQ(errorOf([&] { d->Close(); }), QStringLiteral("Не определена задача в Процесс NOTASK"));
    EXPECT_EQ(d->MoneyControlID(), 0);
    // The refusal must come before anything is written, so no record may remain.
    EXPECT_EQ(count(QStringLiteral("money_control")), 0);
}

TEST_F(Invoices, TheInvoicesArticleReachesItsLinesAndIsFoundByCode)
{
    const TObjectID rent = article(QStringLiteral("01")), repair = article(QStringLiteral("02"));
    std::unique_ptr<TpdFinAccount> d = invoiceOf<TpdFinAccount>();
    d->SetFinArticleID(rent);
    TpdFinAccountLine *l = line(d.get());
    EXPECT_EQ(l->FinArticleId(), rent) << "a new line takes the invoice's article";
    l->SetPsum(5);
    d->Save();
    session->Commit();

    std::unique_ptr<TpdFinAccount> s = stored<TpdFinAccount>(d->GetID());
    ASSERT_EQ(s->AccountLineList()->Count(), 1);
    s->SetFinArticleShortName(QStringLiteral("02"));
    EXPECT_EQ(s->FinArticleID(), repair);
    // The code above has already set repair. Going to rent and back makes the next line a real
    // change, whose effect on the stored lines is then read with no Save in between.
    s->SetFinArticleID(rent);
    s->SetFinArticleID(repair);
    EXPECT_EQ(value(QStringLiteral("select fin_article_id from fin_account_line where acc_id = %1").arg(d->GetID()))
                  .toLongLong(),
              repair)
        << "the lines are saved at once";
    s->SetCurrencyKod(QStringLiteral("USD"));
    EXPECT_EQ(s->CurrencyId(), usd);
    s->SetCurrencyKod(QString());
    EXPECT_EQ(s->CurrencyId(), 0);
}

TEST_F(Invoices, TheListOfThePeriodTakesTheConditionOfATreeNode)
{
    TpdTree node(session);
    node.SetParentID(-1);
    node.SetNum(9101);
    node.SetName(QStringLiteral("Счета"));
    node.Save();
    const TObjectID inNode = process(QStringLiteral("NODE")), elsewhere = process(QStringLiteral("ELSE"));
    // The process is tied to the tree node directly in its table; the filter goes by the process's
    // node, not by anything on the invoice.
    exec(QStringLiteral("update flow_process_in set tree_id = %1 where ID = %2").arg(node.GetID()).arg(inNode));
    struct Row
    {
        TObjectID process;
        int day;
        bool listed;
    };
    QList<TObjectID> expected;
    // Only the first row meets both conditions. The second fails on the node alone, the third on
    // the period alone, as day 25 lies after day 20, so neither filter can stand in for the other.
    for (const Row &r : {Row{inNode, 5, true}, Row{elsewhere, 5, false}, Row{inNode, 25, false}}) {
        std::unique_ptr<TpdFinAccount> d = invoiceOf<TpdFinAccount>();
        d->SetFlowProcessInID(r.process);
        d->SetDat(day(r.day));
        d->Save();
        if (r.listed)
            expected << d->GetID();
    }
    // The work period is held outside the session, so it is put back to 0, 0 as soon as the list
    // and the bounds have been checked.
    ASSERT_TRUE(SetWorkPeriod(day(1), day(20)));
    QString condition;
    TpdFinAccount::TreeFilter(session, condition, node.GetID());
    // TreeFilter's text continues an existing condition, which is why the always true 0=0 stands
    // before it.
    std::unique_ptr<TpdFinAccountList> l(TpdFinAccountList::CreateInPeriod(session, QStringLiteral("0=0") + condition));
    // The last day of the period still belongs to it.
    EXPECT_TRUE(TpdFinAccount::IsInWorkPeriod(nullptr, day(20)));
    EXPECT_FALSE(TpdFinAccount::IsInWorkPeriod(nullptr, day(25)));
    SetWorkPeriod(0, 0);
    QList<TObjectID> got;
    for (int i = 0; i < l->Count(); ++i)
        got << l->Items(i)->GetID();
    EXPECT_EQ(got, expected);
}

} // namespace
