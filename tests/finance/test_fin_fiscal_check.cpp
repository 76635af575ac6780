// Fiscal checks on a real database: the pay amounts of their lines by the
// document and pay currencies and the payment kind, the bank commission line
// of a stored card check, the delete question, the release of the service
// payments a check paid, and the copy of a check.
#include "error_of.h"
#include "fin_money_fixture.h"
#include "fin_pd_fiscal_ops.h"
#include "refbooks_constants.h"
#include "ui_service.h"

namespace {

// The tests build checks and shift reports in a live session, compare the values the setters
// derive, and confirm what was stored with plain SQL. The fixture first fixes the numbers the
// expectations rest on: a dollar rate of 90 from day 1, whole-rouble cash rounding and blank
// percentages. check() then assembles an unsaved check, to which a test adds lines. Stored rows
// can be counted only after Save, while derived amounts can be read from the object at once.
class FiscalCheck : public finfx::MoneyTest
{
protected:
    void SetUp() override
    {
        MoneyTest::SetUp();
        rate(usd, 1, 90);
        // Roubles are paid in cash to a whole rouble.
        exec(QStringLiteral("update currency set round_d1 = 1, round_d2 = 1, round_bound = 1000000000 where currency_id = %1")
                 .arg(rub));
        // Blank the four settings so that a test starts without surcharges and stores just the
        // ones it needs; a leftover percentage would shift the expected pay amounts.
        for (const char *c : {"FIN_CHECK_PAY_NDE", "FIN_CHECK_PROC", "FIN_CHECK_PROC_NDE", "FIN_CHECK_COMISSION_COURSE"})
            StoreConstValue(QLatin1String(c), QString());
        session->Commit();
        // The rounding was changed by SQL, past the currency objects, so anything the session has
        // cached must be dropped before a check rounds by it.
        session->ClearCache();
    }

