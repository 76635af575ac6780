// The penalty windows on Firebird: the dialog charges its counterparty's
// overdue debts up to its date once (the ceiling holds, a record charged
// beyond that date is left alone), a line deleted in the dialog hands its
// record the date back, and "Сформировать" makes one document per
// counterparty and nothing on a second run.
#include "fin_kassir_frames.h"
#include "fin_penalty.h"
#include "grid_view.h"
#include "books_ui_fixture.h"
#include "money_dlg_fixture.h"
#include <QAction>
#include <QTabBar>
#include <QTabWidget>

namespace {

using namespace finfx;
using PenaltyForm = TFormFinMoneyFineDlg;

// The debts are invoiced on day 1 and the work date is day 31, so a debt never charged before
// counts 30 days. The tests follow two things together: the lines of the penalty documents and the
// date on the debt record up to which it has been charged, which decides what is left for the next
// run.
class PenaltyWindows : public MoneyDlgTest
{
protected:
    static void SetUpTestSuite()
    {
        MoneyDlgTest::SetUpTestSuite();
        // Done once for the suite; the last test opens the window through this number.
        claimBookNode(12061, S("TFormFinMoneyFine"));
    }
    void SetUp() override
    {
        MoneyDlgTest::SetUp();
        process = dialogProcess("TFormFinMoneyFineDlg", "TpdFinMoneyFineDoc");
        // "Сформировать" finds the process by this code.
        TpdFinProcessIn p(session);
        p.Load(process);
        p.SetKod(S("12061-1"));
        // The documents stay in work after OK: their lines are still edited.
        p.SetNotClose(1);
        p.Save();
        // Generating from the list asks for no date, so its result rests on this one: 30 days
        // after the invoices of day 1.
        SetDateWork(day(31));
        session->Commit();
    }
    void TearDown() override
    {
        params.reset();
        MoneyDlgTest::TearDown();
    }

    // An overdue debt of Org invoiced on day 1 at Fine % a day, capped at FineMax %, charged up to FineEnd.
    TObjectID overdue(TObjectID Org, double Amount, double Fine, double FineMax = 0, TDateTime FineEnd = 0)
    {
        // The amount is passed negated: an overdue debt of 1000 is stored as -1000.
        const TObjectID id = debt(tdkDebet, -Amount, Org);
        std::unique_ptr<TpdMoneyControl> r = record(id);
        r->SetFine(Fine);
        r->SetFineMax(FineMax);
        // Zero means not charged yet. For 1000 at 0.1 % a day, zero gives 30 days and 30, while
        // day 11 gives 20 days and 20.
        r->SetFineDatEnd(FineEnd);
        r->Save();
        session->Commit();
        return id;
    }
    double fineEnd(TObjectID Record) { return record(Record)->FineDatEnd(); }
    // "<penalty> <days>" of the dialog's lines, in grid order.
    static QStringList shown(PenaltyForm &D)
    {
        QStringList r;
        for (int row = 0; row < D.FDataset->RecordCount(); ++row)
            r << S("%1 %2")
                     .arg(D.FDataset->FieldValue(row, D.FDataset->FieldByName(S("PsumFine"))).toDouble())
                     .arg(D.FDataset->FieldValue(row, D.FDataset->FieldByName(S("FineDay"))).toDouble());
        return r;
    }
    void fillHead(PenaltyForm &D, ScriptedUi &Ui, TObjectID Org)
    {
        // One choice is queued just before the click that uses it, so the organisation's chooser
        // and the currency's cannot take each other's answer.
        Ui.choices = {QVariant(qint64(Org))};
        D.edpOrg->click(0);
        Ui.choices = {QVariant(qint64(rub))};
        D.Cur->edCurrency->click(0);
    }
    std::unique_ptr<TFormFinMoneyFine> openList()
    {
        // The window gets raw pointers to the parameters and the node, so they are members and
        // outlive it. Calling this again while an earlier window is open would free the parameters
        // that window was given.
        params = std::make_unique<TParamsDBGrid>();
        params->Session = session;
        node.reset(TPDObject::CreateById<TpdTree>(session, m_processNodes.value(process)));
        params->Tree = node.get();
        auto w = std::make_unique<TFormFinMoneyFine>(nullptr, S("DEF"));
        w->SetParams(params.get());
        w->Tree = node.get();
        w->show();
        // Lets the events queued by show run before a test reads the window.
        QApplication::processEvents();
        return w;
    }

