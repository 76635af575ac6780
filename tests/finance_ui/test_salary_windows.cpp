// The salary accruals window and its dialog on Firebird: "Рассчитать" fills
// the months missing since the last accrual, closes the ended ones and
// makes nothing twice; the dialog turns the period into the month's dates,
// puts the accrual on the balance and refuses a second one for the month.
#include "fin_pd_process_in.h"
#include "fin_salary_windows.h"
#include "fin_salary_pay_dlg.h"
#include "fin_settings.h"
#include "form_base_dbgrid.h"
#include "grid_view.h"
#include "money_dlg_fixture.h"
#include "flow_pd_task.h"
#include <QAction>
#include <QLineEdit>
#include <QTest>

namespace {

using namespace finfx;
using SalaryForm = TFormFinSalatyNewDlg;

// Fixture of the salary tests: an employee with pay terms, a process for the accrual dialog and a
// helper that opens the list window on that process's tree node. A test sets the work date,
// commits, runs the window or dialog through ScriptedUi, then reads the result back from the
// tables rather than from the forms. The window is given raw pointers to params and node, so both
// are kept outside it, and a test opens one window at a time.
class SalaryWindows : public MoneyDlgTest
{
protected:
    void SetUp() override
    {
        MoneyDlgTest::SetUp();
        worker = employee(S("Петров"));
        TpdEmployesSalary t(session);
        t.SetEmployesId(worker);
        t.SetOrgId(own);
        t.SetFinArticleId(article(S("700")));
        // The expected sums of the tests rest on the minimum of 1000: a full month gives 1000, and
        // March counted to the 15th gives 1000 * 15 / 31 = 483.87.
        t.SetPercent(10);
        t.SetMinSalary(1000);
        t.SetCurrencyId(rub);
        t.Save();
        session->Commit();
        process = dialogProcess("TFormFinSalatyNewDlg", "TpdFinSalary");
        // The debt record of an accrual asks for its process's task.
        TpdTask task(session);
        task.SetName(S("Зарплата"));
        task.Save();
        // The process already exists, so it is loaded by its id and saved again with the task;
        // this has to follow task.Save(), which gives the task its id.
        TpdFinProcessIn p(session);
        p.Load(process);
        p.SetTaskID(task.GetID());
        p.Save();
        session->Commit();
    }
    void TearDown() override
    {
        // params still refers to the session and the tree node, so it goes before the base class
        // takes its own state down.
        params.reset();
        MoneyDlgTest::TearDown();
    }

    // "dd.MM.yyyy status psum_fin record" of the worker's accruals by date.
    QStringList accruals()
    {
        std::unique_ptr<QSqlQuery> q(session->CreateQuery());
        // The left join keeps an accrual that has no balance record: its joined columns are null
        // and come out as 0, an empty text and "?". Sorting by date gives the tests a fixed order
        // to compare.
        q->exec(S("select s.dat, s.status, s.psum_fin, m.psum_account, m.info, m.org_sobstv_id from fin_salary s"
                  " left join money_control m on m.money_control_id = s.money_control_id"
                  " where s.employes_id = %1 order by s.dat").arg(worker));
        QStringList r;
        while (q->next())
            r << S("%1 %2 %3 %4 %5 %6")
                     .arg(q->value(0).toDate().toString(S("dd.MM.yyyy")))
                     .arg(q->value(1).toInt())
                     .arg(q->value(2).toDouble())
                     .arg(q->value(3).toDouble())
                     .arg(q->value(4).toString())
                     .arg(q->value(5).toLongLong() == own ? S("own") : S("?"));
        return r;
    }

    // Opens the list on Node, or on the node of the accrual process when Node is 0. A second call
    // replaces params and node, so the window of an earlier call must be gone by then.
    std::unique_ptr<TFormFinSalaryNew> openList(TObjectID Node = 0)
    {
        params = std::make_unique<TParamsDBGrid>();
        params->Session = session;
        node.reset(TPDObject::CreateById<TpdTree>(session, Node ? Node : m_processNodes.value(process)));
        params->Tree = node.get();
        auto w = std::make_unique<TFormFinSalaryNew>(nullptr, S("DEF"));
        w->SetParams(params.get());
        w->Tree = node.get();
        w->show();
        QApplication::processEvents();
        return w;
    }

