// The script-driven report: its script and template found by its class name
// and the database kind, the script's SQL run with its variables bound, the
// template shown over the rows.
#include "flow_base_report_fast.h"
#include "flow_report_files.h"
#include "frx_preview.h"
#include "frx_report.h"
#include "fs_script.h"
#include "fw_bin.h"
#include "fw_sd_session.h"
#include "list_sql_model.h"
#include "refbooks_constants.h"
#include "reports_fixture.h"
#include "sprstd_pd_org.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTabWidget>
#include <QTest>

using namespace reportsfx;

// The organisations whose name begins with the text of its setting.
class TFormTestOrgsFast : public TFormBaseReportFast
{
    Q_OBJECT
    VELTRA_FORM(TFormTestOrgsFast)
public:
    using TFormBaseReportFast::TFormBaseReportFast;
    static const QMetaObject *GetPDClass() { return &TpdOrg::staticMetaObject; }
    // Lets the user leave the settings with Alt+PageUp; the base report window without such an
    // override keeps the user there.
    bool CheckSettings() override { return true; }
    // The name must match ":NamePart" in the SQL that the script returns. The value is handed over
    // when the script runs, so a refresh works with the current text of NamePart.
    void AddScriptVariables(TfsScript &Script) override
    {
        Script.addVariable(QStringLiteral("NamePart"), QStringLiteral("string"), NamePart);
    }
    QString NamePart;
};

namespace {

// The data set is the one the window offers its rows under, and NAME is the alias given in the
// select. A script used with this template has to return a column of that name.
const char kTemplate[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<TfrxReport Version="1" Title="Организации">
    <TfrxReportPage Name="Page1">
        <TfrxBand Name="PH" BandType="PageHeader" Top="0" Height="20" Width="600">
            <TfrxMemoView Name="H" Left="0" Top="0" Width="600" Height="18" Text="Организации, печатает [CurrentUser]"/>
        </TfrxBand>
        <TfrxBand Name="MD" BandType="MasterData" Top="30" Height="18" Width="600" DataSet="frDBDataSet">
            <TfrxMemoView Name="N" Left="0" Top="0" Width="600" Height="18" Text="[frDBDataSet.&quot;NAME&quot;]"/>
        </TfrxBand>
    </TfrxReportPage>
</TfrxReport>
)";

// The script does not read the table itself: its Result is the text of the query, run afterwards
// with :NamePart bound as a parameter. An apostrophe in the value therefore cannot end the SQL
// string.
const char kScript[] = "// The organisations by the start of their name.\r\nbegin\r\n"
                       "  Result := 'select name as NAME from org where name starting with :NamePart order by name';\r\nend.\r\n";

} // namespace

// Each test fills the packed store with its own script and template, then opens the window by
// open() or by a print run and compares the texts that printed() gathers.
class FastReportTest : public ReportsTest
{
protected:
    void TearDown() override
    {
        // The window goes before the base tear-down frees the node it was opened for.
        w.reset();
        ReportsTest::TearDown();
    }
    TFormTestOrgsFast *open()
    {
        std::unique_ptr<QObject> made(TFormClassOf<TFormTestOrgsFast>()->CreateMDI(nullptr, node(7002), QString()));
        w.reset(static_cast<TFormTestOrgsFast *>(made.release()));
        w->resize(800, 500);
        w->show();
        QApplication::processEvents();
        return w.get();
    }
    // Joins the texts of all prepared pages, so a test need not know on which page a row was
    // printed.
    QString printed() const
    {
        QStringList t;
        for (const TfrxPreparedPage &p : w->frReport->prepared().pages)
            t << p.texts();
        return t.join(QLatin1Char('\n'));
    }
    std::unique_ptr<TFormTestOrgsFast> w;
};

TEST_F(FastReportTest, TheScriptAndTemplateAreFoundByClassNameAndDatabaseKind)
{
    // The sessions are never connected here; only their class matters, as it tells the kind of
    // database.
    TSDIBSession ib;
    TSDOraSession ora;
    // Only the plain script: it and the plain template.
    store(QStringLiteral("C.sql"), QStringLiteral("begin end."));
    // C.frf has not been stored: the template's name follows from the script that was found.
    EXPECT_EQ(ScriptReportFiles(QStringLiteral("C"), &ib).Script, QStringLiteral("C.sql"));
    EXPECT_EQ(ScriptReportFiles(QStringLiteral("C"), &ib).Template, QStringLiteral("C.frf"));
    // The Firebird script of the class's folder brings its own template.
    store(QStringLiteral("C\\C.sqlib"), QStringLiteral("begin end."));
    EXPECT_EQ(ScriptReportFiles(QStringLiteral("C"), &ib).Script, QStringLiteral("C\\C.sqlib"));
    EXPECT_EQ(ScriptReportFiles(QStringLiteral("C"), &ib).Template, QStringLiteral("C\\C.frf"));
    // Any other database looks for the "ora" script and falls back.
    EXPECT_EQ(ScriptReportFiles(QStringLiteral("C"), &ora).Script, QStringLiteral("C.sql"));
    EXPECT_EQ(ScriptReportFiles(QStringLiteral("C"), &ora).Template, QStringLiteral("C.frf"));
    // On disk the names lie in the reports folder.
    SetUseVeltraStore(false);
    SetUserConstValue(QStringLiteral("REPORTS_FOLDER"), files.path());
    QDir().mkpath(files.filePath(QStringLiteral("C")));
    // An empty file is enough, since only its presence decides the choice. The temporary QFile
    // closes it at the end of the statement.
    QFile(files.filePath(QStringLiteral("C/C.sqlib"))).open(QIODevice::WriteOnly);
    EXPECT_EQ(ScriptReportFiles(QStringLiteral("C"), &ib).Template, files.path() + QStringLiteral("\\C\\C.frf"));
    // The switch is not tied to this test's objects, so it is set back for the tests that follow;
    // the rollback takes back the REPORTS_FOLDER value.
    SetUseVeltraStore(true);
    session->Rollback();
}

