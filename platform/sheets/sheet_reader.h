#pragma once
// The first worksheet of a workbook, cell by cell, as the import templates
// read it: ".xlsx" from its zip parts, ".xls" (BIFF) through libfreexl; the
// kind is told by the file's content. Cells keep their kind: numbers
// (double), texts, booleans, and dates (QDate, or QDateTime with a time)
// where the cell's format shows a date.
#include <QHash>
#include <QString>
#include <QVariant>
#include <memory>

class TSheet
{
public:
    // Raises "Не могу открыть книгу <file>: <reason>" when it cannot be read,
    // also when a part of an .xlsx unpacks to more than MaxPartSize bytes or
    // the memory runs out.
    static std::unique_ptr<TSheet> Open(const QString &FileName, qint64 MaxPartSize = kMaxPartSize);
    static constexpr qint64 kMaxPartSize = 256LL * 1024 * 1024;

    // Rows and columns from 1; null for an empty cell.
    QVariant Cell(int Row, int Column) const;
    // The cell as a text: numbers without trailing zeros, dates as
    // DD.MM.YYYY; empty for an empty cell.
    QString CellText(int Row, int Column) const;
    int RowCount() const { return m_rows; }
    int ColumnCount() const { return m_columns; }

    void SetCell(int Row, int Column, const QVariant &Value);

private:
    static quint64 key(int Row, int Column) { return (quint64(quint32(Row)) << 32) | quint32(Column); }
    QHash<quint64, QVariant> m_cells;
    int m_rows = 0;
    int m_columns = 0;
};

// "C12" -> row 12, column 3; false for a text that is no cell reference.
bool ParseCellReference(const QString &Reference, int &Row, int &Column);
