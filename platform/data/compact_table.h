#pragma once
// A read-mostly table of typed fields kept column by column without a
// QVariant per cell: numbers, dates and times unboxed, texts in one buffer per
// column, a byte a character when the text is Latin-1 or windows-1251 (as
// every text of the database is), else the UTF-16 units as QString holds them.
// Rows are only appended, as a query's rows arrive, so a list of 100,000 rows
// costs a few dozen bytes a row instead of hundreds. Values come back as the
// QVariant MemTable would hold for them.
#include "data_field.h"
#include <QByteArray>
#include <QList>
#include <QVariant>
#include <memory>
#include <vector>

class CompactTable
{
public:
    CompactTable() = default;

    // Replacing the fields drops every row; columns of the same kinds as
    // before keep their buffers, so a list read again grows nothing.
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
    // Room for rows rows in all, asked for before a batch of rows is
    // appended: the buffers grow once a batch instead of row by row, their
    // texts by what the rows so far took.
    void reserve(int rows);
    // Drops every row and keeps the fields and the buffers.
    void clear() { setFields(m_fields); }

private:
    enum class Kind : quint8 { Whole, Real, Text, Date, Time, DateTime, Other };
    // How a row's text is kept in the bytes of its column.
    enum class Encoding : quint8 { Latin1, Win1251, Utf16 };
    struct Column
    {
        Kind kind = Kind::Other;
        FieldType type = FieldType::Unknown;
        QMetaType meta;     // a value of this type is stored as it is; invalid for Unknown
        bool sized = false; // a text field with a longest size: longer texts are cut first
        std::vector<quint8> nulls;
        std::vector<qint64> whole; // Whole, Date (Julian day), Time and DateTime (milliseconds)
        std::vector<double> real;
        // Text: the texts one after another; the first used of them are taken.
        std::unique_ptr<char[]> bytes;
        qsizetype capacity = 0, used = 0;
        std::vector<qsizetype> ends; // Text: where each row's text ends in bytes
        std::vector<Encoding> encodings; // Text: each row's
        std::vector<QVariant> other;
    };
    // Stores a value already of the column's type, or null.
    static void store(Column &c, const QVariant &v);
    static void storeText(Column &c, const QString &s);
    // Room for more bytes after the used ones.
    static void reserveBytes(Column &c, qsizetype more);
    void truncate(Column &c, int rows);

    QList<DataField> m_fields;
    std::vector<Column> m_columns;
    int m_rows = 0;
};
