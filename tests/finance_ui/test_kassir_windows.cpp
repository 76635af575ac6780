// The cashier report windows on Firebird: a new report of a cashier takes
// the decade after the start of operations, "Загрузить обороты" builds the
// same lines however often it is pressed and ties the period's documents
// to them, and a report that would end below zero is refused.
#include "books_ui_fixture.h"
#include "fin_kassir.h"
#include "fin_kassir_frames.h"
#include "fin_settings.h"
#include "grid_view.h"
#include "money_dlg_fixture.h"
#include <QAction>
#include <QPushButton>

namespace {

using namespace finfx;
using KassirForm = TFormFinKassirDocDlg;

// Drives the cashier report dialog and the list window against stored cash documents. SetUp
// prepares the period settings and the insert process, cash() stores closed documents, and
// insert() runs the dialog while a callback fills the head, presses the buttons and copies what it
// sees into locals. The expectations after the callback compare those locals with the database.
// The head has to be filled before loading, because the period appears only once the cashier and a
// known currency are set. Each test has to end its dialog through ok() or done().
class KassirWindows : public MoneyDlgTest
{
protected:
    // The base suite is set up first. The last test opens node 12055 and expects a
    // TFormFinKassirDoc window from it, so the number here and there must stay the same.
    static void SetUpTestSuite()
    {
        MoneyDlgTest::SetUpTestSuite();
        claimBookNode(12055, S("TFormFinKassirDoc"));
    }
    void SetUp() override
    {
        MoneyDlgTest::SetUp();
        process = dialogProcess("TFormFinKassirDocDlg", "TpdFinKassirDoc");
        SetKassirPeriod(session, 2);
        // Day 15 falls in the decade from 11 to 20 March, which is the period the first report is
        // expected to take. The documents of day 12 and 14 lie before day 15 but inside that
        // decade, so they count.
        SetKassirData(session, day(15));
        SetDateWork(day(25));
        session->Commit();
    }

    // A closed cash document of the cashier on Day: Sum comes in, or goes out.
    TObjectID cash(int Day, double Sum, bool Out = false)
    {
        std::unique_ptr<TpdFinMoneyDoc2> d = Out ? std::unique_ptr<TpdFinMoneyDoc2>(std::make_unique<TpdFinMoneyDoc2Out>(session))
                                                 : std::make_unique<TpdFinMoneyDoc2>(session);
        d->SetMolTgtId(cashier);
        initDoc(d.get(), S("F"), 0, Sum, Day);
        d->CalcSums();
        // The status is set before Save, so the document is stored as closed. The object dies at
        // the end of the method and only its ID goes back to the test.
        d->SetProcessStatusID(TpdFlowDoc::psClosed);
        d->Save();
        session->Commit();
        return d->GetID();
    }
    // The cashier and the currency chosen as a user does; the period follows.
    void fillHead(KassirForm &D, ScriptedUi &Ui)
    {
        // The answer is queued before the click, since the click is what asks for the cashier. The
        // currency comes second and completes the head.
        Ui.choices = {QVariant(qint64(cashier))};
        D.edMolName->click(0);
        type(D.edpCurrency->lineEdit(), S("RUB"));
    }
    // "in income outgo out" of the dialog's lines.
    static QStringList lines(KassirForm &D)
    {
        // One string per line, in the order of the four fields. An opening of 0, 500 in and 200
        // out reads "0 500 200 300", as 0 + 500 - 200 = 300.
        QStringList r;
        for (int row = 0; row < D.FDataset->RecordCount(); ++row) {
            QStringList v;
            for (const char *f : {"PsumCurrIn", "PsumCurrOborotIn", "PsumCurrOborotOut", "PsumCurrOut"})
                v << QString::number(D.FDataset->FieldValue(row, D.FDataset->FieldByName(S(f))).toDouble());
            r << v.join(QLatin1Char(' '));
        }
        return r;
    }
    TObjectID tiedTo(TObjectID Doc)
    {
        // A document tied to no line has a null here, which toLongLong turns into 0.
        return value(S("select fin_kassir_line_id from fin_money_doc where money_doc_id = %1").arg(Doc)).toLongLong();
    }