    std::unique_ptr<TParamsDBGrid> params;
    TObjectID worker = 0, process = 0;
};

TEST_F(SalaryWindows, CalculateFillsTheMonthsSinceDecemberOnceAndClosesTheEndedOnes)
{
    {
        // The starting point of the calculation: a closed accrual for December 2023, saved without
        // a sum or a balance record. January is therefore the first month to be filled.
        TpdFinSalary december(session);
        december.InitNew(QVariant());
        december.SetFlowProcessInID(process);
        december.SetProcessStatusID(TpdFlowDoc::psClosed);
        december.SetPeriod(S("12.2023"));
        december.SetOrgId(own);
        december.SetEmployesId(worker);
        december.Save();
    }
    SetDateWork(day(15));
    session->Commit();
    ScriptedUi ui;
    std::unique_ptr<TFormFinSalaryNew> w = openList();
    w->aCalc->trigger();
    QApplication::processEvents();
    // Taken between the two runs, so that the last check can compare the whole list, sums and
    // statuses included, and not just the number of rows.
    const QStringList first = accruals();
    w->aCalc->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(S("; ")).toStdString();
    // December stays as it was; January and February are over by 15 March and closed.
    EXPECT_EQ(first, (QStringList{S("01.12.2023 2 0 0  ?"), S("01.01.2024 2 1000 1000 2024.01 own"),
                                  S("01.02.2024 2 1000 1000 2024.02 own"), S("01.03.2024 1 483.87 483.87 2024.03 own")}))
        << "March stays in work, its minimum counted to the 15th";
    EXPECT_EQ(accruals(), first) << "a second run makes nothing again";
}

TEST_F(SalaryWindows, AWindowOnANodeWithoutProcessRefusesAndLeavesNothing)
{
    ScriptedUi ui;
    // The window is opened on a document node instead of the accrual process's node, so the
    // calculation has no process to make accruals for and must stop with a message.
    std::unique_ptr<TFormFinSalaryNew> w = openList(documentNode());
    w->aCalc->trigger();
    QApplication::processEvents();
    EXPECT_EQ(ui.messages(), QStringList{S("Бизнес операция для ЗП не найдена.")});
    EXPECT_TRUE(accruals().isEmpty());
}

TEST_F(SalaryWindows, TheDialogMakesFebruary2024OfItsPeriodAndRefusesItTwice)
{
    SetDateWork(day(5));
    session->Commit();
    // Each answer is queued before the click that opens its chooser, because the chooser takes it
    // from the script at once. Both runs of the dialog use the same filling, which is what makes
    // the second one a duplicate.
    const auto fill = [&](SalaryForm &D, ScriptedUi &Ui) {
        Ui.choices = {QVariant(qint64(own))};
        D.edOrg->click(0);
        Ui.choices = {QVariant(qint64(worker))};
        D.edEmployes->click(0);
        // The mask holds the "20" of the year: the user types month and the year's last two digits.
        type(D.edPeriod, S("0224"));
    };
    ScriptedUi ui;
    QString shown;
    bool closed = false;
    ASSERT_TRUE(insert<SalaryForm>(process, [&](SalaryForm &D) {
        // Read before fill() overwrites it: the work date is 5 March, so the untouched field has
        // to show 03.2024.
        shown = D.edPeriod->text();
        fill(D, ui);
        if (const QByteArray dir = qgetenv("VELTRA_GRAB_DIR"); !dir.isEmpty())
            D.grab().save(QString::fromLocal8Bit(dir) + S("/salary_dlg.png"));
        // Drops what the choosers left in the script, so that the messages checked next come from
        // the save alone.
        ui.clear();
        ok(D);
        closed = !D.isVisible();
        EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(S("; ")).toStdString();
    }));
    EXPECT_EQ(shown, S("03.2024")) << "a new accrual is of the work date's month";
    EXPECT_TRUE(closed);
    ASSERT_EQ(accruals().size(), 1);
    EXPECT_TRUE(accruals().first().startsWith(S("01.02.2024 "))) << accruals().first().toStdString();
    // The dialog leaves both sums at zero, yet the balance record is there with the period
    // 2024.02, so being on the balance does not depend on a sum.
    EXPECT_TRUE(accruals().first().endsWith(S(" 0 0 2024.02 own"))) << "on the balance for the period";
    // The period alone gives the end date, and 2024 is a leap year: 02.2024 must end on the 29th.
    EXPECT_EQ(valueOf(S("select dat_end from fin_salary where employes_id = %1").arg(worker)).toDate(),
              QDate(2024, 2, 29));
    QStringList said;
    insert<SalaryForm>(process, [&](SalaryForm &D) {
        fill(D, ui);
        ui.clear();
        ok(D);
        said = ui.messages();
        closed = !D.isVisible();
        // A refused dialog stays open and would keep its modal loop running. The qualified call
        // goes straight to QDialog::done, past any override in the form, and closes it without
        // another save.
        if (!closed)
            D.QDialog::done(mrCancel);
    });
    EXPECT_FALSE(closed);
    EXPECT_EQ(said, QStringList{S("Документ на данный период и сотрудника уже заведен.")});
    EXPECT_EQ(accruals().size(), 1);
}

// The older payout: captioned by its process, the sum of its lines, and
// a date outside the work period refused.
TEST_F(SalaryWindows, AnOlderPayoutTakesTheSumOfItsLinesAndKeepsToTheWorkPeriod)
{
    using Old = TFormSalaryDlgOut;
    const TObjectID payout = dialogProcess("TFormSalaryDlgOut", "TpdFinKassa");
    SetDateWork(day(5));
    // The work period is 1 to 31 March, so the first date typed below, 01.01.2020, falls outside
    // and the second, 05.03.2024, inside.
    ASSERT_TRUE(SetWorkPeriod(day(1), day(31)));
    session->Commit();
    ScriptedUi ui;
    QString caption;
    QStringList said;
    bool visibleIn = true;
    TObjectID docID = 0;
    insert<Old>(payout, [&](Old &D) {
        caption = D.windowTitle();
        visibleIn = D.Grid->columns()->at(D.Grid->columns()->indexOf(S("PsumIn"))).visible;
        // Two lines of 300 and 200 for the same employee; the document's sum must come out as 500
        // though nobody types it.
        for (double sum : {300.0, 200.0}) {
            D.aInsert->trigger();
            ui.choices = {QVariant(qint64(worker))};
            D.OrgNameButtonClick();
            D.FDataset->FieldByName(S("PsumOut"))->SetValue(sum);
            D.FDataset->Post();
        }
        type(D.edDat->lineEdit(), S("01012020"));
        ui.clear();
        ok(D);
        said = ui.messages();
        type(D.edDat->lineEdit(), S("05032024"));
        ui.clear();
        ok(D);
        // Messages of both attempts are joined, so the single expected text proves two things: the
        // first date was refused and the second was accepted silently.
        said += ui.messages();
        // The id is taken while the dialog is still alive; the saved row is looked up by it
        // afterwards.
        docID = D.Kassa()->GetID();
    });
    // The work period outlives the dialog, so it is emptied again for whatever runs next.
    SetWorkPeriod(0, 0);
    session->Commit();
    EXPECT_TRUE(caption.contains(S("TFormSalaryDlgOut"))) << "the caption is the process's name";
    EXPECT_FALSE(visibleIn) << "a payout shows what is paid out";
    EXPECT_EQ(said, QStringList{S("Документ не попадает в рабочий период")});
    EXPECT_DOUBLE_EQ(valueOf(S("select psum from fin_money_doc where money_doc_id = %1").arg(docID)).toDouble(), 500);
}

// "Разноска платежей" (Ctrl+F3) opens "Оплата ЗП" over the current accrual:
// a payout posted there is tied to the accrual and its balance follows;
// the own organisation is shown and cannot be chosen; Cancel keeps nothing.
TEST_F(SalaryWindows, PayingTheCurrentAccrualFromTheWindowLowersItsBalance)
{
    TpdFinProcessIn payout(session);
    payout.SetKod(S("PAYOUT"));
    payout.SetName(S("Выплата"));
    payout.SetPDSClass(S("TpdFinMoneyDoc2Out"));
    payout.Save();
    // Names the new process as the one for salary payouts; it needs the id that Save() has just
    // given.
    SetFinMoneyDocSalary(session, payout.GetID());
    TpdEmployes mol(session);
    mol.Load(cashier);
    SetCurrentMol(session, &mol);
    SetDateWork(day(15));
    session->Commit();
    ScriptedUi ui;
    // No question about the cash: answered for the user that the payout stays.
    ui.answers = {UiButton::No, UiButton::No, UiButton::No};
    std::unique_ptr<TFormFinSalaryNew> w = openList();
    w->aCalc->trigger();
    QApplication::processEvents();
    // With no earlier accrual the calculation makes only the current month, so the current row is
    // the March accrual of 483.87.
    ASSERT_EQ(w->FDataset->RecordCount(), 1);
    const TObjectID accrual = w->CurrentRowID();
    const auto rest = [&] {
        // Loads the accrual anew at each call, so the balance comes from the database and not from
        // an object read before the payment.
        std::unique_ptr<TpdFinSalary> s(TPDObject::CreateById<TpdFinSalary>(session, accrual));
        return s->Rest();
    };
    EXPECT_NEAR(rest(), 483.87, 0.005);

    const auto pay = [&](double Psum, bool Accept) {
        QString caption, ownName;
        bool ownReadOnly = false;
        // The steps are handed over before the key press below, because the shortcut opens a modal
        // window that holds up the test until it closes. If it never opened, caption would stay
        // empty and the check after it would fail.
        testfx::driveModal<TFormFinDocPayDlgSalary>([&](TFormFinDocPayDlgSalary &D) {
            caption = D.windowTitle();
            ownName = D.edOrgSobstv->lineEdit()->text().trimmed();
            ownReadOnly = D.edOrgSobstv->ReadOnly();
            // Emptied first, so that any call recorded afterwards was made by ChooseRecord() on
            // the read-only field.
            ui.chooserCalls.clear();
            D.edOrgSobstv->ChooseRecord();
            EXPECT_TRUE(ui.chooserCalls.isEmpty()) << "the own organisation is not to be chosen";
            D.aInsert->trigger();
            // A new row may already be in edit state after the insert; Edit() is called only when
            // it is not.
            if (!D.FDataset->Editing())
                D.FDataset->Edit();
            D.FDataset->FieldByName(S("Psum"))->SetValue(Psum);
            D.FDataset->Post();
            if (Accept)
                ok(D);
            else
                D.QDialog::done(mrCancel);
        });
        // The shortcut reaches the grid only in an active window with the focus on it, and the
        // modal window of the previous payment took both away.
        QApplication::setActiveWindow(w.get());
        w->Grid->setFocus();
        QTest::keyClick(w->Grid, Qt::Key_F3, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_TRUE(caption.startsWith(S("Оплата ЗП"))) << caption.toStdString();
        EXPECT_EQ(ownName, valueOf(S("select name from org where org_id = %1").arg(own)).toString());
        EXPECT_TRUE(ownReadOnly);
    };
    pay(200, true);
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(S("; ")).toStdString();
    EXPECT_EQ(valueOf(S("select count(*) from fin_money_doc where doc_id_pay = %1 and status = %2")
                          .arg(accrual)
                          .arg(TpdFlowDoc::psClosed))
                  .toInt(),
              1);
    // 483.87 - 200 = 283.87.
    EXPECT_NEAR(rest(), 283.87, 0.005) << "the payout is off the debt";
    EXPECT_EQ(w->CurrentRowID(), accrual) << "the accrual is found again";
    EXPECT_NEAR(w->FDataset->FieldByName(S("Rest"))->Value().toDouble(), 283.87, 0.005);

    pay(50, false);
    // Counted without a status this time, so a draft left behind by the cancelled window would be
    // found as well as a posted payout.
    EXPECT_EQ(valueOf(S("select count(*) from fin_money_doc where doc_id_pay = %1").arg(accrual)).toInt(), 1)
        << "a cancelled sheet keeps nothing";
    EXPECT_NEAR(rest(), 283.87, 0.005);
}

} // namespace
