// The grid core: grouping with group and footer summaries, sorting by
// several columns, the filter, selection and focus, and how all of them
// follow changes of the data.
#include "error_of.h"
#include "grid_fixture.h"
#include <QAbstractItemModelTester>
#include <QDate>
#include <QSignalSpy>
#include <gtest/gtest.h>

using RowKind = GridDataController::RowKind;

namespace {
// The item picks a summary by its position among those of the row's group level, and an absent
// value counts as 0.
double sumOf(const GridDataController &c, int row, int item = 0)
{
    return c.groupSummaryValue(row, item).toDouble();
}

// Every summary the grid shows, every group open: the footer's texts and
// values, and each group row's and group footer's texts and values.
QStringList summariesShown(GridDataController &c)
{
    c.expandAll();
    // The type name goes in with the text, so an int 3 and a double 3 count as different results
    // although both print as 3.
    auto shown = [](const QVariant &v) { return QString::fromLatin1(v.typeName()) + QLatin1Char(' ') + v.toString(); };
    QStringList out;
    for (int i = 0; i < c.columns()->footerItems().size(); ++i)
        out << c.footerText(i) + QStringLiteral(" = ") + shown(c.footerValue(i));
    for (int r = 0; r < c.visibleRowCount(); ++r) {
        if (c.rowKind(r) == RowKind::Data)
            continue;
        QString line = c.groupText(r);
        for (int col = 0; col < c.columnCount(); ++col)
            line += QLatin1Char('|') + c.data(c.index(r, col)).toString();
        for (int i = 0; i < c.groupItemsFor(c.groupColumn(r)).size(); ++i)
            line += QLatin1Char('|') + shown(c.groupSummaryValue(r, i));
        out << line;
    }
    return out;
}

// The sample table and 200 more rows, so that reading a whole column shows.
MemTable biggerTable()
{
    MemTable t = sampleTable();
    const QStringList orgs{QStringLiteral("Альфа"), QStringLiteral("Бета"), QStringLiteral("Гамма")};
    // IDs run from 100 to 299, clear of the sample's 1 to 10. Sums in steps of 0.25 are exact in
    // binary, so adding them up gives the same total in any order.
    for (int i = 0; i < 200; ++i)
        t.appendRow({100 + i, QStringLiteral("Работник %1").arg(i), orgs.at(i % 3), i * 0.25, i % 7,
                     QDate(2024, 1, 1).addDays(i)});
    return t;
}
} // namespace

