// The pattern report: its record and query files found by the conventions
// of the reports folder, the queries run with the system variables when an
// output page is shown, failures shown, progress and cancel, the printed
// form with the program's values as typed values, and the hidden runs.
#include "flow_base_report_pattern_int.h"
#include "flow_mail_export_dlg.h"
#include "flow_report_files.h"
#include "form_report_info.h"
#include "frx_preview.h"
#include "frx_report.h"
#include "fs_script.h"
#include "fw_bin.h"
#include "fw_main_session.h"
#include "fw_sql_object.h"
#include "form_base_report_settings.h"
#include "grid_view.h"
#include "list_sql_model.h"
#include "modal_driver.h"
#include "report_grid_page.h"
#include "refbooks_constants.h"
#include "reports_fixture.h"
#include "sprstd_pd_banks.h"
#include "sprstd_pd_currency.h"
#include "sprstd_pd_org.h"
#include "sys_rights.h"
#include "sys_functions.h"
#include "sys_tree.h"
#include "sys_user_group.h"
#include <QApplication>
#include <QRegularExpression>
#include <QDir>
#include <QDirIterator>
#include <QTabBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QLabel>
#include <QTableWidget>
#include <QToolButton>
#include <QTabWidget>
#include <QTest>

using namespace reportsfx;

namespace {

using TPattern = TFormBaseReportPatternInt;

// The statements of report queries the SQL monitor was told of (their file names).
QStringList &ranQueries()
{
    // Created at the first call and alive until the process ends, so names would pile up from test
    // to test if SetUp did not clear them.
    static QStringList q;
    return q;
}

// Runs for each monitored statement and keeps the names that contain ".sql" in any letter case,
// which covers ".sqlib" too. Names without it are dropped, so the count of entries is the count of
// report queries run.
void monitor(QObject *, QObject *, const QString &, const QString &Name, const TSQLParams *, TPDObject *)
{
    if (Name.contains(QLatin1String(".sql"), Qt::CaseInsensitive))
        ranQueries() << Name;
}

// Relations 0, 1 and 2: the three rows that the tests expect in the grid whenever this script has
// run.
const char kMasterSql[] = "begin\r\n  Result := 'select r.rdb$relation_id as ID, r.rdb$relation_name as NAME "
                          "from rdb$relations r where r.rdb$relation_id < 3 order by 1';\r\nend.\r\n";
// PARENT_ID repeats the master's ID, and this is what ties a detail row to its master row. The
// three relations have more than three fields between them, so the detail set is longer than the
// master set.
const char kDetailSql[] = "begin\r\n  Result := 'select f.rdb$field_position as POS, f.rdb$relation_name as RNAME, "
                          "r.rdb$relation_id as PARENT_ID from rdb$relation_fields f join rdb$relations r "
                          "on r.rdb$relation_name = f.rdb$relation_name where r.rdb$relation_id < 3';\r\nend.\r\n";

} // namespace

// A test stores the report list and scripts with reports(), opens a window with open() or a
// RunReport call, and moves to an output page with nextPage(), which is what starts the queries.
// What happened is then read from ranQueries(), the scripted ui and the window's own members.
class PatternReportTest : public ReportsTest
{
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        ranQueries().clear();
        // Set after the base setup and the clearing, so the list starts empty and holds what the
        // test itself causes.
        SetSQLMonitor(nullptr, &monitor);
    }
    void TearDown() override
    {
        SetSQLMonitor(nullptr, nullptr);
        // The handlers are lambdas that hold references to locals of the test body. Those are gone
        // by now, so the handler must be off before the window is destroyed.
        MainSession()->OnProgress = nullptr;
        window.reset();
        ReportsTest::TearDown();
    }
    // Reports.list with the lines, and for each FormName of Forms its master
    // and detail query under "Rep\<form>\".
    void reports(const QStringList &Lines, const QStringList &Forms = {})
    {
        // The last line gets its line break as well, since join() puts breaks only between lines.
        store(QStringLiteral("Reports.list"), Lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        for (const QString &f : Forms) {
            // Both marks take the same name: "Twelve" gives "Rep\Twelve\Twelve.sqlib". The group
            // folder is fixed, so the lines passed in must name "Rep" too.
            store(QStringLiteral("Rep\\%1\\%1.sqlib").arg(f), QString::fromUtf8(kMasterSql));
            store(QStringLiteral("Rep\\%1\\%1_detail.sqlib").arg(f), QString::fromUtf8(kDetailSql));
        }
    }
    // The window of a report node, shown as the shell shows it.
    TPattern *open(qint64 Num, const QString &FilterName = QString())
    {
        // Num is the node's number, the report's identifier with a minus: -12 opens report 12. The
        // new window is made before reset() drops the previous one, so a second call has both
        // alive for a moment.
        std::unique_ptr<QObject> made(
            TFormClassOf<TPattern>()->CreateMDI(nullptr, node(Num, QStringLiteral("Отчет"), FilterName), QString()));
        // The cast relies on the class reference above being that of TPattern. Ownership passes
        // from made to the fixture in the same step.
        window.reset(static_cast<TPattern *>(made.release()));
        window->resize(900, 600);
        window->show();
        QApplication::processEvents();
        return window.get();
    }
    // Alt+PgUp as the user presses it: the next page.
    void nextPage()
    {
        // The key goes to the tab widget itself. From the first page one press leads to the grid
        // page and a second one to the printed form.
        QTest::keyClick(window->PageControl, Qt::Key_PageUp, Qt::AltModifier);
        QApplication::processEvents();
    }
    // A grid without a model counts as empty, so a report that has not run or has failed gives 0
    // and not a crash.
    int gridRows() const { return window->cxGrid->model() ? window->cxGrid->model()->rowCount() : 0; }

    std::unique_ptr<TPattern> window;
};

