// Closing 10,000 documents of the engine's test class (two lines each) one
// by one through the program's own path: the documents read as the list the
// user closes them from holds them, then for each Close (the process's
// entries checked against the database, its close procedure, the export
// queued, the status written, all as one undoable step) and commit. Against it, the
// raw statements the same close writes (the queued export's insert and the
// document's status update), prepared once and committed per document as
// the program does. Both sides work on one embedded database in the same
// run, in four passes that alternate which side goes first; each figure is
// wall time and the process's CPU time (the embedded engine runs in-process),
// the passes' least, median and greatest beside the totals. On a disk both
// sides wait for forced writes: run it with TMPDIR on a memory file system
// as well.
#include "conventions.h"
#include "docflow_register.h"
#include "fb_database.h"
#include "fb_driver.h"
#include "flow_pd_address.h"
#include "flow_pd_export.h"
#include "flow_pd_processes.h"
#include "flow_proc_factory.h"
#include "flow_test_doc.h"
#include "fw_register.h"
#include "fw_sd_session.h"
#include "mapper_tables.h"
#include "bench_measure.h"
#include "refbooks_register.h"
#include "sys_register.h"
#include <QCoreApplication>
#include <QDateTime>
#include <QSqlError>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

// VELTRA_BENCH_DOCS gives another count for a quick look.
const int kDocs = qEnvironmentVariableIsSet("VELTRA_BENCH_DOCS") ? qEnvironmentVariableIntValue("VELTRA_BENCH_DOCS") : 10000;
constexpr int kPasses = 4;
TSDSession *g_session = nullptr;
TObjectID g_process = 0, g_route = 0;
// Per side, the documents still to close; per side and pass, the timings.
QList<TObjectID> g_open[2];
struct Timing
{
    double wall = 0, cpu = 0;
};
Timing g_times[2][kPasses];
int g_writesPerClose = 0;

double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

template <class F> Timing timed(F f)
{
    const double c0 = cpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    f();
    Timing t;
    t.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    t.cpu = cpuSeconds() - c0;
    return t;
}

[[noreturn]] void fail(const QString &Text)
{
    std::fprintf(stderr, "%s\n", qPrintable(Text));
    std::exit(1);
}

// Documents in work with two lines of 100 at 20 %, saved and committed.
QList<TObjectID> makeDocuments(int Count, int FirstNum)
{
    QList<TObjectID> ids;
    for (int i = 0; i < Count; ++i) {
        TpdTestDoc d(g_session);
        d.SetFlowProcessInID(g_process);
        d.SetProcessStatusID(TpdFlowDoc::psInWork);
        d.SetDat(dt::encodeDate(2024, 3, 5));
        d.SetNum(FirstNum + i);
        for (int l = 0; l < 2; ++l) {
            auto *line = static_cast<TpdTestLine *>(d.Lines()->New());
            line->Sum()->SetNds(20);
            line->Sum()->SetPSum(100);
        }
        d.CalcSums();
        d.Save();
        ids << d.GetID();
        if (i % 500 == 499)
            g_session->Commit();
    }
    g_session->Commit();
    return ids;
}

// The documents as the list the user closes them from holds them.
std::vector<std::unique_ptr<TpdTestDoc>> loadDocuments(const QList<TObjectID> &Ids)
{
    std::vector<std::unique_ptr<TpdTestDoc>> docs;
    for (TObjectID id : Ids) {
        docs.push_back(std::make_unique<TpdTestDoc>(g_session));
        docs.back()->Load(id);
    }
    g_session->Commit();
    return docs;
}

// Each close is an operation of its own: Close, then the commit.
void closeThroughTheEngine(const std::vector<std::unique_ptr<TpdTestDoc>> &Docs)
{
    for (const auto &d : Docs) {
        if (!d->Close())
            fail(QStringLiteral("a document was not closed"));
        g_session->Commit();
    }
}

