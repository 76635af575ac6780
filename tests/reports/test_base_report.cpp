// The base report window over a list of organisations, its period
// descendant and the print forms opened for documents: pages and the
// settings check as a user changes them, titles, sheets with their layouts,
// the refresh, the template over the list, the grid saved to a file.
#include "flow_base_report.h"
#include "report_grid_page.h"
#include "flow_base_report_period_dat.h"
#include "form_registry.h"
#include "frx_objects.h"
#include "frx_preview.h"
#include "frx_report.h"
#include "fw_pd_list_dataset.h"
#include "grid_editors.h"
#include "grid_view.h"
#include "reports_fixture.h"
#include "sprstd_pd_org.h"
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>

using namespace reportsfx;

// Organisations: all of them from the task tree, the chosen ones for documents.
class TFormTestOrgReport : public TFormBaseReport
{
    Q_OBJECT
    VELTRA_FORM(TFormTestOrgReport)
public:
    // The columns are added after the base constructor has made the grid. Their order, Name and
    // then Kod, is the order of the fields in the saved text file, and the name "Name" is what the
    // sheet test looks the column up by.
    TFormTestOrgReport(QWidget *AOwner, const QString &Section) : TFormBaseReport(AOwner, Section)
    {
        for (const char *f : {"Name", "Kod"}) {
            GridColumn c;
            c.name = QLatin1String(f);
            c.fieldName = QLatin1String(f);
            c.caption = QLatin1String(f);
            DBGrid->columns()->addColumn(c);
        }
    }
    static const QMetaObject *GetPDClass() { return &TpdOrg::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdOrgList::staticMetaObject; }
    static QString GetRevision() { return TFormBaseReport::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    int GetReportPages() override { return 2 | 4 | 8; }
    // Answers the macros of the title template. "Org" is matched in any case, "Loop" only as
    // written. "Loop" returns its own macro text, which would never come to an end if replaced
    // text were searched again. For other names Value is left as it came.
    void GetTitleMacro(const QString &Name, QString &Value) override
    {
        if (Name.compare(QLatin1String("Org"), Qt::CaseInsensitive) == 0)
            Value = QStringLiteral("A");
        else if (Name == QLatin1String("Loop"))
            Value = QStringLiteral("[Loop]");
    }
    // Builds the list for the chosen documents instead of the whole table: identifiers 5 and 7
    // give "org_id in (5,7)". Each one passes through toLongLong, so only numbers get into the SQL
    // text. ReportList owns the new list and drops the previous one.
    void FillPrintList() override
    {
        QStringList ids;
        for (const QVariant &v : DocIds.toList())
            ids << QString::number(v.toLongLong());
        ReportList.reset(TPDList::CreateWhere(&TpdOrgList::staticMetaObject, GetSession(), &TpdOrg::staticMetaObject,
                                              QStringLiteral("org_id in (%1)").arg(ids.join(QLatin1Char(',')))));
    }
};

// Adds no settings check of its own, so the messages and the focus seen in the period test come
// from the base class.
class TFormTestPeriodReport : public TFormBaseReportPeriodDat
{
    Q_OBJECT
    VELTRA_FORM(TFormTestPeriodReport)
public:
    using TFormBaseReportPeriodDat::TFormBaseReportPeriodDat;
    static const QMetaObject *GetPDClass() { return &TpdOrg::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdOrgList::staticMetaObject; }
};

namespace {

// A template listing the organisations of "frDBDataSet" with a title from the window.
QString writeOrgTemplate(const QString &File)
{
    // Builds the template in code and saves it, so the tests need no template file beside them.
    // The file name is returned for use as an argument of RunReport.
    TfrxReport r;
    TfrxReportPage *page = r.addPage();
    // The band is the memo's parent. The name is the band's name with the number of its children,
    // which keeps the memos of a band apart.
    auto memo = [](TfrxBand *b, const QString &Text, double Left, double Width) {
        auto *m = new TfrxMemoView(b);
        m->setName(b->name() + QString::number(b->children().size()));
        m->m_text = Text;
        m->m_left = Left;
        m->m_width = Width;
        m->m_height = 18;
    };
    memo(page->addBand(TfrxBandType::PageHeader, QStringLiteral("PH"), 20), QStringLiteral("Организации [CurrentUser]"), 0, 500);
    TfrxBand *md = page->addBand(TfrxBandType::MasterData, QStringLiteral("MD"), 18);
    // The band repeats for each row of this data set; the name must be the one used in the memo's
    // expressions below.
    md->m_dataSet = QStringLiteral("frDBDataSet");
    memo(md, QStringLiteral("[frDBDataSet.\"Kod\"] [frDBDataSet.\"Name\"]"), 0, 600);
    r.saveToFile(File);
    return File;
}

} // namespace

// The tests work on exactly three organisations, a, b and c, and on one report window in w. The
// window is opened by open() as from the task tree, or found after a print run and handed to w.
class BaseReportTest : public ReportsTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first: the session and exec used below are ready only after it.
        ReportsTest::SetUp();
        // The table is emptied so that the tests can count on exact numbers of rows.
        exec(QStringLiteral("delete from org"));
        session->Commit();
        a = addOrg(QStringLiteral("Альфа"), QStringLiteral("A1"));
        b = addOrg(QStringLiteral("Бета"), QStringLiteral("B2"));
        c = addOrg(QStringLiteral("Гамма O'Neil"), QStringLiteral("C3"));
    }
    void TearDown() override
    {
        // The window goes before the base tear-down, which frees the tree nodes and the session
        // the window was opened with.
        w.reset();
        ReportsTest::TearDown();
    }
    template <class W> W *open()
    {
        // The node number is the same on each call, so a window opened again belongs to the same
        // report and finds the sheets kept by the one before. The new window is made before w lets
        // the old one go; a test that needs the old one gone first resets w itself.
        std::unique_ptr<QObject> made(TFormClassOf<W>()->CreateMDI(nullptr, node(7001), QString()));
        w.reset(static_cast<TFormBaseReport *>(made.release()));
        w->resize(900, 600);
        w->show();
        QApplication::processEvents();
        return static_cast<W *>(w.get());
    }
    // A real mouse click, not setCurrentIndex: the settings check treats a page changed by the
    // user differently from one set by the program.
    void clickTab(int Index)
    {
        QTabBar *bar = w->PageControl->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(Index).center());
        QApplication::processEvents();
    }
    // Before the report page has been built the grid may have no model; that counts as no rows.
    int rows() const { return w->DBGrid->model() ? w->DBGrid->model()->rowCount() : 0; }
    // The focused row of the source is used as the index into ReportList, so the answer does not
    // depend on the order in which the grid shows the rows. Without a focused row it is 0, which
    // is also the value a, b and c have before SetUp.
    TObjectID focusedID() const
    {
        const int r = w->DBGrid->controller()->focusedSourceRow();
        return r < 0 ? 0 : w->ReportList->Items(r)->GetID();
    }

    TObjectID a = 0, b = 0, c = 0;
    // Owns the window under test. Windows made by a print run must lose WA_DeleteOnClose when they
    // are put here, or closing would delete them a second time.
    std::unique_ptr<TFormBaseReport> w;
};

