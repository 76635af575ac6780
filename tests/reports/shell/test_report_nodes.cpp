// The reports of the task tree a new installation ships, as a user runs
// them in the main window: the node opens its report, the output pages run
// and show it, and the printed form goes to a PDF file.
#include "flow_base_report_pattern_int.h"
#include "form_class_browser.h"
#include "forms_register.h"
#include "form_services_ui.h"
#include "frx_preview.h"
#include "frx_report.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "fw_pd_object.h"
#include "grid_view.h"
#include "list_sql_model.h"
#include "main_form.h"
#include "reports_register.h"
#include "reports_ui_register.h"
#include "shell_fixture.h"
#include "sprstd_pd_banks.h"
#include "sprstd_pd_country.h"
#include "sprstd_pd_currency.h"
#include "sprstd_pd_currency_kurs.h"
#include "sprstd_pd_org.h"
#include "ui_service.h"
#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMenu>
#include <QMdiSubWindow>
#include <QProcess>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

using namespace shellfx;

namespace {

// Runs pdftotext with "-" as the output file, so the text comes back on standard output; -layout
// keeps the columns side by side as on the page. The wait ends after 60 seconds at the latest, and
// a process that did not start gives an empty string. The tests look for the tool first and skip
// when it is absent.
QString pdfText(const QString &File)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), File, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A stored object of Class with the property values.
TObjectID add(const QMetaObject *Class, const QVariantMap &Values)
{
    // The object lives until the return; callers keep its identifier and pass it on as a
    // reference, such as "CountryID" of a city. The helper makes no Commit call itself: each test
    // commits once after its last row.
    std::unique_ptr<TPDObject> o(TPDObject::Create(Class, MainSession()));
    // The map is walked in the order of its keys, not as the caller wrote them: for the first
    // organisation CityID, CountryID, Kod, Name. A property that is refused fails the test but
    // does not stop the save.
    for (auto it = Values.cbegin(); it != Values.cend(); ++it)
        EXPECT_TRUE(SetPropPathValue(o.get(), it.key(), it.value())) << it.key().toStdString();
    o->Save();
    return o->GetID();
}

