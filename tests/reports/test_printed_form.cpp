// The printed form of a pattern report: where its template is found, the
// client's values from PrintReport.xml, the text of a missing template, and
// the archive of prepared reports with its dialog "Отчет".
#include "flow_base_report_pattern_int.h"
#include "flow_reports.h"
#include "flow_reports_dlg.h"
#include "error_of.h"
#include "grid_data_controller.h"
#include "grid_view.h"
#include "frx_preview.h"
#include "frx_report.h"
#include "fw_bin.h"
#include "fw_main_session.h"
#include "modal_driver.h"
#include "qdl_controls.h"
#include "refbooks_constants.h"
#include "reports_fixture.h"
#include "sprstd_pd_org.h"
#include "sys_tree.h"
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>

using namespace reportsfx;

namespace {

using TPattern = TFormBaseReportPatternInt;

// The window with its template lookup in reach; the class name stays the pattern's.
struct Probe : TPattern
{
    // There is no Q_OBJECT in Probe, so metaObject() still reports TFormBaseReportPatternInt. The
    // lookup test expects the last template candidate to be named after that class; a class name
    // of its own here would upset those expectations.
    Probe() : TPattern(nullptr, QStringLiteral("DEF")) {}
    using TPattern::LoadTemplate;
    using TPattern::MissingTemplate;
};

// A report's master script leaves SQL text in Result. In Firebird rdb$database holds one row, so
// this select gives exactly one master row, with ID 1.
const char kMaster[] = "begin\r\n  Result := 'select 1 as ID from rdb$database';\r\nend.\r\n";

// The title serves as a label: loaded() reads it back to tell which file won. Title and Text go
// into XML attributes without escaping, so callers must not pass quotes, ampersands or angle
// brackets in them. The default Text prints the title through a report expression.
QByteArray templateTitled(const QString &Title, const QString &Text = QStringLiteral("[Report.Title]"))
{
    // Both values are filled by one two-argument arg() call, so a "%2" inside Title would stay as
    // it is instead of being replaced in turn.
    return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<TfrxReport Version="1" Title="%1">
    <TfrxReportPage Name="Page1">
        <TfrxBand Name="T" BandType="ReportTitle" Top="0" Height="20" Width="600">
            <TfrxMemoView Name="M" Left="0" Top="0" Width="600" Height="18" Text="%2"/>
        </TfrxBand>
    </TfrxReportPage>
</TfrxReport>
)")
        .arg(Title, Text)
        .toUtf8();
}

QString pdfInfo(const QString &File)
{
    // A tool that does not start or does not finish within 30 seconds gives an empty string. The
    // exit code is not looked at, so a failing run still returns whatever it printed to standard
    // output.
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {File});
    return p.waitForFinished(30000) ? QString::fromUtf8(p.readAllStandardOutput()) : QString();
}

} // namespace

