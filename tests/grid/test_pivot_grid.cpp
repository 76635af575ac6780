// The pivot grid: areas, nested values with totals, expanding, filters,
// field groups, the lazily fetched text model, export and the widget.
#include "error_of.h"
#include "grid_fixture.h"
#include "pivot_chart_view.h"
#include "pivot_grid_view.h"
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QListWidget>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using Line = PivotGridModel::Line;

namespace {

// Six records made small enough to add up by hand. SUMMA totals 163.5, of which 115.5 is "Дебет"
// and 48 is "Кредит". "Альфа" has two departments, "Бета" one, and "Гамма" no department and no
// debit, so subtotals, empty values and empty cells all turn up. The tests' expected numbers come
// from these rows; changing one row shifts many of them.
MemTable postings()
{
    MemTable t({{QStringLiteral("ORG"), FieldType::String, 40, false},
                {QStringLiteral("DEPT"), FieldType::String, 40, false},
                {QStringLiteral("FTYPE"), FieldType::String, 20, false},
                {QStringLiteral("SUMMA"), FieldType::Currency, 0, false},
                {QStringLiteral("QTY"), FieldType::Integer, 0, false}});
    // Stands for a missing department. It forms a value of its own, shown as the empty part in
    // "Гамма/" and listed ahead of the named departments.
    const QVariant null;
    t.appendRow({QStringLiteral("Альфа"), QStringLiteral("Склад"), QStringLiteral("Дебет"), 100, 1});
    t.appendRow({QStringLiteral("Альфа"), QStringLiteral("Склад"), QStringLiteral("Кредит"), 40, 2});
    t.appendRow({QStringLiteral("Альфа"), QStringLiteral("Офис"), QStringLiteral("Дебет"), 10, 3});
    t.appendRow({QStringLiteral("Бета"), QStringLiteral("Офис"), QStringLiteral("Дебет"), 5.5, 4});
    t.appendRow({QStringLiteral("Бета"), QStringLiteral("Офис"), QStringLiteral("Кредит"), 1, 5});
    t.appendRow({QStringLiteral("Гамма"), null, QStringLiteral("Кредит"), 7, 6});
    return t;
}

// A pivot with two nested row fields, one column field and two data fields over postings(). Tests
// change p through the field indexes kept here and read the result back as joined line texts.
struct PivotFixture
{
    PivotFixture()
    {
        model.setTable(postings());
        p.setSourceModel(&model);
        auto add = [&](const char *name, const char *caption, PivotArea area) {
            PivotField f;
            f.fieldName = QString::fromLatin1(name);
            f.caption = QString::fromUtf8(caption);
            f.area = area;
            return p.addField(f);
        };
        // The order of these calls matters twice. It fixes the field indexes 0 to 4, which the
        // tests expect in error messages, and it sets the nesting: organisation outside,
        // department inside. In the data area the sum becomes data field 0 and the count data
        // field 1.
        org = add("ORG", "Организация", PivotArea::Row);
        dept = add("DEPT", "Отдел", PivotArea::Row);
        type = add("FTYPE", "Тип", PivotArea::Column);
        summa = add("SUMMA", "Сумма", PivotArea::Data);
        qty = add("QTY", "Записей", PivotArea::Data);
        p.setFieldSummary(qty, SummaryKind::Count);
        // The format shows in cellText and in exported texts, while cellValue still gives the
        // plain number.
        p.setFieldDisplayFormat(summa, QStringLiteral(",0.00"));
    }
    // Joins a line's texts with a slash, so a nested line reads "Альфа/Склад" and a collapsed or
    // total line has a single part.
    QStringList rowTexts() const
    {
        QStringList out;
        for (const Line &l : p.rowLines())
            out << l.texts.join(QLatin1Char('/'));
        return out;
    }
    // Gives -1 when no line has these texts. The position holds until the layout changes, so tests
    // look it up again after sorting, hiding or collapsing.
    int rowLine(const QString &texts) const { return rowTexts().indexOf(texts); }
    // Declared before p, which reads from it, so that p is destroyed first.
    MemTableModel model;
    PivotGridModel p;
    int org, dept, type, summa, qty;
};

} // namespace

