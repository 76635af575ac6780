// Saving and loading 10,000 objects of a 10-property class through the mapper,
// against the same rows inserted and selected with a raw prepared QSqlQuery,
// on each Firebird driver: ours and Qt's QIBASE, side by side. Then, on our
// driver, 1,000, 10,000 and 100,000 new objects taking their identifiers from
// the counter rows as the program does, seven passes over one database,
// twenty-one of the smallest size (the save's figure is the median of its
// passes: one pass may find the engine's pages laid out worse than the next); the raw insert then takes its
// identifiers from the same counter row in the same blocks, by statements of
// its own, and binds by name as a QSqlQuery does. Both sides write and read the same database file, so they share its file system;
// the passes alternate which side goes first, and each figure is given as wall
// time and as the process's CPU time (the embedded engine runs in-process).
// After each pass both loads run again a few times, alternating, and the
// median of all the loads' ratios is given per size. The first 100,000-row
// load of the process is given by itself, with the page faults of both sides:
// it is the one that finds the heap still small. Every ratio is printed beside
// its goal.
#include "conventions.h"
#include "fb_database.h"
#include "fb_driver.h"
#include "fw_heap.h"
#include "fw_pd_list.h"
#include "fw_sd_session.h"
#include "fw_sql_object3.h"
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <sys/resource.h>
#include <QSqlError>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

class TpdBenchRow : public TPDObject
{
    Q_OBJECT
    V_STR(Name)
    V_STR(Note)
    V_INT(Kod)
    V_INT(Num)
    V_DATE(Dat)
    V_DATETIME(Moment)
    V_FLOAT(Summa)
    V_FLOAT(Qty)
    V_BOOL(Flag)
    V_ID(OrgID)
public:
    Q_INVOKABLE explicit TpdBenchRow(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
};

class TdmBenchRow : public TSQLObject3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmBenchRow(TDMSession *Session) : TSQLObject3(Session)
    {
        const QMetaObject *c = &TpdBenchRow::staticMetaObject;
        MapProperty(c, QStringLiteral("Name"), 0, 40, QString(), QStringLiteral("name"));
        MapProperty(c, QStringLiteral("Note"), 0, 100, QString(), QStringLiteral("note"));
        MapProperty(c, QStringLiteral("Kod"), 0, 9, QString(), QStringLiteral("kod"));
        MapProperty(c, QStringLiteral("Num"), 0, 9, QString(), QStringLiteral("num"));
        MapProperty(c, QStringLiteral("Dat"), 0, 0, QString(), QStringLiteral("dat"));
        MapProperty(c, QStringLiteral("Moment"), 0, 0, QString(), QStringLiteral("moment"));
        MapProperty(c, QStringLiteral("Summa"), 2, 15, QString(), QStringLiteral("summa"));
        MapProperty(c, QStringLiteral("Qty"), 3, 15, QString(), QStringLiteral("qty"));
        MapProperty(c, QStringLiteral("Flag"), 0, 1, QString(), QStringLiteral("flag"));
        MapProperty(c, QStringLiteral("OrgID"), 0, 0, QString(), QStringLiteral("org_id"));
    }
    void GetTableName(QString &Name) const override { Name = m_table; }
    QString m_table = QStringLiteral("BENCH_MAPPER");
};

