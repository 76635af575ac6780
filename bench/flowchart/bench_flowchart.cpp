// The flow-chart control over a scheme of 1,000 objects and 1,500
// connections. Reported: loading the scheme from its stream; painting the
// viewport with the whole scheme fitted into it and at actual size (target:
// within one frame, 16 ms); dragging one object across the view with the
// mouse, each move painted as the user would see it.
#include "flow_chart.h"
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {
constexpr int kObjects = 1000;
constexpr int kConnections = 1500;
constexpr int kColumns = 40;

// A grid of objects, each joined to its right neighbour, the first ones also to the one below.
const QByteArray &schemeStream()
{
    static const QByteArray stream = [] {
        TFlowChart chart;
        for (int i = 0; i < kObjects; ++i) {
            const int col = i % kColumns, row = i / kColumns;
            TFlowChartObject *o = chart.CreateObject(QRect(20 + col * 160, 20 + row * 110, 110, 60), 1 + i % 9);
            o->SetText(QStringLiteral("Бизнес операция\r\n\r\nШаг %1").arg(i + 1));
            o->SetCustomData(QStringLiteral(";%1;;;;;;;;;;").arg(1000 + i));
        }
        int made = 0;
        for (int i = 0; i < kObjects; ++i)
            if ((i + 1) % kColumns != 0) {
                chart.CreateConnection(chart.Object(i), chart.Object(i + 1), 10, 2);
                ++made;
            }
        for (int i = 0; i + kColumns < kObjects && made < kConnections; ++i, ++made)
            chart.CreateConnection(chart.Object(i), chart.Object(i + kColumns), 14, 6)->SetText(QStringLiteral("дальше"));
        return chart.SaveToStream();
    }();
    return stream;
}

struct ShownChart {
    TFlowChart chart;
    explicit ShownChart(int zoom)
    {
        chart.resize(1600, 1000);
        chart.LoadFromStream(schemeStream());
        chart.SetZoom(zoom);
        chart.show();
        QApplication::processEvents();
    }
};

void BM_LoadScheme(benchmark::State &state)
{
    TFlowChart chart;
    for (auto _ : state)
        chart.LoadFromStream(schemeStream());
    state.counters["objects"] = chart.ObjectCount();
    state.counters["connections"] = chart.ConnectionCount();
    state.counters["stream_kb"] = schemeStream().size() / 1024.0;
}
BENCHMARK(BM_LoadScheme)->Unit(benchmark::kMillisecond);

void BM_PaintView(benchmark::State &state)
{
    ShownChart s(int(state.range(0)));
    QImage image(s.chart.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // A whole viewport paint event, as an expose delivers it.
        s.chart.viewport()->render(&image);
    }
    state.SetLabel(state.range(0) == 0 ? "whole scheme fitted" : "actual size");
}
BENCHMARK(BM_PaintView)->Arg(0)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_DragOneObject(benchmark::State &state)
{
    ShownChart s(100);
    QWidget *vp = s.chart.viewport();
    TFlowChartObject *obj = s.chart.Object(kColumns * 2 + 2);
    const QRect home = obj->Rect();
    constexpr int kMoves = 20;
    auto send = [vp](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(at), vp->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(vp, &e);
    };
    for (auto _ : state) {
        const QPoint start = s.chart.ViewportPoint(QPointF(obj->Rect().center()));
        send(QEvent::MouseButtonPress, start, Qt::LeftButton);
        for (int i = 1; i <= kMoves; ++i) {
            send(QEvent::MouseMove, start + QPoint(i * 7, i * 3), Qt::LeftButton);
            vp->repaint(); // the user sees every step
        }
        send(QEvent::MouseButtonRelease, start + QPoint(kMoves * 7, kMoves * 3), Qt::NoButton);
        state.PauseTiming();
        obj->SetRect(home);
        state.ResumeTiming();
    }
    state.counters["moves"] = kMoves;
    state.counters["connections_of_object"] = obj->ConnectionCount();
}
BENCHMARK(BM_DragOneObject)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    schemeStream(); // made once, outside the measurements
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
