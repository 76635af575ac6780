// The tree list and the vertical grid of the grid kit.
#include "grid_fixture.h"
#include "tree_list.h"
#include "vertical_grid.h"
#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {
// Checks the tree list and the vertical grid first through their models and then, in two of the
// three tests, through real editors in a shown window. Those two open a cell's editor with
// openEditor, change it, and send Return with commit, which must also dispose of the old editor
// before the next one is looked up. The third test binds grid rows to a table model and follows
// values in both directions. The expected texts use a decimal comma and day.month.year dates.
template <class Editor>
Editor *openEditor(QAbstractItemView &view, const QModelIndex &index)
{
    // The cell is made current before edit() opens its editor as a child of the viewport.
    // findChild returns the first match of the wanted type, or null if no such editor opened, so
    // callers check the pointer before using it.
    view.setCurrentIndex(index);
    view.edit(index);
    return view.viewport()->findChild<Editor *>();
}

// The delegate commits after the key has been handled, from the event loop.
void commit(QWidget *editor)
{
    // Return only starts the commit; the value reaches the model while processEvents runs the
    // queued work.
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    // processEvents does not reliably carry out deleteLater, so the closed editor is deleted here
    // explicitly. Otherwise a second openEditor<QLineEdit> on the same view could find the
    // previous line edit. The pointer passed in must not be used after this call.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
} // namespace

