// What the grid core asks of its source model and gives back: keys that
// follow the declared field types, lazily fetched models read as far as
// needed, and single inserts, removals and changes followed row by row.
#include "grid_fixture.h"
#include "grid_source.h"
#include "grid_view.h"
#include <QStandardItemModel>
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using RowKind = GridDataController::RowKind;

namespace {
// A grid over a model that hands out its values as text, with no view on top. Members are
// destroyed in reverse order, so the controller goes before the column set and the model whose
// addresses it was given; a new member that the controller points to belongs above it.
struct TextGrid
{
    // The batch is how many rows the model gives out at a time. With the default of 256 a model of
    // 1000 rows starts with 256 of them; a batch of 1000 for 12 rows leaves nothing to fetch, so
    // such a test sees the whole data from the start.
    explicit TextGrid(int rows, int batch = 256) : model(rows, batch)
    {
        // The prefix makes the column of field N "colN". Filters and footers in the tests use that
        // full name, while col() and ordered() take the bare field name and put the prefix on
        // themselves.
        addFieldColumns(columns, TextTableModel::fields(), QStringLiteral("col"));
        controller.setColumns(&columns);
        controller.setSourceModel(&model);
    }
    int col(const char *field) const { return columns.indexOf(QStringLiteral("col") + QLatin1String(field)); }
    // Gives the first rows in the grid's order, but with the texts the model holds. That is why
    // "1.5" is expected with a point here while displayText() gives the same value as "1,5". With
    // fewer rows than asked for the list is shorter, and the comparison fails on its length
    // instead of reading past the last row.
    QStringList ordered(const char *field, int count) const
    {
        QStringList out;
        for (int p = 0; p < std::min(count, controller.dataRowCount()); ++p)
            out << model.text(controller.sourceRowAt(p), col(field)); // grid columns in model order
        return out;
    }
    TextTableModel model;
    GridColumnSet columns;
    GridDataController controller;
};
} // namespace

TEST(GridSource, KeysFollowTheDeclaredFieldType)
{
    TextGrid g(12, 1000);
    // Numbers handed over as text sort as numbers.
    g.columns.setSortOrder(g.col("N"), GridSortOrder::Descending);
    // Compared as texts, the same descending order would begin with 9, 8, 7, 6.
    EXPECT_EQ(g.ordered("N", 4), (QStringList{"12", "11", "10", "9"}));
    // Row k holds 1.5 * k, so 1.5 can come first only if this order takes the place of the
    // descending N, under which the first row would hold 18. Text order would also put "10.5"
    // right after "1.5".
    g.columns.setSortOrder(g.col("SUMMA"), GridSortOrder::Ascending);
    EXPECT_EQ(g.ordered("SUMMA", 3), (QStringList{"1.5", "3", "4.5"}));
    // Dates handed over as "dd.MM.yyyy" sort by the calendar, not the text.
    g.model.setData(g.model.index(0, 4), QStringLiteral("15.12.2023"));
    g.columns.setSortOrder(g.col("DAT"), GridSortOrder::Ascending);
    EXPECT_EQ(g.ordered("DAT", 3), (QStringList{"15.12.2023", "02.01.2024", "03.01.2024"}));

    // Filter conditions compare with the declared type.
    g.columns.setFilter({{QStringLiteral("colN"), FilterOperator::Equal, QStringLiteral("9"), {}}});
    ASSERT_EQ(g.controller.dataRowCount(), 1);
    EXPECT_EQ(g.model.text(g.controller.sourceRowAt(0), 0), QStringLiteral("9"));
    // 11 and 12 pass. A text comparison with "10" would let through 2 to 9 as well.
    g.columns.setFilter({{QStringLiteral("colN"), FilterOperator::Greater, 10, {}}});
    EXPECT_EQ(g.controller.dataRowCount(), 2);
    // Passing rows are the one moved to 15.12.2023 and 02.01.2024; 03.01.2024 is the limit itself
    // and stays out.
    g.columns.setFilter({{QStringLiteral("colDAT"), FilterOperator::Less, QDate(2024, 1, 3), {}}});
    EXPECT_EQ(g.controller.dataRowCount(), 2);
    g.columns.clearFilter();

    // Groups of equal numbers written differently are one group.
    g.model.setData(g.model.index(1, 1), QStringLiteral("1.0"));
    g.columns.setGroupIndex(g.col("N"), 0);
    EXPECT_EQ(g.controller.groupSourceRows(0), (QList<int>{0, 1}));
    EXPECT_EQ(g.controller.visibleRowCount(), 11);

    // Values come out typed: the footer sums text numbers, editors get numbers.
    g.columns.clearGrouping();
    // Row 0 of the grid is source row 0 again only with both grouping and sorting gone; the checks
    // of value() and displayText() at the end rely on that.
    g.columns.clearSorting();
    g.columns.setFooterItems({{QStringLiteral("colSUMMA"), QString(), SummaryKind::Sum, {}},
                              {QStringLiteral("colDAT"), QString(), SummaryKind::Max, {}}});
    // Rows 1 to 12 add up to 78, times 1.5 gives 117. The rewritten N of row 1 has no part in it,
    // since SUMMA was left alone.
    EXPECT_DOUBLE_EQ(g.controller.footerValue(0).toDouble(), 1.5 * 78);
    // The latest date is 12.01.2024. The greatest text would have been "15.12.2023", so this also
    // shows that the maximum is taken over dates.
    EXPECT_EQ(g.controller.footerValue(1), QVariant(QDate(2024, 1, 12)));
    EXPECT_EQ(g.controller.value(0, g.col("N")), QVariant(1));
    EXPECT_EQ(g.controller.value(0, g.col("DAT")), QVariant(QDate(2023, 12, 15)));
    EXPECT_EQ(g.controller.displayText(0, g.col("SUMMA")), QStringLiteral("1,5"));
}