// What Close writes for each document, as plain prepared statements.
void rawWrites(const QList<TObjectID> &Ids)
{
    QSqlDatabase db = g_session->DataConnection();
    QSqlQuery update(db), insert(db);
    if (!update.prepare(QStringLiteral("update TEST_DOC set status = :status, changetime = :changetime, Owner = :owner "
                                       "where id = :id")) ||
        !insert.prepare(QStringLiteral("insert into flow_export (id, process_out_id, doc_id, owner, changetime, "
                                       "Description) values (:id, :route, :doc, :owner, :changetime, :description)")))
        fail(update.lastError().text() + insert.lastError().text());
    static qint64 nextID = 900000000000LL;
    for (TObjectID id : Ids) {
        db.transaction();
        const QDateTime now = QDateTime::currentDateTime();
        insert.bindValue(QStringLiteral(":id"), ++nextID);
        insert.bindValue(QStringLiteral(":route"), qint64(g_route));
        insert.bindValue(QStringLiteral(":doc"), qint64(id));
        insert.bindValue(QStringLiteral(":owner"), QStringLiteral("bench"));
        insert.bindValue(QStringLiteral(":changetime"), now);
        insert.bindValue(QStringLiteral(":description"), QStringLiteral("Тест 1"));
        update.bindValue(QStringLiteral(":status"), qint64(TpdFlowDoc::psQueued));
        update.bindValue(QStringLiteral(":changetime"), now);
        update.bindValue(QStringLiteral(":owner"), QStringLiteral("bench"));
        update.bindValue(QStringLiteral(":id"), qint64(id));
        if (!insert.exec() || !update.exec())
            fail(insert.lastError().text() + update.lastError().text());
        db.commit();
    }
}

// Side 0 is the engine, side 1 the raw statements; each pass closes half of
// each side's documents, the first pass engine first, the second raw first.
void CloseDocuments(benchmark::State &state)
{
    const int pass = int(state.range(0));
    const int half = kDocs / kPasses;
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k) {
            const int side = pass % 2 == 0 ? k : 1 - k;
            const QList<TObjectID> ids = g_open[side].mid(pass * half, half);
            if (side == 0) {
                const auto docs = loadDocuments(ids);
                g_times[side][pass] = timed([&] { closeThroughTheEngine(docs); });
            } else {
                g_times[side][pass] = timed([&] { rawWrites(ids); });
            }
        }
    }
}

QStringList g_statements;
QObject g_monitorOwner;
void monitor(QObject *, QObject *, const QString &Text, const QString &, const TSQLParams *, TPDObject *)
{
    g_statements << Text;
}

void setUp(const QString &Path)
{
    registerFrameworkModule();
    registerSystemObjects();
    registerRefbooksModule();
    registerDocflowModule();
    registerTestDocClasses();
    // The process's close procedure: a module's check that lets the close go on.
    TFlowCloseFactory::Instance()->RegisterProc(QStringLiteral("BenchClose"), [](TFlowCloseArgs &A) {
        return A.Doc != nullptr;
    });
    TFlowExportFactory::Instance()->RegisterProc(QStringLiteral("BenchExport"), [](TFlowExportArgs &) { return TObjectID(0); });

    g_session = static_cast<TSDSession *>(TSDIBObjectFactory::Instance()->CreateSession());
    g_session->Params = QStringList{QStringLiteral("USER NAME=SYSDBA"), QStringLiteral("REMOTE DATABASE=") + Path};
    g_session->UserName = QStringLiteral("bench");
    g_session->Connect();
    for (const QString &ddl : g_session->SequencesTableDDL())
        g_session->ExecDDL(ddl);
    CreateSystemTables(g_session);
    g_session->Commit();
    testfx::createMapperTables(g_session,
                               {&TpdSequences::staticMetaObject, &TpdFlowProgram::staticMetaObject,
                                &TpdTask::staticMetaObject, &TpdFlowType::staticMetaObject,
                                &TpdFlowAddress::staticMetaObject, &TpdProcessIn::staticMetaObject,
                                &TpdProcessOut::staticMetaObject, &TpdProcessStatus::staticMetaObject,
                                &TpdCurrency::staticMetaObject, &TpdExport::staticMetaObject,
                                &TpdTestDoc::staticMetaObject, &TpdTestLine::staticMetaObject},
                               false);
    g_session->Commit();
    for (int status = 1; status <= 6; ++status) {
        TpdProcessStatus s(g_session);
        s.SetID(status);
        s.SetName(QStringLiteral("Статус %1").arg(status));
        s.DMObject()->Save(&s, true);
    }
    TpdSequences numerator(g_session);
    numerator.SetName(QStringLiteral("N_BENCH"));
    numerator.TypeObject()->SetValueIndex(TpdSequences::ptYear);
    numerator.SetDatBeg(dt::encodeDate(2024, 1, 1));
    numerator.Save();
    TpdProcessIn p(g_session);
    p.SetKod(QStringLiteral("BENCH"));
    p.SetName(QStringLiteral("Счета"));
    p.SetPDSClass(QStringLiteral("TpdTestDoc"));
    p.SetSequenceID(numerator.GetID());
    TpdProcessOut *closer = p.ProcessList()->New();
    closer->TypeObject()->SetValueIndex(ekClose);
    closer->SetProcExport(QStringLiteral("BenchClose"));
    TpdProcessOut *route = p.ProcessList()->New();
    route->TypeObject()->SetValueIndex(ekExport);
    route->SetProcExport(QStringLiteral("BenchExport"));
    route->SetInfo(QStringLiteral("в банк"));
    p.Save();
    g_session->Commit();
    g_process = p.GetID();
    g_route = route->GetID();

    for (int side = 0; side < 2; ++side)
        g_open[side] = makeDocuments(kDocs, side * kDocs + 1);
    // What one close writes, through the SQL monitor, on a document of its own.
    const QList<TObjectID> probe = makeDocuments(1, 3 * kDocs);
    SetSQLMonitor(&g_monitorOwner, &monitor);
    closeThroughTheEngine(loadDocuments(probe));
    SetSQLMonitor(nullptr, nullptr);
    for (const QString &s : std::as_const(g_statements)) {
        if (qEnvironmentVariableIsSet("VELTRA_BENCH_SHOW"))
            std::printf("close runs: %s\n", qPrintable(s.left(150)));
        const QString head = s.trimmed().section(QLatin1Char(' '), 0, 0).toUpper();
        if (head == QLatin1String("INSERT") || head == QLatin1String("UPDATE") || head == QLatin1String("DELETE")) {
            ++g_writesPerClose;
            std::printf("close writes: %s\n", qPrintable(s.left(100)));
        }
    }
}

} // namespace