namespace {
constexpr int kRows = 10000;
// Driver 0 is ours, 1 is Qt's; each has a session of its own on the same file.
const QString kDrivers[] = {fb::driverName(), QStringLiteral("QIBASE")};
constexpr int kBigRows = 100000;
TSDSession *g_sessions[2] = {};
// Per driver: mapper save, mapper load, raw insert, raw select, 100,000-row insert and fetch (seconds).
double g_times[2][6] = {};
const int kSizes[] = {1000, 10000, 100000};
// Passes per size: the smallest size's passes last a few milliseconds each,
// so that one moment of another program's load weighs less among more of them.
constexpr int kPassesOf[] = {21, 7, 7};
constexpr int kPasses = 21;  // the most of any size
struct Timing
{
    double wall = 0, cpu = 0;
    long faults = 0; // minor page faults: memory the process took from the system
};
// Per size and pass, on our driver: mapper save, raw insert, mapper load, raw select.
Timing g_passes[std::size(kSizes)][kPasses][4] = {};
// A single load on a shared machine can meet a busy moment: after each pass
// the two loads are repeated, in alternating order, and every pair's ratio is
// kept (wall, CPU) for a median per size.
constexpr int kLoadRepeats = 4;
std::vector<double> g_loadRatios[std::size(kSizes)][2];
// The mapper against the raw statements: save within 1.2 times a raw insert,
// load within 1.5 times a raw select, the first large load of a process too.
constexpr double kSaveGoal = 1.2;
constexpr double kLoadGoal = 1.5;
// The first load of the largest size in the process, and the raw select of its pass.
Timing g_firstLoad[2];
// Every raw select of the largest size (wall, CPU): the first load against their median too.
std::vector<double> g_bigRawSelects[2];

const char *verdict(double Ratio, double Goal) { return Ratio <= Goal ? "met" : "MISSED"; }

double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void fill(TpdBenchRow *o, int i)
{
    o->SetName(QStringLiteral("Помещение %1").arg(i));
    o->SetNote(QStringLiteral("примечание к строке %1").arg(i));
    o->SetKod(i);
    o->SetNum(i * 3);
    o->SetDat(45000 + i % 365);
    o->SetMoment(45000.25 + i % 365);
    o->SetSumma(i * 1.25);
    o->SetQty(i * 0.5);
    o->SetFlag(i % 2);
    o->SetOrgID(i % 7 == 0 ? 0 : 1000 + i % 7);
}

template <class F> double seconds(F f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

long minorFaults()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return r.ru_minflt;
}

template <class F> Timing timed(F f)
{
    const double c0 = cpuSeconds();
    const long f0 = minorFaults();
    Timing t;
    t.wall = seconds(f);
    t.cpu = cpuSeconds() - c0;
    t.faults = minorFaults() - f0;
    return t;
}

// The engine's background thread goes on collecting deleted rows after the
// reader that found them has finished, and the next commit writes the pages it
// cleaned. Waits until the database's count of collected rows stands still
// (each look is a transaction of its own, whose commit also writes those
// pages), so that none of it falls into a measurement.
void waitForCollection(QSqlDatabase db)
{
    QSqlQuery q(db);
    qint64 last = -1;
    for (int i = 0; i < 250; ++i) {
        db.transaction();
        q.exec(QStringLiteral("select r.mon$record_purges + r.mon$record_expunges + r.mon$record_backouts "
                              "from mon$database d join mon$record_stats r on r.mon$stat_id = d.mon$stat_id"));
        const qint64 now = q.next() ? q.value(0).toLongLong() : -1;
        q.finish();
        db.commit();
        if (now == last)
            return;
        last = now;
        QThread::msleep(20);
    }
}

// Empties a table and reads it once, so that the deleted rows are collected
// before the clock starts: the driver measured next does not pay for the
// garbage the other one left.
void emptyTable(QSqlDatabase db, const QString &table)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("delete from ") + table);
    db.transaction();
    q.exec(QStringLiteral("select count(*) from ") + table);
    q.next();
    q.finish();
    db.commit();
    waitForCollection(db);
}

// Not inlined, so that a profiler can single out each side of a load
// (valgrind --toggle-collect='*mapperLoad*' or '*rawSelect*').
// The rows of the class loaded back as a list through its mapper, then freed.
[[gnu::noinline]] void mapperLoad(TSDSession *session, int Rows)
{
    std::unique_ptr<TPDList> l(TPDList::CreateAll(nullptr, session, &TpdBenchRow::staticMetaObject));
    benchmark::DoNotOptimize(l->Count());
    if (l->Count() != Rows)
        std::fprintf(stderr, "mapper loaded %d rows\n", l->Count());
}