TEST(GridSource, LazyModelIsFetchedAsFarAsNeeded)
{
    TextGrid g(1000);
    // The tester listens to the controller's signals and checks them against its row counts and
    // indexes. In Fatal mode a breach ends the program at once, so a wrong insert range while
    // fetching cannot go by unnoticed.
    QAbstractItemModelTester tester(&g.controller, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Nothing asks for every row: the first batch is shown.
    EXPECT_EQ(g.model.rowCount(), 256);
    EXPECT_EQ(g.controller.dataRowCount(), 256);
    EXPECT_TRUE(g.controller.canFetchMore());
    // One call brings one batch: 256 and 256 make 512.
    g.controller.fetchMore();
    EXPECT_EQ(g.controller.dataRowCount(), 512);

    // Totals cover the whole data.
    g.columns.setFooterItems({{QStringLiteral("colID"), QString(), SummaryKind::Count, {}}});
    EXPECT_EQ(g.controller.footerValue(0).toInt(), 1000);
    EXPECT_EQ(g.controller.dataRowCount(), 1000);
    EXPECT_FALSE(g.controller.canFetchMore());

    // Sorting, grouping and filters see every row too.
    TextGrid sorted(1000);
    sorted.columns.setSortOrder(sorted.col("N"), GridSortOrder::Descending);
    // The greatest number stands in the very last row, far behind the first batch, so it can come
    // first only if the sort waited for the whole data.
    EXPECT_EQ(sorted.ordered("N", 1), QStringList{"1000"});
    TextGrid filtered(1000);
    // Matches are 991 to 1000, none of them among the first 256 rows; a filter over the loaded
    // part alone would give an empty grid.
    filtered.columns.setFilter({{QStringLiteral("colN"), FilterOperator::Greater, 990, {}}});
    EXPECT_EQ(filtered.controller.dataRowCount(), 10);
}

TEST(GridSource, ViewFetchesWhenScrolledToTheEnd)
{
    TextTableModel model(1000);
    GridView v;
    addFieldColumns(*v.columns(), TextTableModel::fields());
    v.setModel(&model);
    v.resize(600, 300);
    v.show();
    // The window has to be exposed before the count is read: until then the view has not been laid
    // out on screen, and a low row count would say nothing about what the first screen needs.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
    EXPECT_EQ(model.rowCount(), 256) << "the first screen needs the first batch only";
    // Ctrl+End goes to the last record of the data, not of the first batch.
    v.setFocus();
    QTest::keyClick(&v, Qt::Key_End, Qt::ControlModifier);
    // Going to the last record needs its row number, so the remaining batches are read first;
    // focusing the last loaded row would have given 255.
    EXPECT_EQ(model.rowCount(), 1000);
    EXPECT_EQ(v.controller()->focusedSourceRow(), 999);
    // Paging down near the end of a batch fetches the next one.
    TextTableModel model2(1000);
    v.setModel(&model2);
    // Row 250 is six rows short of the end of the first batch. The event loop runs before the
    // count is read, so that a fetch put off until then is counted too. At least 512 is asked for,
    // as the view may fetch more than one batch.
    v.setFocusedRow(250);
    QCoreApplication::processEvents();
    EXPECT_GE(model2.rowCount(), 512);
}

TEST(GridSource, SingleChangesAreFollowedRowByRow)
{
    GridFixture f;
    QAbstractItemModelTester tester(&f.controller, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Four settings are made as one change. The spies below are set up only after this and after
    // the expanding, so the rebuilds of the preparation do not count.
    f.columns.beginUpdate();
    f.columns.addFooterItem({QStringLiteral("colSumma"), QString(), SummaryKind::Sum, {}});
    f.columns.addSummaryGroup({{}, {{QStringLiteral("colSumma"), QString(), SummaryKind::Count, {}}}});
    f.columns.setGroupIndex(f.col("colOrg"), 0);
    f.columns.setSortOrder(f.col("colName"), GridSortOrder::Ascending);
    f.columns.endUpdate();
    const int alfa = f.groupRow(QStringLiteral("Организация : Альфа"));
    f.controller.setExpanded(alfa, true);
    f.controller.setFocusedRow(f.controller.visibleRowOfSource(f.sourceOfId(3)));
    // Record 8 belongs to "Бета", whose group is closed. The selection is therefore made by source
    // row: the record has no row on screen to select it by.
    f.controller.selectSourceRow(f.sourceOfId(8));
    QSignalSpy rebuilt(&f.controller, &GridDataController::rebuilt);
    QSignalSpy inserted(&f.controller, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&f.controller, &QAbstractItemModel::rowsRemoved);

    // A row into an open group: one row appears at its sorted place.
    f.model.appendRow({11, QStringLiteral("Борисенко"), QStringLiteral("Альфа"), 5, 1, QDate(2024, 5, 1)});
    // The arguments of rowsInserted are parent, first and last, so argument 1 is the first new
    // row. The group row is at alfa and the nameless record, sorted before any name, at alfa + 1;
    // "Борисенко" therefore lands at alfa + 2.
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.at(0).at(1).toInt(), alfa + 2) << "after the nameless row, before Иванов";
    EXPECT_EQ(f.controller.sourceRow(alfa + 2), f.sourceOfId(11));
    EXPECT_EQ(f.controller.groupSummaryValue(alfa, 0).toInt(), 5);
    // The new record adds 5 to the sample's 1761.25. The footer is checked together with the
    // group's count because a single insert has to carry both along without a rebuild.
    EXPECT_DOUBLE_EQ(f.controller.footerValue(0).toDouble(), 1766.25);
    // Into a closed group: no row shows, the group's count follows.
    const int beta = f.groupRow(QStringLiteral("Организация : Бета"));
    f.model.appendRow({12, QStringLiteral("Аксенов"), QStringLiteral("Бета"), 1, 1, QDate(2024, 5, 1)});
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(f.controller.groupSummaryValue(beta, 0).toInt(), 4);
    // A new group appears in its place among the groups.
    f.model.appendRow({13, QStringLiteral("Вагин"), QStringLiteral("Вега"), 1, 1, QDate(2024, 5, 1)});
    // The second signal is the row of the group itself. Its single record stays inside the closed
    // group.
    EXPECT_EQ(inserted.count(), 2);
    const int vega = f.groupRow(QStringLiteral("Организация : Вега"));
    EXPECT_EQ(vega, f.groupRow(QStringLiteral("Организация : Бета")) + 1);
    EXPECT_EQ(f.controller.rowKind(vega), RowKind::Group);
    // A changed sort key moves its row; a changed group key moves it between groups.
    const int row1 = f.controller.visibleRowOfSource(f.sourceOfId(1));
    // The value goes in through the grid and comes back as a change of the model, while the next
    // change is made in the model directly. Both ways have to move the row: "Ястребов" sorts to
    // the end of its group.
    ASSERT_TRUE(f.controller.setValue(row1, f.col("colName"), QStringLiteral("Ястребов")));

    EXPECT_EQ(f.controller.groupSourceRows(f.groupRow(QStringLiteral("Организация : Альфа"))).last(), f.sourceOfId(1));
    // Column 2 of the model is the organisation. Record 9 leaves "Альфа" and goes before "Вагин"
    // in its new group, as the names within a group stay sorted.
    ASSERT_TRUE(f.model.setData(f.model.index(f.sourceOfId(9), 2), QStringLiteral("Вега")));
    EXPECT_EQ(f.controller.groupSourceRows(f.groupRow(QStringLiteral("Организация : Вега"))),
              (QList<int>{f.sourceOfId(9), f.sourceOfId(13)}));
    // Removing the last row of a group removes the group.
    f.model.removeRows(f.sourceOfId(10), 1);
    EXPECT_EQ(f.groupRow(QStringLiteral("Организация :  ")), -1);
    // Four group rows remain: Альфа, Бета, Вега and Гамма. The other four are the records of the
    // one open group: it had four, gained record 11 and lost record 9.
    EXPECT_EQ(f.controller.visibleRowCount(), 4 + 4);

    // None of it rebuilt the view; focus and selection kept their records.
    EXPECT_EQ(rebuilt.count(), 0);
    // Rows leave their places at least three times: the renamed record, the one that changed its
    // group, and the removed one. A move may be reported in more pieces, so only the lower bound
    // is checked.
    EXPECT_GE(removed.count(), 3);
    EXPECT_EQ(f.idOfSource(f.controller.focusedSourceRow()), 3);
    EXPECT_EQ(f.ids(f.controller.selectedSourceRows()), QList<qint64>{8});
    // And the result is what a rebuild makes of the same data.
    QList<int> incremental;
    for (int r = 0; r < f.controller.visibleRowCount(); ++r)
        incremental << f.controller.sourceRow(r) << int(f.controller.rowKind(r));
    const QString sums = f.controller.groupText(f.groupRow(QStringLiteral("Организация : Альфа")));
    f.controller.refresh();
    QList<int> full;
    for (int r = 0; r < f.controller.visibleRowCount(); ++r)
        full << f.controller.sourceRow(r) << int(f.controller.rowKind(r));
    EXPECT_EQ(incremental, full);
    EXPECT_EQ(sums, f.controller.groupText(f.groupRow(QStringLiteral("Организация : Альфа"))));
}

TEST(GridSource, InsertsAndRemovalsMatchARebuild)
{
    // Random single inserts, removals and key changes into a sorted grid
    // grouped on two levels, each step checked against a fresh rebuild.
    MemTableModel model(sampleTable());
    GridColumnSet columns;
    addSampleColumns(columns);
    columns.beginUpdate();
    columns.setGroupIndex(columns.indexOf(QStringLiteral("colOrg")), 0);
    columns.setGroupIndex(columns.indexOf(QStringLiteral("colQty")), 1);
    columns.setSortOrder(columns.indexOf(QStringLiteral("colSumma")), GridSortOrder::Descending);
    columns.addSummaryGroup({{}, {{QStringLiteral("colSumma"), QString(), SummaryKind::Sum, {},  true}}});
    columns.endUpdate();
    GridDataController live;
    live.setColumns(&columns);
    live.setSourceModel(&model);
    live.expandAll();
    QAbstractItemModelTester tester(&live, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QStringList orgs{QStringLiteral("Альфа"), QStringLiteral("Бета"), QStringLiteral("Дельта"), QString()};
    // A fixed seed lets a failing step come back in the next run. The product wraps at 32 bits, as
    // unsigned arithmetic allows, and the lowest eight bits are dropped because they repeat after
    // short periods. The first call turns 7 into 3429651764; shifted that is 13397077, and modulo
    // 4 gives 1, a changed value. n must be above zero.
    quint32 seed = 7;
    auto rnd = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % quint32(n));
    };
    // One text per visible row with its kind, source row, first cell, group text and the data of
    // column 3. Two grids of equal shape agree in order, grouping and sums, and a failure prints
    // the rows that differ.
    auto shape = [](const GridDataController &c) {
        QStringList out;
        for (int r = 0; r < c.visibleRowCount(); ++r)
            out << QString::number(int(c.rowKind(r))) + QLatin1Char(':') + QString::number(c.sourceRow(r))
                    + QLatin1Char(':') + c.displayText(r, 0) + c.groupText(r) + c.data(c.index(r, 3)).toString();
        return out;
    };
    for (int step = 0; step < 300; ++step) {
        // Half of the draws insert, a quarter remove and a quarter change a value, so the table
        // tends to grow. With an empty table each draw ends in an insert, which also keeps rnd()
        // from being called with zero.
        const int op = rnd(4);
        if (op == 0 && model.rowCount() > 0) {
            model.removeRows(rnd(model.rowCount()), 1);
        } else if (op == 1 && model.rowCount() > 0) {
            const int r = rnd(model.rowCount());
            // Columns 2 and 4 are the two group levels. Column and kind of value are drawn apart,
            // so a number may be offered to the organisation and a text to the quantity.
            model.setData(model.index(r, rnd(2) ? 2 : 4), rnd(2) ? QVariant(orgs.at(rnd(4))) : QVariant(rnd(3)));
        } else {
            // One more place than there are rows, so that the new row can also go behind the last
            // one.
            const int at = rnd(model.rowCount() + 1);
            // Each of the following calls is a change of its own. The live grid has to place the
            // bare row first and then take it along as its group keys and its sort key arrive.
            model.insertRows(at, 1);
            model.setData(model.index(at, 2), orgs.at(rnd(4)));
            model.setData(model.index(at, 3), double(rnd(50)));
            model.setData(model.index(at, 4), rnd(3));
        }
        // About one step in ten closes or opens the first top group, so that later changes also
        // fall into closed groups.
        if (rnd(10) == 0 && live.visibleRowCount() > 0 && live.rowKind(0) == RowKind::Group)
            live.setExpanded(0, !live.isExpanded(0));
        const QStringList before = shape(live);
        live.refresh(); // keeps the open groups
        // The refreshed grid is the starting point of the next step, so a difference comes from
        // this step alone and does not add up. ASSERT ends the test there, with the step's number.
        ASSERT_EQ(before, shape(live)) << "step " << step;
    }
}

