// Penalty documents on Firebird: the penalty of an invoice as of the work
// date, the rests and late payments charged line by line with each debt
// record's end date moving forward and back, the debt a closed claim raises
// and withdraws, and the scripts that pick what is charged.
#include "fin_alloc_fixture.h"
#include "fin_pd_money_fine_doc.h"
#include "flow_pd_task.h"
#include "fw_quiet_errors.h"
#include "refbooks_constants.h"

namespace {

using finfx::AllocTest;

// Tests how penalties are worked out, charged to debts and turned into a debt of their own.
// fineDebt() stores a debt with a rate and fineDoc() a document; ChargeRests or ChargePayments
// then adds the lines, and stored() reloads the result past the cache. The end date on each debt
// record ties the documents together: charging rests moves it to the document's date, and deleting
// the charge puts back the earlier value, so charges can be undone only from newest to oldest. The
// work date is global and is reset after every test.
class Penalty : public AllocTest
{
protected:
    void TearDown() override
    {
        // The invoice test moves the work date and does not reset it, so without this the later
        // tests would run on its last day.
        SetDateWork(0);
        AllocTest::TearDown();
    }

    // A debt of the buyer invoiced on day 1 with a daily rate and a ceiling,
    // charged up to FineEnd (0: never), of which Paid came in on day 2.
    TObjectID fineDebt(double Amount, double Fine, double FineMax = 0, int FineEnd = 0, double Paid = 0,
                       TObjectID Org = 0)
    {
        // A debt owed to us is stored as a negative amount, which is why the rests checked below
        // are negative too, -1000 for a debt of 1000.
        const TObjectID id = debt(tdkDebet, -Amount, Org ? Org : buyer);
        std::unique_ptr<TpdMoneyControl> r = record(id);
        r->SetFine(Fine);
        r->SetFineMax(FineMax);
        // 0 stands for a record that was never charged and must not go through day(), which would
        // turn it into a real date.
        r->SetFineDatEnd(FineEnd ? day(FineEnd) : 0);
        r->Save();
        if (Paid != 0)
            pay(id, Paid, 0, 2, -Amount);
        return id;
    }

    // The day serves as both date and number, so a document of day 11 also has the number 11. The
    // document is saved because charging and closing work on a stored one.
    std::unique_ptr<TpdFinMoneyFineDoc> fineDoc(int Day, TObjectID Org = 0)
    {
        auto d = std::make_unique<TpdFinMoneyFineDoc>(session);
        d->SetFlowProcessInID(m_process);
        d->SetProcessStatusID(TpdFlowDoc::psInWork);
        d->SetOrgId(Org ? Org : buyer);
        d->SetCurrencyId(rub);
        d->SetDat(day(Day));
        d->SetNum(Day);
        d->Save();
        return d;
    }

    std::unique_ptr<TpdFinMoneyFineDoc> stored(TObjectID ID)
    {
        // Without clearing the cache the load could return values held in memory instead of what
        // was written.
        session->ClearCache();
        return std::unique_ptr<TpdFinMoneyFineDoc>(TPDObject::CreateById<TpdFinMoneyFineDoc>(session, ID));
    }

    // The tests that close a document assign this process to m_process before their first
    // fineDoc() call, since the document takes it over at creation.
    TObjectID processWithTask()
    {
        TpdTask t(session);
        t.SetName(QStringLiteral("Пени"));
        t.Save();
        return process(QStringLiteral("FINE"), t.GetID());
    }