    // A check of Doc paid in Pay by the kind "CA" or "CC", dated day 2.
    std::unique_ptr<TpdFinCheck> check(TObjectID Doc, TObjectID Pay, const char *Kind)
    {
        auto c = std::make_unique<TpdFinCheck>(session);
        c->TypeOpl()->SetName(QLatin1String(Kind));
        c->SetDat(day(2));
        c->SetCurrencyId(Doc);
        // The pay currency goes last: SetCurrencyId picks one itself by the FIN_CHECK_PAY_NDE
        // setting and would replace a value given earlier.
        c->SetCurrencyPayId(Pay);
        return c;
    }
    // Counts stored rows, not the lines held in memory, so it shows whether the commission line
    // was really written to the database.
    int commissionLines(TObjectID Check)
    {
        return value(QStringLiteral("select count(*) from fin_check_line where fin_check_id = %1 and name = '%2'")
                         .arg(Check)
                         .arg(TpdFinCheckLine::CommissionLineName()))
            .toInt();
    }
};

TEST_F(FiscalCheck, PayAmountsFollowTheCurrenciesAndThePaymentKind)
{
    StoreConstValue(QStringLiteral("FIN_CHECK_PROC"), QStringLiteral("2"));
    StoreConstValue(QStringLiteral("FIN_CHECK_COMISSION_COURSE"), QStringLiteral("3"));
    struct Case
    {
        const char *name;
        bool docUsd, payUsd;
        const char *kind;
        double psum, cross, commission, pay;
    };
    // The third case gives 1000 / 90 = 11.111, plus 2% = 11.333, rounded to 11.33. The fourth
    // gives 10.01 * 90 = 900.9, plus 3% = 927.927, which the whole-rouble step turns into 928.
    const Case cases[] = {
        // One currency: no surcharge, rate 1, the cash step of the rouble.
        {"roubles in roubles, cash", false, false, "CA", 100.4, 1, 0, 100},
        {"dollars in dollars, cash", true, true, "CA", 10.004, 1, 0, 10},
        // A rouble check paid in dollars divides by the dollar's rate; a
        // card adds the card percentage for a foreign pay currency.
        {"roubles in dollars, card", false, true, "CC", 1000, 90, 2, 11.33},
        // A dollar check paid in roubles multiplies by the check's rate and
        // adds the conversion surcharge, then takes the rouble's cash step.
        {"dollars in roubles, cash", true, false, "CA", 10.01, 90, 3, 928},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TpdFinCheck> k = check(c.docUsd ? usd : rub, c.payUsd ? usd : rub, c.kind);
        // The rate and the surcharge are settled by the setters in check(), before the check has a
        // line; the line amounts below follow from them.
        EXPECT_DOUBLE_EQ(k->CrossCourse(), c.cross);
        EXPECT_DOUBLE_EQ(k->CommissionCourse(), c.commission);
        TpdFinCheckLine *l = k->NewLine();
        l->SetPsum(c.psum);
        EXPECT_DOUBLE_EQ(l->PsumPay(), c.pay);
        // The second amount of a line goes through the same conversion, surcharge and rounding as
        // the first, so the same input must give the same pay amount.
        l->SetPSumCom(c.psum);
        EXPECT_DOUBLE_EQ(l->PSumComPay(), c.pay);
    }
}

TEST_F(FiscalCheck, TheCardKindReroundsEveryLineToTheCurrencysDecimals)
{
    StoreConstValue(QStringLiteral("FIN_CHECK_COMISSION_COURSE"), QStringLiteral("3"));
    std::unique_ptr<TpdFinCheck> k = check(usd, rub, "CA");
    // In cash 10.01 becomes 927.927 and rounds to 928, while 1 becomes 1 * 90 * 1.03 = 92.7 and
    // rounds to 93.
    k->NewLine()->SetPsum(10.01);
    k->NewLine()->SetPsum(1);
    EXPECT_DOUBLE_EQ(k->GetLinesPsumPay(), 928 + 93);
    // The kind is changed on the check's own TypeOpl object, after the lines exist. The change has
    // to reach back to them: the whole-rouble step no longer applies, so the unrounded 927.927 and
    // 92.7 are rounded again, to kopecks. Rounding the cash result 928 instead would lose the 7
    // kopecks.
    k->TypeOpl()->SetName(QStringLiteral("CC"));
    EXPECT_DOUBLE_EQ(k->Line(0)->PsumPay(), 927.93);
    EXPECT_DOUBLE_EQ(k->Line(1)->PsumPay(), 92.7);
    // The document amounts are untouched by the kind: 10.01 + 1 = 11.01.
    EXPECT_DOUBLE_EQ(k->GetLinesPsum(), 11.01);
    k->Save();
    session->Commit();
    // A second object read by ID proves that the kind, the rounded amount and the rate were stored
    // and are not reset on loading.
    std::unique_ptr<TpdFinCheck> back(TPDObject::CreateById<TpdFinCheck>(session, k->GetID()));
    EXPECT_EQ(back->TypeOpl()->Name(), QStringLiteral("CC"));
    EXPECT_DOUBLE_EQ(back->Line(0)->PsumPay(), 927.93);
    EXPECT_DOUBLE_EQ(back->CrossCourse(), 90);
}

TEST_F(FiscalCheck, TheDateAndTheCurrencyTakeTheRatesAndThePayCurrencyOfTheSettings)
{
    for (const bool payNational : {false, true}) {
        SCOPED_TRACE(payNational);
        StoreConstValue(QStringLiteral("FIN_CHECK_PAY_NDE"), payNational ? QStringLiteral("True") : QString());
        TpdFinCheck k(session);
        k.SetDat(day(2));
        // Setting the currency alone fills in the rate, the pay currency and the cross rate. With
        // the setting on, a dollar check is paid in roubles at 90; with it off, it is paid in
        // dollars at 1.
        k.SetCurrencyId(usd);
        EXPECT_DOUBLE_EQ(k.Course(), 90);
        EXPECT_EQ(k.CurrencyPayId(), payNational ? rub : usd);
        EXPECT_DOUBLE_EQ(k.CrossCourse(), payNational ? 90 : 1);
        // A rate of 95 from day 5 is in force on day 6, so moving the date must refresh both the
        // rate and the cross rate, without the currency being set again.
        rate(usd, 5, 95);
        k.SetDat(day(6));
        EXPECT_DOUBLE_EQ(k.Course(), 95);
        EXPECT_DOUBLE_EQ(k.CrossCourse(), payNational ? 95 : 1);
        // Take the later rate away so that the second pass starts from the same single rate of 90
        // and can add 95 afresh. The delete bypasses the objects, hence the cache is cleared as
        // well.
        exec(QStringLiteral("delete from currency_kurs where currency_id = %1 and kurs = 95").arg(usd));
        session->ClearCache();
    }
    // A currency without a rate is taken at 1.
    TpdCurrency eur(session);
    eur.SetKod(QStringLiteral("EUR"));
    eur.Save();
    TpdFinCheck k(session);
    k.SetDat(day(2));
    k.SetCurrencyId(eur.GetID());
    EXPECT_DOUBLE_EQ(k.Course(), 1);
}

TEST_F(FiscalCheck, ThePayingPersonBringsHisOrganisation)
{
    TpdPeople person(session);
    person.SetKod(QStringLiteral("P1"));
    person.SetOrgID(buyer);
    person.Save();
    TpdFinCheck k(session);
    // Nothing but the person is given; the organisation must come from his record through this
    // setter.
    k.SetPeopleClientId(person.GetID());
    EXPECT_EQ(k.OrgId(), buyer);
}

// A foreign currency at parity is no national currency: its checks convert
// through the pay currency's rate all the same.
TEST_F(FiscalCheck, AForeignCurrencyAtRateOneIsConvertedAsForeign)
{
    TpdCurrency byn(session);
    byn.SetKod(QStringLiteral("BYN"));
    byn.SetRoundTo(2);
    byn.Save();
    rate(byn.GetID(), 1, 1);
    std::unique_ptr<TpdFinCheck> k = check(byn.GetID(), usd, "CC");
    // The cross rate is 1 / 90 kept to five decimals, 0.01111. For the line of 900 that gives 900
    // * 0.01111 = 9.999, which rounds to 10 at the dollar's two decimals.
    EXPECT_DOUBLE_EQ(k->CrossCourse(), 0.01111);
    TpdFinCheckLine *l = k->NewLine();
    l->SetPsum(900);
    EXPECT_DOUBLE_EQ(l->PsumPay(), 10);
}

TEST_F(FiscalCheck, TheBankCommissionLineComesOnceTheCardCheckIsStored)
{
    std::unique_ptr<TpdFinCheck> k = check(rub, rub, "CC");
    k->NewLine()->SetPsum(100);
    k->NewLine()->SetPsum(50);
    // The check has no stored row yet, so the percentage is taken but no line is added for it.
    k->SetCommissionCourse(2);
    EXPECT_EQ(k->Lines()->Count(), 2) << "an unsaved check gets no commission line";
    k->Save();
    // On the stored card check the setter itself adds the line and writes it: the SQL below finds
    // it without another Save. Its amount is 3% of 100 + 50, that is 4.5.
    k->SetCommissionCourse(3);
    ASSERT_EQ(k->Lines()->Count(), 3);
    EXPECT_EQ(commissionLines(k->GetID()), 1);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select PsumPay from fin_check_line where fin_check_id = %1 and name = '%2'")
                               .arg(k->GetID())
                               .arg(TpdFinCheckLine::CommissionLineName()))
                         .toDouble(),
                     4.5);
    // Updated from the other lines' pay amounts, never added twice.
    k->SetCommissionCourse(10);
    EXPECT_EQ(k->Lines()->Count(), 3);
    EXPECT_EQ(commissionLines(k->GetID()), 1);
    // The base is again 150, so 10% gives 15. Had the old commission line been counted in, the
    // base would be 154.5 and the result 15.45.
    EXPECT_DOUBLE_EQ(k->Line(2)->PsumPay(), 15);
    EXPECT_DOUBLE_EQ(k->Line(0)->PsumPay(), 100);
}