TEST(GridSource, ModelsAreCheckedAgainstTheContract)
{
    MemTableModel mem(sampleTable());
    EXPECT_EQ(checkGridSource(&mem), QStringList());
    TextTableModel text(10);
    EXPECT_EQ(checkGridSource(&text), QStringList()) << "text values of the declared types";

    // A model that declares nothing, and one with bad keys and values.
    QStandardItemModel plain(2, 2);
    plain.setItem(0, 0, new QStandardItem(QStringLiteral("a")));
    plain.item(0, 0)->appendRow(new QStandardItem(QStringLiteral("child")));
    const QStringList p = checkGridSource(&plain);
    // Looked for one by one, because the list holds further complaints, such as the one for column
    // 1.
    EXPECT_TRUE(p.contains(QStringLiteral("column 0 has no field name"))) << p.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(p.contains(QStringLiteral("no key field ID")));
    EXPECT_TRUE(p.contains(QStringLiteral("row 0 has children")));
    // The key is declared as a string, so "7" and "7.0" are two different keys and no duplicate is
    // reported. The third row alone is at fault, having no key.
    MemTable t({{QStringLiteral("ID"), FieldType::String, 0, true}, {QStringLiteral("N"), FieldType::String, 0, false}});
    t.appendRow({QStringLiteral("7"), QStringLiteral("abc")});
    t.appendRow({QStringLiteral("7.0"), QStringLiteral("1")});
    t.appendRow({QVariant(), QStringLiteral("2")});
    MemTableModel bad(t);
    EXPECT_EQ(checkGridSource(&bad), (QStringList{QStringLiteral("row 2 has a null key")}));
    // A declared Integer field holding a word.
    class Lying : public MemTableModel
    {
    public:
        using MemTableModel::MemTableModel;
        QVariant headerData(int section, Qt::Orientation o, int role) const override
        {
            if (role == DataRole::FieldType && section == 1)
                return int(FieldType::Integer);
            return MemTableModel::headerData(section, o, role);
        }
    } lying(t);
    EXPECT_TRUE(checkGridSource(&lying).contains(QStringLiteral("row 0, field N: abc is no value of its type")));
}

