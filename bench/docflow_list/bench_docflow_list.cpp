// A document list window (the newer family's operations window) over
// 100,000 documents of the engine's test class, opened through its
// list-mode script as a user opens it from the task tree, against a raw
// QSqlQuery fetch of the same rows in the same run: the time to the first
// screen, the time until the whole list is loaded, their ratio to the raw
// fetch, and the memory the window holds. The same measures as the
// reference-book lists (bench/lists).
#include "list_window_rounds.h"
#include "codepage.h"
#include "conventions.h"
#include "docflow_register.h"
#include "docflow_ui_register.h"
#include "fb_database.h"
#include "fb_driver.h"
#include "flow_cx_doc.h"
#include "flow_pd_address.h"
#include "flow_pd_processes.h"
#include "flow_test_doc.h"
#include "form_services_ui.h"
#include "form_settings.h"
#include "forms_register.h"
#include "fw_bin.h"
#include "fw_heap.h"
#include "fw_register.h"
#include "fw_sd_session.h"
#include "grid_view.h"
#include "list_sql_model.h"
#include "mapper_tables.h"
#include "refbooks_register.h"
#include "sys_register.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <malloc.h>
#include <vector>

// Pairs the test document class with its list class for the window under test. The spelling of the
// class name matters, because setUp files the window's columns and script under the same text.
// Q_OBJECT inside a .cpp is also why the generated .moc is included at the end.
class TFormBenchDocList : public TFormFlowcxDoc2
{
    Q_OBJECT
    VELTRA_FORM(TFormBenchDocList)
public:
    TFormBenchDocList(QWidget *AOwner, const QString &Section) : TFormFlowcxDoc2(AOwner, Section) {}
    static const QMetaObject *GetPDClass() { return &TpdTestDoc::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdTestDocList::staticMetaObject; }
};