TEST_F(BaseReportTest, TitleMacrosAreReplacedOnceFromLeftToRight)
{
    open<TFormTestOrgReport>();
    struct Case
    {
        const char *title;
        const char *shown;
    } cases[] = {
        {"[Org] / [org] [X]", "A / A "},
        {"[Loop] and [Loop]", "[Loop] and [Loop]"},
        {"] before [Org]", "] before A"},
        {"[Org] without end [", "A without end ["},
        {"plain", "plain"},
    };
    // In the first case both spellings of Org give "A" and the unknown X gives nothing, so the
    // blank before it stays at the end: "A / A ". A bracket without its pair is kept as plain
    // text.
    for (const Case &k : cases) {
        w->SetTitle(QString::fromUtf8(k.title));
        EXPECT_EQ(w->MemoPanel1->toPlainText(), QString::fromUtf8(k.shown)) << k.title;
    }
    // Edited through its menu, the template shows raw and becomes the title when the edit ends.
    w->pmMemoEdit->trigger();
    EXPECT_EQ(w->MemoPanel1->toPlainText(), QStringLiteral("plain"));
    EXPECT_FALSE(w->MemoPanel1->isReadOnly());
    w->MemoPanel1->setPlainText(QStringLiteral("Отчет [Org]"));
    // The same menu item ends the edit: the raw text goes to TitleTemplate and the memo shows it
    // with its macros replaced.
    w->pmMemoEdit->trigger();
    EXPECT_EQ(w->MemoPanel1->toPlainText(), QStringLiteral("Отчет A"));
    EXPECT_EQ(w->TitleTemplate, QStringLiteral("Отчет [Org]"));
    w->mpDefault->trigger();
    EXPECT_EQ(w->TitleTemplate, w->DefaultTitle);
}