TEST(GridSource, RecordsSurviveAResetByTheirKey)
{
    GridFixture f;
    f.columns.setSortOrder(f.col("colName"), GridSortOrder::Ascending);
    f.controller.selectSourceRow(f.sourceOfId(7));
    f.controller.selectSourceRow(f.sourceOfId(2));
    f.controller.selectSourceRow(f.sourceOfId(4));
    // Marks record 5 as the focused one, apart from the three selected. Both have to be found
    // again after the reset by the value of the key field, as the source rows will mean other
    // records.
    f.controller.locateSourceRow(f.sourceOfId(5));
    QSignalSpy selection(&f.controller, &GridDataController::selectionChanged);

    // The list is read again: other order, record 4 gone, one new record.
    MemTable reloaded(sampleTable().fields());
    // Backwards and without record 4. Record 2, for example, goes from source row 1 to source row
    // 7, so a selection kept by row number would point to another record.
    for (int r = sampleTable().rowCount() - 1; r >= 0; --r)
        if (sampleTable().value(r, 0).toLongLong() != 4)
            reloaded.appendRow(sampleTable().row(r).toList());
    reloaded.appendRow({11, QStringLiteral("Новиков"), QStringLiteral("Альфа"), 1, 1, QDate(2024, 5, 1)});
    f.model.setTable(reloaded);
    EXPECT_EQ(f.ids(f.controller.selectedSourceRows()), (QList<qint64>{7, 2})) << "in the order they were chosen";
    EXPECT_EQ(f.idOfSource(f.controller.focusedSourceRow()), 5);
    // Record 4 has dropped out of the selection, and listeners have to hear of it although nobody
    // clicked.
    EXPECT_GE(selection.count(), 1);

    // Without a key field there is nothing to follow.
    f.controller.setKeyField(QStringLiteral("NOSUCH"));
    f.model.setTable(sampleTable());
    EXPECT_EQ(f.controller.selectedCount(), 0);
}

