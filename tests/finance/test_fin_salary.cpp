// Salary accruals on Firebird: the pay from the allocation documents of the
// period, the prorated minimum salary, recalculation with manual lines, the
// documents that do not count, deletion against the payment script and the
// debt record, and the payment view of an accrual.
#include "fin_alloc_fixture.h"
#include "fin_pd_money_doc_pay.h"
#include "fin_pd_salary.h"
#include "fin_settings.h"
#include "error_of.h"
#include "fin_pd_process_in.h"
#include "flow_pd_processes.h"
#include "flow_pd_task.h"
#include "refbooks_constants.h"
#include "sprstd_pd_employes.h"

namespace {

using finfx::AllocTest;

// Pays employees a share of the money received and checks the sums, the counted lines, the debt
// record and the refusals. A test calls terms() before accrual(), since choosing the employee
// looks up his terms, and has its money() documents in place before Calculate(). That call picks
// the documents, writes computed lines and saves the accrual, which stored() then reads from the
// database. The working date is state outside the fixture and limits the days that count as
// worked. A debt record links the accrual to its payments, and these decide whether it may still
// be deleted or reopened.
const QString kNoTerms = QStringLiteral("Не найдена запись в справочнике \"Сотрудники для зарплаты\"");
const QString kPaid = QStringLiteral("Документ не может быть удален. По нему проведены оплаты.");

class Salary : public AllocTest
{
protected:
    void SetUp() override
    {
        AllocTest::SetUp();
        m_process = process(QStringLiteral("MONEY"));
        m_salaryProcess = process(QStringLiteral("SALARY"));
        rent = article(QStringLiteral("100"));
        fees = article(QStringLiteral("200"));
        other = article(QStringLiteral("300"));
        worker = employee(QStringLiteral("Иванов"));
        // Calculations read this date, so it is pinned to the last day of the usual period; a test
        // that needs another one sets it afterwards.
        SetDateWork(day(30));
        session->Commit();
    }
    void TearDown() override
    {
        // Goes back to 0 before the base fixture is taken down, so that the pinned date does not
        // reach the next test.
        SetDateWork(0);
        AllocTest::TearDown();
    }

    TObjectID terms(TObjectID Article, double Percent, double MinSalary, TObjectID Currency = 0,
                    TObjectID Employee = 0)
    {
        // One row ties an employee to one article with its own percentage, and an employee may
        // have several. Currency and Employee of 0 stand for roubles and worker.
        TpdEmployesSalary t(session);
        t.SetEmployesId(Employee ? Employee : worker);
        t.SetOrgId(own);
        t.SetFinArticleId(Article);
        t.SetPercent(Percent);
        t.SetMinSalary(MinSalary);
        t.SetCurrencyId(Currency ? Currency : rub);
        t.Save();
        return t.GetID();
    }

    // Money the own organisation received from the buyer on Day (at noon).
    TObjectID money(int Day, double Psum, TObjectID Article, TObjectID Currency = 0, double Course = 0,
                    TObjectID MolSrc = 0)
    {
        TpdFinMoneyDoc2 d(session);
        d.SetProcessStatusID(TpdFlowDoc::psInWork);
        d.SetFlowProcessInID(m_process);
        d.SetCurrencyId(Currency ? Currency : rub);
        d.SetDat(day(Day));
        // A Course of 0 leaves the rate to the document. One given by hand goes in after currency
        // and date, so neither of those is set on top of it.
        if (Course != 0)
            d.SetCourse(Course);
        // Half a day past midnight: a period check against midnight of the last day would miss
        // this document.
        d.SetDatWire(day(Day) + 0.5);
        d.SetOrgSobstvID(own);
        d.SetOrgId(buyer);
        d.SetFinArticleID(Article);
        d.SetMolSrcId(MolSrc);
        d.SetPsum(Psum);
        d.CalcSums();
        d.SetNum(Day);
        d.Save();
        return d.GetID();
    }

