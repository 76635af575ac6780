// In-place editors opened and left without typing write nothing and report
// nothing, on every kind of field, in the grid, the vertical grid and the
// tree list; date-time fields are edited with their time; lookup columns
// show their list's text and take the chosen key; content styles paint rows.
#include "grid_fixture.h"
#include "grid_view.h"
#include "tree_list.h"
#include "vertical_grid.h"
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QToolButton>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>
#include <limits>

namespace {
// Counts what reaches the model.
class WatchedModel : public MemTableModel
{
public:
    using MemTableModel::MemTableModel;
    // Counts the call before the base class decides anything, so a write that is refused, or one
    // that stores an equal value, still shows up. The tests can therefore tell "the value is the
    // same" from "nobody wrote".
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        ++writes;
        return MemTableModel::setData(index, value, role);
    }
    // Nothing resets this, so an expected total covers everything since the model was built.
    // Filling the table with appendRow is not meant to count: the tests expect 0 right after their
    // set-up.
    int writes = 0;
};

// The positions matter: tests read DT as column 6 and skip ID at column 0. The values of the first
// row are ones a careless round trip would change: 0.1 + 0.2 is not exactly 0.3, 1234.565 has a
// third decimal, the date-time has seconds and the memo holds a line break.
MemTable everyKindTable()
{
    MemTable t({{QStringLiteral("ID"), FieldType::LargeInt, 0, true},
                {QStringLiteral("NAME"), FieldType::String, 40, false},
                {QStringLiteral("QTY"), FieldType::Integer, 0, false},
                {QStringLiteral("RATE"), FieldType::Float, 0, false},
                {QStringLiteral("SUMMA"), FieldType::Currency, 0, false},
                {QStringLiteral("DAT"), FieldType::Date, 0, false},
                {QStringLiteral("DT"), FieldType::DateTime, 0, false},
                {QStringLiteral("TM"), FieldType::Time, 0, false},
                {QStringLiteral("NOTE"), FieldType::Memo, 0, false},
                {QStringLiteral("KIND"), FieldType::String, 20, false},
                {QStringLiteral("REF"), FieldType::String, 40, false},
                {QStringLiteral("CUR"), FieldType::String, 3, false},
                {QStringLiteral("URL"), FieldType::String, 100, false},
                {QStringLiteral("FLAG"), FieldType::Boolean, 0, false}});
    // An invalid QVariant stands for an empty field. It differs from 0, an empty string or
    // midnight, so an editor that turned "empty" into any of these would be noticed.
    const QVariant null;
    // Full values, then empty ones, then a pick and an image value outside their lists.
    t.appendRow({1, QStringLiteral("Склад"), 7, 0.1 + 0.2, 1234.565, QDate(2024, 3, 5),
                 QDateTime(QDate(2024, 3, 5), QTime(14, 45, 10)), QTime(8, 15), QStringLiteral("две\nстроки"),
                 QStringLiteral("Аренда"), QStringLiteral("Договор 5"), QStringLiteral("USD"),
                 QStringLiteral("https://example.org/a"), true});
    t.appendRow({2, null, null, null, null, null, null, null, null, null, null, null, null, null});
    // Midnight is a real value here, in contrast to the empty times of the row before. "Субаренда"
    // is not among the pick items and "XYZ" is not among the image items set up below.
    t.appendRow({3, QStringLiteral("x"), 1, 1.0, 1.0, QDate(2024, 1, 1), QDateTime(QDate(2024, 1, 1), QTime(0, 0)),
                 QTime(0, 0), QStringLiteral("x"), QStringLiteral("Субаренда"), QStringLiteral("x"),
                 QStringLiteral("XYZ"), QStringLiteral("x"), false});
    return t;
}

// Makes one column for each field in table order, so in a set that starts empty the column index
// equals the field index. Fields without a branch below keep the editor kind a new GridColumn
// starts with.
void addEveryKindColumns(GridColumnSet &s)
{
    s.beginUpdate();
    for (const DataField &f : everyKindTable().fields()) {
        GridColumn c;
        c.name = f.name;
        c.fieldName = f.name;
        c.width = 70;
        if (f.name == QLatin1String("SUMMA")) {
            // The format shows two decimals while the first row holds 1234.565. An editor that
            // gave back the formatted text would store a different number, and the test would see
            // a write.
            c.editorKind = GridEditorKind::Currency;
            c.displayFormat = QStringLiteral(",0.00");
        } else if (f.name == QLatin1String("KIND")) {
            c.editorKind = GridEditorKind::Pick;
            c.pickItems = QStringList{QStringLiteral("Аренда"), QStringLiteral("Продажа")};
        } else if (f.name == QLatin1String("REF")) {
            c.editorKind = GridEditorKind::Button;
        } else if (f.name == QLatin1String("CUR")) {
            c.editorKind = GridEditorKind::Image;
            c.imageItems = {{QStringLiteral("USD"), 54, QStringLiteral("USD")}, {QStringLiteral("EUR"), 55, QStringLiteral("EUR")}};
        } else if (f.name == QLatin1String("URL")) {
            c.editorKind = GridEditorKind::Hyperlink;
        } else if (f.name == QLatin1String("FLAG")) {
            c.editorKind = GridEditorKind::Check;
        }
        s.addColumn(c);
    }
    s.endUpdate();
}
} // namespace