TEST(GridSource, FindsRecordsByKeyValues)
{
    GridFixture f;
    const struct
    {
        const char *fields;
        QVariant value;
        bool caseInsensitive, partial;
        // The row found is turned back into its ID for the comparison. IDs start at 1, which
        // leaves 0 free to mean that nothing was found, whatever negative row came back.
        qint64 id; // 0: none
    } cases[] = {
        {"ID", 8, true, false, 8},
        {"ID", QStringLiteral("8"), true, false, 8},
        {"NAME", QStringLiteral("ПЕТРОВ"), true, false, 2},
        {"NAME", QStringLiteral("ПЕТРОВ"), false, false, 0},
        {"NAME", QStringLiteral("иван"), true, true, 1},
        {"NAME", QStringLiteral("иван"), true, false, 0},
        {"ORG;NAME", QVariantList{QStringLiteral("бета"), QStringLiteral("Иваненко")}, true, false, 8},
        {"ORG;NAME", QVariantList{QStringLiteral("Гамма"), QStringLiteral("Иваненко")}, true, false, 0},
        {"DAT", QStringLiteral("14.02.2024"), true, false, 8},
        {"NOSUCH", 1, true, false, 0},
    };
    for (const auto &c : cases) {
        const int r = f.controller.findSourceRow(QString::fromLatin1(c.fields), c.value, c.caseInsensitive, c.partial);
        EXPECT_EQ(r < 0 ? 0 : f.idOfSource(r), c.id) << c.fields << " " << c.value.toString().toStdString();
    }
    // A lazily fetched model is read on until the record turns up.
    TextGrid g(1000);
    // Number 900 is in row 899. Three batches of 256 end at 768, so a fourth has to be fetched
    // before it is found.
    EXPECT_EQ(g.controller.findSourceRow(QStringLiteral("N"), 900), 899);
    EXPECT_GE(g.model.rowCount(), 900);
}