    std::unique_ptr<TpdFinSalary> accrual(int From = 1, int To = 30, TObjectID Employee = 0)
    {
        auto s = std::make_unique<TpdFinSalary>(session);
        s->InitNew(QVariant());
        s->SetFlowProcessInID(m_salaryProcess);
        s->SetProcessStatusID(TpdFlowDoc::psInWork);
        s->SetDat(day(From));
        s->SetDatEnd(day(To));
        s->SetNum(From);
        // Needs terms() to have been called for this employee: the setter throws kNoTerms without
        // them, and the accrual takes the currency of the terms it finds.
        s->SetEmployesId(Employee ? Employee : worker);
        return s;
    }

    std::unique_ptr<TpdFinSalary> stored(TObjectID ID)
    {
        session->ClearCache();
        return std::unique_ptr<TpdFinSalary>(TPDObject::CreateById<TpdFinSalary>(session, ID));
    }

    void offDays(int From, int To, TObjectID Employee)
    {
        TpdEmployesSalaryFrez f(session);
        f.SetEmployesId(Employee);
        // Both ends count: 11 to 15 takes five days away, and 16 to 16 takes one.
        f.SetDatBeg(day(From));
        f.SetDatEnd(day(To));
        f.Save();
    }

    QList<TObjectID> countedDocs(TpdFinSalary *S)
    {
        // Manual lines are left out. The IDs are sorted because the tests compare which documents
        // were counted, not the order of the lines.
        QList<TObjectID> docs;
        for (int i = 0; i < S->Lines()->Count(); ++i)
            if (S->Line(i)->IsComputed())
                docs << S->Line(i)->MoneyDocID();
        std::sort(docs.begin(), docs.end());
        return docs;
    }

    TObjectID m_process = 0, m_salaryProcess = 0, rent = 0, fees = 0, other = 0, worker = 0;
};

TEST_F(Salary, PayIsTheLargerOfThePercentageAndTheProratedMinimum)
{
    // dayAll is the length of the period; dayWork stops at the working date and leaves out days
    // off. The minimum shrinks in proportion: 30000 * 15 / 30 = 15000, which beats 10 % of 100000,
    // so 15000 is paid.
    struct Case
    {
        const char *what;
        int from, to, workDay;
        int offFrom, offTo; // 0: no days off
        double received;    // under the 10 % article
        double dayAll, dayWork, psumMin, psumCalc, psum;
    };
    // In the last row the period lies wholly after the working date: 0 of 1 days are worked, so
    // even the minimum comes to 0.
    const Case cases[] = {
        {"the percentage below the minimum", 1, 30, 30, 0, 0, 100000, 30, 30, 30000, 10000, 30000},
        {"the percentage above the minimum", 1, 30, 30, 0, 0, 400000, 30, 30, 30000, 40000, 40000},
        {"the work date halfway through", 1, 30, 15, 0, 0, 100000, 30, 15, 15000, 10000, 15000},
        {"five days off", 1, 30, 30, 11, 15, 100000, 30, 25, 25000, 10000, 25000},
        {"a one-day period", 10, 10, 30, 0, 0, 0, 1, 1, 30000, 0, 30000},
        {"a one-day period after the work date", 20, 20, 15, 0, 0, 0, 1, 0, 0, 0, 0},
    };
    terms(rent, 10, 30000);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The terms stay and the rest is emptied for the next case: lines go before the accruals,
        // and both before the money documents they were computed from.
        exec(QStringLiteral("delete from fin_salary_line"));
        exec(QStringLiteral("delete from fin_salary"));
        exec(QStringLiteral("delete from employes_salary_frez"));
        exec(QStringLiteral("delete from fin_money_doc"));
        if (c.offFrom)
            offDays(c.offFrom, c.offTo, worker);
        if (c.received)
            money(c.from + 1, c.received, rent);
        SetDateWork(day(c.workDay));
        std::unique_ptr<TpdFinSalary> s = accrual(c.from, c.to);
        // Calculate() saves by itself; the next line already reads the row from the database.
        s->Calculate();
        std::unique_ptr<TpdFinSalary> r = stored(s->GetID());
        EXPECT_DOUBLE_EQ(r->DayAll(), c.dayAll);
        EXPECT_DOUBLE_EQ(r->DayWork(), c.dayWork);
        EXPECT_DOUBLE_EQ(r->PsumMin(), c.psumMin);
        EXPECT_DOUBLE_EQ(r->PsumCalc(), c.psumCalc);
        EXPECT_DOUBLE_EQ(r->Psum(), c.psum);
        EXPECT_DOUBLE_EQ(r->PSumFin(), c.psum);
        EXPECT_DOUBLE_EQ(r->DatCalc(), day(c.workDay));
        EXPECT_DOUBLE_EQ(r->PSumPercent(), 10);
    }
}

