// Saving and loading 10,000 objects of a 10-property class through the mapper,
// against the same rows inserted and selected with a raw prepared QSqlQuery.
#include "fb_database.h"
#include "fw_pd_list.h"
#include "fw_sd_session.h"
#include "fw_sql_object3.h"
#include <QCoreApplication>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>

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
TSDSession *g_session = nullptr;
double g_times[4] = {};  // mapper save, mapper load, raw insert, raw select (seconds)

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

void MapperSaveAndLoad(benchmark::State &state)
{
    for (auto _ : state) {
        std::unique_ptr<QSqlQuery> q(g_session->CreateQuery());
        g_session->ExecSQL(q.get(), QStringLiteral("delete from BENCH_MAPPER"), nullptr, nullptr);
        g_session->Commit();
        g_session->ReleaseQuery(q.release());
        g_times[0] = seconds([] {
            for (int i = 1; i <= kRows; ++i) {
                TpdBenchRow o(g_session);
                fill(&o, i);
                o.SetID(i);  // identifiers given, as in the raw insert
                o.DMObject()->Save(&o, true);
            }
            g_session->Commit();
        });
        g_times[1] = seconds([] {
            std::unique_ptr<TPDList> l(TPDList::CreateAll(nullptr, g_session, &TpdBenchRow::staticMetaObject));
            benchmark::DoNotOptimize(l->Count());
            if (l->Count() != kRows)
                std::fprintf(stderr, "mapper loaded %d rows\n", l->Count());
        });
        g_session->Commit();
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

void RawSaveAndLoad(benchmark::State &state)
{
    for (auto _ : state) {
        QSqlDatabase db = g_session->DataConnection();
        QSqlQuery q(db);
        q.exec(QStringLiteral("delete from BENCH_RAW"));
        db.transaction();
        g_times[2] = seconds([&] {
            q.prepare(QStringLiteral("INSERT INTO BENCH_RAW (ID,name,note,kod,num,dat,moment,summa,qty,flag,org_id) "
                                     "VALUES (:ID,:name,:note,:kod,:num,:dat,:moment,:summa,:qty,:flag,:org_id)"));
            for (int i = 1; i <= kRows; ++i) {
                q.bindValue(QStringLiteral(":ID"), qint64(i));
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
        db.transaction();
        g_times[3] = seconds([&] {
            QSqlQuery s(db);
            s.setForwardOnly(true);
            s.exec(QStringLiteral("SELECT * FROM BENCH_RAW"));
            std::vector<RawRow> rows;
            while (s.next())
                rows.push_back({s.value(1).toString(), s.value(2).toString(), s.value(3).toInt(), s.value(4).toInt(),
                                s.value(5).toDateTime(), s.value(6).toDateTime(), s.value(7).toDouble(),
                                s.value(8).toDouble(), s.value(9).toInt(), s.value(10).toLongLong()});
            benchmark::DoNotOptimize(rows.size());
        });
        db.commit();
    }
}
} // namespace

BENCHMARK(MapperSaveAndLoad)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(RawSaveAndLoad)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    fb::prepareEmbedded(dir.filePath(QStringLiteral("lock")));
    const QString path = dir.filePath(QStringLiteral("bench.fdb"));
    fb::createDatabase(path, QStringLiteral("SYSDBA"), QString(), QStringLiteral("WIN1251"));
    RegisterPDClass<TpdBenchRow>(QStringLiteral("Строка"));
    TSQLObjectFactory::Instance()->RegisterClasses<TpdBenchRow, TdmBenchRow>();
    SetProgramFolder(dir.path());
    auto *s = static_cast<TSDSession *>(TSDIBObjectFactory::Instance()->CreateSession());
    s->Params = QStringList{QStringLiteral("USER NAME=SYSDBA"), QStringLiteral("REMOTE DATABASE=") + path};
    s->Connect();
    g_session = s;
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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\n%d rows      mapper      raw    ratio\n", kRows);
    std::printf("save    %9.1f ms %7.1f ms %6.2f\n", g_times[0] * 1000, g_times[2] * 1000, g_times[0] / g_times[2]);
    std::printf("load    %9.1f ms %7.1f ms %6.2f\n", g_times[1] * 1000, g_times[3] * 1000, g_times[1] / g_times[3]);
    delete s;
    return 0;
}

#include "bench_persistence.moc"