TEST_F(FiscalCheck, ACashCheckGetsNoCommissionLine)
{
    std::unique_ptr<TpdFinCheck> k = check(rub, rub, "CA");
    k->NewLine()->SetPsum(100);
    k->Save();
    // The check is stored and has a line, as in the test above; the cash kind alone keeps the
    // commission line away.
    k->SetCommissionCourse(2);
    EXPECT_EQ(commissionLines(k->GetID()), 0);
}

TEST_F(FiscalCheck, DeletingAskesOnlyForACheckWithLines)
{
    // Stands in for the dialogs: it records each question and takes the replies from the answers a
    // test has queued.
    ScriptedUi ui;
    std::unique_ptr<TpdFinCheck> empty = check(rub, rub, "CA");
    empty->Save();
    std::unique_ptr<TpdFinCheck> k = check(rub, rub, "CA");
    TpdFinCheckLine *l = k->NewLine();
    l->SetPsum(100);
    // The link to a sale is there to show that a refused deletion leaves the line as it was, not
    // merely that the row survives.
    l->SetSaleID(77);
    l->SetSaleTable(QStringLiteral("FIN_PAY"));
    k->Save();
    session->Commit();

    empty->Delete();
    EXPECT_TRUE(ui.questions().isEmpty());
    // On "No" Delete returns without an exception, and the same object can be deleted later.
    ui.answers.push_back(UiButton::No);
    k->Delete();
    ASSERT_EQ(ui.questions(), QStringList{QStringLiteral("В документе существуют линии. Удалить?")});
    EXPECT_EQ(ui.records.last().caption, QStringLiteral("Вопрос"));
    EXPECT_EQ(value(QStringLiteral("select sale_id from fin_check_line where fin_check_id = %1").arg(k->GetID())).toLongLong(),
              77);
    ui.answers.push_back(UiButton::Yes);
    k->Delete();
    session->Commit();
    // Zero covers both checks: the empty one deleted without a question and the one confirmed at
    // the second attempt.
    EXPECT_EQ(value(QStringLiteral("select count(*) from fin_check")).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("select count(*) from fin_check_line")).toInt(), 0);
}