// The file search is tested alone first, with a record from the list and a kind given as text.
// Then the kind is derived from session classes, and last a window has to use both together.
TEST_F(PatternReportTest, QueryFilesAreFoundByKindAndNumberWithoutAPlainFallback)
{
    store(QStringLiteral("Reports.list"), reportLine(1, QStringLiteral("Sales"), QStringLiteral("Продажи"),
                                                     QStringLiteral("SALES"), QStringLiteral("Rep")));
    // The record found below is a raw pointer that the test never frees, so the list is kept until
    // the test ends.
    std::unique_ptr<TpdReportInfoList> list(TpdListTxt::CreateFromFile<TpdReportInfoList>(
        session, &TpdReportInfo::staticMetaObject, QStringLiteral("Reports.list")));
    TpdReportInfo *info = FindReportInfo(list.get(), nullptr, QStringLiteral("SALES"));
    ASSERT_TRUE(info);
    // The set has gaps on purpose. "Sales.sqlib3" must not be found because number 2 is missing
    // and the search stops there, and "Sales_detail.sqlib1" has no unnumbered detail before it.
    for (const char *f : {"Sales.sqlib", "Sales.sqlib1", "Sales.sqlib3", "Sales_detail.sqlib1", "Sales.sql",
                          "Sales.sql1", "Sales.sqlora", "Sales.sqlora1", "Sales.sqlms"})
        store(QStringLiteral("Rep\\Sales\\") + QLatin1String(f), QStringLiteral("begin end."));
    struct Case
    {
        // The suffix after ".sql". An empty kind means the plain files, and the other kinds do not
        // fall back to them although "Sales.sql" is there.
        const char *kind;
        QStringList masters;
    } cases[] = {
        {"ib", {"Rep\\Sales\\Sales.sqlib", "Rep\\Sales\\Sales.sqlib1"}},
        {"ora", {"Rep\\Sales\\Sales.sqlora", "Rep\\Sales\\Sales.sqlora1"}},
        {"ms", {"Rep\\Sales\\Sales.sqlms"}},
        {"", {"Rep\\Sales\\Sales.sql", "Rep\\Sales\\Sales.sql1"}},
    };
    for (const Case &c : cases) {
        const TPatternReportFiles files(info, QLatin1String(c.kind));
        EXPECT_EQ(files.MasterFiles(), c.masters) << c.kind;
        // A numbered detail is never prepared without detail 0.
        EXPECT_TRUE(files.DetailFiles().isEmpty()) << c.kind;
    }
    // The kind follows the class of the report's session.
    TSDIBSession ib;
    // Only the classes of these four objects matter; no connection is set up for them. They are
    // declared before the window below, so they are destroyed after it and its session pointer
    // does not dangle.
    TSDOraSession ora;
    TSDMSSession ms;
    TSDSession plain;
    EXPECT_EQ(ReportKindSuffix(&ib), QStringLiteral("ib"));
    EXPECT_EQ(ReportKindSuffix(&ora), QStringLiteral("ora"));
    EXPECT_EQ(ReportKindSuffix(&ms), QStringLiteral("ms"));
    // The base class gives no suffix, which leads to the plain ".sql" files of the last case
    // above.
    EXPECT_EQ(ReportKindSuffix(&plain), QString());
    // A report whose session is Oracle prepares the Oracle scripts.
    std::unique_ptr<QObject> made(TFormClassOf<TPattern>()->CreateMDI(nullptr, node(-1), QString()));
    // Borrowed from made, which keeps owning the window; it is never shown.
    auto *w = static_cast<TPattern *>(made.get());
    w->ReportSession = &ora;
    // The files are searched again for the session just assigned, and the list of the previous
    // preparation must be replaced, not added to.
    w->PrepareReport();
    EXPECT_EQ(w->QueryFiles, (QStringList{QStringLiteral("Rep\\Sales\\Sales.sqlora"), QStringLiteral("Rep\\Sales\\Sales.sqlora1")}));
    // Without a group folder the report's folder is its form name.
    info->SetFolderName(QString());
    // QueryFile builds a name without asking whether the file exists: detail 2 was never stored,
    // yet its path comes back.
    EXPECT_EQ(TPatternReportFiles(info, QStringLiteral("ib")).QueryFile(true, 2), QStringLiteral("Sales\\Sales_detail.sqlib2"));
}

// The folder and the files differ from the conventional names in letter case only. The names
// returned are the conventional ones, not those on disk.
TEST_F(PatternReportTest, QueryFilesOnDiskAreFoundUnderTheReportsFolderInAnyLetterCase)
{
    // Turns the search from the store to the folder on disk; it is turned back at the end for the
    // tests that follow.
    SetUseVeltraStore(false);
    SetUserConstValue(QStringLiteral("REPORTS_FOLDER"), files.path());
    QDir().mkpath(files.filePath(QStringLiteral("rep/sales")));
    for (const char *f : {"sales.SQLIB", "Sales.sqlib1"}) {
        QFile file(files.filePath(QStringLiteral("rep/sales/")) + QLatin1String(f));
        // Opening for writing creates an empty file, and that is enough because the search looks
        // at names, not content. The file is closed when the object leaves the loop.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Built in memory and never saved: the search needs no more than the folder and the form name.
    TpdReportInfo info(session);
    info.SetFolderName(QStringLiteral("Rep"));
    info.SetFormName(QStringLiteral("Sales"));
    EXPECT_EQ(TPatternReportFiles(&info, QStringLiteral("ib")).MasterFiles(),
              (QStringList{QStringLiteral("Rep\\Sales\\Sales.sqlib"), QStringLiteral("Rep\\Sales\\Sales.sqlib1")}));
    // The root is put before the relative name with a backslash, and the name keeps the case it
    // was given, not the "rep/sales" found on disk.
    EXPECT_EQ(ReportFilePath(QStringLiteral("Rep\\Sales\\Sales.sqlib")),
              files.path() + QStringLiteral("\\Rep\\Sales\\Sales.sqlib"));
    SetUseVeltraStore(true);
    session->Rollback();
}

TEST_F(PatternReportTest, ANodeFindsTheRecordWhoseIdentifierIsItsNumberWithTheSignTurned)
{
    // Report 13 stands first in the list, so taking the first record, or the record by position,
    // would open the wrong one.
    reports({reportLine(13, QStringLiteral("Thirteen"), QStringLiteral("Тринадцатый"), QStringLiteral("T13"), QStringLiteral("Rep")),
             reportLine(12, QStringLiteral("Twelve"), QStringLiteral("Двенадцатый"), QStringLiteral("T12"), QStringLiteral("Rep"))},
            {QStringLiteral("Twelve"), QStringLiteral("Thirteen")});
    open(-12);
    // The title is the record's name, although the node itself is captioned "Отчет".
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Двенадцатый"));
    // Masters come before details, the same order in which they are run later.
    EXPECT_EQ(window->QueryFiles, (QStringList{QStringLiteral("Rep\\Twelve\\Twelve.sqlib"),
                                              QStringLiteral("Rep\\Twelve\\Twelve_detail.sqlib")}));
    // By code: the record's Kod, else its FormName.
    std::unique_ptr<TpdReportInfoList> list(TpdListTxt::CreateFromFile<TpdReportInfoList>(
        session, &TpdReportInfo::staticMetaObject, QStringLiteral("Reports.list")));
    // "T13" matches a code; "Twelve" is no code and is matched by the form name. A text that is
    // neither gives null, so a caller must test the result.
    EXPECT_EQ(FindReportInfo(list.get(), nullptr, QStringLiteral("T13"))->Name(), QStringLiteral("Тринадцатый"));
    EXPECT_EQ(FindReportInfo(list.get(), nullptr, QStringLiteral("Twelve"))->Name(), QStringLiteral("Двенадцатый"));
    EXPECT_FALSE(FindReportInfo(list.get(), nullptr, QStringLiteral("T14")));
}

// Two ways to a missing report: a node whose window already exists when the lookup fails, and a
// run by code where the lookup comes before a window is shown. Neither may run a query.
TEST_F(PatternReportTest, AReportNobodyConfiguredStopsAfterItsBalloon)
{
    reports({reportLine(13, QStringLiteral("Thirteen"), QStringLiteral("Тринадцатый"), QStringLiteral("T13"), QStringLiteral("Rep"))},
            {QStringLiteral("Thirteen")});
    open(-12);
    // Exactly one record, so the failure is told once and no message box follows the balloon.
    ASSERT_EQ(ui->records.size(), 1);
    EXPECT_EQ(ui->records.first().what, QStringLiteral("balloon"));
    EXPECT_EQ(ui->records.first().caption, QStringLiteral("Ошибка"));
    // The node's caption and the class name stand in the text, because there is no record to take
    // a name from.
    EXPECT_EQ(ui->records.first().text, QStringLiteral("Oтчет Отчет(TFormBaseReportPatternInt) не настроен"));
    EXPECT_EQ(ui->records.first().kind, int(BalloonKind::Error));
    nextPage();
    QApplication::processEvents();
    EXPECT_TRUE(ranQueries().isEmpty());
    // The window that found no record does not stay open.
    EXPECT_FALSE(window->isVisible());
    // Run by a code nobody configured, the window never opens.
    ui->clear();
    TPattern::RunReportOf(TFormClassOf<TPattern>(), QVariant(), false, nullptr, QStringLiteral("X"), 1, QVariant(),
                          QString(), QString(), QString(), QString());
    ASSERT_EQ(ui->records.size(), 1);
    // Run by code there is no node, so the code takes the place of the caption and class.
    EXPECT_EQ(ui->records.first().text, QStringLiteral("Oтчет X не настроен"));
    // The window of the first half is still owned by the fixture and is left out of the search.
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible() && qobject_cast<TPattern *>(w) && w != window.get());
    EXPECT_TRUE(ranQueries().isEmpty());
}

