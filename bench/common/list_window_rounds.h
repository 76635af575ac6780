#pragma once
// One round of a list benchmark: a raw fetch of the list's rows, then the
// list window opened over the same rows as the program opens it, back to
// back, so that a busy moment of the machine slows both alike.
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

struct ListWindowRounds
{
    TSDSession *Session = nullptr;
    const char *Select = nullptr; // the list's own rows
    int Columns = 0;
    int Rows = 0;
    std::vector<double> raw, first, whole, residentGrowth, heapGrowth;

    // Not inlined, so that a profiler can single out each side
    // (valgrind --toggle-collect='*rawFetch*' or '*windowOpen*').
    [[gnu::noinline]] double rawFetch()
    {
        const auto t0 = Clock::now();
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
        const double t = since(t0);
        if (rows != Rows)
            std::fprintf(stderr, "raw fetch read %d rows\n", rows);
        Session->Commit();
        return t;
    }

    // The window made by Make, given its parameters and shown; the clock runs
    // from before it is made. The first screen is the grid painted with its
    // first rows.
    [[gnu::noinline]] void windowOpen(const std::function<TFormBaseCxGrid *()> &Make)
    {
        malloc_trim(0);
        const double rss0 = residentMb(), heap0 = heapMb();
        const auto t0 = Clock::now();
        TParamsCxGrid params;
        params.Session = Session;
        TFormBaseCxGrid *w = Make();
        w->Core.Env = [] { return TListScriptEnv(); };
        w->SetParams(&params);
        w->resize(1000, 700);
        w->show();
        QApplication::processEvents();
        while (w->Grid->model() == nullptr || w->Grid->model()->rowCount() == 0)
            QApplication::processEvents();
        w->Grid->viewport()->grab();
        first.push_back(since(t0));
        while (!w->SqlModel->AllFetched())
            QApplication::processEvents();
        whole.push_back(since(t0));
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
            raw.push_back(rawFetch());
            windowOpen(Make);
            state.SetIterationTime(whole.back());
        }
    }

    // What, e.g. "rows" or "documents", names the rows in the first line.
    void report(const char *What) const
    {
        std::printf("\n%d %s, %d columns, best of %d rounds (worst in brackets)\n", Rows, What, Columns,
                    int(whole.size()));
        std::printf("raw QSqlQuery fetch      %8.1f ms (%.1f)\n", best(raw) * 1000, worst(raw) * 1000);
        std::printf("window: first screen     %8.1f ms (%.1f)   target below 200 ms\n", best(first) * 1000,
                    worst(first) * 1000);
        std::printf("window: whole list       %8.1f ms (%.1f)\n", best(whole) * 1000, worst(whole) * 1000);
        // Each round's window against the raw fetch of the same round.
        std::vector<double> ratios;
        std::printf("whole list / raw, round by round:");
        for (size_t i = 0; i < whole.size() && i < raw.size(); ++i) {
            ratios.push_back(whole[i] / raw[i]);
            std::printf(" %.2f", ratios.back());
        }
        std::printf("\nwhole list / raw: median %.2f (best %.2f, worst %.2f), target at most 1.5\n", median(ratios),
                    best(ratios), worst(ratios));
        std::printf("window: resident memory  %8.1f MB (worst)   target below 150 MB; live heap %.1f MB\n",
                    worst(residentGrowth), worst(heapGrowth));
    }
};

} // namespace benchm
