// The grid over a 100,000-row, 12-column model. Targets: the first screen
// within 200 ms of attaching the model; footer sums, grouping and layout
// restore on rows just reloaded (the model's values read first) as fast as
// the grid's first version was: 3.5 ms, 50 ms and 19 ms; 10,000 rows added
// one at a time to a sorted, grouped grid in under 1 s (each insert is
// followed row by row, never by a rebuild), and in under 2 s while the grid
// is on screen and painted after each of them. The cases on a warm cache
// (the same settings made anew over values read before) are printed too,
// without a goal: they show what the cache saves. Each figure is printed
// beside its goal, judged on the median CPU time (the machine is shared).
#include "bench_measure.h"
#include "grid_layout.h"
#include "grid_view.h"
#include "mem_table_model.h"
#include <QApplication>
#include <QDate>
#include <QImage>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>

namespace {
constexpr int kRows = 100000;

const MemTable &bigTable()
{
    static const MemTable table = [] {
        MemTable t({{QStringLiteral("ID"), FieldType::LargeInt, 0, true},
                    {QStringLiteral("NAME"), FieldType::String, 60, false},
                    {QStringLiteral("ORG"), FieldType::String, 60, false},
                    {QStringLiteral("SUMMA"), FieldType::Currency, 0, false},
                    {QStringLiteral("QTY"), FieldType::Integer, 0, false},
                    {QStringLiteral("DAT"), FieldType::Date, 0, false},
                    {QStringLiteral("NDS"), FieldType::Currency, 0, false},
                    {QStringLiteral("KOD"), FieldType::String, 20, false},
                    {QStringLiteral("STATUS"), FieldType::Integer, 0, false},
                    {QStringLiteral("CITY"), FieldType::String, 40, false},
                    {QStringLiteral("NOTE"), FieldType::String, 200, false},
                    {QStringLiteral("TOTAL"), FieldType::Float, 0, false}});
        t.reserve(kRows);
        const QDate start(2020, 1, 1);
        for (int i = 0; i < kRows; ++i) {
            const double sum = (i * 37 % 100000) / 100.0;
            t.appendRow({i + 1, QStringLiteral("Арендатор %1").arg(i * 7919 % kRows),
                         QStringLiteral("Организация %1").arg(i % 50), sum, i % 17, start.addDays(i % 1500),
                         sum * 0.2, QStringLiteral("K-%1").arg(i), i % 5, QStringLiteral("Город %1").arg(i % 20),
                         QStringLiteral("Примечание к строке %1").arg(i), sum * 1.2});
        }
        return t;
    }();
    return table;
}

MemTableModel &bigModel()
{
    static MemTableModel model(bigTable());
    return model;
}

void addColumns(GridColumnSet &set)
{
    set.beginUpdate();
    for (const DataField &f : bigTable().fields()) {
        GridColumn c;
        c.name = QStringLiteral("col") + f.name;
        c.fieldName = f.name;
        c.caption = f.name;
        c.width = 90;
        set.addColumn(c);
    }
    set.endUpdate();
}

void BM_AttachToFirstPaint(benchmark::State &state)
{
    MemTableModel &model = bigModel();
    QImage target(1200, 800, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        GridView view;
        view.resize(target.size());
        addColumns(*view.columns());
        view.columns()->setShowFooter(true);
        view.setModel(&model);
        view.render(&target);
        benchmark::DoNotOptimize(target.bits());
    }
}
BENCHMARK(BM_AttachToFirstPaint)->Unit(benchmark::kMillisecond);

void BM_ScrollPage(benchmark::State &state)
{
    GridView view;
    view.resize(1200, 800);
    addColumns(*view.columns());
    view.setModel(&bigModel());
    QImage target(view.size(), QImage::Format_ARGB32_Premultiplied);
    int row = 0;
    for (auto _ : state) {
        row = (row + view.visibleRowCapacity()) % kRows;
        view.setFocusedRow(row);
        view.render(&target);
        benchmark::DoNotOptimize(target.bits());
    }
}
BENCHMARK(BM_ScrollPage)->Unit(benchmark::kMillisecond);

// A footer sum made anew over a column read before (a warm cache).
void BM_FooterSumWarmCache(benchmark::State &state)
{
    GridColumnSet set;
    addColumns(set);
    GridDataController controller;
    controller.setColumns(&set);
    controller.setSourceModel(&bigModel());
    const QList<SummaryItem> items{{QStringLiteral("colSUMMA"), QString(), SummaryKind::Sum, QStringLiteral(",0.00")}};
    for (auto _ : state) {
        set.setFooterItems(items); // the rows stay; only the sums are made anew
        benchmark::DoNotOptimize(controller.footerValue(0));
    }
}
BENCHMARK(BM_FooterSumWarmCache)->Unit(benchmark::kMillisecond);

// The same on rows just reloaded, like for like with the first version: the
// first sum reads the column from the model.
void BM_FooterSumOnNewRows(benchmark::State &state)
{
    GridColumnSet set;
    addColumns(set);
    GridDataController controller;
    controller.setColumns(&set);
    controller.setSourceModel(&bigModel());
    const QList<SummaryItem> items{{QStringLiteral("colSUMMA"), QString(), SummaryKind::Sum, QStringLiteral(",0.00")}};
    for (auto _ : state) {
        state.PauseTiming();
        set.setFooterItems({});
        bigModel().setTable(bigTable());
        state.ResumeTiming();
        set.setFooterItems(items);
        benchmark::DoNotOptimize(controller.footerValue(0));
    }
}
BENCHMARK(BM_FooterSumOnNewRows)->Unit(benchmark::kMillisecond);

void BM_GroupByOneColumnWarmCache(benchmark::State &state)
{
    GridColumnSet set;
    addColumns(set);
    set.addSummaryGroup({{}, {{QStringLiteral("colSUMMA"), QString(), SummaryKind::Sum, {}}}});
    GridDataController controller;
    controller.setColumns(&set);
    controller.setSourceModel(&bigModel());
    const int org = set.indexOf(QStringLiteral("colORG"));
    for (auto _ : state) {
        set.setGroupIndex(org, 0);
        benchmark::DoNotOptimize(controller.visibleRowCount());
        state.PauseTiming();
        set.setGroupIndex(org, -1);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GroupByOneColumnWarmCache)->Unit(benchmark::kMillisecond);

void BM_GroupByOneColumnOnNewRows(benchmark::State &state)
{
    GridColumnSet set;
    addColumns(set);
    set.addSummaryGroup({{}, {{QStringLiteral("colSUMMA"), QString(), SummaryKind::Sum, {}}}});
    GridDataController controller;
    controller.setColumns(&set);
    controller.setSourceModel(&bigModel());
    const int org = set.indexOf(QStringLiteral("colORG"));
    for (auto _ : state) {
        state.PauseTiming();
        set.setGroupIndex(org, -1);
        bigModel().setTable(bigTable());
        state.ResumeTiming();
        set.setGroupIndex(org, 0);
        benchmark::DoNotOptimize(controller.visibleRowCount());
    }
}
BENCHMARK(BM_GroupByOneColumnOnNewRows)->Unit(benchmark::kMillisecond);

void BM_LayoutSaveRestore(benchmark::State &state)
{
    GridColumnSet set;
    addColumns(set);
    set.setWidth(1, 200);
    set.setVisible(2, false);
    set.setSortOrder(3, GridSortOrder::Descending);
    set.addFilterCondition({QStringLiteral("colCITY"), FilterOperator::Equal, QStringLiteral("Город 3"), {}});
    GridColumnSet target;
    addColumns(target);
    for (auto _ : state) {
        const QByteArray blob = gridLayoutToBlob(captureGridLayout(set));
        GridLayout layout;
        gridLayoutFromBlob(blob, layout);
        applyGridLayout(target, layout);
        benchmark::DoNotOptimize(target.count());
    }
}
BENCHMARK(BM_LayoutSaveRestore)->Unit(benchmark::kMicrosecond);

// The same with the grid attached: restoring a sorted and filtered layout
// sorts and filters the 100,000 rows by values read before (a warm cache).
void BM_LayoutRestoreWarmCache(benchmark::State &state)
{
    GridColumnSet set;
    addColumns(set);
    set.setSortOrder(3, GridSortOrder::Descending);
    set.addFilterCondition({QStringLiteral("colCITY"), FilterOperator::Equal, QStringLiteral("Город 3"), {}});
    const GridLayout sorted = captureGridLayout(set);
    GridColumnSet plainSet;
    addColumns(plainSet);
    const GridLayout plain = captureGridLayout(plainSet);
    GridColumnSet target;
    addColumns(target);
    GridDataController controller;
    controller.setColumns(&target);
    controller.setSourceModel(&bigModel());
    for (auto _ : state) {
        applyGridLayout(target, sorted, &controller);
        benchmark::DoNotOptimize(controller.dataRowCount());
        state.PauseTiming();
        applyGridLayout(target, plain, &controller);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LayoutRestoreWarmCache)->Unit(benchmark::kMillisecond);

// The same on rows just reloaded: the sorted and filtered columns are read
// from the model first.

void BM_LayoutRestoreOnNewRows(benchmark::State &state)
{
    GridColumnSet set;
    addColumns(set);
    set.setSortOrder(3, GridSortOrder::Descending);
    set.addFilterCondition({QStringLiteral("colCITY"), FilterOperator::Equal, QStringLiteral("Город 3"), {}});
    const GridLayout sorted = captureGridLayout(set);
    GridColumnSet plainSet;
    addColumns(plainSet);
    const GridLayout plain = captureGridLayout(plainSet);
    GridColumnSet target;
    addColumns(target);
    GridDataController controller;
    controller.setColumns(&target);
    controller.setSourceModel(&bigModel());
    for (auto _ : state) {
        state.PauseTiming();
        applyGridLayout(target, plain, &controller);
        bigModel().setTable(bigTable());
        state.ResumeTiming();
        applyGridLayout(target, sorted, &controller);
        benchmark::DoNotOptimize(controller.dataRowCount());
    }
}
BENCHMARK(BM_LayoutRestoreOnNewRows)->Unit(benchmark::kMillisecond);
// Rows added one by one, as a window adds the records it creates: the grid
// is grouped by organisation (two groups open), sorted by name, with a
// footer sum and group counts.
constexpr int kInserts = 10000;

void setUpInsertGrid(GridView &view, MemTableModel &model)
{
    model.setFields(bigTable().fields());
    view.resize(1200, 800);
    addColumns(*view.columns());
    GridColumnSet &set = *view.columns();
    set.beginUpdate();
    set.setShowFooter(true);
    set.addFooterItem({QStringLiteral("colSUMMA"), QString(), SummaryKind::Sum, QStringLiteral(",0.00")});
    set.addSummaryGroup({{}, {{QStringLiteral("colSUMMA"), QString(), SummaryKind::Count, {}}}});
    set.setGroupIndex(set.indexOf(QStringLiteral("colORG")), 0);
    set.setSortOrder(set.indexOf(QStringLiteral("colNAME")), GridSortOrder::Ascending);
    set.endUpdate();
    view.setModel(&model);
    // Two groups exist and are open before the inserts.
    for (int i = 0; i < 2; ++i)
        model.appendRow(bigTable().row(i).toList());
    view.controller()->expandAll();
}

void BM_SingleInsertsSortedGrouped(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        MemTableModel model;
        GridView view;
        setUpInsertGrid(view, model);
        QImage target(view.size(), QImage::Format_ARGB32_Premultiplied);
        state.ResumeTiming();
        for (int i = 2; i < kInserts + 2; ++i)
            model.appendRow(bigTable().row(i).toList());
        view.render(&target);
        benchmark::DoNotOptimize(view.controller()->footerValue(0));
        state.PauseTiming();
        if (view.controller()->dataRowCount() != kInserts + 2)
            state.SkipWithError("rows lost");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SingleInsertsSortedGrouped)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same grid on screen: the event loop runs after each insert, so the
// grid paints what changed before the next row comes.
void BM_SingleInsertsShown(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        MemTableModel model;
        GridView view;
        setUpInsertGrid(view, model);
        view.show();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        for (int i = 2; i < kInserts + 2; ++i) {
            model.appendRow(bigTable().row(i).toList());
            QCoreApplication::processEvents();
        }
        state.PauseTiming();
        if (view.controller()->dataRowCount() != kInserts + 2)
            state.SkipWithError("rows lost");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SingleInsertsShown)->Unit(benchmark::kMillisecond)->Iterations(1);

// The goals of the cases that have one, in the unit each case reports.
const std::map<std::string, double> &goals()
{
    static const std::map<std::string, double> g{
        {"BM_AttachToFirstPaint", 200},       {"BM_FooterSumOnNewRows", 3.5},
        {"BM_GroupByOneColumnOnNewRows", 50}, {"BM_LayoutRestoreOnNewRows", 19},
        {"BM_SingleInsertsSortedGrouped", 1000}, {"BM_SingleInsertsShown", 2000}};
    return g;
}

// The console's lines, then per case the CPU time of its runs (min /
// median / max; --benchmark_repetitions=N for several) beside its goal,
// and the ratio of the median to it.
class GoalReporter : public benchmark::ConsoleReporter
{
public:
    // Colours only on a terminal, so that the lines can be searched.
    GoalReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        std::map<std::string, std::vector<double>> cpu, wall;
        std::map<std::string, const char *> units;
        for (const Run &run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            const std::string name = run.run_name.str();
            cpu[name].push_back(run.GetAdjustedCPUTime());
            wall[name].push_back(run.GetAdjustedRealTime());
            units[name] = benchmark::GetTimeUnitString(run.time_unit);
        }
        for (const auto &[name, times] : cpu) {
            const double median = benchm::median(times);
            std::printf("  %s: CPU %.3f / %.3f / %.3f %s (min / median / max of %zu), wall median %.3f", name.c_str(),
                        benchm::best(times), median, benchm::worst(times), units[name], times.size(),
                        benchm::median(wall[name]));
            const auto goal = goals().find(name.substr(0, name.find('/')));
            if (goal == goals().end())
                std::printf("; no goal\n");
            else
                std::printf("; goal %.1f, ratio %.2f: %s\n", goal->second, median / goal->second,
                            median <= goal->second ? "met" : "MISSED");
        }
        std::fflush(stdout);
    }
};
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bigModel(); // the data are made once, outside the measurements
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
