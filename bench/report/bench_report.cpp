// Report engine speed: preparing a 1,000-row master-detail report with groups
// and totals (target under 1 s) and exporting it to PDF (under 2 s); a
// one-page invoice prepared and exported to PDF (under 100 ms); one long
// stretching text (linear in its length: 1 million characters under 2 s).
#include "conventions.h"
#include "frx_export.h"
#include "frx_report.h"
#include "invoice_data.h"
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Times the report engine with Google Benchmark, on reports built in code and on one loaded from a
// template file. Each benchmark puts a TfrxReport together, calls prepare(), and then either reads
// prepared() for the page count or passes it to frxExportPdf, so nothing can be counted or
// exported before prepare() has run. This helper makes the text objects of the reports built in
// code: it gives each one its band as parent and does not delete it, and a nonzero format switches
// the text to right-aligned numbers with two decimals.
TfrxMemoView *memo(TfrxBand *band, const QString &text, double left, double width, int format = 0)
{
    auto *m = new TfrxMemoView(band);
    m->setName(QStringLiteral("%1_%2").arg(band->name()).arg(band->children().size()));
    m->m_text = text;
    m->m_left = left;
    m->m_width = width;
    m->m_height = 18;
    m->m_frame = frAll;
    m->m_stretchMode = TfrxMemoView::smActualHeight;
    if (format) {
        m->m_formatKind = TfrxMemoView::fkNumeric;
        m->m_format = QStringLiteral("%2.2n");
        m->m_hAlign = TfrxMemoView::haRight;
    }
    return m;
}

// Contracts of 25 tenants, 1,000 rent invoices, two lines each.
struct ContractsReport
{
    // The data sources made in the constructor keep the addresses of these two tables. Members are
    // destroyed in reverse order, so declaring the tables before the report lets them outlive it.
    // A copied or moved object would still refer to the tables of the old one.
    MemTable invoices{{{"ID", FieldType::LargeInt}, {"TENANT", FieldType::String}, {"NUM", FieldType::String},
                       {"DAT", FieldType::Date}}};
    MemTable lines{{{"PARENT_ID", FieldType::LargeInt}, {"NAME", FieldType::String}, {"SUM", FieldType::Float}}};
    TfrxReport report;

    ContractsReport()
    {
        for (int i = 1; i <= 1000; ++i) {
            // Integer division gives each tenant 40 invoices in a row: i = 40 gives 39 / 40 + 1 =
            // 1, i = 41 gives 2 and i = 1000 gives 25. The group breaks when the tenant changes,
            // so the rows must stay together by tenant.
            invoices.appendRow({i, QStringLiteral("Арендатор № %1").arg((i - 1) / 40 + 1), QStringLiteral("С-%1").arg(i),
                                QDate(2025, 1, 1).addDays(i % 365)});
            lines.appendRow({i, QStringLiteral("Арендная плата за помещение %1").arg(i % 50), 100.0 + i});
            // Every seventh invoice gets a zero amount here, but the row is still added, so the
            // count of two lines holds for all invoices.
            lines.appendRow({i, QStringLiteral("Коммунальные услуги"), 12.5 * (i % 7)});
        }
        auto master = std::make_shared<TfrxMemTableDataSource>(QStringLiteral("Invoices"), &invoices);
        auto detail = std::make_shared<TfrxMemTableDataSource>(QStringLiteral("Lines"), &lines);
        // Joins Lines.PARENT_ID to Invoices.ID. The detail gets a plain pointer, which does not
        // keep the master alive.
        detail->setMaster(master.get(), QStringLiteral("ID"), QStringLiteral("PARENT_ID"));
        report.addDataSource(master);
        report.addDataSource(detail);
        TfrxReportPage *page = report.addPage();
        memo(page->addBand(TfrxBandType::PageHeader, "PH", 24), "Реестр счетов за аренду", 0, 500);
        TfrxBand *gh = page->addBand(TfrxBandType::GroupHeader, "GH", 20);
        gh->m_condition = QStringLiteral("<Invoices.\"TENANT\">");
        memo(gh, "[Invoices.\"TENANT\"]", 0, 500);
        TfrxBand *md = page->addBand(TfrxBandType::MasterData, "MD", 18);
        md->m_dataSet = QStringLiteral("Invoices");
        memo(md, "Счет [Invoices.\"NUM\"] от [Invoices.\"DAT\"]", 20, 300);
        TfrxBand *dd = page->addBand(TfrxBandType::DetailData, "DD", 18);
        dd->m_dataSet = QStringLiteral("Lines");
        memo(dd, "[Line#]", 40, 30);
        memo(dd, "[Lines.\"NAME\"]", 70, 400);
        memo(dd, "[Lines.\"SUM\"]", 470, 100, 1);
        TfrxBand *df = page->addBand(TfrxBandType::Footer, "DF", 18);
        memo(df, "Итого по счету", 70, 400);
        // Total of one invoice: for i = 1 it is 101 + 12.5 = 113.50.
        memo(df, "[SUM(<Lines.\"SUM\">)]", 470, 100, 1);
        TfrxBand *gf = page->addBand(TfrxBandType::GroupFooter, "GF", 18);
        memo(gf, "Итого по арендатору ([COUNT(MD)] сч.)", 0, 470);
        // Here the sum names the band DD whose rows it adds up. The first tenant comes to 4,820 +
        // 1,500 = 6,320.00, and the same expression in the report summary to 638,037.50.
        memo(gf, "[SUM(<Lines.\"SUM\">, DD)]", 470, 100, 1);
        TfrxBand *rs = page->addBand(TfrxBandType::ReportSummary, "RS", 18);
        memo(rs, "Всего", 0, 470);
        memo(rs, "[SUM(<Lines.\"SUM\">, DD)]", 470, 100, 1);
        memo(page->addBand(TfrxBandType::PageFooter, "PF", 18), "Страница [Page#] из [TotalPages#]", 300, 270);
    }
};