namespace {

// Both the insert loop and the expected row count given to the rounds use this constant, so the
// two cannot drift apart.
constexpr int kRows = 100000;
constexpr int kRounds = 5;
// Created in setUp, lent to g_rounds, and disconnected and deleted at the end of main.
TSDSession *g_session = nullptr;
benchm::ListWindowRounds g_rounds;

// What the list shows: the documents with their process and status names.
const char *kSelect =
    "select d.id, d.flow_process_in_id, d.status, p.name as process_name, s.name as status_name, d.num, d.dat, "
    "d.psum_curr, d.owner, d.changetime from test_doc d join flow_process_in p on p.id = d.flow_process_in_id "
    "join process_status s on s.id = d.status";

// The lambda is a factory, so the rounds can build a fresh window whenever they need one. The
// windows get no parent widget, so no Qt parent will delete them.
void DocumentList(benchmark::State &state)
{
    g_rounds.run(state, [] { return new TFormBenchDocList(nullptr, QStringLiteral("DEF")); });
}


// The order matters: classes are registered first, then come the session, the tables, the names
// the list joins to, the documents, and last the window's settings.
void setUp(const QString &Path)
{
    registerFrameworkModule();
    registerSystemObjects();
    registerRefbooksModule();
    registerDocflowModule();
    registerFormsModule();
    registerFormsUiModule();
    registerDocflowUiModule();
    registerTestDocClasses();
    g_session = static_cast<TSDSession *>(TSDIBObjectFactory::Instance()->CreateSession());
    g_session->Params = QStringList{QStringLiteral("USER NAME=SYSDBA"), QStringLiteral("REMOTE DATABASE=") + Path};
    g_session->UserName = QStringLiteral("bench");
    g_session->Connect();
    for (const QString &ddl : g_session->SequencesTableDDL())
        g_session->ExecDDL(ddl);
    CreateSystemTables(g_session);
    g_session->Commit();
    // Tables come from the classes' meta-objects. They are committed before rows go in, since
    // Firebird lets a new table be used only after its creation is committed.
    testfx::createMapperTables(g_session,
                               {&TpdSequences::staticMetaObject, &TpdFlowProgram::staticMetaObject,
                                &TpdTask::staticMetaObject, &TpdFlowType::staticMetaObject,
                                &TpdFlowAddress::staticMetaObject, &TpdProcessIn::staticMetaObject,
                                &TpdProcessOut::staticMetaObject, &TpdProcessStatus::staticMetaObject,
                                &TpdCurrency::staticMetaObject, &TpdTestDoc::staticMetaObject,
                                &TpdTestLine::staticMetaObject},
                               false);
    g_session->Commit();
    // The list's select uses inner joins, so a document whose status had no row here would drop
    // out of it. Ids 1 to 6 cover what the documents get from i % 6 + 1.
    for (int status = 1; status <= 6; ++status) {
        TpdProcessStatus s(g_session);
        s.SetID(status);
        s.SetName(QStringLiteral("Статус %1").arg(status));
        s.DMObject()->Save(&s, true);
    }
    // The ids are taken after each Save and then spread over the documents: document 1 gets the
    // second process, document 3 the first.
    QList<TObjectID> processes;
    for (int i = 1; i <= 3; ++i) {
        TpdProcessIn p(g_session);
        p.SetKod(QStringLiteral("BENCH%1").arg(i));
        p.SetName(QStringLiteral("Счета %1").arg(i));
        p.SetPDSClass(QStringLiteral("TpdTestDoc"));
        p.Save();
        processes << p.GetID();
    }
    g_session->Commit();
    g_session->CheckTransaction();
    QSqlQuery q(g_session->DataConnection());
    // Prepared once and bound again for each row. The eight values must be added in the order of
    // the column list.
    q.prepare(QStringLiteral("insert into test_doc (id, flow_process_in_id, status, num, dat, psum_curr, owner, "
                             "changetime) values (?, ?, ?, ?, ?, ?, ?, ?)"));
    for (int i = 1; i <= kRows; ++i) {
        q.addBindValue(qint64(1000000 + i));
        q.addBindValue(processes.at(i % 3));
        q.addBindValue(i % 6 + 1);
        q.addBindValue(i);
        // Offsets run from 0 to 364, so in the leap year 2024 the dates go from 1 January to 30
        // December.
        q.addBindValue(QDate(2024, 1, 1).addDays(i % 365));
        q.addBindValue(i * 1.25);
        q.addBindValue(QStringLiteral("bench"));
        q.addBindValue(QDateTime(QDate(2024, 1, 1).addDays(i % 365), QTime(6, 0)));
        q.exec();
    }
    g_session->Commit();
    // The window's settings: its column list and its list-mode script.
    SetUseVeltraStore(true);
    const QString settings = GetFormSettingsDir(QStringLiteral("TFormBenchDocList"));
    QString columns;
    // These are the column names of kSelect in upper case, as Firebird returns unquoted names. The
    // loop bound below and Columns in main repeat the count of ten.
    const char *fields[] = {"PROCESS_NAME", "STATUS_NAME", "NUM", "DAT", "PSUM_CURR", "OWNER", "CHANGETIME",
                            "STATUS", "FLOW_PROCESS_IN_ID", "ID"};
    // One tab-separated line per column. For i = 0 it holds 1, the caption with 1, PROCESS_NAME,
    // 90, an empty field, 0 and 1; arg replaces every %1 at once.
    for (int i = 0; i < 10; ++i)
        columns += QStringLiteral("%1\tПоле %1\t%2\t90\t\t0\t%1\n").arg(i + 1).arg(QLatin1String(fields[i]));
    VeltraStore().AddEntry(SettingsFile(settings, QStringLiteral("TFormBenchDocList.column")), toWin1251(columns));
    // The select is placed inside a single-quoted script string, so kSelect must not contain a
    // single quote itself.
    VeltraStore().AddEntry(SettingsFile(settings, QStringLiteral("0.sql")),
                           toWin1251(QStringLiteral("begin Result := '%1'; end.").arg(QLatin1String(kSelect))));
}

} // namespace

// With manual time the library reports the times handed to it by the rounds, not the duration of
// the loop body.
BENCHMARK(DocumentList)->Iterations(kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    InitHeapSettings();
    // Qt picks its platform when QApplication is constructed, so the default has to be set before
    // that. A value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitFormatSettings();
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    // Set before setUp, so that configuration is looked for under the temporary folder.
    qputenv("VELTRA_CONFIG_DIR", dir.filePath(QStringLiteral("config")).toUtf8());
    fb::prepareEmbedded(dir.filePath(QStringLiteral("lock")));
    const QString path = dir.filePath(QStringLiteral("bench.fdb"));
    fb::createDatabase(path, QStringLiteral("SYSDBA"), QString(), QStringLiteral("WIN1251"));
    SetProgramFolder(dir.path());
    fb::registerDriver();
    setUp(path);

    // The rounds need these before the benchmarks run, since DocumentList passes only the state
    // and the factory.
    g_rounds.Session = g_session;
    g_rounds.Select = kSelect;
    g_rounds.Columns = 10;
    g_rounds.Rows = kRows;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    g_rounds.report("documents");
    // The session must be closed before dir goes out of scope, because its destructor removes the
    // folder with the database.
    g_session->Disconnect();
    delete g_session;
    return 0;
}

#include "bench_docflow_list.moc"
