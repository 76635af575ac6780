/*
 * Turns a grid into a plain table of texts and values, then writes that table as HTML, separated
 * text, XML or an Excel workbook. makeGridExportTable reads the grid through a second, fully
 * expanded controller; the writers see only the finished table, so any of them can run on the same
 * one. The HTML, text and XML writers build the whole output in memory and pass it to writeFile,
 * while the workbook goes to disk through libxlsxwriter. Each writer returns false on failure and
 * sets the error text if the caller gave a place for it.
 */
#include "grid_export.h"
#include "codepage.h"
#include "grid_view.h"
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QXmlStreamWriter>
#include <xlsxwriter.h>

// Group headings, group footers and the closing footer row do not count, so the result can be
// smaller than rows.size().
int GridExportTable::dataRowCount() const
{
    int n = 0;
    for (const Row &r : rows)
        if (r.kind == RowKind::Data)
            ++n;
    return n;
}

// The order of the given column indexes becomes the column order of the table. A controller
// without a column set gives an empty table, which the writers still accept.
GridExportTable makeGridExportTable(const GridDataController &controller, const QList<int> &columns,
                                    const GridExportOptions &options)
{
    GridExportTable t;
    GridColumnSet *set = controller.columns();
    if (!set)
        return t;
    // A second controller over the same rows and settings, with every group
    // open, so that the grid on screen keeps its state.
    GridDataController all;
    all.setColumns(set);
    GridDataController::RowFilter fixed = controller.rowFilter();
    // These are source row numbers, the same numbering the row filter is called with. If
    // selectedOnly is set but nothing is selected, the set stays empty and no row is left out on
    // that account.
    QSet<int> selected;
    if (options.selectedOnly)
        for (int sr : controller.selectedSourceRows())
            selected.insert(sr);
    if (!selected.isEmpty() || fixed) {
        // Both conditions must hold: with source rows 3 and 7 selected and a grid filter that
        // rejects 7, only row 3 is exported. The lambda holds its own copies of the filter and the
        // set, so it does not depend on these locals.
        all.setRowFilter([fixed, selected](int r) {
            return (!fixed || fixed(r)) && (selected.isEmpty() || selected.contains(r));
        });
    }
    all.setSourceModel(controller.sourceModel());
    // The loop further down walks visible rows only, so the groups have to be open before it
    // starts; rows inside a closed group would be missing from the export.
    all.expandAll();

    QList<int> cols;
    for (int c : columns) {
        if (c < 0 || c >= set->count())
            continue;
        // Being grouped is not enough to drop a column: the second controller must also give it a
        // source column. A grouped column without one stays in the table.
        if (options.hideGroupedColumns && set->at(c).groupIndex >= 0 && all.sourceColumn(c) >= 0)
            continue;
        cols << c;
    }
    t.showBands = set->showBands();
    for (int c : cols) {
        const GridColumn &gc = set->at(c);
        GridExportTable::Column col;
        col.name = gc.name;
        // A column without a caption is headed by its name. The band text stays empty when
        // bandIndex points to no existing band, and the writers then treat the column as having an
        // empty band caption.
        col.caption = gc.caption.isEmpty() ? gc.name : gc.caption;
        if (gc.bandIndex >= 0 && gc.bandIndex < set->bandCount())
            col.band = set->band(gc.bandIndex).caption;
        col.width = gc.width;
        col.type = all.fieldType(c);
        col.displayFormat = gc.displayFormat;
        // Only the horizontal part is kept, so a column with just a vertical alignment counts as
        // having none and gets the default: right for numbers and row numbers, left for the rest.
        col.alignment = gc.alignment & Qt::AlignHorizontal_Mask;
        if (!col.alignment)
            col.alignment = isNumericField(col.type) || gc.isRowNumber() ? Qt::AlignRight : Qt::AlignLeft;
        t.columns << col;
    }
    // The shape of a row depends on its kind. A data row has one text and one value per column, in
    // the order of t.columns; a group row has a single text; both footer kinds have one text per
    // column and no values. The writers rely on this.
    for (int vr = 0; vr < all.visibleRowCount(); ++vr) {
        GridExportTable::Row row;
        row.level = all.level(vr);
        switch (all.rowKind(vr)) {
        case GridDataController::RowKind::Data:
            row.kind = GridExportTable::RowKind::Data;
            for (int c : cols) {
                row.texts << all.displayText(vr, c);
                row.values << all.value(vr, c);
            }
            break;
        case GridDataController::RowKind::Group:
            row.kind = GridExportTable::RowKind::Group;
            row.texts << all.groupText(vr);
            break;
        case GridDataController::RowKind::GroupFooter:
            row.kind = GridExportTable::RowKind::GroupFooter;
            // A group footer cell may hold several lines, one under another. They are joined with
            // "; " so that the cell stays on one line in every format.
            for (int c : cols)
                row.texts << all.data(all.index(vr, c)).toString().replace(QLatin1Char('\n'), QStringLiteral("; "));
            break;
        }
        t.rows << row;
    }
    if (options.footer && set->showFooter() && !set->footerItems().isEmpty()) {
        GridExportTable::Row footer;
        footer.kind = GridExportTable::RowKind::Footer;
        // The closing footer is added only if at least one exported column has a footer item;
        // otherwise the export would end with a blank row. Several items under one column are
        // joined with "; ", as in the group footers.
        bool any = false;
        for (int c : cols) {
            QStringList texts;
            for (int item : all.footerItemsOfColumn(c))
                texts << all.footerText(item);
            any = any || !texts.isEmpty();
            footer.texts << texts.join(QStringLiteral("; "));
        }
        if (any)
            t.rows << footer;
    }
    return t;
}

