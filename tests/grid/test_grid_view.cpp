// The grid widget on the offscreen platform: how it looks, selection with
// keyboard and mouse, header clicks, in-place editing, the filter row,
// master/detail, and that the first screen reads only the rows it shows.
#include "grid_fixture.h"
#include "grid_view.h"
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// A shown view over the sample table. With the numbering column in front, grid columns are shifted
// by one against the model's fields, so grid columns are looked up by name with col() while the
// model is read by fixed field numbers. The view is declared after the model and is therefore
// destroyed before it.
struct ViewFixture
{
    explicit ViewFixture(bool rowNumbers = true)
    {
        model.setTable(sampleTable());
        view.columns()->beginUpdate();
        // The numbering column has no field behind it. It takes no stop when moving by keyboard
        // and no sorting; the header test clicks it to prove the latter.
        if (rowNumbers) {
            GridColumn pp;
            pp.name = QStringLiteral("colPP");
            pp.caption = QStringLiteral("№пп");
            pp.width = 36;
            pp.editorKind = GridEditorKind::RowNumber;
            pp.tabStop = false;
            pp.sortable = false;
            view.columns()->addColumn(pp);
        }
        addSampleColumns(*view.columns());
        view.columns()->endUpdate();
        view.setModel(&model);
        view.resize(820, 360);
        view.show();
        // Waits for the window to be really shown. Clicks and cell rectangles need a finished
        // layout. EXPECT is used because ASSERT returns a value-less result, which a constructor
        // does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    int col(const char *name) const { return view.columns()->indexOf(QString::fromLatin1(name)); }
    // A group row has no source row; it comes back as -1, which no record has as its ID.
    qint64 idAt(int row) const
    {
        const int sr = view.controller()->sourceRow(row);
        return sr < 0 ? -1 : model.table().value(sr, 0).toLongLong();
    }
    // Keeps the order in which the controller lists the selection, which is the order of choosing.
    // Expected lists such as {2, 4, 6, 1} depend on it.
    QList<qint64> selectedIds() const
    {
        QList<qint64> out;
        for (int sr : view.controller()->selectedSourceRows())
            out << model.table().value(sr, 0).toLongLong();
        return out;
    }
    // The row must be on screen, since a cell that is scrolled away has an empty rectangle. The
    // ASSERT then leaves this helper alone and the test goes on, so the click is simply not made.
    // Rectangles are in viewport coordinates, and the click goes to the viewport as well.
    void click(int row, const char *column, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        const QRect r = view.cellRect(row, col(column));
        ASSERT_FALSE(r.isEmpty()) << row << column;
        QTest::mouseClick(view.viewport(), Qt::LeftButton, mods, r.center());
    }
    MemTableModel model;
    GridView view;
};

// Types text the way a keyboard with a Cyrillic layout does (QTest only
// knows Latin keys).
void typeText(QWidget *w, const QString &text)
{
    for (QChar c : text) {
        // The key code is 0 and just the text is filled in, so the receiver has to go by the text.
        // The events are sent, not posted: when the function returns they have been handled and
        // the result can be checked.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}
// Collects what a widget is asked to paint.
class PaintSpy : public QObject
{
public:
    explicit PaintSpy(QWidget *w) { w->installEventFilter(this); }
    QRegion painted;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(e)->region();
        return false;
    }
};
} // namespace

TEST(GridView, SampleGridLooksLikeABusinessGrid)
{
    ViewFixture f;
    GridColumnSet &s = *f.view.columns();
    s.beginUpdate();
    // Band 0 is there from the start and holds the columns that are not moved elsewhere. The third
    // value of a new band is its parent, here -1 for none.
    s.editBand(0).caption = QStringLiteral("Сотрудник");
    const int org = s.addBand({QStringLiteral("Организация"), true, -1, 0});
    const int money = s.addBand({QStringLiteral("Итоги"), true, -1, 0});
    // The numbers after the band are the line within the record and the place on that line.
    // Columns are looked up by name before each move, so nothing depends on an index staying the
    // same.
    s.moveColumn(f.col("colOrg"), org, 0, 0);
    s.moveColumn(f.col("colDat"), org, 0, 1);
    s.moveColumn(f.col("colSumma"), money, 0, 0);
    s.moveColumn(f.col("colQty"), money, 0, 1);
    s.setShowBands(true);
    s.setShowFooter(true);
    s.setShowGroupPanel(true);
    s.addFooterItem({QStringLiteral("colSumma"), QString(), SummaryKind::Sum, QStringLiteral(",0.00")});
    s.addFooterItem({QStringLiteral("colName"), QString(), SummaryKind::Count, QStringLiteral("Кол-во: 0")});
    s.addSummaryGroup({{}, {{QStringLiteral("colSumma"), QString(), SummaryKind::Sum, QStringLiteral(",0.00")}}});
    s.setGroupIndex(f.col("colOrg"), 0);
    s.setSortOrder(f.col("colName"), GridSortOrder::Ascending);
    s.edit(f.col("colID")).color = gridReadOnlyColor();
    s.endUpdate();
    f.view.setShowFilterRow(true);
    f.view.setMultiSelect(true);
    f.view.controller()->expandAll();
    f.view.setFocus();
    // Rows 0 to 2 are the group with the blank organisation, its record and the group row of
    // "Альфа", so both clicks hit records. Row 4 between them stays unselected for the comparison
    // of colours, and the focus ends on row 5, leaving row 3 selected without being focused.
    f.click(3, "colName");
    f.click(5, "colName", Qt::ControlModifier);

    const QImage shot = f.view.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // The picture is kept in the working directory for a look by eye; the checks use the image in
    // memory.
    const QString file = QDir::current().filePath(QStringLiteral("grid_sample.png"));
    EXPECT_TRUE(shot.save(file));

    // Geometry and hit testing agree: headers, cells, footer and bands.
    for (const char *name : {"colName", "colSumma", "colDat"}) {
        const QRect h = f.view.headerRect(f.col(name));
        ASSERT_FALSE(h.isEmpty()) << name;
        const GridView::HitInfo hit = f.view.hitTest(h.center());
        EXPECT_EQ(hit.area, GridView::HitInfo::ColumnHeader) << name;
        EXPECT_EQ(hit.column, f.col(name)) << name;
        const GridView::HitInfo cell = f.view.hitTest(f.view.cellRect(3, f.col(name)).center());
        EXPECT_EQ(cell.area, GridView::HitInfo::Cell) << name;
        EXPECT_EQ(cell.row, 3) << name;
        EXPECT_EQ(cell.column, f.col(name)) << name;
    }
    EXPECT_TRUE(f.view.headerRect(f.col("colOrg")).isEmpty()) << "a grouped column leaves the header";
    EXPECT_EQ(f.view.hitTest(f.view.footerRect(f.col("colSumma")).center()).area, GridView::HitInfo::Footer);
    // Takes the x of a column header and a y four pixels below the group panel, which lies in the
    // row of bands. The answer must be the band the column was moved to.
    EXPECT_EQ(f.view.hitTest(QPoint(f.view.headerRect(f.col("colQty")).center().x(), f.view.groupPanelRect().bottom() + 4)).band,
              money);
    EXPECT_EQ(f.view.hitTest(f.view.groupPanelRect().center()).area, GridView::HitInfo::GroupPanel);
    EXPECT_EQ(f.view.controller()->rowKind(0), GridDataController::RowKind::Group);
    // Three pixels above the first record is still the group row over it, since rows follow each
    // other without a gap.
    EXPECT_EQ(f.view.hitTest(QPoint(f.view.width() / 2, f.view.cellRect(1, f.col("colName")).top() - 3)).area,
              GridView::HitInfo::GroupRow);

    // Selected rows are painted in the selection colour, others are not.
    const QRect sel = f.view.cellRect(3, f.col("colQty"));
    const QRect other = f.view.cellRect(4, f.col("colQty"));
    // Cell rectangles count from the viewport and the picture from the corner of the whole view.
    // Without this shift the pixels would be taken from the wrong place as soon as the viewport
    // does not start at 0, 0.
    const QPoint offset = f.view.viewport()->mapTo(&f.view, QPoint(0, 0));
    // Two pixels in from the corner keeps clear of the cell's border and of the text in the
    // middle.
    const QColor selColour = shot.pixelColor(sel.topLeft() + offset + QPoint(2, 2));
    EXPECT_EQ(selColour, f.view.gridStyle().selection);
    EXPECT_EQ(shot.pixelColor(other.topLeft() + offset + QPoint(2, 2)), f.view.gridStyle().content);
    // An unselected row in the column that was given the read-only colour: a column's own colour
    // goes over the plain background.
    EXPECT_EQ(shot.pixelColor(f.view.cellRect(4, f.col("colID")).topLeft() + offset + QPoint(2, 2)),
              QColor(255, 255, 153));
    EXPECT_EQ(f.view.controller()->footerText(1), QStringLiteral("Кол-во: 10"));
}

TEST(GridView, BandsOverBandsAndRecordsOfSeveralLines)
{
    ViewFixture f(false);
    GridColumnSet &s = *f.view.columns();
    s.beginUpdate();
    s.editBand(0).caption = QStringLiteral("Сотрудник");
    // Two bands lie inside this one. It is given no columns of its own, and its place in the
    // header comes from the columns of its sub-bands.
    const int contract = s.addBand({QStringLiteral("Договор"), true, -1, 0});
    const int money = s.addBand({QStringLiteral("Деньги"), true, contract, 0});
    const int dates = s.addBand({QStringLiteral("Даты"), true, contract, 0});
    s.moveColumn(f.col("colSumma"), money, 0, 0);
    s.moveColumn(f.col("colQty"), money, 1, 0); // the second line of the record
    s.moveColumn(f.col("colDat"), dates, 0, 0);
    s.moveColumn(f.col("colOrg"), dates, 0, 1);
    s.setShowBands(true);
    s.endUpdate();
    EXPECT_EQ(s.bandDepth(), 2);
    GridView &v = f.view;
    // The quantity was put on the second line of its band, and one such column makes each record
    // two lines high.
    EXPECT_EQ(v.rowHeight(), 2 * v.lineHeight());

    const QRect summa = v.headerRect(f.col("colSumma"));
    const QRect qty = v.headerRect(f.col("colQty"));
    const QRect name = v.headerRect(f.col("colName"));
    const int bandTop = v.groupPanelRect().bottom() + 1;
    // Level 0 is the upper row of bands, level 1 the one below. Three pixels down from the start
    // of the level is inside it, and x comes from a column header under the band.
    auto bandAt = [&](int x, int level) { return v.hitTest(QPoint(x, bandTop + level * v.lineHeight() + 3)).band; };
    EXPECT_EQ(bandAt(summa.center().x(), 0), contract);
    EXPECT_EQ(bandAt(summa.center().x(), 1), money);
    EXPECT_EQ(bandAt(v.headerRect(f.col("colOrg")).center().x(), 1), dates);
    EXPECT_EQ(bandAt(v.headerRect(f.col("colOrg")).center().x(), 0), contract);
    EXPECT_EQ(bandAt(name.center().x(), 1), 0) << "a band without sub-bands covers both band rows";

    // The second line: under the first, as wide as its band.
    EXPECT_EQ(qty.top(), summa.bottom() + 1);
    // Alone on its line, the column takes the full width of the band, whatever width it has
    // itself.
    EXPECT_EQ(qty.left(), summa.left());
    EXPECT_EQ(qty.width(), summa.width());
    const QRect cell = v.cellRect(2, f.col("colQty"));
    EXPECT_EQ(cell.top(), v.cellRect(2, f.col("colSumma")).bottom() + 1);
    const GridView::HitInfo hit = v.hitTest(cell.center());
    EXPECT_EQ(hit.column, f.col("colQty"));
    EXPECT_EQ(hit.row, 2);
    EXPECT_EQ(v.cellRect(2, f.col("colName")).height(), 2 * v.lineHeight()) << "one line spans the record";

    // Hiding the parent band hides its columns.
    s.editBand(contract).visible = false;
    s.changed(false);
    // The sub-bands are still marked visible themselves, but their columns go with the parent.
    EXPECT_EQ(v.shownColumns(), (QList<int>{f.col("colID"), f.col("colName")}));
}

TEST(GridView, KeyboardAndMouseSelection)
{
    ViewFixture f;
    GridView &v = f.view;
    v.setMultiSelect(true);
    v.setFocus();
    // The focus starts in row 0, so one step leads to row 1. Without a modifier the selection
    // follows the focus and starts over.
    QTest::keyClick(&v, Qt::Key_Down);
    EXPECT_EQ(v.focusedRow(), 1);
    EXPECT_EQ(f.selectedIds(), QList<qint64>{2});
    // The range grows from the row where the selection began: rows 1 to 3 are records 2, 3 and 4.
    QTest::keyClick(&v, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&v, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(f.selectedIds(), (QList<qint64>{2, 3, 4}));
    // Ctrl moves the focus only; Ctrl+Space adds the row.
    QTest::keyClick(&v, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(&v, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(&v, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(f.selectedIds(), (QList<qint64>{2, 3, 4, 6}));
    // Mouse: Ctrl toggles, Shift selects a range from the anchor, a plain
    // click starts over.
    f.click(0, "colName", Qt::ControlModifier);
    f.click(2, "colName", Qt::ControlModifier);
    EXPECT_EQ(f.selectedIds(), (QList<qint64>{2, 4, 6, 1}));
    // The plain click sets the anchor in row 7. With Shift, rows 7 to 9 replace the old selection
    // instead of being added to it.
    f.click(7, "colName");
    f.click(9, "colName", Qt::ShiftModifier);
    EXPECT_EQ(f.selectedIds(), (QList<qint64>{8, 9, 10}));
    EXPECT_EQ(v.focusedRow(), 9);
    QTest::keyClick(&v, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(v.controller()->selectedCount(), 10);
    QTest::keyClick(&v, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(v.focusedRow(), 0);
    EXPECT_EQ(f.selectedIds(), QList<qint64>{1});

    // Columns: right, left, end; typing searches the focused column.
    v.setFocusedColumn(f.col("colName"));
    QTest::keyClick(&v, Qt::Key_Right);
    EXPECT_EQ(v.focusedColumn(), f.col("colOrg"));
    QTest::keyClick(&v, Qt::Key_Left);
    // The letters go to the view itself and lead to the first name that begins with them, in lower
    // case as typed although the name is capitalised.
    typeText(&v, QStringLiteral("си"));
    EXPECT_EQ(f.idAt(v.focusedRow()), 3);
    QTest::keyClick(&v, Qt::Key_End);
    EXPECT_EQ(v.focusedColumn(), f.col("colDat"));

    // Without multi-select the selection stays empty; the focus moves.
    v.setMultiSelect(false);
    // The selection has been emptied by switching the mode, and keys must not fill it again. From
    // row 2 a page leads beyond row 3.
    QTest::keyClick(&v, Qt::Key_PageDown);
    EXPECT_EQ(v.controller()->selectedCount(), 0);
    EXPECT_GT(v.focusedRow(), 3);

    // Groups open and close from the keyboard.
    v.columns()->setGroupIndex(f.col("colOrg"), 0);
    // Grouping has left four closed group rows. Ctrl+Home and one step down reach the second of
    // them by its number, wherever the focus was before.
    QTest::keyClick(&v, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(&v, Qt::Key_Down);
    ASSERT_EQ(v.controller()->rowKind(v.focusedRow()), GridDataController::RowKind::Group);
    QTest::keyClick(&v, Qt::Key_Right);
    EXPECT_TRUE(v.controller()->isExpanded(1));
    QTest::keyClick(&v, Qt::Key_Left);
    EXPECT_FALSE(v.controller()->isExpanded(1));
    QTest::keyClick(&v, Qt::Key_Asterisk, Qt::ControlModifier | Qt::KeypadModifier);
    // Ten records and four groups with everything open; closed again, the four groups alone.
    EXPECT_EQ(v.controller()->visibleRowCount(), 14);
    QTest::keyClick(&v, Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(v.controller()->visibleRowCount(), 4);
}

TEST(GridView, HeaderClicksSortGroupAndSize)
{
    ViewFixture f;
    GridView &v = f.view;
    v.columns()->setShowGroupPanel(true);
    // The rectangle is asked for on each use, as sorting, sizing and grouping may move the headers
    // between two steps.
    auto header = [&](const char *c) { return v.headerRect(f.col(c)); };
    QTest::mouseClick(v.viewport(), Qt::LeftButton, {}, header("colSumma").center());
    EXPECT_EQ(v.columns()->at(f.col("colSumma")).sortOrder, GridSortOrder::Ascending);
    QTest::mouseClick(v.viewport(), Qt::LeftButton, {}, header("colSumma").center());
    EXPECT_EQ(v.columns()->at(f.col("colSumma")).sortOrder, GridSortOrder::Descending);
    // Record 10 has the greatest sum in the sample.
    EXPECT_EQ(f.idAt(0), 10);
    // Shift adds a column behind the existing keys and keeps their order. Ctrl takes one out, so
    // the organisation moves up to be the only key.
    QTest::mouseClick(v.viewport(), Qt::LeftButton, Qt::ShiftModifier, header("colOrg").center());
    EXPECT_EQ(v.columns()->sortedColumns(), (QList<int>{f.col("colSumma"), f.col("colOrg")}));
    QTest::mouseClick(v.viewport(), Qt::LeftButton, Qt::ControlModifier, header("colSumma").center());
    EXPECT_EQ(v.columns()->sortedColumns(), QList<int>{f.col("colOrg")});
    // The numbering column is not sorted.
    QTest::mouseClick(v.viewport(), Qt::LeftButton, {}, header("colPP").center());
    EXPECT_EQ(v.columns()->at(f.col("colPP")).sortOrder, GridSortOrder::None);
    EXPECT_EQ(v.controller()->displayText(0, f.col("colPP")), QStringLiteral("1"));

    // Dragging a header's right edge sizes the column.
    const QRect name = header("colName");
    const QPoint edge(name.right() - 1, name.center().y());
    QTest::mousePress(v.viewport(), Qt::LeftButton, {}, edge);
    // A move event has no button of its own; the held left button is passed in the argument after
    // it. Without that the view would see the mouse passing by and not a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(edge + QPoint(40, 0)), v.viewport()->mapToGlobal(QPointF(edge + QPoint(40, 0))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(v.viewport(), &move);
    QTest::mouseRelease(v.viewport(), Qt::LeftButton, {}, edge + QPoint(40, 0));
    EXPECT_EQ(v.columns()->at(f.col("colName")).width, 160);

    // Dragging a header into the group panel groups by it; a header dropped
    // on another moves it there.
    auto drag = [&](const QPoint &from, const QPoint &to) {
        QTest::mousePress(v.viewport(), Qt::LeftButton, {}, from);
        // Four moves on a straight line, the last one exactly on the target: from x = 100 to 300
        // they are 150, 200, 250 and 300. Several steps let the view tell a drag from a click
        // before the button is released.
        for (int k = 1; k <= 4; ++k) {
            const QPoint p = from + (to - from) * k / 4;
            QMouseEvent m(QEvent::MouseMove, QPointF(p), v.viewport()->mapToGlobal(QPointF(p)), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(v.viewport(), &m);
        }
        QTest::mouseRelease(v.viewport(), Qt::LeftButton, {}, to);
    };
    drag(header("colOrg").center(), v.groupPanelRect().center());
    EXPECT_EQ(v.columns()->groupedColumns(), QList<int>{f.col("colOrg")});
    // Dropped three pixels behind the left edge of the target, which puts the column in front of
    // it. The numbering column stays first.
    drag(header("colDat").center(), header("colID").topLeft() + QPoint(3, 5));
    EXPECT_EQ(v.shownColumns().mid(0, 3), (QList<int>{f.col("colPP"), f.col("colDat"), f.col("colID")}));
    // A grouped column's button dragged out of the panel ungroups it.
    const QRect button = QRect(8, 7, 40, v.lineHeight());
    drag(button.center(), header("colName").center());
    EXPECT_TRUE(v.columns()->groupedColumns().isEmpty());

    // Best fit measures the caption and the rows on screen.
    v.columns()->setWidth(f.col("colName"), 20);
    const QRect narrow = header("colName");
    QTest::mouseDClick(v.viewport(), Qt::LeftButton, {}, QPoint(narrow.right() - 1, narrow.center().y()));
    const int fitted = v.columns()->at(f.col("colName")).width;
    EXPECT_GE(fitted, QFontMetrics(v.font()).horizontalAdvance(QStringLiteral("Иваненко")) + 10);
    EXPECT_LT(fitted, 200);
}

TEST(GridView, InPlaceEditing)
{
    ViewFixture f;
    GridView &v = f.view;
    GridColumnSet &s = *v.columns();
    s.beginUpdate();
    s.edit(f.col("colOrg")).editorKind = GridEditorKind::Pick;
    s.edit(f.col("colOrg")).pickItems = QStringList{QStringLiteral("Альфа"), QStringLiteral("Бета"), QStringLiteral("Гамма")};
    GridColumn check;
    // A second column over the field of the quantity. Its clicks are therefore checked in column 4
    // of the model, and both columns show the same value.
    check.name = QStringLiteral("colFlag");
    check.fieldName = QStringLiteral("QTY");
    check.editorKind = GridEditorKind::Check;
    check.checkedValue = 1;
    check.uncheckedValue = 0;
    s.addColumn(check);
    s.endUpdate();
    v.setEditable(true);
    v.setFocus();

    // Without editing allowed nothing opens.
    v.setEditable(false);
    v.setFocusedColumn(f.col("colName"));
    QTest::keyClick(&v, Qt::Key_F2);
    EXPECT_FALSE(v.isEditing());
    v.setEditable(true);

    // F2, a new text, Enter: the model has it.
    QTest::keyClick(&v, Qt::Key_F2);
    ASSERT_TRUE(v.isEditing());
    // The editor is an ordinary Qt widget whose class depends on the column's editor kind. Keys
    // meant for it are sent to it and not to the view.
    auto *le = qobject_cast<QLineEdit *>(v.activeEditor());
    ASSERT_NE(le, nullptr);
    EXPECT_EQ(le->text(), QStringLiteral("Иванов"));
    // Nothing in this test sets a limit, so the length is one the column brings along for its
    // field.
    EXPECT_EQ(le->maxLength(), 40);
    le->setText(QStringLiteral("Иванова"));
    QTest::keyClick(le, Qt::Key_Return);
    EXPECT_FALSE(v.isEditing());
    EXPECT_EQ(f.model.table().value(0, 1).toString(), QStringLiteral("Иванова"));

    // Typing starts the editor with that character; Escape drops the change.
    QTest::keyClick(&v, Qt::Key_Down);
    // The typed letter replaces the old text instead of being added to it, unlike F2, which opens
    // the editor with the value. After Escape the name in the model is still the old one.
    QTest::keyClicks(&v, QStringLiteral("X"));
    ASSERT_TRUE(v.isEditing());
    EXPECT_EQ(qobject_cast<QLineEdit *>(v.activeEditor())->text(), QStringLiteral("X"));
    QTest::keyClick(v.activeEditor(), Qt::Key_Escape);
    EXPECT_FALSE(v.isEditing());
    EXPECT_EQ(f.model.table().value(1, 1).toString(), QStringLiteral("петров"));

    // A number in program notation; a value the field refuses keeps the editor.
    v.setFocusedColumn(f.col("colSumma"));
    QTest::keyClick(&v, Qt::Key_F2);
    le = qobject_cast<QLineEdit *>(v.activeEditor());
    ASSERT_NE(le, nullptr);
    // The text for editing has no forced decimals. A value is typed with a decimal comma: "1234,5"
    // reaches the model as the number 1234.5.
    EXPECT_EQ(le->text(), QStringLiteral("200"));
    le->setText(QStringLiteral("1234,5"));
    EXPECT_TRUE(v.postEditor());
    EXPECT_DOUBLE_EQ(f.model.table().value(1, 3).toDouble(), 1234.5);
    QSignalSpy rejected(&v, &GridView::editValueRejected);
    QTest::keyClick(&v, Qt::Key_F2);
    // A lone comma is no number. The editor stays open with the text in it, so the user can
    // correct it, and the signal is given once.
    qobject_cast<QLineEdit *>(v.activeEditor())->setText(QStringLiteral(","));
    EXPECT_FALSE(v.postEditor());
    EXPECT_TRUE(v.isEditing());
    EXPECT_EQ(rejected.count(), 1);
    // The rejected text has to be dropped by hand before the focus goes to another column, as the
    // editor is still open.
    v.cancelEditor();

    // A pick column offers its items.
    v.setFocusedColumn(f.col("colOrg"));
    QTest::keyClick(&v, Qt::Key_F2);
    auto *cb = qobject_cast<QComboBox *>(v.activeEditor());
    ASSERT_NE(cb, nullptr);
    EXPECT_EQ(cb->count(), 3);
    EXPECT_EQ(cb->currentText(), QStringLiteral("Бета"));
    // Choosing an item changes just the editor; the model gets the value with postEditor().
    cb->setCurrentIndex(2);
    EXPECT_TRUE(v.postEditor());
    EXPECT_EQ(f.model.table().value(1, 2).toString(), QStringLiteral("Гамма"));

    // A check column flips between its two values on a click.
    f.click(1, "colFlag");
    EXPECT_EQ(f.model.table().value(1, 4).toInt(), 0);
    f.click(1, "colFlag");
    EXPECT_EQ(f.model.table().value(1, 4).toInt(), 1);

    // Read-only: no editor. Enter going on to the next cell when asked.
    s.edit(f.col("colDat")).readOnly = true;
    // The flag was set through a plain reference, so the columns have to be told before the view
    // looks at it again.
    s.changed(false);
    v.setFocusedColumn(f.col("colDat"));
    EXPECT_FALSE(v.showEditor());
    v.setEnterMovesToNextCell(true);
    v.setFocusedColumn(f.col("colSumma"));
    ASSERT_TRUE(v.showEditor());
    // Enter stores the value and opens the editor of the next column in one go. Hence the view is
    // still editing, but in another cell.
    QTest::keyClick(v.activeEditor(), Qt::Key_Return);
    EXPECT_TRUE(v.isEditing());
    EXPECT_EQ(v.focusedColumn(), f.col("colQty"));
    v.cancelEditor();
}

TEST(GridView, FilterRowFiltersAsYouType)
{
    ViewFixture f;
    GridView &v = f.view;
    v.setShowFilterRow(true);
    const QRect cell = v.filterCellRect(f.col("colName"));
    ASSERT_FALSE(cell.isEmpty());
    EXPECT_EQ(v.hitTest(cell.center()).area, GridView::HitInfo::FilterRow);
    QTest::mouseClick(v.viewport(), Qt::LeftButton, {}, cell.center());
    // The edit field appears as a child of the viewport with the click on the filter cell; no
    // other line edit is open at this point, so the search finds the right one.
    auto *le = v.viewport()->findChild<QLineEdit *>();
    ASSERT_NE(le, nullptr);
    typeText(le, QStringLiteral("Ив"));
    // "Иванов" and "Иваненко" are left. The count is checked before Enter, since filtering must
    // happen with each letter.
    EXPECT_EQ(v.controller()->dataRowCount(), 2);
    QTest::keyClick(le, Qt::Key_Return);
    // Enter closes the typing but not the filter. The text is kept under the column's name, not
    // its number.
    EXPECT_EQ(v.columns()->filterRowText(QStringLiteral("colName")), QStringLiteral("Ив"));
    EXPECT_EQ(v.controller()->dataRowCount(), 2);
}

TEST(GridView, FirstScreenReadsOnlyWhatItShows)
{
    // Three columns make 300000 cells. The limit of 2000 reads leaves room for painting a screen
    // more than once and is still far below what one pass over a single column would take.
    const int rows = 100000;
    MemTable t({{QStringLiteral("ID"), FieldType::LargeInt, 0, true},
                {QStringLiteral("NAME"), FieldType::String, 40, false},
                {QStringLiteral("SUMMA"), FieldType::Currency, 0, false}});
    t.reserve(rows);
    for (int i = 0; i < rows; ++i)
        t.appendRow({i + 1, QStringLiteral("Строка %1").arg(i + 1), i * 0.5});
    CountingModel model(t);
    GridView v;
    v.resize(600, 400);
    for (const char *f : {"ID", "NAME", "SUMMA"}) {
        GridColumn c;
        c.name = QString::fromLatin1(f);
        c.fieldName = c.name;
        v.columns()->addColumn(c);
    }
    v.setModel(&model);
    v.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
    // Forces a complete painting, so that the reads of a full screen are surely counted before the
    // number is checked.
    v.grab();
    EXPECT_LT(model.reads, 2000) << "the first screen must not read every row";
    // The bar counts in rows: its greatest position is the first row of the last full screen.
    EXPECT_EQ(v.verticalScrollBar()->maximum(), rows - v.visibleRowCapacity());

    // Scrolling to the end reads the rows on screen, not those in between.
    model.reads = 0;
    QTest::keyClick(&v, Qt::Key_End, Qt::ControlModifier);
    v.grab();
    EXPECT_LT(model.reads, 2000);
    // With nothing sorted or filtered the last visible row is also the last source row, and it can
    // be found without reading any value.
    EXPECT_EQ(v.controller()->focusedSourceRow(), rows - 1);
    EXPECT_EQ(v.firstVisibleRow(), rows - v.visibleRowCapacity());
}

TEST(GridView, DetailGridUnderMasterRow)
{
    ViewFixture f(false);
    MemTableModel lines;
    lines.setFields({{QStringLiteral("ID"), FieldType::LargeInt, 0, true},
                     {QStringLiteral("PARENT_ID"), FieldType::LargeInt, 0, false},
                     {QStringLiteral("ITEM"), FieldType::String, 30, false},
                     {QStringLiteral("AMOUNT"), FieldType::Currency, 0, false}});
    // The second value is the ID of the master record: two lines belong to record 2 and one to
    // record 3. The test never names this link to the view.
    lines.appendRow({1, 2, QStringLiteral("Аренда офиса"), 150});
    lines.appendRow({2, 2, QStringLiteral("Коммунальные"), 50});
    lines.appendRow({3, 3, QStringLiteral("Аренда склада"), 40});
    GridColumnSet detailColumns;
    for (const char *field : {"ITEM", "AMOUNT"}) {
        GridColumn c;
        c.name = QString::fromLatin1(field);
        c.fieldName = c.name;
        detailColumns.addColumn(c);
    }
    detailColumns.setShowFooter(true);
    detailColumns.addFooterItem({QStringLiteral("AMOUNT"), QString(), SummaryKind::Sum, {}});
    GridView &v = f.view;
    v.addDetailLevel({QStringLiteral("Начисления"), &lines, &detailColumns});
    const int rowH = v.rowHeight();
    // Noted while nothing is open, to measure afterwards how far the row has moved down.
    const int y2 = v.cellRect(2, f.col("colName")).top();

    // The expand button of the second master row.
    const QRect first = v.cellRect(1, f.col("colID"));
    // The button stands in the strip to the left of the first column, nine pixels from it and at
    // half the height of the row.
    const QPoint button(first.left() - 9, first.center().y());
    EXPECT_TRUE(v.hitTest(button).onExpandButton);
    QTest::mouseClick(v.viewport(), Qt::LeftButton, {}, button);
    ASSERT_TRUE(v.isDetailExpanded(1));
    GridView *detail = v.detailView(1, 0);
    ASSERT_NE(detail, nullptr);
    EXPECT_TRUE(detail->isVisible());
    EXPECT_EQ(detail->controller()->dataRowCount(), 2);
    // 150 and 50. The 40 of the other master must not get into the footer, so the total is taken
    // after the restriction to one master.
    EXPECT_DOUBLE_EQ(detail->controller()->footerValue(0).toDouble(), 200);
    EXPECT_GT(v.cellRect(2, f.col("colName")).top(), y2 + rowH) << "the next master row moves below the detail";
    EXPECT_EQ(v.hitTest(QPoint(v.width() / 2, first.bottom() + 20)).area, GridView::HitInfo::Detail);

    // Each master row filters its own details; the details follow edits.
    v.setDetailExpanded(2, true);
    EXPECT_EQ(v.detailView(2, 0)->controller()->dataRowCount(), 1);
    // The third line changes its master from 3 to 2. Both open details have to follow the one
    // change, going from 2 to 3 rows and from 1 to 0.
    lines.setData(lines.index(2, 1), 2);
    EXPECT_EQ(v.detailView(1, 0)->controller()->dataRowCount(), 3);
    EXPECT_EQ(v.detailView(2, 0)->controller()->dataRowCount(), 0);
    // Sorting the masters keeps each detail with its master.
    v.columns()->setSortOrder(f.col("colID"), GridSortOrder::Descending);
    EXPECT_TRUE(v.isDetailExpanded(1));
    v.setDetailExpanded(1, false);
    EXPECT_FALSE(v.isDetailExpanded(1));
    // A closed detail has no view any more, so a pointer taken while it was open must not be used
    // after this.
    EXPECT_EQ(v.detailView(1, 0), nullptr);
}

TEST(GridView, ColumnChooserClipboardAndContextRequests)
{
    ViewFixture f;
    GridView &v = f.view;
    v.showColumnChooser(true);
    ASSERT_TRUE(v.isColumnChooserVisible());
    EXPECT_EQ(v.columnChooser()->windowTitle(), QStringLiteral("Настройка колонок"));
    auto *list = v.columnChooser()->findChild<QListWidget *>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), v.columns()->count());
    // The list has one entry per column in the order of the column set, so a column's index is
    // also its place in the list. The check mark works at once, and the next step shows the way
    // back, from the columns to the list.
    list->item(f.col("colQty"))->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(v.columns()->at(f.col("colQty")).visible);
    EXPECT_FALSE(v.shownColumns().contains(f.col("colQty")));
    v.columns()->setVisible(f.col("colQty"), true);
    EXPECT_EQ(list->item(f.col("colQty"))->checkState(), Qt::Checked);
    v.showColumnChooser(false);
    EXPECT_FALSE(v.isColumnChooserVisible());

    // Ctrl+C copies the focused cell, Ctrl+Insert the selected rows.
    v.setMultiSelect(true);
    v.setFocusedColumn(f.col("colSumma"));
    // A plain click leaves row 0 as the only selected one and the focus in the cell whose text is
    // copied next.
    f.click(0, "colSumma");
    QTest::keyClick(&v, Qt::Key_C, Qt::ControlModifier); // the edit text, not the display text
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("100,5"));
    f.click(2, "colName", Qt::ControlModifier);
    QTest::keyClick(&v, Qt::Key_Insert, Qt::ControlModifier);
    // Two lines and no line break after the last, which would have made a third, empty part.
    EXPECT_EQ(QApplication::clipboard()->text().split(QLatin1Char('\n')).size(), 2);
    // The leading 1 is the row number, the second the ID. Rows are copied as they are displayed,
    // so the sum reads "100,50" here and "100,5" when its cell is copied alone.
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith(QStringLiteral("1\t1\tИванов\tАльфа\t100,50\t3\t10.01.2024")));

    // A right click tells what is under it, without opening anything itself.
    QSignalSpy menu(&v, &GridView::gridContextMenuRequested);
    QTest::mouseClick(v.viewport(), Qt::RightButton, {}, v.headerRect(f.col("colOrg")).center());
    QTest::mouseClick(v.viewport(), Qt::RightButton, {}, v.cellRect(5, f.col("colOrg")).center());
    ASSERT_EQ(menu.count(), 2);
    const auto first = menu.at(0).at(0).value<GridView::HitInfo>();
    EXPECT_EQ(first.area, GridView::HitInfo::ColumnHeader);
    EXPECT_EQ(first.column, f.col("colOrg"));
    // The second click also moved the focus to its row, so that a menu opened by the receiver acts
    // on the record under the mouse.
    EXPECT_EQ(v.focusedRow(), 5);
}


TEST(GridView, PreviewLinesUnderRecords)
{
    MemTableModel model;
    model.setFields({{QStringLiteral("ID"), FieldType::LargeInt, 0, true},
                     {QStringLiteral("NAME"), FieldType::String, 40, false},
                     {QStringLiteral("NOTE"), FieldType::Memo, 0, false}});
    // Twelve repetitions run well over two lines at this width, so the limit has to cut them. The
    // second record has no text and the third fits on one line: the three cases of the height.
    model.appendRow({1, QStringLiteral("Альфа"), QStringLiteral("Договор аренды склада с продлением. ").repeated(12)});
    model.appendRow({2, QStringLiteral("Бета"), QVariant()});
    model.appendRow({3, QStringLiteral("Гамма"), QStringLiteral("Короткое примечание")});
    GridView v;
    addFieldColumns(*v.columns(), model.table().fields(), QStringLiteral("col"));
    for (int c = 0; c < v.columns()->count(); ++c)
        v.columns()->edit(c).width = 110;
    v.columns()->setPreview(QStringLiteral("colNOTE"), 2);
    v.setModel(&model);
    v.resize(500, 300);
    v.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
    const int note = v.columns()->indexOf(QStringLiteral("colNOTE"));
    const int name = v.columns()->indexOf(QStringLiteral("colNAME"));
    EXPECT_EQ(v.previewColumn(), note);
    EXPECT_FALSE(v.shownColumns().contains(note)); // in the lines under the record, not in it
    const int line = QFontMetrics(v.font()).lineSpacing();
    // As many lines as the text takes, at most two; none without text.
    EXPECT_EQ(v.previewRect(0).height(), 2 * line + 4);
    EXPECT_TRUE(v.previewRect(1).isEmpty());
    EXPECT_EQ(v.previewRect(2).height(), line + 4);
    // Rows no longer have one height: the distance to the next record includes the preview of the
    // one before.
    EXPECT_EQ(v.cellRect(1, name).top(), v.cellRect(0, name).top() + v.rowHeight() + 2 * line + 4);
    v.grab().save(QDir::temp().filePath(QStringLiteral("grid_preview.png")));

    // A click on the lines focuses their record.
    EXPECT_EQ(v.hitTest(v.previewRect(2).center()).area, GridView::HitInfo::Preview);
    QTest::mouseClick(v.viewport(), Qt::LeftButton, {}, v.previewRect(2).center());
    EXPECT_EQ(v.focusedRow(), 2);
    // A fixed height gives every record its lines.
    v.columns()->setPreview(QStringLiteral("colNOTE"), 3, false);
    // The second record still has no text, but with the automatic height switched off it gets the
    // three lines all the same.
    EXPECT_EQ(v.previewRect(1).height(), 3 * line + 4);
}

TEST(GridView, ClicksKeepTheSelectionWhenAsked)
{
    ViewFixture f;
    f.view.setMultiSelect(true);
    f.view.setKeepSelectionOnClick(true);
    f.click(0, "colName");
    f.click(2, "colName");
    EXPECT_EQ(f.selectedIds(), (QList<qint64>{f.idAt(0), f.idAt(2)}));
    // A second click on a selected row takes it out again, so plain clicks work here like clicks
    // with Ctrl.
    f.click(0, "colName");
    EXPECT_EQ(f.selectedIds(), QList<qint64>{f.idAt(2)});
    QTest::keyClick(&f.view, Qt::Key_Down); // moving leaves the selection alone
    EXPECT_EQ(f.view.focusedRow(), 1);
    EXPECT_EQ(f.selectedIds(), QList<qint64>{f.idAt(2)});
    // Shift adds the rows from the last clicked one.
    f.click(4, "colName", Qt::ShiftModifier);
    EXPECT_EQ(f.view.controller()->selectedCount(), 5);
}

TEST(GridView, ChangesOfRowsRepaintWhatTheyChangeOnScreen)
{
    // The sample grouped by organisation, the open group "Альфа" long enough
    // to push the groups after it below the screen.
    MemTable t = sampleTable();
    // The two-digit numbers make the order by name the same as the order by ID. The records stay
    // close to the top of their group, which the later steps need for 103, 104 and 105.
    for (int i = 0; i < 30; ++i)
        t.appendRow({100 + i, QStringLiteral("Альфин %1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Альфа"), 1.0,
                     1, QDate(2024, 1, 1)});
    MemTableModel model(t);
    GridView view;
    GridColumnSet &s = *view.columns();
    addSampleColumns(s);
    s.beginUpdate();
    s.setShowFooter(true);
    s.addFooterItem({QStringLiteral("colSumma"), QString(), SummaryKind::Sum, QStringLiteral(",0.00")});
    s.addSummaryGroup({{}, {{QStringLiteral("colSumma"), QString(), SummaryKind::Sum, QStringLiteral(",0.00")}}});
    s.setGroupIndex(s.indexOf(QStringLiteral("colOrg")), 0);
    s.setSortOrder(s.indexOf(QStringLiteral("colName")), GridSortOrder::Ascending);
    s.endUpdate();
    view.setModel(&model);
    view.controller()->expandAll();
    view.resize(820, 360);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Lets the first painting finish before the spy is attached, so that it is not taken for the
    // effect of a change.
    QCoreApplication::processEvents();
    GridDataController &c = *view.controller();
    const int name = s.indexOf(QStringLiteral("colName"));
    const QRect footer = view.footerRect(s.indexOf(QStringLiteral("colSumma")));
    // The full width of the row, as a change may touch any of its cells or the text of a group
    // row. A row that is not on screen gives an empty rectangle.
    auto rowRect = [&](int row) {
        const QRect cell = view.cellRect(row, name);
        return cell.isEmpty() ? QRect() : QRect(0, cell.top(), view.viewport()->width(), cell.height());
    };
    auto sourceOf = [&](qint64 id) {
        for (int r = 0; r < model.rowCount(); ++r)
            if (model.table().value(r, 0).toLongLong() == id)
                return r;
        return -1;
    };
    auto rowOf = [&](qint64 id) { return c.visibleRowOfSource(sourceOf(id)); };
    // The rows wholly on screen; the third is the group row of "Альфа".
    QList<int> onScreen;
    // A row partly hidden behind the footer is left out: repainting the footer would touch it, and
    // the check that it stayed alone would fail for no reason.
    for (int r = 0; r < c.visibleRowCount(); ++r)
        if (!rowRect(r).isEmpty() && rowRect(r).bottom() < footer.top())
            onScreen << r;
    const int alfa = onScreen.at(2);
    ASSERT_EQ(c.rowKind(alfa), GridDataController::RowKind::Group);
    ASSERT_TRUE(c.groupText(alfa).startsWith(QStringLiteral("Организация : Альфа")));
    // True if nothing of the rectangle is left after taking away what was painted. An empty
    // rectangle is always covered, so a row has to be known to be on screen before this says
    // anything about it.
    auto covers = [](const QRegion &painted, const QRect &r) { return (QRegion(r) - painted).isEmpty(); };
    PaintSpy spy(view.viewport());
    auto paintAfter = [&](const std::function<void()> &change) {
        // Emptied just before the change, because the comparison of pictures also paints the grid
        // and the spy sees that as well. Updates are collected by Qt until the event loop runs,
        // hence the call after the change.
        spy.painted = QRegion();
        change();
        QCoreApplication::processEvents();
        return spy.painted;
    };
    // What is on screen is what painting the whole grid shows.
    auto screenIsWhole = [&] {
        // The screen shows what the partial repaints have left there, while grab() paints
        // everything anew. A part that should have been repainted and was not makes the two
        // differ. Both are brought to one format first, as images of different formats would not
        // compare equal.
        const QImage screen = view.screen()->grabWindow(view.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        return !screen.isNull() && screen == view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    };

    // A row far below: on screen only the footer's sum changes.
    QRegion painted = paintAfter([&] {
        model.appendRow({200, QStringLiteral("Жуков"), QStringLiteral("Гамма"), 5, 1, QDate(2024, 3, 1)});
    });
    // Makes sure that the row really is out of sight; otherwise the checks that follow would test
    // something else.
    EXPECT_TRUE(rowRect(rowOf(200)).isEmpty());
    EXPECT_TRUE(covers(painted, footer));
    // A loop over a non-const Qt list may detach it and copy its data; as_const avoids that.
    for (int r : std::as_const(onScreen))
        EXPECT_FALSE(painted.intersects(rowRect(r))) << "row " << r;
    EXPECT_TRUE(screenIsWhole()) << "a row far below";

    // A row into the open group on screen: its group row and the new row,
    // not the rows above.
    painted = paintAfter([&] {
        // "Аабов" sorts near the top of the group and so lands on screen. Its 2 also changes the
        // group's sum and the footer.
        model.appendRow({201, QStringLiteral("Аабов"), QStringLiteral("Альфа"), 2, 1, QDate(2024, 1, 1)});
    });
    const int added = rowOf(201);
    ASSERT_GT(added, alfa);
    ASSERT_TRUE(onScreen.contains(added));
    EXPECT_TRUE(covers(painted, footer));
    EXPECT_TRUE(covers(painted, rowRect(alfa)));
    EXPECT_TRUE(covers(painted, rowRect(added)));
    // Rows below the new one move down, so nothing is demanded of them here. The rows above
    // neither move nor change.
    for (int r : std::as_const(onScreen))
        if (r < alfa)
            EXPECT_FALSE(painted.intersects(rowRect(r))) << "row " << r;
    EXPECT_TRUE(screenIsWhole()) << "a row on screen";

    // A summed value of a row on screen: that row, its group row, the footer.
    const int changed = rowOf(105);
    ASSERT_TRUE(onScreen.contains(changed));
    painted = paintAfter([&] { model.setData(model.index(sourceOf(105), 3), 7.5); });
    EXPECT_TRUE(covers(painted, footer));
    for (int r : std::as_const(onScreen)) {
        const bool repainted = r == alfa || r == changed;
        // Checked in both directions: the changed row and its group row must be painted in full,
        // and none of the other rows may be. The name is the sort key and stays as it was, so no
        // row moves.
        EXPECT_EQ(covers(painted, rowRect(r)), repainted) << "row " << r;
    }
    EXPECT_TRUE(screenIsWhole()) << "a changed value";

    // A row removed on screen: the rows above stay.
    painted = paintAfter([&] { model.removeRows(sourceOf(103), 1); });
    // The numbers in the list are still right for these rows, as removing a row shifts just those
    // after it.
    for (int r : std::as_const(onScreen))
        if (r < alfa)
            EXPECT_FALSE(painted.intersects(rowRect(r))) << "row " << r;
    EXPECT_TRUE(screenIsWhole()) << "a removed row";

    // Several changes before the screen is painted again.
    paintAfter([&] {
        model.appendRow({202, QStringLiteral("Аарон"), QStringLiteral("Альфа"), 3, 1, QDate(2024, 1, 1)});
        model.setData(model.index(sourceOf(104), 1), QStringLiteral("Ястребов"));
        model.appendRow({203, QStringLiteral("Баев"), QStringLiteral("Альфа"), 4, 1, QDate(2024, 1, 1)});
        model.removeRows(sourceOf(201), 1);
    });
    EXPECT_TRUE(screenIsWhole()) << "several changes";
}