// The tables and bands are built before the loop, so only prepare() is timed, on the same report
// each turn.
void BM_PrepareMasterDetail1000(benchmark::State &state)
{
    ContractsReport r;
    for (auto _ : state) {
        r.report.prepare();
        benchmark::DoNotOptimize(r.report.prepared().pageCount());
    }
    state.counters["pages"] = r.report.prepared().pageCount();
}
BENCHMARK(BM_PrepareMasterDetail1000)->Unit(benchmark::kMillisecond);

// Prepares once outside the timing and then writes to the same path on every turn. The file size
// is read while dir still exists, since QTemporaryDir removes its folder when destroyed.
void BM_ExportPdfMasterDetail1000(benchmark::State &state)
{
    ContractsReport r;
    r.report.prepare();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("registry.pdf"));
    for (auto _ : state)
        frxExportPdf(r.report.prepared(), file);
    state.counters["pages"] = r.report.prepared().pageCount();
    state.counters["kB"] = double(QFileInfo(file).size()) / 1024.0;
}
BENCHMARK(BM_ExportPdfMasterDetail1000)->Unit(benchmark::kMillisecond);

void BM_InvoicePrepareAndPdf(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("invoice.pdf"));
    const invoice::Tables t = invoice::tables();
    TfrxPdfOptions o;
    o.author = QStringLiteral("Tarviso");
    o.subject = QStringLiteral("Tarviso PDF export");
    for (auto _ : state) {
        // A new report each turn puts reading the template, attaching the tables and destroying
        // the report into the measured time. The tables are made once, before the loop.
        TfrxReport report;
        report.loadFromFile(QStringLiteral(VELTRA_REPORT_TEST_DIR "/invoice.fr3"));
        invoice::attach(report, t);
        report.prepare();
        frxExportPdf(report.prepared(), file, o);
    }
}
BENCHMARK(BM_InvoicePrepareAndPdf)->Unit(benchmark::kMillisecond);

// One stretching text of the given length without line breaks, of words or
// of one endless word (a pasted code or link): laying it out grows in
// proportion to its length; 6 million characters are cut at the bound of one
// text.
void BM_PrepareLongText(benchmark::State &state)
{
    const QString word = state.range(1) ? QStringLiteral("Арендатор ") : QStringLiteral("Арендатор");
    QString text;
    text.reserve(qsizetype(state.range(0)) + word.size());
    // Whole words are added, so the text may run over by less than one word: 100,000 characters
    // without blanks become 11,112 * 9 = 100,008. The reserve above has room for that.
    while (text.size() < state.range(0))
        text += word;
    TfrxReport report;
    TfrxReportPage *page = report.addPage();
    TfrxBand *band = page->addBand(TfrxBandType::MasterData, "MD", 20);
    // This band names no data set; the row count gives it its single row.
    band->m_rowCount = 1;
    TfrxMemoView *m = memo(band, text, 0, 600);
    m->m_allowExpressions = false;
    report.setLimits(0, 0);
    for (auto _ : state) {
        report.prepare();
        benchmark::DoNotOptimize(report.prepared().pageCount());
    }
    state.counters["pages"] = report.prepared().pageCount();
    // The library multiplies this value by the number of iterations and divides by the time. It is
    // the requested length, not the length of the text built.
    state.counters["chars/s"] =
        benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PrepareLongText)
    ->ArgsProduct({{100'000, 300'000, 1'000'000, 6'000'000}, {1, 0}})
    ->ArgNames({"chars", "blanks"})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Must come before QGuiApplication, which chooses its platform plugin when constructed. A
    // value already set from outside is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    InitFormatSettings(); // as the program's start-up does
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