// Follows the number of queries through one visit: none on the first page, two on the grid page,
// still two on the printed form, four after a refresh.
TEST_F(PatternReportTest, QueriesRunWhenAnOutputPageIsFirstShownAndAgainOnRefresh)
{
    reports({reportLine(12, QStringLiteral("Twelve"), QStringLiteral("Двенадцатый"), QStringLiteral("T12"), QStringLiteral("Rep"))},
            {QStringLiteral("Twelve")});
    open(-12);
    EXPECT_EQ(window->PageControl->currentIndex(), 0);
    EXPECT_TRUE(ranQueries().isEmpty());
    nextPage();
    EXPECT_EQ(window->PageControl->currentWidget(), window->TabSheetReport);
    // The master query runs before the detail query, each once.
    EXPECT_EQ(ranQueries(), (QStringList{QStringLiteral("Rep\\Twelve\\Twelve.sqlib"),
                                        QStringLiteral("Rep\\Twelve\\Twelve_detail.sqlib")}));
    EXPECT_EQ(gridRows(), 3);
    EXPECT_EQ(window->cxGrid->detailLevelCaption(0), QStringLiteral("Описание"));
    // The detail rows of a master row are those whose PARENT_ID is its ID.
    EXPECT_GT(window->DetailDatasets.first()->rowCount(), 3);
    // The printed form reuses the rows.
    nextPage();
    EXPECT_EQ(window->PageControl->currentWidget(), window->TabSheetFastReport);
    EXPECT_EQ(ranQueries().size(), 2);
    QTest::keyClick(window->PageControl, Qt::Key_R, Qt::ControlModifier);
    // Ctrl+R runs both queries again even though their rows are at hand: 2 + 2 = 4.
    EXPECT_EQ(ranQueries().size(), 4);
    EXPECT_TRUE(ui->messages().isEmpty()) << ui->messages().join(QLatin1Char('\n')).toStdString();
}

// Values reach a query in two ways, and both are used here: the script puts them into the SQL text
// as it builds it, or the SQL names a parameter and the value is bound.
TEST_F(PatternReportTest, SystemVariablesReachTheScriptsAndTheirValuesAreBound)
{
    reports({reportLine(5, QStringLiteral("Vars"), QStringLiteral("Переменные"), QStringLiteral("VARS"), QStringLiteral("Rep"))});
    // FilterName appears only as a parameter, because the apostrophe in "O'Brien" would end a
    // literal made from it. DocID is used both ways so that the two results can be compared.
    store(QStringLiteral("Rep\\Vars\\Vars.sqlib"),
          QStringLiteral("begin\r\n  Result := 'select 1 as ID, ''' + DocID + ''' as DOCS, ' + IntToStr(Ord(MultiSelect)) +\r\n"
                         "    ' as MS, cast(:FilterName as varchar(60)) as FN, cast(:DocID as varchar(60)) as BOUND_DOCS, '''\r\n"
                         "    + DateWork + ''' as DW from rdb$database';\r\nend.\r\n"));
    SetDateWork(dt::encodeDate(2025, 3, 10));
    // The two identifiers arrive in the script as one string, "5, 7", and MultiSelect is true,
    // which Ord turns into 1.
    TPattern::RunReportOf(TFormClassOf<TPattern>(), QVariantList{5, 7}, false, nullptr, QStringLiteral("VARS"), 1,
                          QVariant(), QString(), QStringLiteral("O'Brien & Co"), QString(), QString());
    TPattern *w = nullptr;
    for (QWidget *t : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<TPattern *>(t); p && p->isVisible())
            w = p;
    ASSERT_TRUE(w);
    // The fixture takes the window over, so it must not delete itself when closed.
    window.reset(w);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    QApplication::setActiveWindow(window.get());
    nextPage();
    TSqlListModel *m = window->MasterDatasets.first();
    // The messages are added to a failure here because a script or SQL error leaves no row, and
    // its text tells why.
    ASSERT_EQ(m->rowCount(), 1) << ui->messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(m->Value(0, QStringLiteral("DOCS")).toString(), QStringLiteral("5, 7"));
    EXPECT_EQ(m->Value(0, QStringLiteral("MS")).toInt(), 1);
    EXPECT_EQ(m->Value(0, QStringLiteral("FN")).toString(), QStringLiteral("O'Brien & Co"));
    EXPECT_EQ(m->Value(0, QStringLiteral("BOUND_DOCS")).toString(), QStringLiteral("5, 7"));
    // The work date set above reaches the script as text, day first.
    EXPECT_EQ(m->Value(0, QStringLiteral("DW")).toString(), QStringLiteral("10.03.2025"));
    // The variables in their order; without a node no TreeFilter.
    TfsScript s;
    // Declares the variables in an empty script without running one, so their names and order can
    // be read directly.
    window->AddSystemVariables(s);
    QStringList names;
    for (const auto &v : s.hostVariables())
        names << v.name;
    EXPECT_EQ(names, (QStringList{"MultiSelect", "DocID", "IsAdmin", "IsTreeAdmin", "UserGroupID", "UserID",
                                  "DateWork", "FilterName", "CurrentOrgID", "CurrencyID"}));
    // Drops what the test changed in the session without committing it.
    session->Rollback();
}

