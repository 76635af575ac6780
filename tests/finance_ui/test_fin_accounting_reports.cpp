// The accounting reports and print forms from their task-tree nodes: the
// balance sheet of a quarter per counterparty, the cash book of one day
// printed to PDF, and cash orders for several money documents.
#include "fin_report_fixture.h"
#include "fin_rep_kassir_doc.h"
#include "fin_rep_kassir_doc_old.h"
#include "fin_rep_mcosv.h"
#include "finance_ui_register.h"
#include "form_base_cxgrid.h"
#include "form_services_ui.h"
#include "forms_register.h"
#include "list_sql_model.h"
#include "frx_export.h"
#include "frx_report.h"
#include "fw_pd_list_dataset.h"
#include "grid_editors.h"
#include "mapper_tables.h"
#include "sprstd_pd_org.h"
#include "refbooks_ui_register.h"
#include "reports_register.h"
#include "reports_ui_register.h"
#include "shipped_store.h"
#include "sprstd_pd_people.h"
#include "ui_service.h"
#include "utf8_text.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Builds debts, payments and cashier's reports, then opens the report windows and checks the
// figures at several stages: the form's fields and objects, the variables offered to the print
// form, and the printed text. Two windows are opened from tree nodes and take their settings from
// the user; the other two are started by RunReport with a list of identifiers and have to be found
// among the top-level widgets. Data must be committed before a window is opened. The helpers store
// documents and return what the tests need to trace them.
class AccountingReports : public finrepfx::ReportWindowsTest
{
protected:
    // The suite prepares the two nodes that openNode opens below, each with its form class. The
    // last number is the book the cash book's chooser is expected to ask for.
    static void SetUpTestSuite()
    {
        SetUpReportWindows({{12073, "TFormFinRepMCOSV"}, {12069, "TFormFinRepKassirDoc"}}, {12055});
    }
    // Stores a payment against the debt Record. W gives the direction: the incoming document
    // settles what a buyer owes, the outgoing one what is owed to a supplier. The pay line is
    // added before saving so that both are stored together.
    template <class W> void payment(TObjectID Org, TObjectID Record, double Psum, int Day)
    {
        std::unique_ptr<W> d = doc<W>(S("T"), 1, Psum, Day);
        d->SetOrgId(Org);
        payLine(d.get(), Record);
        d->Save();
    }
    // A closed cash document of the cashier on Day, in or out.
    TObjectID cash(TObjectID Cashier, int Day, double Sum, bool Out, const QString &Rem)
    {
        // Both branches end in a pointer to the incoming class, so the code below fills either
        // kind of document in the same way.
        std::unique_ptr<TpdFinMoneyDoc2> d = Out ? std::unique_ptr<TpdFinMoneyDoc2>(std::make_unique<TpdFinMoneyDoc2Out>(session))
                                                 : std::make_unique<TpdFinMoneyDoc2>(session);
        d->SetMolTgtId(Cashier);
        initDoc(d.get(), S("F"), 0, Sum, Day);
        d->SetRem(Rem);
        // The sums are calculated while the document's data is complete and before it is closed
        // and saved.
        d->CalcSums();
        d->SetProcessStatusID(TpdFlowDoc::psClosed);
        d->Save();
        return d->GetID();
    }
    // The PDF of the prepared report through pdftotext; empty without the tool.
    QString pdfText(const TfrxPreparedReport &Prepared, const QString &Name)
    {
        const QString file = QDir(m_forms.path()).filePath(Name);
        frxExportPdf(Prepared, file);
        EXPECT_TRUE(QFileInfo(file).size() > 0);
        // The export itself is checked even without the tool; callers take the empty result as a
        // sign to skip their text checks.
        if (QStandardPaths::findExecutable(S("pdftotext")).isEmpty())
            return QString();
        QProcess p;
        p.start(S("pdftotext"), {S("-layout"), file, S("-")});
        p.waitForFinished(60000);
        // The layout option pads columns with spaces. Collapsing them to single ones lets a caller
        // look for a whole line such as "Итого за день 120,00 45,50".
        return QString::fromUtf8(p.readAllStandardOutput()).simplified();
    }
    // The cashier's report number Num over the days From..To, its lines filled from the cash documents.
    TObjectID cashierReport(TObjectID Cashier, int From, int To, int Num)
    {
        TpdFinKassirDoc report(session);
        report.SetCurrencyId(rub);
        report.SetMolId(Cashier);
        report.SetDatBeg(day(From));
        report.SetDat(day(To));
        report.SetNum(Num);
        report.SetProcessStatusID(TpdFlowDoc::psInWork);
        // The report is saved once before its lines are filled from the cash documents, and again
        // so that the lines are stored too.
        report.Save();
        report.FillLines();
        report.Save();
        return report.GetID();
    }
};

