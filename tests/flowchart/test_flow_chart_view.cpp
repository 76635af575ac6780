// The control as the user meets it: hit tests at viewport positions, clicks,
// drags and the Delete key delivered through the event loop.
#include "flow_chart_sample.h"
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// A chart of 600 by 500 pixels holding the sample scheme, already on screen, so that mouse and key
// events reach it as they would from a user.
struct ShownChart {
    TFlowChart chart;
    ShownChart()
    {
        chart.resize(600, 500);
        fillSampleChart(chart);
        chart.show();
        // EXPECT and not ASSERT, because a fatal assertion returns from the function and cannot be
        // used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&chart));
    }
    // Turns chart coordinates into a viewport position at the current zoom and scroll offset.
    // Tests work it out afresh for each event, since a stored position goes stale once either
    // changes.
    QPoint at(qreal x, qreal y) const { return chart.ViewportPoint(QPointF(x, y)); }
    // Mouse events go to the viewport, as the scroll area receives them there. Key events are sent
    // to the chart itself.
    QWidget *viewport() const { return chart.viewport(); }
};
} // namespace

TEST(FlowChartView, HitTestTellsWhatLiesAtAPosition)
{
    ShownChart s;
    TFlowChart &chart = s.chart;
    TFlowChartObject *a = chart.Object(0);
    TFlowChartConnection *ab = chart.Connection(0);
    struct Case {
        const char *name;
        QPointF at;
        TFcHitTest expected;
    };
    // A's bottom middle (80,80) leads down to B's top middle (80,200); the
    // label sits half way.
    const QList<Case> cases{
        {"nowhere", {500, 450}, htNowhere},
        {"inside an object", {40, 50}, htOnObject},
        {"just outside an object", {50, 83}, htByObject},
        {"on a connection", {80, 110}, htOnConnection},
        {"on a connection's label", {80, 140}, htOnConnection | htOnConLabel},
        {"on a source arrow", {80, 88}, htOnConnection | htOnArrowSrc},
    };
    // Both sides become plain numbers because several expected values are combinations of flags,
    // and the whole set has to match.
    for (const Case &c : cases)
        EXPECT_EQ(int(chart.GetHitTestAt(s.at(c.at.x(), c.at.y()))), int(c.expected)) << c.name;
    EXPECT_EQ(chart.GetObjectAt(s.at(40, 50)), a);
    EXPECT_EQ(chart.GetConnectionAt(s.at(80, 110)), ab);
    // This is the bend of B->A, where a connection runs but no object lies.
    EXPECT_EQ(chart.GetObjectAt(s.at(200, 150)), nullptr);

    // Selection points show only on selected items: a corner of A, a point of a connection.
    EXPECT_FALSE(chart.GetHitTestAt(s.at(20, 20)) & htOnSelPoint);
    chart.Select(a);
    EXPECT_TRUE(chart.GetHitTestAt(s.at(20, 20)) & htOnSelPoint);
    chart.Select(chart.Connection(1));
    EXPECT_TRUE(chart.GetHitTestAt(s.at(200, 150)) & htOnSelPoint);

    // At 200 % the same chart point lies at twice the pixels and still hits.
    chart.SetZoom(200);
    // Chart point (40,50) becomes (80,100) at 200 %, less whatever the scroll bars have moved.
    EXPECT_EQ(s.at(40, 50), QPoint(80, 100) - QPoint(chart.horizontalScrollBar()->value(), chart.verticalScrollBar()->value()));
    EXPECT_EQ(chart.GetObjectAt(s.at(40, 50)), a);
}

// The selection list keeps the order of the clicks, not that of the objects: A, then C, then B
// gives a, c, b. A second Shift click on C takes it out and leaves the rest in order. A plain
// click replaces the selection, and one on empty space clears it.
TEST(FlowChartView, ClicksSelectInOrderAndShiftAddsOrRemoves)
{
    ShownChart s;
    TFlowChart &chart = s.chart;
    TFlowChartObject *a = chart.Object(0), *b = chart.Object(1), *c = chart.Object(2);
    QTest::mouseClick(s.viewport(), Qt::LeftButton, {}, s.at(40, 50));
    EXPECT_EQ(chart.SelectedObjects(), QList<TFlowChartObject *>{a});
    QTest::mouseClick(s.viewport(), Qt::LeftButton, Qt::ShiftModifier, s.at(340, 140));
    QTest::mouseClick(s.viewport(), Qt::LeftButton, Qt::ShiftModifier, s.at(40, 230));
    EXPECT_EQ(chart.SelectedObjects(), (QList<TFlowChartObject *>{a, c, b}));
    QTest::mouseClick(s.viewport(), Qt::LeftButton, Qt::ShiftModifier, s.at(340, 140));
    EXPECT_EQ(chart.SelectedObjects(), (QList<TFlowChartObject *>{a, b}));
    QTest::mouseClick(s.viewport(), Qt::LeftButton, {}, s.at(80, 110));
    EXPECT_TRUE(chart.SelectedObjects().isEmpty());
    EXPECT_EQ(chart.SelectedConnections(), QList<TFlowChartConnection *>{chart.Connection(0)});
    QTest::mouseClick(s.viewport(), Qt::LeftButton, {}, s.at(500, 450));
    EXPECT_EQ(chart.SelectedConnectionCount(), 0);

    // Nothing is selected at this point, so a count of zero after the click shows that the lock
    // stopped it.
    chart.SetSelectionLocked(true);
    QTest::mouseClick(s.viewport(), Qt::LeftButton, {}, s.at(40, 50));
    EXPECT_EQ(chart.SelectedObjectCount(), 0);
}

