// Stored layouts: a round trip per sheet through the settings store and the
// ".grid" files, the fixed 344-byte records of the older windows, and what a
// damaged or foreign store does.
#include "codepage.h"
#include "grid_fixture.h"
#include "grid_layout.h"
#include "grid_view.h"
#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>
#include <climits>
#include <functional>

namespace {
// A user's layout: hidden, widened and moved columns, two groupings of
// data, a filter, footers.
void customise(GridFixture &f)
{
    GridColumnSet &s = f.columns;
    // The changes are bracketed by beginUpdate and endUpdate, so they form one batch. The pair
    // must stay balanced when lines are added here.
    s.beginUpdate();
    s.setVisible(f.col("colQty"), false);
    s.setWidth(f.col("colName"), 200);
    s.moveColumn(f.col("colDat"), 0, 0, 1);
    s.setGroupIndex(f.col("colOrg"), 0);
    s.setSortOrder(f.col("colSumma"), GridSortOrder::Descending);
    s.setSortOrder(f.col("colName"), GridSortOrder::Ascending, true);
    // This condition and the filter row text below work together; in the sample data they leave
    // the rows with ids 1 and 8, which the round-trip test expects.
    s.addFilterCondition({QStringLiteral("colOrg"), FilterOperator::NotEqual, QStringLiteral("Гамма"), {}});
    s.setFilterRowText(QStringLiteral("colName"), QStringLiteral("и"));
    s.addFooterItem({QStringLiteral("colSumma"), QString(), SummaryKind::Sum, QStringLiteral(",0.00")});
    s.addFooterItem({QStringLiteral("colID"), QString(), SummaryKind::Count, {}});
    s.setShowFooter(true);
    s.setShowGroupPanel(true);
    s.endUpdate();
    // Expansion belongs to the controller and is no part of what captureGridLayout takes from the
    // columns. A test that applies this layout elsewhere must expand that grid too before it
    // compares visible rows.
    f.controller.expandAll();
}

// Comparing two blobs compares all that a layout stores in one step. State outside the layout,
// such as expanded groups, does not show up in it.
QByteArray blobOf(const GridColumnSet &s) { return gridLayoutToBlob(captureGridLayout(s)); }

// Offsets count from the start of a record, and the number is stored little-endian whatever the
// host. Record 3, offset 72 is read at byte 3 * 344 + 72 = 1104.
qint32 intAt(const QByteArray &d, int record, int offset)
{
    return qFromLittleEndian<qint32>(d.constData() + record * kGridLayoutRecordSize + offset);
}
// QByteArray holds plain char, which may be signed. The cast keeps values above 127 positive,
// which matters where the byte is a string length.
quint8 byteAt(const QByteArray &d, int record, int offset)
{
    return quint8(d.at(record * kGridLayoutRecordSize + offset));
}
// The text is stored as a length byte at the offset followed by that many characters, so the bytes
// after the text are not compared.
QByteArray shortString(const QByteArray &d, int record, int offset)
{
    return d.mid(record * kGridLayoutRecordSize + offset + 1, byteAt(d, record, offset));
}
} // namespace