TEST_F(BaseReportTest, AReportClassRegistersOnce)
{
    const TFormClass *cls = TFormClassOf<TFormTestPeriodReport>();
    // The class is registered with an empty name; it is found below by its class name, in any case
    // of letters.
    RegisterReportForm(cls, QString());
    EXPECT_EQ(FindReportClass(QStringLiteral("tformtestperiodreport")), cls);
    // The class itself may be registered only once, so another name does not help.
    EXPECT_EQ(errorOf([&] { RegisterReportForm(cls, QStringLiteral("Снова")); }),
              QStringLiteral("Класс TFormTestPeriodReport уже зарегистрирован"));
    // The class function knows the class it was inherited by.
    EXPECT_TRUE(bool(cls->RunReport));
    // The register outlives the test, so the class is taken out again for the tests that follow.
    UnregisterReportClass(cls);
}

TEST_F(BaseReportTest, ThePeriodIsCheckedWhenTheUserLeavesTheSettings)
{
    auto *p = open<TFormTestPeriodReport>();
    // Both dates are empty at this point. Only the missing start date is reported, so the check
    // stops at the first error.
    clickTab(TFormBaseReport::pgReport);
    EXPECT_EQ(w->PageControl->currentIndex(), TFormBaseReport::pgSetting);
    ASSERT_EQ(ui->messages(), QStringList{QStringLiteral("Не введена начальная дата")});
    EXPECT_EQ(ui->records.last().caption, QStringLiteral("Ошибка"));
    EXPECT_TRUE(p->EdDatBeg->lineEdit()->hasFocus());
    struct Case
    {
        const char *from, *to, *message;
        // The field that must have the focus after the message: the empty one, or the start date
        // when the two are in the wrong order.
        QLineEdit *focus;
    } cases[] = {
        {"10.03.2025", "", "Не введена конечная дата", p->EdDatEnd->lineEdit()},
        {"10.03.2025", "01.03.2025", "Начальная дата должна быть меньше конечной", p->EdDatBeg->lineEdit()},
    };
    for (const Case &k : cases) {
        // Messages gather from case to case, and the expectation below wants exactly one.
        ui->clear();
        p->EdDatBeg->lineEdit()->clear();
        QTest::keyClicks(p->EdDatBeg->lineEdit(), QString::fromUtf8(k.from));
        p->EdDatEnd->lineEdit()->clear();
        // An empty text types nothing, so the end date stays blank as clear() left it.
        QTest::keyClicks(p->EdDatEnd->lineEdit(), QString::fromUtf8(k.to));
        clickTab(TFormBaseReport::pgReport);
        EXPECT_EQ(w->PageControl->currentIndex(), TFormBaseReport::pgSetting) << k.message;
        EXPECT_EQ(ui->messages(), QStringList{QString::fromUtf8(k.message)});
        EXPECT_TRUE(k.focus->hasFocus()) << k.message;
    }
    // One day is a period; the list is built as the page opens.
    ui->clear();
    // The start date is still 10.03.2025 from the last case, so both ends of the period are now
    // the same day.
    p->EdDatEnd->lineEdit()->clear();
    QTest::keyClicks(p->EdDatEnd->lineEdit(), QStringLiteral("10.03.2025"));
    clickTab(TFormBaseReport::pgReport);
    EXPECT_EQ(w->PageControl->currentIndex(), TFormBaseReport::pgReport);
    EXPECT_TRUE(ui->messages().isEmpty());
    // All three organisations are listed: the period does not limit this list.
    EXPECT_EQ(rows(), 3);
    EXPECT_EQ(p->GetDateFrom(), dt::encodeDate(2025, 3, 10));
    // A date changed afterwards makes the next visit build the list again.
    EXPECT_FALSE(p->Changed);
    clickTab(TFormBaseReport::pgSetting);
    // One key typed into a date is enough to mark the settings as changed.
    QTest::keyClicks(p->EdDatBeg->lineEdit(), QStringLiteral("0"));
    EXPECT_TRUE(p->Changed);
}