void MapperSaveAndLoad(benchmark::State &state)
{
    const int d = int(state.range(0));
    TSDSession *session = g_sessions[d];
    double *times = g_times[d];
    state.SetLabel(kDrivers[d].toStdString());
    for (auto _ : state) {
        emptyTable(session->DataConnection(), QStringLiteral("BENCH_MAPPER"));
        times[0] = seconds([&] {
            for (int i = 1; i <= kRows; ++i) {
                TpdBenchRow o(session);
                fill(&o, i);
                o.SetID(i);  // identifiers given, as in the raw insert
                o.DMObject()->Save(&o, true);
            }
            session->Commit();
        });
        times[1] = seconds([&] { mapperLoad(session, kRows); });
        session->Commit();
    }
}

struct RawRow
{
    QString name, note;
    int kod, num;
    QDateTime dat, moment;
    double summa, qty;
    int flag;
    qint64 org;
};

// New identifiers taken as the program takes them, by plain statements on a
// connection of their own: blocks of ten a step of 1000 apart from the shared
// counter row, each move of the row a short transaction of its own; a move
// within a second of the last takes more blocks at once (at least twice as
// many, as many as a twentieth of a second used, up to 1024).
class RawIDs
{
public:
    explicit RawIDs(QSqlDatabase Counter) : m_db(Counter), m_q(Counter)
    {
        m_q.prepare(QStringLiteral(
            "update sequences set fvalue=coalesce(fvalue,0)+:step where upper(name)=:name returning fvalue"));
    }
    qint64 next()
    {
        if (m_next >= m_end) {
            if (m_reserved > 0) {
                m_next = m_end + kStep;
                m_end += 11 * kStep;
                --m_reserved;
            } else {
                move();
            }
        }
        const qint64 id = m_next;
        m_next += kStep;
        return id;
    }

private:
    void move()
    {
        const qint64 now = QDeadlineTimer::current().deadline();
        const qint64 elapsed = std::max<qint64>(now - m_takenAt, 1);
        m_burst = m_takenAt != 0 && elapsed < 1000
                      ? int(std::min<qint64>(std::max<qint64>(m_burst * 2, m_burst * 50 / elapsed), 1024))
                      : 1;
        m_takenAt = now;
        const qint64 step = 11 * kStep * m_burst;
        m_db.transaction();
        m_q.bindValue(QStringLiteral(":step"), step);
        m_q.bindValue(QStringLiteral(":name"), QStringLiteral("OBJECTID"));
        if (!m_q.exec() || !m_q.next())
            std::fprintf(stderr, "counter move failed: %s\n", qPrintable(m_q.lastError().text()));
        const qint64 end = m_q.value(0).toLongLong();
        m_q.finish();
        m_db.commit();
        m_next = end - step + kStep;
        m_end = m_next + 10 * kStep;
        m_reserved = m_burst - 1;
    }

    static constexpr qint64 kStep = 1000;
    QSqlDatabase m_db;
    QSqlQuery m_q;
    qint64 m_next = 0, m_end = 0, m_takenAt = 0;
    int m_burst = 1, m_reserved = 0;
};
RawIDs *g_rawIDs = nullptr;

