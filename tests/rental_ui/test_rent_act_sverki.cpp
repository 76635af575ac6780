// A tenant's quarter as the accountant goes through it: the rent invoices
// of January to March are closed onto the balance and one is partly paid;
// the reconciliation act made from its list over the quarter and printed to
// PDF closes on the same balance as the "Баланс с организацией" window.
#include "fin_act_sverki.h"
#include "fin_balance_org.h"
#include "fin_rep_mcosv.h"
#include "finance_ui_register.h"
#include "frx_export.h"
#include "frx_report.h"
#include "mem_table.h"
#include "mem_table_model.h"
#include "test_rent_invoice_windows_fixture.h"
#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QRegularExpression>
#include <QTest>

using namespace rentuifx;

namespace {

// Follows one tenant's first quarter from generated rent invoices to printed reports. SetUp makes
// and closes three monthly invoices and pays 700 against one, then quarterAct() makes the
// reconciliation act through its dialog. Each test takes the act's closing balance as the
// reference and compares another view with it: the balance window in one, the balance sheet by
// counterparty in the other. The printed PDF is compared last, since it needs an outside program
// and the test is skipped there if that is absent.
class RentActSverki : public RentDocWindows
{
protected:
    static void SetUpTestSuite()
    {
        RentDocWindows::SetUpTestSuite();
        registerFinanceUiModule();
        // The nodes are written once for the whole suite, through a session of its own that is
        // committed and closed before the tests start. The same numbers are used later to open the
        // windows.
        std::unique_ptr<TSDSession> s(open());
        writersNode(s.get(), 12041, S("TFormFinActSverki"));
        writersNode(s.get(), 12071, S("TFormMoneyControl"));
        writersNode(s.get(), 12073, S("TFormFinRepMCOSV"));
        s->Commit();
        s->Disconnect();
    }
    void SetUp() override
    {
        RentDocWindows::SetUp();
        actProc = flowProcess(S("ACT"), S("TpdActSverkiDoc"), S("TFormActSverkiDlg"), 12041);
        // One generator run for each month, January to March, dated the 1st; for this tenant they
        // must yield three invoices.
        for (int month = 1; month <= 3; ++month) {
            TpdJkkGeneratorAccRentDoc g(session);
            g.SetProcessStatusID(TpdFlowDoc::psInWork);
            g.SetNum(month);
            g.SetDat(date(1, month));
            g.SetJkkBuildingId(house);
            g.SetPercentNds(20);
            g.SetDatProv(date(2, month));
            g.Save();
            g.Generate();
        }
        session->Commit();
        std::unique_ptr<TpdJkkAccountRentDocList> invoices(TPDListCreate<TpdJkkAccountRentDocList>::Where(
            session, QStringLiteral("org_id = %1").arg(tenant)));
        ASSERT_EQ(invoices->Count(), 3);
        for (int i = 0; i < invoices->Count(); ++i) {
            auto *d = static_cast<TpdJkkAccountRentDoc *>(invoices->Items(i));
            // The generated invoices are given the rent process here, as closing is done through
            // the process and is what puts them on the balance.
            d->SetFlowProcessInID(rentProc);
            d->Save();
            ASSERT_TRUE(d->Close());
        }
        session->Commit();
        // The smallest id stands for the first record made, so the payment goes against one known
        // debt of the three.
        const TObjectID first =
            value(QStringLiteral("select min(money_control_id) from money_control where org_id = %1").arg(tenant)).toLongLong();
        pay(first, 700, 0, 2); // 700 paid on the 2nd
        session->Commit();
    }
    TObjectID actProc = 0;