TEST(FlowChartView, DraggingAnObjectMovesItsConnectionsAndReportsOneChange)
{
    ShownChart s;
    TFlowChart &chart = s.chart;
    TFlowChartObject *a = chart.Object(0);
    TFlowChartConnection *ab = chart.Connection(0);
    // Attached after the sample is built, so only changes made by the mouse are counted.
    QSignalSpy changes(&chart, &TFlowChart::Changed);
    QTest::mousePress(s.viewport(), Qt::LeftButton, {}, s.at(40, 50));
    QTest::mouseMove(s.viewport(), s.at(60, 60));
    QTest::mouseMove(s.viewport(), s.at(90, 80));
    QTest::mouseRelease(s.viewport(), Qt::LeftButton, {}, s.at(90, 80));
    // The pointer went from (40,50) to (90,80), that is by (50,30), so the corner moves from
    // (20,20) to (70,50). The stop at (60,60) adds nothing to the distance.
    EXPECT_EQ(a->Rect(), QRect(70, 50, 120, 60));
    EXPECT_EQ(ab->RealPoints().first(), QPointF(130, 110)); // bottom middle of the moved A
    EXPECT_EQ(changes.count(), 1);

    // A click without a move changes nothing.
    QTest::mouseClick(s.viewport(), Qt::LeftButton, {}, s.at(100, 70));
    EXPECT_EQ(changes.count(), 1);
}

TEST(FlowChartView, DeleteKeyRemovesTheSelectionWithItsConnectionsAndUnions)
{
    ShownChart s;
    TFlowChart &chart = s.chart;
    TFlowChartObject *a = chart.Object(0), *b = chart.Object(1);
    // This point lies inside B, which spans x 20 to 140 and y 200 to 260.
    QTest::mouseClick(s.viewport(), Qt::LeftButton, {}, s.at(40, 230));
    QTest::keyClick(&chart, Qt::Key_Delete);
    EXPECT_EQ(chart.ObjectCount(), 2);
    EXPECT_FALSE(chart.Objects().contains(b));
    ASSERT_EQ(chart.ConnectionCount(), 1); // only A's loose connection remains
    EXPECT_EQ(chart.Connection(0)->Destination(), nullptr);
    // A's union held B and C; only C may be left.
    EXPECT_EQ(a->UnionChildren().size(), 1);
    EXPECT_EQ(chart.SelectedObjectCount(), 0);
    // The saved scheme still loads: nothing points at the deleted object.
    TFlowChart other;
    other.LoadFromStream(chart.SaveToStream());
    EXPECT_EQ(other.ObjectCount(), 2);
}

TEST(FlowChartView, ObjectsKeepTheirOrderWhenBroughtToFrontOrSentBack)
{
    TFlowChart chart;
    fillSampleChart(chart);
    TFlowChartObject *a = chart.Object(0), *b = chart.Object(1), *c = chart.Object(2);
    a->BringToFront();
    // The list runs from back to front: a, b, c becomes b, c, a, and sending C back then gives c,
    // b, a.
    EXPECT_EQ(chart.Objects(), (QList<TFlowChartObject *>{b, c, a}));
    c->SendToBack();
    EXPECT_EQ(chart.Objects(), (QList<TFlowChartObject *>{c, b, a}));
    // An object over another is the one hit there.
    TFlowChartObject *over = chart.CreateObject(QRect(30, 30, 20, 20), fcsEllipse);
    // The new object goes to the front of the list's order and covers (40,40), which lies inside A
    // as well. Once it is sent back, A is hit at the same point.
    EXPECT_EQ(chart.GetObjectAt(chart.ViewportPoint(QPointF(40, 40))), over);
    over->SendToBack();
    EXPECT_EQ(chart.GetObjectAt(chart.ViewportPoint(QPointF(40, 40))), a);
}
