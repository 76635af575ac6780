#pragma once
// One round of a list benchmark: a raw fetch of the list's rows, then the
// list window opened over the same rows as the program opens it, back to
// back, so that a busy moment of the machine slows both alike. Every figure
// is taken in wall time and in the process's CPU time (the embedded engine
// works in the process too): on a machine busy with other work the CPU time
// is the fairer one.
#include "bench_database.h"
#include "bench_measure.h"
#include "form_base_cxgrid.h"
#include "fw_sd_session.h"
#include "grid_view.h"
#include "list_core.h"
#include "list_sql_model.h"
#include <QApplication>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>

namespace benchm {

// Wall and CPU seconds since the moment it was made.
struct Stopwatch
{
    Clock::time_point wall0 = Clock::now();
    double cpu0 = cpuSeconds();
    double wall() const { return since(wall0); }
    double cpu() const { return cpuSeconds() - cpu0; }
};

// Tells when the grid's viewport has been painted with rows of its model:
// the first screen a user sees.
class FirstRowsPainted : public QObject
{
public:
    explicit FirstRowsPainted(GridView *Grid) : m_grid(Grid) { Grid->viewport()->installEventFilter(this); }
    bool painted() const { return m_painted; }

protected:
    bool eventFilter(QObject *, QEvent *Event) override
    {
        // The paint is over when the event loop's turn that sent it returns.
        if (Event->type() == QEvent::Paint && m_grid->model() && m_grid->model()->rowCount() > 0)
            m_painted = true;
        return false;
    }

private:
    GridView *m_grid;
    bool m_painted = false;
};

struct ListWindowRounds
{
    TSDSession *Session = nullptr;
    const char *Select = nullptr; // the list's own rows
    int Columns = 0;
    int Rows = 0;
    // The goals: the first screen, the whole list against the raw fetch, the memory the window holds.
    double FirstScreenGoalMs = 100;
    double WholeToRawGoal = 1.5;
    double ResidentGoalMb = 150;
    std::vector<double> raw, rawCpu, first, firstCpu, whole, wholeCpu, residentGrowth, heapGrowth;

    // Not inlined, so that a profiler can single out each side
    // (valgrind --toggle-collect='*rawFetch*' or '*windowOpen*').
    [[gnu::noinline]] void rawFetch()
    {
        const Stopwatch clock;
        Session->CheckTransaction();
        QSqlQuery q(Session->DataConnection());
        q.setForwardOnly(true);
        q.exec(QString::fromLatin1(Select));
        int rows = 0;
        while (q.next()) {
            for (int i = 0; i < Columns; ++i)
                benchmark::DoNotOptimize(q.value(i));
            ++rows;
        }
        raw.push_back(clock.wall());
        rawCpu.push_back(clock.cpu());
        if (rows != Rows)
            std::fprintf(stderr, "raw fetch read %d rows\n", rows);
        Session->Commit();
    }

    // The window made by Make, given its parameters and shown; the clocks run
    // from before it is made. The first screen is the grid's first paint
    // with rows, the one the user sees; nothing is painted for the clock.
    [[gnu::noinline]] void windowOpen(const std::function<TFormBaseCxGrid *()> &Make)
    {
        malloc_trim(0);
        const double rss0 = residentMb(), heap0 = heapMb();
        const Stopwatch clock;
        TParamsCxGrid params;
        params.Session = Session;
        TFormBaseCxGrid *w = Make();
        const FirstRowsPainted firstRows(w->Grid);
        w->Core.Env = [] { return TListScriptEnv(); };
        w->SetParams(&params);
        w->resize(1000, 700);
        w->show();
        while (!firstRows.painted())
            QApplication::processEvents();
        first.push_back(clock.wall());
        firstCpu.push_back(clock.cpu());
        while (!w->SqlModel->AllFetched())
            QApplication::processEvents();
        whole.push_back(clock.wall());
        wholeCpu.push_back(clock.cpu());
        if (w->SqlModel->rowCount() != Rows)
            std::fprintf(stderr, "window read %d rows\n", w->SqlModel->rowCount());
        residentGrowth.push_back(residentMb() - rss0);
        heapGrowth.push_back(heapMb() - heap0);
        w->close();
        delete w;
        Session->Commit();
    }

    void run(benchmark::State &state, const std::function<TFormBaseCxGrid *()> &Make)
    {
        for (auto _ : state) {
            rawFetch();
            windowOpen(Make);
            state.SetIterationTime(whole.back());
        }
    }

    // Round by round ratios of two figures.
    static std::vector<double> ratios(const std::vector<double> &Of, const std::vector<double> &To)
    {
        std::vector<double> r;
        for (size_t i = 0; i < Of.size() && i < To.size(); ++i)
            r.push_back(Of[i] / To[i]);
        return r;
    }

    // A figure in milliseconds (or another unit by Scale): min / median / max.
    static void line(const char *Name, const std::vector<double> &Wall, const std::vector<double> &Cpu, double Scale,
                     const char *Unit, int Decimals = 1)
    {
        const int d = Decimals;
        std::printf("%-22s wall %8.*f / %8.*f / %8.*f %s   cpu %8.*f / %8.*f / %8.*f %s\n", Name, d, best(Wall) * Scale,
                    d, median(Wall) * Scale, d, worst(Wall) * Scale, Unit, d, best(Cpu) * Scale, d,
                    median(Cpu) * Scale, d, worst(Cpu) * Scale, Unit);
    }

    // What, e.g. "rows" or "documents", names the rows in the first line.
    void report(const char *What) const
    {
        std::printf("\n%d %s, %d columns, %d rounds; min / median / max\n", Rows, What, Columns, int(whole.size()));
        line("raw QSqlQuery fetch", raw, rawCpu, 1000, "ms");
        line("window: first screen", first, firstCpu, 1000, "ms");
        line("window: whole list", whole, wholeCpu, 1000, "ms");
        const std::vector<double> wallRatio = ratios(whole, raw), cpuRatio = ratios(wholeCpu, rawCpu);
        line("whole list / raw", wallRatio, cpuRatio, 1, "x ", 2);
        std::printf("whole list / raw, round by round (wall):");
        for (double r : wallRatio)
            std::printf(" %.2f", r);
        std::printf("\n\nagainst the goals (median; figure / goal, at most 1.00 meets it)\n");
        std::printf("first screen      below %5.0f ms   wall %6.1f ms  %.2f   cpu %6.1f ms  %.2f   worst wall %.2f\n",
                    FirstScreenGoalMs, median(first) * 1000, median(first) * 1000 / FirstScreenGoalMs,
                    median(firstCpu) * 1000, median(firstCpu) * 1000 / FirstScreenGoalMs,
                    worst(first) * 1000 / FirstScreenGoalMs);
        std::printf("whole list / raw  at most %5.2f    wall %6.2f     %.2f   cpu %6.2f     %.2f   worst wall %.2f\n",
                    WholeToRawGoal, median(wallRatio), median(wallRatio) / WholeToRawGoal, median(cpuRatio),
                    median(cpuRatio) / WholeToRawGoal, worst(wallRatio) / WholeToRawGoal);
        std::printf("resident memory   below %5.0f MB   worst %6.1f MB  %.2f   (live heap %.1f MB)\n", ResidentGoalMb,
                    worst(residentGrowth), worst(residentGrowth) / ResidentGoalMb, worst(heapGrowth));
    }
};

} // namespace benchm