// Runs in two parts on one model: first every cell but those of ID is opened and posted untouched,
// then a few editors are checked for their text and one real change is made. The write counter
// runs through both, so the last check depends on everything before it.
TEST(GridEditing, LeavingAnEditorUntouchedWritesNothing)
{
    WatchedModel model(everyKindTable());
    GridView v;
    addEveryKindColumns(*v.columns());
    v.setModel(&model);
    v.setEditable(true);
    v.resize(1000, 200);
    v.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
    // A copy, not a reference: the rows are compared with it after the loop, when the model's own
    // table might have changed.
    const MemTable before = model.table();
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    for (int row = 0; row < 3; ++row) {
        // Column 0, the ID, is left out. That leaves 13 columns in 3 rows, or 39 cells, of which
        // the 3 FLAG cells open no editor.
        for (int c = 1; c < v.columns()->count(); ++c) {
            v.setFocusedRow(row);
            v.setFocusedColumn(c);
            // A check box opens no editor: asking for one changes nothing.
            const bool check = v.columns()->at(c).editorKind == GridEditorKind::Check;
            ASSERT_EQ(v.showEditor(), !check) << row << " " << c;
            // Posting has to succeed in the check column too, where no editor is open: having
            // nothing to post counts as success.
            EXPECT_TRUE(v.postEditor()) << row << " " << c;
            EXPECT_FALSE(v.isEditing());
        }
    }
    // The two counters catch different slips: a setData call that leads to no signal, and a
    // dataChanged sent without any write.
    EXPECT_EQ(model.writes, 0);
    EXPECT_EQ(changed.count(), 0);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(model.table().row(r), before.row(r)) << r;

    // What the editors showed: the time of a date-time, an empty time, the
    // pick value outside the list.
    v.setFocusedRow(0);
    v.setFocusedColumn(v.columns()->indexOf(QStringLiteral("DT")));
    ASSERT_TRUE(v.showEditor());
    // The seconds must be in the text. If the editor showed 14:45 only, posting it would lose the
    // 10 seconds.
    EXPECT_EQ(gridEditorText(v.activeEditor()), QStringLiteral("05.03.2024 14:45:10"));
    // Changing the day keeps the time.
    auto *dt = v.activeEditor()->findChild<QLineEdit *>();
    ASSERT_NE(dt, nullptr);
    // QLineEdit::setText emits textChanged but not textEdited, so the editor has to notice the new
    // text without any key having been pressed.
    dt->setText(QStringLiteral("06.03.2024 14:45:10"));
    EXPECT_TRUE(v.postEditor());
    EXPECT_EQ(model.table().value(0, 6), QVariant(QDateTime(QDate(2024, 3, 6), QTime(14, 45, 10))));
    v.setFocusedRow(1);
    v.setFocusedColumn(v.columns()->indexOf(QStringLiteral("TM")));
    ASSERT_TRUE(v.showEditor());
    // An empty time opens as empty text, not as 00:00, which would be a value.
    EXPECT_EQ(gridEditorText(v.activeEditor()), QString());
    v.cancelEditor();
    v.setFocusedRow(2);
    v.setFocusedColumn(v.columns()->indexOf(QStringLiteral("KIND")));
    ASSERT_TRUE(v.showEditor());
    EXPECT_EQ(gridEditorText(v.activeEditor()), QStringLiteral("Субаренда"));
    // Typing the same number again is no change either.
    v.cancelEditor();
    v.setFocusedRow(0);
    v.setFocusedColumn(v.columns()->indexOf(QStringLiteral("SUMMA")));
    ASSERT_TRUE(v.showEditor());
    auto *le = qobject_cast<QLineEdit *>(v.activeEditor());
    ASSERT_NE(le, nullptr);
    // A zero added behind the decimals changes the text but not the number, so posting has to
    // compare values and not strings.
    le->setText(le->text() + QStringLiteral("0"));
    EXPECT_TRUE(v.postEditor());
    EXPECT_EQ(model.writes, 1) << "only the date-time above";
}

