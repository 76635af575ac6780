// A grouped pattern report over 100,000 rows of a Firebird table, run as a
// user runs it: in its window the user chooses the printed form's page, the
// query script and the query run, the band report is prepared over the rows
// and its first page shown in the preview, then the whole report is exported
// to PDF.
// Each round first fetches the same rows raw (QSqlQuery), back to back, so
// that a busy moment of the machine slows both alike. Reported: the time to
// the first page on screen and to the finished PDF, wall and CPU, and their
// ratio to the raw fetch; the first page should show within 1 s.
#include "bench_measure.h"
#include "codepage.h"
#include "conventions.h"
#include "fb_database.h"
#include "fb_driver.h"
#include "flow_base_report_pattern_int.h"
#include "forms_register.h"
#include "form_services_ui.h"
#include "frx_export.h"
#include "frx_preview.h"
#include "frx_report.h"
#include "fw_bin.h"
#include "fw_heap.h"
#include "fw_main_session.h"
#include "fw_register.h"
#include "fw_sd_session.h"
#include "list_sql_model.h"
#include "program_folder.h"
#include "refbooks_register.h"
#include "reports_register.h"
#include "reports_ui_register.h"
#include "ui_service.h"
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <cstdio>
#include <memory>

namespace {

constexpr int kRows = 100000;
// Row i goes to group i % 250 + 1, so the 250 groups hold 400 rows each.
constexpr int kGroups = 250;
constexpr int kRounds = 3;
TSDSession *g_session = nullptr;
// Set in main once the temporary directory exists; every round writes its PDF to this same path,
// so the size printed at the end is the last round's.
QString g_pdf;
int g_pages = 0;

// The raw fetch and the report's script both use this text, so the two sides read identical rows.
// The order by grp keeps each group's rows together, which the template's group header depends on:
// it starts a new group whenever GRP changes from one row to the next.
const char kSelect[] = "select id, grp, name, dat, amount from bench_sales order by grp, id";

// The process's CPU time (user and system) in seconds.
double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Seconds and microseconds are summed apart, then joined: 2 s + 1 s and 600000 + 700000
    // microseconds give 3 + 1.3 = 4.3.
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Times
{
    double wall = 0, cpu = 0;
};

// raw is a span of its own. The other four are all counted from one start in reportRun, so they
// are cumulative and not stage lengths: with whole at 2.0 s and pdf at 3.5 s, the export itself
// took 1.5 s.
struct Round
{
    Times raw, rows, first, whole, pdf;
};
std::vector<Round> g_rounds;

// Both clocks are read when the object is constructed. since() does not reset them, so several
// calls on one object give growing times from the same start.
struct Clocks
{
    benchm::Clock::time_point wall = benchm::Clock::now();
    double cpu = cpuSeconds();
    Times since() const { return {benchm::since(wall), cpuSeconds() - cpu}; }
};

[[gnu::noinline]] Times rawFetch()
{
    const Clocks c;
    g_session->CheckTransaction();
    QSqlQuery q(g_session->DataConnection());
    // Has to be set before exec; it lets Qt drop each row after it is read, where a scrollable
    // result may keep them all in memory.
    q.setForwardOnly(true);
    q.exec(QString::fromLatin1(kSelect));
    int rows = 0;
    while (q.next()) {
        // Reads all five columns of kSelect; DoNotOptimize keeps the compiler from discarding
        // values that nothing else uses. A column added to the select needs this bound raised too.
        for (int i = 0; i < 5; ++i)
            benchmark::DoNotOptimize(q.value(i));
        ++rows;
    }
    // The time is taken before the row check and the commit, so neither counts in the raw figure
    // that the ratios divide by.
    const Times t = c.since();
    if (rows != kRows)
        std::fprintf(stderr, "raw fetch read %d rows\n", rows);
    g_session->Commit();
    return t;
}

// The report's window, shown; the clock runs from the user's choice of the
// printed form's page until the preview has its first page painted, and on
// until the PDF file is written.
[[gnu::noinline]] void reportRun(Round &R)
{
    auto w = std::make_unique<TFormBaseReportPatternInt>(nullptr, QStringLiteral("DEF"));
    // Must equal the code in the Reports.list record that setUp stores.
    w->ReportCode = QStringLiteral("SALES");
    w->resize(1000, 800);
    w->show();
    // Handles the events that showing the window has queued, so that they do not fall inside the
    // time measured from the next line on.
    QApplication::processEvents();
    const Clocks c;
    // Both handlers are connected before the page is switched, because the run they time happens
    // inside that switch. Batches that arrive with Done false are passed over; only the end of the
    // fetch is recorded.
    QObject::connect(w->MasterDatasets.first(), &TSqlListModel::Fetched, w.get(), [&](int, bool Done) {
        if (Done)
            R.rows = c.since();
    });
    bool painted = false;
    QObject::connect(w->frPreview->preview(), &TfrxPreview::pageChanged, w.get(), [&](int page, int) {
        if (page >= 1 && !painted) {
            // repaint() paints at once, whereas update() would only queue the painting, so the
            // time read next includes drawing the page. The painted flag lets only the first
            // qualifying page change set the figure.
            w->frPreview->preview()->viewport()->repaint();
            R.first = c.since();
            painted = true;
        }
    });
    // The user chooses the printed form's page: the report runs there.
    w->PageControl->setCurrentWidget(w->TabSheetFastReport);
    // If no page change was signalled during the run, the time at which the switch returned stands
    // in, so that first is not left at zero.
    if (!painted)
        R.first = c.since();
    R.whole = c.since();
    g_pages = w->frReport->prepared().pageCount();
    // Exports the pages already prepared for the preview, so the report is not run a second time.
    frxExportPdf(w->frReport->prepared(), g_pdf);
    R.pdf = c.since();
    if (w->MasterDatasets.first()->rowCount() != kRows)
        std::fprintf(stderr, "the report read %d rows\n", w->MasterDatasets.first()->rowCount());
}

// The library is given only the wall time to the first page, in seconds as SetIterationTime
// expects; the other figures go through g_rounds to report().
void PatternReport(benchmark::State &state)
{
    for (auto _ : state) {
        Round r;
        r.raw = rawFetch();
        reportRun(r);
        g_rounds.push_back(r);
        state.SetIterationTime(r.first.wall);
    }
}

void report()
{
    std::vector<double> raw, first, pdf, firstCpu, pdfCpu, rawCpu, rows, whole;
    for (const Round &r : g_rounds) {
        rows.push_back(r.rows.wall);
        whole.push_back(r.whole.wall);
        raw.push_back(r.raw.wall);
        first.push_back(r.first.wall);
        pdf.push_back(r.pdf.wall);
        rawCpu.push_back(r.raw.cpu);
        firstCpu.push_back(r.first.cpu);
        pdfCpu.push_back(r.pdf.cpu);
    }
    // Each column's median is taken by itself, so figures on one printed line may come from
    // different rounds, and a ratio is one median over another: raw times of 0.20, 0.25 and 0.40
    // with first pages at 0.5, 0.6 and 0.9 give 0.6 / 0.25 = 2.4.
    const double rawM = benchm::median(raw);
    std::printf("\nGrouped pattern report, %d rows in %d groups (median of %d rounds; wall / CPU seconds):\n", kRows,
                kGroups, int(g_rounds.size()));
    std::printf("  raw fetch of the rows        %7.3f / %7.3f\n", rawM, benchm::median(rawCpu));
    std::printf("  the report's rows read       %7.3f\n", benchm::median(rows));
    std::printf("  first page in the preview    %7.3f / %7.3f   %.1fx the raw fetch (target: under 1 s)\n",
                benchm::median(first), benchm::median(firstCpu), benchm::median(first) / rawM);
    std::printf("  every page prepared          %7.3f   (%d pages)\n", benchm::median(whole), g_pages);
    // The file size is read here, so report() has to run while the temporary directory still
    // exists. The division is whole-number: 2047 bytes print as 1 KB.
    std::printf("  finished PDF                 %7.3f / %7.3f   %.1fx the raw fetch, %lld KB\n", benchm::median(pdf),
                benchm::median(pdfCpu), benchm::median(pdf) / rawM, QFileInfo(g_pdf).size() / 1024);
    std::printf("  best round: first page %.3f s, PDF %.3f s\n", benchm::best(first), benchm::best(pdf));
}

// Expects the database at Path to exist and the Firebird driver to be registered already, since it
// connects straight away.
void setUp(const QString &Path, const QTemporaryDir &Dir)
{
    registerFrameworkModule();
    registerRefbooksModule();
    registerFormsModule();
    registerFormsUiModule();
    registerReportsModule();
    registerReportsUiModule();
    g_session = static_cast<TSDSession *>(TSDIBObjectFactory::Instance()->CreateSession());
    g_session->Params = QStringList{QStringLiteral("USER NAME=SYSDBA"), QStringLiteral("REMOTE DATABASE=") + Path};
    g_session->UserName = QStringLiteral("bench");
    g_session->Connect();
    // reportRun hands its window no session of its own, so this is set before any window is made.
    SetMainSession(g_session);
    g_session->ExecDDL(QStringLiteral("create table bench_sales (id numeric(18,0) not null primary key, "
                                      "grp varchar(40), name varchar(60), dat date, amount numeric(15,2))"));
    // Firebird needs a new table committed before statements can use it, so this commit has to
    // precede the insert's prepare.
    g_session->Commit();
    g_session->CheckTransaction();
    QSqlQuery q(g_session->DataConnection());
    q.prepare(QStringLiteral("insert into bench_sales values (?, ?, ?, ?, ?)"));
    for (int i = 1; i <= kRows; ++i) {
        q.addBindValue(qint64(i));
        // Padded to three digits so that sorting by text matches sorting by number: row 1 gets
        // 002, row 249 gets 250 and row 250 gets 001.
        q.addBindValue(QStringLiteral("Арендатор %1").arg(i % kGroups + 1, 3, 10, QLatin1Char('0')));
        q.addBindValue(QStringLiteral("Счет № %1 за аренду помещения").arg(i));
        q.addBindValue(QDate(2024, 1, 1).addDays(i % 365));
        // Amounts run from 100.00 to 1348.75 (999 * 1.25 + 100), in steps that fit the column's
        // two decimals exactly.
        q.addBindValue(100.0 + (i % 1000) * 1.25);
        q.exec();
    }
    g_session->Commit();
    // The report's record, query script and template in the packed store.
    SetUseVeltraStore(true);
    // The record's Bench and Sales recur in the paths of the two entries below, and its SALES in
    // reportRun; change them together.
    VeltraStore().AddEntry(QStringLiteral("Reports.list"),
                           toWin1251(QStringLiteral("1\tSales\tПродажи\t\t1\t1\t\tBench\t0\tSALES\t\t1\t0\t0\t0\t0\t1\t\t0\r\n")));
    // The select is pasted between single quotes in the script, so a quote inside kSelect would
    // end the script's string early.
    VeltraStore().AddEntry(QStringLiteral("Bench\\Sales\\Sales.sqlib"),
                           toWin1251(QStringLiteral("begin Result := '%1'; end.").arg(QLatin1String(kSelect))));
    // Stored as UTF-8, as its XML header declares, unlike the two Windows-1251 entries above.
    // Field names are in upper case because Firebird reports unquoted column names that way. The
    // four column widths, 90 + 400 + 90 + 119, fill the band's 699. The raw literal ends at the
    // first closing parenthesis directly followed by a double quote, so the template must not
    // contain that pair.
    VeltraStore().AddEntry(QStringLiteral("Bench\\Sales\\Sales.fr3"), QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>
<TfrxReport Version="1" Title="Продажи">
  <TfrxReportPage Name="Page1" LeftMargin="15" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TfrxBand Name="PH" BandType="PageHeader" Top="0" Height="44" Width="699">
      <TfrxMemoView Name="T" Left="0" Top="0" Width="699" Height="24" FontSize="14" FontStyle="1" HAlign="2" Text="Счета арендаторов"/>
      <TfrxMemoView Name="H1" Left="0" Top="26" Width="90" Height="18" Frame="15" FontStyle="1" Text="Номер"/>
      <TfrxMemoView Name="H2" Left="90" Top="26" Width="400" Height="18" Frame="15" FontStyle="1" Text="Счет"/>
      <TfrxMemoView Name="H3" Left="490" Top="26" Width="90" Height="18" Frame="15" FontStyle="1" Text="Дата"/>
      <TfrxMemoView Name="H4" Left="580" Top="26" Width="119" Height="18" Frame="15" FontStyle="1" Text="Сумма"/>
    </TfrxBand>
    <TfrxBand Name="GH" BandType="GroupHeader" Top="60" Height="20" Width="699" Condition="&lt;SQLDataset.&quot;GRP&quot;&gt;">
      <TfrxMemoView Name="G" Left="0" Top="0" Width="699" Height="20" FontSize="10" FontStyle="1" Text="[SQLDataset.&quot;GRP&quot;]"/>
    </TfrxBand>
    <TfrxBand Name="MD" BandType="MasterData" Top="90" Height="18" Width="699" DataSet="SQLDataset">
      <TfrxMemoView Name="C1" Left="0" Top="0" Width="90" Height="18" Frame="15" Text="[SQLDataset.&quot;ID&quot;]"/>
      <TfrxMemoView Name="C2" Left="90" Top="0" Width="400" Height="18" Frame="15" Text="[SQLDataset.&quot;NAME&quot;]"/>
      <TfrxMemoView Name="C3" Left="490" Top="0" Width="90" Height="18" Frame="15" HAlign="2" Text="[SQLDataset.&quot;DAT&quot;]"/>
      <TfrxMemoView Name="C4" Left="580" Top="0" Width="119" Height="18" Frame="15" HAlign="1" DisplayFormatKind="1" DisplayFormat="%2.2n" Text="[SQLDataset.&quot;AMOUNT&quot;]"/>
    </TfrxBand>
    <TfrxBand Name="GF" BandType="GroupFooter" Top="120" Height="20" Width="699">
      <TfrxMemoView Name="GS" Left="0" Top="0" Width="699" Height="20" FontStyle="1" HAlign="1" Text="Итого по арендатору: [FormatFloat('# ##0.00', SUM(&lt;SQLDataset.&quot;AMOUNT&quot;&gt;, MD))]"/>
    </TfrxBand>
    <TfrxBand Name="RS" BandType="ReportSummary" Top="150" Height="20" Width="699">
      <TfrxMemoView Name="RT" Left="0" Top="0" Width="699" Height="20" FontStyle="1" HAlign="1" Text="Всего: [FormatFloat('# ##0.00', SUM(&lt;SQLDataset.&quot;AMOUNT&quot;&gt;, MD))]"/>
    </TfrxBand>
    <TfrxBand Name="PF" BandType="PageFooter" Top="180" Height="18" Width="699">
      <TfrxMemoView Name="P" Left="499" Top="0" Width="200" Height="18" HAlign="1" Text="Страница [Page#] из [TotalPages#]"/>
    </TfrxBand>
  </TfrxReportPage>
</TfrxReport>
)"));
    Q_UNUSED(Dir);
}

} // namespace

// The fixed count makes one run of the function yield exactly kRounds entries for the medians.
BENCHMARK(PatternReport)->Iterations(kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    InitHeapSettings();
    // Has to come before QApplication, which picks its platform plugin when constructed; a value
    // the caller has set is kept.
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
    fb::registerDriver();
    setUp(path, dir);
    g_pdf = dir.filePath(QStringLiteral("sales.pdf"));
    // Nobody at the keyboard: messages go to the console.
    ScriptedUi ui;
    ui.console = true;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    report();
    for (const QString &m : ui.messages())
        std::fprintf(stderr, "message: %s\n", qPrintable(m));
    // Closes the session before dir goes out of scope and removes the directory that holds the
    // database file.
    delete g_session;
    return 0;
}
