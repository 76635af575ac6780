// Export and print of what the grid shows.
#include "codepage.h"
#include "grid_export.h"
#include "grid_fixture.h"
#include "grid_print.h"
#include "grid_view.h"
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {
// A file that can't be opened gives an empty array, so a failed export shows up as a failed
// comparison in the caller.
QByteArray readAll(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One member of a zip archive (stored or deflated), found by its local header.
QByteArray zipMember(const QByteArray &zip, const QByteArray &name)
{
    // The scan goes from one local header signature to the next and doesn't use the central
    // directory. Sizes are taken from the local header, so the archive must have them filled in
    // there, not in a descriptor after the data.
    int pos = 0;
    while ((pos = zip.indexOf(QByteArray("PK\x03\x04", 4), pos)) >= 0) {
        // Zip fields are little-endian. The cast to quint8 keeps bytes from 0x80 up from being
        // sign-extended into the result: bytes 2C 01 give 0x2C | 0x01 << 8 = 300.
        const auto u16 = [&](int o) { return int(quint8(zip.at(pos + o))) | int(quint8(zip.at(pos + o + 1))) << 8; };
        const auto u32 = [&](int o) { return quint32(u16(o)) | quint32(u16(o + 2)) << 16; };
        const int method = u16(8);
        const quint32 csize = u32(18), usize = u32(22);
        const int nameLen = u16(26), extraLen = u16(28);
        const QByteArray member = zip.mid(pos + 30, nameLen);
        // The fixed part of a local header is 30 bytes, followed by the name and the extra field,
        // both of variable length. The extra field has to be counted even though it isn't read, or
        // the data would start too early.
        const int data = pos + 30 + nameLen + extraLen;
        if (member == name) {
            if (method == 0)
                return zip.mid(data, int(usize));
            // The buffer has the full unpacked size from the start, so one inflate call with
            // Z_FINISH can deliver the whole member.
            QByteArray out(int(usize), '\0');
            z_stream s{};
            // Negative window bits select raw deflate. Zip members carry no zlib header or
            // checksum, and with positive bits inflate would reject the first bytes.
            inflateInit2(&s, -MAX_WBITS);
            s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zip.constData() + data));
            s.avail_in = csize;
            s.next_out = reinterpret_cast<Bytef *>(out.data());
            s.avail_out = usize;
            inflate(&s, Z_FINISH);
            inflateEnd(&s);
            return out;
        }
        // The position must move past this header, otherwise indexOf would find the same signature
        // again and the loop would never end.
        pos = data;
    }
    return QByteArray();
}

// Adds the settings the expected texts depend on: records grouped by colOrg, sorted by colName
// inside a group, with colQty hidden. The sum of colSumma is set up twice, once for the footer and
// once for the groups, where it appears in brackets after the group caption.
struct ExportFixture : GridFixture
{
    ExportFixture()
    {
        columns.beginUpdate();
        columns.setShowFooter(true);
        columns.addFooterItem({QStringLiteral("colSumma"), QString(), SummaryKind::Sum, QStringLiteral(",0.00")});
        columns.addSummaryGroup({{}, {{QStringLiteral("colSumma"), QString(), SummaryKind::Sum, QStringLiteral(",0.00")}}});
        columns.setGroupIndex(col("colOrg"), 0);
        columns.setSortOrder(col("colName"), GridSortOrder::Ascending);
        columns.setVisible(col("colQty"), false);
        columns.endUpdate();
    }
    // Column order handed to the export. The names checked in the first test show that the
    // grouping column colOrg and the hidden colQty are both left out.
    QList<int> shown() const { return columns.displayOrder(true); }
};
} // namespace

