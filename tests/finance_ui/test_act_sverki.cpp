// The reconciliation act's dialog inside its document operation on Firebird:
// "Заполнить акт" takes the counterparty's debts and payments of the period
// and their turnover, the tabs are refilled or emptied (the typed
// corrections stay), the contract list offers only the counterparty's root
// contracts, a number taken this year needs the user's Yes, and the print
// form merges the payments of one money document and answers the
// counterparty's parameters.
#include "fin_act_sverki.h"
#include "error_of.h"
#include "fin_settings.h"
#include "frx_export.h"
#include "frx_report.h"
#include "money_dlg_fixture.h"
#include "grid_view.h"
#include "mem_table_model.h"
#include "qdl_controls.h"
#include <QTabWidget>

namespace {

using namespace finfx;

// Each test starts with one contract, a debt of 1000 roubles dated day 3 and a payment of 400 on
// day 10, so the expected line counts and balances below all follow from these numbers.
class ActSverkiDlg : public MoneyDlgTest
{
protected:
    static void SetUpTestSuite()
    {
        MoneyDlgTest::SetUpTestSuite();
        // The print form reads the counterparty's parameters.
        std::unique_ptr<TSDSession> s(open());
        // The tables are created in a session of their own; without the commit, other sessions
        // would not see them.
        testfx::createMapperTables(s.get(), {&TpdOrgParams::staticMetaObject, &TpdOrgParamsValues::staticMetaObject}, false);
        s->Commit();
    }
    void SetUp() override
    {
        MoneyDlgTest::SetUp();
        SetKassirData(session, day(1));
        SetFinActNotUseApplyed(session, false);
        contract = rubContract(S("Д-1"));
        debt = debtOn(1000, 3);
        paid(debt, 400, 10);
        session->Commit();
        process = dialogProcess("TFormActSverkiDlg", "TpdActSverkiDoc");
    }

    void TearDown() override
    {
        // The documents go while the fixture's session is still up. Left to the member's
        // destructor, they would outlive the base teardown.
        docs.clear();
        MoneyDlgTest::TearDown();
    }
    // Adds a debt on the fixture's contract, then sets its invoice date by direct SQL. It does not
    // commit; the caller does that once its data is complete.
    TObjectID debtOn(double Amount, int Day)
    {
        const TObjectID id = invoiceDebt(contract, Amount);
        exec(S("update money_control set dat_invoice = '%1' where money_control_id = %2")
                 .arg(dt::toDate(day(Day)).toString(S("yyyy-MM-dd")))
                 .arg(id));
        return id;
    }
    // The line is added before Save so that it is stored with its document. The returned pointer
    // stays owned by docs and remains valid as the vector grows, until TearDown clears it.
    TpdFinMoneyDoc2 *paid(TObjectID Record, double Amount, int Day)
    {
        docs.push_back(doc<TpdFinMoneyDoc2>(S("T"), 1, Amount, Day));
        payLine(docs.back().get(), Record);
        docs.back()->Save();
        return docs.back().get();
    }
    static void click(QPushButton *B) { QTest::mouseClick(B, Qt::LeftButton); }
    // Reads the closing balance from the stored turnover, rouble row only. Debts count as minus
    // and payments as plus.
    double closing(TObjectID Act)
    {
        return value(S("select balance_out from act_sverki_doc_oborot where act_sverki_doc_id = %1 and currency_id = %2")
                         .arg(Act)
                         .arg(rub))
            .toDouble();
    }
    // Takes the highest id as the newest act, so it must be called after the dialog has saved its
    // own.
    TObjectID lastAct() { return value(S("select max(act_sverki_doc_id) from act_sverki_doc")).toLongLong(); }