TEST_F(BaseReportTest, AReportThatDoesNotCheckItsSettingsKeepsTheUserThereButNotTheProgram)
{
    open<TFormTestOrgReport>();
    // The click is refused without a message and no list is built, whereas SetPage below goes past
    // the check and builds it.
    clickTab(TFormBaseReport::pgReport);
    EXPECT_EQ(w->PageControl->currentIndex(), TFormBaseReport::pgSetting);
    EXPECT_TRUE(ui->messages().isEmpty());
    EXPECT_EQ(rows(), 0);
    w->SetPage(TFormBaseReport::pgReport);
    EXPECT_EQ(w->PageControl->currentIndex(), TFormBaseReport::pgReport);
    EXPECT_EQ(rows(), 3);
}

TEST_F(BaseReportTest, RefreshKeepsTheCursorOnTheSameOrganisation)
{
    open<TFormTestOrgReport>();
    w->SetPage(TFormBaseReport::pgReport);
    ASSERT_EQ(rows(), 3);
    // The place of b among the rows is not fixed, so its row is found by identifier.
    for (int r = 0; r < 3; ++r)
        if (w->ReportList->Items(r)->GetID() == b)
            w->DBGrid->controller()->locateSourceRow(r);
    ASSERT_EQ(focusedID(), b);
    // A fourth organisation may shift the rows, so the cursor is compared by identifier after the
    // refresh and not by row number.
    addOrg(QStringLiteral("Дельта"), QStringLiteral("D4"));
    QTest::keyClick(w->DBGrid, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(rows(), 4);
    EXPECT_EQ(focusedID(), b);
}

TEST_F(BaseReportTest, EachSheetKeepsItsTitleAndGridLayout)
{
    open<TFormTestOrgReport>();
    w->SetPage(TFormBaseReport::pgReport);
    const int nameColumn = w->DBGrid->columns()->indexOf(QStringLiteral("Name"));
    // A name that is taken is refused and asked again; blanks are asked again silently.
    ui->inputs = {QStringLiteral("Все"), QStringLiteral("   "), QStringLiteral("Мой")};
    w->NewSheet();
    EXPECT_EQ(ui->messages(), QStringList{QStringLiteral("Лист с таким названием уже существует")});
    ASSERT_EQ(w->ListSet->count(), 2);
    EXPECT_EQ(w->ListSet->tabText(w->ListSet->currentIndex()), QStringLiteral("Мой"));
    w->DBGrid->columns()->edit(nameColumn).width = 333;
    w->SetTitle(QStringLiteral("Мой отчет [Org]"));
    // Leaving a sheet keeps its layout and title: 333 belongs to the second sheet, 111 to the
    // first, and each width comes back when its sheet is chosen again.
    w->ListSet->setCurrentIndex(0);
    w->DBGrid->columns()->edit(nameColumn).width = 111;
    w->ListSet->setCurrentIndex(1);
    EXPECT_EQ(w->DBGrid->columns()->at(nameColumn).width, 333);
    EXPECT_EQ(w->MemoPanel1->toPlainText(), QStringLiteral("Мой отчет A"));
    w->ListSet->setCurrentIndex(0);
    EXPECT_EQ(w->DBGrid->columns()->at(nameColumn).width, 111);
    EXPECT_NE(w->MemoPanel1->toPlainText(), QStringLiteral("Мой отчет A"));
    // A sheet may keep its own name; deleting asks, and the last sheet stays.
    w->ListSet->setCurrentIndex(1);
    ui->clear();
    ui->inputs = {QStringLiteral("Мой")};
    w->RenameSheet();
    EXPECT_TRUE(ui->messages().isEmpty());
    ui->answers = {UiButton::Yes};
    w->DeleteSheet();
    EXPECT_EQ(ui->questions(), QStringList{QStringLiteral("Удалить лист?")});
    EXPECT_EQ(w->ListSet->count(), 1);
    // The sheet's stored settings go together with its tab.
    EXPECT_FALSE(w->Storage()->Contains(QStringLiteral("Config\\Мой\\DBGridTitle")));
    ui->clear();
    // With one sheet left nothing is asked and nothing is deleted.
    w->DeleteSheet();
    EXPECT_TRUE(ui->questions().isEmpty());
    EXPECT_EQ(w->ListSet->count(), 1);
    // The sheets come back with the window.
    ui->inputs = {QStringLiteral("Второй")};
    w->NewSheet();
    // The window is closed and destroyed before a new one opens, so the sheets can only come from
    // what was stored.
    w->close();
    w.reset();
    open<TFormTestOrgReport>();
    ASSERT_EQ(w->ListSet->count(), 2);
    EXPECT_EQ(w->ListSet->tabText(1), QStringLiteral("Второй"));
}

TEST_F(BaseReportTest, APrintFormForDocumentsShowsItsTemplateOverTheChosenOnes)
{
    const QString tpl = writeOrgTemplate(files.filePath(QStringLiteral("orgs.frf")));
    const TFormClass *cls = TFormClassOf<TFormTestOrgReport>();
    // Two of the three organisations are chosen, so the printed text can show that b was left out.
    cls->RunReport(QVariantList{a, c}, false, nullptr, tpl, 1, QVariant(), QString(), QString(), QString(), QString());
    TFormTestOrgReport *shown = nullptr;
    // The window made by the run is looked up among the visible top-level ones.
    for (QWidget *t : QApplication::topLevelWidgets())
        if (auto *r = qobject_cast<TFormTestOrgReport *>(t); r && r->isVisible())
            shown = r;
    ASSERT_TRUE(shown);
    w.reset(shown);
    // From here w deletes the window; without this a close would delete it too.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_FALSE(w->PageControl->isTabVisible(TFormBaseReport::pgSetting));
    EXPECT_FALSE(w->PageControl->isTabVisible(TFormBaseReport::pgReport));
    // With the settings and the grid hidden, the run opens straight at the printed form.
    EXPECT_EQ(w->PageControl->currentIndex(), TFormBaseReport::pgFastReport);
    ASSERT_EQ(w->frReport->prepared().pageCount(), 1);
    const QString text = w->frReport->prepared().pages.first().texts().join(QLatin1Char('\n'));
    EXPECT_TRUE(text.contains(QStringLiteral("A1 АЛЬФА")));
    EXPECT_TRUE(text.contains(QStringLiteral("C3 ГАММА O'NEIL")));
    EXPECT_FALSE(text.contains(QStringLiteral("БЕТА")));
    EXPECT_TRUE(text.contains(QStringLiteral("Организации Ann")));
    look(w.get(), QStringLiteral("base_report_print_form"));
    // Printed to PDF through the preview's export.
    if (!havePdfToText())
        GTEST_SKIP() << "pdftotext is missing";
    const QString pdf = files.filePath(QStringLiteral("orgs.pdf"));
    ui->files = {pdf};
    w->frPreview->exportAs(QStringLiteral("pdf"));
    const QString printed = pdfText(pdf);
    EXPECT_TRUE(printed.contains(QStringLiteral("C3 ГАММА O'NEIL"))) << printed.toStdString();
    EXPECT_FALSE(printed.contains(QStringLiteral("БЕТА")));
}

TEST_F(BaseReportTest, ShowReportFormPrintsForDocumentsModally)
{
    // No template is passed to ShowReportForm. It is found in the reports folder under the name of
    // the form class.
    writeOrgTemplate(files.filePath(QStringLiteral("TFormTestOrgReport.frf")));
    SetUserConstValue(QStringLiteral("REPORTS_FOLDER"), files.path());
    QStringList seen;
    // The call below returns only when its dialog closes, so the timer is set beforehand and fires
    // inside the dialog's event loop. It copies the page's texts, because the window is not at
    // hand afterwards, and then ends the dialog with reject().
    QTimer::singleShot(0, [&] {
        auto *r = qobject_cast<TFormTestOrgReport *>(QApplication::activeModalWidget());
        if (!r)
            return;
        seen = r->frReport->prepared().pageCount() ? r->frReport->prepared().pages.first().texts() : QStringList();
        r->reject();
    });
    ShowReportForm(TFormClassOf<TFormTestOrgReport>(), 1, QVariantList{b}, nullptr);
    EXPECT_TRUE(seen.join(QLatin1Char('\n')).contains(QStringLiteral("B2 БЕТА"))) << seen.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(seen.join(QLatin1Char('\n')).contains(QStringLiteral("АЛЬФА")));
    // Takes back the REPORTS_FOLDER value set for this test.
    session->Rollback();
}

TEST_F(BaseReportTest, TheGridIsSavedAsTextLinesBetweenBars)
{
    open<TFormTestOrgReport>();
    w->SetPage(TFormBaseReport::pgReport);
    const QString file = files.filePath(QStringLiteral("grid.txt"));
    ui->files = {file};
    // Answering No keeps the saved file from being opened in another program.
    ui->answers = {UiButton::No};
    w->ActSave->trigger();
    EXPECT_EQ(ui->questions(), QStringList{QStringLiteral("Открыть файл ?")});
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Every row, the row number first, with the name as stored (upper case);
    // the rows come in the database's order.
    EXPECT_EQ(lines.size(), 4) << lines.join(QLatin1Char('\n')).toStdString();
    // One line must have the bar, a row number from 1 to 3, the name and the code parted by tabs,
    // and the closing bar, for example "|3", "ГАММА O'NEIL", "C3|". The number is left open
    // because the order of the rows is not fixed.
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^\\|[1-3]\tГАММА O'NEIL\tC3\\|$"))).size(), 1)
        << lines.join(QLatin1Char('\n')).toStdString();
    for (const QString &l : lines)
        EXPECT_TRUE(l.startsWith(QLatin1Char('|')) && l.trimmed().endsWith(QLatin1Char('|'))) << l.toStdString();
}

TEST_F(BaseReportTest, OnlyAnAdministratorSeesTheClassDescription)
{
    open<TFormTestOrgReport>();
    // The test's session belongs to Ann, who is not an administrator, so the message comes instead
    // of the description.
    w->pmShowPD->trigger();
    EXPECT_EQ(ui->messages(), QStringList{QStringLiteral("Данная функция доступно только для администратора.")});
}

TEST_F(BaseReportTest, TheChartIsShownAPageAtATime)
{
    open<TFormTestOrgReport>();
    // The number of pages is set before the chart page opens, as the label and the buttons are
    // brought up to date on opening.
    w->TabSheetChart->PageCount = 3;
    w->SetPage(TFormBaseReport::pgChart);
    EXPECT_EQ(w->TabSheetChart->lbChartNumPages->text(), QStringLiteral("  Страница 1 из 3 "));
    EXPECT_FALSE(w->TabSheetChart->tbChartPrev->isEnabled());
    EXPECT_TRUE(w->TabSheetChart->tbChartNext->isEnabled());
    // Goes from page 1 straight to page 3, where the buttons change over: next is off and first is
    // on.
    QTest::mouseClick(w->TabSheetChart->tbChartLast, Qt::LeftButton);
    EXPECT_EQ(w->TabSheetChart->lbChartNumPages->text(), QStringLiteral("  Страница 3 из 3 "));
    EXPECT_FALSE(w->TabSheetChart->tbChartNext->isEnabled());
    EXPECT_TRUE(w->TabSheetChart->tbChartFirst->isEnabled());
}

#include "test_base_report.moc"