TEST_F(Salary, OnlyTheEmployeesOwnUncountedMoneyOfThePeriodCounts)
{
    terms(rent, 10, 0);
    terms(fees, 5, 0);
    TpdEmployes e(session);
    e.Load(worker);
    // Both limits are inclusive: the document of day 25 counts, those of days 2 and 26 do not.
    e.SetDatIn(day(3));
    e.SetDatOut(day(25));
    e.Save();
    const TObjectID colleague = employee(QStringLiteral("Петров"));
    terms(rent, 10, 0, 0, colleague);
    offDays(12, 13, worker);
    offDays(16, 16, colleague); // another employee's day off counts for him only

    const TObjectID counted = money(5, 1000, rent);
    const TObjectID lastDay = money(25, 3000, fees);
    money(6, 700, other);                            // an article without terms
    const TObjectID colleagueDay = money(16, 100, rent);
    money(2, 500, rent);                             // before he was hired
    money(26, 500, rent);                            // after he left
    money(12, 500, rent);                            // a day off
    money(31, 500, rent);                            // after the period
    money(7, 500, rent, 0, 0, worker);               // paid out by himself
    {
        // Received by another organisation.
        TpdFinMoneyDoc2 d(session);
        d.SetFlowProcessInID(m_process);
        d.SetCurrencyId(rub);
        d.SetDatWire(day(8));
        d.SetOrgSobstvID(buyer);
        d.SetOrgId(org(QStringLiteral("X")));
        d.SetFinArticleID(rent);
        d.SetPsum(500);
        d.Save();
    }
    std::unique_ptr<TpdFinSalary> s = accrual();
    s->Calculate();
    std::unique_ptr<TpdFinSalary> r = stored(s->GetID());
    QList<TObjectID> expected = {counted, lastDay, colleagueDay};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(countedDocs(r.get()), expected);
    // 1000 at 10 %, 3000 at 5 % and 100 at 10 % give 260.
    EXPECT_DOUBLE_EQ(r->PsumCalc(), 100 + 150 + 10);
    for (int i = 0; i < r->Lines()->Count(); ++i) {
        TpdFinSalaryLine *l = r->Line(i);
        EXPECT_EQ(l->FlowProcessInId(), m_process);
        if (l->MoneyDocID() == lastDay) {
            EXPECT_DOUBLE_EQ(l->Dat(), day(25));
            EXPECT_DOUBLE_EQ(l->PsumCurr(), 3000);
            EXPECT_DOUBLE_EQ(l->Psum(), 150);
        }
    }

    // Counted once: another accrual of the same employee finds nothing more,
    // while the colleague's own accrual counts his money.
    std::unique_ptr<TpdFinSalary> second = accrual(1, 31);
    // accrual() numbers by the first day, so both would be number 1. The period now reaches day
    // 31, yet that day's money stays out because the worker left on day 25.
    second->SetNum(99);
    second->Calculate();
    EXPECT_EQ(countedDocs(second.get()), QList<TObjectID>());
    // A document counted for one employee is still open to another. The 16th is this one's day
    // off, he has no terms for the other two articles, and the 31st is past his period.
    std::unique_ptr<TpdFinSalary> his = accrual(1, 30, colleague);
    his->Calculate();
    EXPECT_EQ(countedDocs(his.get()).size(), 5)
        << "the money of the 2nd, 5th, 7th, 12th and 26th: his colleague's accrual and days off are not his";
}