BENCHMARK(CloseDocuments)->DenseRange(0, kPasses - 1)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    InitFormatSettings(); // as the program's start-up does
    QTemporaryDir dir;
    fb::prepareEmbedded(dir.filePath(QStringLiteral("lock")));
    const QString path = dir.filePath(QStringLiteral("bench_docflow.fdb"));
    fb::createDatabase(path, QStringLiteral("SYSDBA"), QString(), QStringLiteral("WIN1251"));
    SetProgramFolder(dir.path());
    fb::registerDriver();
    setUp(path);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    Timing total[2];
    for (int side = 0; side < 2; ++side)
        for (int pass = 0; pass < kPasses; ++pass) {
            total[side].wall += g_times[side][pass].wall;
            total[side].cpu += g_times[side][pass].cpu;
        }
    std::printf("\n%d documents, two lines each; %d statements written per close\n", kDocs, g_writesPerClose);
    std::printf("                wall        cpu    documents/s\n");
    std::printf("Close      %8.1f ms %8.1f ms %10.0f\n", total[0].wall * 1000, total[0].cpu * 1000, kDocs / total[0].wall);
    std::printf("raw writes %8.1f ms %8.1f ms %10.0f\n", total[1].wall * 1000, total[1].cpu * 1000, kDocs / total[1].wall);
    std::printf("ratio      %8.2f    %8.2f       (goal: at most 2)\n", total[0].wall / total[1].wall,
                total[0].cpu / total[1].cpu);
    for (int pass = 0; pass < kPasses; ++pass)
        std::printf("pass %d (%s first): Close %.1f ms wall %.1f ms cpu, raw %.1f ms wall %.1f ms cpu\n", pass + 1,
                    pass % 2 == 0 ? "Close" : "raw", g_times[0][pass].wall * 1000, g_times[0][pass].cpu * 1000,
                    g_times[1][pass].wall * 1000, g_times[1][pass].cpu * 1000);
    std::printf("per pass of %d documents, min / median / max in ms:\n", kDocs / kPasses);
    for (int side = 0; side < 2; ++side) {
        std::vector<double> wall, cpu;
        for (int pass = 0; pass < kPasses; ++pass) {
            wall.push_back(g_times[side][pass].wall * 1000);
            cpu.push_back(g_times[side][pass].cpu * 1000);
        }
        std::printf("%-10s wall %.1f / %.1f / %.1f, cpu %.1f / %.1f / %.1f\n", side == 0 ? "Close" : "raw writes",
                    benchm::best(wall), benchm::median(wall), benchm::worst(wall), benchm::best(cpu),
                    benchm::median(cpu), benchm::worst(cpu));
    }
    std::fflush(stdout);
    g_session->Disconnect();
    delete g_session;
    return 0;
}