TEST(PivotGrid, NestedValuesWithTotals)
{
    PivotFixture f;
    EXPECT_EQ(f.rowTexts(), QStringList({"Альфа/Офис", "Альфа/Склад", "Альфа Итог", "Бета/Офис", "Бета Итог",
                                         "Гамма/", "Гамма Итог", "Общий итог"}));
    QStringList cols;
    for (const Line &l : f.p.columnLines())
        cols << l.texts.join(QLatin1Char('/'));
    EXPECT_EQ(cols, QStringList({"Дебет", "Кредит", "Общий итог"}));

    // Positions of the column lines in sorted order, with the grand total last. The third argument
    // of cellValue picks the data field: 0 for the sum, 1 for the count.
    const int debit = 0, credit = 1, grand = 2;
    EXPECT_EQ(f.p.cellValue(f.rowLine("Альфа/Склад"), debit, 0).toDouble(), 100);
    EXPECT_EQ(f.p.cellValue(f.rowLine("Альфа Итог"), credit, 0).toDouble(), 40);
    // 100 + 40 + 10 + 5.5 + 1 + 7 = 163.5, shown with two decimals.
    EXPECT_EQ(f.p.cellText(f.rowLine("Общий итог"), grand, 0), QStringLiteral("163,50"));
    // "Бета" has two records with quantities 4 and 5, so a sum taken by mistake would give 9
    // instead of 2.
    EXPECT_EQ(f.p.cellValue(f.rowLine("Бета Итог"), grand, 1).toInt(), 2); // count
    // No record falls there: no value, not zero.
    EXPECT_FALSE(f.p.cellValue(f.rowLine("Гамма/"), debit, 0).isValid());
    EXPECT_EQ(f.p.recordCount(), 6);

    // Totals switched off as a report asks.
    f.p.setShowColumnTotals(false);
    f.p.setShowColumnGrandTotals(false);
    f.p.setShowRowTotals(false);
    EXPECT_EQ(f.p.columnLines().size(), 2);
    // Switching off row totals removes the three organisation totals but leaves the grand total
    // line, which has a switch of its own.
    EXPECT_EQ(f.rowTexts(), QStringList({"Альфа/Офис", "Альфа/Склад", "Бета/Офис", "Гамма/", "Общий итог"}));

    // Descending values, a hidden field, and a field index that is not there.
    f.p.setFieldSortOrder(f.org, GridSortOrder::Descending);
    f.p.setFieldVisible(f.dept, false);
    // With the department hidden, the organisation is the sole row field, so lines have one text
    // and no subtotals. The grand total stays last even in descending order.
    EXPECT_EQ(f.rowTexts(), QStringList({"Гамма", "Бета", "Альфа", "Общий итог"}));
    EXPECT_EQ(errorOf([&] { f.p.setFieldVisible(99, true); }),
              QStringLiteral("PivotGridModel: field index 99 out of range (0..4)"));
}

TEST(PivotGrid, ExpandCollapseAndFilters)
{
    PivotFixture f;
    // Closing "Альфа" sums its values into its own line.
    f.p.setLineExpanded(Qt::Vertical, f.rowLine("Альфа/Склад"), false, 1);
    const int alpha = f.rowLine("Альфа");
    // Stops the test here if the line is missing, because alpha is used as a list index below.
    ASSERT_GE(alpha, 0);
    EXPECT_EQ(f.rowLine("Альфа Итог"), -1);
    EXPECT_TRUE(f.p.rowLines()[alpha].expandable);
    // The debit of both departments: 100 + 10.
    EXPECT_EQ(f.p.cellValue(alpha, 0, 0).toDouble(), 110);
    f.p.setLineExpanded(Qt::Vertical, alpha, true);
    EXPECT_EQ(f.rowLine("Альфа/Офис"), 0);
    // The last field's values open onto nothing.
    EXPECT_FALSE(f.p.isLineExpandable(Qt::Vertical, 0));
    f.p.collapseAll();
    EXPECT_EQ(f.rowTexts(), QStringList({"Альфа", "Бета", "Гамма", "Общий итог"}));
    f.p.expandAll();
    EXPECT_EQ(f.p.rowLines().size(), 8);

    // A filter field and a filter on a shown field.
    f.p.setFieldArea(f.dept, PivotArea::Filter);
    // Pairs of raw value and display text. The raw value is what setFieldExcluded takes below, the
    // text is what the user reads.
    const auto depts = f.p.fieldValues(f.dept);
    ASSERT_EQ(depts.size(), 3); // the empty value, "Офис", "Склад"
    EXPECT_EQ(depts[2].second, QStringLiteral("Склад"));
    f.p.setFieldExcluded(f.dept, {depts[2].first});
    f.p.setFieldExcluded(f.type, {QStringLiteral("Дебет")});
    EXPECT_EQ(f.p.recordCount(), 2);
    EXPECT_EQ(f.p.columnLines().size(), 2); // "Кредит", grand total
    EXPECT_EQ(f.p.cellValue(f.rowLine("Общий итог"), 1, 0).toDouble(), 8);
}

