/*
 * Prepares the surroundings in which report tests run and gives them helpers for filling them. The
 * suite's set-up points the program folders at a temporary directory, creates the database and
 * registers the modules. Each test then starts with an empty store, a scripted user interface and
 * its own form folder, and the tear-down undoes these in turn. Between the two, a test fills the
 * store, builds tree nodes and saves organisations through the shared session. Free functions at
 * the end picture a window and read the text of a PDF.
 */
#include "reports_fixture.h"
#include "refbooks_constants.h"
#include "docflow_register.h"
#include "flow_pd_mail_export.h"
#include "flow_pd_reports.h"
#include "codepage.h"
#include "forms_register.h"
#include "form_services_ui.h"
#include "fw_bin.h"
#include "fw_ui_settings.h"
#include "program_folder.h"
#include "reports_register.h"
#include "reports_ui_register.h"
#include "shipped_store.h"
#include "sprstd_pd_banks.h"
#include "sprstd_pd_country.h"
#include "sprstd_pd_currency.h"
#include "sprstd_pd_currency_kurs.h"
#include "sprstd_pd_form_base_nsi.h"
#include "sprstd_pd_kurs_type.h"
#include "sprstd_pd_org.h"
#include "sys_tree.h"
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>

namespace reportsfx {

namespace {
QTemporaryDir &configFolder()
{
    // Created on first use and kept until the program exits, so the paths handed out stay valid
    // for all suites.
    static QTemporaryDir dir;
    return dir;
}
} // namespace

void ReportsTest::SetUpTestSuite()
{
    // The set-up runs for each suite that uses this fixture, but the folders are set once per
    // process. The registrations and the database below are repeated each time.
    static bool done = false;
    if (!done) {
        done = true;
        qputenv("VELTRA_CONFIG_DIR", configFolder().filePath(QStringLiteral("config")).toUtf8());
        SetProgramFolder(configFolder().path());
        SetFrameworkProgramFolder(configFolder().path());
    }
    // The mailing lists a report is sent through.
    registerDocflowModule();
    makeDatabase({&TpdFlowMailExport::staticMetaObject, &TpdReports::staticMetaObject, &TpdCurrency::staticMetaObject, &TpdFormBaseNsi::staticMetaObject, &TpdCountry::staticMetaObject,
                  &TpdCity::staticMetaObject, &TpdKursType::staticMetaObject, &TpdCurrencyKurs::staticMetaObject,
                  &TpdOrgParams::staticMetaObject, &TpdOrgTree::staticMetaObject, &TpdOrg::staticMetaObject,
                  &TpdOrgParamsValues::staticMetaObject, &TpdBanks::staticMetaObject,
                  &TpdOrgBankAcc::staticMetaObject});
    registerFormsModule();
    registerFormsUiModule();
    registerReportsModule();
    registerReportsUiModule();
}

void ReportsTest::SetUp()
{
    // The base goes first here and last in TearDown, because the session is used in both.
    BooksTest::SetUp();
    ui = std::make_unique<ScriptedUi>();
    // The store outlives a single test, so it is emptied at both ends and no entry leaks into the
    // next one.
    VeltraStore().Clear();
    SetUseVeltraStore(true);
    // The users' layouts and saved values go to the test's own folder, as an installation's go to its form folder.
    SetFormFolder(files.path());
    session->Commit();
}

void ReportsTest::TearDown()
{
    // The nodes were built on the session and go before the base is torn down.
    qDeleteAll(m_nodes);
    m_nodes.clear();
    SetFormFolder(QString());
    session->Commit();
    ui.reset();
    VeltraStore().Clear();
    BooksTest::TearDown();
}

void ReportsTest::store(const QString &Name, const QString &Text)
{
    // Text is stored as Windows-1251 bytes; storeBytes puts its bytes in unchanged.
    VeltraStore().AddEntry(Name, toWin1251(Text));
}

void ReportsTest::storeBytes(const QString &Name, const QByteArray &Bytes) { VeltraStore().AddEntry(Name, Bytes); }

void ReportsTest::useShippedStore()
{
    // Entries added earlier are lost, so a test calls this before its own store() calls.
    VeltraStore().Clear();
    testfx::loadShippedStore(QStringLiteral(VELTRA_RESOURCES_DIR));
}

QString ReportsTest::reportLine(int Id, const QString &FormName, const QString &Name, const QString &Kod,
                                const QString &Folder, int IsGrid, int IsReport, int IsBin)
{
    // Id, FormName, Name, Info, IsGrid, IsReport, PDClass, FolderName, IsWeb, Kod, FrfPath, IsBin,
    // IsPivotGrid, IsChart, TypeSession, IsCanEdit, Version, FormSettings, IsDbf
    return QStringList{QString::number(Id), FormName, Name, QString(), QString::number(IsGrid),
                       QString::number(IsReport), QString(), Folder, QStringLiteral("0"), Kod, QString(),
                       QString::number(IsBin), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                       QStringLiteral("0"), QString(), QString(), QStringLiteral("0")}
        .join(QLatin1Char('\t'));
}

TpdTree *ReportsTest::node(qint64 Num, const QString &Name, const QString &FilterName)
{
    auto *n = new TpdTree(session);
    n->SetNum(Num);
    n->SetName(Name);
    n->SetForm(QStringLiteral("TFormBaseReportPatternInt"));
    n->SetFilterName(FilterName);
    // The fixture owns the node and deletes it in TearDown; the caller must not.
    m_nodes << n;
    return n;
}

TObjectID ReportsTest::addOrg(const QString &Name, const QString &Kod, const QString &Country, const QString &City)
{
    TObjectID country = 0, city = 0;
    if (!Country.isEmpty()) {
        // A country is reused by name. With no match max() still gives one row holding null, which
        // reads as 0 and leads to a new record. Cities are created anew on each call.
        country = valueOf(QStringLiteral("select max(country_id) from country where name = '%1'").arg(Country)).toLongLong();
        if (country == 0) {
            std::unique_ptr<TpdCountry> c(new TpdCountry(session));
            c->SetName(Country);
            c->Save();
            country = c->GetID();
        }
    }
    if (!City.isEmpty()) {
        std::unique_ptr<TpdCity> c(new TpdCity(session));
        c->SetName(City);
        c->SetCountryID(country);
        c->Save();
        city = c->GetID();
    }
    // Country and city are saved first because the organisation needs their ids; an empty name
    // leaves the id at 0.
    std::unique_ptr<TpdOrg> o(new TpdOrg(session));
    o->SetName(Name);
    o->SetKod(Kod);
    o->SetCountryID(country);
    o->SetCityID(city);
    o->Save();
    session->Commit();
    return o->GetID();
}

QImage look(QWidget *Window, const QString &Name)
{
    const QImage image = Window->grab().toImage();
    // The folder is relative to the working directory, and a picture of the same name is
    // overwritten.
    QDir().mkpath(QStringLiteral("looks"));
    image.save(QStringLiteral("looks/") + Name + QStringLiteral(".png"));
    return image;
}

bool havePdfToText() { return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(); }

QString pdfText(const QString &File)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), File, QStringLiteral("-")});
    // A tool that fails to start or runs over 60 seconds gives an empty string, just like a PDF
    // without text.
    if (!p.waitForFinished(60000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace reportsfx