TEST_F(FastReportTest, TheScriptsSqlRunsWithItsVariableBoundAndTheTemplateShowsTheRows)
{
    exec(QStringLiteral("delete from org"));
    session->Commit();
    addOrg(QStringLiteral("O'Brien и сыновья"), QStringLiteral("OB"));
    addOrg(QStringLiteral("Омега"), QStringLiteral("OM"));
    addOrg(QStringLiteral("Альфа"), QStringLiteral("AL"));
    // The script goes in as text, converted to the system's code page, while the template goes in
    // as bytes, because its XML header declares UTF-8.
    store(QStringLiteral("TFormTestOrgsFast\\TFormTestOrgsFast.sqlib"), QString::fromUtf8(kScript));
    storeBytes(QStringLiteral("TFormTestOrgsFast\\TFormTestOrgsFast.frf"), kTemplate);
    open();
    // Set before the page is changed, as the script runs on the way to the printed form. The
    // apostrophe shows that the value is bound and not pasted into the SQL.
    w->NamePart = QStringLiteral("O'");
    QTest::keyClick(w->PageControl, Qt::Key_PageUp, Qt::AltModifier);
    EXPECT_EQ(w->PageControl->currentIndex(), TFormBaseReportFast::pgFastReport);
    EXPECT_TRUE(ui->messages().isEmpty()) << ui->messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(printed().contains(QStringLiteral("O'BRIEN И СЫНОВЬЯ"))) << printed().toStdString();
    EXPECT_FALSE(printed().contains(QStringLiteral("ОМЕГА")));
    // Names are stored in upper case; "Обновить" runs the script again with the setting of the moment.
    w->NamePart = QStringLiteral("О");
    QTest::keyClick(w->PageControl, Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(printed().contains(QStringLiteral("ОМЕГА"))) << printed().toStdString();
    EXPECT_FALSE(printed().contains(QStringLiteral("O'BRIEN")));
    look(w.get(), QStringLiteral("fast_report_preview"));
}

TEST_F(FastReportTest, AScriptThatDoesNotCompileShowsTheEnginesMessage)
{
    // The plus sign has nothing after it, so the script fails before there is any SQL to run. It
    // is stored under the plain name, which is used when no script for the database kind is found.
    store(QStringLiteral("TFormTestOrgsFast.sql"), QStringLiteral("begin\r\n  Result := 'select' +;\r\nend."));
    open();
    QTest::keyClick(w->PageControl, Qt::Key_PageUp, Qt::AltModifier);
    // Exactly one message must come, with a text but without the "File:" part.
    ASSERT_EQ(ui->messages().size(), 1);
    EXPECT_FALSE(ui->messages().first().contains(QStringLiteral("File:")));
    EXPECT_FALSE(ui->messages().first().isEmpty());
}

TEST_F(FastReportTest, APrintRunShowsTheGivenTemplateAtOnce)
{
    exec(QStringLiteral("delete from org"));
    session->Commit();
    addOrg(QStringLiteral("Омега"), QStringLiteral("OM"));
    // This script uses no variable, so all organisations are selected, here the single one added
    // above.
    store(QStringLiteral("TFormTestOrgsFast.sql"), QStringLiteral("begin Result := 'select name as NAME from org'; end."));
    storeBytes(QStringLiteral("Print\\Orgs.frf"), kTemplate);
    // The template has a name unlike the class's own, so it can only be found through this
    // argument.
    TFormClassOf<TFormTestOrgsFast>()->RunReport(QVariant(5), false, nullptr, QStringLiteral("Print\\Orgs.frf"), 1,
                                                 QVariant(), QString(), QString(), QString(), QString());
    for (QWidget *t : QApplication::topLevelWidgets())
        if (auto *r = qobject_cast<TFormTestOrgsFast *>(t); r && r->isVisible())
            w.reset(r);
    ASSERT_TRUE(w);
    // w owns the window now, so closing must not delete it as well.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_FALSE(w->PageControl->isTabVisible(TFormBaseReportFast::pgSetting));
    EXPECT_EQ(w->RunMode, 1);
    EXPECT_TRUE(printed().contains(QStringLiteral("ОМЕГА"))) << printed().toStdString();
}

#include "test_fast_report.moc"