    // The tenant's act over the first quarter, made from the act list's
    // "add" and filled in its dialog; 0 when none was saved.
    TObjectID quarterAct(ScriptedUi &Answers)
    {
        auto list = testfx::openNode<TFormFinActSverki>(12041);
        if (!list)
            return 0;
        // The first function opens the dialog and the second works in it while it is shown, ending
        // with OK so that the call can return.
        modal<TFormActSverkiDlg>([&] { list->aInsert->trigger(); },
                                 [&](TFormActSverkiDlg *d) {
                                     d->Act()->SetOrgId(tenant);
                                     d->Act()->SetDatBeg(date(1, 1));
                                     d->Act()->SetDatEnd(date(31, 3));
                                     // The values above went into the document, not the controls.
                                     // The refresh brings the controls in line before the fill
                                     // button is pressed.
                                     d->Binder->Refresh();
                                     QTest::mouseClick(d->btFillAct, Qt::LeftButton);
                                     // Three invoices on one side and the single payment of 700 on
                                     // the other.
                                     EXPECT_EQ(d->Act()->Lines()->Count(), 3);
                                     EXPECT_EQ(d->Act()->LinesVyp()->Count(), 1);
                                     QTest::mouseClick(d->btnOk, Qt::LeftButton);
                                 });
        EXPECT_EQ(Answers.messages(), QStringList());
        // The newest act has the largest id. On an empty table max() is null, which reads as 0,
        // the sign for no act saved.
        return value(QStringLiteral("select max(act_sverki_doc_id) from act_sverki_doc")).toLongLong();
    }
    double closingOf(TObjectID Act)
    {
        return value(QStringLiteral("select balance_out from act_sverki_doc_oborot where act_sverki_doc_id = %1").arg(Act))
            .toDouble();
    }
};

TEST_F(RentActSverki, TheQuartersActPrintsTheClosingBalanceOfTheBalanceWindow)
{
    ScriptedUi ui;
    const TObjectID act = quarterAct(ui);
    ASSERT_NE(act, 0);
    const double closing = closingOf(act);
    // The quarter's three debts less what was paid against them, in the contract's currency.
    const double invoiced =
        value(QStringLiteral("select sum(psum_account) from money_control where org_id = %1").arg(tenant)).toDouble();
    const double paid = value(QStringLiteral("select sum(l.psum_cur) from fin_money_doc_contract l join fin_money_doc d"
                                             " on d.money_doc_id = l.money_doc_id where d.org_id = %1")
                                  .arg(tenant))
                            .toDouble();
    EXPECT_LT(invoiced, 0);
    EXPECT_DOUBLE_EQ(paid, 700);
    // Invoiced is already negative, so the two are added: debts of -3000, for example, with 700
    // paid would close on -2300.
    EXPECT_DOUBLE_EQ(closing, paid + invoiced);

    // The balance window of the tenant shows the same.
    auto balance = testfx::openNode<TFormMoneyControl>(12071);
    ASSERT_TRUE(balance && balance->Balance);
    balance->Balance->OrgID = tenant;
    // The tenant is set on the balance object, and the refresh reads its rows for him; pending
    // events are then handled before the table is looked at.
    balance->aRefresh->trigger();
    QApplication::processEvents();
    const MemTable &strip = balance->Balance->Dataset->table();
    ASSERT_EQ(strip.rowCount(), 1);
    EXPECT_EQ(strip.value(0, S("OrgName")).toString().toUpper(), S("ООО АРЕНДАТОР"));
    EXPECT_DOUBLE_EQ(strip.value(0, S("PsumFin")).toDouble(), closing);

    // Printed to PDF.
    TFormClassOf<TFormFinActSverkiReport>()->RunReport(QVariant(qint64(act)), false, nullptr, QString(), 1, QVariant(),
                                                       QString(), QString(), QString(), QString());
    std::unique_ptr<TFormFinActSverkiReport> shown;
    // RunReport() hands back no window, so the visible report is looked for among the
    // application's top-level windows.
    for (QWidget *t : QApplication::topLevelWidgets())
        if (auto *r = qobject_cast<TFormFinActSverkiReport *>(t); r && r->isVisible()) {
            // The unique_ptr becomes the owner, so the window must no longer delete itself on
            // closing, or it would be destroyed twice.
            r->setAttribute(Qt::WA_DeleteOnClose, false);
            shown.reset(r);
        }
    ASSERT_TRUE(shown);
    ASSERT_GE(shown->frReport->prepared().pageCount(), 1);
    const QString dir = QDir(testfx::TempFirebird::shared().folder()).filePath(S("print"));
    QDir().mkpath(dir);
    const QString file = QDir(dir).filePath(S("act_sverki.pdf"));
    frxExportPdf(shown->frReport->prepared(), file);
    if (!qEnvironmentVariable("VELTRA_LOOKS").isEmpty())
        QFile::copy(file, QDir(qEnvironmentVariable("VELTRA_LOOKS")).filePath(S("act_sverki.pdf")));
    // The comparison with the balance window is done by now; just the reading of the printed text
    // depends on this tool.
    if (!havePdfToText())
        GTEST_SKIP() << "no pdftotext";
    const QString text = pdfText(file).simplified();
    EXPECT_TRUE(text.contains(S("АКТ СВЕРКИ № "))) << text.toStdString();
    EXPECT_TRUE(text.contains(S("с 01.01.2024 по 31.03.2024"))) << text.toStdString();
    EXPECT_TRUE(text.toUpper().contains(S("ООО АРЕНДАТОР"))) << text.toStdString();
    // The amount may have spaces or no-break spaces between thousands and either a comma or a
    // point before its two decimals.
    const QRegularExpressionMatch m = QRegularExpression(S("сальдо на конец (-?[0-9 \u00a0]+[.,][0-9]{2})")).match(text);
    ASSERT_TRUE(m.hasMatch()) << text.toStdString();
    QString number = m.captured(1);
    number.remove(QLatin1Char(' ')).remove(QChar(0xa0)).replace(QLatin1Char(','), QLatin1Char('.'));
    EXPECT_DOUBLE_EQ(number.toDouble(), closing) << text.toStdString();
}

TEST_F(RentActSverki, TheQuartersBalanceSheetByCounterpartyClosesOnTheActsBalance)
{
    ScriptedUi ui;
    const TObjectID act = quarterAct(ui);
    ASSERT_NE(act, 0);
    const double closing = closingOf(act);
    // The sign has to be known for the comparisons below, where the report shows the tenant's debt
    // as a positive sum.
    ASSERT_LT(closing, 0);

    auto w = testfx::openNode<TFormFinRepMCOSV>(12073);
    ASSERT_TRUE(w);
    QApplication::setActiveWindow(w.get());
    // The dates are typed key by key as a user would, after the field's earlier text is cleared.
    for (const auto &[edit, text] : {std::pair{w->edDatBeg, "01.01.2024"}, std::pair{w->edDatEnd, "31.03.2024"}}) {
        edit->lineEdit()->clear();
        QTest::keyClicks(edit->lineEdit(), S(text));
    }
    // The answer to the currency choice is laid ready before the click that asks for it.
    ui.choices = {QVariantList{QVariant::fromValue<qint64>(rub), S("RUB")}};
    w->edCurrency->click(0);
    QTabBar *bar = w->PageControl->tabBar();
    // Going to the report page is what builds the report. If the window stays on its old page, the
    // messages it gave are printed with the failure.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(TFormBaseReport::pgFastReport).center());
    QApplication::processEvents();
    ASSERT_EQ(w->PageControl->currentIndex(), TFormBaseReport::pgFastReport) << ui.messages().join(S("; ")).toStdString();
    ASSERT_TRUE(w->ReportList);
    ASSERT_EQ(w->ReportList->Count(), 1);
    auto *row = static_cast<TpdFinRepMCOSV *>(w->ReportList->Items(0));
    EXPECT_EQ(row->OrgID(), tenant);
    EXPECT_DOUBLE_EQ(row->PSumBeg(), 0);
    EXPECT_DOUBLE_EQ(row->PSumCredit(), 700);
    // What the tenant owes us is the act's closing balance with the sign turned.
    EXPECT_DOUBLE_EQ(row->PSumEnd(), -closing);
    // The opening balance is 0, so debit less credit must by itself give the closing sum.
    EXPECT_DOUBLE_EQ(row->PSumDebet() - row->PSumCredit(), -closing);

    // Printed to PDF, the tenant's row closes on the same sum.
    const QString dir = QDir(testfx::TempFirebird::shared().folder()).filePath(S("print"));
    QDir().mkpath(dir);
    const QString file = QDir(dir).filePath(S("balance_quarter.pdf"));
    frxExportPdf(w->frReport->prepared(), file);
    if (!havePdfToText())
        GTEST_SKIP() << "no pdftotext";
    const QString text = pdfText(file).simplified();
    EXPECT_TRUE(text.contains(S("БАЛАНСОВЫЙ ОТЧЕТ"))) << text.toStdString();
    EXPECT_TRUE(text.contains(S("за период с 01.01.2024 по 31.03.2024"))) << text.toStdString();
    EXPECT_TRUE(text.toUpper().contains(S("ООО АРЕНДАТОР"))) << text.toStdString();
    // Every amount of the page; the tenant's closing among them.
    QList<double> amounts;
    // Matches amounts with thousands set apart by spaces and a comma before two decimals, such as
    // "1 234,50".
    QRegularExpressionMatchIterator it =
        QRegularExpression(S("-?[0-9]{1,3}(?:[ \u00a0][0-9]{3})*,[0-9]{2}")).globalMatch(text);
    while (it.hasNext()) {
        QString n = it.next().captured(0);
        n.remove(QLatin1Char(' ')).remove(QChar(0xa0)).replace(QLatin1Char(','), QLatin1Char('.'));
        amounts << n.toDouble();
    }
    // The page shows the debt unsigned and the act holds it negative, so the matching amount and
    // the closing cancel out. Half a hundredth of tolerance allows for the two printed decimals.
    EXPECT_TRUE(std::any_of(amounts.begin(), amounts.end(), [&](double A) { return qAbs(A + closing) < 0.005; }))
        << -closing << "\n" << text.toStdString();
}

} // namespace