// Grouped by organisation, the ten rows give 1000 for none, 150.75 for Альфа, 235.5 for Бета and
// 375 for Гамма, together the footer's 1761.25.
TEST(GridCore, GroupingWithGroupAndFooterSums)
{
    GridFixture f;
    // The tester watches the model's signals and its answers during the whole test and aborts on
    // the first breach, so it is attached before the changes start.
    QAbstractItemModelTester tester(&f.controller, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const int summa = f.col("colSumma");
    f.columns.beginUpdate();
    f.columns.setShowFooter(true);
    f.columns.addFooterItem({QStringLiteral("colSumma"), QString(), SummaryKind::Sum, QStringLiteral(",0.00")});
    // The empty list links these items to no column, so they serve a grouping column that has no
    // summary group of its own. Item 0 is the sum and item 1 the count; the queries below use
    // these positions.
    f.columns.addSummaryGroup({{}, {{QStringLiteral("colSumma"), QString(), SummaryKind::Sum, QStringLiteral(",0.00")},
                                    {QStringLiteral("colSumma"), QString(), SummaryKind::Count, QStringLiteral("Кол-во: 0")}}});
    f.columns.setGroupIndex(f.col("colOrg"), 0);
    f.columns.endUpdate();

    // Four groups, collapsed, in ascending order; the empty organisation
    // first, and "Бета" and "бета" together.
    ASSERT_EQ(f.controller.visibleRowCount(), 4);
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(f.controller.rowKind(r), RowKind::Group);
    EXPECT_EQ(f.controller.groupText(0), QStringLiteral("Организация :  (1 000,00, Кол-во: 1)"));
    EXPECT_EQ(f.controller.groupText(1), QStringLiteral("Организация : Альфа (150,75, Кол-во: 4)"));
    EXPECT_DOUBLE_EQ(sumOf(f.controller, 2), 235.5);
    EXPECT_EQ(f.controller.groupSummaryValue(2, 1).toInt(), 3);
    EXPECT_DOUBLE_EQ(sumOf(f.controller, 3), 375);
    EXPECT_DOUBLE_EQ(f.controller.footerValue(0).toDouble(), 1761.25);
    EXPECT_EQ(f.controller.footerText(0), QStringLiteral("1 761,25"));
    EXPECT_EQ(f.controller.footerItemsOfColumn(summa), QList<int>{0});

    // Expanding shows the group's rows under it; collapsing hides them again.
    const int beta = f.groupRow(QStringLiteral("Организация : Бета"));
    f.controller.setExpanded(beta, true);
    EXPECT_EQ(f.controller.visibleRowCount(), 7);
    EXPECT_EQ(f.visibleIds(), (QList<qint64>{2, 5, 8}));
    EXPECT_EQ(f.controller.level(beta + 1), 1);
    // The one row without an organisation and the four of Альфа come before, though their groups
    // are collapsed: 1 + 4 + 1 = 6.
    EXPECT_EQ(f.controller.rowNumber(beta + 1), 6); // position in the view's order
    f.controller.setExpanded(beta, false);
    EXPECT_EQ(f.controller.visibleRowCount(), 4);
    f.controller.expandAll();
    EXPECT_EQ(f.controller.visibleRowCount(), 14);

    // Footer kinds over every row that passed the filter.
    const struct
    {
        SummaryKind kind;
        const char *column;
        QVariant expected;
    } kinds[] = {
        {SummaryKind::Count, "colSumma", 10},
        {SummaryKind::Min, "colSumma", 0.0},
        {SummaryKind::Max, "colSumma", 1000.0},
        {SummaryKind::Average, "colSumma", 1761.25 / 9}, // the empty sum does not count
        {SummaryKind::Min, "colDat", QDate(2024, 1, 1)},
        {SummaryKind::Max, "colName", QStringLiteral("Яковлев")},
        {SummaryKind::Sum, "colQty", 46.0},
    };
    for (const auto &k : kinds) {
        // setFooterKind replaces what the column's footer showed, so one item is left after each
        // kind tried on colSumma. Count takes in ID 6 with its null sum and gives 10, while
        // Average divides by 9.
        f.columns.setFooterKind(f.col(k.column), k.kind);
        const QList<int> items = f.controller.footerItemsOfColumn(f.col(k.column));
        ASSERT_EQ(items.size(), 1) << k.column;
        // A quotient such as 1761.25 / 9 is not exact in binary, so doubles are compared with a
        // tolerance and other types exactly.
        if (k.expected.typeId() == QMetaType::Double)
            EXPECT_NEAR(f.controller.footerValue(items.first()).toDouble(), k.expected.toDouble(), 1e-9) << k.column;
        else
            EXPECT_EQ(f.controller.footerValue(items.first()), k.expected) << k.column;
    }
    EXPECT_EQ(f.controller.footerText(f.controller.footerItemsOfColumn(f.col("colDat")).first()),
              QStringLiteral("01.01.2024"));
}

// Two levels with different summaries: the organisation has a summary group linked to it, the date
// falls back on the one with the empty list. The last value of an item, true, moves it from the
// group row's text into a footer row under the group.
TEST(GridCore, NestedGroupsTakeTheSummariesLinkedToTheirColumn)
{
    GridFixture f;
    QAbstractItemModelTester tester(&f.controller, QAbstractItemModelTester::FailureReportingMode::Fatal);
    f.columns.beginUpdate();
    f.columns.addSummaryGroup({{QStringLiteral("colOrg")}, {{QStringLiteral("colSumma"), QString(), SummaryKind::Sum, {}}}});
    f.columns.addSummaryGroup({{}, {{QStringLiteral("colQty"), QString(), SummaryKind::Max, {}},
                                    {QStringLiteral("colQty"), QString(), SummaryKind::Sum, {}, true}}});
    f.columns.setGroupIndex(f.col("colDat"), 0);
    // Index 0 pushes the date to level 1, so the levels follow the index given and not the order
    // of the calls.
    f.columns.setGroupIndex(f.col("colOrg"), 0); // goes before the date
    f.columns.endUpdate();
    EXPECT_EQ(f.columns.groupedColumns(), (QList<int>{f.col("colOrg"), f.col("colDat")}));

    f.controller.expandAll();
    const int alfa = f.groupRow(QStringLiteral("Организация : Альфа"));
    ASSERT_GE(alfa, 0);
    EXPECT_EQ(f.controller.groupText(alfa), QStringLiteral("Организация : Альфа (150,75)"));
    // Date groups inside "Альфа": none, 01.01, 10.01, 15.01, each with the
    // default summaries (a maximum in the row, a sum in its footer).
    EXPECT_EQ(f.controller.groupText(alfa + 1), QStringLiteral("Дата :  (4)"));
    EXPECT_EQ(f.controller.level(alfa + 1), 1);
    EXPECT_EQ(f.controller.rowKind(alfa + 2), RowKind::Data);
    // The dateless group holds ID 6 alone, with quantity 4, so its maximum and its sum are both 4
    // and the lines after Альфа run group, record, footer, next group.
    EXPECT_EQ(f.controller.rowKind(alfa + 3), RowKind::GroupFooter);
    EXPECT_EQ(f.controller.data(f.controller.index(alfa + 3, f.col("colQty"))).toString(), QStringLiteral("4"));
    EXPECT_TRUE(f.controller.data(f.controller.index(alfa + 3, f.col("colSumma"))).isNull());
    EXPECT_EQ(f.controller.groupText(alfa + 4), QStringLiteral("Дата : 01.01.2024 (0)"));
    // Source rows count from 0: these are the IDs 6, 9, 1 and 3, in the order of their dates with
    // the empty one first. The parent group collects the rows of its subgroups.
    EXPECT_EQ(f.controller.groupSourceRows(alfa), (QList<int>{5, 8, 0, 2}));
}

// Each case clears the sorting and adds its keys in turn, so the first key is the strongest. Nulls
// come first ascending and last descending, as ID 6 shows under the sum and the date. Ёлкин stands
// between Борисов and Иваненко, a place that neither form of Ё would get from its code point.
TEST(GridCore, SortsBySeveralColumns)
{
    GridFixture f;
    const struct
    {
        const char *what;
        QList<QPair<const char *, GridSortOrder>> keys;
        QList<qint64> ids;
    } cases[] = {
        {"unsorted keeps the model's order", {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"text ignores letter case; blanks first", {{"colName", GridSortOrder::Ascending}},
         {9, 4, 7, 5, 8, 1, 10, 2, 3, 6}},
        {"organisation, then sum downwards", {{"colOrg", GridSortOrder::Ascending}, {"colSumma", GridSortOrder::Descending}},
         {10, 1, 3, 9, 6, 2, 8, 5, 4, 7}},
        {"date downwards, then name", {{"colDat", GridSortOrder::Descending}, {"colName", GridSortOrder::Ascending}},
         {10, 7, 4, 8, 5, 2, 3, 1, 9, 6}},
    };
    for (const auto &c : cases) {
        f.columns.beginUpdate();
        f.columns.clearSorting();
        for (const auto &k : c.keys)
            f.columns.setSortOrder(f.col(k.first), k.second, true);
        f.columns.endUpdate();
        EXPECT_EQ(f.visibleIds(), c.ids) << c.what;
    }
    // Without "additive" a new sort replaces the others, except grouped columns.
    f.columns.setGroupIndex(f.col("colOrg"), 0);
    f.columns.setSortOrder(f.col("colQty"), GridSortOrder::Descending);
    EXPECT_EQ(f.columns.sortedColumns(), QList<int>{f.col("colQty")});
    EXPECT_EQ(f.columns.at(f.col("colOrg")).sortOrder, GridSortOrder::Ascending);
    EXPECT_EQ(f.orderedIds(), (QList<qint64>{10, 3, 6, 1, 9, 8, 5, 2, 7, 4}));
    // Sorting a grouped column turns its groups around.
    f.columns.setSortOrder(f.col("colOrg"), GridSortOrder::Descending);
    // Гамма is now first. Within it ID 4 comes before 7, the order of the source: sorting by
    // quantity downwards would put 7, with 6 pieces, ahead of 4, with 2, so the new sort has
    // replaced that one.
    EXPECT_EQ(f.orderedIds().first(), 4);
    EXPECT_EQ(f.columns.at(f.col("colOrg")).groupIndex, 0);
}

// The handler answers true to say that the model is already in order, and the controller then
// shows the rows as they come.
TEST(GridCore, SortingIsLeftToAModelThatSortsItself)
{
    GridFixture f;
    QList<QList<GridDataController::SortKey>> asked;
    // Stands for a window that reopens its query with an ORDER BY: here the
    // rows come back by organisation and then by ID downwards, whatever else
    // was asked, so that the grid's own order would show.
    f.controller.setSortHandler([&](const QList<GridDataController::SortKey> &keys) {
        asked << keys;
        MemTable t = sampleTable();
        QList<MemTable::Row> rows;
        for (int r = 0; r < t.rowCount(); ++r)
            rows << t.row(r);
        std::stable_sort(rows.begin(), rows.end(), [](const MemTable::Row &a, const MemTable::Row &b) {
            // Folding the case keeps the IDs 2, 5 and 8 together as one organisation, as the
            // grid's own grouping does.
            const QString oa = a.at(2).toString().toCaseFolded(), ob = b.at(2).toString().toCaseFolded();
            if (oa != ob)
                return oa < ob;
            return a.at(0).toLongLong() > b.at(0).toLongLong();
        });
        t.clearRows();
        for (const MemTable::Row &row : rows)
            t.appendRow(QVariantList(row.begin(), row.end()));
        f.model.setTable(t);
        return true;
    });
    f.columns.setGroupIndex(f.col("colOrg"), 0);
    f.columns.setSortOrder(f.col("colSumma"), GridSortOrder::Descending);
    ASSERT_FALSE(asked.isEmpty());
    // The grouping column leads the keys, fields are named in place of columns, and ascending
    // order carries no word.
    EXPECT_EQ(GridDataController::orderByText(asked.last()), QStringLiteral("ORG, SUMMA DESC"));
    const int calls = asked.size();
    f.controller.refresh(); // the same keys: the model is not asked again
    EXPECT_EQ(asked.size(), calls);
    f.controller.expandAll();
    // By sum downwards Альфа would read 1, 3, 9, 6; it reads 9, 6, 3, 1, the handler's order.
    EXPECT_EQ(f.visibleIds(), (QList<qint64>{10, 9, 6, 3, 1, 8, 5, 2, 7, 4}));
    EXPECT_EQ(f.controller.visibleRowCount(), 14);
}

// Conditions on one column are alternatives, and conditions on different columns must all hold.
// Values given as text are read in the type of the column: "100,5" becomes the number 100.5, which
// leaves out ID 1 with exactly that sum. A blank organisation still differs from Альфа, so
// NotEqual keeps ID 10.
TEST(GridCore, FilterConditions)
{
    GridFixture f;
    QAbstractItemModelTester tester(&f.controller, QAbstractItemModelTester::FailureReportingMode::Fatal);
    using Op = FilterOperator;
    auto c = [](const char *col, Op op, QVariant v = QVariant()) {
        return FilterCondition{QString::fromLatin1(col), op, v, QString()};
    };
    const struct
    {
        const char *what;
        QList<FilterCondition> conds;
        QList<qint64> ids;
    } cases[] = {
        {"text equality ignores case", {c("colOrg", Op::Equal, QStringLiteral("БЕТА"))}, {2, 5, 8}},
        {"like with a wildcard", {c("colName", Op::Like, QStringLiteral("иван%"))}, {1, 8}},
        {"number given as program text", {c("colSumma", Op::Greater, QStringLiteral("100,5"))}, {2, 4, 10}},
        {"date given as program text", {c("colDat", Op::Equal, QStringLiteral("01.02.2024"))}, {2, 5}},
        {"blank", {c("colSumma", Op::Blank)}, {6}},
        {"blank text equals an empty value", {c("colName", Op::Equal, QString(QLatin1String("")))}, {9}},
        {"alternatives of one column", {c("colOrg", Op::Equal, QStringLiteral("Гамма")), c("colOrg", Op::Blank)}, {4, 7, 10}},
        {"columns together",
         {c("colOrg", Op::Equal, QStringLiteral("Альфа")), c("colQty", Op::GreaterOrEqual, 3)}, {1, 3, 6}},
        {"not equal keeps blanks", {c("colOrg", Op::NotEqual, QStringLiteral("Альфа"))}, {2, 4, 5, 7, 8, 10}},
        {"a column the grid lacks is ignored", {c("colNone", Op::Equal, 1)}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    for (const auto &t : cases) {
        f.columns.setFilter(t.conds);
        EXPECT_EQ(f.visibleIds(), t.ids) << t.what;
    }
    // Switching the filter off shows everything; the conditions stay.
    f.columns.setFilter({c("colOrg", Op::NotEqual, QStringLiteral("Альфа"))});
    f.columns.setFilterActive(false);
    EXPECT_EQ(f.controller.dataRowCount(), 10);
    f.columns.setFilterActive(true);
    EXPECT_EQ(f.controller.dataRowCount(), 6);

    // The filter row filters "starts with", with "*" for any text.
    f.columns.clearFilter();
    f.columns.setFilterRowText(QStringLiteral("colName"), QStringLiteral("*ов"));
    // The pattern may end before the text does, so Яковлев, ID 6, matches through the "ов" in its
    // middle. Ёлкин, Иваненко, Клименко and the empty name have none.
    EXPECT_EQ(f.visibleIds(), (QList<qint64>{1, 2, 3, 4, 6, 7}));
    EXPECT_EQ(f.columns.filterRowText(QStringLiteral("colName")), QStringLiteral("*ов"));
    f.columns.setFilterRowText(QStringLiteral("colName"), QString());
    EXPECT_EQ(f.controller.dataRowCount(), 10);

    f.columns.setFilter({c("colOrg", Op::Equal, QStringLiteral("Гамма")), c("colOrg", Op::Blank),
                         c("colSumma", Op::Less, 500)});
    // Captions replace column names, the two alternatives on one column get brackets, and the
    // single condition on the sum does not.
    EXPECT_EQ(f.columns.filterDescription(),
              QStringLiteral("(Организация = Гамма или Организация пусто) и Сумма < 500"));
}

// The selection comes back as source rows in the order of picking. Without sorting or grouping a
// visible row equals its source row, so the range 3 to 4 is the IDs 4 and 5.
TEST(GridCore, SelectionKeepsItsOrderAndItsRecords)
{
    GridFixture f;
    QSignalSpy selChanged(&f.controller, &GridDataController::selectionChanged);
    f.controller.selectSourceRow(f.sourceOfId(7));
    f.controller.selectSourceRow(f.sourceOfId(2));
    f.controller.selectRange(3, 4); // ids 4 and 5
    f.controller.selectSourceRow(f.sourceOfId(2)); // already selected: no change
    EXPECT_EQ(f.ids(f.controller.selectedSourceRows()), (QList<qint64>{7, 2, 4, 5}));
    // Two single rows and the range make three signals; a range announces itself once.
    EXPECT_EQ(selChanged.count(), 3);

    // Sorting and grouping move rows, not the selection.
    f.columns.setSortOrder(f.col("colName"), GridSortOrder::Ascending);
    f.columns.setGroupIndex(f.col("colOrg"), 0);
    EXPECT_EQ(f.ids(f.controller.selectedSourceRows()), (QList<qint64>{7, 2, 4, 5}));
    // Selecting a group row selects its records.
    f.controller.clearSelection();
    f.controller.selectRow(f.groupRow(QStringLiteral("Организация : Гамма")));
    EXPECT_EQ(f.ids(f.controller.selectedSourceRows()), (QList<qint64>{4, 7}));

    // Rows the filter hides leave the selection; removed rows too, and the
    // rows after them keep their records.
    f.columns.clearGrouping();
    f.controller.selectAll();
    EXPECT_EQ(f.controller.selectedCount(), 10);
    f.columns.setFilter({{QStringLiteral("colQty"), FilterOperator::Greater, 4, {}}});
    // Quantities above 4 belong to the IDs 3, 5, 7, 8 and 10. The five hidden records do not come
    // back into the selection when the filter is cleared.
    EXPECT_EQ(f.controller.selectedCount(), 5);
    f.columns.clearFilter();
    // ID 4 was no longer selected, so only 3 drops out. The rows behind move up by two, and the
    // selected source rows have to move with them to go on meaning 5, 7, 8 and 10.
    f.model.removeRows(f.sourceOfId(3), 2); // ids 3 and 4
    QList<qint64> left = f.ids(f.controller.selectedSourceRows());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (QList<qint64>{5, 7, 8, 10}));
}

TEST(GridCore, FocusFollowsItsRecord)
{
    GridFixture f;
    QSignalSpy focus(&f.controller, &GridDataController::focusedRowChanged);
    EXPECT_EQ(f.controller.focusedRow(), 0); // the first row on opening
    f.controller.setFocusedRow(f.controller.visibleRowOfSource(f.sourceOfId(8)));
    f.columns.setSortOrder(f.col("colSumma"), GridSortOrder::Descending);
    EXPECT_EQ(f.idOfSource(f.controller.focusedSourceRow()), 8);
    // Six sums are larger than the 25.5 of ID 8: 1000, 300, 200, 100.5, 75 and 50.25.
    EXPECT_EQ(f.controller.focusedRow(), 6);

    // Collapsed into a group: the group row takes the focus, and the record
    // gets it back when its group is opened.
    f.columns.setGroupIndex(f.col("colOrg"), 0);
    const int beta = f.groupRow(QStringLiteral("Организация : Бета"));
    EXPECT_EQ(f.controller.focusedRow(), beta);
    f.controller.setExpanded(beta, true);
    EXPECT_EQ(f.idOfSource(f.controller.focusedSourceRow()), 8);
    f.controller.collapseAll();
    // All groups are closed at this point, so focusing the record requires opening its own group
    // first.
    EXPECT_TRUE(f.controller.locateSourceRow(f.sourceOfId(4)));
    EXPECT_EQ(f.idOfSource(f.controller.focusedSourceRow()), 4);
    EXPECT_GT(focus.count(), 3);

    // A filtered-out record cannot be located.
    f.columns.setFilter({{QStringLiteral("colOrg"), FilterOperator::Equal, QStringLiteral("Альфа"), {}}});
    EXPECT_FALSE(f.controller.locateSourceRow(f.sourceOfId(4)));
    EXPECT_GE(f.controller.focusedRow(), 0);
}

// Changes are made through the controller's setValue() and through the model, and judged by the
// signals they cause: rebuilt, summariesChanged and, for a row that moves, rowsInserted. The spies
// start after the setup so that only the changes under test are counted.
TEST(GridCore, ChangesOfDataAreFollowedOnce)
{
    GridFixture f;
    QAbstractItemModelTester tester(&f.controller, QAbstractItemModelTester::FailureReportingMode::Fatal);
    f.columns.beginUpdate();
    f.columns.addFooterItem({QStringLiteral("colSumma"), QString(), SummaryKind::Sum, {}});
    f.columns.addSummaryGroup({{}, {{QStringLiteral("colSumma"), QString(), SummaryKind::Sum, {}}}});
    f.columns.setGroupIndex(f.col("colOrg"), 0);
    f.columns.setSortOrder(f.col("colQty"), GridSortOrder::Ascending);
    f.columns.endUpdate();
    f.controller.expandAll();
    QSignalSpy rebuilt(&f.controller, &GridDataController::rebuilt);
    QSignalSpy sums(&f.controller, &GridDataController::summariesChanged);

    // A summed value: the sums follow, the rows stay.
    const int row1 = f.controller.visibleRowOfSource(f.sourceOfId(1));
    ASSERT_TRUE(f.controller.setValue(row1, f.col("colSumma"), 1.5));
    EXPECT_EQ(rebuilt.count(), 0);
    EXPECT_EQ(sums.count(), 1);
    // The change is 1.5 - 100.5 = -99: the total falls from 1761.25 to 1662.25 and Альфа from
    // 150.75 to 51.75.
    EXPECT_DOUBLE_EQ(f.controller.footerValue(0).toDouble(), 1662.25);
    EXPECT_DOUBLE_EQ(sumOf(f.controller, f.groupRow(QStringLiteral("Организация : Альфа"))), 51.75);
    EXPECT_EQ(f.controller.visibleRowOfSource(f.sourceOfId(1)), row1);

    // A sort key: the row moves alone, keeps the focus, groups stay open.
    f.controller.setFocusedRow(row1);
    QSignalSpy moved(&f.controller, &QAbstractItemModel::rowsInserted);
    // 99 is more than the 0, 4 and 7 of the other Альфа rows, so the record goes to the end of its
    // group. To views the move shows as one insertion.
    ASSERT_TRUE(f.controller.setValue(row1, f.col("colQty"), 99));
    EXPECT_EQ(rebuilt.count(), 0);
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(f.idOfSource(f.controller.focusedSourceRow()), 1);
    const int alfa = f.groupRow(QStringLiteral("Организация : Альфа"));
    EXPECT_EQ(f.controller.groupSourceRows(alfa).last(), f.sourceOfId(1));
    EXPECT_TRUE(f.controller.isExpanded(alfa));

    // Read-only columns and group rows take no values.
    f.columns.edit(f.col("colName")).readOnly = true;
    f.columns.changed(false);
    // row1 is a position, not a record: after the move it holds ID 6. That is still a data row, so
    // it is the read-only column that refuses the write.
    EXPECT_FALSE(f.controller.setValue(row1, f.col("colName"), QStringLiteral("x")));
    EXPECT_FALSE(f.controller.setValue(alfa, f.col("colSumma"), 1));
    EXPECT_FALSE(f.controller.flags(f.controller.index(alfa, f.col("colSumma"))) & Qt::ItemIsEditable);

    // Inside begin/end update many changes cost one rebuild.
    rebuilt.clear();
    f.controller.beginUpdate();
    // Each added row brings 1.0 to Гамма. Together with the IDs 4 and 7 the filter passes 2 + 5 =
    // 7 records, and their sum is 300 + 75 + 5 = 380.
    for (int i = 0; i < 5; ++i)
        f.model.appendRow({100 + i, QStringLiteral("Новый"), QStringLiteral("Гамма"), 1.0, i, QDate(2024, 5, 1)});
    f.columns.setFilter({{QStringLiteral("colOrg"), FilterOperator::Equal, QStringLiteral("Гамма"), {}}});
    EXPECT_EQ(rebuilt.count(), 0);
    f.controller.endUpdate();
    EXPECT_EQ(rebuilt.count(), 1);
    EXPECT_EQ(f.controller.dataRowCount(), 7);
    EXPECT_DOUBLE_EQ(f.controller.footerValue(0).toDouble(), 380);

    // A new source model starts afresh.
    MemTableModel other(sampleTable());
    f.controller.setSourceModel(&other);
    // The columns and their filter stay when the model changes, so the two Гамма rows of the fresh
    // sample pass and the five added ones are gone.
    EXPECT_EQ(f.controller.dataRowCount(), 2);
}

// errorOf gives the message of the failed call as text. Valid indexes are 0 to 5, so both -1 and 6
// lie just outside. The count at the end shows that the refused calls neither added nor removed a
// column.
TEST(GridCore, ColumnCallsCheckTheirIndex)
{
    // An index from a name the set does not have is an error, not a crash.
    GridFixture f;
    const int missing = f.col("colNope");
    ASSERT_EQ(missing, -1);
    const QString expected = QStringLiteral("GridColumnSet: no column -1 (6 columns)");
    EXPECT_EQ(errorOf([&] { (void)f.columns.at(missing); }), expected);
    EXPECT_EQ(errorOf([&] { f.columns.edit(missing).readOnly = true; }), expected);
    EXPECT_EQ(errorOf([&] { f.columns.setVisible(missing, false); }), expected);
    EXPECT_EQ(errorOf([&] { f.columns.setWidth(6, 10); }), QStringLiteral("GridColumnSet: no column 6 (6 columns)"));
    EXPECT_EQ(errorOf([&] { f.columns.setSortOrder(missing, GridSortOrder::Ascending); }), expected);
    EXPECT_EQ(errorOf([&] { f.columns.setGroupIndex(missing, 0); }), expected);
    EXPECT_EQ(errorOf([&] { f.columns.setFooterKind(missing, SummaryKind::Sum); }), expected);
    EXPECT_EQ(errorOf([&] { f.columns.moveColumn(missing, 0, 0, 0); }), expected);
    EXPECT_EQ(errorOf([&] { f.columns.removeColumn(missing); }), expected);
    EXPECT_EQ(errorOf([&] { (void)f.columns.band(3); }), QStringLiteral("GridColumnSet: no band 3 (1 bands)"));
    EXPECT_EQ(f.columns.count(), 6) << "nothing changed";
}

// After each step the summaries the controller has kept up to date are compared with those of a
// new controller that computes them from nothing over the same columns and model. The steps run in
// order and build on one another: the IDs 13 and 16 are added before they are removed, so moving a
// step can break later ones.
TEST(GridCore, SummariesFollowedRowByRowMatchAFreshCount)
{
    GridFixture f;
    const QString summa = QStringLiteral("colSumma"), name = QStringLiteral("colName"), dat = QStringLiteral("colDat");
    f.columns.beginUpdate();
    for (SummaryKind k : {SummaryKind::Sum, SummaryKind::Count, SummaryKind::Min, SummaryKind::Max, SummaryKind::Average})
        f.columns.addFooterItem({summa, QString(), k, {}});
    f.columns.addFooterItem({name, QString(), SummaryKind::Min, {}});
    f.columns.addFooterItem({name, QString(), SummaryKind::Max, {}});
    f.columns.addFooterItem({dat, QString(), SummaryKind::Max, {}});
    f.columns.addSummaryGroup({{},
                               {{summa, QString(), SummaryKind::Sum, QStringLiteral(",0.00")},
                                {summa, QString(), SummaryKind::Count, {}},
                                {name, QString(), SummaryKind::Max, {}},
                                {dat, QString(), SummaryKind::Min, {}, true},
                                {QStringLiteral("colQty"), QString(), SummaryKind::Average, {}, true}}});
    f.columns.setGroupIndex(f.col("colOrg"), 0);
    f.columns.setGroupIndex(f.col("colDat"), 1);
    f.columns.setSortOrder(f.col("colName"), GridSortOrder::Ascending);
    f.columns.endUpdate();
    summariesShown(f.controller); // computed once; from here on they are kept up to date

    const QVariant null;
    const QDate day(2024, 1, 10);
    auto set = [&](qint64 id, int field, const QVariant &v) {
        // ASSERT_TRUE leaves only this lambda, which must therefore return nothing; the test goes
        // on after a failure.
        ASSERT_TRUE(f.model.setData(f.model.index(f.sourceOfId(id), field), v)) << id << field;
    };
    struct Step
    {
        const char *what;
        std::function<void()> apply;
    };
    // The sums are all multiples of 0.25 and so exact in binary. A total kept by adding and
    // subtracting then equals a newly added one to the last digit, which the comparison of texts
    // needs.
    const std::vector<Step> steps{
        {"a row into a group", [&] { f.model.appendRow({11, QStringLiteral("Ананьев"), QStringLiteral("Альфа"), 12.75, 2, day}); }},
        {"a row without a sum or a date", [&] { f.model.appendRow({12, QStringLiteral("Быков"), QStringLiteral("Бета"), null, 1, null}); }},
        {"a row of a new group", [&] { f.model.appendRow({13, QStringLiteral("Вагин"), QStringLiteral("Дельта"), -0.5, 3, QDate(2024, 6, 1)}); }},
        {"a row without an organisation", [&] { f.model.appendRow({14, QStringLiteral("Гусев"), null, 4.25, 0, QDate(2024, 4, 1)}); }},
        // Of equal names the footer shows the first in the view's order, here the new one.
        {"a name that differs from the largest in case only", [&] { f.model.appendRow({15, QStringLiteral("ЯКОВЛЕВ"), null, 1, 4, day}); }},
        {"a new largest name", [&] { f.model.appendRow({16, QStringLiteral("Ящиков"), QStringLiteral("Гамма"), 2, 2, QDate(2024, 3, 5)}); }},
        {"an empty row at the top of the source", [&] { f.model.insertRows(0, 1); }},
        {"its values one by one",
         [&] {
             // The inserted row is empty in every field. ID is read-only and stays empty, as does
             // the quantity. Each value is a change of its own, and the name, organisation and
             // date can move the row to another place or group.
             for (auto [field, v] : std::vector<std::pair<int, QVariant>>{
                      {1, QStringLiteral("Дёмин")}, {2, QStringLiteral("бета")}, {3, 8.5}, {5, QDate(2024, 2, 1)}})
                 ASSERT_TRUE(f.model.setData(f.model.index(0, field), v));
         }},
        {"a summed value", [&] { set(3, 3, 49.75); }},
        {"a summed value emptied", [&] { set(7, 3, null); }},
        {"a group key", [&] { set(8, 2, QStringLiteral("Гамма")); }},
        {"a sort key", [&] { set(1, 1, QStringLiteral("Юдин")); }},
        {"the row with the largest name", [&] { f.model.removeRows(f.sourceOfId(16), 1); }},
        {"the only row of a group", [&] { f.model.removeRows(f.sourceOfId(13), 1); }},
        {"rows in the middle of the source", [&] { f.model.removeRows(2, 3); }},
        {"changes inside an update",
         [&] {
             f.controller.beginUpdate();
             f.model.appendRow({17, QStringLiteral("Егоров"), QStringLiteral("Бета"), 3.5, 1, day});
             set(10, 3, 999.5);
             f.controller.endUpdate();
         }},
        {"a reload with the rows in another order",
         [&] {
             MemTable t(f.model.table().fields());
             // Copying from the last row to the first reverses the source rows, so anything still
             // remembered by source row from before the reload would point to a wrong record.
             for (int r = f.model.rowCount() - 1; r >= 0; --r)
                 t.appendRow(f.model.table().row(r).toList());
             f.model.setTable(t);
         }},
        {"a row after the reload", [&] { f.model.appendRow({18, QStringLiteral("Жуков"), QStringLiteral("Альфа"), 0.75, 5, day}); }},
    };
    for (const Step &step : steps) {
        step.apply();
        const QStringList followed = summariesShown(f.controller);
        GridDataController fresh;
        fresh.setColumns(&f.columns);
        fresh.setSourceModel(&f.model);
        EXPECT_EQ(followed, summariesShown(fresh)) << step.what;
    }
}

// Reads are counted over a table of 210 rows with six columns. After a change of one row at most
// 12 reads are allowed, two for each cell of a row, while reading a column again would take about
// 210.
TEST(GridCore, ARowOrAChangeReadsThatRowOnly)
{
    CountingModel model(biggerTable());
    GridColumnSet columns;
    addSampleColumns(columns);
    columns.beginUpdate();
    columns.addFooterItem({QStringLiteral("colSumma"), QString(), SummaryKind::Sum, {}});
    columns.addSummaryGroup({{},
                             {{QStringLiteral("colSumma"), QString(), SummaryKind::Sum, {}},
                              {QStringLiteral("colSumma"), QString(), SummaryKind::Count, {}},
                              {QStringLiteral("colName"), QString(), SummaryKind::Max, {}}}});
    columns.setGroupIndex(columns.indexOf(QStringLiteral("colOrg")), 0);
    columns.setSortOrder(columns.indexOf(QStringLiteral("colName")), GridSortOrder::Ascending);
    columns.endUpdate();
    GridDataController c;
    c.setColumns(&columns);
    c.setSourceModel(&model);
    summariesShown(c);
    auto rowOf = [&](qint64 id) {
        // Goes through table() and not data(), so the search itself adds nothing to the counter.
        for (int r = 0; r < model.rowCount(); ++r)
            if (model.table().value(r, 0).toLongLong() == id)
                return r;
        return -1;
    };

    struct Step
    {
        const char *what;
        std::function<void()> apply;
    };
    const std::vector<Step> steps{
        {"a row into a group", [&] { model.appendRow({1000, QStringLiteral("Новиков"), QStringLiteral("Бета"), 7.5, 1, QDate(2024, 5, 1)}); }},
        {"a row of a new group", [&] { model.appendRow({1001, QStringLiteral("Орлов"), QStringLiteral("Дельта"), 1, 1, QDate(2024, 5, 1)}); }},
        {"a summed value", [&] { model.setData(model.index(rowOf(3), 3), 60); }},
        {"a group key", [&] { model.setData(model.index(rowOf(4), 2), QStringLiteral("Альфа")); }},
        {"a removed row", [&] { model.removeRows(rowOf(5), 1); }},
    };
    for (const Step &step : steps) {
        model.reads = 0;
        step.apply();
        // Asking for all summaries also brings out reads that would be put off until a value is
        // wanted.
        summariesShown(c);
        EXPECT_LE(model.reads, 2 * model.columnCount()) << step.what << ": the row's cells, not the column";
    }
}

// Values once read from a column serve grouping, sorting, filtering and summaries alike until the
// model is reloaded. With 210 rows, a new column may cost 210 to 419 reads, and a known one fewer
// than 210.
TEST(GridCore, ASettingChangedBackReadsTheSourceNoMore)
{
    CountingModel model(biggerTable());
    GridColumnSet columns;
    addSampleColumns(columns);
    GridDataController c;
    c.setColumns(&columns);
    c.setSourceModel(&model);
    const int org = columns.indexOf(QStringLiteral("colOrg"));
    const int name = columns.indexOf(QStringLiteral("colName"));
    auto footer = [&](SummaryKind kind) {
        // setFooterItems replaces the whole footer, so there is one item, number 0, whatever kind
        // was there before.
        columns.setFooterItems({{QStringLiteral("colSumma"), QString(), kind, {}}});
    };
    struct Step
    {
        const char *what;
        std::function<void()> apply;
        bool newColumn; // a column read for the first time
    };
    // The settings add up from step to step. The average needs the same values as the sum, and the
    // filter tests the organisation already read for grouping, so neither needs a new column.
    const std::vector<Step> steps{
        {"grouped by organisation", [&] { columns.setGroupIndex(org, 0); }, true},
        {"not grouped", [&] { columns.setGroupIndex(org, -1); }, false},
        {"grouped by organisation again", [&] { columns.setGroupIndex(org, 0); }, false},
        {"a footer sum", [&] { footer(SummaryKind::Sum); }, true},
        {"the average instead", [&] { footer(SummaryKind::Average); }, false},
        {"the sum again", [&] { footer(SummaryKind::Sum); }, false},
        {"sorted by name", [&] { columns.setSortOrder(name, GridSortOrder::Ascending); }, true},
        {"sorted by name backwards", [&] { columns.setSortOrder(name, GridSortOrder::Descending); }, false},
        {"filtered by organisation", [&] { columns.setFilter({{QStringLiteral("colOrg"), FilterOperator::Equal, QStringLiteral("бета"), {}}}); }, false},
        {"not filtered", [&] { columns.clearFilter(); }, false},
    };
    const qint64 rows = model.rowCount();
    for (const Step &step : steps) {
        model.reads = 0;
        step.apply();
        summariesShown(c);
        if (step.newColumn) {
            EXPECT_GE(model.reads, rows) << step.what;
            EXPECT_LT(model.reads, 2 * rows) << step.what << ": read once";
        } else {
            EXPECT_LT(model.reads, rows) << step.what << ": read before";
        }
    }
    // What a reload brings is read anew.
    MemTable t = biggerTable();
    t.setValue(0, 3, 1000000.0);
    model.setTable(t);
    double expected = 0;
    for (int r = 0; r < t.rowCount(); ++r)
        expected += t.value(r, 3).toDouble();
    // The last footer step left the sum as item 0 and the filter is cleared, so the total covers
    // every row; a null adds 0.
    EXPECT_DOUBLE_EQ(c.footerValue(0).toDouble(), expected);
}

// The controller's order is checked against a plain stable sort that uses compareValues(), for
// each column but the ID and in both directions.
TEST(GridCore, EveryKindOfColumnSortsInTheOrderOfItsValues)
{
    // Few texts differing in case, more different texts than are kept once,
    // fractions around zero, whole numbers and dates, each with nulls.
    const QList<DataField> fields{{QStringLiteral("ID"), FieldType::LargeInt, 0, true},
                                  {QStringLiteral("FEW"), FieldType::String, 0, false},
                                  {QStringLiteral("MANY"), FieldType::String, 0, false},
                                  {QStringLiteral("FRAC"), FieldType::Float, 0, false},
                                  {QStringLiteral("WHOLE"), FieldType::Integer, 0, false},
                                  {QStringLiteral("DAY"), FieldType::Date, 0, false}};
    MemTable t(fields);
    const QStringList few{QStringLiteral("Ёж"), QStringLiteral("еж"), QStringLiteral("Бета"), QStringLiteral("бета"),
                          QString(), QStringLiteral("альфа")};
    // -0.0 and 0.0 are equal as numbers although their bits differ, and the two powers of ten lie
    // far from the rest in size.
    const QList<double> fracs{-1.5, -0.0, 0.0, 2.25, -1e300, 1e-300};
    quint32 seed = 7;
    // The product wraps round at 32 bits, so the sequence is the same in every run. The first draw
    // from 7 is 3429651764, which 11 divides, so the first row gets nulls in all fields but its
    // ID.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int i = 0; i < 5000; ++i) {
        const bool null = next() % 11 == 0;
        // A null row draws no further numbers, since only the chosen side of each condition is
        // evaluated, and the braces evaluate their entries from left to right. Both keep the
        // sequence fixed.
        t.appendRow({i + 1, null ? QVariant() : QVariant(few.at(next() % few.size())),
                     null ? QVariant() : QVariant(QStringLiteral("Имя %1").arg(next() % 4500)),
                     null ? QVariant() : QVariant(fracs.at(next() % fracs.size())),
                     null ? QVariant() : QVariant(int(next() % 200) - 100),
                     null ? QVariant() : QVariant(QDate(2024, 1, 1).addDays(next() % 30))});
    }
    MemTableModel model(t);
    GridColumnSet columns;
    // One column is added per field in the same order, so a column index is also a field index
    // below.
    addFieldColumns(columns, fields, QStringLiteral("col"));
    GridDataController c;
    c.setColumns(&columns);
    c.setSourceModel(&model);
    for (int column = 1; column < fields.size(); ++column) {
        for (GridSortOrder order : {GridSortOrder::Ascending, GridSortOrder::Descending}) {
            columns.setSortOrder(column, order);
            std::vector<int> expected(t.rowCount());
            for (int r = 0; r < t.rowCount(); ++r)
                expected[r] = r;
            // Rows that compare equal must stay in source order in both directions. That is why
            // descending turns the comparison round and not the finished list, which would put
            // equal rows the wrong way.
            std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
                const int cmp = GridDataController::compareValues(t.value(a, column), t.value(b, column),
                                                                  fields.at(column).type);
                return order == GridSortOrder::Descending ? cmp > 0 : cmp < 0;
            });
            std::vector<int> sorted;
            for (int p = 0; p < c.dataRowCount(); ++p)
                sorted.push_back(c.sourceRowAt(p));
            EXPECT_EQ(sorted, expected) << fields.at(column).name.toStdString() << " " << int(order);
        }
    }
}