// Works on a copy of the options because hideGroupedColumns is forced on. Fetching comes first,
// since the table is a snapshot and rows loaded after it is made would not appear in it.
GridExportTable makeGridExportTable(const GridView &view, const GridExportOptions &options)
{
    GridExportOptions o = options;
    o.hideGroupedColumns = true; // the view does not show them either
    view.controller()->fetchAll(); // every record of a lazily fetched model
    return makeGridExportTable(*view.controller(), view.shownColumns(), o);
}

namespace {
bool writeFile(const QString &fileName, const QByteArray &data, QString *error)
{
    // QSaveFile writes to a temporary file and puts it in place only on commit(). If opening,
    // writing or committing fails, an existing file of that name keeps its old contents.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit()) {
        if (error)
            *error = QStringLiteral("Невозможно записать файл ") + fileName + QStringLiteral(": ") + f.errorString();
        return false;
    }
    return true;
}

// These words are written into the XML as the kind of each row, so changing one changes the file
// format for whoever reads it. The same goes for the type names below.
const char *kindName(GridExportTable::RowKind k)
{
    switch (k) {
    case GridExportTable::RowKind::Data: return "data";
    case GridExportTable::RowKind::Group: return "group";
    case GridExportTable::RowKind::GroupFooter: return "groupFooter";
    case GridExportTable::RowKind::Footer: return "footer";
    }
    return "data";
}

const char *typeName(FieldType t)
{
    switch (t) {
    case FieldType::String: return "String";
    case FieldType::Integer: return "Integer";
    case FieldType::LargeInt: return "LargeInt";
    case FieldType::Float: return "Float";
    case FieldType::Currency: return "Currency";
    case FieldType::Boolean: return "Boolean";
    case FieldType::Date: return "Date";
    case FieldType::Time: return "Time";
    case FieldType::DateTime: return "DateTime";
    case FieldType::Memo: return "Memo";
    case FieldType::Blob: return "Blob";
    case FieldType::Unknown: break;
    }
    return "Unknown";
}
} // namespace