TEST(GridLayout, RoundTripPerSheetInTheSettingsStore)
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("user.ini")), QSettings::IniFormat);
    // The store puts the sheet name in place of %1, which gives each sheet a key of its own. The
    // resulting key is checked further down.
    SettingsGridLayoutStore store(&settings, QStringLiteral("Config/%1/DBGrid"));

    GridFixture first;
    customise(first);
    ASSERT_TRUE(store.save(QStringLiteral("Лист 1"), captureGridLayout(first.columns)));
    GridFixture second;
    // The second sheet differs from the first in sorting and width and has no grouping, so a
    // mix-up of the two keys would show.
    second.columns.setSortOrder(second.col("colDat"), GridSortOrder::Descending);
    second.columns.setWidth(second.col("colOrg"), 33);
    ASSERT_TRUE(store.save(QStringLiteral("Лист 2"), captureGridLayout(second.columns)));
    EXPECT_EQ(store.key(QStringLiteral("Лист 2")), QStringLiteral("Config/Лист 2/DBGrid"));

    // Read back into windows as designed, from a fresh settings object.
    QSettings reread(dir.filePath(QStringLiteral("user.ini")), QSettings::IniFormat);
    // No sync() is needed before this: QSettings objects on the same file within one process see
    // each other's changes at once.
    SettingsGridLayoutStore store2(&reread, QStringLiteral("Config/%1/DBGrid"));
    GridFixture a, b, c;
    GridLayout l;
    ASSERT_EQ(store2.load(QStringLiteral("Лист 1"), l), GridLayoutStore::LoadResult::Loaded);
    applyGridLayout(a.columns, l, &a.controller);
    a.controller.expandAll();
    // The blobs show that the settings came back. The checks after this one show that the
    // controller also acts on them, in its rows and its footer.
    EXPECT_EQ(blobOf(a.columns), blobOf(first.columns));
    EXPECT_EQ(a.visibleIds(), first.visibleIds());
    EXPECT_EQ(a.visibleIds(), (QList<qint64>{1, 8}));
    // With true the hidden colQty is left out, so five of the six columns remain. The date stands
    // second, where customise moved it, and the grouped colOrg is still listed.
    EXPECT_EQ(a.columns.displayOrder(true),
              (QList<int>{a.col("colID"), a.col("colDat"), a.col("colName"), a.col("colOrg"), a.col("colSumma")}));
    EXPECT_EQ(a.controller.footerText(0), first.controller.footerText(0));

    ASSERT_EQ(store2.load(QStringLiteral("Лист 2"), l), GridLayoutStore::LoadResult::Loaded);
    applyGridLayout(b.columns, l, &b.controller);
    EXPECT_EQ(blobOf(b.columns), blobOf(second.columns));
    EXPECT_EQ(b.columns.groupedColumns(), QList<int>());
    // The date sort of this sheet runs downwards, which puts the row with id 10 first.
    EXPECT_EQ(b.orderedIds().first(), 10);

    // A sheet never saved leaves the designed layout; a damaged value says so.
    const QByteArray designed = blobOf(c.columns);
    EXPECT_EQ(store2.load(QStringLiteral("Лист 3"), l), GridLayoutStore::LoadResult::Missing);
    // The value is well-formed JSON, but its format mark is a foreign one. It must be reported as
    // Corrupt and not as Missing, so that a caller can tell a damaged sheet from a new one.
    reread.setValue(QStringLiteral("Config/Лист 3/DBGrid"), QByteArray("{\"format\":\"other\"}"));
    EXPECT_EQ(store2.load(QStringLiteral("Лист 3"), l), GridLayoutStore::LoadResult::Corrupt);
    EXPECT_EQ(blobOf(c.columns), designed);
    // Removing one sheet must leave its neighbours under the same pattern alone.
    store2.remove(QStringLiteral("Лист 1"));
    EXPECT_FALSE(store2.contains(QStringLiteral("Лист 1")));
    EXPECT_TRUE(store2.contains(QStringLiteral("Лист 2")));
}

