#pragma once
// Export of what a grid shows: its shown columns in their order, every row
// with the groups expanded (or only the selected rows), group rows and the
// footer. The table is made once and written as HTML, text, XML or an XLSX
// workbook, or printed (grid_print.h).
#include "grid_data_controller.h"
#include <QString>

class GridView;

struct GridExportOptions
{
    bool selectedOnly = false;
    bool hideGroupedColumns = true; // their values stand in the group rows
    bool footer = true;
};

struct GridExportTable
{
    struct Column
    {
        QString name;
        QString caption;
        QString band;     // caption of the column's band; empty without bands
        int width = 80;   // pixels on screen
        Qt::Alignment alignment = Qt::AlignLeft;
        FieldType type = FieldType::Unknown;
        QString displayFormat;
    };
    enum class RowKind { Data, Group, GroupFooter, Footer };
    struct Row
    {
        RowKind kind = RowKind::Data;
        int level = 0;
        QStringList texts;    // per column; a group row has its text first
        QVariantList values;  // data rows: the raw values
    };
    QString title;
    bool showBands = false;
    QList<Column> columns;
    QList<Row> rows;
    int dataRowCount() const;
};

// Columns are grid column indexes in the order to export.
GridExportTable makeGridExportTable(const GridDataController &controller, const QList<int> &columns,
                                    const GridExportOptions &options = {});
// The columns the view shows, in its order.
GridExportTable makeGridExportTable(const GridView &view, const GridExportOptions &options = {});

struct GridTextOptions
{
    QString separator = QStringLiteral("\t");
    QString lineBegin;   // e.g. "|"
    QString lineEnd;     // e.g. "|"
    QString lineBreak = QStringLiteral("\n");
    bool header = true;
    bool win1251 = false; // the system's code page instead of UTF-8
};

// Each writer returns false and an error text when the file cannot be written.
bool exportGridToHtml(const GridExportTable &table, const QString &fileName, QString *error = nullptr);
bool exportGridToText(const GridExportTable &table, const QString &fileName, const GridTextOptions &options = {},
                      QString *error = nullptr);
bool exportGridToXml(const GridExportTable &table, const QString &fileName, QString *error = nullptr);
bool exportGridToXlsx(const GridExportTable &table, const QString &fileName, QString *error = nullptr);
// The file the Excel export writes for a chosen name: a workbook is always
// an ".xlsx" file, so "a.xls" becomes "a.xlsx" and "a" "a.xlsx".
// exportGridToXlsx refuses any other name.
QString excelExportFileName(const QString &chosen);
// A cell of tab-separated text (the text export, the clipboard): quoted,
// inner quotes doubled, when it holds a tab, a line break or the separator,
// or begins with a quote; a row of such cells.
QString quotedTextCell(const QString &text, const QString &separator = QStringLiteral("\t"));
QString textRow(const QStringList &cells, const QString &separator = QStringLiteral("\t"));
// The display format of a column as a spreadsheet number format: ",0.00" -> "#,##0.00".
QString spreadsheetNumberFormat(const QString &displayFormat, FieldType type);
