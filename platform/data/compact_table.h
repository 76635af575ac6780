#pragma once
// A read-mostly table of typed fields kept column by column without a
// QVariant per cell: numbers, dates and times unboxed, texts as bytes in one
// buffer per column (Latin-1 when every character fits in one byte, else
// UTF-8). Rows are only appended, as a query's rows arrive, so a list of
// 100,000 rows costs a few dozen bytes a row instead of hundreds. Values come
// back as the QVariant MemTable would hold for them.
#include "data_field.h"
#include <QByteArray>
#include <QList>
#include <QVariant>
#include <vector>

class CompactTable
{
public:
    CompactTable() = default;

    // Replacing the fields drops every row.
    void setFields(const QList<DataField> &fields);
    const QList<DataField> &fields() const { return m_fields; }
    int fieldCount() const { return m_fields.size(); }
    const DataField &field(int index) const { return m_fields.at(index); }
    // Case-insensitive; -1 when there is no such field.
    int fieldIndex(const QString &name) const;

    int rowCount() const { return m_rows; }
    QVariant value(int r, int field) const;

    // Appends a row from values in field order (missing values are null),
    // converted as coerceToField converts them. False, and nothing
    // appended, when a value does not fit its field.
    bool appendRow(const QVariant *values, int count);
    void clear() { setFields(m_fields); }

private:
    enum class Kind : quint8 { Whole, Real, Text, Date, Time, DateTime, Other };
    struct Column
    {
        Kind kind = Kind::Other;
        std::vector<bool> nulls;
        std::vector<qint64> whole; // Whole, Date (Julian day), Time and DateTime (milliseconds)
        std::vector<double> real;
        QByteArray bytes;           // Text: the texts one after another
        std::vector<qsizetype> ends; // Text: where each row's text ends in bytes
        std::vector<bool> utf8;     // Text: the row's bytes are UTF-8, not Latin-1
        std::vector<QVariant> other;
    };
    // Stores a value already of the field's type, or null.
    void store(Column &c, FieldType type, const QVariant &v);
    void truncate(Column &c, int rows);

    QList<DataField> m_fields;
    std::vector<Column> m_columns;
    int m_rows = 0;
};