TEST_F(FiscalCheck, ADeletedStateGivesTheServicePaymentsFree)
{
    TpdCondition deleted(session);
    deleted.SetName(QStringLiteral("Удалён"));
    deleted.TypeCondition()->SetValueIndex(TpdCondition::tcDeleted);
    deleted.Save();
    // A state whose type is not tcDeleted is the control: moving the check into it must leave both
    // links in place.
    TpdCondition other(session);
    other.SetName(QStringLiteral("Проверен"));
    other.Save();
    std::unique_ptr<TpdFinCheck> k = check(rub, rub, "CA");
    for (const char *table : {"FIN_PAY", "SCS_SALE"}) {
        TpdFinCheckLine *l = k->NewLine();
        l->SetPsum(10);
        l->SetSaleID(5);
        l->SetSaleTable(QLatin1String(table));
    }
    // The lines must be stored first, because the links are counted in the table. The state setter
    // releases them there at once, with no Save in between.
    k->Save();
    const QString linked = QStringLiteral("select count(*) from fin_check_line where sale_id is not null");
    k->SetConditionID(other.GetID());
    EXPECT_EQ(value(linked).toInt(), 2);
    // Only the FIN_PAY line loses its sale_id; the SCS_SALE line keeps its link, so the table name
    // decides which payments are freed.
    k->SetConditionID(deleted.GetID());
    EXPECT_EQ(value(linked).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("select sale_table from fin_check_line where sale_id is not null")).toString(),
              QStringLiteral("SCS_SALE"));
    // Rows are removed from the referring side first: lines, then checks, then the states that the
    // check refers to.
    exec(QStringLiteral("delete from fin_check_line"));
    exec(QStringLiteral("delete from fin_check"));
    exec(QStringLiteral("delete from flow_condition where flow_condition_id in (%1, %2)").arg(deleted.GetID()).arg(other.GetID()));
}