    TObjectID process = 0;
};

TEST_F(KassirWindows, ANewReportTakesTheDecadeAndLoadsTheSameTurnoverTwice)
{
    const TObjectID in = cash(12, 500), out = cash(14, 200, true);
    ScriptedUi ui;
    QString period, periodEnd, refusal;
    QStringList first, second;
    int docs = 0;
    TObjectID id = 0;
    ASSERT_TRUE(insert<KassirForm>(process, [&](KassirForm &D) {
        EXPECT_EQ(D.edpTypeOpl->currentText(), S("касса"));
        EXPECT_FALSE(D.edBankAccBankAcc->isVisibleTo(&D)) << "a cash report names its cashier";
        EXPECT_EQ(D.Doc->edDat->text(), QString()) << "a new report has no period yet";
        // Pressed on purpose before the head is filled: without a period the load is refused, and
        // the message is kept for the check below.
        QTest::mouseClick(D.btnLoad, Qt::LeftButton);
        refusal = ui.messages().value(0);
        fillHead(D, ui);
        period = D.edDateBeg->lineEdit()->text();
        periodEnd = D.Doc->edDat->lineEdit()->text();
        QTest::mouseClick(D.btnLoad, Qt::LeftButton);
        first = lines(D);
        QTest::mouseClick(D.btnLoad, Qt::LeftButton);
        second = lines(D);
        docs = D.Frame->FDataset->RecordCount();
        id = D.Report()->GetID();
        // A picture is saved only when the environment variable names a directory; otherwise the
        // test does not touch the disk.
        if (const QByteArray dir = qgetenv("VELTRA_GRAB_DIR"); !dir.isEmpty())
            D.grab().save(QString::fromLocal8Bit(dir) + S("/kassir_dlg.png"));
        // Drops the refusal provoked above, so the check after ok() sees only what saving itself
        // says.
        ui.clear();
        ok(D);
        EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(S("; ")).toStdString();
    }));
    EXPECT_EQ(refusal, S("Не указана дата!"));
    EXPECT_EQ(period, S("11.03.2024"));
    EXPECT_EQ(periodEnd, S("20.03.2024"));
    EXPECT_EQ(first, QStringList{S("0 500 200 300")});
    EXPECT_EQ(second, first) << "loading again gives the same lines";
    EXPECT_EQ(docs, 2);
    // Two loads and one save leave a single stored line, so the second load did not add to the
    // first.
    EXPECT_EQ(count(S("fin_kassir_line")), 1);
    const TObjectID line = value(S("select fin_kassir_line_id from fin_kassir_line where fin_kassir_doc_id = %1").arg(id))
                               .toLongLong();
    EXPECT_EQ(tiedTo(in), line);
    EXPECT_EQ(tiedTo(out), line);
    EXPECT_EQ(value(S("select cast(dat_beg as date) from fin_kassir_doc where fin_kassir_doc_id = %1").arg(id)).toDate(),
              QDate(2024, 3, 11));

    // The next report follows this one: 21 to the end of March, opening with its rest.
    cash(22, 50);
    // The opening 300 is the closing rest of the report saved above, and 300 + 50 gives 350. The
    // result is true although the dialog is cancelled, so it does not tell whether a report was
    // kept.
    ASSERT_TRUE(insert<KassirForm>(process, [&](KassirForm &D) {
        fillHead(D, ui);
        period = D.edDateBeg->lineEdit()->text() + S(" - ") + D.Doc->edDat->lineEdit()->text();
        QTest::mouseClick(D.btnLoad, Qt::LeftButton);
        first = lines(D);
        // Released again, the documents go back to no report.
        QTest::mouseClick(D.btnUnload, Qt::LeftButton);
        second = lines(D);
        docs = D.Frame->FDataset->RecordCount();
        // The qualified call goes straight to QDialog and skips any override in the form, so the
        // dialog ends without its own closing logic.
        D.QDialog::done(mrCancel);
    }));
    EXPECT_EQ(period, S("21.03.2024 - 31.03.2024"));
    EXPECT_EQ(first, QStringList{S("300 50 0 350")});
    EXPECT_TRUE(second.isEmpty());
    EXPECT_EQ(docs, 0);
}

// 100 in and 800 out from an opening of 0 end at -700. Loading such a report is allowed and its
// line is shown; only the save is refused.
TEST_F(KassirWindows, AReportEndingBelowZeroIsRefused)
{
    cash(12, 100);
    cash(13, 800, true);
    ScriptedUi ui;
    QStringList said, shown;
    bool stayed = false;
    insert<KassirForm>(process, [&](KassirForm &D) {
        fillHead(D, ui);
        QTest::mouseClick(D.btnLoad, Qt::LeftButton);
        shown = lines(D);
        ui.clear();
        ok(D);
        said = ui.messages();
        stayed = D.isVisible();
        // After a refusal the dialog is still open and has to be ended here, or its modal loop
        // would go on. Had the save gone through, there would be nothing left to cancel.
        if (stayed)
            D.QDialog::done(mrCancel);
    });
    EXPECT_EQ(shown, QStringList{S("0 100 800 -700")});
    EXPECT_EQ(said, QStringList{S("Остаток не может быть меньше 0 !")});
    EXPECT_TRUE(stayed);
}

// A document dated before the period is asked about; No keeps the dialog
// open. A currency code nobody has changes nothing.
TEST_F(KassirWindows, AnEarlierDocumentIsAskedAboutAndAnUnknownCodeChangesNothing)
{
    cash(5, 100);
    ScriptedUi ui;
    QString kept;
    QStringList asked;
    bool stayed = false;
    TObjectID id = 0;
    ASSERT_TRUE(insert<KassirForm>(process, [&](KassirForm &D) {
        // fillHead is not used here because it types a valid currency at once, and this test needs
        // the unknown code first.
        ui.choices = {QVariant(qint64(cashier))};
        D.edMolName->click(0);
        type(D.edpCurrency->lineEdit(), S("XYZ"));
        // Joins the currency text, the currency ID and the start date. The date's underscores and
        // dots are removed, so an unfilled date comes out empty and the whole reads "|0|".
        kept = D.edpCurrency->lineEdit()->text() + S("|") + QString::number(D.Report()->CurrencyId()) + S("|") +
               D.edDateBeg->lineEdit()->text().remove(QLatin1Char('_')).remove(QLatin1Char('.'));
        type(D.edpCurrency->lineEdit(), S("RUB"));
        QTest::mouseClick(D.btnLoad, Qt::LeftButton);
        ui.clear();
        ui.answers = {UiButton::No};
        ok(D);
        asked = ui.questions();
        stayed = D.isVisible();
        // The same dialog is saved a second time, now with Yes, which shows that the No before it
        // left the report usable.
        ui.answers = {UiButton::Yes};
        ok(D);
        id = D.Report()->GetID();
    }));
    EXPECT_EQ(kept, S("|0|")) << "no currency and so no period yet";
    EXPECT_EQ(asked, QStringList{S("Есть документы за более раннюю дату, продолжить?")});
    EXPECT_TRUE(stayed);
    // The only cash is the 100 of day 5, so this rest shows that the earlier document was counted
    // in the report.
    EXPECT_DOUBLE_EQ(value(S("select psum_curr_out from fin_kassir_line where fin_kassir_doc_id = %1").arg(id)).toDouble(), 100);
}

// Stores one report through the dialog, then looks for it in the list window twice: built by hand
// with its node, and opened from the tree.
TEST_F(KassirWindows, TheListShowsTheReportsOfItsNodeWithTheirTotals)
{
    cash(12, 500);
    ScriptedUi ui;
    ASSERT_TRUE(insert<KassirForm>(process, [&](KassirForm &D) {
        fillHead(D, ui);
        QTest::mouseClick(D.btnLoad, Qt::LeftButton);
        ok(D);
    }));
    // The work period spans all of March, so the report of 11 to 20 March lies inside it.
    ASSERT_TRUE(SetWorkPeriod(day(1), day(31)));
    TParamsDBGrid params;
    params.Session = session;
    // The window gets this node and params as raw pointers. Both are declared before the window
    // and so are destroyed after it.
    std::unique_ptr<TpdTree> n(TPDObject::CreateById<TpdTree>(session, m_processNodes.value(process)));
    params.Tree = n.get();
    TFormFinKassirDoc w(nullptr, S("DEF"));
    w.SetParams(&params);
    w.Tree = n.get();
    w.show();
    QApplication::processEvents();
    EXPECT_TRUE(w.btRefresh->isChecked());
    ASSERT_EQ(w.List->Count(), 1);
    auto *r = qobject_cast<TpdFinKassirDoc *>(w.List->Items(0));
    ASSERT_TRUE(r);
    EXPECT_DOUBLE_EQ(r->PsumCurrOut(), 500);
    EXPECT_TRUE(w.GetFilterSQL().contains(S("tree_id = %1").arg(n->GetID()))) << w.GetFilterSQL().toStdString();
    w.close();

    std::unique_ptr<TFormFinKassirDoc> fromTree = testfx::openNode<TFormFinKassirDoc>(12055);
    ASSERT_TRUE(fromTree);
    EXPECT_EQ(fromTree->windowTitle(), S("Книга учета денежных операций"));
}

} // namespace