namespace {
// Names and check boxes of "1"/"0" with a note after them: one row ticked,
// one empty, one not ticked.
struct CheckGrid
{
    // The rows are in the model and the FLAG column is set up before the view gets the model, so
    // the view never shows FLAG with another editor. The window check is an EXPECT because ASSERT
    // macros return from the function, which a constructor does not allow.
    CheckGrid()
        : model(MemTable({{QStringLiteral("ID"), FieldType::LargeInt, 0, true},
                          {QStringLiteral("NAME"), FieldType::String, 40, false},
                          {QStringLiteral("FLAG"), FieldType::String, 1, false},
                          {QStringLiteral("NOTE"), FieldType::String, 40, false}}))
    {
        model.appendRow({1, QStringLiteral("Склад"), QStringLiteral("1"), QStringLiteral("a")});
        model.appendRow({2, QStringLiteral("Офис"), QVariant(), QStringLiteral("b")});
        model.appendRow({3, QStringLiteral("Гараж"), QStringLiteral("0"), QStringLiteral("c")});
        addFieldColumns(*view.columns(), model.table().fields());
        GridColumn &flag = view.columns()->edit(col("FLAG"));
        flag.editorKind = GridEditorKind::Check;
        // FLAG is a text field of one character, so ticked and not ticked are the strings "1" and
        // "0", not booleans. An empty field is a third state that equals neither.
        flag.checkedValue = QStringLiteral("1");
        flag.uncheckedValue = QStringLiteral("0");
        flag.width = 60;
        view.columns()->changed();
        view.setModel(&model);
        view.setEditable(true);
        view.resize(500, 200);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.setFocus();
    }
    int col(const char *name) const { return view.columns()->indexOf(QString::fromLatin1(name)); }
    // Reads the table behind the model, where FLAG is field 2, so the result does not depend on
    // what the view shows.
    QVariant flag(int row) const { return model.table().value(row, 2); }
    void focus(int row, const char *column)
    {
        view.setFocusedRow(row);
        view.setFocusedColumn(col(column));
    }
    // Declared before the view on purpose to be kept: members are destroyed in reverse order, so
    // the view goes first and never outlives the model it points to.
    WatchedModel model;
    GridView view;
};
} // namespace

