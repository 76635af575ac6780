// "Расчетный лист" over a salary accrual: a posted payment is one closed
// money document tied to the accrual with one line on a record of its own,
// posting it again replaces that line, a payment in another currency notes
// its sum and rate on the record, and a payout past the cash asks first.
#include "fin_pay_doc_dlg.h"
#include "fin_pd_money_doc2_kinds.h"
#include "fin_pd_salary.h"
#include "fin_pd_employes_salary.h"
#include "fin_settings.h"
#include "grid_view.h"
#include "money_dlg_fixture.h"
#include "conventions.h"
#include "refbooks_constants.h"

namespace {

using namespace finfx;
using PayDocForm = TFormFinDocPayDlg;

// Sets up one saved accrual of 1500 for one worker and a view object over it; the dialog is opened
// on the view, not on the accrual. The tests drive the dialog, then check the outcome mostly with
// SQL on the stored rows, so a payment that showed in the grid but was not saved would fail.
class PayDocDlg : public MoneyDlgTest
{
protected:
    void SetUp() override
    {
        MoneyDlgTest::SetUp();
        TpdFinProcessIn payout(session);
        payout.SetKod(S("PAYOUT"));
        payout.SetName(S("Выплата"));
        payout.SetPDSClass(S("TpdFinMoneyDoc2Out"));
        payout.Save();
        payoutProcess = payout.GetID();
        // The process has to be saved before its id can be read and handed on here. The first test
        // expects this id on the payment, not the id of the SALARY process the accrual belongs to.
        SetFinMoneyDocSalary(session, payoutProcess);
        TpdFinProcessIn p(session);
        p.SetKod(S("SALARY"));
        p.SetName(S("Зарплата"));
        const TObjectID fees = article(S("200"));
        p.SetArticleID(fees);
        p.Save();
        worker = employee(S("Иванов"));
        TpdEmployesSalary terms(session);
        terms.SetEmployesId(worker);
        terms.SetOrgId(own);
        terms.SetFinArticleId(fees);
        terms.SetPercent(10);
        terms.SetMinSalary(1500);
        terms.SetCurrencyId(rub);
        terms.Save();
        TpdEmployes mol(session);
        mol.Load(cashier);
        SetCurrentMol(session, &mol);
        salary = std::make_unique<TpdFinSalary>(session);
        // InitNew comes before the setters, so whatever it fills in, the values below have the
        // last word.
        salary->InitNew(QVariant());
        salary->SetFlowProcessInID(p.GetID());
        salary->SetProcessStatusID(TpdFlowDoc::psInWork);
        salary->SetDat(day(1));
        salary->SetDatEnd(day(31));
        salary->SetNum(1);
        salary->SetEmployesId(worker);
        salary->SetCurrencyId(rub);
        salary->SetOrgSobstvId(own);
        salary->SetOrgId(own);
        // Written straight in: nothing in this set-up derives it from the 1500 of the worker's
        // terms, so changing one does not change the other.
        salary->SetPsum(1500);
        salary->Save();
        view = std::make_unique<TpdFinMoneyDocPaySalary>(session);
        // A raw pointer: the accrual has to outlive the view.
        view->SalaryDoc = salary.get();
        session->Commit();
    }
    void TearDown() override
    {
        // The view goes before the accrual it points to, and both go before the base tear-down
        // because they were built on its session. Left to the destructors, they would be freed
        // only after TearDown had run.
        view.reset();
        salary.reset();
        MoneyDlgTest::TearDown();
    }
    // Cash the cashier received before the payments.
    void cashIn(double Psum)
    {
        TpdFinMoneyDoc2 d(session);
        d.SetProcessStatusID(TpdFlowDoc::psClosed);
        d.SetDat(day(1));
        d.SetCurrencyId(rub);
        d.SetTypeOplIndex(TpdFinMoneyDoc2::toCash);
        d.SetMolTgtId(cashier);
        d.SetOrgSobstvID(own);
        d.SetPsum(Psum);
        // Needs the sum and the currency set above, and has to run before Save for its results to
        // reach the stored row.
        d.CalcSums();
        d.Save();
        session->Commit();
    }
    bool sheet(std::function<void(PayDocForm &)> Act)
    {
        // The script is handed over before the dialog opens, because the next call is modal and
        // returns only when the dialog has ended. Values the script captures by reference are
        // therefore ready once sheet returns. The tests here ignore the result and look at the
        // database.
        testfx::driveModal<PayDocForm>(std::move(Act));
        return ExecEditDialogSession(TFormClassOf<PayDocForm>(), view.get(), emEdit, session, 1) == mrOk;
    }
    static void setRow(PayDocForm &D, const char *Field, const QVariant &Value)
    {
        // Opens the row only when it is not being edited yet, so several fields can go into one
        // edit and one Post. After a Post the next call reopens the current row, which is how the
        // first test turns 300 into 400.
        if (!D.FDataset->Editing())
            D.FDataset->Edit();
        D.FDataset->FieldByName(S(Field))->SetValue(Value);
    }
    QVariant ofPayment(const char *Column)
    {
        // Column is pasted into the SQL as text. The query finds the payment by its accrual alone,
        // so it suits tests with one payment per accrual.
        return value(S("select %1 from fin_money_doc where doc_id_pay = %2").arg(S(Column)).arg(salary->GetID()));
    }
    QVariant ofLine(const char *Column)
    {
        // Two tables are joined, so a column both of them have, such as money_doc_id, needs the
        // prefix l or d.
        return value(S("select %1 from fin_money_doc_contract l join fin_money_doc d on d.money_doc_id = l.money_doc_id"
                       " where d.doc_id_pay = %2")
                         .arg(S(Column))
                         .arg(salary->GetID()));
    }