// The same rows as the mapper's through one prepared insert in one
// transaction; identifiers 1, 2, 3 ... or those IDs gives.
double rawInsert(QSqlDatabase db, int Rows, RawIDs *IDs = nullptr)
{
    QSqlQuery q(db);
    db.transaction();
    return seconds([&] {
        q.prepare(QStringLiteral("INSERT INTO BENCH_RAW (ID,name,note,kod,num,dat,moment,summa,qty,flag,org_id) "
                                 "VALUES (:ID,:name,:note,:kod,:num,:dat,:moment,:summa,:qty,:flag,:org_id)"));
        for (int i = 1; i <= Rows; ++i) {
            q.bindValue(QStringLiteral(":ID"), IDs ? IDs->next() : qint64(i));
            q.bindValue(QStringLiteral(":name"), QStringLiteral("Помещение %1").arg(i));
            q.bindValue(QStringLiteral(":note"), QStringLiteral("примечание к строке %1").arg(i));
            q.bindValue(QStringLiteral(":kod"), i);
            q.bindValue(QStringLiteral(":num"), i * 3);
            q.bindValue(QStringLiteral(":dat"), dt::toDateTime(45000 + i % 365));
            q.bindValue(QStringLiteral(":moment"), dt::toDateTime(45000.25 + i % 365));
            q.bindValue(QStringLiteral(":summa"), i * 1.25);
            q.bindValue(QStringLiteral(":qty"), i * 0.5);
            q.bindValue(QStringLiteral(":flag"), i % 2);
            q.bindValue(QStringLiteral(":org_id"), i % 7 == 0 ? QVariant() : QVariant(qint64(1000 + i % 7)));
            if (!q.exec())
                std::fprintf(stderr, "raw insert failed\n");
        }
        db.commit();
    });
}

// Not inlined, as mapperLoad.
[[gnu::noinline]] double rawSelect(QSqlDatabase db, int Rows)
{
    db.transaction();
    const double t = seconds([&] {
        QSqlQuery s(db);
        s.setForwardOnly(true);
        s.exec(QStringLiteral("SELECT * FROM BENCH_RAW"));
        std::vector<RawRow> rows;
        while (s.next())
            rows.push_back({s.value(1).toString(), s.value(2).toString(), s.value(3).toInt(), s.value(4).toInt(),
                            s.value(5).toDateTime(), s.value(6).toDateTime(), s.value(7).toDouble(),
                            s.value(8).toDouble(), s.value(9).toInt(), s.value(10).toLongLong()});
        benchmark::DoNotOptimize(rows.size());
        if (int(rows.size()) != Rows)
            std::fprintf(stderr, "raw select read %d rows\n", int(rows.size()));
    });
    db.commit();
    return t;
}

void RawSaveAndLoad(benchmark::State &state)
{
    const int d = int(state.range(0));
    double *times = g_times[d];
    state.SetLabel(kDrivers[d].toStdString());
    for (auto _ : state) {
        QSqlDatabase db = g_sessions[d]->DataConnection();
        emptyTable(db, QStringLiteral("BENCH_RAW"));
        times[2] = rawInsert(db, kRows);
        times[3] = rawSelect(db, kRows);
    }
}