// The counterpart of the run with documents: TreeFilter takes the place of MultiSelect and DocID
// at the head of the list, and the other names keep their order.
TEST_F(PatternReportTest, AReportOfANodeDeclaresTheNodesFilterAndNoDocuments)
{
    reports({reportLine(12, QStringLiteral("Twelve"), QStringLiteral("Двенадцатый"), QStringLiteral("T12"), QStringLiteral("Rep"))},
            {QStringLiteral("Twelve")});
    open(-12, QStringLiteral("OnlyMine"));
    TfsScript s;
    window->AddSystemVariables(s);
    QStringList names;
    for (const auto &v : s.hostVariables())
        names << v.name;
    EXPECT_EQ(names, (QStringList{"TreeFilter", "IsAdmin", "IsTreeAdmin", "UserGroupID", "UserID", "DateWork",
                                  "FilterName", "CurrentOrgID", "CurrencyID"}));
    EXPECT_EQ(s.variable(QStringLiteral("TreeFilter")).toString(), QStringLiteral("OnlyMine"));
    // The value is the identifier of the user logged in, compared as text.
    EXPECT_EQ(s.variable(QStringLiteral("UserGroupID")).toString(), QString::number(LoginContext().User->GetID()));
    // The fixture's user is not an administrator, and the script sees that.
    EXPECT_FALSE(s.variable(QStringLiteral("IsAdmin")).toBool());
}

// One window goes through a script error, an SQL error and a good run. Each script is overwritten
// in the store while the window is open, so a run must read it afresh.
TEST_F(PatternReportTest, FailuresAreShownAndTheNextVisitRunsAgain)
{
    // No detail script is stored, so a single failure gives a single message.
    reports({reportLine(12, QStringLiteral("Twelve"), QStringLiteral("Двенадцатый"), QStringLiteral("T12"), QStringLiteral("Rep"))});
    // A script that does not compile: the message names the file and the place.
    store(QStringLiteral("Rep\\Twelve\\Twelve.sqlib"), QStringLiteral("begin\r\n  Result := 'select' +;\r\nend."));
    open(-12);
    nextPage();
    ASSERT_EQ(ui->messages().size(), 1);
    // The stray plus is in the second line of the script, which is why the position begins with
    // "2:".
    EXPECT_TRUE(ui->messages().first().contains(QStringLiteral("\r\nFile: Rep\\Twelve\\Twelve.sqlib Position: 2:")))
        << ui->messages().first().toStdString();
    // SQL the database refuses: its error is shown, never swallowed.
    ui->clear();
    store(QStringLiteral("Rep\\Twelve\\Twelve.sqlib"),
          QStringLiteral("begin Result := 'select * from NO_SUCH_TABLE'; end."));
    // The page is already shown, so the refresh key is what starts the run with the new script.
    QTest::keyClick(window->PageControl, Qt::Key_R, Qt::ControlModifier);
    ASSERT_EQ(ui->messages().size(), 1);
    EXPECT_TRUE(ui->messages().first().contains(QStringLiteral("NO_SUCH_TABLE"))) << ui->messages().first().toStdString();
    // A refused statement leaves the grid empty.
    EXPECT_EQ(gridRows(), 0);
    // Mended, the report runs the next time an output page is shown.
    ui->clear();
    store(QStringLiteral("Rep\\Twelve\\Twelve.sqlib"), QString::fromUtf8(kMasterSql));
    // Back to the first page and forward again, without Ctrl+R. After a good run this would reuse
    // the rows; after a failed one it has to run the queries.
    QTest::keyClick(window->PageControl, Qt::Key_PageDown, Qt::AltModifier);
    nextPage();
    EXPECT_TRUE(ui->messages().isEmpty()) << ui->messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(gridRows(), 3);
}

// One handler serves two runs of the same query. The first lets it finish and the second cancels
// it once rows have been counted.
TEST_F(PatternReportTest, ProgressIsToldAndTheUserCanCancelALongReport)
{
    reports({reportLine(12, QStringLiteral("Long"), QStringLiteral("Длинный"), QStringLiteral("LONG"), QStringLiteral("Rep"))});
    // A cross join cut at 12000 rows is long enough for a progress call with a count of 5000 or
    // more.
    store(QStringLiteral("Rep\\Long\\Long.sqlib"),
          QStringLiteral("begin Result := 'select first 12000 a.rdb$type as A, b.rdb$type as B "
                         "from rdb$types a, rdb$types b'; end."));
    struct Told
    {
        // One progress call as it was received; an empty text marks the end of the progress.
        QString text;
        int count, percent;
    };
    QList<Told> told;
    bool cancelAtRows = false;
    // The flag is captured by reference and read at each call, so setting it later changes what
    // this same handler answers.
    MainSession()->OnProgress = [&](TFWObject *, const QString &Text, int Count, int Percent, bool &Cancel) {
        told << Told{Text, Count, Percent};
        // With Count still 0 the call is let through, so the statement starts and the cancel hits
        // the reading of rows.
        Cancel = cancelAtRows && Count > 0;
    };
    open(-12);
    nextPage();
    EXPECT_EQ(gridRows(), 12000);
    // At least the start, one count of rows and the end.
    ASSERT_GE(told.size(), 3);
    EXPECT_EQ(told.first().text, QStringLiteral("Выполнение SQL запроса"));
    EXPECT_EQ(told.first().percent, 0);
    EXPECT_TRUE(std::any_of(told.begin(), told.end(), [](const Told &t) { return t.count >= 5000; }));
    EXPECT_TRUE(told.last().text.isEmpty());
    // Cancelled while the rows arrive: no rows, no message, and the end of the progress.
    told.clear();
    cancelAtRows = true;
    QTest::keyClick(window->PageControl, Qt::Key_R, Qt::ControlModifier);
    // Rows already read are thrown away as well: the grid goes from 12000 to 0, not to the part
    // that had arrived.
    EXPECT_EQ(gridRows(), 0);
    EXPECT_TRUE(ui->messages().isEmpty());
    // last() must not be called on an empty list, hence the fatal check first.
    ASSERT_FALSE(told.isEmpty());
    EXPECT_TRUE(told.last().text.isEmpty());
}

