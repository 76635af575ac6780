#pragma once
// The program's in-memory table: typed fields and rows of values. It knows
// nothing of views; MemTableModel shows it to them.
#include "data_field.h"
#include <QList>
#include <QVariant>
#include <QVector>

class MemTable
{
public:
    using Row = QVector<QVariant>;

    MemTable() = default;
    explicit MemTable(const QList<DataField> &fields);

    // Replacing the fields drops every row.
    void setFields(const QList<DataField> &fields);
    void addField(const DataField &field); // existing rows get a null value
    const QList<DataField> &fields() const { return m_fields; }
    int fieldCount() const { return m_fields.size(); }
    const DataField &field(int index) const { return m_fields.at(index); }
    // Case-insensitive; -1 when there is no such field.
    int fieldIndex(const QString &name) const;

    int rowCount() const { return m_rows.size(); }
    const Row &row(int r) const { return m_rows.at(r); }
    QVariant value(int r, int field) const { return m_rows.at(r).at(field); }
    QVariant value(int r, const QString &field) const;

    // Stores the value converted to the field's type; false when it cannot
    // be converted. Read-only fields are written all the same: read-only is a
    // rule for editors, not for the program filling the table.
    bool setValue(int r, int field, const QVariant &value);
    // Appends a row from values in field order (missing values are null).
    // False, and nothing appended, when a value does not fit its field.
    bool appendRow(const QVariantList &values);
    bool insertRow(int before, const QVariantList &values);
    void removeRows(int first, int count);
    void clearRows() { m_rows.clear(); }
    void reserve(int rows) { m_rows.reserve(rows); }

    // Converts values in field order into a row; false when one does not fit.
    bool makeRow(const QVariantList &values, Row &row) const;
    void insertMadeRow(int before, Row &&row) { m_rows.insert(before, std::move(row)); }

private:

    QList<DataField> m_fields;
    QList<Row> m_rows;
};