// The test first reads the stored bytes at fixed offsets, then loads them into a second grid. A
// writer and a reader that shared the same wrong offset would pass a round trip but fail the byte
// checks.
TEST(GridLayout, FixedRecordsOfTheOlderWindows)
{
    QTemporaryDir dir;
    FileGridLayoutStore store(dir.path(), FileGridLayoutStore::Format::Records);
    // Both grids get the same second band with the sum column in it, so the records written from f
    // meet a matching design in g.
    auto designed = [](GridFixture &f) {
        f.columns.addBand({QStringLiteral("Итоги"), true, -1, 0});
        f.columns.moveColumn(f.col("colSumma"), 1, 0, 0);
    };
    GridFixture f;
    designed(f);
    f.columns.beginUpdate();
    f.columns.setShowBands(true);
    f.columns.setShowFooter(true);
    f.columns.setGroupIndex(f.col("colOrg"), 0);
    f.columns.setSortOrder(f.col("colSumma"), GridSortOrder::Descending);
    f.columns.setWidth(f.col("colName"), 150);
    f.columns.setVisible(f.col("colQty"), false);
    f.columns.addFilterCondition({QStringLiteral("colOrg"), FilterOperator::Equal, QStringLiteral("Бета"), {}});
    f.columns.setFooterKind(f.col("colSumma"), SummaryKind::Sum);
    // Hiding a band gives its record a value that differs from the designed one, which is checked
    // in the bytes and again after loading.
    f.columns.editBand(1).visible = false;
    f.columns.endUpdate();
    ASSERT_TRUE(store.save(QStringLiteral("Лист 1"), captureGridLayout(f.columns)));

    QFile file(store.fileName(QStringLiteral("Лист 1")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray d = file.readAll();
    // One header, six columns and two bands make 9 records, 9 * 344 = 3096 bytes. Record 0 is the
    // header, 1 to 6 are the columns in the order they were added, 7 and 8 are the bands.
    ASSERT_EQ(d.size(), kGridLayoutRecordSize * (1 + 6 + 2));
    // Header record.
    EXPECT_EQ(intAt(d, 0, 56), 0);
    EXPECT_EQ(byteAt(d, 0, 0), 1);   // filter active
    EXPECT_EQ(byteAt(d, 0, 1), 1);   // bands shown
    EXPECT_EQ(byteAt(d, 0, 341), 1); // footer shown
    // Offset 72 carries the group level in column records: 0 for the grouped organisation, -1 for
    // the ungrouped sum. The header has -1 there as well.
    EXPECT_EQ(intAt(d, 0, 72), -1);
    // The organisation column: grouped, ascending, filtered by a Cyrillic text.
    EXPECT_EQ(intAt(d, 3, 56), 1);
    // The record names the column by its field, ORG, not by its component name colOrg.
    EXPECT_EQ(shortString(d, 3, 2), QByteArray("ORG"));
    EXPECT_EQ(intAt(d, 3, 72), 0);
    // Offset 80 holds the sort order, 1 for ascending and 2 for descending. The test set no order
    // on this column; grouping by it made it ascending.
    EXPECT_EQ(byteAt(d, 3, 80), 1);
    EXPECT_EQ(byteAt(d, 3, 89), 1);
    // The compare text is stored in Windows-1251, one byte per letter, so "Бета" takes a length
    // byte and four characters.
    EXPECT_EQ(shortString(d, 3, 90), toWin1251(QStringLiteral("Бета")));
    // The sum column: second band, descending, summed in the footer.
    EXPECT_EQ(intAt(d, 4, 64), 1);
    EXPECT_EQ(byteAt(d, 4, 80), 2);
    EXPECT_EQ(byteAt(d, 4, 88), 1);
    EXPECT_EQ(intAt(d, 4, 72), -1);
    EXPECT_EQ(intAt(d, 2, 84), 150);
    // Offset 53 is the visible flag, which band records keep at the same place.
    EXPECT_EQ(byteAt(d, 5, 53), 0);  // quantity hidden
    // Band records.
    EXPECT_EQ(intAt(d, 8, 56), 2);
    EXPECT_EQ(intAt(d, 8, 64), 1);
    EXPECT_EQ(shortString(d, 8, 2), toWin1251(QStringLiteral("Итоги")));
    EXPECT_EQ(byteAt(d, 8, 53), 0);

    GridFixture g;
    designed(g);
    GridLayout l;
    ASSERT_EQ(store.load(QStringLiteral("Лист 1"), l), GridLayoutStore::LoadResult::Loaded);
    applyGridLayout(g.columns, l, &g.controller);
    EXPECT_EQ(g.columns.groupedColumns(), QList<int>{g.col("colOrg")});
    EXPECT_EQ(g.columns.at(g.col("colSumma")).sortOrder, GridSortOrder::Descending);
    EXPECT_EQ(g.columns.at(g.col("colName")).width, 150);
    EXPECT_FALSE(g.columns.at(g.col("colQty")).visible);
    EXPECT_FALSE(g.columns.band(1).visible);
    EXPECT_TRUE(g.columns.showBands());
    EXPECT_EQ(g.columns.footerKind(g.col("colSumma")), SummaryKind::Sum);
    g.controller.expandAll();
    // The filter leaves the three "Бета" rows, and the descending sum puts them in the order 2, 8,
    // 5. The group has to be expanded first, or they would not be visible.
    EXPECT_EQ(g.visibleIds(), (QList<qint64>{2, 8, 5}));
}

TEST(GridLayout, RecordsWithoutFilterKeepTheGridsFilterOn)
{
    // A layout saved with no filter condition: the grid's own filter is
    // still on, and it works again as soon as a condition is set.
    QTemporaryDir dir;
    FileGridLayoutStore store(dir.path(), FileGridLayoutStore::Format::Records);
    GridFixture f;
    ASSERT_TRUE(store.save(QStringLiteral("Лист 1"), captureGridLayout(f.columns)));
    QFile file(store.fileName(QStringLiteral("Лист 1")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The first header byte is the filter's on/off switch, not a sign that conditions exist: it is
    // 1 here although the layout has none.
    EXPECT_EQ(byteAt(file.readAll(), 0, 0), 1);
    GridFixture g;
    GridLayout l;
    ASSERT_EQ(store.load(QStringLiteral("Лист 1"), l), GridLayoutStore::LoadResult::Loaded);
    applyGridLayout(g.columns, l, &g.controller);
    EXPECT_TRUE(g.columns.filterActive());
    g.columns.addFilterCondition({QStringLiteral("colOrg"), FilterOperator::Equal, QStringLiteral("Гамма"), {}});
    // The condition takes effect without a call to setFilterActive, which proves that loading left
    // the switch on.
    EXPECT_EQ(g.controller.dataRowCount(), 2);
    // Switched off by the user, it is stored and restored off.
    g.columns.setFilterActive(false);
    // At this point the grid still has its condition, so what is stored is a filter that exists
    // but is switched off.
    ASSERT_TRUE(store.save(QStringLiteral("Лист 2"), captureGridLayout(g.columns)));
    ASSERT_EQ(store.load(QStringLiteral("Лист 2"), l), GridLayoutStore::LoadResult::Loaded);
    // The loaded layout itself is checked before it reaches a grid, so the result depends on the
    // store alone.
    EXPECT_FALSE(l.filterActive);
}

TEST(GridLayout, RecordsLoseWhatTheyCannotHold)
{
    GridFixture f;
    GridColumn longField;
    longField.name = QStringLiteral("colLong");
    // 60 characters are more than the 50 a record keeps of a field name, so the reader gets a
    // shortened name that matches no column.
    longField.fieldName = QString(60, QLatin1Char('X'));
    f.columns.addColumn(longField);
    // 222 differs from the 80 that the column has by design, so the check below can tell a
    // restored width from an untouched one.
    f.columns.setWidth(f.col("colLong"), 222);
    f.columns.setFooterKind(f.col("colSumma"), SummaryKind::Average);
    GridLayout saved = captureGridLayout(f.columns);
    // Empty compare values: kept for a text column, dropped for a number.
    saved.filter = {{QStringLiteral("colName"), FilterOperator::Equal, QString(), {}},
                    {QStringLiteral("colQty"), FilterOperator::Equal, QString(), {}}};

    GridLayout l;
    // The two conversion functions are called directly, without a store, so no file is involved in
    // the losses seen here.
    ASSERT_TRUE(gridLayoutFromRecords(gridLayoutToRecords(saved), l));
    GridFixture g;
    g.columns.addColumn(longField);
    // The designed summary keeps its field and format; only the kind comes back.
    g.columns.addFooterItem({QStringLiteral("colSumma"), QStringLiteral("QTY"), SummaryKind::Sum, QStringLiteral("0.0")});
    applyGridLayout(g.columns, l, &g.controller);
    EXPECT_EQ(g.columns.at(g.col("colLong")).width, 80) << "a name cut to 50 characters is not found again";
    // Of the two empty conditions the one on the text column survives. An empty text is a value
    // that a name can equal; for a number the record cannot tell it from no condition.
    ASSERT_EQ(g.columns.filter().size(), 1);
    EXPECT_EQ(g.columns.filter().first().column, QStringLiteral("colName"));
    // The surviving condition really filters: it selects the row with id 9.
    EXPECT_EQ(g.visibleIds(), QList<qint64>{9});
    // The filter has to go before the footer is checked, as the expected average is that of the
    // unfiltered rows.
    g.columns.clearFilter();
    ASSERT_EQ(g.columns.footerItems().size(), 1);
    EXPECT_EQ(g.columns.footerItems().first().kind, SummaryKind::Average);
    EXPECT_EQ(g.columns.footerItems().first().field, QStringLiteral("QTY"));
    // The text combines both sources: the kind Average comes from the records, while the field QTY
    // and the format "0.0" come from the design of g.
    EXPECT_EQ(g.controller.footerText(0), QStringLiteral("4,6"));

    // 100 bytes are less than one record of 344, so there is nothing to read.
    EXPECT_FALSE(gridLayoutFromRecords(QByteArray(100, '\0'), l));
    // Cutting off exactly one record leaves a length that is still a multiple of 344. The refusal
    // therefore comes from the missing header and not from the size.
    QByteArray noHeader = gridLayoutToRecords(saved).mid(kGridLayoutRecordSize);
    EXPECT_FALSE(gridLayoutFromRecords(noHeader, l));
}

TEST(GridLayout, LayoutFilesStayInTheirFolder)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Form/user/TFormX"));
    FileGridLayoutStore store(folder);
    // A sheet name is user text and may contain path parts. The file name made from "../../x" must
    // still lie directly in the store's folder.
    EXPECT_EQ(QFileInfo(store.fileName(QStringLiteral("../../x"))).absolutePath(), QDir(folder).absolutePath());

    GridFixture f;
    customise(f);
    GridLayout l;
    EXPECT_EQ(store.load(QStringLiteral("Лист 1"), l), GridLayoutStore::LoadResult::Missing);
    ASSERT_TRUE(store.save(QStringLiteral("Лист 1"), captureGridLayout(f.columns))); // makes the folders
    ASSERT_EQ(store.load(QStringLiteral("Лист 1"), l), GridLayoutStore::LoadResult::Loaded);
    GridFixture g;
    // No controller is passed here, so the columns alone take over the layout.
    applyGridLayout(g.columns, l);
    EXPECT_EQ(blobOf(g.columns), blobOf(f.columns));

    QFile broken(store.fileName(QStringLiteral("Лист 2")));
    // The file is written past the store, at the path the store would use. That works because the
    // save above has already made the folder.
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a layout");
    broken.close();
    EXPECT_EQ(store.load(QStringLiteral("Лист 2"), l), GridLayoutStore::LoadResult::Corrupt);
    store.remove(QStringLiteral("Лист 2"));
    EXPECT_FALSE(store.contains(QStringLiteral("Лист 2")));
}

TEST(GridLayout, HostileValuesOfAStoredLayoutAreTamedWhenItIsRead)
{
    // Values a damaged or hand-edited layout may hold, in both stored
    // forms. The window opens, shows every column, and keeps the order of
    // the record's lines (the line of each column from the top, 0 first).
    const int kMax = INT_MAX, kMin = INT_MIN;
    struct Case
    {
        const char *what;
        // The function changes the captured columns before they are saved, so each bad value
        // passes through the writer and the reader of both formats.
        std::function<void(QList<GridLayoutColumn> &)> spoil; // columns: colID, colName, colOrg, colSumma, colQty, colDat
        QList<int> lines;                                    // expected line of each column
    };
    const Case cases[] = {
        {"a line far down", [](auto &c) { c[4].rowIndex = 2000000000; }, {0, 0, 0, 0, 1, 0}},
        {"the last line there is", [=](auto &c) { c[4].rowIndex = kMax; }, {0, 0, 0, 0, 1, 0}},
        {"two lines far down",
         [=](auto &c) {
             c[4].rowIndex = kMax;
             c[5].rowIndex = 2000000000;
             c[1].rowIndex = 7;
         },
         {0, 1, 0, 0, 3, 2}},
        {"a line before the first", [=](auto &c) { c[4].rowIndex = kMin; }, {0, 0, 0, 0, 0, 0}},
        {"positions at both ends",
         [=](auto &c) {
             // Extreme positions may change the order within the line, but must neither lose a
             // column nor open a new line.
             c[0].colIndex = kMax;
             c[5].colIndex = kMin;
         },
         {0, 0, 0, 0, 0, 0}},
        {"bands that do not exist",
         [=](auto &c) {
             c[2].bandIndex = kMax;
             c[3].bandIndex = kMin;
         },
         {0, 0, 0, 0, 0, 0}},
        {"widths at both ends",
         [=](auto &c) {
             c[1].width = kMax;
             c[2].width = kMin;
         },
         {0, 0, 0, 0, 0, 0}},
    };
    for (const auto format : {FileGridLayoutStore::Format::Blob, FileGridLayoutStore::Format::Records}) {
        for (const Case &c : cases) {
            const char *form = format == FileGridLayoutStore::Format::Blob ? "blob" : "records";
            QTemporaryDir dir;
            FileGridLayoutStore store(dir.path(), format);
            GridFixture designed;
            GridLayout saved = captureGridLayout(designed.columns);
            c.spoil(saved.columns);
            ASSERT_TRUE(store.save(QStringLiteral("Лист 1"), saved));

            // The model is declared before the view, so it is destroyed after it and the view does
            // not outlive its data.
            MemTableModel model(sampleTable());
            GridView v;
            addSampleColumns(*v.columns());
            v.setModel(&model);
            v.resize(900, 300);
            v.show();
            // The checks below measure real geometry, which needs a window that has been shown and
            // sized.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
            GridLayout l;
            ASSERT_EQ(store.load(QStringLiteral("Лист 1"), l), GridLayoutStore::LoadResult::Loaded) << c.what << " " << form;
            applyGridLayout(*v.columns(), l, v.controller());
            // Work that was queued when the layout was applied has to run before cell positions
            // are read.
            QCoreApplication::processEvents();

            const QList<int> shown = v.shownColumns();
            EXPECT_EQ(shown.size(), v.columns()->count()) << c.what << " " << form;
            // The first shown column of row 0 serves as the zero mark for the line numbers.
            // value(0) gives 0 on an empty list, so a failed size check above does not end in an
            // out-of-range access.
            const int top = v.cellRect(0, shown.value(0)).top();
            QScrollBar *hs = v.horizontalScrollBar();
            for (int col = 0; col < v.columns()->count(); ++col) {
                const std::string name = v.columns()->at(col).name.toStdString();
                EXPECT_TRUE(shown.contains(col)) << c.what << " " << form << " " << name;
                // Scrolled to as a user would, the cell is there and answers clicks.
                QRect seen;
                // The scan starts at the left edge and moves by half a viewport, so neighbouring
                // views overlap and a narrow cell cannot be skipped. It ends when part of the cell
                // is visible or the scroll bar is at its maximum, which setValue does not exceed.
                for (hs->setValue(0); (seen = v.cellRect(0, col) & v.viewport()->rect()).isEmpty()
                     && hs->value() < hs->maximum();)
                    hs->setValue(hs->value() + v.viewport()->width() / 2);
                // This has to stop the test, since the next checks take a point inside the
                // rectangle.
                ASSERT_FALSE(seen.isEmpty()) << c.what << " " << form << " " << name;
                // The centre is that of the visible part. The centre of a very wide cell could lie
                // outside the viewport, where no click can reach it.
                EXPECT_EQ(v.hitTest(seen.center()).column, col) << c.what << " " << form << " " << name;
                EXPECT_EQ((seen.top() - top) / v.lineHeight(), c.lines.at(col)) << c.what << " " << form << " " << name;
            }
        }
    }
}
