// The generic pattern report: parameters from the report's ".info" file in
// the grid of "Настройка", their values bound into the queries, offered to
// the printed form and the archive and kept per user; the web page with its
// fetched variables and posting; the query editor page; sending by mail.
#include "codepage.h"
#include "error_of.h"
#include "filter_editors.h"
#include "flow_base_report_pattern.h"
#include "flow_mail_export_dlg.h"
#include "flow_pd_mail_export.h"
#include "flow_pd_reports.h"
#include "form_report_info.h"
#include "frx_report.h"
#include "fs_script.h"
#include "fw_bin.h"
#include "fw_main_session.h"
#include "list_sql_model.h"
#include "web_peer.h"
#include "smtp_peer.h"
#include "program_folder.h"
#include "qdl_controls.h"
#include <QPrintDialog>
#include <QPushButton>
#include "modal_driver.h"
#include "refbooks_constants.h"
#include "reports_fixture.h"
#include "sys_functions.h"
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>

using namespace reportsfx;
using flowfx::LocalPeer;

namespace {

// One parameter line of a ".info" file.
QString param(int Id, int Kind, const QString &NameEng, const QString &Name, bool Required = false, int InfoNum = 0)
{
    // A line has nine tab-separated columns, with the fifth, sixth and eighth left empty. For
    // example param(3, 0, "WHO", "Кто", false, 2) gives 3, 0, WHO, Кто, two empty columns, False,
    // an empty one and 2.
    return QStringList{QString::number(Id), QString::number(Kind), NameEng, Name, QString(), QString(),
                       Required ? QStringLiteral("True") : QStringLiteral("False"), QString(), QString::number(InfoNum)}
        .join(QLatin1Char('\t'));
}

// Wraps a query in a small script whose Result is the SQL text. Quotes in the SQL are doubled,
// since it becomes a quoted literal there: 'one' is written as ''one'' and comes back as 'one'
// when the script runs.
QString sqlScript(const QString &Sql)
{
    return QStringLiteral("begin\r\n  Result := '%1';\r\nend.\r\n").arg(QString(Sql).replace("'", "''"));
}

} // namespace