    std::unique_ptr<TParamsDBGrid> params;
    TObjectID process = 0;
};

TEST_F(PenaltyWindows, CalculatingChargesEachOverdueDebtOnceUpToTheDocumentDate)
{
    const TObjectID plain = overdue(buyer, 1000, 0.1);                              // 30 days x 1 = 30
    const TObjectID capped = overdue(buyer, 2000, 1, 2);                            // 600, capped at 40
    const TObjectID later = overdue(buyer, 500, 0.2, 0, dt::encodeDate(2024, 4, 10)); // charged beyond the date
    // Owed by an organisation other than the one chosen in the head, so its date has to stay 0.
    const TObjectID other = overdue(org(S("Другой")), 700, 0.1);
    ScriptedUi ui;
    QStringList first, second;
    QString total;
    TObjectID id = 0;
    ASSERT_TRUE(insert<PenaltyForm>(process, [&](PenaltyForm &D) {
        fillHead(D, ui, buyer);
        // Two lines are due: 1000 x 0.1 % x 30 = 30, and 2000 x 1 % x 30 = 600 cut to 2 % of 2000
        // = 40. Together they make the 70 checked below.
        QTest::mouseClick(D.btPenaltyFee, Qt::LeftButton);
        first = shown(D);
        // Pressed again before OK, so the debts already charged have to be recognised while the
        // document is still open.
        QTest::mouseClick(D.btPenaltyFee, Qt::LeftButton);
        second = shown(D);
        total = D.edPsumFine->text();
        id = D.FineDoc()->GetID();
        // A picture is written only when the variable is set; nothing checked depends on it.
        if (const QByteArray dir = qgetenv("VELTRA_GRAB_DIR"); !dir.isEmpty())
            D.grab().save(QString::fromLocal8Bit(dir) + S("/penalty_dlg.png"));
        ok(D);
    }));
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(S("; ")).toStdString();
    EXPECT_EQ(first, (QStringList{S("30 30"), S("40 30")})) << "-1000 at 0.1 % for 30 days; the ceiling of 2 % holds";
    EXPECT_EQ(second, first) << "a second press charges nothing again";
    EXPECT_EQ(total, S("70"));
    EXPECT_DOUBLE_EQ(value(S("select psum_fine from fin_money_fine_doc where fin_money_fine_doc_id = %1").arg(id)).toDouble(), 70);
    EXPECT_EQ(count(S("fin_money_fine_line")), 2);
    for (TObjectID r : {plain, capped})
        EXPECT_DOUBLE_EQ(fineEnd(r), day(31)) << "the next penalty starts at the document's date";
    EXPECT_DOUBLE_EQ(fineEnd(later), dt::encodeDate(2024, 4, 10));
    EXPECT_DOUBLE_EQ(fineEnd(other), 0);

    // A second document of the same date: no counterparty is refused, then nothing is left to charge.
    QStringList refused, again;
    bool stayed = false;
    insert<PenaltyForm>(process, [&](PenaltyForm &D) {
        // Drops what was collected so far, so that refused holds only the answer to the next OK.
        ui.clear();
        ok(D);
        refused = ui.messages();
        stayed = D.isVisible();
        // The same dialog goes on after the refusal. The buyer's two charged records now stand at
        // day 31, the date of this document, so no days are left.
        fillHead(D, ui, buyer);
        QTest::mouseClick(D.btPenaltyFee, Qt::LeftButton);
        again = shown(D);
        total = D.edPsumFine->text();
        // The qualified call goes past any override in the form and ends the dialog with a cancel,
        // which is why the result of insert is not asserted.
        D.QDialog::done(mrCancel);
    });
    EXPECT_EQ(refused, QStringList{S("Документ не заполнен.")});
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(again.isEmpty()) << again.join(S("; ")).toStdString();
    EXPECT_EQ(total, S("0"));
    EXPECT_EQ(count(S("fin_money_fine_line")), 2);
}

TEST_F(PenaltyWindows, ALineDeletedInTheDialogGivesItsRecordTheDateBack)
{
    // Charged up to day 11 already, so 20 days are left and its line comes to 20; this sets it
    // apart from the 9 of the other record.
    const TObjectID earlier = overdue(buyer, 1000, 0.1, 0, day(11));
    const TObjectID fresh = overdue(buyer, 300, 0.1); // 30 days: 9
    ScriptedUi ui;
    TObjectID id = 0;
    ASSERT_TRUE(insert<PenaltyForm>(process, [&](PenaltyForm &D) {
        fillHead(D, ui, buyer);
        QTest::mouseClick(D.btPenaltyFee, Qt::LeftButton);
        id = D.FineDoc()->GetID();
        ok(D);
    }));
    ASSERT_EQ(count(S("fin_money_fine_line")), 2);
    // The date has to have moved to day 31 first, or finding day 11 at the end would prove
    // nothing.
    ASSERT_DOUBLE_EQ(fineEnd(earlier), day(31));

    ui.answers = {UiButton::Yes};
    ASSERT_TRUE(run<PenaltyForm>(foEdit, process, id, [&](PenaltyForm &D) {
        // The line of the record charged since day 11: 20 days of 1000 at 0.1 %.
        int row = -1;
        // Finds the line by its sum, because the order of the grid is not taken for granted. With
        // no match row stays -1 and the assertion below stops the script.
        for (int r = 0; r < D.FDataset->RecordCount(); ++r)
            if (D.FDataset->FieldValue(r, D.FDataset->FieldByName(S("PsumFine"))).toDouble() == 20)
                row = r;
        ASSERT_GE(row, 0) << shown(D).join(S("; ")).toStdString();
        D.Grid->controller()->locateSourceRow(row);
        // The deletion goes through the grid's own key handling, as for a user, with the Yes
        // prepared above for a question it may ask.
        D.Grid->setFocus();
        QTest::keyClick(D.Grid, Qt::Key_Delete);
        QApplication::processEvents();
        EXPECT_EQ(shown(D), QStringList{S("9 30")});
        ok(D);
    }));
    EXPECT_EQ(count(S("fin_money_fine_line")), 1);
    // Back to day 11, not to 0: the record regains the date it had before this document. The
    // document's sum drops from 29 to 9.
    EXPECT_DOUBLE_EQ(fineEnd(earlier), day(11)) << "charged again from where it stood";
    EXPECT_DOUBLE_EQ(fineEnd(fresh), day(31));
    EXPECT_DOUBLE_EQ(value(S("select psum_fine from fin_money_fine_doc where fin_money_fine_doc_id = %1").arg(id)).toDouble(),
                     9);
}

TEST_F(PenaltyWindows, GeneratingMakesOneDocumentPerCounterpartyAndNothingTwice)
{
    const TObjectID second = org(S("Второй"));
    overdue(buyer, 1000, 0.1);
    overdue(buyer, 2000, 0.1);
    overdue(second, 500, 0.2);
    ScriptedUi ui;
    std::unique_ptr<TFormFinMoneyFine> w = openList();
    QStringList tabs;
    for (int i = 0; i < w->ListSet->count(); ++i)
        tabs << w->ListSet->tabText(i);
    // The trailing spaces belong to the tab texts and are compared too.
    EXPECT_EQ(tabs, (QStringList{S("Не обработанные"), S("Нарушения   "), S("Все                  ")}));
    EXPECT_EQ(w->ListKind(), 1);
    EXPECT_FALSE(w->PageControl->isTabVisible(1)) << "the page of advances is hidden";
    EXPECT_EQ(w->List->Count(), 0);

    w->pmCalc->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(S("; ")).toStdString();
    // Sorting by the sum fixes the order of the rows: the document of 30 comes first and the one
    // of 90 second, whatever their ids.
    const QString docs = S("select d.org_id, d.num, d.psum_fine, d.status, d.flow_process_in_id,"
                           " (select count(*) from fin_money_fine_line l where l.fin_money_fine_doc_id = d.fin_money_fine_doc_id)"
                           " from fin_money_fine_doc d order by d.psum_fine");
    // Runs the query anew at each call and turns a document into one line of text, so two runs can
    // be compared as a whole. Ids that vary from run to run are replaced by names.
    const auto rows = [&] {
        std::unique_ptr<QSqlQuery> q(session->CreateQuery());
        q->exec(docs);
        QStringList r;
        while (q->next())
            r << S("%1 %2 %3 %4 %5 %6")
                     .arg(q->value(0).toLongLong() == buyer ? S("buyer") : S("second"))
                     .arg(q->value(1).toDouble())
                     .arg(q->value(2).toDouble())
                     .arg(q->value(3).toInt())
                     .arg(q->value(4).toLongLong() == process ? S("process") : S("?"))
                     .arg(q->value(5).toInt());
        return r;
    };
    const QStringList made = rows();
    ASSERT_EQ(made.size(), 2) << made.join(S("; ")).toStdString();
    // 500 x 0.2 % x 30 = 30; 3000 x 0.1 % x 30 = 90.
    EXPECT_TRUE(made.at(0).startsWith(S("second "))) << made.at(0).toStdString();
    // Read from the end: one line, the expected process, status 1 and the sum 30. The number
    // before them varies and is compared separately below.
    EXPECT_TRUE(made.at(0).endsWith(S(" 30 1 process 1"))) << made.at(0).toStdString();
    EXPECT_TRUE(made.at(1).startsWith(S("buyer "))) << made.at(1).toStdString();
    EXPECT_TRUE(made.at(1).endsWith(S(" 90 1 process 2"))) << made.at(1).toStdString();
    // The second word of the text is the document's number.
    EXPECT_NE(made.at(0).section(QLatin1Char(' '), 1, 1), made.at(1).section(QLatin1Char(' '), 1, 1)) << "each its own number";
    EXPECT_EQ(w->List->Count(), 2) << "the list shows what was made";

    w->pmCalc->trigger();
    QApplication::processEvents();
    // Comparing the whole lines also catches a second run that changed a sum or added a line to an
    // existing document.
    EXPECT_EQ(rows(), made) << "the debts are charged up to the work date already";
    EXPECT_EQ(w->List->Count(), 2);

    // "Все" lists the documents of the work period.
    ASSERT_TRUE(SetWorkPeriod(day(1), day(31)));
    // A real click in the middle of the third tab, so the list is reloaded the way a user would
    // cause it.
    QTest::mouseClick(w->ListSet, Qt::LeftButton, {}, w->ListSet->tabRect(2).center());
    QApplication::processEvents();
    EXPECT_EQ(w->ListKind(), 3);
    EXPECT_EQ(w->List->Count(), 2);
}

// The node's window; its hidden page of advances lists the lines that belong to no document.
TEST_F(PenaltyWindows, TheTaskTreeNodeOpensTheList)
{
    {
        // No document is set on this line, which is what puts it on the page of advances. The
        // block ends the object's life before the window opens.
        TpdFinMoneyFineLine advance(session);
        advance.SetOrgId(buyer);
        advance.SetCurrencyId(rub);
        advance.SetDatOpl(day(5));
        advance.SetPsumOpl(100);
        advance.Save();
        session->Commit();
    }
    std::unique_ptr<TFormFinMoneyFine> w = testfx::openNode<TFormFinMoneyFine>(12061);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), S("Начисления пени"));
    EXPECT_EQ(w->ListSet->tabText(0), S("Не обработанные"));
    EXPECT_EQ(w->PageControl->tabText(0), S("Документы"));
    // The page's tab is hidden and cannot be clicked, so its entry handler is called directly; the
    // lines are read only after it.
    w->PageLinesEnter();
    TPDListDataset *lines = w->FrameLines->FDataset;
    ASSERT_EQ(lines->RecordCount(), 1);
    EXPECT_EQ(lines->FieldValue(0, lines->FieldByName(S("Org.Name"))).toString(), S("ПОКУПАТЕЛЬ"));
    EXPECT_DOUBLE_EQ(lines->FieldValue(0, lines->FieldByName(S("PsumOpl"))).toDouble(), 100);
    if (const QByteArray dir = qgetenv("VELTRA_GRAB_DIR"); !dir.isEmpty())
        w->grab().save(QString::fromLocal8Bit(dir) + S("/penalty_list.png"));
}

} // namespace
