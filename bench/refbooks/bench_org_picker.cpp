// The counterparty picker over 100,000 organisations on Firebird: the time
// from a typed code to the organisation it names, as a lookup makes it (the
// book's window made, never shown, listing what matches the text). The
// target is 50 ms; the best and the median of the rounds are reported.
#include "conventions.h"
#include "fb_database.h"
#include "fb_driver.h"
#include "form_services_ui.h"
#include "forms_register.h"
#include "fw_bin.h"
#include "fw_register.h"
#include "fw_schema_objects.h"
#include "fw_sd_session.h"
#include "fw_sql_object3.h"
#include "refbooks_register.h"
#include "refbooks_ui_register.h"
#include "sprstd_form_org.h"
#include "sprstd_pd_currency.h"
#include "sprstd_pd_form_base_nsi.h"
#include "sys_register.h"
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Organisation ids and codes both run from 1 to kRows, and typeCode() draws its number from the
// same range, so every code it types belongs to a row.
constexpr int kRows = 100000;
constexpr double kTargetMs = 50;
TSDSession *g_session = nullptr;
// Milliseconds, one entry for each typeCode() call in call order; the benchmark loop reads the
// newest entry and main() sorts a copy.
std::vector<double> g_ms;

using Clock = std::chrono::steady_clock;

// The clock covers the parameters, the form's construction and the listing. The destructors of the
// list and the form run after the time is stored, so closing the window is not counted.
[[gnu::noinline]] void typeCode(int Round)
{
    // 7919 shares no factor with 100,000, so the codes jump about the table without repeating:
    // round 0 gives 1, round 1 gives 7920, round 13 gives 2948.
    const int n = 1 + (Round * 7919) % kRows;
    const auto t0 = Clock::now();
    TParamsCxGrid params;
    params.Session = g_session;
    params.KeyField = QStringLiteral("ID");
    params.ListMode = 9;
    params.AutoCommit = false;
    TFormOrg w(nullptr, QStringLiteral("DEF"));
    w.SetParams(&params);
    // The typed code has a small k while the rows hold a capital K, so the one expected match
    // depends on a lookup that ignores case. The list is declared after the form and is therefore
    // freed before it.
    std::unique_ptr<TPDList> found(w.CreateListByValue(9, QStringLiteral("k%1").arg(n)));
    g_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    // Round 0 types k1, which also begins K10 and K100, so a count of 1 shows the whole code was
    // matched. A null list is printed as -1.
    if (!found || found->Count() != 1)
        std::fprintf(stderr, "code k%d gave %d rows\n", n, found ? found->Count() : -1);
    g_session->Commit();
}

void OrgPickerTypedCode(benchmark::State &state)
{
    int round = 0;
    for (auto _ : state) {
        typeCode(round++);
        // SetIterationTime takes seconds while g_ms holds milliseconds: 50 ms is passed as 0.05.
        state.SetIterationTime(g_ms.back() / 1000.0);
    }
}

} // namespace