TEST_F(FiscalCheck, ACopyIsANewCheckOfTheWorkDateWithItsOwnLines)
{
    std::unique_ptr<TpdFinCheck> k = check(usd, usd, "CA");
    k->SetAccepted(50);
    k->NewLine()->SetPsum(12);
    k->NewLine()->SetPsum(8);
    k->Save();
    // The source was made on day 2 at 90. The new rate and the work date of day 6 make a
    // recalculated copy differ from one that carried the old values over.
    rate(usd, 5, 95);
    ASSERT_TRUE(SetDateWork(day(6)));
    TpdFinCheck copy(session);
    copy.AssignAsNew(k.get());
    EXPECT_DOUBLE_EQ(copy.Accepted(), 0);
    EXPECT_DOUBLE_EQ(copy.Dat(), day(6));
    EXPECT_DOUBLE_EQ(copy.Course(), 95);
    copy.Save();
    session->Commit();
    EXPECT_NE(copy.GetID(), k->GetID());
    // Two lines on either side show that the copy got rows of its own and did not take over those
    // of the source.
    EXPECT_EQ(value(QStringLiteral("select count(*) from fin_check_line where fin_check_id = %1").arg(copy.GetID())).toInt(), 2);
    EXPECT_EQ(value(QStringLiteral("select count(*) from fin_check_line where fin_check_id = %1").arg(k->GetID())).toInt(), 2);
    EXPECT_DOUBLE_EQ(
        value(QStringLiteral("select sum(Psum) from fin_check_line where fin_check_id = %1").arg(copy.GetID())).toDouble(), 20);
}

TEST_F(FiscalCheck, ACashReportListsItsChecksAndTheirCash)
{
    const TObjectID proc = process(QStringLiteral("FR"));
    TpdFinCheckReport report(session);
    report.SetFlowProcessInID(proc);
    report.SetDat(day(2));
    report.SetFrNum(QStringLiteral("FR-1"));
    report.SetFrOpenDat(day(2));
    report.Save();
    for (const char *kind : {"CA", "CA", "CC"}) {
        // The check object is gone after each pass, so the report below has to find its checks by
        // the stored report ID.
        std::unique_ptr<TpdFinCheck> k = check(rub, rub, kind);
        k->SetFinCheckReportId(report.GetID());
        k->NewLine()->SetPsum(100);
        k->Save();
    }
    std::unique_ptr<TpdFinCheck> dollars = check(usd, usd, "CA");
    dollars->SetFinCheckReportId(report.GetID());
    dollars->NewLine()->SetPsum(7.5);
    dollars->Save();
    TpdFinCheckReport back(session);
    back.Load(report.GetID());
    ASSERT_EQ(back.Lines()->Count(), 4);
    EXPECT_EQ(back.Check(3)->GetID(), dollars->GetID());
    const QList<TFinCheckMoneyRest> cash = FinCheckMoneyRest(session, report.GetID());
    // The card check stays out of the cash: two rouble checks of 100 give 200 and the dollar check
    // gives 7.5, one entry per currency.
    ASSERT_EQ(cash.size(), 2);
    // Entries come in order of currency ID. Which of the two IDs is smaller is not fixed here, so
    // the expected positions are computed.
    EXPECT_EQ(cash.at(0).CurrencyID, qMin(rub, usd));
    EXPECT_DOUBLE_EQ(cash.at(rub < usd ? 0 : 1).Psum, 200);
    EXPECT_DOUBLE_EQ(cash.at(rub < usd ? 1 : 0).Psum, 7.5);

    // The dollar check is printed: the other three are not.
    TpdFiscalOperations op(session);
    op.SetFinCheckId(dollars->GetID());
    // A check counts as printed once a stored register operation carries its ID; no flag on the
    // check is set.
    op.Save();
    std::unique_ptr<TpdFinCheckList> open(TpdFinCheckList::CreateNotPrinted(session, report.GetID()));
    EXPECT_EQ(open->Count(), 3);
    EXPECT_TRUE(dollars->IsPrinted());
    EXPECT_FALSE(back.Check(0)->IsPrinted());

    struct Query
    {
        TDateTime dat;
        // The trailing underscore is needed because register is a reserved word in C++.
        const char *register_;
        TObjectID proc;
        int found;
    };
    for (const Query &q : {Query{day(2), "FR-1", proc, 1}, Query{day(3), "FR-1", proc, 0},
                           Query{day(2), "FR-2", proc, 0}, Query{day(2), "FR-1", 0, 0}}) {
        std::unique_ptr<TpdFinCheckReportList> byDay(
            TpdFinCheckReportList::CreateByDatFrNumProc(session, q.dat, QLatin1String(q.register_), q.proc));
        std::unique_ptr<TpdFinCheckReportList> byRegister(
            TpdFinCheckReportList::CreateByFrNumProc(session, QLatin1String(q.register_), q.proc));
        EXPECT_EQ(byDay->Count(), q.found);
        // The search without a date still finds the report for the day 3 query, hence 1 there; the
        // other queries give the same count both ways.
        EXPECT_EQ(byRegister->Count(), q.dat == day(2) ? q.found : 1);
    }
}