namespace {
// A printed form over the master query: the program's values and the rows.
const char kPrintTemplate[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<TfrxReport Version="1" Title="Печать">
    <TfrxReportPage Name="Page1">
        <TfrxBand Name="PH" BandType="PageHeader" Top="0" Height="40" Width="600">
            <TfrxMemoView Name="F" Left="0" Top="0" Width="600" Height="18" Text="Фильтр: [FilterName]"/>
            <TfrxMemoView Name="O" Left="0" Top="20" Width="600" Height="18" Text="Организация: [CurrentOrg]; город [CityName]"/>
        </TfrxBand>
        <TfrxBand Name="MD" BandType="MasterData" Top="50" Height="18" Width="600" DataSet="SQLDataset">
            <TfrxMemoView Name="N" Left="0" Top="0" Width="600" Height="18" Text="[SQLDataset.&quot;ID&quot;]: [SQLDataset.&quot;NAME&quot;]"/>
        </TfrxBand>
        <TfrxBand Name="DD" BandType="DetailData" Top="70" Height="18" Width="600" DataSet="SQLDatasetDetail">
            <TfrxMemoView Name="D" Left="40" Top="0" Width="560" Height="18" Text="поле [SQLDatasetDetail.&quot;POS&quot;] таблицы [SQLDatasetDetail.&quot;PARENT_ID&quot;]"/>
        </TfrxBand>
    </TfrxReportPage>
</TfrxReport>
)";
} // namespace