TEST(PivotGrid, FieldGroupsMoveTogether)
{
    PivotFixture f;
    f.p.addGroup({QStringLiteral("Аналитика"), {f.org, f.dept}});
    // Moving one member takes the whole group along. Both fields land at position 0 in the group's
    // own order, ahead of the type field, and the row area is left empty with just its grand total
    // line.
    f.p.setFieldArea(f.dept, PivotArea::Column, 0);
    EXPECT_EQ(f.p.areaFields(PivotArea::Column), QList<int>({f.org, f.dept, f.type}));
    EXPECT_TRUE(f.p.areaFields(PivotArea::Row).isEmpty());
    EXPECT_EQ(f.rowTexts(), QStringList({"Общий итог"}));
    EXPECT_EQ(errorOf([&] { f.p.addGroup({QString(), {f.dept}}); }),
              QStringLiteral("PivotGridModel: field 1 is already in a group"));
}

// Text values with declared types, fetched in batches: the values sort as
// numbers and the grand total covers every record.
TEST(PivotGrid, LazyTextModelSummedWhole)
{
    TextTableModel model(600, 256);
    PivotGridModel p;
    p.setSourceModel(&model);
    PivotField n;
    n.fieldName = QStringLiteral("N");
    n.area = PivotArea::Row;
    p.addField(n);
    PivotField s;
    s.fieldName = QStringLiteral("SUMMA");
    s.area = PivotArea::Data;
    p.addField(s);
    // 600 distinct values and the grand total line, which therefore sits at index 600.
    ASSERT_EQ(p.rowLines().size(), 601);
    // Sorted as text, "10" would come right after "1"; as numbers it is tenth.
    EXPECT_EQ(p.rowLines()[9].texts.value(0), QStringLiteral("10"));
    EXPECT_EQ(p.recordCount(), 600);
    // The expected sum is 1.5 × (1 + 2 + … + 600) = 270450. Stopping after a partial fetch would
    // give less.
    EXPECT_DOUBLE_EQ(p.cellValue(600, 0, 0).toDouble(), 1.5 * 600 * 601 / 2);
    // A row appended to the source is counted at the next look.
    model.appendRow({"601", "601", "Имя 601", "1", "", "", ""});
    EXPECT_EQ(p.recordCount(), 601);
}