namespace {
// What a grid shows: its rows (group texts, ids and sums) and its footer.
QStringList gridShape(GridDataController &c)
{
    QStringList out;
    for (int i = 0; i < c.columns()->footerItems().size(); ++i)
        out << QStringLiteral("footer ") + c.footerText(i);
    for (int r = 0; r < c.visibleRowCount(); ++r)
        out << (c.rowKind(r) == RowKind::Data ? c.displayText(r, 0) + QLatin1Char(' ') + c.displayText(r, 1)
                                              : c.groupText(r));
    return out;
}
} // namespace

TEST(GridSource, AColumnReadInOnePassGivesWhatItsCellsGive)
{
    // The same rows in the table model, which hands its columns over in one
    // pass, and in a subclass of it, read cell by cell.
    class CellByCell : public MemTableModel
    {
    public:
        using MemTableModel::MemTableModel;
    };
    MemTable t = sampleTable();
    // The remainders mix blanks and repeated values through the columns at different steps. Row i
    // = 0 has no name, organisation or sum; i = 1 has "Ёжиков 1", "ГАММА" and 1.25. Days stop at
    // 28, so each date exists in its month.
    for (int i = 0; i < 40; ++i)
        t.appendRow({100 + i, i % 3 ? QStringLiteral("Ёжиков %1").arg(i % 7) : QString(),
                     i % 4 ? QVariant(QStringLiteral("ГАММА")) : QVariant(), i % 5 ? QVariant(i * 1.25) : QVariant(),
                     i % 6, QDate(2024, 1 + i % 12, 1 + i % 28)});
    MemTableModel whole(t);
    CellByCell cells(t);
    int visited = 0;
    // Neither sorted nor adjacent. The i passed to the callback is the position in this array, so
    // rows[i] is the model row; mixing the two up would show here.
    const int rows[] = {9, 0, 3};
    EXPECT_TRUE(whole.readColumn(1, rows, 3, [&](int i, const QVariant &v) {
        EXPECT_EQ(v, whole.data(whole.index(rows[i], 1), Qt::EditRole)) << i;
        ++visited;
    }));
    // Counted apart, since a readColumn() that returned true without calling back would pass the
    // comparison inside.
    EXPECT_EQ(visited, 3);
    EXPECT_FALSE(cells.readColumn(1, rows, 3, [](int, const QVariant &) {})) << "a subclass may change its values";

    struct Case
    {
        const char *what;
        std::function<void(GridColumnSet &)> apply;
    };
    auto footer = [](SummaryKind kind, const char *column) {
        return SummaryItem{QString::fromLatin1(column), QString(), kind, {}};
    };
    const std::vector<Case> cases{
        {"footer sums", [&](GridColumnSet &s) {
             s.setFooterItems({footer(SummaryKind::Sum, "colSumma"), footer(SummaryKind::Average, "colQty"),
                               footer(SummaryKind::Min, "colDat"), footer(SummaryKind::Max, "colName"),
                               footer(SummaryKind::Count, "colOrg")});
         }},
        {"grouped by organisation, sorted by name", [&](GridColumnSet &s) {
             s.addSummaryGroup({{}, {footer(SummaryKind::Sum, "colSumma"), footer(SummaryKind::Max, "colName")}});
             s.setGroupIndex(s.indexOf(QStringLiteral("colOrg")), 0);
             s.setSortOrder(s.indexOf(QStringLiteral("colName")), GridSortOrder::Ascending);
         }},
        {"sorted by date backwards, then by sum", [&](GridColumnSet &s) {
             s.setSortOrder(s.indexOf(QStringLiteral("colDat")), GridSortOrder::Descending);
             s.setSortOrder(s.indexOf(QStringLiteral("colSumma")), GridSortOrder::Ascending);
         }},
        {"filtered by a text in other letter case", [&](GridColumnSet &s) {
             // The data has "Гамма" and "ГАММА" but not this spelling. If letter case mattered the
             // result would be empty, and the check of the size below would fail.
             s.setFilter({{QStringLiteral("colOrg"), FilterOperator::Equal, QStringLiteral("гамма"), {}}});
         }},
        {"filtered by sum and a pattern", [&](GridColumnSet &s) {
             // Both conditions have to hold. Of the added rows, i = 16 gives exactly 20 and stays
             // out; i = 17 with 21.25 is the first to pass the sum.
             s.setFilter({{QStringLiteral("colSumma"), FilterOperator::Greater, 20, {}},
                          {QStringLiteral("colName"), FilterOperator::Like, QStringLiteral("%ов%"), {}}});
         }},
        {"filtered by blank names", [&](GridColumnSet &s) {
             s.setFilter({{QStringLiteral("colName"), FilterOperator::Blank, {}, {}}});
         }},
    };
    for (const Case &c : cases) {
        // Column sets and controllers are made anew for each case, so no sort or filter is carried
        // over. The two models are shared by the cases.
        GridColumnSet a, b;
        addSampleColumns(a);
        addSampleColumns(b);
        GridDataController ca, cb;
        ca.setColumns(&a);
        cb.setColumns(&b);
        ca.setSourceModel(&whole);
        cb.setSourceModel(&cells);
        for (GridColumnSet *s : {&a, &b}) {
            s->beginUpdate();
            c.apply(*s);
            s->endUpdate();
        }
        ca.expandAll();
        cb.expandAll();
        const QStringList shape = gridShape(ca);
        EXPECT_EQ(shape, gridShape(cb)) << c.what;
        // Two empty grids would be equal as well; this makes sure that there was something to
        // compare.
        EXPECT_GT(shape.size(), 3) << c.what;
        // And again on the rows of a reload.
        whole.setTable(t);
        cells.setTable(t);
        ca.expandAll();
        cb.expandAll();
        EXPECT_EQ(gridShape(ca), shape) << c.what << ", reloaded";
        EXPECT_EQ(gridShape(cb), shape) << c.what << ", reloaded";
    }

    // A subclass whose values differ from those stored is read through data().
    class Doubled : public MemTableModel
    {
    public:
        using MemTableModel::MemTableModel;
        QVariant data(const QModelIndex &index, int role) const override
        {
            const QVariant v = MemTableModel::data(index, role);
            return index.column() == 3 && v.isValid() && !v.isNull() ? QVariant(v.toDouble() * 2) : v;
        }
    } doubled(sampleTable());
    GridColumnSet s;
    addSampleColumns(s);
    s.setFooterItems({footer(SummaryKind::Sum, "colSumma")});
    GridDataController c;
    c.setColumns(&s);
    c.setSourceModel(&doubled);
    // The sample adds up to 1761.25. That number itself would mean that the stored column was read
    // past the override.
    EXPECT_DOUBLE_EQ(c.footerValue(0).toDouble(), 2 * 1761.25);
}