// Tests describe the report with act() or actLine(), store its templates, then either ask loaded()
// for the winning template or open the real window with openPrinted(). The opened window belongs
// to the fixture, so a test that opens a second one must reset the first.
class PrintedFormTest : public ReportsTest
{
protected:
    void TearDown() override
    {
        // The window goes before the base fixture is torn down, so it does not outlive what that
        // fixture provides. ArchiveClock is static: a clock frozen by one test would otherwise
        // still give its moment to the archive names of the next.
        window.reset();
        TPattern::ArchiveClock = [] { return QDateTime::currentDateTime(); };
        ReportsTest::TearDown();
    }
    // The report Act (code ACT) in folder Rep, its FrfPath and IsBin.
    static QString actLine(const QString &FrfPath, int IsBin)
    {
        // The line is built by the shared helper and then cut at its tabs, so that a single field
        // can be changed without repeating the whole layout.
        QStringList f = reportLine(40, QStringLiteral("Act"), QStringLiteral("Акт"), QStringLiteral("ACT"),
                                   QStringLiteral("Rep"), 1, 1, IsBin)
                            .split(QLatin1Char('\t'));
        // Index 10 is the FrfPath column, so reportLine() must give at least eleven fields. An
        // empty path is allowed and is used by most tests here.
        f[10] = FrfPath;
        return f.join(QLatin1Char('\t'));
    }
    void act(const QString &FrfPath, int IsBin)
    {
        // A second call in the same test replaces the list line; the lookup test relies on this to
        // switch the same report from IsBin 1 to IsBin 0.
        store(QStringLiteral("Reports.list"), actLine(FrfPath, IsBin) + QStringLiteral("\r\n"));
        store(QStringLiteral("Rep\\Act\\Act.sqlib"), QString::fromUtf8(kMaster));
    }
    // Which template a fresh window loads: its title, or "-" for none.
    QString loaded(const QString &Suffix, TpdTree *Node, const QString &TemplateFile = QString())
    {
        // Each call builds its own window, so no template or MissingTemplate text from an earlier
        // lookup can leak into the answer.
        Probe w;
        w.ReportCode = QStringLiteral("ACT");
        w.Tree = Node;
        w.TemplateSuffix = Suffix;
        w.TemplateFile = TemplateFile;
        // On failure the answer is "- " and the file reported missing, for example "-
        // TFormBaseReportPatternInt.fr3". The prefix keeps it apart from the template titles used
        // in the tests.
        if (!w.LoadTemplate())
            return QStringLiteral("- ") + w.MissingTemplate;
        return w.frReport->m_title;
    }
    // The report of code ACT shown on its printed form.
    TPattern *openPrinted()
    {
        // The two IDs are the documents the report is run for. The first one, 501, comes back
        // later as doc_id in the archive row of a PDF export.
        TPattern::RunReportOf(TFormClassOf<TPattern>(), QVariantList{qint64(501), qint64(502)}, false, nullptr,
                              QStringLiteral("ACT"), 0, QVariant(), QString(), QString(), QString(), QString());
        // RunReportOf is not asked for the window; it is found among the visible top-level
        // widgets. A window left from an earlier call would be found as well, so it has to be
        // reset before the next call.
        for (QWidget *t : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<TPattern *>(t); p && p->isVisible())
                window.reset(p);
        // A null result means no window appeared; callers check it with ASSERT_TRUE before they
        // touch window.
        if (!window)
            return nullptr;
        // The unique_ptr owns the window from here on. With delete-on-close left on, closing it
        // would destroy it a second time when the pointer is reset.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->resize(900, 600);
        QApplication::setActiveWindow(window.get());
        // The printed form is on its own tab, and pending events are run after switching to it,
        // because callers read the prepared pages as soon as this returns.
        window->PageControl->setCurrentWidget(window->TabSheetFastReport);
        QApplication::processEvents();
        return window.get();
    }
    QStringList archived(const QString &Dir) const
    {
        // Sorting by name gives the comparisons a fixed order: "..._09.fp3" comes before
        // "..._09_2.fp3". A folder that does not exist gives an empty list.
        return QDir(Dir).entryList({QStringLiteral("*.fp3")}, QDir::Files, QDir::Name);
    }
    // Counts the whole table, whatever wrote the rows, so tests take the number beforehand and
    // compare the difference.
    int rows() { return valueOf(QStringLiteral("select count(*) from reports")).toInt(); }

    std::unique_ptr<TPattern> window;
};