TEST(PivotGrid, ExportAndChartData)
{
    PivotFixture f;
    // With one data field left, a column line makes one export column: two row fields, two types
    // and the grand total give five.
    f.p.setFieldArea(f.qty, PivotArea::None);
    const GridExportTable t = f.p.exportTable(QStringLiteral("Анализ"));
    ASSERT_EQ(t.columns.size(), 5);
    EXPECT_EQ(t.columns[0].caption, QStringLiteral("Организация"));
    EXPECT_EQ(t.columns[2].caption, QStringLiteral("Дебет"));
    EXPECT_EQ(t.columns[4].caption, QStringLiteral("Общий итог"));
    ASSERT_EQ(t.rows.size(), 8);
    EXPECT_EQ(t.rows[1].texts, QStringList({"Альфа", "Склад", "100,00", "40,00", "140,00"}));
    // Row 2 is "Альфа Итог", a subtotal, and row 7 is the grand total; the export marks them as
    // different kinds.
    EXPECT_EQ(t.rows[2].kind, GridExportTable::RowKind::GroupFooter);
    EXPECT_EQ(t.rows[7].kind, GridExportTable::RowKind::Footer);
    const QString file = QDir::temp().filePath(QStringLiteral("pivot_export_test.xlsx"));
    QString error;
    EXPECT_TRUE(exportGridToXlsx(t, file, &error)) << error.toStdString();
    QFile::remove(file);

    const auto chart = f.p.chartData();
    // Chart data leaves out total lines, which would dwarf the bars they add up: four categories
    // from eight row lines, two series from three column lines.
    EXPECT_EQ(chart.categories, QStringList({"Альфа / Офис", "Альфа / Склад", "Бета / Офис", "Гамма / "}));
    ASSERT_EQ(chart.series.size(), 2);
    EXPECT_EQ(chart.series[1].name, QStringLiteral("Кредит"));
    // "Альфа / Офис" has no credit record. Where cellValue gives an invalid value for such a cell,
    // the chart data gives 0.
    EXPECT_EQ(chart.series[1].values, QList<double>({0, 40, 1, 7}));
}

TEST(PivotGrid, WidgetShowsNestedHeadersAndTakesClicks)
{
    PivotFixture f;
    PivotGridView v;
    v.resize(760, 360);
    PivotGridModel &p = *v.pivot();
    p.setSourceModel(&f.model);
    // The view has its own pivot model. Copying the fields in index order keeps the fixture's
    // indexes, such as f.type, valid for it as well.
    for (int i = 0; i < f.p.fieldCount(); ++i)
        p.addField(f.p.field(i));
    p.setFieldSummary(f.qty, SummaryKind::Count);
    v.show();
    // The clicks below aim at on-screen cell positions, so the window has to be shown and laid out
    // first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
    QTableView *t = v.table();
    // Two header rows (the column values, then the two data fields' captions).
    EXPECT_EQ(v.headerRowCount(), 2);
    EXPECT_EQ(v.headerColumnCount(), 2);
    const auto text = [&](const QModelIndex &i) { return i.data().toString(); };
    EXPECT_EQ(text(v.cellIndex(1, 0, 0)), QStringLiteral("100,00"));
    // The table holds the headers as ordinary cells. With two header rows and two header columns,
    // the body starts at row 2, column 2, whereas cellIndex counts from the first body cell.
    EXPECT_EQ(text(t->model()->index(2, 0)), QStringLiteral("Альфа"));
    EXPECT_EQ(t->rowSpan(2, 0), 2); // "Альфа" over its two departments
    EXPECT_EQ(text(t->model()->index(0, 2)), QStringLiteral("Дебет"));
    EXPECT_EQ(t->columnSpan(0, 2), 2);
    EXPECT_EQ(text(t->model()->index(1, 3)), QStringLiteral("Записей"));
    v.grab().save(QDir::temp().filePath(QStringLiteral("pivot_grid.png")));

    // A click on the open "Альфа" closes it, a second one opens it again.
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(t->model()->index(2, 0)).center());
    EXPECT_EQ(text(t->model()->index(2, 0)), QStringLiteral("Альфа"));
    EXPECT_EQ(text(t->model()->index(3, 0)), QStringLiteral("Бета"));
    EXPECT_EQ(text(v.cellIndex(0, 0, 0)), QStringLiteral("110,00"));
    // The cell's rectangle is worked out afresh because the first click changed the layout.
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(t->model()->index(2, 0)).center());
    EXPECT_EQ(text(t->model()->index(3, 1)), QStringLiteral("Склад"));

    // The field buttons move fields between areas and filter their values.
    QToolButton *typeButton = v.fieldButton(f.type);
    ASSERT_NE(typeButton, nullptr);
    EXPECT_EQ(typeButton->text(), QStringLiteral("Тип"));
    const auto actions = typeButton->menu()->actions();
    const auto toFilter = std::find_if(actions.begin(), actions.end(),
                                       [](QAction *a) { return a->text() == QStringLiteral("Фильтр"); });
    ASSERT_NE(toFilter, actions.end());
    (*toFilter)->trigger();
    EXPECT_EQ(p.field(f.type).area, PivotArea::Filter);
    EXPECT_EQ(v.headerRowCount(), 2); // the column area is empty: one line, two data fields
    // The dialog is driven directly rather than run modally, which would block the test. The
    // caller deletes it.
    QDialog *d = v.createFilterDialog(f.type);
    auto *list = d->findChild<QListWidget *>();
    ASSERT_EQ(list->count(), 2);
    list->item(0)->setCheckState(Qt::Unchecked); // "Дебет"
    d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    delete d;
    // Unchecking "Дебет" drops three of the six records.
    EXPECT_EQ(p.recordCount(), 3);
    ASSERT_NE(v.fieldButton(f.type), nullptr);
    EXPECT_TRUE(v.fieldButton(f.type)->text().startsWith(QStringLiteral("Тип")));
    v.grab().save(QDir::temp().filePath(QStringLiteral("pivot_grid_filtered.png")));
}