// New objects saved by TPDObject::Save, so that they take their identifiers
// from the counter rows as the program's own, then loaded back as a list;
// against the raw insert and select of the same rows. Pass after pass over one
// database: each pass deletes the rows of the one before.
void NewObjectsPassAfterPass(benchmark::State &state)
{
    const int size = int(state.range(0));
    const int rows = kSizes[size];
    TSDSession *session = g_sessions[0];
    QSqlDatabase db = session->DataConnection();
    state.SetLabel(std::to_string(rows) + " rows");
    // A process's first save of a class prepares its statements, and on a new
    // database makes the counter row: once per process, not per pass, so one
    // object is saved and deleted through the same path before the passes.
    {
        emptyTable(db, QStringLiteral("BENCH_MAPPER"));  // rows saved with identifiers given by hand
        TpdBenchRow o(session);
        fill(&o, 0);
        o.Save();
        o.Delete();
        session->Commit();
    }
    for (auto _ : state) {
        for (int pass = 0; pass < kPassesOf[size]; ++pass) {
            Timing *t = g_passes[size][pass];
            emptyTable(db, QStringLiteral("BENCH_MAPPER"));
            emptyTable(db, QStringLiteral("BENCH_RAW"));
            // Each table is read right after it is written, so that neither
            // read finds its pages pushed out of the cache by the other's writes.
            const auto mapper = [&] {
                t[0] = timed([&] {
                    for (int i = 1; i <= rows; ++i) {
                        TpdBenchRow o(session);
                        fill(&o, i);
                        o.Save();
                    }
                    session->Commit();
                });
                t[2] = timed([&] { mapperLoad(session, rows); });
                session->Commit();
                if (size == int(std::size(kSizes)) - 1 && g_firstLoad[0].wall == 0)
                    g_firstLoad[0] = t[2];
            };
            const auto raw = [&] {
                t[1] = timed([&] { rawInsert(db, rows, g_rawIDs); });
                t[3] = timed([&] { rawSelect(db, rows); });
            };
            // The side that goes second finds the engine's caches warmer:
            // the passes take turns.
            if (pass % 2 == 0) {
                mapper();
                raw();
            } else {
                raw();
                mapper();
            }
            if (size == int(std::size(kSizes)) - 1 && g_firstLoad[1].wall == 0)
                g_firstLoad[1] = t[3];
            std::vector<double> *ratios = g_loadRatios[size];
            ratios[0].push_back(t[2].wall / t[3].wall);
            ratios[1].push_back(t[2].cpu / t[3].cpu);
            for (int r = 0; r < kLoadRepeats; ++r) {
                Timing m, x;
                const auto loadMapper = [&] {
                    m = timed([&] { mapperLoad(session, rows); });
                    session->Commit();
                };
                const auto loadRaw = [&] {
                    x = timed([&] { rawSelect(db, rows); });
                    if (size == int(std::size(kSizes)) - 1) {
                        g_bigRawSelects[0].push_back(x.wall);
                        g_bigRawSelects[1].push_back(x.cpu);
                    }
                };
                if ((pass + r) % 2 == 0) {
                    loadRaw();
                    loadMapper();
                } else {
                    loadMapper();
                    loadRaw();
                }
                ratios[0].push_back(m.wall / x.wall);
                ratios[1].push_back(m.cpu / x.cpu);
            }
        }
    }
}
// 100,000 rows of five columns inserted through one prepared statement in one
// transaction, then fetched with every value read.
void RawInsertAndFetch(benchmark::State &state)
{
    const int d = int(state.range(0));
    QSqlDatabase db = g_sessions[d]->DataConnection();
    double *times = g_times[d];
    state.SetLabel(kDrivers[d].toStdString());
    for (auto _ : state) {
        emptyTable(db, QStringLiteral("BENCH_RAW"));
        QSqlQuery q(db);
        times[4] = seconds([&] {
            db.transaction();
            q.prepare(QStringLiteral("INSERT INTO BENCH_RAW (ID,name,kod,moment,summa) VALUES (?,?,?,?,?)"));
            for (int i = 1; i <= kBigRows; ++i) {
                q.bindValue(0, qint64(i));
                q.bindValue(1, QStringLiteral("Помещение %1").arg(i));
                q.bindValue(2, i);
                q.bindValue(3, dt::toDateTime(45000.25 + i % 365));
                q.bindValue(4, i * 1.25);
                if (!q.exec())
                    std::fprintf(stderr, "insert failed: %s\n", qPrintable(q.lastError().text()));
            }
            db.commit();
        });
        times[5] = seconds([&] {
            db.transaction();
            QSqlQuery s(db);
            s.setForwardOnly(true);
            s.exec(QStringLiteral("SELECT ID,name,kod,moment,summa FROM BENCH_RAW"));
            qint64 sum = 0;
            int rows = 0;
            while (s.next()) {
                sum += s.value(0).toLongLong() + s.value(1).toString().size() + s.value(2).toInt() +
                       s.value(3).toDateTime().date().day() + qint64(s.value(4).toDouble());
                ++rows;
            }
            benchmark::DoNotOptimize(sum);
            if (rows != kBigRows)
                std::fprintf(stderr, "fetched %d rows\n", rows);
            s.finish();
            db.commit();
        });
    }
}
} // namespace