TEST_F(PrintedFormTest, TemplatesAreLookedForInTheirOrderInTheStoreOrOnDisk)
{
    // In the store (IsBin 1): each better candidate, once there, wins.
    act(QStringLiteral("Act"), 1);
    // The node's text "Flt" is the part added to the report's name in the filter candidate,
    // ActFlt.fr3.
    TpdTree *n = node(-40, QStringLiteral("Акт"), QStringLiteral("Flt"));
    EXPECT_EQ(loaded(QStringLiteral("_2"), n), QStringLiteral("- TFormBaseReportPatternInt.fr3"));
    // Templates are added from the weakest candidate to the strongest and none is removed. Each
    // new title therefore proves that its file beats all those stored before it: class, plain,
    // filter, suffix.
    storeBytes(QStringLiteral("TFormBaseReportPatternInt.fr3"), templateTitled(QStringLiteral("class")));
    EXPECT_EQ(loaded(QStringLiteral("_2"), n), QStringLiteral("class"));
    storeBytes(QStringLiteral("Rep\\Act\\Act.fr3"), templateTitled(QStringLiteral("plain")));
    EXPECT_EQ(loaded(QStringLiteral("_2"), n), QStringLiteral("plain"));
    storeBytes(QStringLiteral("Rep\\Act\\ActFlt.fr3"), templateTitled(QStringLiteral("filter")));
    EXPECT_EQ(loaded(QStringLiteral("_2"), n), QStringLiteral("filter"));
    EXPECT_EQ(loaded(QStringLiteral("_2"), nullptr), QStringLiteral("plain")); // no node, no filter's file
    storeBytes(QStringLiteral("Rep\\Act\\Act_2.fr3"), templateTitled(QStringLiteral("suffix")));
    EXPECT_EQ(loaded(QStringLiteral("_2"), n), QStringLiteral("suffix"));
    // A given template file is used alone (from the same source), then the class's file.
    EXPECT_EQ(loaded(QStringLiteral("_2"), n, QStringLiteral("Given\\none.fr3")), QStringLiteral("class"));
    // Once the given file exists it wins over the suffix, filter and plain files, which are all
    // still in the store.
    storeBytes(QStringLiteral("Given\\given.fr3"), templateTitled(QStringLiteral("given")));
    EXPECT_EQ(loaded(QStringLiteral("_2"), n, QStringLiteral("Given\\given.fr3")), QStringLiteral("given"));

    // IsBin 0: the store's templates do not count, the reports folder on disk does.
    act(QStringLiteral("Act"), 0);
    const QString reports = files.filePath(QStringLiteral("reports"));
    // The folder is made as rep/act and the file below is ACT.fr3, while the report is stored as
    // Rep and Act. On a case-sensitive disk the lookup finds it only if it ignores letter case.
    ASSERT_TRUE(QDir().mkpath(reports + QStringLiteral("/rep/act")));
    SetUserConstValue(QStringLiteral("REPORTS_FOLDER"), reports);
    session->Commit();
    // The disk folder is still empty here and the store is full of templates, so a failed load
    // shows that the store was not consulted. The missing name now carries the folder as well.
    EXPECT_EQ(loaded(QStringLiteral("_2"), n), QStringLiteral("- ") + reports + QStringLiteral("\\TFormBaseReportPatternInt.fr3"));
    QFile disk(reports + QStringLiteral("/rep/act/ACT.fr3"));
    ASSERT_TRUE(disk.open(QIODevice::WriteOnly));
    disk.write(templateTitled(QStringLiteral("disk")));
    disk.close();
    EXPECT_EQ(loaded(QStringLiteral("_2"), n), QStringLiteral("disk"));
    // The constant was committed, so a rollback would not take it back; it has to be emptied
    // explicitly.
    SetUserConstValue(QStringLiteral("REPORTS_FOLDER"), QString());
    session->Commit();
}

TEST_F(PrintedFormTest, AShownReportWithoutTemplateSaysWhichFileItMissed)
{
    // With no path and no stored template, the window still opens without a message box. The name
    // of the missing file is printed on the page itself, which is what the user sees.
    act(QString(), 1);
    ASSERT_TRUE(openPrinted());
    EXPECT_TRUE(ui->messages().isEmpty()) << ui->messages().join(QLatin1Char('\n')).toStdString();
    ASSERT_GE(window->frReport->prepared().pageCount(), 1);
    EXPECT_EQ(window->frReport->prepared().pages.first().texts().join(QLatin1Char('\n')),
              QStringLiteral("FILE NOT FOUND:\r\nTFormBaseReportPatternInt.fr3"));
    look(window.get(), QStringLiteral("printed_form_template_missing"));
}