TEST(GridExport, TableOfWhatTheGridShows)
{
    ExportFixture f;
    // Groups are collapsed on screen; the export opens them all.
    GridExportTable t = makeGridExportTable(f.controller, f.shown());
    EXPECT_EQ(f.controller.visibleRowCount(), 4);
    QStringList names;
    for (const auto &c : t.columns)
        names << c.name;
    EXPECT_EQ(names, (QStringList{QStringLiteral("colID"), QStringLiteral("colName"), QStringLiteral("colSumma"),
                                  QStringLiteral("colDat")}));
    EXPECT_EQ(t.columns.at(2).alignment, Qt::AlignRight);
    // 15 rows are 4 groups, 10 records and 1 footer. The same 4 groups are all that the collapsed
    // grid counts as visible.
    ASSERT_EQ(t.rows.size(), 15);
    EXPECT_EQ(t.dataRowCount(), 10);
    // The first group holds a single record, so it takes rows 0 and 1 and the second group starts
    // at row 2.
    EXPECT_EQ(t.rows.at(2).kind, GridExportTable::RowKind::Group);
    EXPECT_EQ(t.rows.at(2).texts.first(), QStringLiteral("Организация : Альфа (150,75)"));
    // The record without a name comes first in its group because colName is sorted ascending.
    EXPECT_EQ(t.rows.at(3).texts, (QStringList{QStringLiteral("9"), QString(), QStringLiteral("0,00"),
                                               QStringLiteral("01.01.2024")}));
    // A row carries the formatted text and the typed value side by side: "0,00" in texts, the
    // number 0.0 in values.
    EXPECT_EQ(t.rows.at(3).values.at(2), QVariant(0.0));
    EXPECT_EQ(t.rows.last().kind, GridExportTable::RowKind::Footer);
    EXPECT_EQ(t.rows.last().texts.at(2), QStringLiteral("1 761,25"));
    EXPECT_EQ(f.controller.visibleRowCount(), 4) << "the grid on screen keeps its groups closed";

    // Only the selected rows, with their groups and their own sums.
    f.controller.selectSourceRow(f.sourceOfId(4));
    f.controller.selectSourceRow(f.sourceOfId(1));
    GridExportOptions selected;
    selected.selectedOnly = true;
    t = makeGridExportTable(f.controller, f.shown(), selected);
    ASSERT_EQ(t.rows.size(), 5);
    EXPECT_EQ(t.rows.at(0).texts.first(), QStringLiteral("Организация : Альфа (100,50)"));
    EXPECT_EQ(t.rows.at(1).texts.at(0), QStringLiteral("1"));
    EXPECT_EQ(t.rows.at(3).texts.at(1), QStringLiteral("Абрамов"));
    EXPECT_EQ(t.rows.at(4).texts.at(2), QStringLiteral("400,50"));
}