TEST(GridSource, KeysMeanTheirRowsAfterReloads)
{
    // A grid grouped and sorted by texts, whose texts are kept as ordinals:
    // after each reload (rows re-sorted, removed, added, renamed) and single
    // changes it shows what a grid made anew over the same rows shows, and
    // the chosen records by their key.
    GridFixture f;
    f.columns.beginUpdate();
    f.columns.addFooterItem({QStringLiteral("colName"), QString(), SummaryKind::Max, {}});
    f.columns.addSummaryGroup({{}, {{QStringLiteral("colSumma"), QString(), SummaryKind::Sum, {}}}});
    f.columns.setGroupIndex(f.col("colOrg"), 0);
    f.columns.setSortOrder(f.col("colName"), GridSortOrder::Descending);
    f.columns.endUpdate();
    // The fresh controller shares the columns and the model, so grouping, sorting and data are the
    // same and just the history differs. Both are fully opened first, as otherwise closed groups
    // would hide differences inside them.
    auto matchesFresh = [&](const char *what) {
        GridDataController fresh;
        fresh.setColumns(&f.columns);
        fresh.setSourceModel(&f.model);
        f.controller.expandAll();
        fresh.expandAll();
        EXPECT_EQ(gridShape(f.controller), gridShape(fresh)) << what;
    };
    matchesFresh("first read");
    f.controller.selectSourceRow(f.sourceOfId(7));
    f.controller.selectSourceRow(f.sourceOfId(2));
    f.controller.locateSourceRow(f.sourceOfId(5));

    // Works on a copy of the table, taken by value, so the caller's stays as it was. The text has
    // to match exactly, letter case included.
    auto withOrg = [](MemTable t, const QString &from, const QString &to) {
        for (int r = 0; r < t.rowCount(); ++r)
            if (t.value(r, 2).toString() == from)
                t.setValue(r, 2, to);
        return t;
    };
    MemTable reversed(sampleTable().fields());
    for (int r = sampleTable().rowCount() - 1; r >= 0; --r)
        if (sampleTable().value(r, 0).toLongLong() != 3)
            reversed.appendRow(sampleTable().row(r).toList());
    // "Аврора" sorts before "Альфа". A new first group shifts the ordinal of each later one, so an
    // ordinal left over from the last read would name the wrong group.
    reversed.appendRow({11, QStringLiteral("Новиков"), QStringLiteral("Аврора"), 5, 1, QDate(2024, 5, 1)});
    // The inner call runs first and has to: "Альфа" must become "Яхонт" before "Гамма" takes over
    // the name "Альфа". The other way round both groups would end up as one.
    MemTable renamed = withOrg(withOrg(reversed, QStringLiteral("Альфа"), QStringLiteral("Яхонт")),
                               QStringLiteral("Гамма"), QStringLiteral("Альфа"));
    // Put in front, so that each source row of the table moves by one.
    renamed.insertRow(0, {12, QStringLiteral("Ярцев"), QStringLiteral("Бета"), 8, 1, QDate(2024, 6, 1)});
    const std::vector<std::pair<const char *, MemTable>> reloads{
        {"reversed, one removed, a new first group", reversed},
        {"groups renamed and swapped, a row added", renamed},
        {"as at first", sampleTable()},
    };
    for (const auto &[what, table] : reloads) {
        f.model.setTable(table);
        matchesFresh(what);
        EXPECT_EQ(f.ids(f.controller.selectedSourceRows()), (QList<qint64>{7, 2})) << what;
        EXPECT_EQ(f.idOfSource(f.controller.focusedSourceRow()), 5) << what;
        // Single rows after the reload: a new group, a moved row, a removed one.
        f.model.appendRow({20, QStringLiteral("Зуев"), QStringLiteral("Ворон"), 3, 1, QDate(2024, 7, 1)});
        // Record 1 joins a group that was just made, in another letter case. The followed grid and
        // the fresh one have to agree on whether the two spellings are one group.
        f.model.setData(f.model.index(f.sourceOfId(1), 2), QStringLiteral("ворон"));
        f.model.removeRows(f.sourceOfId(8), 1);
        matchesFresh(what);
        EXPECT_EQ(f.idOfSource(f.controller.focusedSourceRow()), 5) << what;
    }

    // Keys of another type after a reload still find their records: 7 as
    // text, as a fraction and as a whole number are one key.
    for (FieldType type : {FieldType::String, FieldType::Float, FieldType::LargeInt}) {
        QList<DataField> fields = sampleTable().fields();
        fields[0].type = type;
        MemTable t(fields);
        for (int r = sampleTable().rowCount() - 1; r >= 0; --r) {
            QVariantList row = sampleTable().row(r).toList();
            row[0] = type == FieldType::String ? QVariant(row[0].toString())
                                               : (type == FieldType::Float ? QVariant(row[0].toDouble()) : row[0]);
            t.appendRow(row);
        }
        f.model.setTable(t);
        EXPECT_EQ(f.ids(f.controller.selectedSourceRows()), (QList<qint64>{7, 2})) << int(type);
        EXPECT_EQ(f.idOfSource(f.controller.focusedSourceRow()), 5) << int(type);
    }
}