TEST_F(PrintedFormTest, TheClientOfTheMasterRowGivesItsValuesAndTheMailVariable)
{
    // The name holds double quotes and an apostrophe on purpose, as does the mail address below,
    // so that values needing care in SQL and in report text pass through the whole way.
    const TObjectID client = addOrg(QStringLiteral("ЗАО \"Клиент\" O'Neil"), QStringLiteral("CL"), QStringLiteral("Литва"),
                                    QStringLiteral("Вильнюс"));
    std::unique_ptr<TpdOrgParams> param(new TpdOrgParams(session));
    param->SetKod(QStringLiteral("EMAIL"));
    param->SetNameRus(QStringLiteral("Почта"));
    // The parameter is saved before its value, since the value needs the ID read from it by
    // GetID().
    param->Save();
    std::unique_ptr<TpdOrgParamsValues> value(new TpdOrgParamsValues(session));
    value->SetOrgID(client);
    value->SetOrgParamsID(param->GetID());
    value->SetFvalue(QStringLiteral("o'neil@example.org"));
    value->Save();
    session->Commit();
    store(QStringLiteral("Reports.list"), actLine(QString(), 1) + QStringLiteral("\r\n"));
    store(QStringLiteral("Rep\\Act\\Act.sqlib"),
          QStringLiteral("begin\r\n  Result := 'select 1 as ID, %1 as CLIENT_ID from rdb$database';\r\nend.\r\n").arg(client));
    // Sql names the master column that holds the client's ID, and Email names the parameter code
    // whose value is the address. Code EMAIL thus becomes the report variable ClientEMAIL, used in
    // the template below.
    store(QStringLiteral("Rep\\Act\\PrintReport.xml"),
          QStringLiteral("<root><org><Pd>TpdOrg</Pd><Sql>CLIENT_ID</Sql><Email>EMAIL</Email></org></root>"));
    storeBytes(QStringLiteral("Rep\\Act\\Act.fr3"),
               templateTitled(QStringLiteral("Акт"), QStringLiteral("Клиент: [ClientCityName], [ClientCountryName], [ClientEMAIL]")));
    // This is static and may hold a name from an earlier report, so it is emptied to make sure
    // that the check sees what this run set.
    TPattern::ClientEmailVariable.clear();
    ASSERT_TRUE(openPrinted());
    // value(0) gives an empty page when there is none, so a report that was not prepared fails the
    // comparison instead of crashing.
    const QString text = window->frReport->prepared().pages.value(0).texts().join(QLatin1Char('\n'));
    EXPECT_EQ(text, QStringLiteral("Клиент: Вильнюс, Литва, o'neil@example.org"));
    EXPECT_EQ(TPattern::ClientEmailVariable, QStringLiteral("ClientEMAIL"));

    // A column that is not there gives no client.
    window.reset();
    store(QStringLiteral("Rep\\Act\\PrintReport.xml"), QStringLiteral("<root><org><Sql>NO_SUCH</Sql></org></root>"));
    // Emptied again, because the first half left ClientEMAIL in it and the last check would fail
    // on that old name.
    TPattern::ClientEmailVariable.clear();
    ASSERT_TRUE(openPrinted());
    for (const TfrxVariable &v : window->frReport->variables())
        EXPECT_FALSE(v.name.startsWith(QLatin1String("Client"))) << v.name.toStdString();
    EXPECT_TRUE(TPattern::ClientEmailVariable.isEmpty());
}

TEST_F(PrintedFormTest, ExportsAreArchivedFileFirstUnderTheirMomentAndAFailedWriteLeavesNothing)
{
    act(QString(), 1);
    storeBytes(QStringLiteral("Rep\\Act\\Act.fr3"), templateTitled(QStringLiteral("Акт печать")));
    const QString dir = files.filePath(QStringLiteral("archive"));
    ASSERT_TRUE(QDir().mkpath(dir));
    SetUserConstValue(QStringLiteral("REPORTS_FOLDER_SAVE"), dir);
    session->Commit();
    // With the clock stopped, the file names are known in advance, and two exports are certain to
    // meet in the same second.
    TPattern::ArchiveClock = [] { return QDateTime(QDate(2025, 3, 3), QTime(14, 5, 9)); };
    EXPECT_EQ(TPattern::ArchiveFileName(QStringLiteral("Act"), TPattern::ArchiveClock()),
              QStringLiteral("Act_2025_03_03_14_05_09.fp3"));
    ASSERT_TRUE(openPrinted());
    const int before = rows();

    const QString pdf = files.filePath(QStringLiteral("act.pdf"));
    // The export is written to the path queued in ui->files, which takes the place of the user's
    // choice in the file dialog.
    ui->files = {pdf};
    window->tbPdf->trigger();
    ASSERT_TRUE(QFile::exists(pdf));
    EXPECT_EQ(archived(dir), QStringList{QStringLiteral("Act_2025_03_03_14_05_09.fp3")});
    EXPECT_EQ(rows(), before + 1);
    // The columns are joined into one string, so a null in any of them makes the whole result null
    // and fails the comparison. The last part, 501, is the first ID given to openPrinted().
    EXPECT_EQ(valueOf(QStringLiteral("select oper || '|' || name || '|' || file_name || '|' || doc_id from reports "
                                     "where file_name = 'Act_2025_03_03_14_05_09.fp3'"))
                  .toString(),
              QStringLiteral("Экспорт в PDF|Акт|Act_2025_03_03_14_05_09.fp3|501"));
    // The archived copy opens as the report it was.
    TfrxPreparedReport back;
    back.loadFromFile(QDir(dir).filePath(QStringLiteral("Act_2025_03_03_14_05_09.fp3")));
    EXPECT_EQ(back.pageCount(), window->frReport->prepared().pageCount());

    // The same second again keeps the first file; an export menu item names itself.
    ui->files = {files.filePath(QStringLiteral("act.html"))};
    window->frPreview->exportAs(QStringLiteral("html"));
    EXPECT_EQ(archived(dir), (QStringList{QStringLiteral("Act_2025_03_03_14_05_09.fp3"), QStringLiteral("Act_2025_03_03_14_05_09_2.fp3")}));
    EXPECT_EQ(valueOf(QStringLiteral("select oper from reports where file_name = 'Act_2025_03_03_14_05_09_2.fp3'")).toString(),
              QStringLiteral("Документ HTML..."));

    // A folder that cannot be written: the error, no row, no file, no export.
    SetUserConstValue(QStringLiteral("REPORTS_FOLDER_SAVE"), files.filePath(QStringLiteral("no/such")));
    session->Commit();
    ui->clear();
    const QString lost = files.filePath(QStringLiteral("lost.pdf"));
    ui->files = {lost};
    window->tbPdf->trigger();
    ASSERT_EQ(ui->messages().size(), 1);
    EXPECT_TRUE(ui->messages().first().contains(QStringLiteral("Не удалось записать файл"))) << ui->messages().first().toStdString();
    // The two rows are those of the PDF and HTML exports above; the failed one added none.
    EXPECT_EQ(rows(), before + 2);
    EXPECT_FALSE(QFile::exists(lost));

    // No folder set: nothing archived, the export goes on.
    SetUserConstValue(QStringLiteral("REPORTS_FOLDER_SAVE"), QString());
    session->Commit();
    // The same path is used again: it was just shown not to exist, so finding it now proves that
    // this export wrote it.
    ui->files = {lost};
    window->tbPdf->trigger();
    EXPECT_TRUE(QFile::exists(lost));
    EXPECT_EQ(rows(), before + 2);

    // The skip stands after all the archive checks, so a machine without the tool loses only the
    // checks of the PDF's properties.
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        GTEST_SKIP() << "pdfinfo is missing";
    const QString info = pdfInfo(pdf);
    // The pattern runs to the line break, so extra text after the expected value fails too.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Author:\\s+Tarviso\\n")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Subject:\\s+Tarviso PDF export\\n"))));
}