TEST_F(FiscalCheck, ACopiedReportIsANewShift)
{
    TpdFinCheckReport report(session);
    report.SetFrNum(QStringLiteral("FR-1"));
    report.SetFrOpenDat(day(2));
    report.SetFrDat(day(3));
    TpdFinCheckReport copy(session);
    // The source need not be stored. The register number and both shift dates are left behind, as
    // they belong to the shift already opened.
    copy.AssignAsNew(&report);
    EXPECT_EQ(copy.FrNum(), QString());
    EXPECT_DOUBLE_EQ(copy.FrOpenDat(), 0);
    EXPECT_DOUBLE_EQ(copy.FrDat(), 0);
}

TEST_F(FiscalCheck, AReportWhoseCheckTheUserKeepsStaysWhole)
{
    ScriptedUi ui;
    TpdFinCheckReport report(session);
    report.SetFrNum(QStringLiteral("FR-9"));
    report.Save();
    for (int i = 0; i < 2; ++i) {
        std::unique_ptr<TpdFinCheck> k = check(rub, rub, "CA");
        k->SetFinCheckReportId(report.GetID());
        k->NewLine()->SetPsum(10);
        k->Save();
    }
    // Both checks have a line, so both ask. The first deletion is confirmed and the second
    // refused.
    ui.answers = {UiButton::Yes, UiButton::No};
    // The refusal ends the whole deletion with EAbort, and the check already confirmed must come
    // back too: the counts are still 2 and 1.
    EXPECT_THROW(report.Delete(), EAbort);
    EXPECT_EQ(value(QStringLiteral("select count(*) from fin_check")).toInt(), 2);
    EXPECT_EQ(value(QStringLiteral("select count(*) from fin_check_report")).toInt(), 1);
    ui.answers = {UiButton::Yes, UiButton::Yes};
    // A newly loaded report works from the stored rows, not from whatever the aborted deletion
    // left in the first object.
    TpdFinCheckReport again(session);
    again.Load(report.GetID());
    again.Delete();
    EXPECT_EQ(value(QStringLiteral("select count(*) from fin_check")).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("select count(*) from fin_check_report")).toInt(), 0);
}

} // namespace