TEST(GridExport, WritersOfEveryFormat)
{
    QTemporaryDir dir;
    ExportFixture f;
    // The filter leaves one group with two records, 300,00 + 75,00 = 375,00. With the footer that
    // makes four table rows, the count every format below is checked against.
    f.columns.setFilter({{QStringLiteral("colOrg"), FilterOperator::Equal, QStringLiteral("Гамма"), {}}});
    GridExportTable t = makeGridExportTable(f.controller, f.shown());
    // The angle brackets are there to exercise the escaping in the HTML title.
    t.title = QStringLiteral("Сотрудники <и> суммы");

    // Text: TAB between values, "|" at both ends of each line.
    GridTextOptions pipes;
    pipes.lineBegin = pipes.lineEnd = QStringLiteral("|");
    const QString txt = dir.filePath(QStringLiteral("a.txt"));
    ASSERT_TRUE(exportGridToText(t, txt, pipes));
    // The group line is its caption alone, without tabs, while the footer keeps its empty cells:
    // the sum is in the third of four columns, so two tabs stand before it and one after.
    EXPECT_EQ(QString::fromUtf8(readAll(txt)),
              QStringLiteral("|Код\tФамилия\tСумма\tДата|\n"
                             "|Организация : Гамма (375,00)|\n"
                             "|4\tАбрамов\t300,00\t05.03.2024|\n"
                             "|7\tБорисов\t75,00\t20.03.2024|\n"
                             "|\t\t375,00\t|\n"));
    pipes.win1251 = true;
    ASSERT_TRUE(exportGridToText(t, txt, pipes));
    EXPECT_TRUE(readAll(txt).startsWith(toWin1251(QStringLiteral("|Код\t"))));

    // HTML: escaped, the group row across the table.
    const QString html = dir.filePath(QStringLiteral("a.html"));
    ASSERT_TRUE(exportGridToHtml(t, html));
    const QString h = QString::fromUtf8(readAll(html));
    EXPECT_TRUE(h.contains(QStringLiteral("<title>Сотрудники &lt;и&gt; суммы</title>")));
    EXPECT_TRUE(h.contains(QStringLiteral("<td colspan=\"4\" style=\"padding-left:4px\">Организация : Гамма (375,00)</td>")));
    EXPECT_TRUE(h.contains(QStringLiteral("<td class=\"r\">300,00</td>")));

    // XML: read back.
    const QString xml = dir.filePath(QStringLiteral("a.xml"));
    ASSERT_TRUE(exportGridToXml(t, xml));
    QFile xf(xml);
    ASSERT_TRUE(xf.open(QIODevice::ReadOnly));
    QXmlStreamReader r(&xf);
    int columns = 0, rows = 0;
    QStringList names;
    // atEnd() also turns true on a parse error, so hasError() after the loop is what tells a
    // complete document from a broken one.
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (r.name() == QLatin1String("column"))
            ++columns;
        else if (r.name() == QLatin1String("row"))
            ++rows;
        else if (r.name() == QLatin1String("cell") && r.attributes().value(QLatin1String("column")) == QLatin1String("colName"))
            names << r.readElementText();
    }
    EXPECT_FALSE(r.hasError());
    EXPECT_EQ(columns, 4);
    // The group and the footer count as rows too, next to the two records. Two names for four rows
    // mean that neither of them writes a colName cell.
    EXPECT_EQ(rows, 4);
    EXPECT_EQ(names, (QStringList{QStringLiteral("Абрамов"), QStringLiteral("Борисов")}));

    // XLSX: numbers stay numbers, texts are shared strings, groups merged.
    const QString xlsx = dir.filePath(QStringLiteral("a.xlsx"));
    QString error;
    ASSERT_TRUE(exportGridToXlsx(t, xlsx, &error)) << error.toStdString();
    const QByteArray zip = readAll(xlsx);
    ASSERT_TRUE(zip.startsWith("PK\x03\x04"));
    const QString sheet = QString::fromUtf8(zipMember(zip, "xl/worksheets/sheet1.xml"));
    const QString strings = QString::fromUtf8(zipMember(zip, "xl/sharedStrings.xml"));
    const QString styles = QString::fromUtf8(zipMember(zip, "xl/styles.xml"));
    EXPECT_TRUE(sheet.contains(QStringLiteral("<v>300</v>"))) << sheet.toStdString();
    // The merge runs over all four columns, A to D. The group is the first row of the table and
    // lands on sheet row 3, below two other rows.
    EXPECT_TRUE(sheet.contains(QStringLiteral("<mergeCell ref=\"A3:D3\"/>"))) << sheet.toStdString();
    EXPECT_TRUE(strings.contains(QStringLiteral("Абрамов")));
    EXPECT_TRUE(strings.contains(QStringLiteral("Организация : Гамма (375,00)")));
    // The column's display format ",0.00" has to reach the workbook in spreadsheet notation, since
    // the cell itself holds the bare number 300.
    EXPECT_TRUE(styles.contains(QStringLiteral("formatCode=\"#,##0.00\"")));
    EXPECT_TRUE(styles.contains(QStringLiteral("formatCode=\"dd.mm.yyyy\"")));

    // A file that cannot be written is reported, not taken for done.
    const QString bad = dir.filePath(QStringLiteral("no/such/folder/a.xlsx"));
    EXPECT_FALSE(exportGridToXlsx(t, bad, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(exportGridToHtml(t, dir.filePath(QStringLiteral("no/such/a.html")), &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Невозможно записать файл ")));

    // A workbook is written under an ".xlsx" name only.
    EXPECT_EQ(excelExportFileName(QStringLiteral("/tmp/Отчет.xls")), QStringLiteral("/tmp/Отчет.xlsx"));
    EXPECT_EQ(excelExportFileName(QStringLiteral("/tmp/a.XLSX")), QStringLiteral("/tmp/a.XLSX"));
    EXPECT_EQ(excelExportFileName(QStringLiteral("/tmp/a")), QStringLiteral("/tmp/a.xlsx"));
    const QString xls = dir.filePath(QStringLiteral("b.xls"));
    // The writer doesn't correct the name itself: it refuses, leaves no file behind and names the
    // wanted extension in the error. Callers need to pass the name through excelExportFileName
    // first.
    EXPECT_FALSE(exportGridToXlsx(t, xls, &error));
    EXPECT_FALSE(QFile::exists(xls));
    EXPECT_TRUE(error.contains(QStringLiteral(".xlsx")));

    // Cells that hold a tab, a line break or open with a quote are quoted.
    GridExportTable q;
    q.columns = {t.columns.at(0), t.columns.at(1)};
    GridExportTable::Row row;
    row.texts = QStringList{QStringLiteral("ООО \"Альфа\""), QStringLiteral("строка 1\nстрока 2")};
    q.rows << row;
    row.texts = QStringList{QStringLiteral("\"Бета\""), QStringLiteral("a\tb")};
    q.rows << row;
    GridTextOptions plain;
    plain.header = false;
    ASSERT_TRUE(exportGridToText(q, txt, plain));
    // Quotes inside a cell stay as they are when the cell doesn't begin with one, as in the first
    // cell. A cell that does begin with one is wrapped and its own quotes are doubled, so "Бета"
    // comes out with three quotes on each side.
    EXPECT_EQ(QString::fromUtf8(readAll(txt)),
              QStringLiteral("ООО \"Альфа\"\t\"строка 1\nстрока 2\"\n\"\"\"Бета\"\"\"\t\"a\tb\"\n"));

    // The leading comma asks for digit grouping and becomes "#,##"; the optional decimals are
    // carried over unchanged. Without a format, a LargeInt falls back to "0".
    EXPECT_EQ(spreadsheetNumberFormat(QStringLiteral(",0.######"), FieldType::Currency), QStringLiteral("#,##0.######"));
    EXPECT_EQ(spreadsheetNumberFormat(QString(), FieldType::LargeInt), QStringLiteral("0"));
}

TEST(GridExport, PrintedPages)
{
    MemTableModel model;
    model.setFields({{QStringLiteral("ID"), FieldType::LargeInt, 0, true},
                     {QStringLiteral("NAME"), FieldType::String, 40, false}});
    for (int i = 0; i < 200; ++i)
        model.appendRow({i + 1, QStringLiteral("Помещение %1").arg(i + 1)});
    GridView view;
    for (const char *n : {"ID", "NAME"}) {
        GridColumn c;
        c.name = QString::fromLatin1(n);
        c.fieldName = c.name;
        c.width = 150;
        view.columns()->addColumn(c);
    }
    view.setModel(&model);
    GridPrintOptions options;
    options.title = QStringLiteral("Помещения");
    options.pageFooter = QStringLiteral("admin");
    const GridPrinter printer(makeGridExportTable(view), options);

    // An A4 page at 96 dpi holds about fifty rows: four or five pages.
    const QSize page(700, 1000);
    const int pages = printer.pageCount(page, 96);
    // With 200 records, the bounds of 3 and 8 pages allow roughly 25 to 67 rows on a page.
    EXPECT_GE(pages, 3);
    EXPECT_LE(pages, 8);
    QImage img(page, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so it must be filled before painting, or leftover memory
    // could be counted as grey below.
    img.fill(Qt::white);
    {
        QPainter p(&img);
        printer.paintPage(p, img.rect(), 96, 0);
    }
    // The header row is painted in grey, the page is not empty.
    int grey = 0;
    // Scans the top left corner, 300 by 120 pixels, for the exact header colour. Blended edges of
    // the text don't match it, hence a threshold and not an exact count.
    for (int x = 0; x < 300; ++x)
        for (int y = 0; y < 120; ++y)
            if (img.pixelColor(x, y) == QColor(0xE8, 0xE8, 0xE8))
                ++grey;
    EXPECT_GT(grey, 1000);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("grid.pdf"));
    {
        // The writer lives in its own block so that the PDF is finished and closed before it is
        // read back.
        QPdfWriter writer(pdf);
        writer.setResolution(300);
        ASSERT_TRUE(printer.print(&writer));
    }
    const QByteArray data = readAll(pdf);
    ASSERT_TRUE(data.startsWith("%PDF"));
    // The character after "/Page" is part of each pattern, so the page tree node "/Type /Pages"
    // isn't counted as a page.
    const int pdfPages = data.count("/Type /Page\n") + data.count("/Type /Page ") + data.count("/Type /Page>");
    // Nothing is painted on this writer. It serves to turn the page layout into a paint area in
    // pixels at 300 dpi, so that pageCount works with the same size and resolution as the printed
    // file.
    QPdfWriter probe(dir.filePath(QStringLiteral("probe.pdf")));
    probe.setResolution(300);
    probe.setPageLayout(options.pageLayout);
    EXPECT_EQ(pdfPages, printer.pageCount(QSize(probe.width(), probe.height()), 300));
}