TEST_F(Salary, RecalculationKeepsManualLinesAndReplacesComputedOnes)
{
    terms(rent, 10, 0);
    const TObjectID first = money(5, 1000, rent);
    std::unique_ptr<TpdFinSalary> s = accrual();
    s->Calculate();
    auto *manual = static_cast<TpdFinSalaryLine *>(s->Lines()->New());
    // Entered by hand, so a later Calculate() has to leave it alone; the third decimal brings out
    // the rounding.
    manual->SetPsum(55.555);
    manual->SetInfo(QStringLiteral("Премия"));
    s->Save();
    EXPECT_DOUBLE_EQ(manual->Psum(), 55.56) << "rounded to the accrual's currency";

    // Posted at noon of the period's last day: the whole day counts.
    const TObjectID later = money(30, 2000, rent);
    // The first document already sits on this accrual's own line and must be counted again, not
    // passed over as used. Two computed lines and the manual one make three.
    s->Calculate();
    std::unique_ptr<TpdFinSalary> r = stored(s->GetID());
    ASSERT_EQ(r->Lines()->Count(), 3);
    QList<TObjectID> expected = {first, later};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(countedDocs(r.get()), expected);
    // 10 % of 1000 + 2000 is 300 and covers the computed lines alone; the final sum adds the
    // manual line, 300 + 55.56 = 355.56.
    EXPECT_DOUBLE_EQ(r->PsumCalc(), 300);
    EXPECT_DOUBLE_EQ(r->PSumFin(), 355.56);
    EXPECT_EQ(value(QStringLiteral("select count(*) from fin_salary_line where info = 'Премия'")).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("select count(*) from fin_salary_line")).toInt(), 3);
}

TEST_F(Salary, MoneyIsConvertedIntoTheCurrencyOfTheTerms)
{
    rate(usd, 1, 90);
    terms(rent, 10, 100, usd);
    const TObjectID roubles = money(5, 9000, rent);
    // A rate with a fraction is kept as it is.
    const TObjectID dollars = money(6, 200, rent, usd, 90.5);
    std::unique_ptr<TpdFinSalary> s = accrual();
    EXPECT_EQ(s->CurrencyId(), usd) << "the terms' currency";
    EXPECT_DOUBLE_EQ(s->Course(), 90);
    s->Calculate();
    std::unique_ptr<TpdFinSalary> r = stored(s->GetID());
    EXPECT_EQ(r->CurrencyId(), usd);
    EXPECT_DOUBLE_EQ(r->PSumOklad(), 100);
    ASSERT_EQ(r->Lines()->Count(), 2);
    for (int i = 0; i < r->Lines()->Count(); ++i) {
        TpdFinSalaryLine *l = r->Line(i);
        SCOPED_TRACE(l->MoneyDocID() == roubles ? "roubles" : "dollars");
        EXPECT_EQ(l->CurrencyLineId(), l->MoneyDocID() == roubles ? rub : usd);
        EXPECT_DOUBLE_EQ(l->CourseLine(), l->MoneyDocID() == roubles ? 1 : 90.5);
        // The line holds the amount in the accrual's currency: 9000 roubles at 90 are 100 dollars,
        // and 10 % of that is 10. The dollar document keeps its 200 and gives 20; its own course
        // of 90.5 does not alter the amount.
        EXPECT_DOUBLE_EQ(l->PsumCurr(), l->MoneyDocID() == roubles ? 100 : 200);
        EXPECT_DOUBLE_EQ(l->Psum(), l->MoneyDocID() == roubles ? 10 : 20);
    }
    EXPECT_EQ(countedDocs(r.get()), (QList<TObjectID>{std::min(roubles, dollars), std::max(roubles, dollars)}));
    EXPECT_DOUBLE_EQ(r->PsumCalc(), 30);
    // The percentages bring 10 + 20 = 30, less than the minimum of 100 for a full period, so the
    // minimum is paid.
    EXPECT_DOUBLE_EQ(r->Psum(), 100);
}