TEST_F(AccountingReports, TheBalanceSheetOfAQuarterGivesEachCounterpartysTurnoverAndBalance)
{
    const TObjectID supplier = org(S("S1"), S("Поставщик"));
    // The buyer's debt is stored as -1000 but appears as a debit of 1000; his payment of 400 is
    // the credit. For the supplier the sides are swapped: the debt of 800 is the credit and the
    // payment of 300 the debit.
    const TObjectID r1 = debt(tdkDebet, -1000, buyer, rub, 0, 0, 3);
    payment<TpdFinMoneyDoc2>(buyer, r1, 400, 5);
    const TObjectID r2 = debt(tdkCredit, 800, supplier, rub, 0, 0, 5);
    payment<TpdFinMoneyDoc2Out>(supplier, r2, 300, 10);
    // Outside the quarter: not in it.
    debt(tdkDebet, -70, buyer, rub, 0, 0, 1);
    // The amount of -70 is unique in this test and serves to find the row. Were this debt counted,
    // the buyer's debit would be 1070.
    exec(S("update money_control set dat_invoice = '2024-04-02' where psum_account = -70"));
    session->Commit();
    ScriptedUi ui;
    std::unique_ptr<TFormFinRepMCOSV> w = testfx::openNode<TFormFinRepMCOSV>(12073);
    ASSERT_TRUE(w);
    QApplication::setActiveWindow(w.get());
    // Without dates the settings page keeps the user.
    w->edDatBeg->lineEdit()->clear();
    w->edDatEnd->lineEdit()->clear();
    // Asking for the report with blank dates must leave the settings tab current and give one
    // message, which is cleared before the valid attempt.
    clickTab(w->PageControl, TFormBaseReport::pgFastReport);
    EXPECT_EQ(w->PageControl->currentIndex(), TFormBaseReport::pgSetting);
    EXPECT_EQ(ui.messages(), QStringList{S("Не заполнены настройки отчета.")});
    ui.clear();

    type(w->edDatBeg, "01.01.2024");
    type(w->edDatEnd, "31.03.2024");
    // The test never typed a currency: the form offers RUB by itself.
    EXPECT_EQ(w->edCurrency->lineEdit()->text(), S("RUB"));
    clickTab(w->PageControl, TFormBaseReport::pgFastReport);
    ASSERT_EQ(w->PageControl->currentIndex(), TFormBaseReport::pgFastReport);
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(S("; ")).toStdString();
    ASSERT_TRUE(w->ReportList);
    // The count is asserted, not just expected, because the loop below takes items 0 and 1 without
    // further checks.
    ASSERT_EQ(w->ReportList->Count(), 2);
    struct Row
    {
        TObjectID org;
        // The closing balance is opening plus debit minus credit: 0 + 1000 - 400 = 600 for the
        // buyer and 0 + 300 - 800 = -500 for the supplier.
        double beg, debet, credit, end;
    } rows[] = {{buyer, 0, 1000, 400, 600}, {supplier, 0, 300, 800, -500}};
    for (int i = 0; i < 2; ++i) {
        auto *r = static_cast<TpdFinRepMCOSV *>(w->ReportList->Items(i));
        SCOPED_TRACE(i);
        EXPECT_EQ(r->OrgID(), rows[i].org);
        EXPECT_DOUBLE_EQ(r->PSumBeg(), rows[i].beg);
        EXPECT_DOUBLE_EQ(r->PSumDebet(), rows[i].debet);
        EXPECT_DOUBLE_EQ(r->PSumCredit(), rows[i].credit);
        EXPECT_DOUBLE_EQ(r->PSumEnd(), rows[i].end);
    }
    const QString printed = printedText(w->frReport->prepared());
    EXPECT_TRUE(printed.contains(S("БАЛАНСОВЫЙ ОТЧЕТ"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(S("600,00"))) << printed.toStdString();

    // Only the debtors: the supplier owes nothing to us.
    clickTab(w->PageControl, TFormBaseReport::pgSetting);
    // The filter works on the sign of the closing balance, so the buyer with 600 stays and the
    // supplier with -500 goes. The report is rebuilt on returning to its tab.
    w->cbDebitor->setChecked(true);
    clickTab(w->PageControl, TFormBaseReport::pgFastReport);
    ASSERT_EQ(w->ReportList->Count(), 1);
    EXPECT_EQ(static_cast<TpdFinRepMCOSV *>(w->ReportList->Items(0))->OrgID(), buyer);
    // The hidden white/grey/all choice comes with Ctrl+Alt+P.
    clickTab(w->PageControl, TFormBaseReport::pgSetting);
    EXPECT_FALSE(w->cbTypeX->isVisible());
    w->aX->trigger();
    EXPECT_TRUE(w->cbTypeX->isVisible());
}

TEST_F(AccountingReports, TheCashBookOfADayPrintsTheCashiersDocumentsAndRests)
{
    const TObjectID cashier = employee(S("Кассирова"));
    // The day before ends with 500 in the till.
    auto prev = std::make_unique<TpdFinKassirDoc>(session);
    prev->SetCurrencyId(rub);
    prev->SetMolId(cashier);
    prev->SetDatBeg(day(3));
    prev->SetDat(day(3));
    prev->SetNum(1);
    prev->SetProcessStatusID(TpdFlowDoc::psInWork);
    prev->Save();
    // There are no cash documents for day 3, so the line with the closing 500 is written by hand.
    // The next day's report takes its opening balance from it.
    auto *l = static_cast<TpdFinKassirLine *>(prev->Lines()->New());
    l->SetCurrencyId(rub);
    l->SetMolId(cashier);
    l->SetPsumCurrOut(500);
    l->SetNum(1);
    prev->Save();
    // Day 4 gives 500 + 120 - 45.5 = 574.5. The 999 of day 5 lies outside the report and must
    // change neither the balance nor the printed text.
    cash(cashier, 4, 120, false, S("выручка"));
    cash(cashier, 4, 45.5, true, S("хозрасходы"));
    cash(cashier, 5, 999, false, S("завтра"));
    const TObjectID report = cashierReport(cashier, 4, 4, 2);
    session->Commit();

    ScriptedUi ui;
    std::unique_ptr<TFormFinRepKassirDoc> w = testfx::openNode<TFormFinRepKassirDoc>(12069);
    ASSERT_TRUE(w);
    QApplication::setActiveWindow(w.get());
    clickTab(w->PageControl, TFormBaseReportFast::pgFastReport);
    EXPECT_EQ(w->PageControl->currentIndex(), TFormBaseReportFast::pgSetting);
    EXPECT_EQ(ui.messages(), QStringList{S("Не выбран отчет!")});
    ui.clear();

    // The answer is queued before the click opens the chooser, and the choice fills in the field
    // text and both balances.
    ui.choices = {QVariant::fromValue<qint64>(report)};
    w->edReport->click(0);
    ASSERT_EQ(ui.chooserCalls.size(), 1);
    EXPECT_EQ(ui.chooserCalls.first().book, 12055);
    EXPECT_EQ(w->edReport->lineEdit()->text(), S("Отчет Кассирова № 2 за 04.03.2024-04.03.2024"));
    EXPECT_DOUBLE_EQ(w->PsumCurrIn, 500);
    EXPECT_DOUBLE_EQ(w->PsumCurrOut, 574.5);
    clickTab(w->PageControl, TFormBaseReportFast::pgFastReport);
    ASSERT_EQ(w->PageControl->currentIndex(), TFormBaseReportFast::pgFastReport);
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(S("; ")).toStdString();
    EXPECT_EQ(w->Rows->rowCount(), 2);

    const QString text = pdfText(w->frReport->prepared(), S("cash_book.pdf"));
    if (!text.isEmpty()) {
        EXPECT_TRUE(text.contains(S("КАССОВАЯ КНИГА"))) << text.toStdString();
        EXPECT_TRUE(text.contains(S("Касса за 04.03.2024-04.03.2024"))) << text.toStdString();
        EXPECT_TRUE(text.contains(S("Кассир: Кассирова Валюта: RUB"))) << text.toStdString();
        EXPECT_TRUE(text.contains(S("Остаток на начало дня: 500,00"))) << text.toStdString();
        EXPECT_TRUE(text.contains(S("выручка"))) << text.toStdString();
        EXPECT_TRUE(text.contains(S("Итого за день 120,00 45,50"))) << text.toStdString();
        EXPECT_TRUE(text.contains(S("Остаток на конец дня: 574,50"))) << text.toStdString();
        EXPECT_FALSE(text.contains(S("завтра"))) << text.toStdString();
    }
}

TEST_F(AccountingReports, CashOrdersPrintInTheOrderGivenAndNameTheEmployeeWithHisPassport)
{
    TpdPeople people(session);
    people.SetSurname(S("Петров"));
    people.SetPassport(S("МР1234567"));
    people.Save();
    TpdEmployes employee(session);
    employee.SetPeopleID(people.GetID());
    employee.Save();
    const TObjectID person = employee.GetID();
    // The last argument, 6, 7 or 8, returns below as the printed order number, which lets the text
    // search tell the three orders apart.
    std::unique_ptr<TpdFinMoneyDoc2> toOrg = doc<TpdFinMoneyDoc2>(S("F"), 0, 1250, 6);
    std::unique_ptr<TpdFinMoneyDoc2> toPerson = doc<TpdFinMoneyDoc2>(S("F"), 0, 300, 7);
    // With an employee as source, the counterparty printed is a person with his passport and not
    // the organisation.
    toPerson->SetMolSrcId(person);
    toPerson->Save();
    std::unique_ptr<TpdFinMoneyDoc2> third = doc<TpdFinMoneyDoc2>(S("F"), 0, 10, 8);
    session->Commit();
    ScriptedUi ui;
    // The order 7, 8, 6 is neither that of creation nor that of the dates, so sorting anywhere on
    // the way would be noticed.
    const QVariantList ids{QVariant::fromValue<qint64>(toPerson->GetID()), QVariant::fromValue<qint64>(third->GetID()),
                           QVariant::fromValue<qint64>(toOrg->GetID())};
    TFormClassOf<TFormFinRepMoneyDoc2CashMolDlg>()->RunReport(ids, false, nullptr, QString(), 1, QVariant(), QString(),
                                                              QString(), QString(), QString());
    std::unique_ptr<TFormFinRepMoneyDoc2CashMolDlg> w;
    // RunReport opens a window of its own, so the visible one of this class is looked up among the
    // top-level widgets.
    for (QWidget *t : QApplication::topLevelWidgets())
        if (auto *r = qobject_cast<TFormFinRepMoneyDoc2CashMolDlg *>(t); r && r->isVisible()) {
            // The unique_ptr takes over the window. If it still deleted itself on closing, it
            // would be destroyed twice.
            r->setAttribute(Qt::WA_DeleteOnClose, false);
            w.reset(r);
        }
    ASSERT_TRUE(w);
    ASSERT_EQ(w->ReportList->Count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(w->ReportList->Items(i)->GetID(), ids.at(i).toLongLong()) << i;
    const QString buyerName = value(S("select name from org where org_id = %1").arg(buyer)).toString();
    struct Case
    {
        int row;
        const char *name;
        QString value;
    } cases[] = {{0, "KontragentFull", S("Петров МР1234567")}, {2, "KontragentFull", buyerName},
                 {0, "Mounth", S("Март")},                       {2, "PSumSpelledOut", S("Одна тысяча двести пятьдесят")}};
    for (const Case &c : cases) {
        // Variables are resolved for the dataset's current row, so the row has to be set before
        // the name is asked for.
        w->frDBDataSet->setCurrent(c.row);
        QVariant v;
        EXPECT_TRUE(w->ResolveVariable(S(c.name), v)) << c.name;
        EXPECT_TRUE(v.toString().startsWith(c.value)) << c.name << ": " << v.toString().toStdString();
    }
    QVariant other;
    // An unknown name must be reported as unresolved.
    EXPECT_FALSE(w->ResolveVariable(S("Something"), other));

    const QString text = pdfText(w->frReport->prepared(), S("cash_orders.pdf"));
    if (!text.isEmpty()) {
        // indexOf gives -1 for a missing text. With the first position at least 0 and each next
        // one greater, the checks prove both that the orders are there and that they keep their
        // order.
        const int a = text.indexOf(S("КАССОВЫЙ ОРДЕР № 7")), b = text.indexOf(S("КАССОВЫЙ ОРДЕР № 8")),
                  c = text.indexOf(S("КАССОВЫЙ ОРДЕР № 6"));
        EXPECT_GE(a, 0) << text.toStdString();
        EXPECT_GT(b, a) << text.toStdString();
        EXPECT_GT(c, b) << text.toStdString();
        EXPECT_TRUE(text.contains(S("Контрагент: Петров МР1234567"))) << text.toStdString();
    }
}

TEST_F(AccountingReports, TheOlderCashBookPrintsTheNamedReportWithItsDocuments)
{
    const TObjectID cashier = employee(S("Кассирова"));
    cash(cashier, 4, 120, false, S("выручка"));
    cash(cashier, 4, 45.5, true, S("хозрасходы"));
    cash(cashier, 5, 999, false, S("завтра"));
    // The report covers days 3 and 4 and no earlier one exists, so the opening balance is 0 and
    // the closing one 120 - 45.5 = 74.50. The document of day 5 stays out.
    const TObjectID report = cashierReport(cashier, 3, 4, 2);
    session->Commit();

    ScriptedUi ui;
    // A second identifier of the call is not printed.
    const QVariantList ids{QVariant::fromValue<qint64>(report), QVariant::fromValue<qint64>(report + 1000)};
    TFormClassOf<TFormFinRepKassirDocOld>()->RunReport(ids, false, nullptr, QString(), 1, QVariant(), QString(), QString(),
                                                       QString(), QString());
    std::unique_ptr<TFormFinRepKassirDocOld> w;
    for (QWidget *t : QApplication::topLevelWidgets())
        if (auto *r = qobject_cast<TFormFinRepKassirDocOld *>(t); r && r->isVisible()) {
            // As the unique_ptr owns the window from here on, deletion on closing is switched off
            // to avoid destroying it twice.
            r->setAttribute(Qt::WA_DeleteOnClose, false);
            w.reset(r);
        }
    ASSERT_TRUE(w);
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(S("; ")).toStdString();
    ASSERT_EQ(w->ReportList->Count(), 1);
    EXPECT_EQ(w->ReportList->Items(0)->GetID(), report);
    ASSERT_TRUE(w->Docs);
    // The two documents of day 4 are expected; the third is dated after the period.
    EXPECT_EQ(w->Docs->Count(), 2);
    struct Case
    {
        const char *name;
        QVariant value;
    } cases[] = {{"Currency", S("RUB")}, {"PSumCurrIn", 0.0}, {"DatEnd", day(4)}, {"DatBeg", day(3)}, {"MolName", S("Кассирова")}};
    for (const Case &c : cases) {
        QVariant v;
        EXPECT_TRUE(w->ResolveVariable(S(c.name), v)) << c.name;
        // Both sides are compared as text, so a number or date may be held in a different variant
        // type and still match.
        EXPECT_EQ(v.toString(), c.value.toString()) << c.name;
    }
    const QString text = pdfText(w->frReport->prepared(), S("cash_book_old.pdf"));
    if (!text.isEmpty()) {
        EXPECT_TRUE(text.contains(S("Касса за 03.03.2024-04.03.2024"))) << text.toStdString();
        EXPECT_TRUE(text.contains(S("Кассир: Кассирова Валюта: RUB"))) << text.toStdString();
        EXPECT_TRUE(text.contains(S("выручка"))) << text.toStdString();
        EXPECT_TRUE(text.contains(S("Остаток на конец: 74,50"))) << text.toStdString();
        EXPECT_FALSE(text.contains(S("завтра"))) << text.toStdString();
    }
}

} // namespace