TEST_F(PrintedFormTest, SavingToTheFolderGoesThroughTheDialogAndACancelLeavesNeitherRowNorFile)
{
    act(QString(), 1);
    storeBytes(QStringLiteral("Rep\\Act\\Act.fr3"), templateTitled(QStringLiteral("Акт печать")));
    ASSERT_TRUE(openPrinted());
    ui->clear();
    // No folder is set yet, so the action stops at the message and no dialog has to be driven.
    window->btSaveRep->trigger();
    EXPECT_EQ(ui->messages(), QStringList{QStringLiteral("Не заполнена константа для сохранения отчетов")});

    const QString dir = files.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(dir));
    SetUserConstValue(QStringLiteral("REPORTS_FOLDER_SAVE"), dir);
    session->Commit();
    TPattern::ArchiveClock = [] { return QDateTime(QDate(2025, 3, 3), QTime(14, 5, 9)); };
    const int before = rows();
    ui->clear();
    ui->answers.push_back(UiButton::No); // "save the changes?" on Cancel
    // The handler is set before the action is triggered, because trigger() does not return until
    // the modal dialog is closed. The dialog proposes a name from the stopped clock and the
    // report's title.
    testfx::driveModal<TFormFlowReportsDlg>([](TFormFlowReportsDlg &D) {
        EXPECT_EQ(D.edFileName->text(), QStringLiteral("Act_2025_03_03_14_05_09.fp3"));
        EXPECT_EQ(D.edName->text(), QStringLiteral("Акт"));
        D.btnCancel->click();
    });
    window->btSaveRep->trigger();
    EXPECT_EQ(rows(), before);
    EXPECT_TRUE(archived(dir).isEmpty());

    testfx::driveModal<TFormFlowReportsDlg>([](TFormFlowReportsDlg &D) {
        QTest::keyClicks(D.edInfo1, QStringLiteral("March"));
        // The proposed name is selected first so that typing replaces it; otherwise the new text
        // would be added to it.
        D.edFileName->selectAll();
        QTest::keyClicks(D.edFileName, QStringLiteral("Act March.fp3"));
        D.btnOk->click();
    });
    window->btSaveRep->trigger();
    EXPECT_EQ(rows(), before + 1);
    EXPECT_EQ(archived(dir), QStringList{QStringLiteral("Act March.fp3")});
    // A null doc_id would make the whole joined string null, so it is read as 0. Unlike an export,
    // which stores 501, saving through the dialog records no document.
    EXPECT_EQ(valueOf(QStringLiteral("select oper || '|' || info1 || '|' || coalesce(doc_id, 0) from reports "
                                     "where file_name = 'Act March.fp3'"))
                  .toString(),
              QStringLiteral("Печать|March|0"));
    SetUserConstValue(QStringLiteral("REPORTS_FOLDER_SAVE"), QString());
    session->Commit();
}