// Every text taken from the table is escaped, so a caption such as "a<b" shows as typed and cannot
// break the markup. The styles are embedded, which makes the page a single file.
bool exportGridToHtml(const GridExportTable &t, const QString &fileName, QString *error)
{
    // At least 1, so that the colspan of a group row stays valid when the table has no columns.
    const int n = std::max(1, int(t.columns.size()));
    QString h;
    h += QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>")
        + t.title.toHtmlEscaped() + QStringLiteral("</title>\n<style>\n")
        + QStringLiteral("table{border-collapse:collapse;font-family:'DejaVu Sans',Arial,sans-serif;font-size:9pt}\n"
                         "th,td{border:1px solid #a0a0a0;padding:2px 4px;vertical-align:top}\n"
                         "th{background:#e0e0e0}\n.b{background:#d8d8d8}\n.g{background:#e4eaf2;font-weight:bold}\n"
                         ".f{background:#f0f0f0;font-weight:bold}\n.r{text-align:right}\n.c{text-align:center}\n")
        + QStringLiteral("</style>\n</head>\n<body>\n");
    if (!t.title.isEmpty())
        h += QStringLiteral("<h3>") + t.title.toHtmlEscaped() + QStringLiteral("</h3>\n");
    h += QStringLiteral("<table>\n<thead>\n");
    if (t.showBands) {
        h += QStringLiteral("<tr>");
        // Neighbouring columns with the same band caption share one header cell. For bands A, A, B
        // the first pass runs from i = 0 to j = 2 and writes colspan 2, the second writes colspan
        // 1. The comparison is by caption, so columns without a band also merge, under an empty
        // heading.
        for (int i = 0; i < t.columns.size();) {
            int j = i + 1;
            while (j < t.columns.size() && t.columns.at(j).band == t.columns.at(i).band)
                ++j;
            h += QStringLiteral("<th class=\"b\" colspan=\"%1\">").arg(j - i) + t.columns.at(i).band.toHtmlEscaped()
                + QStringLiteral("</th>");
            i = j;
        }
        h += QStringLiteral("</tr>\n");
    }
    h += QStringLiteral("<tr>");
    for (const GridExportTable::Column &c : t.columns)
        h += QStringLiteral("<th>") + c.caption.toHtmlEscaped() + QStringLiteral("</th>");
    h += QStringLiteral("</tr>\n</thead>\n<tbody>\n");
    // Right is tested first, then centre; left needs no class because it is the browser's default
    // for td.
    auto cls = [](Qt::Alignment a) {
        return a & Qt::AlignRight ? QStringLiteral(" class=\"r\"")
                                  : (a & Qt::AlignHCenter ? QStringLiteral(" class=\"c\"") : QString());
    };
    for (const GridExportTable::Row &r : t.rows) {
        if (r.kind == GridExportTable::RowKind::Group) {
            // The indent grows by 16 pixels a level: level 0 gives 4px, level 2 gives 36px. The
            // arg() calls apply to the literal before the group text is appended, so a "%1" inside
            // that text is left alone.
            h += QStringLiteral("<tr class=\"g\"><td colspan=\"%1\" style=\"padding-left:%2px\">")
                     .arg(n)
                     .arg(4 + 16 * r.level)
                + r.texts.value(0).toHtmlEscaped() + QStringLiteral("</td></tr>\n");
            continue;
        }
        const bool summary = r.kind != GridExportTable::RowKind::Data;
        h += summary ? QStringLiteral("<tr class=\"f\">") : QStringLiteral("<tr>");
        for (int i = 0; i < t.columns.size(); ++i) {
            const QString text = r.texts.value(i);
            // Footer cells are right-aligned whatever their column says. An empty cell gets a
            // non-breaking space, so a row of empty cells keeps its height.
            h += QStringLiteral("<td") + (summary ? QStringLiteral(" class=\"r\"") : cls(t.columns.at(i).alignment))
                + QLatin1Char('>') + (text.isEmpty() ? QStringLiteral("&nbsp;") : text.toHtmlEscaped())
                + QStringLiteral("</td>");
        }
        h += QStringLiteral("</tr>\n");
    }
    h += QStringLiteral("</tbody>\n</table>\n</body>\n</html>\n");
    return writeFile(fileName, h.toUtf8(), error);
}