TEST_F(Salary, MissingTermsAndASecondAccrualAreRefused)
{
    // Built by hand, because accrual() would throw on the missing terms before the checks could
    // run.
    std::unique_ptr<TpdFinSalary> s = std::make_unique<TpdFinSalary>(session);
    s->InitNew(QVariant());
    EXPECT_EQ(s->OrgId(), own);
    EXPECT_EQ(s->CurrencyId(), rub);
    EXPECT_EQ(errorOf([&] { s->SetEmployesId(worker); }), kNoTerms);
    terms(rent, 10, 0);
    std::unique_ptr<TpdFinSalary> a = accrual();
    a->Save();
    EXPECT_EQ(errorOf([&] { a->CheckUnique(); }), QString()) << "its own row";
    // Same employee and period as the saved one; this accrual itself stays unsaved.
    std::unique_ptr<TpdFinSalary> b = accrual();
    EXPECT_EQ(errorOf([&] { b->CheckUnique(); }), QStringLiteral("Документ на данный период и сотрудника уже заведен."));
    // Starts one day later, and that is enough: the periods overlap but are not the same.
    std::unique_ptr<TpdFinSalary> nextMonth = accrual(2, 30);
    EXPECT_EQ(errorOf([&] { nextMonth->CheckUnique(); }), QString());
    EXPECT_EQ(a->DocInfo(), QStringLiteral("№ 1 от 01.03.2024"));
    // This accrual has a number and a date too, but it was not saved and gives no text.
    EXPECT_EQ(b->DocInfo(), QString());
    EXPECT_EQ(TpdFinSalary::PeriodText(day(1), false), QStringLiteral("03.2024"));
    EXPECT_EQ(TpdFinSalary::PeriodText(dt::encodeDate(2024, 11, 5), true), QStringLiteral("2024.11"));
}