// UseManualTime makes the library report the time handed over by the loop, leaving out the form's
// destruction and the commit.
BENCHMARK(OrgPickerTypedCode)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // A platform chosen by the caller is kept. The variable has to be set before QApplication is
    // constructed, because the platform plugin is picked there.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitFormatSettings();
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    qputenv("VELTRA_CONFIG_DIR", dir.filePath(QStringLiteral("config")).toUtf8());
    fb::prepareEmbedded(dir.filePath(QStringLiteral("lock")));
    const QString path = dir.filePath(QStringLiteral("bench.fdb"));
    fb::createDatabase(path, QStringLiteral("SYSDBA"), QString(), QStringLiteral("WIN1251"));
    SetProgramFolder(dir.path());
    registerFrameworkModule();
    registerSystemObjects();
    registerRefbooksModule();
    registerFormsModule();
    registerFormsUiModule();
    registerRefbooksUiModule();
    fb::registerDriver();
    g_session = static_cast<TSDSession *>(TSDIBObjectFactory::Instance()->CreateSession());
    g_session->Params = QStringList{QStringLiteral("USER NAME=SYSDBA"), QStringLiteral("REMOTE DATABASE=") + path};
    g_session->Connect();
    // The system tables and the org table as a new installation makes them.
    for (const QString &ddl : g_session->SequencesTableDDL()) {
        // One entry may hold several statements. TakeStatement() cuts the first one off the
        // script, which is what ends the loop, and blank pieces are not executed.
        QString script = ddl;
        while (!script.trimmed().isEmpty()) {
            const QString statement = TakeStatement(script).trimmed();
            if (!statement.isEmpty())
                g_session->ExecDDL(statement);
        }
    }
    CreateSystemTables(g_session);
    g_session->Commit();
    for (const QMetaObject *c : {&TpdCurrency::staticMetaObject, &TpdFormBaseNsi::staticMetaObject,
                                 &TpdCountry::staticMetaObject, &TpdCity::staticMetaObject, &TpdOrg::staticMetaObject}) {
        QStringList statements, descriptions;
        static_cast<TSQLObject3 *>(g_session->GetDMObject(c))->SyncTable(&statements, &descriptions);
        for (QString st : statements) {
            // The first character of each entry is not passed on as SQL; it is dropped before the
            // entry is split into statements.
            st = st.mid(1);
            while (!st.trimmed().isEmpty()) {
                const QString piece = TakeStatement(st).trimmed();
                if (!piece.isEmpty())
                    g_session->ExecDDL(piece);
            }
        }
        // Firebird carries out DDL at commit, so each table exists before the next class is
        // synchronised.
        g_session->Commit();
    }
    // The indexes of the org table, as a first start makes them.
    SetSchemaFolder(QStringLiteral(VELTRA_RESOURCES_DIR) + QStringLiteral("/schema"));
    for (const TSchemaObject &o : SchemaObjects())
        if (o.Table == QStringLiteral("ORG") && !SchemaObjectExists(g_session, o))
            g_session->ExecDDL(SchemaObjectSQL(g_session->Kind(), o));
    g_session->Commit();
    {
        g_session->CheckTransaction();
        QSqlQuery q(g_session->DataConnection());
        // Prepared once and executed for every row, with values bound in the order id, name, code,
        // all in one transaction.
        q.prepare(QStringLiteral("insert into org (org_id, name, kod) values (?, ?, ?)"));
        for (int i = 1; i <= kRows; ++i) {
            q.addBindValue(qint64(i));
            q.addBindValue(QStringLiteral("ОРГАНИЗАЦИЯ %1").arg(i));
            q.addBindValue(QStringLiteral("K%1").arg(i));
            q.exec();
        }
        g_session->Commit();
    }
    // The shipped scripts, as the build packs them.
    const QString root = QStringLiteral(VELTRA_RESOURCES_DIR) + QStringLiteral("/stores/veltra");
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        QFile file(f);
        if (file.open(QIODevice::ReadOnly))
            VeltraStore().AddEntry(QDir(root).relativeFilePath(f).replace(QLatin1Char('/'), QLatin1Char('\\')),
                                   file.readAll());
    }

    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    // For 20 rounds the median is element 10 of the sorted copy, the upper of the two middle
    // values.
    std::vector<double> sorted = g_ms;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted.empty() ? 0 : sorted[sorted.size() / 2];
    std::printf("typed code to organisation: best %.1f ms, median %.1f ms (target %.0f ms): %s\n",
                sorted.empty() ? 0 : sorted.front(), median, kTargetMs, median < kTargetMs ? "met" : "MISSED");
    // The session is closed before the temporary directory goes out of scope and removes the
    // database file.
    g_session->Disconnect();
    delete g_session;
    return median < kTargetMs ? 0 : 1;
}
