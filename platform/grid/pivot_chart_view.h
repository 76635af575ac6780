#pragma once
// The chart linked to a pivot grid: one group of bars per row value line and
// one bar set per column value line (and data field), as the pivot offers
// them, drawn again whenever the pivot's result changes (fields moved,
// values expanded, collapsed or filtered, the source's rows changed).
#include <QPointer>
#include <QWidget>

class PivotGridModel;
class QChart;
class QChartView;

class PivotChartView : public QWidget
{
    Q_OBJECT
public:
    explicit PivotChartView(QWidget *parent = nullptr);
    ~PivotChartView() override;

    // The pivot is not owned; null leaves the chart empty.
    void setPivot(PivotGridModel *pivot);
    PivotGridModel *pivot() const { return m_pivot; }

    QChart *chart() const;
    QChartView *chartView() const { return m_view; }

    // Draws the chart from the pivot now; changes of the pivot draw it again
    // on the next turn of the event loop, once for a burst of changes.
    void refresh();

private:
    void scheduleRefresh();

    QPointer<PivotGridModel> m_pivot;
    QChartView *m_view = nullptr;
    bool m_pending = false;
};