TEST_F(Salary, DeletionIsRefusedOncePaidAndTakesTheDebtRecordOtherwise)
{
    terms(rent, 10, 30000);
    // Gives the accrual a debt record without running its close procedure: a credit for its pay,
    // dated at the period's end. The accrual needs its ID by then, which Calculate() sees to, and
    // is saved again to keep the link.
    auto debtOf = [&](TpdFinSalary *S) {
        TMoneyControlTerms t;
        t.TypeDK = tdkCredit;
        t.OrgID = own;
        t.CurrencyID = rub;
        t.PsumAccount = S->Psum();
        t.DatInvoice = S->DatEnd();
        S->SetMoneyControlID(CreateMoneyControlByDoc(nullptr, S, t));
        S->Save();
        return S->MoneyControlID();
    };
    struct Case
    {
        const char *what;
        int payment; // 0 none, 1 a money document naming the accrual, 2 a line paying its debt
        bool refused;
    };
    const Case cases[] = {
        {"nothing paid", 0, false},
        {"a money document made to pay it", 1, true},
        {"a line paying its debt record", 2, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<TpdFinSalary> s = accrual();
        s->Calculate();
        const TObjectID record = debtOf(s.get());
        if (c.payment == 1) {
            // No line pays the debt record here; DocIDPay alone ties the money to the accrual and
            // is enough for a refusal.
            TpdFinMoneyDoc2 d(session);
            d.SetCurrencyId(rub);
            d.SetDocIDPay(s->GetID());
            d.SetPsum(100);
            d.Save();
        } else if (c.payment == 2) {
            pay(record, 0, 100, 30, 30000);
        }
        session->Commit();
        std::unique_ptr<TpdFinSalary> r = stored(s->GetID());
        EXPECT_EQ(errorOf([&] { r->Delete(); }), c.refused ? kPaid : QString());
        session->Commit();
        const QString id = QString::number(s->GetID());
        EXPECT_EQ(count(QStringLiteral("fin_salary"), QStringLiteral("fin_salary_id = ") + id), c.refused ? 1 : 0);
        EXPECT_EQ(count(QStringLiteral("money_control"), QStringLiteral("money_control_id = ") + QString::number(record)),
                  c.refused ? 1 : 0);
        // A successful Delete() takes the debt record along, so a refusal has to come before that
        // step: the link must still be there both in memory and in the table.
        if (c.refused) {
            EXPECT_EQ(r->MoneyControlID(), record) << "a refusal leaves the accrual as it was";
            EXPECT_EQ(stored(s->GetID())->MoneyControlID(), record);
        }
        // Clearing goes from referring rows to the rows they refer to. The accrual's link is set
        // to null so that the debt record can go before the accrual.
        exec(QStringLiteral("delete from fin_money_doc_contract"));
        exec(QStringLiteral("delete from fin_money_doc"));
        exec(QStringLiteral("update fin_salary set money_control_id = null"));
        exec(QStringLiteral("delete from money_control"));
        exec(QStringLiteral("delete from fin_salary_line"));
        exec(QStringLiteral("delete from fin_salary"));
        session->Commit();
    }
}

TEST_F(Salary, PaymentViewAnswersFromTheAccrual)
{
    terms(rent, 10, 1500);
    TpdFinProcessIn p(session);
    p.Load(m_salaryProcess);
    p.SetArticleID(fees);
    p.Save();
    const TObjectID payout = process(QStringLiteral("PAYOUT"));
    SetFinMoneyDocSalary(session, payout);
    const TObjectID cashier = employee(QStringLiteral("Кассир"));
    TpdEmployes mol(session);
    mol.Load(cashier);
    SetCurrentMol(session, &mol);
    // No money was received, so the pay is the bare minimum of 1500.
    std::unique_ptr<TpdFinSalary> s = accrual();
    s->Calculate();
    ASSERT_DOUBLE_EQ(s->Psum(), 1500);

    TpdFinMoneyDocPaySalary view(session);
    // The view is given a plain pointer and works on this very accrual, which is declared earlier
    // and so outlives it.
    view.SalaryDoc = s.get();
    EXPECT_EQ(view.GetID(), s->GetID());
    EXPECT_TRUE(view.GetModified());
    EXPECT_TRUE(view.property("OnlyMol").toBool());
    EXPECT_EQ(view.property("TypeOpl").toInt(), 0);
    EXPECT_EQ(view.GetMolSrc()->GetID(), worker);
    EXPECT_EQ(view.GetMolTgt()->GetID(), cashier);
    EXPECT_EQ(view.GetMoneyProcessID(), payout);
    EXPECT_EQ(view.GetProcessID(), m_salaryProcess);
    EXPECT_EQ(view.GetFinArticleID(), fees);
    EXPECT_EQ(view.GetOrg()->GetID(), own);
    EXPECT_TRUE(view.IsPayOut());
    EXPECT_EQ(view.GetX(), 2);

    // The sums behave differently: PSumMoneyAll ignores the write and follows the accrual, the
    // paid and remaining sums keep what they are given, and PsumSNdsCurr writes through to the
    // accrual's Psum.
    view.setProperty("PSumMoneyAll", 99.0);
    EXPECT_DOUBLE_EQ(view.property("PSumMoneyAll").toDouble(), 1500) << "still the accrual's pay";
    view.setProperty("PSumMoneyOpl", 700.0);
    view.setProperty("PSumMoneyRest", 800.0);
    EXPECT_DOUBLE_EQ(view.GetPSumMoneyOpl(), 700);
    EXPECT_DOUBLE_EQ(view.GetPSumMoneyRest(), 800);
    // Cleared first, so that a set flag afterwards has to come from the write through the view.
    s->SetModified(false);
    view.setProperty("PsumSNdsCurr", 1400.0);
    EXPECT_DOUBLE_EQ(s->Psum(), 1400);
    EXPECT_TRUE(s->Modified());

    TpdFinMoneyDoc2 m(session);
    m.SetCurrencyId(rub);
    m.SetTypeOplIndex(TpdFinMoneyDoc2::toCash);
    m.SetPsum(1500);
    EXPECT_EQ(view.GetPaidInfo(&m), QStringLiteral("Выдано деньгами: 1500 RUB (1500\"касса\"/1)"));

    // The base view leaves the answers to its kinds.
    TpdFinMoneyDocPay base(session);
    EXPECT_EQ(errorOf([&] { base.GetOrg(); }), QStringLiteral("TpdFinMoneyDocPay.Org: Abstract Error"));
    TpdEmployes nobody(session);
    SetCurrentMol(session, &nobody);
}

TEST_F(Salary, ItsCloseProcedurePutsTheRecalculatedAccrualOnTheBalanceAndAPaidOneStaysClosed)
{
    terms(rent, 10, 30000);
    // 10 % of 400000 is 40000, above the minimum of 30000. The accrual is saved without
    // Calculate(), so that sum has to come from closing.
    money(2, 400000, rent);
    std::unique_ptr<TpdFinSalary> s = accrual();
    s->Save();
    std::unique_ptr<TpdFinProcessIn> p(TPDObject::CreateById<TpdFinProcessIn>(session, m_salaryProcess));
    // The process gets one entry for closing and one for opening, with ProcExport naming the
    // procedure for that step.
    for (int kind : {int(ekClose), int(ekOpen)}) {
        TpdProcessOut *e = p->ProcessList()->New();
        e->TypeObject()->SetValueIndex(kind);
        e->SetProcExport(kind == ekClose ? QStringLiteral("CloseFinSalary") : QStringLiteral("OpenFinSalary"));
        e->SetName(e->ProcExport());
    }
    p->Save();
    session->Commit();
    // Without a task on the process the accrual cannot be closed. The rollback drops whatever the
    // attempt wrote, and the accrual is read anew before the second try.
    EXPECT_EQ(errorOf([&] { s->Close(); }), QStringLiteral("Не определена задача в Процесс SALARY"));
    session->Rollback();

    TpdTask task(session);
    task.SetName(QStringLiteral("Зарплата"));
    task.Save();
    p->SetTaskID(task.GetID());
    p->Save();
    session->Commit();
    s = stored(s->GetID());
    // The inner ASSERT_TRUE returns from the lambda alone; the check of the ID below stops the
    // test if no debt record was made.
    ASSERT_EQ(errorOf([&] { ASSERT_TRUE(s->Close()); }), QString());
    session->Commit();
    const TObjectID id = s->MoneyControlID();
    ASSERT_NE(id, 0);
    std::unique_ptr<TpdMoneyControl> r = record(id);
    EXPECT_DOUBLE_EQ(r->PsumAccount(), 40000) << "the accrual was recalculated first";
    EXPECT_EQ(r->TypeDKFull(), TypeDKToInt(tdkCredit));
    EXPECT_EQ(r->NumDoc(), QStringLiteral("1"));
    EXPECT_EQ(r->Info(), QStringLiteral("2024.03"));
    EXPECT_DOUBLE_EQ(r->DatInvoice(), day(30));
    // The debt record names no organisation, although the accrual itself belongs to the own one.
    EXPECT_EQ(r->OrgID(), 0);

    pay(id, 0, 100, 30, 40000);
    session->Commit();
    // Once the debt has a payment, Open() throws. After the rollback the status, the link and the
    // record must be as closing left them.
    EXPECT_EQ(errorOf([&] { s->Open(); }),
              QStringLiteral("По счёту была оплата. Возобновить работу с документом невозможно"));
    session->Rollback();
    std::unique_ptr<TpdFinSalary> kept = stored(s->GetID());
    EXPECT_EQ(kept->ProcessStatusID(), TpdFlowDoc::psClosed);
    EXPECT_EQ(kept->MoneyControlID(), id);
    EXPECT_EQ(count(QStringLiteral("money_control"), QStringLiteral("money_control_id = %1").arg(id)), 1);
}

} // namespace