namespace {

// What the chart draws: categories, then each bar set as "name: values".
QStringList drawn(const PivotChartView &v)
{
    QStringList out;
    const auto series = v.chart()->series();
    if (series.isEmpty())
        return out;
    const auto *bars = qobject_cast<QBarSeries *>(series.first());
    const auto axes = v.chart()->axes(Qt::Horizontal);
    if (!bars || axes.isEmpty())
        return {QStringLiteral("<not a bar chart>")};
    out << static_cast<QBarCategoryAxis *>(axes.first())->categories().join(QLatin1Char('|'));
    for (const QBarSet *set : bars->barSets()) {
        QStringList values;
        for (int i = 0; i < set->count(); ++i)
            values << QString::number(set->at(i));
        out << set->label() + QStringLiteral(": ") + values.join(QLatin1Char(' '));
    }
    return out;
}

} // namespace

TEST(PivotGrid, ChartFollowsThePivot)
{
    PivotFixture f;
    f.p.setFieldVisible(f.qty, false);
    PivotChartView v;
    v.resize(640, 360);
    v.setPivot(&f.p);
    EXPECT_EQ(drawn(v), QStringList({"Альфа / Офис|Альфа / Склад|Бета / Офис|Гамма / ", "Дебет: 10 100 5.5 0",
                                     "Кредит: 0 40 1 7"}));
    v.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
    v.grab().save(QDir::temp().filePath(QStringLiteral("pivot_chart.png")));

    // Collapsing the organisations and leaving out "Бета" redraw it once the
    // event loop turns, not before.
    f.p.setFieldExpanded(f.org, false);
    f.p.setFieldExcluded(f.org, {QStringLiteral("Бета")});
    // Two changes have been made, yet the old categories are still drawn.
    EXPECT_EQ(drawn(v).value(0), QStringLiteral("Альфа / Офис|Альфа / Склад|Бета / Офис|Гамма / "));
    QCoreApplication::processEvents();
    // "Альфа" now adds up its departments: debit 100 + 10, credit 40.
    EXPECT_EQ(drawn(v), QStringList({"Альфа|Гамма", "Дебет: 110 0", "Кредит: 40 7"}));

    // With no data field there is nothing to draw; a pivot that goes away leaves the chart empty.
    f.p.setFieldVisible(f.summa, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(drawn(v), QStringList());
    f.p.setFieldVisible(f.summa, true);
    // Made on the heap so that it can be deleted while the chart still shows it.
    auto *other = new PivotGridModel;
    other->setSourceModel(&f.model);
    for (int i = 0; i < f.p.fieldCount(); ++i)
        other->addField(f.p.field(i));
    v.setPivot(other);
    // One line of categories and two bar sets. No events are processed in between, so setPivot
    // itself draws at once, unlike later changes to the pivot.
    EXPECT_EQ(drawn(v).size(), 3);
    delete other;
    QCoreApplication::processEvents();
    EXPECT_EQ(drawn(v), QStringList());
}