// Keeps one report window per test. A test first puts the report's files in place, then calls
// open(); nextPage(), indexOf() and value() dereference the window and so need it open.
class PatternParamsTest : public ReportsTest
{
protected:
    // The window goes first, while what the base fixture set up still exists; left to its
    // destructor, the member would outlive ReportsTest::TearDown(). Developer mode is global
    // state, so it is put back for the next test, which may expect the editor page hidden.
    void TearDown() override
    {
        window.reset();
        SetDeveloperMode(false);
        ReportsTest::TearDown();
    }
    // Report 31 "Params" in folder Rep, with its master query and, when given, its ".info".
    void report(const QString &MasterSql, const QStringList &Info = {}, int IsWeb = 0, const QString &Master1 = QString())
    {
        // The line comes from the shared helper and is split only to replace its column 8, counted
        // from zero, with the web flag; the other columns stay as the helper wrote them.
        QStringList line = reportLine(31, QStringLiteral("Params"), QStringLiteral("С параметрами"), QStringLiteral("PRM"),
                                      QStringLiteral("Rep"))
                               .split(QLatin1Char('\t'));
        line[8] = QString::number(IsWeb);
        store(QStringLiteral("Reports.list"), line.join(QLatin1Char('\t')) + QStringLiteral("\r\n"));
        store(QStringLiteral("Rep\\Params\\Params.sqlib"), sqlScript(MasterSql));
        // The second master query lives in a file of its own, with "1" added to the extension.
        // Without it the report has the single query of Params.sqlib.
        if (!Master1.isEmpty())
            store(QStringLiteral("Rep\\Params\\Params.sqlib1"), sqlScript(Master1));
        // With no parameter lines the file is not written at all, and the window then hides
        // "Настройка".
        if (!Info.isEmpty())
            store(QStringLiteral("Rep\\Params\\Params.info"), Info.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    }
    // Creates the window for report 31 through its class reference, as the program's tree would,
    // with the negated number as the node. A window still held is destroyed only after the new one
    // exists, so tests that reopen the report call window.reset() first.
    TFormBaseReportPattern *open()
    {
        std::unique_ptr<QObject> made(TFormClassOf<TFormBaseReportPattern>()->CreateMDI(nullptr, node(-31), QString()));
        // The cast is unchecked and relies on the class reference above creating exactly this
        // type. Ownership passes from the temporary pointer to the fixture.
        window.reset(static_cast<TFormBaseReportPattern *>(made.release()));
        window->resize(900, 600);
        window->show();
        // Qt delivers shortcuts only to the active window, and the tests press Alt+PageUp and
        // Ctrl+R. Running the pending events lets the opening finish before a test looks at the
        // pages.
        QApplication::setActiveWindow(window.get());
        QApplication::processEvents();
        return window.get();
    }
    // Leaves the current page by the keyboard, so the window's own check of required values takes
    // part; that check may keep the user where he was, and callers must test the page afterwards.
    void nextPage()
    {
        QTest::keyClick(window->PageControl, Qt::Key_PageUp, Qt::AltModifier);
        QApplication::processEvents();
    }
    int indexOf(const QString &NameEng) const { return window->Params().IndexOf(NameEng); }
    // Reads a field from the first row of master query 0. A missing model or an empty result gives
    // the text "<no rows>", so a comparison fails with a readable message instead of a crash.
    QString value(const QString &Field) const
    {
        TSqlListModel *m = window->MasterDatasets.value(0);
        return m && m->rowCount() ? m->Value(0, Field).toString() : QStringLiteral("<no rows>");
    }
    // Picks only the balloons out of the recorded user interface calls, in order, each as "caption
    // / text"; messages and questions are checked through their own lists.
    QStringList balloons() const
    {
        QStringList b;
        for (const auto &r : ui->records)
            if (r.what == QLatin1String("balloon"))
                b << r.caption + QStringLiteral(" / ") + r.text;
        return b;
    }

    std::unique_ptr<TFormBaseReportPattern> window;
};

TEST_F(PatternParamsTest, AReportWithoutParametersOpensOnItsOutputAndRuns)
{
    report(QStringLiteral("select 1 as ID, 'one' as NAME from rdb$database"));
    open();
    // Page 0 is "Настройка". With nothing to fill in it is hidden, and the query has already run
    // when open() returns, without nextPage().
    EXPECT_FALSE(window->PageControl->isTabVisible(0));
    EXPECT_EQ(window->PageControl->currentWidget(), window->TabSheetReport);
    EXPECT_EQ(value(QStringLiteral("NAME")), QStringLiteral("one"));
}

TEST_F(PatternParamsTest, ParameterValuesAreBoundCheckedKeptAndOfferedToTemplatesAndTheArchive)
{
    // The casts give each placeholder a type, which Firebird cannot infer from a bare parameter in
    // a select list; rdb$database supplies exactly one row. HEAD has no placeholder in the query,
    // DAT is the only required value, and WHO carries InfoNum 2 for the archive check further
    // down.
    report(QStringLiteral("select 1 as ID, cast(:WHO as varchar(40)) as WHO, cast(:DAT as date) as DAT, "
                          "cast(:NOTE as varchar(40)) as NOTE from rdb$database"),
           {param(1, 12, QStringLiteral("HEAD"), QStringLiteral("Отбор")),
            param(2, 3, QStringLiteral("DAT"), QStringLiteral("Дата"), true),
            param(3, 0, QStringLiteral("WHO"), QStringLiteral("Кто"), false, 2),
            param(4, 0, QStringLiteral("NOTE"), QStringLiteral("Примечание"))});
    open();
    ASSERT_TRUE(window->PageControl->isTabVisible(0));
    EXPECT_EQ(window->PageControl->currentIndex(), 0);
    // A required value is missing: the user stays on "Настройка", told which field.
    ui->clear();
    nextPage();
    EXPECT_EQ(window->PageControl->currentIndex(), 0);
    // Exactly one balloon is expected: WHO and NOTE are empty as well, but they are not required
    // and must not be reported.
    ASSERT_EQ(balloons().size(), 1) << balloons().join('\n').toStdString();
    EXPECT_TRUE(balloons().first().startsWith(QStringLiteral("Заполните обязательные поля / Не заполнено поле \"")))
        << balloons().first().toStdString();
    EXPECT_TRUE(balloons().first().contains(QStringLiteral("Дата"))) << balloons().first().toStdString();
    // The dataset object exists already but holds no rows, which shows that the refused page
    // change did not run the query.
    EXPECT_EQ(window->MasterDatasets.first()->rowCount(), 0);

    // A grid row has the same number as its parameter in Params(), so rows are found by the
    // English name and not by a fixed position.
    window->VGridSettings->SetText(indexOf(QStringLiteral("DAT")), QStringLiteral("01.02.2026"));
    window->VGridSettings->SetText(indexOf(QStringLiteral("WHO")), QStringLiteral("O'Brien"));
    window->VGridSettings->SetText(indexOf(QStringLiteral("NOTE")), QStringLiteral("срочно"));
    look(window.get(), QStringLiteral("pattern_params"));
    nextPage();
    EXPECT_EQ(window->PageControl->currentWidget(), window->TabSheetReport);
    // Typed values with a quote reach the statement as parameters.
    EXPECT_EQ(value(QStringLiteral("WHO")), QStringLiteral("O'Brien")) << ui->messages().join('\n').toStdString();
    EXPECT_EQ(value(QStringLiteral("NOTE")), QStringLiteral("срочно"));
    // The grid's text is day first: "01.02.2026" must arrive as 1 February, not 2 January.
    EXPECT_EQ(window->MasterDatasets.first()->Value(0, QStringLiteral("DAT")).toDate(), QDate(2026, 2, 1));
    EXPECT_TRUE(window->cxFilterResultPanel->text().contains(QStringLiteral("O'Brien")));

    // The printed form: typed values, and the engine's "param_" names (letter case as written).
    window->SetPrintVariables();
    // Stays empty when PARAM_WHO is not among the variables, so the comparison after the loop
    // covers a missing variable too.
    QString printed;
    for (const TfrxVariable &v : window->frReport->variables())
        if (v.name == QLatin1String("PARAM_WHO"))
            printed = v.value.toString();
    EXPECT_EQ(printed, QStringLiteral("O'Brien"));
    QVariant engine;
    // The resolver reports through its result whether it knew the name and writes the value into
    // the second argument.
    ASSERT_TRUE(window->frReport->valueResolver()(QStringLiteral("param_WHO"), engine));
    EXPECT_EQ(engine.toString(), QStringLiteral("O'Brien"));
    QVariant unknown;
    // The result is ignored here on purpose: what matters is that the lower-case name does not
    // bring back the value of WHO.
    window->frReport->valueResolver()(QStringLiteral("param_who"), unknown);
    EXPECT_NE(unknown.toString(), QStringLiteral("O'Brien"));

    // The archive: InfoNum 2 goes to Info2 and not to the filter text.
    TpdReports record(session);
    // The filter text joins the remaining filled parameters as two spaces, name, colon and value,
    // in their order in the file. DAT and NOTE therefore give "  Дата: 01.02.2026  Примечание:
    // срочно", while HEAD adds nothing.
    window->FillArchiveRecord(&record);
    EXPECT_EQ(record.Filters(), QStringLiteral("  Дата: 01.02.2026  Примечание: срочно"));
    EXPECT_EQ(record.Info2(), QStringLiteral("O'Brien"));
    EXPECT_TRUE(record.Info1().isEmpty());

    // Kept for the user: a new window shows the values again.
    window->close();
    // The close is allowed to finish before the object is destroyed. The report's files hold no
    // values, so what the second window shows can only come from what was kept for the user.
    QApplication::processEvents();
    window.reset();
    open();
    EXPECT_EQ(window->VGridSettings->Text(indexOf(QStringLiteral("WHO"))), QStringLiteral("O'Brien"));
    EXPECT_EQ(window->VGridSettings->Text(indexOf(QStringLiteral("DAT"))), QStringLiteral("01.02.2026"));
    // The restored values pass the required check and are bound without being typed again.
    nextPage();
    EXPECT_EQ(window->PageControl->currentWidget(), window->TabSheetReport);
    EXPECT_EQ(value(QStringLiteral("WHO")), QStringLiteral("O'Brien"));
}

// ---------------------------------------------------------------- the web page

TEST_F(PatternParamsTest, TheWebPageFetchesFlightsAsBoundVariablesWritesXmlAndPostsIt)
{
    // Declared before the peer that answers from it, so it is destroyed after it. The test changes
    // Status later to steer the answers and reads the posted bodies from Posted.
    WebPeer web;
    // The quote in SU'1 would break a statement built by pasting text; it has to come through the
    // fetch and the final insert unchanged.
    web.Page = "<flights><flight><date>01.02.2026</date><number>SU'1</number></flight>"
               "<flight><date>02.02.2026</date><number>SU2</number></flight></flights>";
    LocalPeer peer(web.handler());
    // This test reads the report from plain files under REPORTS_FOLDER instead of the store, so it
    // writes them itself and does not use report(). The switch is global and is turned back at the
    // end.
    SetUseVeltraStore(false);
    SetUserConstValue(QStringLiteral("REPORTS_FOLDER"), files.path());
    QDir().mkpath(files.filePath(QStringLiteral("Rep/Params")));
    // A failed ASSERT inside the lambda leaves only the lambda, not the test; GoogleTest's fatal
    // checks return from the function they stand in.
    const auto disk = [&](const QString &Name, const QByteArray &Text) {
        QFile f(files.filePath(QStringLiteral("Rep/Params/")) + Name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(Text);
    };
    QStringList line = reportLine(31, QStringLiteral("Params"), QStringLiteral("Рейсы"), QStringLiteral("PRM"), QStringLiteral("Rep"))
                           .split(QLatin1Char('\t'));
    // The web flag in column 8 is what brings up the web page checked after open().
    line[8] = QStringLiteral("1");
    QFile list(files.filePath(QStringLiteral("Reports.list")));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write(toWin1251(line.join(QLatin1Char('\t')) + QStringLiteral("\r\n")));
    // Closing flushes the list to disk before the window reads it.
    list.close();
    disk(QStringLiteral("Params.sqlib"), toWin1251(sqlScript(QStringLiteral("select 1 as ID from rdb$database"))));
    // Master query 1 is the XML: the fetched values come in bound.
    disk(QStringLiteral("Params.sqlib1"),
         toWin1251(sqlScript(QStringLiteral("select 'Flights' as ROOT0, cast(:number1 as varchar(20)) as F_ROOT1, "
                                            "cast(:date2 as varchar(20)) as D2, cast(:date3 as varchar(20)) as D3 from rdb$database"))));
    // The transformation prints only D2, the date of the second flight. The text "Рейс 02.02.2026"
    // on the page therefore proves that the report's XML went through this stylesheet.
    disk(QStringLiteral("style.xsl"),
         "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'><xsl:output method='html'/>"
         "<xsl:template match='/'><p>Рейс <xsl:value-of select='/Flights/F/D2'/></p></xsl:template></xsl:stylesheet>");
    open();
    ASSERT_TRUE(window->PageControl->isTabVisible(window->PageControl->indexOf(window->TabSheetWeb)));
    const QString get = QStringLiteral("http://127.0.0.1:%1/flights").arg(peer.port());
    window->edGet->setText(get);

    // Two flights: their children numbered, then empty fillers up to 30.
    TfsScript vars;
    // Fetches from the address in edGet and names each value by its element plus the flight's
    // number: the second flight gives date2 and number2. The fillers let a query name :date3
    // although only two flights came; past 30 a name is unknown.
    window->AddWebVariables(vars);
    EXPECT_EQ(vars.variable(QStringLiteral("date1")).toString(), QStringLiteral("01.02.2026"));
    EXPECT_EQ(vars.variable(QStringLiteral("number2")).toString(), QStringLiteral("SU2"));
    EXPECT_TRUE(vars.variable(QStringLiteral("date3")).toString().isEmpty());
    EXPECT_TRUE(vars.variable(QStringLiteral("number30")).isValid());
    EXPECT_FALSE(vars.variable(QStringLiteral("number31")).isValid());

    // "На дату": a second date replaces the first in the address.
    window->cbOnDate->setChecked(true);
    // Two changes in a row show that the address does not collect dates: only "?date=02.03.2026"
    // remains, not both.
    window->edDate->setDate(QDate(2026, 3, 1));
    window->edDate->setDate(QDate(2026, 3, 2));
    EXPECT_EQ(window->edGet->text(), get + QStringLiteral("?date=02.03.2026"));
    // The plain address is put back by hand, because the refresh below fetches from whatever edGet
    // holds.
    window->cbOnDate->setChecked(false);
    window->edGet->setText(get);

    // The rows were read at opening: "Обновить" runs them again with the fetched values.
    window->PageControl->setCurrentWidget(window->TabSheetWeb);
    QApplication::processEvents();
    // Ctrl+R is "Обновить". BrowserDocument holds the path of the file on display, so an empty one
    // means no XML was produced.
    QTest::keyClick(window->PageControl, Qt::Key_R, Qt::ControlModifier);
    ASSERT_FALSE(window->BrowserDocument.isEmpty()) << ui->messages().join('\n').toStdString();
    QFile xml(window->BrowserDocument);
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    const QByteArray shown = xml.readAll();
    xml.close();
    // The columns shape the XML: the value of ROOT0 names the outer element, the F of F_ROOT1
    // names the nested one, and the other columns become its children. D2 holds date2 from the
    // second flight; D3 is empty because date3 is a filler.
    EXPECT_TRUE(shown.contains("<Flights><F><D2>02.02.2026</D2><D3></D3></F></Flights>")) << shown.toStdString();
    EXPECT_TRUE(window->BrowserDocument.endsWith(QStringLiteral("Params.xml")));
    window->ToolButtonHtml->trigger();
    look(window.get(), QStringLiteral("pattern_web"));
    EXPECT_TRUE(window->BrowserDocument.endsWith(QStringLiteral("Params.html")));
    EXPECT_TRUE(window->WebBrowser->toPlainText().contains(QStringLiteral("Рейс 02.02.2026")));
    window->WriteReportXml(false);

    // "Печать" is the printed form's print.
    bool printing = false;
    // The handler is set up before the button is triggered, because the trigger does not return
    // until the modal dialog closes. Rejecting prints nothing; the flag proves the dialog
    // appeared.
    testfx::driveModal<QPrintDialog>([&printing](QPrintDialog &D) {
        printing = true;
        D.reject();
    });
    window->ToolButtonPrintWeb->trigger();
    EXPECT_TRUE(printing);

    // Posting: an unknown answer is told; 200 asks, and Yes runs the confirmation with bound values.
    window->edPost->setText(QStringLiteral("http://127.0.0.1:%1/in").arg(peer.port()));
    // The document is sent whatever the answer will be, so Posted gains one entry even for 404,
    // but the user gets a message and no question.
    web.Status = 404;
    ui->clear();
    window->tbPost->trigger();
    EXPECT_EQ(ui->messages(), QStringList{QStringLiteral("Неизвестная ошибка. Код 404")});
    ASSERT_EQ(web.Posted.size(), 1);
    EXPECT_TRUE(web.Posted.first().contains("<D2>02.02.2026</D2>")) << web.Posted.first().toStdString();
    // The table may remain from an earlier run, so it is created only when absent. Firebird stores
    // unquoted names in upper case, hence 'WEB_SENT' in the lookup. Old rows are removed and the
    // change committed, so the later select finds just the row of the confirmation.
    if (!valueOf(QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = 'WEB_SENT'")).toInt())
        session->ExecDDL(QStringLiteral("CREATE TABLE WEB_SENT (NUM VARCHAR(20))"));
    exec(QStringLiteral("delete from WEB_SENT"));
    session->Commit();
    // The confirmation script is a file of its own, run only after a Yes. It uses the same
    // numbered variables as the master query, so :number1 is the first flight's SU'1.
    disk(QStringLiteral("Params.updib"), toWin1251(sqlScript(QStringLiteral("insert into WEB_SENT (NUM) values (:number1)"))));
    web.Status = 200;
    ui->clear();
    // The answer is queued before the trigger, since the question is asked while the trigger is
    // still running.
    ui->answers.push_back(UiButton::Yes);
    window->tbPost->trigger();
    EXPECT_EQ(ui->questions(), QStringList{QStringLiteral("Отправлено. Код ответа 200\r\n Подтвердить отправку? ")});
    EXPECT_TRUE(ui->messages().isEmpty()) << ui->messages().join('\n').toStdString();
    EXPECT_EQ(valueOf(QStringLiteral("select NUM from WEB_SENT")).toString(), QStringLiteral("SU'1"));
    // A sent document also stays beside the report's files under a name with the current date, for
    // example Params05.03.2026.xml.
    EXPECT_TRUE(QFile::exists(files.filePath(QStringLiteral("Rep/Params/Params%1.xml")
                                                 .arg(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))))));
    SetUseVeltraStore(true);
    session->Rollback();
}

// ---------------------------------------------------------------- the query editor

TEST_F(PatternParamsTest, TheQueryEditorCompilesRunsAndSwitchesQueriesAsTheDeveloperAnswers)
{
    // A parameter: the window opens on "Настройка" with nothing run yet.
    report(QStringLiteral("select 1 as ID, 'm0' as Q from rdb$database"), {param(1, 0, QStringLiteral("X"), QStringLiteral("Икс"))}, 0,
           QStringLiteral("select 2 as ID, 'm1' as Q from rdb$database"));
    open();
    // The page is a developer's: hidden for everybody else; its commands are driven here.
    const int page = window->PageControl->indexOf(window->TabSheetEditor);
    EXPECT_FALSE(window->PageControl->isTabVisible(page));
    // One entry for each master query file: Params.sqlib at index 0 and Params.sqlib1 at index 1.
    // The first is loaded into the editor at opening.
    EXPECT_EQ(window->cbDataset->count(), 2);
    EXPECT_EQ(window->edPath->text(), QStringLiteral("Rep\\Params\\Params.sqlib"));
    EXPECT_TRUE(window->fsSyntaxMemo1->toPlainText().contains(QStringLiteral("m0")));

    // A compile error at line 3, column 7 puts the caret there.
    window->fsSyntaxMemo1->setPlainText(QStringLiteral("begin\n  Result := 'x';\n  Result:= ;\nend."));
    EXPECT_FALSE(window->ToolButtonCompileClick());
    EXPECT_TRUE(window->EditorStatus->text().contains(QStringLiteral(" Position: 3:"))) << window->EditorStatus->text().toStdString();
    // The status counts lines and columns from 1, while Qt counts blocks and positions from 0,
    // hence the + 1 below: "3:7" has to match block 2, position 6.
    const QString pos = window->EditorStatus->text().section(QStringLiteral(" Position: "), 1);
    EXPECT_EQ(window->fsSyntaxMemo1->textCursor().blockNumber() + 1, pos.section(':', 0, 0).toInt());
    EXPECT_EQ(window->fsSyntaxMemo1->textCursor().positionInBlock() + 1, pos.section(':', 1, 1).toInt());

    // Another query after an edit: No throws the edit away; Cancel stays.
    ui->answers.push_back(UiButton::Cancel);
    // The broken text set above counts as an edit, so switching asks first. On Cancel the method
    // returns false and the list stays on the query being edited.
    EXPECT_FALSE(window->SwitchEditorQuery(1));
    EXPECT_EQ(window->cbDataset->currentIndex(), 0);
    ui->answers.push_back(UiButton::No);
    EXPECT_TRUE(window->SwitchEditorQuery(1));
    EXPECT_EQ(window->edPath->text(), QStringLiteral("Rep\\Params\\Params.sqlib1"));
    EXPECT_TRUE(window->fsSyntaxMemo1->toPlainText().contains(QStringLiteral("m1")));
    // Loading the other query's text also changes the editor, but must not count as an edit, or
    // the next switch would ask about changes nobody made.
    EXPECT_FALSE(window->ScriptChanged);

    // Run with the editor's text: the rows of that query, and the time it took.
    window->fsSyntaxMemo1->setPlainText(sqlScript(QStringLiteral("select 7 as ID, 'edited' as Q from rdb$database")));
    ui->clear();
    // Runs the text in the editor without saving it: the stored query 1 still says 'm1', yet its
    // dataset shows 'edited'. Only the start of the message is compared, as the time differs from
    // run to run.
    window->ToolButtonRun->trigger();
    ASSERT_EQ(ui->messages().size(), 1);
    EXPECT_TRUE(ui->messages().first().startsWith(QStringLiteral("Время выполнения: ")));
    EXPECT_EQ(window->MasterDatasets.at(1)->Value(0, QStringLiteral("Q")).toString(), QStringLiteral("edited"));
    // The cast gives both sides the same pointer type for the comparison macro.
    EXPECT_EQ(window->EditorPages->currentWidget(), static_cast<QWidget *>(window->ResultGrid));

    window->ToolButtonAdd->trigger();
    // The new script replaces the whole text. Line ends are plain \n, as a Qt text editor returns
    // them.
    EXPECT_EQ(window->fsSyntaxMemo1->toPlainText(), QStringLiteral("Var Result: string;\nbegin\nResult:='';\nend."));

    // The editor page runs nothing, so an output page chosen later still shows rows.
    window->PageControl->setTabVisible(page, true);
    window->PageControl->setCurrentIndex(page);
    QApplication::processEvents();
    window->PageControl->setCurrentWidget(window->TabSheetReport);
    QApplication::processEvents();
    // Query 0 was not run before in this test because the window opened on "Настройка"; its rows
    // appear only once the output page is chosen, and they come from the stored text.
    EXPECT_EQ(value(QStringLiteral("Q")), QStringLiteral("m0"));
}

// "Сохранить скрипт" and a Yes when switching write the editor's text to the
// query's path under the reports folder, in the system's code page; a
// script that compiles says so.
TEST_F(PatternParamsTest, TheQueryEditorWritesItsTextToTheQuerysFile)
{
    report(QStringLiteral("select 1 as ID, 'm0' as Q from rdb$database"), {param(1, 0, QStringLiteral("X"), QStringLiteral("Икс"))}, 0,
           QStringLiteral("select 2 as ID, 'm1' as Q from rdb$database"));
    // Saving writes to disk under this folder, so it is pointed at the test's own directory; the
    // path below it repeats the one shown in edPath.
    SetUserConstValue(QStringLiteral("REPORTS_FOLDER"), files.path());
    open();
    const auto onDisk = [&](const QString &Name) {
        QFile f(files.filePath(QStringLiteral("Rep/Params/")) + Name);
        return f.open(QIODevice::ReadOnly) ? fromWin1251(f.readAll()) : QStringLiteral("<none>");
    };
    const QString edited = sqlScript(QStringLiteral("select 3 as ID, 'правка' as Q from rdb$database"));
    window->fsSyntaxMemo1->setPlainText(edited);
    EXPECT_TRUE(window->ToolButtonCompileClick());
    EXPECT_EQ(window->EditorStatus->text(), QStringLiteral("Compiled"));
    ui->clear();
    window->ToolButtonSaveScript->trigger();
    EXPECT_TRUE(ui->messages().isEmpty()) << ui->messages().join('\n').toStdString();
    // sqlScript() writes \r\n, but the Qt editor keeps lines with \n alone and its text is saved
    // like that, so the expected text is converted first.
    EXPECT_EQ(onDisk(QStringLiteral("Params.sqlib")), QString(edited).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    EXPECT_FALSE(window->ScriptChanged);

    const QString again = sqlScript(QStringLiteral("select 4 as ID, 'снова' as Q from rdb$database"));
    window->fsSyntaxMemo1->setPlainText(again);
    ui->answers.push_back(UiButton::Yes);
    // The order matters: the old text must go to the path of the query being left before the new
    // one is loaded. Hence the edit is looked for in Params.sqlib while the editor already shows
    // 'm1'.
    EXPECT_TRUE(window->SwitchEditorQuery(1));
    EXPECT_EQ(ui->questions(), QStringList{QStringLiteral("Скрипт был изменен!\rСохранить изменения?")});
    EXPECT_EQ(onDisk(QStringLiteral("Params.sqlib")), QString(again).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    EXPECT_TRUE(window->fsSyntaxMemo1->toPlainText().contains(QStringLiteral("m1")));
}

// ---------------------------------------------------------------- mail

TEST_F(PatternParamsTest, MailNeedsASenderAndACancelledDialogSendsNothingAndFailsAtNothing)
{
    // The mailing list must be empty for the first half of the test; the later count of senders
    // relies on it as well.
    exec(QStringLiteral("delete from flow_mail_export"));
    session->Commit();
    report(QStringLiteral("select 1 as ID from rdb$database"));
    open();
    // No mailing list yet: the user is offered a new one.
    ui->clear();
    ui->answers.push_back(UiButton::No); // the dialog's "save the changes?"
    testfx::driveModal<TFlowMailExportDlg>([](TFlowMailExportDlg &D) { D.reject(); });
    window->tbEmail->trigger();
    EXPECT_EQ(balloons(), QStringList{QStringLiteral("Ошибка / Не настроен справочник \"Адреса для рассылки\" (1033)\r\nПожалуйста, настройте")});
    // The cancelled dialog with a No to saving must not leave a half-made entry in the list.
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from flow_mail_export")).toInt(), 0);

    // One sender is saved and committed, and the window is built again before cbMailFrom is
    // expected to list it.
    std::unique_ptr<TpdFlowMailExport> list(new TpdFlowMailExport(session));
    list->SetFromMail(QStringLiteral("reports@example.org"));
    list->SetSmtpHost(QStringLiteral("127.0.0.1"));
    list->Save();
    session->Commit();
    window.reset();
    open();
    ASSERT_EQ(window->cbMailFrom->count(), 1);
    ui->clear();
    // A sender exists but none is selected, which is a different complaint from the missing list
    // above.
    window->tbEmail->trigger();
    EXPECT_EQ(balloons(), QStringList{QStringLiteral("Ошибка / Не выбран исходящий адрес для отправки\r\nПожалуйста, выберите")});

    window->cbMailFrom->setCurrentIndex(0);
    ui->clear();
    ui->answers.push_back(UiButton::No);
    testfx::driveModal<TFlowMailExportDlg>([](TFlowMailExportDlg &D) { D.reject(); });
    window->tbEmail->trigger();
    EXPECT_TRUE(balloons().isEmpty()) << balloons().join('\n').toStdString();
    // The choice is kept by the record's ID, not by its position in the list, and it is kept even
    // though the dialog was cancelled.
    EXPECT_EQ(GetUserConstValue(QStringLiteral("REPORT_MAIL_EXPORT_EMAIL")), QString::number(list->GetID()));
    // The sender chosen last is chosen again.
    window.reset();
    open();
    EXPECT_EQ(window->cbMailFrom->currentIndex(), 0);
}

// The printed form goes out as the dialog's format: archived with its
// operation first, then exported into "Mail/Out" and attached; a list without
// a format sends its texts alone.
TEST_F(PatternParamsTest, MailSendsTheArchivedPrintedFormOrTheTextsAlone)
{
    // Both tables are emptied, because the counts and the single-value selects on reports below
    // assume that only this test's record is there.
    exec(QStringLiteral("delete from flow_mail_export"));
    exec(QStringLiteral("delete from reports"));
    session->Commit();
    report(QStringLiteral("select 1 as ID, 'Первая' as NAME from rdb$database"));
    // The form has one data band whose text takes NAME from the dataset SQLDataset, so the
    // exported document has a row to print.
    storeBytes(QStringLiteral("Rep\\Params\\Params.fr3"),
               R"(<?xml version="1.0" encoding="UTF-8"?>
<TfrxReport Version="1" Title="Печать">
    <TfrxReportPage Name="Page1">
        <TfrxBand Name="MD" BandType="MasterData" Top="0" Height="18" Width="600" DataSet="SQLDataset">
            <TfrxMemoView Name="N" Left="0" Top="0" Width="600" Height="18" Text="[SQLDataset.&quot;NAME&quot;]"/>
        </TfrxBand>
    </TfrxReportPage>
</TfrxReport>
)");
    // The archive folder is the administrator's to make: a missing one is a write error.
    const QString archive = files.filePath(QStringLiteral("Archive"));
    ASSERT_TRUE(QDir().mkpath(archive));
    SetReportsFolderSave(archive);
    // Collects what the local SMTP peer receives. It is declared before the peer that fills it and
    // so outlives it.
    flowfx::Heard heard;
    LocalPeer smtp(flowfx::smtpServer(heard));
    std::unique_ptr<TpdFlowMailExport> list(new TpdFlowMailExport(session));
    list->SetFromMail(QStringLiteral("reports@example.org"));
    list->SetSmtpHost(QStringLiteral("127.0.0.1"));
    list->SetSmtpPort(smtp.port());
    list->SetAllowPlainText(1);
    list->SetTimeOut(5000);
    list->Save();
    session->Commit();
    open();
    window->cbMailFrom->setCurrentIndex(0);
    // Sends one letter through the dialog: types the address, picks the format by its index and
    // presses OK. Type is captured by value for the handler, which runs inside the trigger below.
    // An index of -1 leaves the combo box with no selection, meaning no format.
    const auto sendAs = [&](int Type) {
        ui->clear();
        testfx::driveModal<TFlowMailExportDlg>([Type](TFlowMailExportDlg &D) {
            D.edAddress->setFocus();
            QTest::keyClicks(D.edAddress, QStringLiteral("boss@firm.ru"));
            D.cbTypeExport->setCurrentIndex(Type);
            QTest::mouseClick(D.btnOk, Qt::LeftButton);
        });
        window->tbEmail->trigger();
    };

    sendAs(0);
    // The attachment is named after the report's title, not its file name. The balloon shows at
    // most the first 60 characters of the path, so the expected text is cut the same way.
    const QString pdf = ProgramFolder() + QStringLiteral("/Mail/Out/С параметрами.pdf");
    ASSERT_EQ(balloons(), QStringList{QStringLiteral("Отправлено / Письмо отправлено \r\n по адресу boss@firm.ru\r\nФайл ")
                                      + pdf.left(60)})
        << ui->messages().join('\n').toStdString();
    EXPECT_TRUE(QFile::exists(pdf));
    EXPECT_EQ(heard.recipients, QStringList{QStringLiteral("<boss@firm.ru>")});
    EXPECT_TRUE(heard.data.contains("Content-Disposition: attachment")) << heard.data.left(2000).toStdString();
    // One letter makes one archive record, carrying the export operation and the report's title.
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from reports")).toInt(), 1);
    EXPECT_EQ(valueOf(QStringLiteral("select oper from reports")).toString(), QStringLiteral("Экспорт в PDF"));
    EXPECT_EQ(valueOf(QStringLiteral("select name from reports")).toString(), QStringLiteral("С параметрами"));
    // The record keeps a bare file name, which is joined with the archive folder to find the file.
    // The archive holds the prepared report as .fp3, while the letter carries the PDF.
    const QString kept = valueOf(QStringLiteral("select file_name from reports")).toString();
    EXPECT_TRUE(kept.startsWith(QStringLiteral("Params_")) && kept.endsWith(QStringLiteral(".fp3"))) << kept.toStdString();
    EXPECT_TRUE(QFile::exists(QDir(archive).filePath(kept)));

    // No format: the texts alone, nothing archived, no file line.
    sendAs(-1);
    EXPECT_EQ(balloons(), QStringList{QStringLiteral("Отправлено / Письмо отправлено \r\n по адресу boss@firm.ru")});
    // Only the latest letter is examined here. The check that it is not empty comes with it, since
    // the absence of an attachment would also hold if nothing had arrived.
    EXPECT_FALSE(heard.data.contains("Content-Disposition: attachment"));
    EXPECT_FALSE(heard.data.isEmpty());
    // Still the single record of the first letter: sending texts alone adds nothing to the
    // archive.
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from reports")).toInt(), 1);
    // The archive folder is a setting outside the window, so it is cleared and does not carry over
    // to other tests.
    SetReportsFolderSave(QString());
    session->Commit();
}