TEST_F(PrintedFormTest, TheArchiveListsThePreparedReportsAndShowsOneAsItWasPrepared)
{
    act(QString(), 1);
    storeBytes(QStringLiteral("Rep\\Act\\Act.fr3"), templateTitled(QStringLiteral("Акт печать"), QStringLiteral("Акт № 7 от [DateWork]")));
    const QString dir = files.filePath(QStringLiteral("shelf"));
    ASSERT_TRUE(QDir().mkpath(dir));
    SetUserConstValue(QStringLiteral("REPORTS_FOLDER_SAVE"), dir);
    // SetDateWork takes a day number counted from 30.12.1899. The difference of the two Julian
    // days gives 45719 for 03.03.2025.
    SetDateWork(QDate(2025, 3, 3).toJulianDay() - QDate(1899, 12, 30).toJulianDay());
    session->Commit();
    ASSERT_TRUE(openPrinted());
    // Kept for the end of the test, where the archived copy must show the same texts after the
    // original window is gone.
    const QStringList printed = window->frReport->prepared().pages.value(0).texts();
    // The work date as bare date text.
    EXPECT_EQ(printed, QStringList{QStringLiteral("Акт № 7 от 03.03.2025")});
    ui->files = {files.filePath(QStringLiteral("shelf.pdf"))};
    window->tbPdf->trigger();
    // The clock runs normally in this test, so the file name is not known beforehand and is taken
    // from the folder from here on.
    ASSERT_EQ(archived(dir).size(), 1);
    window.reset();

    // CreateMDI returns a plain object pointer. The unique_ptr owns the form, and w is only a
    // typed view of it.
    std::unique_ptr<QObject> made(TFormClassOf<TFormFlowReports>()->CreateMDI(nullptr, node(1025, QStringLiteral("Архив печатных форм")), QString()));
    auto *w = qobject_cast<TFormFlowReports *>(made.get());
    ASSERT_TRUE(w);
    w->show();
    QApplication::processEvents();
    GridDataController *c = w->Grid->controller();
    // The archive may hold other rows, so the right one is found by its file name and made
    // current; the double click below opens the current row.
    const int row = c->findSourceRow(QStringLiteral("FileName"), archived(dir).first(), false, false);
    ASSERT_GE(row, 0);
    c->locateSourceRow(row);
    const QStringList visible = [&] {
        QStringList v;
        // Collects captions in column order without the row-number column, so the comparison fixes
        // both which columns are visible and their order.
        for (const GridColumn &col : w->Grid->columns()->columns())
            if (col.visible && !col.isRowNumber())
                v << col.caption;
        return v;
    }();
    EXPECT_EQ(visible, (QStringList{QStringLiteral("Название"), QStringLiteral("Операция"), QStringLiteral("Описание 1"),
                                    QStringLiteral("Описание 2"), QStringLiteral("Описание 3"), QStringLiteral("Создатель"),
                                    QStringLiteral("Время создания"), QStringLiteral("Фильтр (для отчетов)")}));
    look(w, QStringLiteral("report_archive"));
    w->TableView1CellDblClick();
    ASSERT_TRUE(w->PreviewWindow);
    ASSERT_TRUE(w->Preview->preview()->report());
    EXPECT_EQ(w->Preview->preview()->report()->pages.value(0).texts(), printed);
    look(w->PreviewWindow, QStringLiteral("report_archive_preview"));

    // The file went away: its error, and nothing shown in its place.
    QFile::remove(QDir(dir).filePath(archived(dir).first()));
    // OpenReport is called directly here, so that errorOf can catch its error and give back the
    // text.
    EXPECT_TRUE(errorOf([&] { w->OpenReport(); }).startsWith(QStringLiteral("Не удалось открыть файл")));
    SetUserConstValue(QStringLiteral("REPORTS_FOLDER_SAVE"), QString());
    session->Commit();
}
