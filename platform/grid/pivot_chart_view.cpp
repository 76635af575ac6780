/*
 * Keeps a bar chart in step with a pivot model. Signals of the model go through scheduleRefresh(),
 * which queues a single refresh(), while setPivot() draws at once. Drawing starts from nothing:
 * the old series and axes go, then new ones are built from chartData().
 */
#include "pivot_chart_view.h"
#include "pivot_grid.h"
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QValueAxis>
#include <QVBoxLayout>

PivotChartView::PivotChartView(QWidget *parent) : QWidget(parent)
{
    auto *chart = new QChart;
    chart->legend()->setAlignment(Qt::AlignRight);
    chart->setLocalizeNumbers(true); // the program's decimal separator on the value axis
    m_view = new QChartView(chart, this);
    m_view->setRenderHint(QPainter::Antialiasing);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
}

PivotChartView::~PivotChartView() = default;

QChart *PivotChartView::chart() const
{
    return m_view->chart();
}

void PivotChartView::setPivot(PivotGridModel *pivot)
{
    if (m_pivot == pivot)
        return;
    if (m_pivot)
        disconnect(m_pivot, nullptr, this, nullptr);
    m_pivot = pivot;
    if (m_pivot) {
        connect(m_pivot, &PivotGridModel::changed, this, &PivotChartView::scheduleRefresh);
        connect(m_pivot, &PivotGridModel::layoutChanged, this, &PivotChartView::scheduleRefresh);
        connect(m_pivot, &QObject::destroyed, this, &PivotChartView::scheduleRefresh);
    }
    refresh();
}

void PivotChartView::scheduleRefresh()
{
    if (m_pending)
        return;
    m_pending = true;
    // Reading the pivot computes it, which may signal again: drawn once later.
    QMetaObject::invokeMethod(this, &PivotChartView::refresh, Qt::QueuedConnection);
}

void PivotChartView::refresh()
{
    // Cleared before the pivot is read, so a change signalled during chartData() queues another
    // refresh instead of being dropped.
    m_pending = false;
    QChart *c = chart();
    c->removeAllSeries();
    for (QAbstractAxis *axis : c->axes())
    {
        // removeAxis() hands the axis back to the caller, so it has to be deleted here;
        // removeAllSeries() deletes the series itself.
        c->removeAxis(axis);
        delete axis;
    }
    if (!m_pivot)
        return;
    const PivotGridModel::ChartData data = m_pivot->chartData();
    if (data.series.isEmpty() || data.categories.isEmpty())
        return;
    auto *series = new QBarSeries;
    // Starting both at 0 keeps the base line of the bars in range: values 5 and 12 give 0..12, -3
    // and -8 give -8..0.
    double low = 0, high = 0;
    for (const PivotGridModel::ChartSeries &s : data.series) {
        auto *set = new QBarSet(s.name);
        for (double v : s.values) {
            set->append(v);
            low = qMin(low, v);
            high = qMax(high, v);
        }
        series->append(set);
    }
    c->addSeries(series);
    auto *categories = new QBarCategoryAxis;
    categories->append(data.categories);
    c->addAxis(categories, Qt::AlignBottom);
    series->attachAxis(categories);
    auto *values = new QValueAxis;
    // When all values are 0 the range would have no height; it becomes 0..1.
    values->setRange(low, high > low ? high : low + 1);
    values->applyNiceNumbers();
    c->addAxis(values, Qt::AlignLeft);
    series->attachAxis(values);
}
