// The grid core: grouping with group and footer summaries, sorting by
// several columns, the filter, selection and focus, and how all of them
// follow changes of the data.
#include "error_of.h"
#include "grid_fixture.h"
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

using RowKind = GridDataController::RowKind;

namespace {
double sumOf(const GridDataController &c, int row, int item = 0)
{
    return c.groupSummaryValue(row, item).toDouble();
}
} // namespace

TEST(GridCore, GroupingWithGroupAndFooterSums)
{
    GridFixture f;
    QAbstractItemModelTester tester(&f.controller, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const int summa = f.col("colSumma");
    f.columns.beginUpdate();
    f.columns.setShowFooter(true);
    f.columns.addFooterItem({QStringLiteral("colSumma"), QString(), SummaryKind::Sum, QStringLiteral(",0.00")});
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
        f.columns.setFooterKind(f.col(k.column), k.kind);
        const QList<int> items = f.controller.footerItemsOfColumn(f.col(k.column));
        ASSERT_EQ(items.size(), 1) << k.column;
        if (k.expected.typeId() == QMetaType::Double)
            EXPECT_NEAR(f.controller.footerValue(items.first()).toDouble(), k.expected.toDouble(), 1e-9) << k.column;
        else
            EXPECT_EQ(f.controller.footerValue(items.first()), k.expected) << k.column;
    }
    EXPECT_EQ(f.controller.footerText(f.controller.footerItemsOfColumn(f.col("colDat")).first()),
              QStringLiteral("01.01.2024"));
}

TEST(GridCore, NestedGroupsTakeTheSummariesLinkedToTheirColumn)
{
    GridFixture f;
    QAbstractItemModelTester tester(&f.controller, QAbstractItemModelTester::FailureReportingMode::Fatal);
    f.columns.beginUpdate();
    f.columns.addSummaryGroup({{QStringLiteral("colOrg")}, {{QStringLiteral("colSumma"), QString(), SummaryKind::Sum, {}}}});
    f.columns.addSummaryGroup({{}, {{QStringLiteral("colQty"), QString(), SummaryKind::Max, {}},
                                    {QStringLiteral("colQty"), QString(), SummaryKind::Sum, {}, true}}});
    f.columns.setGroupIndex(f.col("colDat"), 0);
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
    EXPECT_EQ(f.controller.rowKind(alfa + 3), RowKind::GroupFooter);
    EXPECT_EQ(f.controller.data(f.controller.index(alfa + 3, f.col("colQty"))).toString(), QStringLiteral("4"));
    EXPECT_TRUE(f.controller.data(f.controller.index(alfa + 3, f.col("colSumma"))).isNull());
    EXPECT_EQ(f.controller.groupText(alfa + 4), QStringLiteral("Дата : 01.01.2024 (0)"));
    EXPECT_EQ(f.controller.groupSourceRows(alfa), (QList<int>{5, 8, 0, 2}));
}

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
    EXPECT_EQ(f.orderedIds().first(), 4);
    EXPECT_EQ(f.columns.at(f.col("colOrg")).groupIndex, 0);
}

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
    EXPECT_EQ(GridDataController::orderByText(asked.last()), QStringLiteral("ORG, SUMMA DESC"));
    const int calls = asked.size();
    f.controller.refresh(); // the same keys: the model is not asked again
    EXPECT_EQ(asked.size(), calls);
    f.controller.expandAll();
    EXPECT_EQ(f.visibleIds(), (QList<qint64>{10, 9, 6, 3, 1, 8, 5, 2, 7, 4}));
    EXPECT_EQ(f.controller.visibleRowCount(), 14);
}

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
    EXPECT_EQ(f.visibleIds(), (QList<qint64>{1, 2, 3, 4, 6, 7}));
    EXPECT_EQ(f.columns.filterRowText(QStringLiteral("colName")), QStringLiteral("*ов"));
    f.columns.setFilterRowText(QStringLiteral("colName"), QString());
    EXPECT_EQ(f.controller.dataRowCount(), 10);

    f.columns.setFilter({c("colOrg", Op::Equal, QStringLiteral("Гамма")), c("colOrg", Op::Blank),
                         c("colSumma", Op::Less, 500)});
    EXPECT_EQ(f.columns.filterDescription(),
              QStringLiteral("(Организация = Гамма или Организация пусто) и Сумма < 500"));
}

TEST(GridCore, SelectionKeepsItsOrderAndItsRecords)
{
    GridFixture f;
    QSignalSpy selChanged(&f.controller, &GridDataController::selectionChanged);
    f.controller.selectSourceRow(f.sourceOfId(7));
    f.controller.selectSourceRow(f.sourceOfId(2));
    f.controller.selectRange(3, 4); // ids 4 and 5
    f.controller.selectSourceRow(f.sourceOfId(2)); // already selected: no change
    EXPECT_EQ(f.ids(f.controller.selectedSourceRows()), (QList<qint64>{7, 2, 4, 5}));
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
    EXPECT_EQ(f.controller.selectedCount(), 5);
    f.columns.clearFilter();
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
    EXPECT_EQ(f.controller.focusedRow(), 6);

    // Collapsed into a group: the group row takes the focus, and the record
    // gets it back when its group is opened.
    f.columns.setGroupIndex(f.col("colOrg"), 0);
    const int beta = f.groupRow(QStringLiteral("Организация : Бета"));
    EXPECT_EQ(f.controller.focusedRow(), beta);
    f.controller.setExpanded(beta, true);
    EXPECT_EQ(f.idOfSource(f.controller.focusedSourceRow()), 8);
    f.controller.collapseAll();
    EXPECT_TRUE(f.controller.locateSourceRow(f.sourceOfId(4)));
    EXPECT_EQ(f.idOfSource(f.controller.focusedSourceRow()), 4);
    EXPECT_GT(focus.count(), 3);

    // A filtered-out record cannot be located.
    f.columns.setFilter({{QStringLiteral("colOrg"), FilterOperator::Equal, QStringLiteral("Альфа"), {}}});
    EXPECT_FALSE(f.controller.locateSourceRow(f.sourceOfId(4)));
    EXPECT_GE(f.controller.focusedRow(), 0);
}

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
    EXPECT_DOUBLE_EQ(f.controller.footerValue(0).toDouble(), 1662.25);
    EXPECT_DOUBLE_EQ(sumOf(f.controller, f.groupRow(QStringLiteral("Организация : Альфа"))), 51.75);
    EXPECT_EQ(f.controller.visibleRowOfSource(f.sourceOfId(1)), row1);

    // A sort key: the row moves alone, keeps the focus, groups stay open.
    f.controller.setFocusedRow(row1);
    QSignalSpy moved(&f.controller, &QAbstractItemModel::rowsInserted);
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
    EXPECT_FALSE(f.controller.setValue(row1, f.col("colName"), QStringLiteral("x")));
    EXPECT_FALSE(f.controller.setValue(alfa, f.col("colSumma"), 1));
    EXPECT_FALSE(f.controller.flags(f.controller.index(alfa, f.col("colSumma"))) & Qt::ItemIsEditable);

    // Inside begin/end update many changes cost one rebuild.
    rebuilt.clear();
    f.controller.beginUpdate();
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
    EXPECT_EQ(f.controller.dataRowCount(), 2);
}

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