// The awkward values go three ways: from the run's arguments and the current organization into the
// prepared page, and from there into a PDF that is read back as text.
TEST_F(PatternReportTest, ThePrintedFormTakesTheProgramsValuesAsTheyAreAndGoesToPdf)
{
    reports({reportLine(12, QStringLiteral("Twelve"), QStringLiteral("Двенадцатый"), QStringLiteral("T12"), QStringLiteral("Rep"))},
            {QStringLiteral("Twelve")});
    // The form is stored next to the scripts under the report's name with the extension ".fr3",
    // byte for byte.
    storeBytes(QStringLiteral("Rep\\Twelve\\Twelve.fr3"), kPrintTemplate);
    // Quotes and brackets in the values would break an expression made of them.
    const TObjectID own = addOrg(QStringLiteral("ООО \"Ромашка\" O'Brien [1]"), QStringLiteral("OWN"),
                                 QStringLiteral("Беларусь"), QStringLiteral("Д'Артаньян-сити"));
    // The parameter ORGNAME is given the very text used as the organization's name above, so the
    // expected line is the same whichever of the two is printed.
    std::unique_ptr<TpdOrgParams> param(new TpdOrgParams(session));
    param->SetKod(QStringLiteral("ORGNAME"));
    param->SetNameRus(QStringLiteral("Полное наименование"));
    // Saved before the value below, which refers to it by its identifier.
    param->Save();
    std::unique_ptr<TpdOrgParamsValues> value(new TpdOrgParamsValues(session));
    value->SetOrgID(own);
    value->SetOrgParamsID(param->GetID());
    value->SetFvalue(QStringLiteral("ООО \"Ромашка\" O'Brien [1]"));
    value->Save();
    std::unique_ptr<TpdOrg> org(TPDObject::CreateById<TpdOrg>(session, own));
    // A raw pointer is passed, so the object is kept alive to the end of the test.
    SetCurrentOrg(session, org.get());
    TPattern::RunReportOf(TFormClassOf<TPattern>(), QVariant(), false, nullptr, QStringLiteral("T12"), 0, QVariant(),
                          QString(), QStringLiteral("it's 'quoted' [x]"), QString(), QString());
    for (QWidget *t : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<TPattern *>(t); p && p->isVisible())
            window.reset(p);
    ASSERT_TRUE(window);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    QApplication::setActiveWindow(window.get());
    // Two steps: the first shows the grid and runs the queries, the second makes the printed form
    // from their rows.
    nextPage();
    nextPage();
    ASSERT_EQ(window->PageControl->currentWidget(), window->TabSheetFastReport);
    EXPECT_TRUE(ui->messages().isEmpty()) << ui->messages().join(QLatin1Char('\n')).toStdString();
    // Stops here without a page, since first() below needs one.
    ASSERT_GE(window->frReport->prepared().pageCount(), 1);
    const QString text = window->frReport->prepared().pages.first().texts().join(QLatin1Char('\n'));
    EXPECT_TRUE(text.contains(QStringLiteral("Фильтр: it's 'quoted' [x]"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Организация: ООО \"Ромашка\" O'Brien [1]; город Д'Артаньян-сити")))
        << text.toStdString();
    // Each detail row under its master row (PARENT_ID = ID).
    const QStringList lines = window->frReport->prepared().pages.first().texts();
    // indexOf with an expression asks for a match of the whole string, so "1: " has to begin the
    // text and a line such as "11: ..." would not do.
    const qsizetype first = lines.indexOf(QRegularExpression(QStringLiteral("1: .*")));
    ASSERT_GE(first, 0) << text.toStdString();
    // value() gives an empty string past the end, so a master row without details fails the check
    // and does not crash.
    EXPECT_TRUE(lines.value(first + 1).endsWith(QStringLiteral("таблицы 1"))) << lines.value(first + 1).toStdString();
    look(window.get(), QStringLiteral("pattern_report_printed_form"));
    // Placed before the skip, which leaves the test body at once; the unsaved organization and
    // parameter are dropped in either case.
    session->Rollback();
    if (!havePdfToText())
        GTEST_SKIP() << "pdftotext is missing";
    const QString pdf = files.filePath(QStringLiteral("twelve.pdf"));
    // The path the scripted save dialog gives back when the export asks for a file.
    ui->files = {pdf};
    window->frPreview->exportAs(QStringLiteral("pdf"));
    const QString printed = pdfText(pdf);
    EXPECT_TRUE(printed.contains(QStringLiteral("Фильтр: it's 'quoted' [x]"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("O'Brien [1]")));
}

// Two hidden runs with different ends: one is told the folder and file name and asks nothing, the
// other asks for a file. Each has its own filter text, so the PDFs can be told apart.
TEST_F(PatternReportTest, HiddenRunsExportThePrintedFormWithoutAWindow)
{
    reports({reportLine(12, QStringLiteral("Twelve"), QStringLiteral("Двенадцатый"), QStringLiteral("T12"), QStringLiteral("Rep"))},
            {QStringLiteral("Twelve")});
    storeBytes(QStringLiteral("Rep\\Twelve\\Twelve.fr3"), kPrintTemplate);
    // The folder and the name are the last two arguments, and ".pdf" is added to the name.
    TPattern::RunReportForNodeOf(TFormClassOf<TPattern>(), QVariant(), false, nullptr, QStringLiteral("T12"), 0,
                                 QVariant(), 0, QString(), QStringLiteral("узел"), QString(), QString(), false,
                                 files.path(), QStringLiteral("Отчет 12"));
    const QString forNode = files.filePath(QStringLiteral("Отчет 12.pdf"));
    ASSERT_TRUE(QFile::exists(forNode));
    const QString viaEx = files.filePath(QStringLiteral("ex.pdf"));
    ui->files = {viaEx};
    // With 1 as the print mode the path comes from the save dialog, which the ui records as
    // "save".
    TPattern::RunReportExOf(TFormClassOf<TPattern>(), QVariant(), false, nullptr, QStringLiteral("T12"), 0, QVariant(),
                            1, QString(), QStringLiteral("печать"), QStringLiteral("_1"), QString());
    ASSERT_TRUE(QFile::exists(viaEx));
    ASSERT_FALSE(ui->records.isEmpty());
    EXPECT_EQ(ui->records.last().what, QStringLiteral("save"));
    // Checks the windows after both runs: neither may have left one visible.
    for (QWidget *t : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<TPattern *>(t) && t->isVisible());
    if (!havePdfToText())
        GTEST_SKIP() << "pdftotext is missing";
    // The skip above passes over only the reading of the text; that both files exist has been
    // checked without the tool.
    EXPECT_TRUE(pdfText(forNode).contains(QStringLiteral("Фильтр: узел"))) << pdfText(forNode).toStdString();
    EXPECT_TRUE(pdfText(viaEx).contains(QStringLiteral("Фильтр: печать")));
}

// Follows a hidden run past the making of the form to the mail step, where no sender exists. The
// progress texts, the balloon and the sender table are examined after the call returns.
TEST_F(PatternReportTest, MakingThePrintedFormIsToldAndPrintMode3OpensTheMailDialog)
{
    reports({reportLine(12, QStringLiteral("Twelve"), QStringLiteral("Двенадцатый"), QStringLiteral("T12"), QStringLiteral("Rep"))},
            {QStringLiteral("Twelve")});
    storeBytes(QStringLiteral("Rep\\Twelve\\Twelve.fr3"), kPrintTemplate);
    QStringList told;
    MainSession()->OnProgress = [&](TFWObject *, const QString &Text, int, int, bool &) {
        // Repeats in a row are dropped, so the start and the end of the making stand next to each
        // other however often each was told.
        if (told.isEmpty() || told.last() != Text)
            told << Text;
    };
    // No sender is set up: the mail dialog of a new sender comes first;
    // cancelling it without saving sends nothing and keeps nothing.
    ui->answers = {UiButton::No};
    // Senders the suites before set up are not this user's.
    exec(QStringLiteral("delete from flow_mail_export"));
    // Committed at once, so a rollback during the run cannot bring the old senders back.
    session->Commit();
    bool asked = false;
    // Prepared before the run, because the modal dialog holds up RunReportExOf until it is closed.
    testfx::driveModal<TFlowMailExportDlg>([&](TFlowMailExportDlg &d) {
        asked = true;
        d.btnCancel->click();
    });
    TPattern::RunReportExOf(TFormClassOf<TPattern>(), QVariant(), false, nullptr, QStringLiteral("T12"), 0, QVariant(),
                            3, QString(), QString(), QString(), QString());
    // If the dialog never came up, the code above would not have run and the remaining checks
    // would say nothing about cancelling.
    EXPECT_TRUE(asked);
    EXPECT_TRUE(std::any_of(ui->records.begin(), ui->records.end(), [](const ScriptedUi::Record &r) {
        return r.what == QLatin1String("balloon") && r.text.startsWith(QStringLiteral("Не настроен справочник \"Адреса для рассылки\""));
    }));
    const int made = told.indexOf(QStringLiteral("Формирование отчета"));
    // indexOf gives -1 for a missing text, and the next check would then look for index 0.
    ASSERT_GE(made, 0) << told.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(told.indexOf(QStringLiteral("Отчет сформирован")), made + 1) << told.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(told.last().isEmpty()) << "the progress ends";
    // Counted in the database: the cancelled dialog has left no sender behind.
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from flow_mail_export")).toInt(), 0);
}

// Uses the report as it is shipped, with its own scripts and printed form, over a table emptied
// first so that every total is known.
TEST_F(PatternReportTest, TheShippedCounterpartiesReportGroupsByCountryWithTheAccounts)
{
    useShippedStore();
    // Accounts refer to counterparties, so they are deleted first.
    exec(QStringLiteral("delete from org_bank_acc"));
    exec(QStringLiteral("delete from org"));
    session->Commit();
    // Two counterparties in one country and one in another, which gives group totals of 2 and 1
    // and a grand total of 3. Only the first has an account.
    const TObjectID a = addOrg(QStringLiteral("Альфа"), QStringLiteral("A1"), QStringLiteral("Беларусь"), QStringLiteral("Минск"));
    addOrg(QStringLiteral("Бета"), QStringLiteral("B2"), QStringLiteral("Беларусь"));
    addOrg(QStringLiteral("Гамма"), QStringLiteral("C3"), QStringLiteral("Польша"));
    std::unique_ptr<TpdOrgBankAcc> acc(new TpdOrgBankAcc(session));
    acc->SetOrgId(a);
    acc->SetBankAcc(QStringLiteral("BY00TEST0000000000000000001"));
    acc->Save();
    session->Commit();
    open(-101);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Контрагенты"));
    nextPage();
    // One row for each counterparty, also for those without an account.
    EXPECT_EQ(gridRows(), 3);
    EXPECT_TRUE(window->MemoTitle->isVisible());
    EXPECT_EQ(window->MemoTitle->toPlainText(), QStringLiteral("Контрагенты по странам с банковскими счетами"));
    // Opens the details of the first row so that the picture taken next shows them.
    window->cxGrid->setDetailExpanded(0, true);
    look(window.get(), QStringLiteral("pattern_report_grid"));
    nextPage();
    // The footer "Страница 1 из 1" checked below holds only if everything fits on one page.
    ASSERT_EQ(window->frReport->prepared().pageCount(), 1);
    const QString text = window->frReport->prepared().pages.first().texts().join(QLatin1Char('\n'));
    EXPECT_TRUE(text.contains(QStringLiteral("Страна: Беларусь"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Всего по стране: 2")));
    EXPECT_TRUE(text.contains(QStringLiteral("Всего по стране: 1")));
    EXPECT_TRUE(text.contains(QStringLiteral("Всего контрагентов: 3")));
    EXPECT_TRUE(text.contains(QStringLiteral("р/с BY00TEST0000000000000000001")));
    EXPECT_TRUE(text.contains(QStringLiteral("Страница 1 из 1")));
    EXPECT_TRUE(ui->messages().isEmpty()) << ui->messages().join(QLatin1Char('\n')).toStdString();
    look(window.get(), QStringLiteral("pattern_report_counterparties"));
}

namespace {
// The grid files of a report's sheets under the user's form folder.
QStringList gridFiles(const QString &Root, const QString &FormName)
{
    QStringList names;
    // Searches the whole tree and compares just the last folder's name, so the folders between the
    // root and the form need not be known here.
    QDirIterator it(Root, {QStringLiteral("*.grid")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo f(it.next());
        if (f.dir().dirName() == FormName)
            names << f.fileName();
    }
    // The iterator promises no order, while the tests compare with a fixed list.
    names.sort();
    return names;
}

// Gives -1 for a field without a column, so a missing column fails the comparison with a width and
// is not read out of range.
int columnWidth(GridView *Grid, const QString &Field)
{
    const int i = Grid->columns()->indexOfField(Field);
    return i < 0 ? -1 : Grid->columns()->at(i).width;
}

void setColumnWidth(GridView *Grid, const QString &Field, int Width)
{
    // The index is not tested as in columnWidth, so the field must have a column.
    Grid->columns()->edit(Grid->columns()->indexOfField(Field)).width = Width;
    // edit() gives access to the stored column; the view learns of the new width from this call.
    Grid->columns()->changed();
}

// Two columns with their number, caption, field, width and band. NAME starts at 150, a width that
// no later check expects, so the default cannot pass for a saved layout.
const char kTwelveColumns[] = "1\tНомер\tID\t60\tОтчет\t0\t1\t0\t0\t0\t\t\t0\t0\t0\t0\t0\t0\t0\t\t0\t0\r\n"
                              "2\tТаблица\tNAME\t150\tОтчет\t0\t2\t0\t0\t0\t\t\t0\t0\t0\t0\t0\t0\t0\t\t0\t0\r\n";
} // namespace

// Two widths, 333 and 50, mark the two sheets. They are followed through a switch, a close, a new
// window and the deletion of a sheet.
TEST_F(PatternReportTest, TheGridTakesTheColumnListAndEachSheetKeepsItsOwnLayout)
{
    reports({reportLine(12, QStringLiteral("Twelve"), QStringLiteral("Двенадцатый"), QStringLiteral("T12"), QStringLiteral("Rep"))},
            {QStringLiteral("Twelve")});
    store(QStringLiteral("Rep\\Twelve\\Twelve.column"), QString::fromUtf8(kTwelveColumns));
    open(-12);
    nextPage();
    GridView *grid = window->cxGrid;
    QStringList captions;
    for (const GridColumn &c : grid->columns()->columns())
        captions << c.caption;
    EXPECT_EQ(captions, (QStringList{QStringLiteral("№пп"), QStringLiteral("Номер"), QStringLiteral("Таблица")}));
    // Index 1 is the first column from the file, because the numbering column stands before it.
    EXPECT_EQ(grid->columns()->band(grid->columns()->at(1).bandIndex).caption, QStringLiteral("Отчет"));
    setColumnWidth(grid, QStringLiteral("NAME"), 333);

    // A new sheet: a taken name is refused and asked again.
    ui->inputs = {QStringLiteral("Все"), QStringLiteral("Узкий")};
    // One trigger uses up both scripted names: "Все" is taken and gives the message, "Узкий" is
    // accepted and becomes the current sheet.
    window->findChild<QAction *>(QStringLiteral("pmListNew"))->trigger();
    EXPECT_EQ(ui->messages(), QStringList{QStringLiteral("Лист с таким названием уже существует")});
    EXPECT_EQ(window->ListSet->count(), 2);
    EXPECT_EQ(window->Sheets->Current(), QStringLiteral("Узкий"));
    EXPECT_EQ(gridFiles(files.path(), QStringLiteral("Twelve")), QStringList{QStringLiteral("Все.grid")})
        << "the sheet left keeps its layout in the user's form folder";
    setColumnWidth(grid, QStringLiteral("NAME"), 50);
    look(window.get(), QStringLiteral("pattern_report_sheets"));
    // Leaving "Узкий" must save its 50 before the layout of "Все" is loaded, or the second switch
    // below would not find it.
    window->ListSet->setCurrentIndex(0);
    EXPECT_EQ(columnWidth(grid, QStringLiteral("NAME")), 333);
    window->ListSet->setCurrentIndex(1);
    EXPECT_EQ(columnWidth(grid, QStringLiteral("NAME")), 50);
    window->close();
    EXPECT_EQ(gridFiles(files.path(), QStringLiteral("Twelve")), (QStringList{QStringLiteral("Все.grid"), QStringLiteral("Узкий.grid")}));

    // Opened again: the sheets and the current one come back with their layouts.
    open(-12);
    nextPage();
    ASSERT_EQ(window->ListSet->count(), 2);
    // The second sheet was current at the close and is current again, so the width below is 50.
    EXPECT_EQ(window->ListSet->currentIndex(), 1);
    EXPECT_EQ(columnWidth(window->cxGrid, QStringLiteral("NAME")), 50);
    // Deleting asks; the only sheet left is not deleted and nothing is asked.
    ui->clear();
    ui->answers = {UiButton::Yes};
    window->findChild<QAction *>(QStringLiteral("pmListDelete"))->trigger();
    EXPECT_EQ(ui->questions(), QStringList{QStringLiteral("Удалить лист?")});
    EXPECT_EQ(window->ListSet->count(), 1);
    // With "Узкий" gone, the remaining sheet becomes current and brings its own layout with it.
    EXPECT_EQ(columnWidth(window->cxGrid, QStringLiteral("NAME")), 333);
    ui->clear();
    window->findChild<QAction *>(QStringLiteral("pmListDelete"))->trigger();
    EXPECT_TRUE(ui->questions().isEmpty());
    EXPECT_EQ(window->ListSet->count(), 1);
}

// The same command is triggered twice, first as an ordinary user and then as an administrator. The
// group change between them is committed, so it needs its own undoing.
TEST_F(PatternReportTest, TheAdministratorEditsTheReportsColumnsAndRowsWithoutDocumentsOpenNothing)
{
    reports({reportLine(12, QStringLiteral("Twelve"), QStringLiteral("Двенадцатый"), QStringLiteral("T12"), QStringLiteral("Rep"))},
            {QStringLiteral("Twelve")});
    store(QStringLiteral("Rep\\Twelve\\Twelve.column"), QString::fromUtf8(kTwelveColumns));
    open(-12);
    nextPage();
    // The rows name no documents: the view command is hidden and F3 does nothing.
    EXPECT_FALSE(window->aShowDoc->isVisible());
    QTest::keyClick(window->cxGrid, Qt::Key_F3);
    EXPECT_TRUE(ui->records.isEmpty());
    // No modal window either, so the key opened nothing that would wait for an answer.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The column settings are the administrators': Ann becomes one for this test.
    window->pmColumnsSettings->trigger();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "a user who is no administrator opens nothing";
    // Adds Ann to the administrators or takes her out. Both groups are loaded anew by code at each
    // call, so the lambda works before and after the login.
    const auto membership = [this](bool Admin) {
        TpdUserGroup admins(session), ann(session);
        admins.LoadByKodValue(QStringLiteral("ADMINISTRATORS"));
        ann.LoadByKodValue(QStringLiteral("Ann"));
        // The removal looks the membership up in the list: it must hold the stored rows.
        std::unique_ptr<TpdUserGroupMemberList> members(Admin ? TPDListCreate<TpdUserGroupMemberList>::Empty(session)
                                                              : TPDListCreate<TpdUserGroupMemberList>::All(session));
        if (Admin)
            members->AddMember(&admins, &ann, true);
        else
            members->RemoveMember(&admins, &ann, true);
        // Committed, so a later rollback does not undo the change.
        session->Commit();
    };
    membership(true);
    login(QStringLiteral("Ann"));
    // The destructor takes the membership back on every way out, including the early return of a
    // failed ASSERT, so the tests that follow find Ann as she was.
    struct Demote
    {
        std::function<void()> undo;
        ~Demote() { undo(); }
    } demote{[&membership] { membership(false); }};
    // Without the rights the command would open nothing and the checks inside the driver would not
    // be reached.
    ASSERT_TRUE(IsAdministrator());
    // The column settings open over the report's own column file.
    bool seen = false;
    // Runs while the settings window is open; seen proves that it did.
    testfx::driveModal<TFormBaseReportColumn>([&](TFormBaseReportColumn &w) {
        seen = true;
        EXPECT_EQ(w.ListMode, 3);
        EXPECT_TRUE(w.windowTitle().endsWith(QStringLiteral("Rep\\Twelve\\Twelve.column"))) << w.windowTitle().toStdString();
        // The two lines of the column file. A missing list counts as 0 and fails the check without
        // a crash.
        EXPECT_EQ(w.List ? w.List->Count() : 0, 2);
        // Closes the window by cancelling, which lets the triggering call below return.
        w.CloseWith(mrCancel);
    });
    window->pmColumnsSettings->trigger();
    EXPECT_TRUE(seen) << ui->messages().join(QLatin1Char('\n')).toStdString();
}

TEST_F(PatternReportTest, TheChartShowsItsOnlyPageAndTheSpreadsheetShowsTheGridsWorkbook)
{
    // A report with the grid, the chart (field 13) and the spreadsheet (field 18).
    QStringList line = reportLine(12, QStringLiteral("Twelve"), QStringLiteral("Двенадцатый"), QStringLiteral("T12"),
                                  QStringLiteral("Rep"), 1, 0)
                           .split(QLatin1Char('\t'));
    // Both flags are set in the split line before it is joined again; the grid's own flag comes
    // from reportLine.
    line[13] = line[18] = QStringLiteral("1");
    reports({line.join(QLatin1Char('\t'))}, {QStringLiteral("Twelve")});
    // The workbook is written to a folder on disk, so the reports folder must point to the
    // temporary one.
    SetUserConstValue(QStringLiteral("REPORTS_FOLDER"), files.path());
    open(-12);
    ASSERT_TRUE(window->PageControl->isTabVisible(window->PageControl->indexOf(window->TabSheetChart)));
    ASSERT_TRUE(window->PageControl->isTabVisible(window->PageControl->indexOf(window->TabSheetDbf)));
    window->PageControl->setCurrentWidget(window->TabSheetChart);
    QApplication::processEvents();
    EXPECT_EQ(window->TabSheetChart->lbChartNumPages->text(), QStringLiteral("  Страница 1 из 1 "));
    // On a single page there is nowhere to go, so all four buttons are off.
    for (QToolButton *b : {window->TabSheetChart->tbChartFirst, window->TabSheetChart->tbChartPrev,
                           window->TabSheetChart->tbChartNext, window->TabSheetChart->tbChartLast})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();

    // The spreadsheet: the grid's rows in the report's workbook on disk, shown as they are.
    window->PageControl->setCurrentWidget(window->TabSheetDbf);
    QApplication::processEvents();
    // The workbook lies in the group folder, not in the report's own folder with the scripts.
    const QString book = QDir(files.path()).filePath(QStringLiteral("Rep/Twelve.xlsx"));
    // Both paths are cleaned, so doubled or redundant separators do not count as a difference.
    EXPECT_EQ(QDir::cleanPath(window->SpreadsheetFile), QDir::cleanPath(book));
    ASSERT_TRUE(QFile::exists(book));
    // Fatal, because item() below needs the caption row to exist.
    ASSERT_EQ(window->Spreadsheet->rowCount(), 4) << "the captions and three rows";
    // Row 0 holds the captions, and column 0 is the numbering column, so ID is at 1.
    EXPECT_EQ(window->Spreadsheet->item(0, 1)->text(), QStringLiteral("ID"));
    EXPECT_EQ(window->SpreadsheetStatus->text(), QStringLiteral("Обычный режим"));
    // Saved under the user's name: ".xls" added, the workbook written as ".xlsx", then the question.
    ui->files = {QDir(files.path()).filePath(QStringLiteral("копия"))};
    ui->answers = {UiButton::No};
    window->tbSaveExcel->trigger();
    // The name was given without an extension, and the file is found as "копия.xlsx".
    EXPECT_TRUE(QFile::exists(QDir(files.path()).filePath(QStringLiteral("копия.xlsx"))));
    EXPECT_EQ(ui->questions(), QStringList{QStringLiteral("Открыть файл ?")});
    EXPECT_TRUE(ui->messages().isEmpty()) << ui->messages().join(QLatin1Char('\n')).toStdString();
}