BENCHMARK(RawInsertAndFetch)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(MapperSaveAndLoad)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(RawSaveAndLoad)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(NewObjectsPassAfterPass)->DenseRange(0, int(std::size(kSizes)) - 1)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    InitHeapSettings(); // as the program's start-up does
    QCoreApplication app(argc, argv);
    InitFormatSettings(); // as the program's start-up does
    QTemporaryDir dir;
    fb::prepareEmbedded(dir.filePath(QStringLiteral("lock")));
    const QString path = dir.filePath(QStringLiteral("bench.fdb"));
    fb::createDatabase(path, QStringLiteral("SYSDBA"), QString(), QStringLiteral("WIN1251"));
    RegisterPDClass<TpdBenchRow>(QStringLiteral("Строка"));
    TSQLObjectFactory::Instance()->RegisterClasses<TpdBenchRow, TdmBenchRow>();
    SetProgramFolder(dir.path());
    fb::registerDriver();
    for (int d = 0; d < 2; ++d) {
        auto *session = static_cast<TSDSession *>(TSDIBObjectFactory::Instance()->CreateSession());
        session->Params = QStringList{QStringLiteral("USER NAME=SYSDBA"), QStringLiteral("REMOTE DATABASE=") + path};
        session->UseDriverName(kDrivers[d]);
        session->Connect();
        g_sessions[d] = session;
    }
    TSDSession *s = g_sessions[0];
    for (const QString &ddl : s->SequencesTableDDL())
        s->ExecDDL(ddl);
    // Both tables from the mapper's own collected DDL.
    for (const QString &table : {QStringLiteral("BENCH_MAPPER"), QStringLiteral("BENCH_RAW")}) {
        TdmBenchRow m(s);
        m.m_table = table;
        QStringList st, de;
        m.SyncTable(&st, &de);
        for (QString sql : st) {
            sql = sql.mid(1);
            while (!sql.trimmed().isEmpty()) {
                const QString piece = TakeStatement(sql).trimmed();
                if (!piece.isEmpty())
                    s->ExecDDL(piece);
            }
        }
    }
    QSqlDatabase counter = QSqlDatabase::cloneDatabase(s->DataConnection(), QStringLiteral("raw_counter"));
    if (!counter.open())
        std::fprintf(stderr, "counter connection failed: %s\n", qPrintable(counter.lastError().text()));
    g_rawIDs = new RawIDs(counter);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\n%d rows        mapper        raw   ratio  goal   driver\n", kRows);
    for (int d = 0; d < 2; ++d) {
        const double *t = g_times[d];
        std::printf("save    %9.1f ms %7.1f ms %6.2f  %4.2f   %s\n", t[0] * 1000, t[2] * 1000, t[0] / t[2], kSaveGoal,
                    qPrintable(kDrivers[d]));
        std::printf("load    %9.1f ms %7.1f ms %6.2f  %4.2f   %s\n", t[1] * 1000, t[3] * 1000, t[1] / t[3], kLoadGoal,
                    qPrintable(kDrivers[d]));
    }
    std::printf("\n%d rows raw    insert      fetch   driver\n", kBigRows);
    for (int d = 0; d < 2; ++d)
        std::printf("        %9.1f ms %7.1f ms   %s\n", g_times[d][4] * 1000, g_times[d][5] * 1000,
                    qPrintable(kDrivers[d]));
    std::printf("\nours against QIBASE (below 1 is faster): raw insert %.2f, raw fetch %.2f, "
                "mapper save %.2f, mapper load %.2f\n",
                g_times[0][4] / g_times[1][4], g_times[0][5] / g_times[1][5], g_times[0][0] / g_times[1][0],
                g_times[0][1] / g_times[1][1]);
    std::printf("\nnew objects, our driver (wall / CPU; the first side named ran first); goals: save %.2f, load %.2f\n"
                "                              save: mapper        raw  ratio      load: mapper        raw  ratio\n",
                kSaveGoal, kLoadGoal);
    for (size_t size = 0; size < std::size(kSizes); ++size)
        for (int pass = 0; pass < kPasses; ++pass) {
            const Timing *t = g_passes[size][pass];
            if (t[1].wall == 0)
                continue;
            const char *first = pass % 2 == 0 ? "mapper" : "raw   ";
            std::printf("%7d rows, pass %d, %s wall %9.1f ms %8.1f ms %5.2f %12.1f ms %8.1f ms %5.2f\n", kSizes[size],
                        pass + 1, first, t[0].wall * 1000, t[1].wall * 1000, t[0].wall / t[1].wall, t[2].wall * 1000,
                        t[3].wall * 1000, t[2].wall / t[3].wall);
            std::printf("                               cpu  %9.1f ms %8.1f ms %5.2f %12.1f ms %8.1f ms %5.2f\n",
                        t[0].cpu * 1000, t[1].cpu * 1000, t[0].cpu / t[1].cpu, t[2].cpu * 1000, t[3].cpu * 1000,
                        t[2].cpu / t[3].cpu);
        }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    };
    std::printf("\nload / raw select, median of each pass's load and %d repeats a pass (alternating order)\n",
                kLoadRepeats);
    for (size_t size = 0; size < std::size(kSizes); ++size) {
        const std::vector<double> *r = g_loadRatios[size];
        if (r[0].empty())
            continue;
        std::printf("%7d rows: wall %.2f (worst %.2f), cpu %.2f (worst %.2f), of %d loads each side; goal %.2f, cpu %s\n",
                    kSizes[size], median(r[0]), *std::max_element(r[0].begin(), r[0].end()), median(r[1]),
                    *std::max_element(r[1].begin(), r[1].end()), int(r[0].size()), kLoadGoal,
                    verdict(median(r[1]), kLoadGoal));
    }
    // The save's ratio per size: the median of its passes.
    std::printf("\nsave / raw insert, median of the passes\n");
    for (size_t size = 0; size < std::size(kSizes); ++size) {
        std::vector<double> wall, cpu;
        for (int pass = 0; pass < kPasses; ++pass) {
            const Timing *t = g_passes[size][pass];
            if (t[1].wall == 0)
                continue;
            wall.push_back(t[0].wall / t[1].wall);
            cpu.push_back(t[0].cpu / t[1].cpu);
        }
        if (!wall.empty())
            std::printf("%7d rows: wall %.2f, cpu %.2f, of %d passes; goal %.2f, cpu %s\n", kSizes[size], median(wall),
                        median(cpu), int(cpu.size()), kSaveGoal, verdict(median(cpu), kSaveGoal));
    }
    const Timing *f = g_firstLoad;
    if (f[0].wall > 0 && f[1].wall > 0)
        std::printf("\nfirst %d-row load of the process (the mapper's, before the raw select of its pass)\n"
                    "           mapper        raw  ratio  goal\n"
                    "  wall %9.1f ms %7.1f ms %5.2f  %4.2f\n"
                    "  cpu  %9.1f ms %7.1f ms %5.2f  %4.2f  %s\n"
                    "  page faults %ld and %ld\n",
                    kSizes[std::size(kSizes) - 1], f[0].wall * 1000, f[1].wall * 1000, f[0].wall / f[1].wall, kLoadGoal,
                    f[0].cpu * 1000, f[1].cpu * 1000, f[0].cpu / f[1].cpu, kLoadGoal,
                    verdict(f[0].cpu / f[1].cpu, kLoadGoal), f[0].faults, f[1].faults);
    // One raw select is as exposed to a busy moment as the load: the median of all of them as well.
    if (f[0].wall > 0 && !g_bigRawSelects[1].empty()) {
        const double w = median(g_bigRawSelects[0]), c = median(g_bigRawSelects[1]);
        std::printf("  against the median of %d raw selects of the size: wall %.1f ms %.2f, cpu %.1f ms %.2f  %s\n",
                    int(g_bigRawSelects[1].size()), w * 1000, f[0].wall / w, c * 1000, f[0].cpu / c,
                    verdict(f[0].cpu / c, kLoadGoal));
    }
    delete g_rawIDs;
    counter = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("raw_counter"));
    for (TSDSession *session : g_sessions)
        delete session;
    return 0;
}

#include "bench_persistence.moc"