// Each test gets a new main window under the administrator's login over one installation shared by
// the tests. A test adds its rows, commits, opens a node with openNode, moves through the pages
// with nextPage and reads the printed form with exportPdf.
class ReportNodesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sharedInstallation();
        // SetUp runs before each test, but the registers live as long as the program, so the
        // modules are registered on the first run only.
        static bool registered = false;
        if (!registered) {
            registered = true;
            registerFormsModule();
            registerFormsUiModule();
            registerShellWindows();
            registerReportsModule();
            registerReportsUiModule();
        }
        autologin(kAdmin, kAdminPassword);
        w = std::make_unique<TMainForm>();
        // A fatal failure here skips the test body, yet TearDown still runs; w is already set by
        // then, so TearDown can use it.
        ASSERT_TRUE(w->FormCreate());
        w->resize(1100, 750);
        w->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The report windows close first, then the main window goes, and the session ends last, so
        // that no window outlives the login it was opened under.
        w->MdiArea->closeAllSubWindows();
        w.reset();
        logout();
        // The file is removed so that settings written by one test do not reach the next one's
        // window.
        QFile::remove(sharedInstallation().exeIni());
    }
    // Enter on the node of the tree, as a user opens it.
    TFormBaseReportPatternInt *openNode(const QString &Folder, const QString &Name)
    {
        // An item matches by its own text and its parent's, so top-level items are passed over.
        // The loop runs to the end, and the last match would win.
        QTreeWidgetItem *item = nullptr;
        for (QTreeWidgetItemIterator it(w->TreeView); *it; ++it)
            if ((*it)->text(0) == Name && (*it)->parent() && (*it)->parent()->text(0) == Folder)
                item = *it;
        // The function returns a value, so ASSERT_TRUE cannot be used; the expectation records the
        // failure and the check below leaves with null.
        EXPECT_TRUE(item) << Name.toStdString();
        if (!item)
            return nullptr;
        w->TreeView->setFocus();
        w->TreeView->setCurrentItem(item);
        QTest::keyClick(w->TreeView, Qt::Key_Return);
        QApplication::processEvents();
        QMdiSubWindow *sub = w->MdiArea->activeSubWindow();
        // Null when no window is active or the active one is not a report of this kind; the tests
        // assert the result before using it.
        return sub ? qobject_cast<TFormBaseReportPatternInt *>(sub->widget()) : nullptr;
    }
    void nextPage(TFormBaseReportPatternInt *R)
    {
        // The progress window of the queries has come and gone: the window
        // manager gives the activation back to the main window.
        QApplication::setActiveWindow(w.get());
        // Alt+PageUp moves forward here: from the settings to the grid, and on the next call from
        // the grid to the printed form.
        QTest::keyClick(R->PageControl, Qt::Key_PageUp, Qt::AltModifier);
        QApplication::processEvents();
    }
    // The printed form exported through the preview's menu "Экспорт", as "Файл PDF...".
    static QString exportPdf(TFormBaseReportPatternInt *R, ScriptedUi &Ui, const QString &File)
    {
        // Only the menus of the toolbar's buttons are searched, one level deep, for an entry whose
        // text contains "PDF".
        QAction *pdf = nullptr;
        for (QAction *a : R->frPreview->toolBar()->actions())
            if (a->menu())
                for (QAction *m : a->menu()->actions())
                    if (m->text().contains(QStringLiteral("PDF")))
                        pdf = m;
        EXPECT_TRUE(pdf);
        if (!pdf)
            return QString();
        // The file name is queued before the trigger, because the export asks for it while the
        // action runs and the file is read right after.
        Ui.files = {File};
        pdf->trigger();
        return pdfText(File);
    }
    std::unique_ptr<TMainForm> w;
    // Holds the exported PDF files and is deleted together with the test object.
    QTemporaryDir out;
};

} // namespace