    TObjectID contract = 0, debt = 0, process = 0;
    std::vector<std::unique_ptr<TpdFinMoneyDoc2>> docs;
};

TEST_F(ActSverkiDlg, FillingTheActTakesThePeriodsDebtsAndPaymentsAndItsTurnover)
{
    ScriptedUi ui;
    // The starting values are the opposite of what is expected, so a value that is not captured
    // fails the test.
    int lines = -1, payments = -1;
    bool fillEnabledAfter = true, groupTabShown = true;
    QString contractFilter;
    ASSERT_TRUE(insert<TFormActSverkiDlg>(process, [&](TFormActSverkiDlg &d) {
        groupTabShown = d.Pages->isTabVisible(TFormActSverkiDlg::tabGroup);
        EXPECT_EQ(d.ContractFilter, S(" 0<>0 ")) << "no counterparty, no contracts";
        EXPECT_EQ(d.edContract->count(), 0);
        // The act is changed directly, not through the controls, so the binder is refreshed and
        // the contracts reloaded before the filter is read and the button clicked.
        d.Act()->SetOrgId(buyer);
        d.Act()->SetDatEnd(day(31));
        d.Binder->Refresh();
        d.ReloadContracts();
        contractFilter = d.ContractFilter;
        click(d.btFillAct);
        lines = d.Act()->Lines()->Count();
        payments = d.Act()->LinesVyp()->Count();
        fillEnabledAfter = d.btFillAct->isEnabled();
        ok(d);
    }));
    EXPECT_FALSE(groupTabShown);
    // Both %1 marks are replaced by the one arg call. The text is compared exactly, double spaces
    // included.
    EXPECT_EQ(contractFilter, S("  (parent_id = 0 or parent_id is null)   and ( org_id =%1 or  org_kontr_id =%1)").arg(buyer));
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(payments, 1);
    EXPECT_FALSE(fillEnabledAfter) << "an act with operation lines is not filled again";
    EXPECT_EQ(ui.messages(), QStringList());
    // Invoiced 1000 on credit, 400 paid on debit.
    EXPECT_DOUBLE_EQ(closing(lastAct()), -600);
}

TEST_F(ActSverkiDlg, AnOperationLineShowsThePaymentsOfItsDebtInItsDetailLevel)
{
    // This second debt gets no payment, so the grid must show two operation lines, one of them
    // with an empty detail level.
    const TObjectID unpaid = debtOn(250, 5);
    session->Commit();
    ScriptedUi ui;
    QString caption;
    QStringList captions;
    QList<QVariantList> shown; // per operation line: its debt, then each detail row's texts and sum
    ASSERT_TRUE(insert<TFormActSverkiDlg>(process, [&](TFormActSverkiDlg &d) {
        d.Act()->SetOrgId(buyer);
        d.Act()->SetDatEnd(day(31));
        d.Binder->Refresh();
        click(d.btFillAct);
        caption = d.Grid->detailLevelCaption(0);
        for (int c = 0; c < d.DetailColumns->count(); ++c)
            captions << d.DetailColumns->at(c).caption;
        for (int r = 0; r < d.Grid->model()->rowCount(); ++r) {
            // The row is expanded before its detail view is asked for. A row without a view is
            // skipped, which would then fail the size check of two below.
            d.Grid->setDetailExpanded(r, true);
            GridView *v = d.Grid->detailView(r, 0);
            if (!v)
                continue;
            // The column is looked up by field name, so the check does not depend on the order of
            // the grid's columns.
            const QModelIndex key = d.Grid->model()->index(r, d.Grid->controller()->sourceColumnOfField(S("MoneyControlId")));
            QVariantList line{d.Grid->model()->data(key, Qt::EditRole).toLongLong()};
            for (int i = 0; i < v->controller()->visibleRowCount(); ++i) {
                // A visible position in the detail view need not be the row number in Details, so
                // it is translated before the values are read.
                const int sr = v->controller()->sourceRow(i);
                for (const char *f : {"LineInfo1", "LineInfo2", "LinePsum"})
                    line << d.Details->data(d.Details->index(sr, d.Details->fieldIndex(S(f))), Qt::EditRole);
            }
            shown << line;
        }
        ok(d);
    }));
    EXPECT_EQ(caption, S("Подробно"));
    EXPECT_EQ(captions, (QStringList{S("Инфо 1"), S("Инфо 2"), S("Инфо 3"), S("Сумма")}));
    const TObjectID payDoc = docs.front()->GetID();
    const QString num = value(S("select num from fin_money_doc where money_doc_id = %1").arg(payDoc)).toString();
    // The expected date is the wire date or, when that is null, the document's own. The inner cast
    // to date drops any time part before the text is made.
    const QString dat = value(S("select cast(cast(coalesce(dat_wire, dat) as date) as varchar(10)) from fin_money_doc "
                                "where money_doc_id = %1").arg(payDoc)).toString();
    ASSERT_EQ(shown.size(), 2);
    // Sorting by debt id makes the order predictable: the fixture's debt was created before the
    // unpaid one, so it comes first.
    std::sort(shown.begin(), shown.end(), [](const QVariantList &a, const QVariantList &b) {
        return a.first().toLongLong() < b.first().toLongLong();
    });
    // The paid debt shows its payment of 400; the unpaid one shows nothing.
    EXPECT_EQ(shown.at(0).first().toLongLong(), debt);
    // The debt id plus three values for a single payment make four items; a second payment would
    // make seven.
    ASSERT_EQ(shown.at(0).size(), 4) << "one payment row";
    EXPECT_EQ(shown.at(0).at(1).toString(), num);
    EXPECT_EQ(shown.at(0).at(2).toString(), dat);
    EXPECT_DOUBLE_EQ(shown.at(0).at(3).toDouble(), 400);
    EXPECT_EQ(shown.at(1), QVariantList{unpaid});
    EXPECT_EQ(ui.messages(), QStringList());
}

TEST_F(ActSverkiDlg, RefillingAndClearingTabsKeepTheTypedCorrections)
{
    ScriptedUi ui;
    QList<int> counts;
    ASSERT_TRUE(insert<TFormActSverkiDlg>(process, [&](TFormActSverkiDlg &d) {
        d.Act()->SetOrgId(buyer);
        d.Act()->SetDatEnd(day(31));
        d.Binder->Refresh();
        click(d.btFillAct);
        auto *manual = static_cast<TpdActSverkiLine *>(d.Act()->LinesManual()->New());
        manual->SetDocId(d.Act()->GetID());
        // The correction is in roubles so that it enters the same turnover row that closing()
        // reads.
        manual->SetCurrencyDogId(rub);
        manual->SetPsumOplCurrDog(50);
        manual->SetInfo(S("Поправка"));
        manual->Save();
        // Twice "Заполнить вкладку": the operations come once.
        click(d.btFillTab);
        click(d.btFillTab);
        counts << d.Act()->Lines()->Count() << d.Act()->LinesManual()->Count();
        // The tab buttons work on the current page, so the page is switched before each clearing.
        d.Pages->setCurrentIndex(TFormActSverkiDlg::tabManual);
        click(d.btClearTab);
        counts << d.Act()->LinesManual()->Count();
        d.Pages->setCurrentIndex(TFormActSverkiDlg::tabLines);
        click(d.btClearTab);
        counts << d.Act()->Lines()->Count() << int(d.btFillAct->isEnabled());
        ok(d);
    }));
    // In order: operations after two refills, corrections, corrections after clearing their own
    // tab, operations after clearing, and the fill button enabled again now that no operation line
    // is left.
    EXPECT_EQ(counts, (QList<int>{1, 1, 1, 0, 1}));
    EXPECT_EQ(ui.messages(), QStringList());
    // What is left: the payment 400 and the correction 50.
    EXPECT_DOUBLE_EQ(closing(lastAct()), 450);
}

TEST_F(ActSverkiDlg, ANumberTakenThisYearNeedsTheUsersYesAndAnOperationNeedsItsDebt)
{
    // This act takes number 7 for days 1 to 2. The dialog's act starts on day 3, so the two share
    // the number and the counterparty but not the period.
    TpdActSverkiDoc first(session);
    first.SetProcessStatusID(TpdFlowDoc::psInWork);
    first.SetFlowProcessInID(process);
    first.SetDat(day(2));
    first.SetOrgId(buyer);
    first.SetDatBeg(day(1));
    first.SetDatEnd(day(2));
    first.SetNum(7);
    first.Save();
    session->Commit();

    ScriptedUi ui;
    // The answers are used in order: No meets the first OK and Yes the second.
    ui.answers = {UiButton::No, UiButton::Yes};
    bool refused = false;
    QString lineError;
    ASSERT_TRUE(insert<TFormActSverkiDlg>(process, [&](TFormActSverkiDlg &d) {
        d.Act()->SetOrgId(buyer);
        d.Act()->SetDatBeg(day(3));
        d.Act()->SetDatEnd(day(31));
        d.Act()->SetNum(7);
        d.Binder->Refresh();
        // An operation line of nobody's debt is refused as it is posted.
        d.Grid->setFocus();
        d.aInsert->trigger();
        QApplication::processEvents();
        lineError = errorOf([&] { d.PostRow(); });
        // The refused row is still being edited; cancelling drops it so that it does not get in
        // the way of the OK.
        d.FDataset->Cancel();
        ok(d);
        refused = d.isVisible();
        ok(d);
    }));
    EXPECT_EQ(lineError, S("Не заполнена ссылка на таблицу баланса."));
    // Only the first two questions are compared, since more may follow the Yes.
    EXPECT_TRUE(refused) << "No keeps the dialog open";
    // Asked at each OK; after the Yes the numerator's own check follows.
    EXPECT_EQ(ui.questions().mid(0, 2),
              QStringList(2, S("Введенный номер по данной организации в текущем году уже существует.\r\nСохранить документ?")));
    EXPECT_EQ(value(S("select count(*) from act_sverki_doc")).toInt(), 2);
}

TEST_F(ActSverkiDlg, ThePrintMergesAMoneyDocumentsPaymentsAndAnswersTheCounterpartysParameters)
{
    // A second debt paid by the same money document as the first payment.
    const TObjectID second = debtOn(300, 4);
    docs.push_back(doc<TpdFinMoneyDoc2>(S("T"), 1, 400, 12));
    TpdFinMoneyDoc2 *both = docs.back().get();
    // The document's 400 is split by hand, 100 to the fixture's debt and 300 to the second one,
    // giving two payment lines under one document.
    payLine(both, debt)->SetPsumIn(100);
    payLine(both, second)->SetPsumIn(300);
    both->Save();
    TpdOrgParams p(session);
    p.SetKod(S("UNN"));
    p.SetNameRus(S("УНП"));
    p.Save();
    TpdOrgParamsValues v(session);
    v.SetOrgID(buyer);
    // The parameter must be saved first, because its id links the value to it.
    v.SetOrgParamsID(p.GetID());
    v.SetFvalue(S("191919191"));
    v.Save();
    TpdActSverkiDoc a(session);
    a.SetProcessStatusID(TpdFlowDoc::psInWork);
    a.SetFlowProcessInID(process);
    a.SetDat(day(31));
    a.SetOrgId(buyer);
    a.SetDatEnd(day(31));
    a.Save();
    a.LoadLines(true);
    session->Commit();
    // Three payment lines are expected: 400 from the fixture's document, then 100 and 300 from the
    // shared one. The print list below must bring them down to two rows.
    ASSERT_EQ(a.LinesVyp()->Count(), 3);

    TFormFinActSverkiReport w(nullptr, S("DEF"));
    w.RunMode = 1;
    w.DocIds = qint64(a.GetID());
    w.FillPrintList();
    ASSERT_EQ(w.Payments->rowCount(), 2) << "the two lines of one document are one";
    QList<double> sums;
    for (int r = 0; r < w.Payments->rowCount(); ++r)
        sums << w.Payments->value(r, S("PsumOplCurrDog")).toDouble();
    std::sort(sums.begin(), sums.end());
    EXPECT_EQ(sums, (QList<double>{400, 400})) << "400 paid alone, 100 and 300 by one document";
    EXPECT_EQ(w.Lines->rowCount(), 2);
    // The prefix matches in either case, and the rest of the name is the parameter's code. An
    // unknown code still counts as answered, with an empty text; starting from "x" proves that the
    // value was overwritten.
    for (const auto &[name, expected] : {std::pair{"org_UNN", "191919191"}, std::pair{"ORG_UNN", "191919191"},
                                         std::pair{"ORG_NONE", ""}}) {
        QVariant got = S("x");
        EXPECT_TRUE(w.ResolveOrgVariable(S(name), got)) << name;
        EXPECT_EQ(got.toString(), S(expected)) << name;
    }
    QVariant other;
    // A name without the prefix is reported as not handled.
    EXPECT_FALSE(w.ResolveOrgVariable(S("BossName"), other));
}

} // namespace
