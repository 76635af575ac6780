// The cashier report on Firebird: its period, carried rests, the documents
// it counts and ties, numbering under the settings that scope it, and the
// close against later reports.
#include "error_of.h"
#include "fin_alloc_fixture.h"
#include "fin_settings.h"
#include "refbooks_constants.h"

namespace {

using finfx::AllocTest;

// A test saves cash documents with cash(), lets a report from report() count them, and asks the
// database through tiedTo() which line took them. Both builders use the cashier created in SetUp
// unless told otherwise, so documents and reports meet without further arguments.
class CashierReport : public AllocTest
{
protected:
    void SetUp() override
    {
        AllocTest::SetUp();
        cashier = employee(QStringLiteral("Кассир"));
    }
    std::unique_ptr<TpdFinKassirDoc> report(int From, int To, TObjectID Mol = 0, int Kind = 0)
    {
        // Mol 0 means the fixture's cashier. Kind is the kind of payment, 0 by default, and the
        // tests use 1 for bank reports.
        auto r = std::make_unique<TpdFinKassirDoc>(session);
        r->SetTypeOplIndex(Kind);
        r->SetCurrencyId(rub);
        r->SetMolId(Mol ? Mol : cashier);
        r->SetDatBeg(day(From));
        r->SetDat(day(To));
        // The next number depends on the kind of payment and, under the settings, on the cashier,
        // so it is asked for after those are set. Asked earlier, it would be counted in the wrong
        // scope.
        r->SetNum(r->GetNextNum());
        r->SetProcessStatusID(TpdFlowDoc::psInWork);
        r->Save();
        return r;
    }
    // A cash document of the cashier on Day: In comes in, or goes out.
    TObjectID cash(int Day, double Sum, bool Out = false, qint64 Status = TpdFlowDoc::psClosed, int X = 0,
                   TObjectID Currency = 0)
    {
        // Money going out is a class of its own and not a negative sum, so Sum is positive in both
        // directions. Both arms give the base pointer, and the rest of the function treats them
        // alike.
        std::unique_ptr<TpdFinMoneyDoc2> d = Out ? std::unique_ptr<TpdFinMoneyDoc2>(std::make_unique<TpdFinMoneyDoc2Out>(session))
                                                 : std::make_unique<TpdFinMoneyDoc2>(session);
        d->SetMolTgtId(cashier);
        initDoc(d.get(), QStringLiteral("F"), 0, Sum, Day);
        // A currency of 0 keeps the one the document already has. The change comes before CalcSums
        // so that the sums are worked out in the final currency.
        if (Currency)
            d->SetCurrencyId(Currency);
        d->SetX(X);
        d->CalcSums();
        d->SetProcessStatusID(Status);
        d->Save();
        return d->GetID();
    }
    TObjectID tiedTo(TObjectID Doc)
    {
        // Reads the stored column and not a loaded object, so it shows what really reached the
        // database. A null tie converts to 0, which the tests read as not counted.
        return value(QStringLiteral("select fin_kassir_line_id from fin_money_doc where money_doc_id = %1").arg(Doc))
            .toLongLong();
    }
    TpdFinKassirLine *line(TpdFinKassirDoc *R, int I) { return static_cast<TpdFinKassirLine *>(R->Lines()->Items(I)); }
    TObjectID cashier = 0;
};

TEST_F(CashierReport, ThePeriodFollowsTheSetting)
{
    // The rows aim at the edges: 13 March 2024 is a Wednesday, so its week runs from the 11th to
    // the 17th. A Sunday still belongs to the week before it ends, and the third decade runs to
    // the month's last day, 29 February here.
    struct Case
    {
        const char *what;
        int period;
        QDate date, beg, end;
    } cases[] = {
        {"a day", 0, {2024, 3, 13}, {2024, 3, 13}, {2024, 3, 13}},
        {"a week from Monday", 1, {2024, 3, 13}, {2024, 3, 11}, {2024, 3, 17}},
        {"a week, on its Sunday", 1, {2024, 3, 17}, {2024, 3, 11}, {2024, 3, 17}},
        {"a week across the month", 1, {2024, 3, 1}, {2024, 2, 26}, {2024, 3, 3}},
        {"the first decade", 2, {2024, 3, 10}, {2024, 3, 1}, {2024, 3, 10}},
        {"the second decade", 2, {2024, 3, 15}, {2024, 3, 11}, {2024, 3, 20}},
        {"the third decade", 2, {2024, 3, 31}, {2024, 3, 21}, {2024, 3, 31}},
        {"the third decade of February", 2, {2024, 2, 21}, {2024, 2, 21}, {2024, 2, 29}},
        {"a month", 3, {2024, 2, 10}, {2024, 2, 1}, {2024, 2, 29}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // The setting is read when the period is worked out, so it has to be stored before
        // SetPeriodByDate is called.
        SetKassirPeriod(session, k.period);
        TpdFinKassirDoc r(session);
        r.SetCurrencyId(rub);
        r.SetMolId(cashier);
        r.SetPeriodByDate(dt::fromDate(k.date));
        EXPECT_EQ(dt::toDate(r.DatBeg()), k.beg);
        EXPECT_EQ(dt::toDate(r.Dat()), k.end);
    }
}

TEST_F(CashierReport, ANewPeriodNeverStartsBeforeTheDateGiven)
{
    SetKassirPeriod(session, 0);
    // No report and no start of operations: the date given.
    TpdFinKassirDoc first(session);
    first.SetCurrencyId(rub);
    // The half day shows that the two ends are treated differently: the end date is cut to a whole
    // day, while the beginning keeps the time it was given.
    first.SetPeriodByDate(day(12) + 0.5);
    EXPECT_DOUBLE_EQ(first.Dat(), day(12)) << "a whole day";
    EXPECT_DOUBLE_EQ(first.DatBeg(), day(12) + 0.5);
    // The start of operations lies earlier: the date given still.
    SetKassirData(session, day(1));
    // The returned object is dropped at once; what matters is the stored report ending on day 5.
    report(1, 5);
    TpdFinKassirDoc next(session);
    next.SetCurrencyId(rub);
    next.SetMolId(cashier);
    next.SetPeriodByDate(day(9));
    // The previous report ends on day 5, so GetBeginDate gives day 6, yet the period starts on day
    // 9 as asked. The two answers are separate, and days 6 to 8 are not pulled in.
    EXPECT_DOUBLE_EQ(next.DatBeg(), day(9));
    EXPECT_DOUBLE_EQ(next.GetBeginDate(), day(6)) << "the day after the previous report";
}

TEST_F(CashierReport, FillingCarriesTheRestsAndTiesTheDocumentsItCounts)
{
    // The previous report ends with 500 in RUB and nothing in USD.
    std::unique_ptr<TpdFinKassirDoc> prev = report(1, 3);
    // The rests are set by hand, without any documents behind them. Number 1 on the lines is what
    // the next report's line is expected to continue with 2.
    for (auto [cur, rest] : {std::pair{rub, 500.0}, std::pair{usd, 0.0}}) {
        auto *l = static_cast<TpdFinKassirLine *>(prev->Lines()->New());
        l->SetCurrencyId(cur);
        l->SetMolId(cashier);
        l->SetPsumCurrOut(rest);
        l->SetNum(1);
    }
    prev->Save();
    const TObjectID in = cash(4, 100), out = cash(5, 30, true);
    // Each of these differs from a counted document in one respect: status in work, status
    // imported, X set to 1, or a date after the period's end on day 10.
    const TObjectID inWork = cash(5, 7, false, TpdFlowDoc::psInWork), imported = cash(5, 8, false, TpdFlowDoc::psImported),
                    marked = cash(5, 9, false, TpdFlowDoc::psClosed, 1), later = cash(12, 11);

    std::unique_ptr<TpdFinKassirDoc> r = report(4, 10);
    r->FillLines();
    ASSERT_EQ(r->Lines()->Count(), 1) << "a rest of 0 is not carried";
    TpdFinKassirLine *l = line(r.get(), 0);
    EXPECT_DOUBLE_EQ(l->PsumCurrIn(), 500);
    EXPECT_DOUBLE_EQ(l->PsumCurrOborotIn(), 100);
    EXPECT_DOUBLE_EQ(l->PsumCurrOborotOut(), 30);
    // The outgoing rest is the carried rest plus what came in less what went out: 500 + 100 - 30 =
    // 570.
    EXPECT_DOUBLE_EQ(l->PsumCurrOut(), 570);
    EXPECT_DOUBLE_EQ(l->Num(), 2) << "the carried line's number goes on";
    EXPECT_DOUBLE_EQ(r->PsumCurrOut(), 570);
    EXPECT_EQ(tiedTo(in), l->GetID());
    EXPECT_EQ(tiedTo(out), l->GetID());
    for (TObjectID skipped : {inWork, imported, marked, later})
        EXPECT_EQ(tiedTo(skipped), 0);

    // Counted once: a second fill finds nothing new.
    r->FillLines();
    // The tie written by the first fill keeps a document out of the second. Were it ignored, the
    // turnover here would be 200.
    EXPECT_DOUBLE_EQ(line(r.get(), 0)->PsumCurrOborotIn(), 100);
    std::unique_ptr<TpdFinMoneyDoc2List> counted(TpdFinMoneyDoc2List::CreateByKassirDoc(session, r->GetID()));
    EXPECT_EQ(counted->Count(), 2);

    // A deleted line unties its documents; the next fill counts them again.
    r->Lines()->DeleteAll();
    EXPECT_EQ(tiedTo(in), 0);
    EXPECT_EQ(tiedTo(out), 0);
    // The 500 comes again from the previous report, which deleting this report's lines does not
    // touch, so the result is 570 as before.
    r->FillLines();
    ASSERT_EQ(r->Lines()->Count(), 1);
    EXPECT_DOUBLE_EQ(line(r.get(), 0)->PsumCurrOut(), 570);
    // Clearing unties them too.
    r->ClearLines();
    EXPECT_EQ(r->Lines()->Count(), 0);
    EXPECT_EQ(tiedTo(in), 0);
    // Another currency's documents belong to that currency's reports.
    const TObjectID dollars = cash(6, 15, false, TpdFlowDoc::psClosed, 0, usd);
    // This fill is free to take the rouble documents again. The dollar one lies inside the period
    // and is closed, so its currency alone keeps it out.
    r->FillLines();
    EXPECT_EQ(tiedTo(dollars), 0);
}

TEST_F(CashierReport, NumbersAreScopedToTheCashierOnlyUnderTheSetting)
{
    const TObjectID second = employee(QStringLiteral("Второй"));
    // Without the setting the reports of all cashiers count together.
    std::unique_ptr<TpdFinKassirDoc> a = report(1, 1), b = report(2, 2, second);
    EXPECT_DOUBLE_EQ(a->Num(), 1);
    EXPECT_DOUBLE_EQ(b->Num(), 2);
    EXPECT_TRUE(b->NumExists(1.0));
    std::unique_ptr<TpdFinKassirDoc> bank = report(2, 2, 0, 1);
    EXPECT_DOUBLE_EQ(bank->Num(), 1) << "another kind of payment numbers apart";

    SetKassirUseMol(session, true);
    std::unique_ptr<TpdFinKassirDoc> c = report(3, 3, second);
    // The second cashier's highest number is the 2 given before the setting was on, so the count
    // goes on from there and does not start again. By the same rule the first cashier, with 1,
    // gets 2 below.
    EXPECT_DOUBLE_EQ(c->Num(), 3) << "the second cashier's own reports: 2";
    EXPECT_FALSE(c->NumExists(1.0)) << "1 belongs to the first cashier";
    std::unique_ptr<TpdFinKassirDoc> d = report(4, 4);
    EXPECT_DOUBLE_EQ(d->Num(), 2);

    // Bank reports number apart per account only under their own setting.
    const TObjectID acc1 = bankAcc(own, rub, QStringLiteral("40702810001")),
                    acc2 = bankAcc(own, rub, QStringLiteral("40702810002"));
    // Sets an account and no cashier, again before asking for the number, because the account is
    // part of the scope under its own setting.
    auto bankReport = [&](int Day, TObjectID Account) {
        auto r = std::make_unique<TpdFinKassirDoc>(session);
        r->SetTypeOplIndex(1);
        r->SetCurrencyId(rub);
        r->SetBankAccOrgId(Account);
        r->SetDatBeg(day(Day));
        r->SetDat(day(Day));
        r->SetNum(r->GetNextNum());
        r->SetProcessStatusID(TpdFlowDoc::psInWork);
        r->Save();
        return r;
    };
    // The cashier setting is still on, but the number follows the bank report made earlier for the
    // first cashier, whose number was 1.
    EXPECT_DOUBLE_EQ(bankReport(5, acc1)->Num(), 2) << "without KASSIR_USE_ACC every account counts together";
    std::unique_ptr<TpdFinKassirDoc> onSecond = bankReport(6, acc2);
    EXPECT_DOUBLE_EQ(onSecond->Num(), 3);
    EXPECT_TRUE(onSecond->NumExists(2.0));
    // An assertion and not an expectation, as the remaining checks mean nothing if the setting was
    // not stored.
    ASSERT_TRUE(StoreConstValue(QStringLiteral("KASSIR_USE_ACC"), QStringLiteral("-1")));
    EXPECT_FALSE(onSecond->NumExists(2.0)) << "2 belongs to the first account";
    // The first account holds 2 and gets 3, although the second account already has a 3. Under
    // this setting a number can repeat between accounts.
    EXPECT_DOUBLE_EQ(bankReport(7, acc1)->Num(), 3) << "after the first account's own 2, whatever the second has";
    EXPECT_DOUBLE_EQ(bankReport(8, acc2)->Num(), 4);
}

// An import takes no report's tie over, and never writes the document it
// copies from: the source keeps its tie, in memory and stored.
TEST_F(CashierReport, AnImportTakesNoTieAndLeavesItsSourceAlone)
{
    const TObjectID counted = cash(2, 100);
    std::unique_ptr<TpdFinKassirDoc> r = report(1, 3);
    r->FillLines();
    session->Commit();
    const TObjectID lineID = tiedTo(counted);
    // Without this check a fill that tied nothing would let the later comparisons pass as 0 equal
    // to 0.
    ASSERT_NE(lineID, 0);
    session->ClearCache();
    std::unique_ptr<TpdFinMoneyDoc2> source(TPDObject::CreateById<TpdFinMoneyDoc2>(session, counted));
    TpdFinMoneyDoc2 copy(session);
    copy.CopyFrom(source.get(), true, true);
    EXPECT_EQ(copy.FinKassirLineId(), 0);
    EXPECT_DOUBLE_EQ(copy.Psum(), 100);
    EXPECT_EQ(source->FinKassirLineId(), lineID);
    // The copy clears its own tie, and this shows that the clearing did not reach the source. The
    // commit below would bring out a pending write, which the last check then looks for in the
    // database.
    EXPECT_FALSE(source->GetModified());
    session->Commit();
    EXPECT_EQ(tiedTo(counted), lineID) << "the source was not saved";
}

} // namespace