TEST_F(ReportNodesTest, TheCounterpartiesReportRunsFromItsNodeAndPrintsToPdf)
{
    // Countries come first, then the city, then the organisations, since each row needs the
    // identifiers of those it refers to.
    const TObjectID by = add(&TpdCountry::staticMetaObject, {{"Name", QStringLiteral("Беларусь")}});
    const TObjectID ru = add(&TpdCountry::staticMetaObject, {{"Name", QStringLiteral("Россия")}});
    const TObjectID minsk = add(&TpdCity::staticMetaObject, {{"Name", QStringLiteral("Минск")}, {"CountryID", by}});
    const TObjectID bank = add(&TpdBanks::staticMetaObject, {{"Name", QStringLiteral("Беларусбанк")}, {"Kod", QStringLiteral("AKBB")}});
    const TObjectID org1 = add(&TpdOrg::staticMetaObject, {{"Name", QStringLiteral("ОАО \"Арендатор\"")}, {"Kod", QStringLiteral("100")},
                                                          {"CountryID", by}, {"CityID", minsk}});
    // The apostrophe here and the quotes in the name above must come through the queries and the
    // template unchanged. This is also the second organisation of Беларусь, which gives the
    // country total of 2 checked below.
    add(&TpdOrg::staticMetaObject, {{"Name", QStringLiteral("O'Neil Trade")}, {"Kod", QStringLiteral("200")}, {"CountryID", by}});
    add(&TpdOrg::staticMetaObject, {{"Name", QStringLiteral("ООО Восток")}, {"Kod", QStringLiteral("300")}, {"CountryID", ru}});
    add(&TpdOrgBankAcc::staticMetaObject, {{"OrgId", org1}, {"BankId", bank}, {"BankAcc", QStringLiteral("BY20AKBB30120000000000000001")}});
    // The rows are committed before the report is opened.
    MainSession()->Commit();

    ScriptedUi ui;
    TFormBaseReportPatternInt *r = openNode(QStringLiteral("Отчеты"), QStringLiteral("Контрагенты"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->PageControl->currentWidget(), r->TabSheetSetting);
    nextPage(r);
    ASSERT_EQ(r->PageControl->currentWidget(), r->TabSheetReport);
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(QLatin1Char('\n')).toStdString();
    // The count is taken from the grid's data and compared with the printed total, so
    // organisations already in the database do not upset the test; at least the three added above
    // must be there.
    const int orgs = r->MasterDatasets.first()->rowCount();
    EXPECT_GE(orgs, 3);
    EXPECT_EQ(r->cxGrid->detailLevelCaption(0), QStringLiteral("Описание"));
    nextPage(r);
    ASSERT_EQ(r->PageControl->currentWidget(), r->TabSheetFastReport);
    ASSERT_GE(r->frReport->prepared().pageCount(), 1);
    // The picture is saved before the check for pdftotext, so it is made even where the rest of
    // the test is skipped.
    QDir().mkpath(QStringLiteral("looks"));
    w->grab().save(QStringLiteral("looks/report_counterparties_preview.png"));
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is missing";
    const QString text = exportPdf(r, ui, out.filePath(QStringLiteral("orgs.pdf")));
    EXPECT_TRUE(text.contains(QStringLiteral("Страна: Беларусь"))) << text.toStdString();
    // The name was entered as "Арендатор"; it is printed in upper case.
    EXPECT_TRUE(text.contains(QStringLiteral("ОАО \"АРЕНДАТОР\""))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("O'NEIL TRADE")));
    EXPECT_TRUE(text.contains(QStringLiteral("BY20AKBB30120000000000000001")));
    EXPECT_TRUE(text.contains(QStringLiteral("Всего по стране: 2")));
    EXPECT_TRUE(text.contains(QStringLiteral("Всего контрагентов: %1").arg(orgs)));
    EXPECT_TRUE(text.contains(QStringLiteral("Напечатал: ") + kAdmin));
    // The total number of pages is left out, as it depends on how many organisations there are.
    EXPECT_TRUE(text.contains(QStringLiteral("Страница 1 из")));
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(QLatin1Char('\n')).toStdString();
}

TEST_F(ReportNodesTest, TheRatesReportGroupsTheRatesByCurrency)
{
    const TObjectID usd = add(&TpdCurrency::staticMetaObject, {{"Kod", QStringLiteral("USD")}, {"Name", QStringLiteral("Доллар США")}});
    // Gives 3.21, 3.22 and 3.23 for the first three days of March. The third is looked for below
    // as "03.03.2025" and "3,2300", with a decimal comma and four places.
    for (int d = 1; d <= 3; ++d)
        add(&TpdCurrencyKurs::staticMetaObject,
            {{"CurrencyID", usd}, {"Dat", dt::encodeDate(2025, 3, d)}, {"Kurs", 3.2 + d / 100.0}, {"Koef", 1}});
    MainSession()->Commit();
    ScriptedUi ui;
    TFormBaseReportPatternInt *r = openNode(QStringLiteral("Отчеты"), QStringLiteral("Отчет по курсам валют"));
    ASSERT_TRUE(r);
    nextPage(r);
    // The second step goes from the grid to the printed form; only the end of the way is checked
    // here.
    nextPage(r);
    ASSERT_EQ(r->PageControl->currentWidget(), r->TabSheetFastReport);
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(QLatin1Char('\n')).toStdString();
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is missing";
    const QString text = exportPdf(r, ui, out.filePath(QStringLiteral("rates.pdf")));
    EXPECT_TRUE(text.contains(QStringLiteral("USD - Доллар США"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("03.03.2025")));
    EXPECT_TRUE(text.contains(QStringLiteral("3,2300")));
    EXPECT_TRUE(text.contains(QStringLiteral("Курсов: 3")));
}
