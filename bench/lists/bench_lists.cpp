// A list window over a 100,000-row, 10-column Firebird table, opened through
// its SQL script as a user opens it, against a raw QSqlQuery fetch of the
// same rows in the same run: the time to the first screen, the time until
// the whole list is loaded, their ratio to the raw fetch, and the memory the
// window holds.
#include "list_window_rounds.h"
#include "codepage.h"
#include "conventions.h"
#include "fb_database.h"
#include "fb_driver.h"
#include "form_base_cxgrid.h"
#include "form_services_ui.h"
#include "form_settings.h"
#include "forms_register.h"
#include "fw_bin.h"
#include "fw_heap.h"
#include "fw_register.h"
#include "fw_sd_session.h"
#include "grid_view.h"
#include "list_sql_model.h"
#include "refbooks_register.h"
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

namespace {

constexpr int kRows = 100000;
constexpr int kRounds = 5;
TSDSession *g_session = nullptr;
benchm::ListWindowRounds g_rounds;

class TFormBenchList : public TFormBaseCxGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormBenchList)
public:
    TFormBenchList(QWidget *AOwner, const QString &Section) : TFormBaseCxGrid(AOwner, Section) {}
};

const char *kSelect = "select id, name, note, kod, num, dat, moment, summa, qty, org_id from bench_list";

void ListWindow(benchmark::State &state)
{
    g_rounds.run(state, [] { return new TFormBenchList(nullptr, QStringLiteral("DEF")); });
}


} // namespace

BENCHMARK(ListWindow)->Iterations(kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    InitHeapSettings(); // as the program's start-up does
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitFormatSettings(); // as the program's start-up does
    QTemporaryDir dir;
    // Without a forms folder in the database the window keeps its files under the current one.
    QDir::setCurrent(dir.path());
    qputenv("VELTRA_CONFIG_DIR", dir.filePath(QStringLiteral("config")).toUtf8());
    fb::prepareEmbedded(dir.filePath(QStringLiteral("lock")));
    const QString path = dir.filePath(QStringLiteral("bench.fdb"));
    fb::createDatabase(path, QStringLiteral("SYSDBA"), QString(), QStringLiteral("WIN1251"));
    SetProgramFolder(dir.path());
    registerFrameworkModule();
    registerRefbooksModule();
    registerFormsModule();
    registerFormsUiModule();
    fb::registerDriver();
    g_session = static_cast<TSDSession *>(TSDIBObjectFactory::Instance()->CreateSession());
    g_session->Params = QStringList{QStringLiteral("USER NAME=SYSDBA"), QStringLiteral("REMOTE DATABASE=") + path};
    g_session->Connect();
    g_session->ExecDDL(QStringLiteral(
        "create table bench_list (id numeric(18,0) not null primary key, name varchar(40), note varchar(100), "
        "kod integer, num integer, dat date, moment timestamp, summa numeric(15,2), qty numeric(15,3), org_id numeric(18,0))"));
    g_session->Commit();
    {
        g_session->CheckTransaction();
        QSqlQuery q(g_session->DataConnection());
        q.prepare(QStringLiteral("insert into bench_list values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        for (int i = 1; i <= kRows; ++i) {
            q.addBindValue(qint64(i));
            q.addBindValue(QStringLiteral("Помещение %1").arg(i));
            q.addBindValue(QStringLiteral("примечание к строке %1").arg(i));
            q.addBindValue(i);
            q.addBindValue(i * 3);
            q.addBindValue(QDate(2024, 1, 1).addDays(i % 365));
            q.addBindValue(QDateTime(QDate(2024, 1, 1).addDays(i % 365), QTime(6, 0)));
            q.addBindValue(i * 1.25);
            q.addBindValue(i * 0.5);
            q.addBindValue(qint64(1000 + i % 7));
            q.exec();
        }
        g_session->Commit();
    }
    // The window's settings: its column list and its list-mode script.
    SetUseVeltraStore(true);
    const QString settings = GetFormSettingsDir(QStringLiteral("TFormBenchList"));
    QString columns;
    const char *fields[] = {"NAME", "NOTE", "KOD", "NUM", "DAT", "MOMENT", "SUMMA", "QTY", "ORG_ID", "ID"};
    for (int i = 0; i < 10; ++i)
        columns += QStringLiteral("%1\tПоле %1\t%2\t90\t\t0\t%1\n").arg(i + 1).arg(QLatin1String(fields[i]));
    VeltraStore().AddEntry(SettingsFile(settings, QStringLiteral("TFormBenchList.column")), toWin1251(columns));
    VeltraStore().AddEntry(SettingsFile(settings, QStringLiteral("0.sql")),
                           toWin1251(QStringLiteral("begin Result := '%1'; end.").arg(QLatin1String(kSelect))));

    g_rounds.Session = g_session;
    g_rounds.Select = kSelect;
    g_rounds.Columns = 10;
    g_rounds.Rows = kRows;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    g_rounds.report("rows");
    delete g_session;
    return 0;
}

#include "bench_lists.moc"