    // Stays 0, meaning no process, in the tests that only charge or delete.
    TObjectID m_process = 0;
};

TEST_F(Penalty, InvoicePenaltyRunsFromItsStartDateUpToTheCeiling)
{
    TpdFinMoneyFineDoc d(session);
    d.SetCurrencyId(rub);
    // The base is what remains unpaid, 1200 - 200 = 1000, so a rate of 0.5 makes 5 a day.
    d.SetPsumInvoice(1200);
    d.SetPsumOpl(200);
    d.SetFineDat(day(10));
    struct Case
    {
        const char *what;
        int workDay;
        double fine, fineMax, expected;
    };
    // Days are counted from day 10, which itself costs nothing. Work day 30 gives 20 days, 1000 x
    // 0.5 % x 20 = 100, just at the 10 % ceiling. Work day 31 gives 21 days, 105 without a ceiling
    // and 100 with it. 0.3333 % for one day is 3.333, rounded to 3.33.
    const Case cases[] = {
        {"before the start", 9, 0.5, 0, 0},
        {"on the start day", 10, 0.5, 0, 0},
        {"one day later: base x rate / 100", 11, 0.5, 0, 5},
        {"rounded to the currency", 11, 0.3333, 0, 3.33},
        {"twenty days without a ceiling", 30, 0.5, 0, 100},
        {"twenty days under a ceiling of 10 %", 30, 0.5, 10, 100},
        {"thirty days stop at 10 % of 1,000", 31, 0.5, 10, 100},
        {"thirty days without a ceiling", 31, 0.5, 0, 105},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The calculation runs up to the work date, not to a date of the document, so each case
        // has to set it before reading the result.
        ASSERT_TRUE(SetDateWork(day(c.workDay)));
        d.SetFine(c.fine);
        d.SetFineMax(c.fineMax);
        EXPECT_DOUBLE_EQ(d.PSumFineCalc(), c.expected);
    }
    // The ceiling is a percent: kept to 6 decimals, not to the currency's 2.
    d.SetFineMax(0.123456);
    EXPECT_DOUBLE_EQ(d.FineMax(), 0.123456);
}

TEST_F(Penalty, RestsAreChargedOnWhatIsStillOwedFromTheLastChargedDay)
{
    const TObjectID never = fineDebt(1000, 0.1);               // from the invoice date, day 1
    const TObjectID partly = fineDebt(500, 0.2, 0, 6, 200);    // 300 owed since day 6
    const TObjectID capped = fineDebt(2000, 1, 2);             // 1 % a day, at most 2 % = 40
    const TObjectID overpaid = fineDebt(100, 0.5, 0, 0, 150);  // nothing owed
    const TObjectID noRate = fineDebt(800, 0);
    const TObjectID other = fineDebt(700, 0.1, 0, 0, 0, org(QStringLiteral("B2")));
    session->Commit();

    std::unique_ptr<TpdFinMoneyFineDoc> d = fineDoc(11);
    // Three of the six debts qualify: the others are overpaid, have no rate or belong to another
    // counterparty.
    EXPECT_EQ(d->ChargeRests(), 3);
    struct Expect
    {
        TObjectID record;
        double days, fine, cap, rest, begin;
    };
    // The begin column holds the end date the record had before the charge, not the day the count
    // started: it is 0 for a debt never charged, although its ten days run from the invoice on day
    // 1.
    const Expect expected[] = {
        {never, 10, 10, 0, -1000, 0},        // 1000 x 0.1 % x 10
        {partly, 5, 3, 0, -300, day(6)},     // 300 x 0.2 % x 5
        {capped, 10, 40, 40, -2000, 0},      // 200 capped at 40
    };
    std::unique_ptr<TpdFinMoneyFineDoc> s = stored(d->GetID());
    ASSERT_EQ(s->Lines()->Count(), 3);
    for (const Expect &e : expected) {
        SCOPED_TRACE(testing::Message() << "record " << e.record);
        // The line is looked up by its debt record, so the test does not depend on the order in
        // which lines were created.
        TpdFinMoneyFineLine *l = nullptr;
        for (int i = 0; i < s->Lines()->Count(); ++i)
            if (s->Line(i)->MoneyControlId() == e.record)
                l = s->Line(i);
        ASSERT_NE(l, nullptr);
        EXPECT_DOUBLE_EQ(l->FineDay(), e.days);
        EXPECT_DOUBLE_EQ(l->PsumFine(), e.fine);
        EXPECT_DOUBLE_EQ(l->PsumFineMax(), e.cap);
        EXPECT_DOUBLE_EQ(l->PsumRest(), e.rest);
        EXPECT_DOUBLE_EQ(l->DatFineBeg(), e.begin);
        EXPECT_EQ(l->CurrencyId(), rub);
        EXPECT_DOUBLE_EQ(record(e.record)->FineDatEnd(), day(11)) << "charged up to the document's date";
    }
    // The document's total is the sum of its lines, 10 + 3 + 40.
    EXPECT_DOUBLE_EQ(s->PsumFine(), 53);
    for (TObjectID untouched : {overpaid, noRate, other})
        EXPECT_DOUBLE_EQ(record(untouched)->FineDatEnd(), 0);

    // The same day again charges nothing twice.
    EXPECT_EQ(d->ChargeRests(), 0);
    EXPECT_EQ(stored(d->GetID())->Lines()->Count(), 3);
}

TEST_F(Penalty, OnlyTheNewestChargeOfARecordCanBeTakenBack)
{
    const TObjectID r = fineDebt(1000, 0.1);
    session->Commit();
    // Both documents exist before either is charged; the order of the two calls below makes day 11
    // the start of the second charge.
    std::unique_ptr<TpdFinMoneyFineDoc> older = fineDoc(11), newer = fineDoc(21);
    ASSERT_EQ(older->ChargeRests(), 1);
    ASSERT_EQ(newer->ChargeRests(), 1);
    std::unique_ptr<TpdFinMoneyFineDoc> n = stored(newer->GetID());
    EXPECT_DOUBLE_EQ(n->Line(0)->DatFineBeg(), day(11));
    EXPECT_DOUBLE_EQ(n->Line(0)->PsumFine(), 10) << "ten days from the older charge";
    session->Commit();

    std::unique_ptr<TpdFinMoneyFineDoc> o = stored(older->GetID());
    // The same refusal meets the line and the whole document, because the record has moved on to
    // day 21 through the newer charge.
    EXPECT_EQ(errorOf([&] { o->Line(0)->Delete(); }), QStringLiteral("Удаление невозможно. Есть более новый документ пени."));
    EXPECT_EQ(errorOf([&] { o->Delete(); }), QStringLiteral("Удаление невозможно. Есть более новый документ пени."));
    EXPECT_EQ(count(QStringLiteral("fin_money_fine_line")), 2) << "nothing was deleted";
    EXPECT_EQ(count(QStringLiteral("fin_money_fine_doc")), 2);
    EXPECT_DOUBLE_EQ(record(r)->FineDatEnd(), day(21));

    // The newest document goes with its line and rewinds the record; then the older one can go.
    stored(newer->GetID())->Delete();
    // The date returns to day 11, the begin stored in the deleted line, and the next deletion
    // returns it to 0, never charged.
    EXPECT_DOUBLE_EQ(record(r)->FineDatEnd(), day(11));
    stored(older->GetID())->Delete();
    EXPECT_DOUBLE_EQ(record(r)->FineDatEnd(), 0);
    EXPECT_EQ(count(QStringLiteral("fin_money_fine_line")), 0);
    EXPECT_EQ(count(QStringLiteral("fin_money_fine_doc")), 0);
}

TEST_F(Penalty, ClaimRaisesTheCounterpartysDebtAndReopeningWithdrawsIt)
{
    // Must come before fineDoc(), which copies the process into the document.
    m_process = processWithTask();
    fineDebt(1000, 0.1);
    session->Commit();
    std::unique_ptr<TpdFinMoneyFineDoc> d = fineDoc(11);
    ASSERT_EQ(d->ChargeRests(), 1);
    // Closing is what raises the debt; charging alone leaves the document without one.
    ASSERT_TRUE(d->Close());
    ASSERT_NE(d->MoneyControlId(), 0);
    std::unique_ptr<TpdMoneyControl> claim = record(d->MoneyControlId());
    // The claim is a debt like any other: negative, 1000 x 0.1 % x 10 = 10, with the document's
    // date and number. Its account ID leads back to the document.
    EXPECT_DOUBLE_EQ(claim->PsumAccount(), -10);
    EXPECT_EQ(claim->TypeDK(), tdkDebet);
    EXPECT_EQ(claim->OrgID(), buyer);
    EXPECT_DOUBLE_EQ(claim->DatInvoice(), day(11));
    EXPECT_EQ(claim->NumDoc(), QStringLiteral("11"));
    EXPECT_EQ(claim->Info(), QStringLiteral("Процесс FINE"));
    EXPECT_EQ(claim->IdAccount(), d->GetID());

    // Paid: the claim stays, and so does the document.
    const TObjectID claimID = d->MoneyControlId();
    // The payment covers the whole 10, and from here on the claim can no longer be withdrawn.
    pay(claimID, 10, 0, 12, -10);
    session->Commit();
    std::unique_ptr<TpdFinMoneyFineDoc> s = stored(d->GetID());
    EXPECT_EQ(errorOf([&] { s->Open(); }), QStringLiteral("Возобновление работы невозможно."));
    // Reloaded because the failed call may have changed the object; the stored row must still show
    // the closed document with its claim and amount.
    s = stored(d->GetID());
    EXPECT_EQ(s->MoneyControlId(), claimID);
    EXPECT_DOUBLE_EQ(s->PsumFine(), 10);
    EXPECT_EQ(s->ProcessStatusID(), qint64(TpdFlowDoc::psClosed));
    EXPECT_EQ(count(QStringLiteral("money_control"), QStringLiteral("money_control_id = ") + QString::number(claimID)), 1);

    // Unpaid: reopening withdraws the claim.
    exec(QStringLiteral("delete from fin_money_doc_contract where money_control_id = ") + QString::number(claimID));
    session->Commit();
    // The payment was removed by SQL, so the document is loaded afresh before the second attempt.
    s = stored(d->GetID());
    s->Open();
    s = stored(d->GetID());
    EXPECT_EQ(s->ProcessStatusID(), qint64(TpdFlowDoc::psInWork));
    EXPECT_EQ(s->MoneyControlId(), 0);
    // Reopening clears both the link and the document's penalty amount, not just the debt record.
    EXPECT_DOUBLE_EQ(s->PsumFine(), 0);
    EXPECT_EQ(count(QStringLiteral("money_control"), QStringLiteral("money_control_id = ") + QString::number(claimID)), 0);
}

TEST_F(Penalty, OnlyAClaimRaisesADebtAndItNeedsANumberAndDate)
{
    m_process = processWithTask();
    struct Case
    {
        int kind;
        int records;
    };
    // No debts are set up here, so every money_control row counted below comes from closing a
    // document.
    for (const Case c : {Case{TpdFinMoneyFineDoc::pdAnnul, 0}, Case{TpdFinMoneyFineDoc::pdEmpty, 0},
                         Case{TpdFinMoneyFineDoc::pdClaim, 1}}) {
        SCOPED_TRACE(c.kind);
        std::unique_ptr<TpdFinMoneyFineDoc> d = fineDoc(11);
        // The kind is chosen through the value list and read back as an index, then checked again
        // on the stored row after closing.
        d->PrDoc()->SetValueIndex(c.kind);
        EXPECT_EQ(d->PrDocIndex(), c.kind);
        ASSERT_TRUE(d->Close());
        EXPECT_EQ(stored(d->GetID())->PrDocIndex(), c.kind);
        EXPECT_EQ(count(QStringLiteral("money_control")), c.records);
        // Each case counts the whole table, so it is emptied in between. The link is cleared
        // first, so no document points to a deleted record.
        exec(QStringLiteral("update fin_money_fine_doc set money_control_id = null"));
        exec(QStringLiteral("delete from money_control"));
    }
    // The choice a new document starts with; the claim test relies on the default, as it closes
    // its document without setting a kind.
    EXPECT_EQ(TpdFinMoneyFineDoc(session).PrDoc()->Name(), QStringLiteral("Предъявить"));

    std::unique_ptr<TpdFinMoneyFineDoc> noNum = fineDoc(11);
    // A number of 0 counts as not filled in. Closing stops at this check, before any debt is
    // raised.
    noNum->SetNum(0);
    EXPECT_EQ(errorOf([&] { noNum->Close(); }), QStringLiteral("Не заполнены обязательные параметры документа."));
    EXPECT_EQ(count(QStringLiteral("money_control")), 0);
}

TEST_F(Penalty, LatePaymentsOfAnInvoiceAreChargedOnItsDocument)
{
    const TObjectID c = rubContract(QStringLiteral("Д-5"));
    struct Case
    {
        const char *what;
        double fineMax;
        int payDay, fineEnd;
        double days, fine, cap;
    };
    // The payment is 400 at 0.1 % a day. From day 5 to day 15 are ten days, so 4; a ceiling of 0.5
    // % of the payment cuts that to 2. A payment on day 4, or a debt without an end date, gives a
    // line with zero days and no penalty.
    const Case cases[] = {
        {"ten days late", 0, 15, 5, 10, 4, 0},                // 400 x 0.1 % x 10
        {"capped at 0.5 % of the payment", 0.5, 15, 5, 10, 2, 2},
        {"paid before the penalty ran", 0, 4, 5, 0, 0, 0},
        {"no penalty period", 0, 15, 0, 0, 0, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // A new debt per case keeps the payments and end dates of earlier cases out of the sums.
        const TObjectID debt = invoiceDebt(c, 1000);
        std::unique_ptr<TpdMoneyControl> r = record(debt);
        r->SetFine(0.1);
        r->SetFineMax(k.fineMax);
        r->SetFineDatEnd(k.fineEnd ? day(k.fineEnd) : 0);
        r->Save();
        // The new document belongs to the caller and is stored only by the Save below. It takes
        // the invoice, its amount and the contract from the debt.
        std::unique_ptr<TpdFinMoneyFineDoc> d(TpdFinMoneyFineDoc::CreateForDebt(session, r.get()));
        d->SetNum(1);
        d->Save();
        EXPECT_EQ(d->DocId(), r->IdAccount());
        EXPECT_DOUBLE_EQ(d->PsumInvoice(), 1000);
        EXPECT_EQ(d->ContractId(), c);
        // The lookup goes by the invoice, not by the debt record; charging a payment needs such a
        // document to put its lines on.
        std::unique_ptr<TpdFinMoneyFineDoc> found(TpdFinMoneyFineDoc::FindByDoc(session, r->IdAccount()));
        ASSERT_TRUE(found);
        EXPECT_EQ(found->GetID(), d->GetID());

        std::unique_ptr<TpdFinMoneyDoc2> payment = doc<TpdFinMoneyDoc2>(QStringLiteral("T"), 1, 400, k.payDay);
        payLine(payment.get(), debt);
        // Saved before charging because the penalty line refers to the payment line by its ID.
        payment->Save();
        TpdFinMoneyFineDoc::ChargePayments(payment.get());

        std::unique_ptr<TpdFinMoneyFineDoc> s = stored(d->GetID());
        // A line appears even when the penalty is 0, so the payment is still on record in the
        // document.
        ASSERT_EQ(s->Lines()->Count(), 1);
        TpdFinMoneyFineLine *l = s->Line(0);
        EXPECT_EQ(l->MoneyDocContractId(), payment->Lines()->Items(0)->GetID());
        EXPECT_EQ(l->MoneyControlId(), debt);
        EXPECT_EQ(l->ContractId(), c);
        EXPECT_DOUBLE_EQ(l->DatOpl(), day(k.payDay));
        EXPECT_DOUBLE_EQ(l->PsumOpl(), 400);
        EXPECT_DOUBLE_EQ(l->FineDay(), k.days);
        EXPECT_DOUBLE_EQ(l->PsumFine(), k.fine);
        EXPECT_DOUBLE_EQ(l->PsumFineMax(), k.cap);
        EXPECT_DOUBLE_EQ(s->PsumFine(), k.fine);
        EXPECT_DOUBLE_EQ(s->PsumOpl(), 400);
        // Unlike ChargeRests, charging a payment leaves the end date alone, so deleting the line
        // has nothing to rewind.
        EXPECT_DOUBLE_EQ(record(debt)->FineDatEnd(), k.fineEnd ? day(k.fineEnd) : 0) << "a payment moves no date";

        // A payment line moved no date: it just goes.
        l->Delete();
        EXPECT_EQ(count(QStringLiteral("fin_money_fine_line"), QStringLiteral("fin_money_fine_doc_id = ") +
                                                                    QString::number(d->GetID())),
                  0);
    }
}

TEST_F(Penalty, DeletedDocumentHandsItsSourceToTheNextOne)
{
    std::unique_ptr<TpdFinMoneyFineDoc> first = fineDoc(11), second = fineDoc(21);
    first->SetDocId(4242);
    first->Save();
    // Forms a chain: the second document has the first as its source, and the first has 4242.
    second->SetDocId(first->GetID());
    second->Save();
    first->Delete();
    // Deleting the middle link passes its source on, so the second document is now found under
    // 4242 and does not point to a deleted one.
    EXPECT_EQ(stored(second->GetID())->DocId(), 4242);
    std::unique_ptr<TpdFinMoneyFineDoc> found(TpdFinMoneyFineDoc::FindByDoc(session, 4242));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->GetID(), second->GetID());
    // An unknown source gives a null pointer, not an error.
    EXPECT_FALSE(TpdFinMoneyFineDoc::FindByDoc(session, 999));
}

TEST_F(Penalty, ScriptsPickTheRecordsAndOneRecordPerDocument)
{
    const TObjectID b2 = org(QStringLiteral("B2"));
    const TObjectID c = rubContract(QStringLiteral("Д-7"));
    // These two share counterparty, currency and the lack of a contract, so the list for documents
    // must keep just one of them.
    const TObjectID a1 = fineDebt(100, 0.1), a2 = fineDebt(200, 0.1);
    const TObjectID onContract = fineDebt(300, 0.1);
    // fineDebt() takes neither contract nor currency, so both are set directly in the rows.
    exec(QStringLiteral("update money_control set contract_id = %1 where money_control_id = %2").arg(c).arg(onContract));
    const TObjectID ofB2 = fineDebt(400, 0.1, 0, 0, 0, b2);
    const TObjectID inDollars = fineDebt(500, 0.1);
    exec(QStringLiteral("update money_control set currency_id = %1 where money_control_id = %2").arg(usd).arg(inDollars));
    fineDebt(600, 0.1, 0, 0, 600);   // settled
    fineDebt(700, 0.1, 0, 10);       // charged up to day 10
    fineDebt(800, 0);                // no rate
    // Sorted by ID because the tests compare which records are picked, not their order.
    auto ids = [](TpdMoneyControlList *l) {
        QList<TObjectID> out;
        for (int i = 0; i < l->Count(); ++i)
            out << l->Items(i)->GetID();
        std::sort(out.begin(), out.end());
        return out;
    };
    auto sorted = [](QList<TObjectID> l) {
        std::sort(l.begin(), l.end());
        return l;
    };
    struct Case
    {
        const char *what;
        TObjectID contract, currency, org;
        QList<TObjectID> expected;
    };
    // 0 leaves a filter open; it does not mean "no contract", since the first case also returns
    // the record that has one. The last case drops the dollar debt and the one of B2.
    const Case cases[] = {
        {"every filter open", 0, 0, 0, sorted({a1, a2, onContract, ofB2, inDollars})},
        {"the contract", c, 0, 0, {onContract}},
        {"the currency", 0, usd, 0, {inDollars}},
        {"the counterparty in roubles", 0, rub, buyer, sorted({a1, a2, onContract})},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        std::unique_ptr<TpdMoneyControlList> l(CreatePenaltyFeeList(session, day(10), k.contract, k.currency, k.org));
        EXPECT_EQ(ids(l.get()), k.expected);
    }
    // On day 11 the record charged up to day 10 is due again.
    std::unique_ptr<TpdMoneyControlList> later(CreatePenaltyFeeList(session, day(11), 0, 0, 0));
    // The five from day 10 plus the debt of 700, which has one day to charge now. The settled debt
    // and the one without a rate stay out.
    EXPECT_EQ(later->Count(), 6);

    // One per counterparty, currency and contract: the first record of each.
    std::unique_ptr<TpdMoneyControlList> docs(CreatePenaltyFeeDocsList(session, day(10)));
    // Four groups remain: the buyer in roubles without a contract, the buyer on the contract, the
    // buyer in dollars, and B2. The first holds a1 and a2, and a1 stands for it.
    EXPECT_EQ(ids(docs.get()), sorted({a1, onContract, ofB2, inDollars}));
}

} // namespace