// With ";" as separator, a;b becomes "a;b" in quotes, while 5" pipe stays as it is because its
// quote is not the first character. The separator is tested for emptiness first, since every text
// contains the empty string and each cell would be quoted.
QString quotedTextCell(const QString &text, const QString &separator)
{
    // As spreadsheets read tab-separated text: a cell that would break its
    // line or row, or that opens with a quote, is quoted, inner quotes doubled.
    const bool quote = text.contains(QLatin1Char('\t')) || text.contains(QLatin1Char('\n'))
        || text.contains(QLatin1Char('\r')) || text.startsWith(QLatin1Char('"'))
        || (!separator.isEmpty() && text.contains(separator));
    if (!quote)
        return text;
    QString q = text;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString textRow(const QStringList &cells, const QString &separator)
{
    QStringList out;
    out.reserve(cells.size());
    for (const QString &c : cells)
        out << quotedTextCell(c, separator);
    return out.join(separator);
}

// "report" and "report.xls" both become "report.xlsx", and "report.v2" becomes "report.v2.xlsx".
// The suffix is compared without regard to case, so "A.XLS" gives "A.XLSx", which a second call
// returns unchanged. exportGridToXlsx uses that to check the name it is given.
QString excelExportFileName(const QString &chosen)
{
    const QFileInfo fi(chosen);
    if (fi.suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0)
        return chosen;
    if (fi.suffix().compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0)
        return chosen + QLatin1Char('x');
    return chosen + QStringLiteral(".xlsx");
}

bool exportGridToText(const GridExportTable &t, const QString &fileName, const GridTextOptions &o, QString *error)
{
    QStringList lines;
    // lineBegin and lineEnd go around the finished row unquoted, so they reach the file exactly as
    // the options give them.
    auto line = [&](const QStringList &cells) { lines << o.lineBegin + textRow(cells, o.separator) + o.lineEnd; };
    if (o.header) {
        QStringList caps;
        for (const GridExportTable::Column &c : t.columns)
            caps << c.caption;
        line(caps);
    }
    for (const GridExportTable::Row &r : t.rows) {
        // A group row is a single cell with no separators after it, so it has fewer fields than
        // the header and the data rows.
        if (r.kind == GridExportTable::RowKind::Group)
            line({r.texts.value(0)});
        else
            line(r.texts);
    }
    // join() puts the break between lines only; the added one ends the last line as well.
    const QString text = lines.join(o.lineBreak) + o.lineBreak;
    return writeFile(fileName, o.win1251 ? toWin1251(text) : text.toUtf8(), error);
}

// Cells carry the displayed texts, not the raw values; the type attribute of each column tells a
// reader what the text stands for. The stream writer does the escaping.
bool exportGridToXml(const GridExportTable &t, const QString &fileName, QString *error)
{
    QByteArray data;
    QXmlStreamWriter w(&data);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("grid"));
    if (!t.title.isEmpty())
        w.writeAttribute(QStringLiteral("title"), t.title);
    w.writeStartElement(QStringLiteral("columns"));
    for (const GridExportTable::Column &c : t.columns) {
        // Attributes written after writeEmptyElement still belong to that element, and it takes no
        // writeEndElement.
        w.writeEmptyElement(QStringLiteral("column"));
        w.writeAttribute(QStringLiteral("name"), c.name);
        w.writeAttribute(QStringLiteral("caption"), c.caption);
        if (!c.band.isEmpty())
            w.writeAttribute(QStringLiteral("band"), c.band);
        w.writeAttribute(QStringLiteral("type"), QString::fromLatin1(typeName(c.type)));
    }
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("rows"));
    for (const GridExportTable::Row &r : t.rows) {
        w.writeStartElement(QStringLiteral("row"));
        w.writeAttribute(QStringLiteral("kind"), QString::fromLatin1(kindName(r.kind)));
        w.writeAttribute(QStringLiteral("level"), QString::number(r.level));
        if (r.kind == GridExportTable::RowKind::Group) {
            w.writeAttribute(QStringLiteral("text"), r.texts.value(0));
        } else {
            for (int i = 0; i < t.columns.size(); ++i) {
                const QString text = r.texts.value(i);
                // Empty cells are left out, so a reader must match cells by their column attribute
                // and not by position.
                if (text.isEmpty())
                    continue;
                w.writeStartElement(QStringLiteral("cell"));
                w.writeAttribute(QStringLiteral("column"), t.columns.at(i).name);
                w.writeCharacters(text);
                w.writeEndElement();
            }
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return writeFile(fileName, data, error);
}

// Date and time columns get a fixed format and ignore displayFormat. For numbers, ",0.00;-,0.00"
// is cut to ",0.00", loses its comma to become "0.00", and gets "#,##" before its first digit
// place: "#,##0.00". Other types return an empty string, which the workbook writer does not use,
// as it writes them as text.
QString spreadsheetNumberFormat(const QString &displayFormat, FieldType type)
{
    switch (type) {
    case FieldType::Date: return QStringLiteral("dd.mm.yyyy");
    case FieldType::Time: return QStringLiteral("hh:mm:ss");
    case FieldType::DateTime: return QStringLiteral("dd.mm.yyyy hh:mm:ss");
    default: break;
    }
    if (!isNumericField(type))
        return QString();
    if (displayFormat.isEmpty())
        return type == FieldType::Integer || type == FieldType::LargeInt ? QStringLiteral("0") : QStringLiteral("General");
    // The first section only; a "," anywhere groups the thousands.
    QString f = displayFormat.section(QLatin1Char(';'), 0, 0);
    const bool thousands = f.contains(QLatin1Char(','));
    f.remove(QLatin1Char(','));
    if (thousands) {
        const int first = f.indexOf(QRegularExpression(QStringLiteral("[0#]")));
        if (first >= 0)
            f.insert(first, QStringLiteral("#,##"));
    }
    return f;
}

// The name must already have passed through excelExportFileName; any name that function would
// change is refused before anything is created.
bool exportGridToXlsx(const GridExportTable &t, const QString &fileName, QString *error)
{
    // A workbook under another name (".xls") is a file Excel refuses or misreads.
    if (excelExportFileName(fileName) != fileName) {
        if (error)
            *error = QStringLiteral("Книга Excel записывается в файл с расширением .xlsx: ") + fileName;
        return false;
    }
    const QByteArray path = QFile::encodeName(fileName);
    lxw_workbook *wb = workbook_new(path.constData());
    if (!wb) {
        if (error)
            *error = QStringLiteral("Невозможно создать файл ") + fileName;
        return false;
    }
    lxw_worksheet *ws = workbook_add_worksheet(wb, "Лист1");
    // The workbook owns the formats made here and frees them when it is closed. A background of 0
    // means no fill.
    auto makeFormat = [&](bool bold, lxw_color_t bg) {
        lxw_format *f = workbook_add_format(wb);
        if (bold)
            format_set_bold(f);
        if (bg)
            format_set_bg_color(f, bg);
        format_set_border(f, LXW_BORDER_THIN);
        format_set_border_color(f, 0xA0A0A0);
        return f;
    };
    lxw_format *header = makeFormat(true, 0xE0E0E0);
    format_set_align(header, LXW_ALIGN_CENTER);
    lxw_format *group = makeFormat(true, 0xE4EAF2);
    lxw_format *footer = makeFormat(true, 0xF0F0F0);
    format_set_align(footer, LXW_ALIGN_RIGHT);
    lxw_format *text = makeFormat(false, 0);
    QHash<QString, lxw_format *> numberFormats;
    auto numberFormat = [&](const QString &nf) {
        // One format is kept per number format string and shared by all cells that use it, instead
        // of adding one per cell. A first lookup inserts a null pointer, and the reference lets
        // the new format be stored in that same entry.
        lxw_format *&f = numberFormats[nf];
        if (!f) {
            f = makeFormat(false, 0);
            format_set_num_format(f, nf.toUtf8().constData());
        }
        return f;
    };

    // The next free sheet row. The title and the bands each take a row only if present, so
    // everything below must use this counter and not fixed numbers: with both, the captions land
    // in row 2 and the panes freeze at row 3.
    lxw_row_t row = 0;
    const lxw_col_t n = lxw_col_t(std::max(1, int(t.columns.size())));
    if (!t.title.isEmpty()) {
        lxw_format *title = workbook_add_format(wb);
        format_set_bold(title);
        format_set_font_size(title, 12);
        worksheet_write_string(ws, row++, 0, t.title.toUtf8().constData(), title);
    }
    if (t.showBands) {
        for (int i = 0; i < t.columns.size();) {
            int j = i + 1;
            while (j < t.columns.size() && t.columns.at(j).band == t.columns.at(i).band)
                ++j;
            const QByteArray caption = t.columns.at(i).band.toUtf8();
            // The library refuses to merge a range of one cell, so a band over a single column is
            // written as an ordinary cell. Group rows further down make the same distinction.
            if (j - i > 1)
                worksheet_merge_range(ws, row, lxw_col_t(i), row, lxw_col_t(j - 1), caption.constData(), header);
            else
                worksheet_write_string(ws, row, lxw_col_t(i), caption.constData(), header);
            i = j;
        }
        ++row;
    }
    for (int i = 0; i < t.columns.size(); ++i) {
        worksheet_write_string(ws, row, lxw_col_t(i), t.columns.at(i).caption.toUtf8().constData(), header);
        // Sheet widths are counted in characters, and the grid width is taken as 7 units per
        // character: 140 gives 20. Anything under 28 is raised to 4.
        worksheet_set_column(ws, lxw_col_t(i), lxw_col_t(i), std::max(4.0, t.columns.at(i).width / 7.0), nullptr);
    }
    ++row;
    worksheet_freeze_panes(ws, row, 0);
    for (const GridExportTable::Row &r : t.rows) {
        if (r.kind == GridExportTable::RowKind::Group) {
            // The level is shown by four leading spaces each, so a group at level 2 starts after
            // eight.
            const QByteArray g = (QString(r.level * 4, QLatin1Char(' ')) + r.texts.value(0)).toUtf8();
            if (n > 1)
                worksheet_merge_range(ws, row, 0, row, n - 1, g.constData(), group);
            else
                worksheet_write_string(ws, row, 0, g.constData(), group);
            ++row;
            continue;
        }
        for (int i = 0; i < t.columns.size(); ++i) {
            const lxw_col_t c = lxw_col_t(i);
            // Footer rows hold texts only, so their totals go in as text, not as numbers.
            if (r.kind != GridExportTable::RowKind::Data) {
                worksheet_write_string(ws, row, c, r.texts.value(i).toUtf8().constData(), footer);
                continue;
            }
            const GridExportTable::Column &col = t.columns.at(i);
            const QVariant v = r.values.value(i);
            const bool null = !v.isValid() || v.isNull();
            const QString nf = spreadsheetNumberFormat(col.displayFormat, col.type);
            if (null) {
                worksheet_write_blank(ws, row, c, text);
            } else if (isNumericField(col.type) && v.canConvert<double>()) {
                worksheet_write_number(ws, row, c, v.toDouble(), numberFormat(nf));
            } else if (col.type == FieldType::Date || col.type == FieldType::DateTime || col.type == FieldType::Time) {
                // A bare date becomes midnight of that day, and a bare time is put on a filler
                // date so that one QDateTime serves all cases.
                QDateTime dt = v.typeId() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0))
                                                              : (v.typeId() == QMetaType::QTime
                                                                     ? QDateTime(QDate(1899, 12, 31), v.toTime())
                                                                     : v.toDateTime());
                lxw_datetime x;
                // For a time column the date parts are zero, which the library takes as a time
                // alone: 18:00 is stored as 0.75 of a day.
                x.year = col.type == FieldType::Time ? 0 : dt.date().year();
                x.month = col.type == FieldType::Time ? 0 : dt.date().month();
                x.day = col.type == FieldType::Time ? 0 : dt.date().day();
                x.hour = dt.time().hour();
                x.min = dt.time().minute();
                x.sec = dt.time().second();
                worksheet_write_datetime(ws, row, c, &x, numberFormat(nf));
            } else {
                worksheet_write_string(ws, row, c, r.texts.value(i).toUtf8().constData(), text);
            }
        }
        ++row;
    }
    // The file is assembled and written only here, so a bad path or a full disk shows up at this
    // point. Closing also frees the workbook with its sheet and formats, so none of those pointers
    // may be used afterwards.
    const lxw_error err = workbook_close(wb);
    if (err != LXW_NO_ERROR) {
        if (error)
            *error = QStringLiteral("Невозможно записать файл ") + fileName + QStringLiteral(": ")
                + QString::fromUtf8(lxw_strerror(err));
        return false;
    }
    return true;
}