    TObjectID payoutProcess = 0, worker = 0;
    std::unique_ptr<TpdFinSalary> salary;
    std::unique_ptr<TpdFinMoneyDocPaySalary> view;
};

TEST_F(PayDocDlg, APostedPaymentIsClosedTiedToTheAccrualAndPostingItAgainReplacesItsLine)
{
    // 1000 covers the final 400 and leaves 600, so no question about the cash is due; the empty
    // list of questions is checked below.
    cashIn(1000);
    ScriptedUi ui;
    QStringList head;
    // Starts at -1 so that a script that never ran cannot pass for an empty grid.
    int rowsAtOpen = -1;
    sheet([&](PayDocForm &D) {
        head << D.edMolSrc->text().trimmed() << D.edMolTgt->text().trimmed() << D.edCurrency->text();
        rowsAtOpen = D.FDataset->RecordCount();
        D.aInsert->trigger();
        setRow(D, "Psum", 300.0);
        D.FDataset->Post();
        // Reopens the row just posted instead of inserting a second one.
        setRow(D, "Psum", 400.0);
        D.FDataset->Post();
        ok(D);
    });
    EXPECT_EQ(rowsAtOpen, 0);
    EXPECT_EQ(head, (QStringList{S("Иванов"), S("Кассир"), S("RUB")}));
    EXPECT_EQ(value(S("select count(*) from fin_money_doc where doc_id_pay = %1").arg(salary->GetID())).toInt(), 1);
    EXPECT_EQ(ofPayment("status").toInt(), TpdFlowDoc::psClosed);
    EXPECT_EQ(ofPayment("flow_process_in_id").toLongLong(), payoutProcess);
    EXPECT_EQ(ofPayment("mol_src_id").toLongLong(), worker);
    // The note has to carry the second sum; 300 here would mean it was left over from the first
    // post.
    EXPECT_EQ(ofPayment("rem").toString(), S("Выдано деньгами: 400 RUB (400\"касса\"/1)"));
    // Counts through the join, so a second post that added a line beside the first would give 2.
    EXPECT_EQ(value(S("select count(*) from fin_money_doc_contract l join fin_money_doc d on d.money_doc_id ="
                      " l.money_doc_id where d.doc_id_pay = %1")
                        .arg(salary->GetID()))
                  .toInt(),
              1)
        << "one line a payment";
    EXPECT_DOUBLE_EQ(ofLine("l.psum_out").toDouble(), 400);
    const TObjectID record = ofLine("l.money_control_id").toLongLong();
    ASSERT_NE(record, 0);
    EXPECT_EQ(value(S("select x from money_control where money_control_id = %1").arg(record)).toInt(), 2);
    EXPECT_TRUE(ui.questions().isEmpty()) << ui.questions().join(S("; ")).toStdString();
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(S("; ")).toStdString();

    // The sheet opened again lists the payment.
    int rowsAgain = -1;
    // The same view object serves a second run of the dialog, so this also shows that a finished
    // run leaves it fit to be opened again.
    sheet([&](PayDocForm &D) {
        rowsAgain = D.FDataset->RecordCount();
        ok(D);
    });
    EXPECT_EQ(rowsAgain, 1);
}

TEST_F(PayDocDlg, APaymentInAnotherCurrencyNotesItsSumAndRateOnTheRecord)
{
    rate(usd, 1, 2.5);
    session->Commit();
    ScriptedUi ui;
    // No cash was received in this test, so an answer is kept ready in case the payout asks;
    // whether it does is not checked here.
    ui.answers = {UiButton::No};
    sheet([&](PayDocForm &D) {
        D.aInsert->trigger();
        setRow(D, "CurrencyId", QVariant::fromValue<qint64>(usd));
        setRow(D, "Course", 2.5);
        setRow(D, "Psum", 120.0);
        D.FDataset->Post();
        ok(D);
    });
    const TObjectID record = ofLine("l.money_control_id").toLongLong();
    ASSERT_NE(record, 0);
    // The sum comes first, then the rate: 120 at 2.5. The rate passes through FloatToStr so that
    // the expected text uses the same decimal separator as that function.
    EXPECT_EQ(value(S("select info from money_control where money_control_id = %1").arg(record)).toString(),
              S("120/") + FloatToStr(2.5));
}

TEST_F(PayDocDlg, ACashPayoutPastTheCashAsksAndNoKeepsThePayment)
{
    cashIn(100);
    ScriptedUi ui;
    // 100 received less 250 paid leaves -150, which brings up the question. No declines the return
    // to editing, so the dialog goes on to finish.
    ui.answers = {UiButton::No};
    sheet([&](PayDocForm &D) {
        D.aInsert->trigger();
        setRow(D, "Psum", 250.0);
        D.FDataset->Post();
        ok(D);
    });
    EXPECT_EQ(ui.questions(), (QStringList{S("Остаток в кассе отрицательный!\nВернуться к редактированю?")}));
    EXPECT_EQ(ofPayment("status").toInt(), TpdFlowDoc::psClosed);
    // The full 250 stays on the line; it is not cut down to the 100 in hand.
    EXPECT_DOUBLE_EQ(ofLine("l.psum_out").toDouble(), 250);
}

} // namespace
