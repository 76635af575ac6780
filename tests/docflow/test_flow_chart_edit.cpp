// The scheme editor driven as a user drives it: menu actions, keys, and the
// mouse on the scheme's viewport.
#include "chart_test_helpers.h"
#include "error_of.h"
#include "flow_chart_edit.h"
#include "flow_chart_edit_object.h"
#include "ui_service.h"
#include <QFile>
#include <QMenu>
#include <QAction>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using chartfx::WhenModal;

namespace {
// An editor on screen together with its chart, plus helpers that turn chart coordinates into mouse
// input. The chart belongs to the editor, and editor must stay declared before chart, because
// members are initialised in the order of declaration.
struct ShownEditor {
    TFChartEditor2 editor;
    TFlowChart *chart = editor.Chart();
    explicit ShownEditor(bool withScheme = true)
    {
        // As the pattern dialog hands it over: one load.
        if (withScheme) {
            // The scheme is built in a separate chart and handed over as bytes. Creating the
            // objects in the editor's own chart would store a snapshot for each change, and tests
            // that expect a count of 1 at the start would fail.
            TFlowChart scheme;
            chartfx::fillScheme(scheme);
            chart->LoadFromStream(scheme.SaveToStream());
        }
        editor.show();
        // Mouse and key events are sent only after the window is really on screen.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&editor));
    }
    // Looks an action up by its full menu text, ampersand included. A wrong text is named in the
    // failure message.
    QAction *action(const char *text) const
    {
        QAction *a = editor.Action(QString::fromUtf8(text));
        EXPECT_NE(a, nullptr) << text;
        return a;
    }
    QWidget *viewport() const { return chart->viewport(); }
    // Takes chart coordinates and gives viewport pixels for the current zoom and scroll position.
    // It has to be called again after a zoom change, as an older result would point elsewhere.
    QPoint at(int x, int y) const { return chart->ViewportPoint(QPointF(x, y)); }
    // Both points are viewport pixels, as returned by at(). The move goes through the midpoint, so
    // the chart sees the mouse travel before it arrives. The modifiers go with the press and the
    // release.
    void drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = {})
    {
        QTest::mousePress(viewport(), Qt::LeftButton, mods, from);
        QTest::mouseMove(viewport(), (from + to) / 2);
        QTest::mouseMove(viewport(), to);
        QTest::mouseRelease(viewport(), Qt::LeftButton, mods, to);
    }
};
} // namespace