TEST(GridEditing, CheckBoxesChangeOnlyOnAClickOnTheBoxOrSpace)
{
    // Keys that open editors, and moves from an open editor into the check
    // column: none of them may tick, clear or fill a check box.
    struct Case
    {
        const char *what;
        // Brings the focus to FLAG in its own way. It returns void so that ASSERT can be used in
        // it, but a failed ASSERT leaves only this function; the checks after the call still run.
        std::function<void(CheckGrid &, int row)> act;
    };
    const Case cases[] = {
        {"F2", [](CheckGrid &g, int row) { g.focus(row, "FLAG"); QTest::keyClick(&g.view, Qt::Key_F2); }},
        {"Enter", [](CheckGrid &g, int row) { g.focus(row, "FLAG"); QTest::keyClick(&g.view, Qt::Key_Return); }},
        {"a letter", [](CheckGrid &g, int row) { g.focus(row, "FLAG"); QTest::keyClick(&g.view, Qt::Key_X); }},
        {"Tab from the name",
         [](CheckGrid &g, int row) {
             // NAME is column 1, directly before FLAG, so one Tab from its editor lands on the
             // check box. The key goes to the editor, since that is where a user's key would
             // arrive.
             g.focus(row, "NAME");
             QTest::keyClick(&g.view, Qt::Key_F2);
             ASSERT_TRUE(g.view.isEditing());
             QTest::keyClick(g.view.activeEditor(), Qt::Key_Tab);
         }},
        {"Shift+Tab from the note",
         [](CheckGrid &g, int row) {
             g.focus(row, "NOTE");
             QTest::keyClick(&g.view, Qt::Key_F2);
             ASSERT_TRUE(g.view.isEditing());
             // Qt reports Shift+Tab as Key_Backtab, so that is the key to send. NOTE is column 3,
             // and one step back is FLAG.
             QTest::keyClick(g.view.activeEditor(), Qt::Key_Backtab, Qt::ShiftModifier);
         }},
        {"Enter going on from the name",
         [](CheckGrid &g, int row) {
             // With this switched on, Enter posts the editor and goes on to the next cell instead
             // of staying, which makes it one more way into the check column.
             g.view.setEnterMovesToNextCell(true);
             g.focus(row, "NAME");
             QTest::keyClick(&g.view, Qt::Key_F2);
             ASSERT_TRUE(g.view.isEditing());
             QTest::keyClick(g.view.activeEditor(), Qt::Key_Return);
         }},
    };
    for (const Case &c : cases) {
        for (int row = 0; row < 3; ++row) {
            // A new grid for each of the 18 pairs of case and row, so the write counter starts at
            // 0 and neither focus nor settings such as the Enter mode carry over.
            CheckGrid g;
            const QVariant before = g.flag(row);
            c.act(g, row);
            QCoreApplication::processEvents();
            // Shows that the move really arrived. Without this check, a key that did nothing at
            // all would pass the three checks below.
            EXPECT_EQ(g.view.focusedColumn(), g.col("FLAG")) << c.what << " " << row;
            EXPECT_FALSE(g.view.isEditing()) << c.what << " " << row;
            // For row 1 the value before is an invalid QVariant, so this also fails if the empty
            // box was filled with "0", although it would look much the same.
            EXPECT_EQ(g.flag(row), before) << c.what << " " << row;
            EXPECT_EQ(g.model.writes, 0) << c.what << " " << row;
        }
    }

    // Space and a click on the box change it; an empty one becomes ticked.
    CheckGrid g;
    // Row 0 holds "1", so Space turns it into "0"; the empty row 1 next goes to "1", not to "0".
    g.focus(0, "FLAG");
    QTest::keyClick(&g.view, Qt::Key_Space);
    EXPECT_EQ(g.flag(0), QVariant(QStringLiteral("0")));
    g.focus(1, "FLAG");
    QTest::keyClick(&g.view, Qt::Key_Space);
    EXPECT_EQ(g.flag(1), QVariant(QStringLiteral("1")));
    // The rectangle is in viewport coordinates, which is why the clicks below go to the viewport
    // and not to the view. The box sits in the middle of the cell, so the centre hits it and a
    // point 3 pixels from the left edge misses it.
    const QRect cell = g.view.cellRect(2, g.col("FLAG"));
    ASSERT_FALSE(cell.isEmpty());
    // Beside the box, in the same cell: the focus moves there, the value stays.
    QTest::mouseClick(g.view.viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 3, cell.center().y()));
    EXPECT_EQ(g.view.focusedRow(), 2);
    EXPECT_EQ(g.flag(2), QVariant(QStringLiteral("0")));
    QTest::mouseClick(g.view.viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(g.flag(2), QVariant(QStringLiteral("1")));
    QTest::mouseClick(g.view.viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(g.flag(2), QVariant(QStringLiteral("0")));
    // Two presses of Space and two clicks on the box. The click beside the box must not have added
    // a fifth.
    EXPECT_EQ(g.model.writes, 4);
}

TEST(GridEditing, WholeNumbersAreEditedWithAllTheirDigits)
{
    // Identifiers above 2^53 have no double of their own: the editor shows
    // every digit and gives the model the number typed, not a neighbour.
    const qint64 big = 9007199254740993LL; // 2^53 + 1
    struct Case
    {
        const char *what;
        FieldType type;
        GridEditorKind kind;
        QVariant value;
        // Expected both as the cell's text and as the text of the opened editor.
        QString shown;
        QString typed;
        QVariant stored; // invalid: the value is refused and stays
    };
    // As a double, 9007199254740993 would become ...992 and the typed 9007199254740995 would
    // become ...996, so any detour through a double shows. The two refused numbers are each one
    // past the largest value of their type. In "1,5" the comma is dropped as a separator of digit
    // groups, which gives 15 and not one and a half.
    const Case cases[] = {
        {"id", FieldType::LargeInt, GridEditorKind::Text, big, QStringLiteral("9007199254740993"),
         QStringLiteral("9007199254740995"), qint64(9007199254740995LL)},
        {"negative id", FieldType::LargeInt, GridEditorKind::Text, -big, QStringLiteral("-9007199254740993"),
         QStringLiteral("-9007199254740991"), qint64(-9007199254740991LL)},
        {"largest id", FieldType::LargeInt, GridEditorKind::Number, std::numeric_limits<qint64>::max(),
         QStringLiteral("9223372036854775807"), QStringLiteral("9223372036854775806"),
         std::numeric_limits<qint64>::max() - 1},
        {"id past 64 bits", FieldType::LargeInt, GridEditorKind::Text, big, QStringLiteral("9007199254740993"),
         QStringLiteral("9223372036854775808"), QVariant()},
        {"id with a separator typed", FieldType::LargeInt, GridEditorKind::Text, qint64(7), QStringLiteral("7"),
         QStringLiteral("1,5"), qint64(15)},
        {"integer", FieldType::Integer, GridEditorKind::Number, 2147483647, QStringLiteral("2147483647"),
         QStringLiteral("2147483646"), 2147483646},
        {"integer past 32 bits", FieldType::Integer, GridEditorKind::Text, 5, QStringLiteral("5"),
         QStringLiteral("2147483648"), QVariant()},
    };
    for (const Case &c : cases) {
        WatchedModel model(MemTable({{QStringLiteral("ID"), FieldType::LargeInt, 0, true},
                                     {QStringLiteral("NUM"), c.type, 0, false}}));
        model.appendRow({1, c.value});
        GridView v;
        addFieldColumns(*v.columns(), model.table().fields());
        v.columns()->edit(1).editorKind = c.kind;
        v.columns()->changed();
        v.setModel(&model);
        v.setEditable(true);
        v.resize(400, 120);
        v.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
        v.setFocus();
        // Made for each case, so exactly one rejection is expected from the one refused number.
        QSignalSpy rejected(&v, &GridView::editValueRejected);
        EXPECT_EQ(v.controller()->displayText(0, 1), c.shown) << c.what;
        v.setFocusedColumn(1);
        QTest::keyClick(&v, Qt::Key_F2);
        ASSERT_TRUE(v.isEditing()) << c.what;
        EXPECT_EQ(gridEditorText(v.activeEditor()), c.shown) << c.what;
        // Enter without typing closes the editor and must write nothing, even for the largest
        // 64-bit number. The second F2 then opens a fresh editor for the typing.
        QTest::keyClick(v.activeEditor(), Qt::Key_Return);
        EXPECT_EQ(model.writes, 0) << c.what;

        QTest::keyClick(&v, Qt::Key_F2);
        ASSERT_TRUE(v.isEditing()) << c.what;
        // Selects the old digits so that the typed ones replace them. Key clicks, unlike setText,
        // pass through the editor's own key handling, which may accept or drop a character.
        QTest::keyClick(v.activeEditor(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(v.activeEditor(), c.typed);
        QTest::keyClick(v.activeEditor(), Qt::Key_Return);
        if (c.stored.isValid()) {
            EXPECT_FALSE(v.isEditing()) << c.what;
            EXPECT_EQ(model.table().value(0, 1), c.stored) << c.what;
            // Not a repeat of the line above: when one side is a double, QVariant can compare both
            // as doubles, and then 9007199254740996.0 would equal 9007199254740995. Comparing as
            // 64-bit integers tells them apart.
            EXPECT_EQ(model.table().value(0, 1).toLongLong(), c.stored.toLongLong()) << c.what;
        } else {
            // A refused number is reported once, the editor stays open for correction and the
            // model keeps its value. Escape then closes the editor without another attempt to
            // post.
            EXPECT_EQ(rejected.count(), 1) << c.what;
            EXPECT_TRUE(v.isEditing()) << c.what;
            EXPECT_EQ(model.table().value(0, 1), c.value) << c.what;
            QTest::keyClick(v.activeEditor(), Qt::Key_Escape);
        }
    }

    // The same in the vertical grid and the tree list.
    VerticalGrid g;
    VerticalGridRow id;
    id.name = id.caption = QStringLiteral("Id");
    id.type = FieldType::LargeInt;
    id.value = big;
    // addRow returns the index of the row's first column; the value that can be edited is in
    // column 1.
    const QModelIndex idValue = g.gridModel()->addRow({}, id).siblingAtColumn(1);
    g.resize(400, 200);
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    g.setCurrentIndex(idValue);
    g.edit(idValue);
    EXPECT_EQ(g.editorText(), QStringLiteral("9007199254740993"));
    ASSERT_NE(g.activeEditor(), nullptr);
    // The keys go to whichever widget has the focus, since the active editor may be a container
    // around the actual input field.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("9007199254740995"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents(); // the delegate commits queued
    EXPECT_EQ(g.gridModel()->value(QStringLiteral("Id")), QVariant(qint64(9007199254740995LL)));

    TreeList tree;
    TreeListColumn idColumn{QStringLiteral("id"), QStringLiteral("Код"), 200};
    idColumn.type = FieldType::LargeInt;
    tree.treeModel()->addColumn(idColumn);
    // The tree's only column holds the number itself, so the node's index can be edited as it is,
    // without moving to a sibling column.
    const QModelIndex node = tree.treeModel()->addNode({}, {big});
    tree.resize(400, 200);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    tree.setCurrentIndex(node);
    tree.edit(node);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(gridEditorText(QApplication::focusWidget()), QStringLiteral("9007199254740993"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("9007199254740995"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents(); // the delegate commits queued
    EXPECT_EQ(tree.treeModel()->value(node, 0), QVariant(qint64(9007199254740995LL)));
}

// Posts 12 untouched editors, columns 1 to 6 in two rows, then checks the text of an integer and
// of a date-time in the second row. Column 0 is skipped as in the first test.
TEST(GridEditing, TextModelRoundTripsWithoutTyping)
{
    // Declared types over text values: the editors get typed values and
    // give nothing back when left alone.
    TextTableModel model(4);
    GridView v;
    addFieldColumns(*v.columns(), TextTableModel::fields());
    v.setModel(&model);
    v.setEditable(true);
    v.resize(800, 200);
    v.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
    for (int row = 0; row < 2; ++row)
        for (int c = 1; c < 7; ++c) {
            v.setFocusedRow(row);
            v.setFocusedColumn(c);
            ASSERT_TRUE(v.showEditor()) << c;
            EXPECT_TRUE(v.postEditor()) << c;
        }
    // Here an editor could do harm without changing the meaning: writing a typed value back over
    // the stored text would count as a write even if both stand for the same number or date.
    EXPECT_EQ(model.writes, 0);
    v.setFocusedRow(1);
    v.setFocusedColumn(3);
    ASSERT_TRUE(v.showEditor());
    EXPECT_EQ(gridEditorText(v.activeEditor()), QStringLiteral("3"));
    v.cancelEditor();
    v.setFocusedColumn(5);
    ASSERT_TRUE(v.showEditor());
    EXPECT_EQ(gridEditorText(v.activeEditor()), QStringLiteral("02.01.2024 10:30:00"));
    v.cancelEditor();
}

// Goes through both widgets the same way: open each value, press Return without typing, then check
// that neither a signal nor a changed value came out. These widgets edit through delegates, so the
// checks wait for queued events.
TEST(GridEditing, VerticalGridAndTreeListLeaveValuesAlone)
{
    VerticalGrid g;
    VerticalGridModel *m = g.gridModel();
    const QModelIndex top = m->addCategory({}, QStringLiteral("top"), QStringLiteral("Значения"));
    struct Kind
    {
        const char *name;
        GridEditorKind kind;
        FieldType type;
        QVariant value;
    };
    // "Num" and "Dt" combine a Text editor with a number and a date-time, so the field type has to
    // matter as well as the editor kind. "Pick" holds a text outside its list, and "Tm" and "Chk"
    // start empty and must stay empty, not become midnight or false.
    const Kind kinds[] = {
        {"Text", GridEditorKind::Text, FieldType::String, QStringLiteral("a")},
        {"Num", GridEditorKind::Text, FieldType::Float, 1234.565},
        {"Cur", GridEditorKind::Currency, FieldType::Currency, 0.1 + 0.2},
        {"Dat", GridEditorKind::Date, FieldType::Date, QDate(2024, 3, 5)},
        {"Dt", GridEditorKind::Text, FieldType::DateTime, QDateTime(QDate(2024, 3, 5), QTime(9, 5))},
        {"Tm", GridEditorKind::Time, FieldType::Time, QVariant()},
        {"Pick", GridEditorKind::Pick, FieldType::String, QStringLiteral("нет в списке")},
        {"Btn", GridEditorKind::Button, FieldType::String, QStringLiteral("Договор")},
        {"Link", GridEditorKind::Hyperlink, FieldType::String, QStringLiteral("https://example.org")},
        {"Chk", GridEditorKind::Check, FieldType::Boolean, QVariant()},
    };
    for (const Kind &k : kinds) {
        VerticalGridRow r;
        r.name = QString::fromLatin1(k.name);
        r.caption = r.name;
        r.editorKind = k.kind;
        r.type = k.type;
        // Given to every row for simplicity of the loop; only the "Pick" row has the editor kind
        // that offers a list.
        r.pickItems = QStringList{QStringLiteral("a"), QStringLiteral("b")};
        r.value = k.value;
        m->addRow(top, r);
    }
    g.resize(400, 400);
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    QSignalSpy changed(&g, &VerticalGrid::valueChanged);
    for (const Kind &k : kinds) {
        const QModelIndex value = m->findRow(QString::fromLatin1(k.name)).siblingAtColumn(1);
        g.setCurrentIndex(value);
        g.edit(value);
        // keyClick needs a widget. Return goes to whatever has the focus, so the loop need not
        // know what sort of editor each kind opens.
        ASSERT_NE(QApplication::focusWidget(), nullptr) << k.name;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The delegate commits queued, so without this a wrong write could arrive after the value
        // has been checked.
        QCoreApplication::processEvents();
        EXPECT_EQ(m->value(QString::fromLatin1(k.name)), k.value) << k.name;
    }
    // One spy covers all ten rows: a single report from any of them fails here, while the check in
    // the loop names the row whose value changed.
    EXPECT_EQ(changed.count(), 0);

    TreeList tree;
    TreeListModel *tm = tree.treeModel();
    TreeListColumn name{QStringLiteral("name"), QStringLiteral("Имя"), 100};
    TreeListColumn rate{QStringLiteral("rate"), QStringLiteral("Ставка"), 80};
    rate.type = FieldType::Float;
    TreeListColumn kind{QStringLiteral("kind"), QStringLiteral("Вид"), 80};
    kind.editorKind = GridEditorKind::Pick;
    kind.pickItems = QStringList{QStringLiteral("Аренда")};
    TreeListColumn closed{QStringLiteral("closed"), QStringLiteral("Закрыт"), 60};
    closed.editorKind = GridEditorKind::Check;
    closed.type = FieldType::Boolean;
    tm->addColumn(name);
    tm->addColumn(rate);
    tm->addColumn(kind);
    tm->addColumn(closed);
    // The values follow the order of the columns added above: a rate that is not exactly 0.3, a
    // kind missing from the one-item pick list, and an empty check box.
    const QModelIndex node = tm->addNode({}, {QStringLiteral("Узел"), 0.1 + 0.2, QStringLiteral("Продажа"), QVariant()});
    tree.resize(400, 200);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    QSignalSpy treeChanged(tm, &TreeListModel::valueChanged);
    for (int c = 0; c < 4; ++c) {
        tree.setCurrentIndex(node.siblingAtColumn(c));
        tree.edit(node.siblingAtColumn(c));
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(treeChanged.count(), 0);
    // The values are read as well as the signals, so a change made without a signal is also found.
    // For the check box the test is that the value is still invalid, since false would already be
    // a change.
    EXPECT_EQ(tm->value(node, 2).toString(), QStringLiteral("Продажа"));
    EXPECT_DOUBLE_EQ(tm->value(node, 1).toDouble(), 0.1 + 0.2);
    EXPECT_FALSE(tm->value(node, 3).isValid());
}

namespace {
// Accounts whose currency column holds a key of a currency list: USD, none
// (0) and a currency the list lacks.
struct LookupGrid
{
    // The accounts refer to currencies by ID: key 2 finds USD, 0 and 9 find no row. The first list
    // field, KOD, is the text the tests expect in the cell; NAME only adds a second column to the
    // drop-down.
    LookupGrid()
        : model(MemTable({{QStringLiteral("ID"), FieldType::LargeInt, 0, true},
                          {QStringLiteral("ACC"), FieldType::String, 20, false},
                          {QStringLiteral("CUR_ID"), FieldType::LargeInt, 0, false}})),
          currencies(MemTable({{QStringLiteral("ID"), FieldType::LargeInt, 0, true},
                               {QStringLiteral("KOD"), FieldType::String, 3, false},
                               {QStringLiteral("NAME"), FieldType::String, 40, false}}))
    {
        model.appendRow({1, QStringLiteral("A-1"), 2});
        model.appendRow({2, QStringLiteral("A-2"), 0});
        model.appendRow({3, QStringLiteral("A-3"), 9});
        currencies.appendRow({1, QStringLiteral("EUR"), QStringLiteral("Евро")});
        currencies.appendRow({2, QStringLiteral("USD"), QStringLiteral("Доллар")});
        currencies.appendRow({3, QStringLiteral("RUB"), QStringLiteral("Рубль")});
        addFieldColumns(*view.columns(), model.table().fields());
        GridColumn &cur = view.columns()->edit(col("CUR_ID"));
        cur.editorKind = GridEditorKind::Lookup;
        // The column keeps a pointer to the list's model, so that model has to live as long as the
        // view. It does, because the view is declared last and so destroyed first.
        cur.lookup.model = &currencies;
        cur.lookup.listFields = QStringList{QStringLiteral("KOD"), QStringLiteral("NAME")};
        cur.lookup.captions = QStringList{QStringLiteral("Код"), QStringLiteral("Наименование")};
        cur.lookup.showUnknownKeys = false;
        view.columns()->changed();
        view.setModel(&model);
        view.setEditable(true);
        view.resize(500, 200);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.setFocus();
    }
    int col(const char *name) const { return view.columns()->indexOf(QString::fromLatin1(name)); }
    QString shown(int row) const { return view.controller()->displayText(row, col("CUR_ID")); }
    WatchedModel model;
    MemTableModel currencies;
    GridView view;
};
} // namespace

// A lookup column shows the text of its list for the row's key, nothing for
// a key the list lacks (unless asked to), and its editor's drop-down writes
// the chosen row's key into the row.
TEST(GridEditing, LookupColumnShowsTheListsTextAndWritesTheChosenKey)
{
    LookupGrid g;
    EXPECT_EQ(g.shown(0), QStringLiteral("USD"));
    EXPECT_EQ(g.shown(1), QString());
    EXPECT_EQ(g.shown(2), QString());
    // Takes effect on the next request for the text, with no call of changed() in between. Key 9,
    // missing from the list, then shows as its own number.
    g.view.columns()->edit(g.col("CUR_ID")).lookup.showUnknownKeys = true;
    EXPECT_EQ(g.shown(2), QStringLiteral("9"));
    // The text of a numeric key stands at the left, as text does.
    g.view.setFocusedRow(1);
    QApplication::processEvents();
    {
        const QImage shot = g.view.viewport()->grab().toImage();
        // Drawn in so that grid lines at the cell's edges are not taken for text. The cell's
        // coordinates are used directly as image pixels, which holds for a device pixel ratio of
        // 1. Row 0 is measured while the focus is on row 1, so the selection colour does not count
        // as ink.
        const QRect cell = g.view.cellRect(0, g.col("CUR_ID")).adjusted(1, 1, -2, -2);
        int left = 0, right = 0;
        // Each pixel that is not the plain content colour counts as text, in the left or the right
        // half of the cell. Right-aligned digits style would put ink in the right half; some ink
        // on the left is required too, so a blank cell cannot pass.
        for (int x = cell.left(); x <= cell.right(); ++x)
            for (int y = cell.top(); y <= cell.bottom(); ++y)
                if (shot.pixelColor(x, y) != g.view.gridStyle().content)
                    ++(x < cell.center().x() ? left : right);
        EXPECT_GT(left, 0);
        EXPECT_EQ(right, 0);
    }

    g.view.setFocusedRow(0);
    g.view.setFocusedColumn(g.col("CUR_ID"));
    QTest::keyClick(&g.view, Qt::Key_F2);
    auto *lookup = qobject_cast<GridLookupEdit *>(g.view.activeEditor());
    ASSERT_NE(lookup, nullptr);
    EXPECT_EQ(lookup->lineEdit()->text(), QStringLiteral("USD"));
    QTest::mouseClick(lookup->button(), Qt::LeftButton);
    ASSERT_TRUE(lookup->isPopupVisible());
    QTableView *list = lookup->popupView();
    ASSERT_EQ(list->model()->columnCount(), 2);
    // Asks through logicalIndex for the column that stands second on the screen, so the check is
    // on the order the user sees.
    EXPECT_EQ(list->model()->headerData(list->horizontalHeader()->logicalIndex(1), Qt::Horizontal).toString(),
              QStringLiteral("Наименование"));
    EXPECT_EQ(list->currentIndex().row(), 1) << "the row's own currency is current";
    // From USD in list row 1 down to list row 2, which is RUB with key 3.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_FALSE(lookup->isPopupVisible());
    EXPECT_EQ(g.model.writes, 0) << "the row takes the key when the editor is left";
    // Choosing in the drop-down only changed the editor. Return in its line edit is what posts,
    // and that makes the single write.
    QTest::keyClick(lookup->lineEdit(), Qt::Key_Return);
    EXPECT_FALSE(g.view.isEditing());
    EXPECT_EQ(g.model.writes, 1);
    // The row gets the key 3, not the text "RUB"; the next check shows that the cell finds the
    // text again from the key.
    EXPECT_EQ(g.model.table().value(0, 2).toLongLong(), 3);
    EXPECT_EQ(g.shown(0), QStringLiteral("RUB"));
}

// The window's content style paints the cells of the rows it names; the
// selection keeps its own colour.
TEST(GridEditing, ContentStylePaintsTheRowsItNames)
{
    LookupGrid g;
    // The column argument is not used, so a matching row is painted across all its cells. Only row
    // 1 has key 0; an empty key would match too, since toLongLong gives 0 for it. The other rows
    // return a style with no background set and fall back to the grid's own colour.
    g.view.setContentStyle([&](int Row, int) {
        GridCellStyle s;
        if (g.view.controller()->value(Row, g.col("CUR_ID")).toLongLong() == 0)
            s.background = QColor(Qt::lightGray);
        return s;
    });
    g.view.setFocusedRow(0);
    QApplication::processEvents();
    const QImage shot = g.view.viewport()->grab().toImage();
    // Takes a pixel close to the top left corner, inside the border and away from the text, so
    // that it shows pure background. ACC is sampled although the condition reads CUR_ID, which
    // shows that the whole row is painted.
    const auto paintedAt = [&](int Row) {
        const QRect r = g.view.cellRect(Row, g.col("ACC"));
        return shot.pixelColor(r.left() + 1, r.top() + 2);
    };
    EXPECT_EQ(paintedAt(1), QColor(Qt::lightGray));
    EXPECT_EQ(g.view.cellStyle(1, g.col("CUR_ID")).background, QColor(Qt::lightGray));
    EXPECT_NE(paintedAt(2), QColor(Qt::lightGray));
    // Row 2 is neither named by the style nor focused, so it must have exactly the plain content
    // colour and not merely something other than grey.
    EXPECT_EQ(paintedAt(2), g.view.gridStyle().content);
    EXPECT_NE(paintedAt(0), QColor(Qt::lightGray)) << "the focused row shows the selection";
}