TEST(TreeList, NodesColumnsChecksAndEditors)
{
    TreeList tree;
    TreeListModel *m = tree.treeModel();
    // The tester rechecks the model's structure whenever it signals a change, and Fatal aborts the
    // program at the first inconsistency.
    QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    m->setCheckBoxes(true);
    m->addColumn({QStringLiteral("name"), QStringLiteral("Наименование"), 220});
    TreeListColumn closed{QStringLiteral("closed"), QStringLiteral("Закрыта"), 60};
    closed.editorKind = GridEditorKind::Check;
    // The cell stores these numbers rather than true and false, which is why the check below
    // expects 1 after ticking.
    closed.checkedValue = 1;
    closed.uncheckedValue = 0;
    m->addColumn(closed);
    TreeListColumn rate{QStringLiteral("rate"), QStringLiteral("Ставка"), 80};
    rate.type = FieldType::Float;
    m->addColumn(rate);
    TreeListColumn kind{QStringLiteral("kind"), QStringLiteral("Вид"), 100};
    kind.editorKind = GridEditorKind::Pick;
    kind.pickItems = QStringList{QStringLiteral("Аренда"), QStringLiteral("Продажа")};
    m->addColumn(kind);
    TreeListColumn ref{QStringLiteral("ref"), QStringLiteral("Договор"), 100};
    ref.editorKind = GridEditorKind::Button;
    ref.buttonCount = 2;
    ref.readOnly = true;
    m->addColumn(ref);
    // Column numbers follow the order of adding, from 0: name, closed, rate, kind, ref.
    EXPECT_EQ(m->columnIndex(QStringLiteral("kind")), 3);

    // A node takes its parent, its values in column order and a number that findNodeByData looks
    // up. The value list may be shorter than the columns, as here. The tree becomes root with
    // children a and b, and c under a.
    const QModelIndex root = m->addNode({}, {QStringLiteral("Группы")}, 1);
    const QModelIndex a = m->addNode(root, {QStringLiteral("Арендаторы"), 0, 12.5, QStringLiteral("Аренда")}, 2);
    const QModelIndex b = m->addNode(root, {QStringLiteral("Поставщики"), 1}, 3);
    const QModelIndex c = m->addNode(a, {QStringLiteral("Крупные")}, 4);
    EXPECT_EQ(m->nodeCount(), 4);
    // The search ignores case: the lower-case text finds the capitalised caption.
    EXPECT_EQ(m->findNode(0, QStringLiteral("арендаторы")), a);
    EXPECT_EQ(m->findNodeByData(4), c);
    EXPECT_FALSE(m->findNode(0, QStringLiteral("Нет такой")).isValid());
    EXPECT_EQ(m->data(m->index(0, 2, root)).toString(), QStringLiteral("12,5"));

    // Node check boxes report each change.
    QSignalSpy checks(m, &TreeListModel::nodeCheckChanged);
    EXPECT_TRUE(m->setData(b, Qt::Checked, Qt::CheckStateRole));
    m->setCheckState(c, Qt::Checked);
    m->setCheckState(c, Qt::Checked);
    // Three check calls give two signals, because checking c a second time changes nothing.
    EXPECT_EQ(checks.count(), 2);
    // The order comes from the tree and not from the time of checking: b was checked first, but c
    // lies under a, which precedes b.
    EXPECT_EQ(m->checkedNodes(), (QList<QModelIndex>{c, b})) << "depth first";
    // A check column flips between its values.
    const QModelIndex closedA = a.siblingAtColumn(1);
    // Node a was added with 0 in this column, the unchecked value, so it starts unchecked.
    EXPECT_EQ(m->data(closedA, Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_TRUE(m->setData(closedA, Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(m->value(a, 1).toInt(), 1);
    // Values are converted to the column's type.
    EXPECT_TRUE(m->setData(a.siblingAtColumn(2), QStringLiteral("7,25")));
    EXPECT_DOUBLE_EQ(m->value(a, 2).toDouble(), 7.25);
    // Text that cannot be converted to a number is refused with false.
    EXPECT_FALSE(m->setData(a.siblingAtColumn(2), QStringLiteral("много")));
    EXPECT_FALSE(m->setData(a.siblingAtColumn(4), QStringLiteral("x"))) << "read-only column";

    tree.resize(600, 300);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    EXPECT_EQ(tree.columnWidth(0), 220);
    tree.setFocusedNode(c);
    // Focusing c has to open its ancestors, since a row inside a collapsed parent could not be
    // shown.
    EXPECT_TRUE(tree.isExpanded(a));
    EXPECT_EQ(tree.focusedNode(), c);

    // Editors by column kind, committed with Enter.
    auto *combo = openEditor<QComboBox>(tree, b.siblingAtColumn(3));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 2);
    // Choosing an item changes just the combo; the model is read after commit has passed the
    // choice on.
    combo->setCurrentIndex(1);
    commit(combo);
    EXPECT_EQ(m->value(b, 3).toString(), QStringLiteral("Продажа"));
    // A read-only button column still opens an editor: its text is locked, but its buttons work.
    auto *button = openEditor<GridButtonEdit>(tree, b.siblingAtColumn(4));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->lineEdit()->isReadOnly());
    QSignalSpy pressed(&tree, &TreeList::editButtonClicked);
    // Buttons count from 0, so this is the second of the two, and the signal carries the cell and
    // the number 1.
    button->button(1)->click();
    ASSERT_EQ(pressed.count(), 1);
    EXPECT_EQ(pressed.at(0).at(0).value<QModelIndex>(), b.siblingAtColumn(4));
    EXPECT_EQ(pressed.at(0).at(1).toInt(), 1);

    // Removing a node takes its children.
    EXPECT_TRUE(m->removeNode(a));
    // Four nodes less a and its child c leave root and b.
    EXPECT_EQ(m->nodeCount(), 2);
    // The checked node c went with its parent, leaving b. It is looked up by its number because
    // removing a moved b from row 1 to row 0, so the plain index held in b is stale.
    EXPECT_EQ(m->checkedNodes(), QList<QModelIndex>{m->findNodeByData(3)});
    m->clear();
    EXPECT_EQ(m->nodeCount(), 0);
}

TEST(VerticalGrid, ParameterRowsUnderCategories)
{
    VerticalGrid g;
    VerticalGridModel *m = g.gridModel();
    QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QModelIndex personal = m->addCategory({}, QStringLiteral("personal"), QStringLiteral("1. Личные"));
    const QModelIndex common = m->addCategory({}, QStringLiteral("common"), QStringLiteral("2. Общие"));
    // Captions are Cyrillic and need fromUtf8; the names are plain ASCII, for which fromLatin1 is
    // enough.
    auto row = [](const char *name, const char *caption, GridEditorKind kind, FieldType type) {
        VerticalGridRow r;
        r.name = QString::fromLatin1(name);
        r.caption = QString::fromUtf8(caption);
        r.editorKind = kind;
        r.type = type;
        return r;
    };
    m->addRow(personal, row("Name", "1. Наименование*", GridEditorKind::Text, FieldType::String));
    VerticalGridRow sum = row("Sum", "2. Сумма", GridEditorKind::Text, FieldType::Float);
    sum.editMask = QStringLiteral("!9999999999;1;_");
    sum.hint = QStringLiteral("Сумма договора");
    m->addRow(personal, sum);
    m->addRow(common, row("Dat", "3. Дата", GridEditorKind::Date, FieldType::Date));
    m->addRow(common, row("Closed", "4. Закрыт", GridEditorKind::Check, FieldType::Boolean));
    VerticalGridRow kind = row("Kind", "5. Вид", GridEditorKind::Pick, FieldType::String);
    kind.pickItems = QStringList{QStringLiteral("Аренда"), QStringLiteral("Продажа")};
    m->addRow(common, kind);
    VerticalGridRow org = row("Org", "6. Организация", GridEditorKind::Button, FieldType::String);
    org.buttonCount = 2;
    org.readOnly = true;
    m->addRow(common, org);

    EXPECT_EQ(m->findRow(QStringLiteral("Dat")).parent(), common);
    EXPECT_EQ(m->editorRows().size(), 6);
    // All rows are the six editor rows plus the two categories.
    EXPECT_EQ(m->allRows().size(), 8);
    EXPECT_EQ(m->data(m->findRow(QStringLiteral("Sum")), Qt::ToolTipRole).toString(), QStringLiteral("Сумма договора"));

    QSignalSpy changed(&g, &VerticalGrid::valueChanged);
    // The space between digit groups is accepted and the comma is the decimal mark, so the text
    // becomes 1234.5.
    EXPECT_TRUE(m->setValue(QStringLiteral("Sum"), QStringLiteral("1 234,5")));
    EXPECT_DOUBLE_EQ(m->value(QStringLiteral("Sum")).toDouble(), 1234.5);
    EXPECT_FALSE(m->setValue(QStringLiteral("Sum"), QStringLiteral("x")));
    EXPECT_TRUE(m->setValue(QStringLiteral("Dat"), QDate(2024, 3, 5)));
    EXPECT_EQ(m->displayText(m->findRow(QStringLiteral("Dat"))), QStringLiteral("05.03.2024"));
    const QModelIndex closedValue = m->findRow(QStringLiteral("Closed")).siblingAtColumn(1);
    EXPECT_TRUE(m->setData(closedValue, Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(m->value(QStringLiteral("Closed")), QVariant(true));
    // Sum, Dat and Closed make three changes; the refused "x" is not reported.
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(changed.at(0).at(0).toString(), QStringLiteral("Sum"));
    EXPECT_FALSE(m->setData(m->findRow(QStringLiteral("Org")).siblingAtColumn(1), QStringLiteral("x")));
    // A category has no value to edit, so its second cell must not offer an editor.
    EXPECT_FALSE(m->flags(common.siblingAtColumn(1)) & Qt::ItemIsEditable);

    // The required mark: bold red on the row.
    m->updateRow(m->findRow(QStringLiteral("Name")), [](VerticalGridRow &r) {
        r.textColor = Qt::red;
        r.bold = true;
    });
    EXPECT_EQ(m->data(m->findRow(QStringLiteral("Name")), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_TRUE(m->data(m->findRow(QStringLiteral("Name")), Qt::FontRole).value<QFont>().bold());

    g.resize(420, 260);
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    // A category's caption takes the whole width instead of sharing it with a value cell.
    EXPECT_TRUE(g.isFirstColumnSpanned(personal.row(), QModelIndex()));
    EXPECT_TRUE(g.isExpanded(personal));
    EXPECT_TRUE(g.isExpanded(common));

    // Editing in place: a text, a masked number, a pick list, buttons.
    ASSERT_TRUE(g.focusRow(QStringLiteral("Name")));
    auto *le = openEditor<QLineEdit>(g, g.currentIndex());
    ASSERT_NE(le, nullptr);
    le->setText(QStringLiteral("Склад"));
    commit(le);
    EXPECT_EQ(m->value(QStringLiteral("Name")).toString(), QStringLiteral("Склад"));
    le = openEditor<QLineEdit>(g, m->findRow(QStringLiteral("Sum")).siblingAtColumn(1));
    ASSERT_NE(le, nullptr);
    // The row's mask is translated for Qt: ten 9s become ten 0s, since in a Qt mask 0 is an
    // optional digit while 9 is a required one. The blank character stays the underscore.
    EXPECT_EQ(le->inputMask(), QStringLiteral("0000000000;_"));
    commit(le);
    auto *combo = openEditor<QComboBox>(g, m->findRow(QStringLiteral("Kind")).siblingAtColumn(1));
    ASSERT_NE(combo, nullptr);
    combo->setCurrentIndex(1);
    commit(combo);
    EXPECT_EQ(m->value(QStringLiteral("Kind")).toString(), QStringLiteral("Продажа"));
    auto *button = openEditor<GridButtonEdit>(g, m->findRow(QStringLiteral("Org")).siblingAtColumn(1));
    ASSERT_NE(button, nullptr);
    QSignalSpy pressed(&g, &VerticalGrid::editButtonClicked);
    button->button(0)->click();
    ASSERT_EQ(pressed.count(), 1);
    // This signal names the row, unlike the tree's, which passes the cell's index.
    EXPECT_EQ(pressed.at(0).at(0).toString(), QStringLiteral("Org"));
    EXPECT_EQ(pressed.at(0).at(1).toInt(), 0);
    // Escape is used instead of commit, so no Return is sent to the read-only row.
    QTest::keyClick(button->lineEdit(), Qt::Key_Escape);

    // The picture goes to the current directory, which must be writable or the test fails.
    EXPECT_TRUE(g.grab().toImage().save(QDir::current().filePath(QStringLiteral("vertical_grid_sample.png"))));
}

TEST(VerticalGrid, RecordDetailFollowsTheDataRow)
{
    // Declared before the grid, so it is destroyed after it; the grid's model is given its address
    // below.
    MemTableModel model(sampleTable());
    VerticalGrid g;
    VerticalGridModel *m = g.gridModel();
    QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    VerticalGridRow desc;
    // The category is built as a full row because addCategory, as called above, takes just a name
    // and a caption, while this one also sets centring and a collapsed start.
    desc.kind = VerticalGridRow::Kind::Category;
    desc.name = QStringLiteral("desc");
    desc.caption = QStringLiteral("Описание");
    desc.centred = true;
    desc.expanded = false;
    const QModelIndex cat = m->addRow({}, desc);
    // Adds a row under cat whose value comes from the named field of the data source.
    auto bound = [&](const char *name, const char *field, FieldType type, const char *format = "") {
        VerticalGridRow r;
        r.name = QString::fromLatin1(name);
        r.caption = QString::fromLatin1(field);
        r.fieldName = QString::fromLatin1(field);
        r.type = type;
        r.displayFormat = QString::fromLatin1(format);
        m->addRow(cat, r);
    };
    bound("vName", "NAME", FieldType::String);
    bound("vSumma", "SUMMA", FieldType::Currency, ",0.00");
    bound("vDat", "DAT", FieldType::Date);
    m->setDataSource(&model);
    // Setting the source does not choose a row; values stay invalid until setSourceRow.
    EXPECT_FALSE(m->value(QStringLiteral("vName")).isValid()) << "no row yet";
    m->setSourceRow(1);
    EXPECT_EQ(m->value(QStringLiteral("vName")).toString(), QStringLiteral("петров"));
    EXPECT_EQ(m->displayText(m->findRow(QStringLiteral("vSumma"))), QStringLiteral("200,00"));
    EXPECT_EQ(m->displayText(m->findRow(QStringLiteral("vDat"))), QStringLiteral("01.02.2024"));

    // Edits go to the data row; the data row's changes come back.
    QSignalSpy changed(m, &VerticalGridModel::valueChanged);
    EXPECT_TRUE(m->setValue(QStringLiteral("vName"), QStringLiteral("Петров")));
    EXPECT_EQ(model.table().value(1, 1).toString(), QStringLiteral("Петров"));
    // Column 3 is SUMMA. The table model is changed directly here, and the grid has to pick the
    // change up from it.
    model.setData(model.index(1, 3), 250);
    EXPECT_EQ(m->displayText(m->findRow(QStringLiteral("vSumma"))), QStringLiteral("250,00"));
    // One change comes from the grid and one from the table; a lower bound is used, so further
    // notices do not fail the test.
    EXPECT_GE(changed.count(), 2);
    m->setSourceRow(3);
    EXPECT_EQ(m->value(QStringLiteral("vName")).toString(), QStringLiteral("Абрамов"));
    model.clearRows();
    // Emptying the table drops the source row to -1, so the grid does not keep pointing at a row
    // that is gone.
    EXPECT_EQ(m->sourceRow(), -1);
    EXPECT_FALSE(m->value(QStringLiteral("vName")).isValid());

    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    EXPECT_FALSE(g.isExpanded(cat)) << "the category asked to start collapsed";
    EXPECT_EQ(m->data(cat, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
}