TEST(FlowChartEditor, UndoKeepsTheLastThirtySnapshotsAndStopsAtTheOldest)
{
    ShownEditor e(false);
    TUndoManager &undo = e.editor.UndoManager();
    EXPECT_EQ(undo.GetCount(), 1); // the opening state
    EXPECT_FALSE(e.action("&Undo")->isEnabled());
    // Each creation stores one snapshot, which makes 36 with the opening state. Keeping the last
    // 30 drops the states with 0 to 5 objects and leaves those with 6 to 35.
    for (int i = 0; i < 35; ++i)
        e.chart->CreateObject(QRect(10 + i * 3, 10, 40, 30), fcsRectangle);
    EXPECT_EQ(undo.GetCount(), 30);
    EXPECT_TRUE(e.action("&Undo")->isEnabled());
    // Undo removes the newest snapshot and returns to the one before it, so 29 steps use up 30
    // snapshots down to the last. That one is the current state and cannot be undone.
    for (int i = 0; i < 29; ++i)
        QTest::keyClick(&e.editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(undo.GetCount(), 1);
    // 36 states were stored; the oldest kept one holds six objects.
    EXPECT_EQ(e.chart->ObjectCount(), 6);
    EXPECT_FALSE(e.action("&Undo")->isEnabled());
    // Neither the disabled action nor a direct call may go past the oldest snapshot.
    e.action("&Undo")->trigger();
    undo.Undo();
    EXPECT_EQ(e.chart->ObjectCount(), 6);
    EXPECT_EQ(undo.GetCount(), 1);

    TUndoManager capped;
    // A capacity above the limit is cut down to 200 and not refused.
    capped.SetCapacity(500);
    EXPECT_EQ(capped.GetCapacity(), 200);
}

TEST(FlowChartEditor, AChangeThatLeavesTheSameBytesStoresNoSnapshot)
{
    ShownEditor e;
    TUndoManager &undo = e.editor.UndoManager();
    EXPECT_EQ(undo.GetCount(), 1);
    // The last object brought to the front, the current shape chosen again.
    e.chart->Select(e.chart->Object(2));
    // Object 2 is already the frontmost and already a diamond, so both commands run but leave the
    // saved bytes equal to the last snapshot.
    e.action("Bring To &Front")->trigger();
    e.editor.ChooseShapeStyle(fcsDiamond);
    EXPECT_EQ(undo.GetCount(), 1);
    EXPECT_EQ(undo.Last(), e.chart->SaveToStream());
    // A real change is stored once, though it sets several properties.
    e.editor.ChooseTextLayout(0);
    EXPECT_EQ(undo.GetCount(), 2);
    EXPECT_EQ(e.chart->Object(2)->HorzTextPos(), 0);
    EXPECT_EQ(e.chart->Object(2)->VertTextPos(), 0);
}

TEST(FlowChartEditor, PastingTwiceGivesTwoCopiesOffsetByFiveAndLeavesUncopiedEndsFree)
{
    ShownEditor e;
    TFlowChartObject *a = e.chart->Object(0), *b = e.chart->Object(1);
    TFlowChartConnection *ab = e.chart->Connection(0);
    // Gives the copy some binding data to carry over, which is compared after the paste.
    a->SetCustomData(QStringLiteral(";101;;;;;;;;;;"));
    e.chart->Select(a);
    e.chart->Select(ab); // B stays behind
    EXPECT_FALSE(e.action("&Paste")->isEnabled());
    e.action("&Copy")->trigger();
    EXPECT_EQ(e.editor.BufferCount(), 2);
    EXPECT_TRUE(e.action("&Paste")->isEnabled());
    // The point where the connection meets B. B is not copied, so the pasted connection cannot be
    // linked there and should end freely at this place, moved by the same offset as the object.
    const QPointF bEnd = b->LinkedPoint(6);
    const int snapshots = e.editor.UndoManager().GetCount();
    for (int round = 0; round < 2; ++round) {
        e.action("&Paste")->trigger();
        // The scheme starts with three objects, so the first round gives 4 and the second 5.
        ASSERT_EQ(e.chart->ObjectCount(), 4 + round);
        TFlowChartObject *copy = e.chart->Objects().last();
        // Both rounds expect the same place, because the offset is counted from the copied
        // original and does not add up from paste to paste.
        EXPECT_EQ(copy->Rect(), a->Rect().translated(5, 5));
        EXPECT_EQ(copy->CustomData(), a->CustomData());
        EXPECT_EQ(copy->Text(), QStringLiteral("A"));
        TFlowChartConnection *con = e.chart->Connections().last();
        EXPECT_EQ(con->Source(), copy);
        EXPECT_EQ(con->SourcePoint(), 14);
        EXPECT_EQ(con->Destination(), nullptr);
        // The free end is kept as the single point of the connection, in place of the missing
        // destination.
        ASSERT_EQ(con->PointCount(), 1);
        EXPECT_EQ(QPointF(con->Point(0)), bEnd + QPointF(5, 5));
        // The paste moves the selection to the new items, which is what the cut below then takes.
        EXPECT_EQ(e.chart->SelectedObjects(), QList<TFlowChartObject *>{copy});
        EXPECT_EQ(e.chart->SelectedConnections(), QList<TFlowChartConnection *>{con});
        EXPECT_EQ(e.editor.UndoManager().GetCount(), snapshots + round + 1); // one snapshot a paste
    }
    // Cut through its keys: the pasted copy goes, the buffer takes it.
    QTest::keyClick(e.chart, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(e.chart->ObjectCount(), 4);
    EXPECT_EQ(e.editor.BufferCount(), 2);
}

TEST(FlowChartEditor, ZoomStopsAt490And20)
{
    ShownEditor e;
    QAction *in = e.action("Zoom &In"), *out = e.action("Zoom &Out");
    // Limits the loops, so that an action which never gets disabled fails the test and does not
    // hang it. The count runs on from the first loop into the second, hence the higher limit
    // there.
    int guard = 0;
    while (in->isEnabled() && ++guard < 100)
        in->trigger();
    EXPECT_EQ(e.chart->Zoom(), 490);
    // A further trigger at the limit must change nothing. The same is checked at the lower end.
    in->trigger();
    EXPECT_EQ(e.chart->Zoom(), 490);
    while (out->isEnabled() && ++guard < 200)
        out->trigger();
    EXPECT_EQ(e.chart->Zoom(), 20);
    out->trigger();
    EXPECT_EQ(e.chart->Zoom(), 20);
    e.action("&Actual Size")->trigger();
    EXPECT_EQ(e.chart->Zoom(), 100);
    EXPECT_FALSE(e.action("&Actual Size")->isEnabled());

    // Zoom mode: a click zooms in, with Alt out, and selects nothing.
    QTest::mouseClick(e.editor.ZoomButton(), Qt::LeftButton);
    // The click point is worked out anew each time because the zoom has changed in between. The
    // steps are 100 to 110, then with Alt 110 to 100 and 100 to 90.
    QTest::mouseClick(e.viewport(), Qt::LeftButton, {}, e.at(40, 40));
    EXPECT_EQ(e.chart->Zoom(), 110);
    QTest::mouseClick(e.viewport(), Qt::LeftButton, Qt::AltModifier, e.at(40, 40));
    QTest::mouseClick(e.viewport(), Qt::LeftButton, Qt::AltModifier, e.at(40, 40));
    EXPECT_EQ(e.chart->Zoom(), 90);
    EXPECT_EQ(e.chart->SelectedObjectCount(), 0);

    // Fit: zoom 0, the zoom commands off; switched off it restores 100.
    QTest::mouseClick(e.editor.FitButton(), Qt::LeftButton);
    EXPECT_EQ(e.chart->Zoom(), 0);
    EXPECT_TRUE(e.action("&Fit")->isChecked());
    EXPECT_FALSE(in->isEnabled());
    EXPECT_FALSE(e.editor.ZoomButton()->isEnabled());
    e.action("&Fit")->trigger();
    EXPECT_EQ(e.chart->Zoom(), 100);
    EXPECT_FALSE(e.editor.FitButton()->isChecked());
}

TEST(FlowChartEditor, DrawingObjectsAndConnectionsWithTheMouse)
{
    ShownEditor e;
    // A drag too short creates nothing, and the button is released.
    QTest::mouseClick(e.editor.ObjectButton(), Qt::LeftButton);
    // This drag is 5 wide and 40 high: one side that is too small is enough to refuse the object.
    e.drag(e.at(200, 300), e.at(205, 340));
    EXPECT_EQ(e.chart->ObjectCount(), 3);
    EXPECT_FALSE(e.editor.ObjectButton()->isChecked());

    // At 200 % the object lands in chart coordinates.
    e.chart->SetZoom(200);
    QTest::mouseClick(e.editor.ObjectButton(), Qt::LeftButton);
    e.drag(e.at(200, 300), e.at(260, 340));
    ASSERT_EQ(e.chart->ObjectCount(), 4);
    TFlowChartObject *d = e.chart->Objects().last();
    // A QRect built from two points includes both corners, so the object is 61 wide and 41 high.
    // Reading it in the same numbers as the drag shows that the zoom was taken out.
    EXPECT_EQ(d->Rect(), QRect(QPoint(200, 300), QPoint(260, 340)).normalized());
    // The default text carries the number of objects after the creation.
    EXPECT_EQ(d->Text(), QStringLiteral("Object 4"));
    EXPECT_EQ(e.chart->SelectedObjects(), QList<TFlowChartObject *>{d});
    e.chart->SetZoom(100);

    // A direct connection from C to D, and a return one from D to nowhere.
    TFlowChartObject *c = e.chart->Object(2);
    QTest::mouseClick(e.editor.ConnectionButton(), Qt::LeftButton);
    // The drag starts inside C and ends in the middle of D, so both ends get linked. The
    // connection then needs no points of its own.
    e.drag(e.at(340, 140), e.at(230, 320));
    ASSERT_EQ(e.chart->ConnectionCount(), 2);
    TFlowChartConnection *cd = e.chart->Connections().last();
    EXPECT_EQ(cd->Source(), c);
    EXPECT_EQ(cd->Destination(), d);
    EXPECT_EQ(cd->SourcePoint(), 14);
    EXPECT_EQ(cd->DestinationPoint(), 6);
    EXPECT_EQ(cd->ArrowSource().ArrowType, int(fcaEllipse));
    EXPECT_EQ(cd->ArrowDest().ArrowType, int(fcaArrow));
    EXPECT_EQ(cd->PointCount(), 0);
    EXPECT_EQ(e.chart->SelectedConnections(), QList<TFlowChartConnection *>{cd});
    EXPECT_FALSE(e.editor.ConnectionButton()->isChecked());

    QTest::mouseClick(e.editor.ReturnConnectionButton(), Qt::LeftButton);
    // Released over empty space, the connection gets no destination, and the release position
    // becomes its single point. The return button differs from the direct one in its linking
    // points and in the arrow at the source.
    e.drag(e.at(230, 320), e.at(450, 400));
    ASSERT_EQ(e.chart->ConnectionCount(), 3);
    TFlowChartConnection *back = e.chart->Connections().last();
    EXPECT_EQ(back->Source(), d);
    EXPECT_EQ(back->SourcePoint(), 6);
    EXPECT_EQ(back->DestinationPoint(), 10);
    EXPECT_EQ(back->ArrowSource().ArrowType, int(fcaRect));
    EXPECT_EQ(back->Destination(), nullptr);
    EXPECT_EQ(back->Points(), QList<QPoint>{QPoint(450, 400)});

    // Escape cancels a connection being drawn.
    QTest::mouseClick(e.editor.ConnectionButton(), Qt::LeftButton);
    QTest::mousePress(e.viewport(), Qt::LeftButton, {}, e.at(340, 140));
    QTest::mouseMove(e.viewport(), e.at(400, 300));
    QTest::keyClick(e.chart, Qt::Key_Escape);
    // The release arrives after the drawing was cancelled and must not finish the connection.
    QTest::mouseRelease(e.viewport(), Qt::LeftButton, {}, e.at(400, 300));
    EXPECT_EQ(e.chart->ConnectionCount(), 3);
}

TEST(FlowChartEditor, RubberBandTogglesWhatItEncloses)
{
    ShownEditor e;
    // The band encloses A and B, and the connection between them is selected along with them. C
    // lies outside.
    e.drag(e.at(5, 5), e.at(160, 280));
    EXPECT_EQ(e.chart->SelectedObjectCount(), 2); // A and B
    EXPECT_EQ(e.chart->SelectedConnectionCount(), 1);
    // With Shift the band toggles: A and B and their connection drop, C joins.
    e.drag(e.at(5, 5), e.at(400, 280), Qt::ShiftModifier);
    EXPECT_EQ(e.chart->SelectedObjects(), QList<TFlowChartObject *>{e.chart->Object(2)});
    EXPECT_EQ(e.chart->SelectedConnectionCount(), 0);
    // The Delete key deletes it and stores a snapshot on release.
    const int snapshots = e.editor.UndoManager().GetCount();
    QTest::keyClick(e.chart, Qt::Key_Delete);
    EXPECT_EQ(e.chart->ObjectCount(), 2);
    EXPECT_EQ(e.editor.UndoManager().GetCount(), snapshots + 1);
    e.action("&Undo")->trigger();
    EXPECT_EQ(e.chart->ObjectCount(), 3);
}

TEST(FlowChartEditor, UnionsAndTheirHints)
{
    ShownEditor e;
    TFlowChartObject *a = e.chart->Object(0), *b = e.chart->Object(1), *c = e.chart->Object(2);
    EXPECT_FALSE(e.action("New Union")->isEnabled());
    // The order of selection matters: the first object becomes the main item of the union and the
    // later one its child.
    e.chart->Select(b);
    e.chart->Select(c);
    EXPECT_TRUE(e.action("New Union")->isEnabled());
    e.action("New Union")->trigger();
    EXPECT_TRUE(b->HasInUnion(c));
    EXPECT_TRUE(e.action("Clear Union")->isEnabled());
    // A second union of A holding C: C is then in two.
    e.chart->ClearSelection();
    e.chart->Select(a);
    e.chart->Select(c);
    e.action("New Union")->trigger();
    // A's union was made second but is number 1, so the numbers do not follow the order of
    // creation.
    EXPECT_EQ(e.editor.UnionHint(a), QStringLiteral("Main Item of the Union 1"));
    EXPECT_EQ(e.editor.UnionHint(b), QStringLiteral("Main Item of the Union 2"));
    EXPECT_EQ(e.editor.UnionHint(c), QStringLiteral("Child Item of the Unions 1, 2"));
    // B's union picked in the union dialog takes A too; B as a child of A's union says both.
    TFlowChart::SetUnionPicker([b](TFlowChart *, TFlowChartObject *) { return b; });
    e.chart->ClearSelection();
    e.chart->Select(a);
    e.action("Add To Union")->trigger();
    EXPECT_TRUE(b->HasInUnion(a));
    a->AddToUnion(b);
    EXPECT_EQ(e.editor.UnionHint(b), QStringLiteral("Main Item of the Union 2 and Child Item of the Union 1"));
    // A is still selected and the picker still answers B, so A leaves B's union.
    e.action("Remove From Union")->trigger();
    EXPECT_FALSE(b->HasInUnion(a));
    // The picker is static and holds a pointer to an object of this editor's chart, so it must be
    // reset before the editor goes away.
    TFlowChart::SetUnionPicker(nullptr);
    e.action("Clear All Unions")->trigger();
    EXPECT_FALSE(e.chart->HasUnions());
    EXPECT_FALSE(e.action("Clear All Unions")->isEnabled());
}

TEST(FlowChartEditor, EditChartWithOkAndNoChangeKeepsTheSchemeAndCancelDropsChanges)
{
    TFlowChart chart;
    chartfx::fillScheme(chart);
    // A binding is part of the scheme, so the comparisons below also show that it passes through
    // the editor unchanged.
    chart.Object(0)->SetCustomData(QStringLiteral(";101;2;;;;;;;;;"));
    const QByteArray before = chart.SaveToStream();
    {
        // The braces end the life of one handler before the next is set up, so each meets just its
        // own dialog.
        WhenModal<TFChartEditor2> ok([](TFChartEditor2 *ed) {
            EXPECT_EQ(ed->windowTitle(), QStringLiteral("Бизнес процесс"));
            QTest::mouseClick(ed->OkButton(), Qt::LeftButton);
        });
        EXPECT_TRUE(EditChart(&chart, QStringLiteral("Бизнес процесс")));
        EXPECT_TRUE(ok.ran());
    }
    EXPECT_EQ(chart.SaveToStream(), before);
    {
        WhenModal<TFChartEditor2> cancel([](TFChartEditor2 *ed) {
            EXPECT_EQ(ed->windowTitle(), QStringLiteral("ExpressFlowChart Editor"));
            // The editor works on a chart of its own. Emptying it and then cancelling leaves the
            // caller's scheme untouched.
            ed->Chart()->SelectAll();
            ed->Action(QStringLiteral("&Delete"))->trigger();
            EXPECT_EQ(ed->Chart()->ObjectCount(), 0);
            QTest::mouseClick(ed->CancelButton(), Qt::LeftButton);
        });
        EXPECT_FALSE(EditChart(&chart, QString()));
    }
    EXPECT_EQ(chart.SaveToStream(), before);
    {
        WhenModal<TFChartEditor2> changed([](TFChartEditor2 *ed) {
            ed->Chart()->Select(ed->Chart()->Object(2));
            ed->PaletteClick(5, false); // red outline
            QTest::mouseClick(ed->OkButton(), Qt::LeftButton);
        });
        EXPECT_TRUE(EditChart(&chart, QString()));
    }
    EXPECT_EQ(chart.Object(2)->ShapeColor(), QColor(Qt::red));
}

TEST(FlowChartEditor, DoubleClickOpensTheObjectDialogAndOkStoresOneSnapshot)
{
    ShownEditor e;
    TFlowChartObject *c = e.chart->Object(2);
    // A single click selects C first, and the snapshots are counted after it, so the count below
    // covers nothing but the dialog.
    QTest::mouseClick(e.viewport(), Qt::LeftButton, {}, e.at(340, 140));
    ASSERT_EQ(e.chart->SelectedObjects(), QList<TFlowChartObject *>{c});
    const int snapshots = e.editor.UndoManager().GetCount();
    WhenModal<TFEditObject2> ok([](TFEditObject2 *dlg) { QTest::mouseClick(dlg->OkButton(), Qt::LeftButton); });
    QTest::mouseDClick(e.viewport(), Qt::LeftButton, {}, e.at(340, 140));
    EXPECT_TRUE(ok.ran());
    EXPECT_EQ(c->CustomData(), QStringLiteral(";0;;;;;;;;;;"));
    // Confirming writes the binding record together with the object's text, yet undo sees a single
    // step.
    EXPECT_EQ(e.editor.UndoManager().GetCount(), snapshots + 1);
    // Cancelled, it stores nothing.
    WhenModal<TFEditObject2> cancel([](TFEditObject2 *dlg) { QTest::mouseClick(dlg->CancelButton(), Qt::LeftButton); });
    QTest::mouseDClick(e.viewport(), Qt::LeftButton, {}, e.at(340, 140));
    EXPECT_TRUE(cancel.ran());
    EXPECT_EQ(e.editor.UndoManager().GetCount(), snapshots + 1);
}

TEST(FlowChartEditor, AConnectionButtonJoinsTwoSelectedObjectsAtOnce)
{
    ShownEditor e;
    TFlowChartObject *b = e.chart->Object(1), *c = e.chart->Object(2);
    // C is clicked first and B is added with Shift. This order makes C the source and B the
    // destination.
    QTest::mouseClick(e.viewport(), Qt::LeftButton, {}, e.at(340, 140));
    QTest::mouseClick(e.viewport(), Qt::LeftButton, Qt::ShiftModifier, e.at(40, 230));
    // With two objects selected the button needs no drag: it creates the connection right away,
    // links both ends at point 0 and comes up again.
    QTest::mouseClick(e.editor.ConnectionButton(), Qt::LeftButton);
    ASSERT_EQ(e.chart->ConnectionCount(), 2);
    TFlowChartConnection *cb = e.chart->Connections().last();
    EXPECT_EQ(cb->Source(), c);
    EXPECT_EQ(cb->Destination(), b);
    EXPECT_EQ(cb->SourcePoint(), 0);
    EXPECT_EQ(cb->DestinationPoint(), 0);
    EXPECT_EQ(e.chart->SelectedConnections(), QList<TFlowChartConnection *>{cb});
    EXPECT_FALSE(e.editor.ConnectionButton()->isChecked());
}

TEST(FlowChartEditor, RemovePointFromThePopUpTakesOnlyInnerPoints)
{
    ShownEditor e;
    // Without a destination the last point added serves as the free end, and the points before it
    // are inner ones.
    TFlowChartConnection *loose = e.chart->CreateConnection(e.chart->Object(2), nullptr, 10, 0);
    loose->AddPoint(QPoint(450, 60));  // inner point
    loose->AddPoint(QPoint(520, 60));  // the free end
    e.chart->Select(loose);
    QMenu *popup = e.editor.PopupMenu();
    QAction *remove = e.action("&Remove Point");
    QTest::mouseClick(e.viewport(), Qt::RightButton, {}, e.at(520, 60));
    EXPECT_FALSE(remove->isEnabled()); // a free end stays
    // The menu is closed before the next click, since an open popup would take that click for
    // itself.
    popup->close();
    // The action is enabled or disabled for the point under this click, so the right click has to
    // come before the check.
    QTest::mouseClick(e.viewport(), Qt::RightButton, {}, e.at(450, 60));
    EXPECT_TRUE(popup->isVisible());
    ASSERT_TRUE(remove->isEnabled());
    remove->trigger();
    popup->close();
    // The inner point is gone and the free end has kept its place.
    EXPECT_EQ(loose->Points(), QList<QPoint>{QPoint(520, 60)});
}

TEST(FlowChartEditor, SchemesGoToFilesAndDamagedFilesAreRefused)
{
    ShownEditor e;
    ScriptedUi ui;
    // The process number keeps test runs at the same time from sharing a file.
    const QString base = QDir::temp().filePath(QStringLiteral("veltra_editor_%1").arg(QCoreApplication::applicationPid()));
    const QByteArray scheme = e.chart->SaveToStream();
    // The name is given without an extension, and saving adds ".flc" to it. Opening below uses the
    // full name.
    ui.files.push_back(base);
    e.action("Save &As ...")->trigger();
    ASSERT_TRUE(QFile::exists(base + QStringLiteral(".flc")));
    // The chart is emptied first, so that equal bytes after opening can come only from the file.
    e.chart->SelectAll();
    e.action("&Delete")->trigger();
    ui.files.push_back(base + QStringLiteral(".flc"));
    e.action("&Open")->trigger();
    EXPECT_EQ(e.chart->SaveToStream(), scheme);

    QFile f(base + QStringLiteral(".flc"));
    // Opening for writing empties the file, and then just the first half of the scheme goes in.
    // The file has to be closed before the editor reads it, or buffered bytes could be missing.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(scheme.left(scheme.size() / 2));
    f.close();
    ui.files.push_back(f.fileName());
    EXPECT_EQ(errorOf([&] { e.action("&Open")->trigger(); }),
              QStringLiteral("Схема повреждена или записана в другом формате."));
    // The refused file must not leave a half-loaded scheme: the chart still holds what it had
    // before.
    EXPECT_EQ(e.chart->SaveToStream(), scheme);
    QFile::remove(f.fileName());
}
