/*
 * Stores typed rows in memory. Incoming values pass through coerceToField(), and a row is built
 * completely before it is inserted, so a value that does not fit leaves the stored rows untouched.
 */
#include "mem_table.h"

MemTable::MemTable(const QList<DataField> &fields) : m_fields(fields) {}

void MemTable::setFields(const QList<DataField> &fields)
{
    m_fields = fields;
    m_rows.clear();
}

void MemTable::addField(const DataField &field)
{
    m_fields.append(field);
    // The null carries the field's type, and each row grows with the field list so that value()
    // can index the new column.
    const QVariant empty(metaTypeOf(field.type));
    for (Row &row : m_rows)
        row.append(empty);
}

int MemTable::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant MemTable::value(int r, const QString &field) const
{
    const int f = fieldIndex(field);
    return f < 0 ? QVariant() : value(r, f);
}

bool MemTable::setValue(int r, int field, const QVariant &value)
{
    QVariant v;
    if (!coerceToField(m_fields.at(field), value, v))
        return false;
    m_rows[r][field] = v;
    return true;
}

bool MemTable::makeRow(const QVariantList &values, Row &row) const
{
    row.resize(m_fields.size());
    for (int f = 0; f < m_fields.size(); ++f) {
        // Surplus values are ignored: with 3 fields, 2 values leave the third null and 5 lose the
        // last two. On failure the caller's row stays partly filled.
        const QVariant in = f < values.size() ? values.at(f) : QVariant();
        if (!coerceToField(m_fields.at(f), in, row[f]))
            return false;
    }
    return true;
}

bool MemTable::appendRow(const QVariantList &values)
{
    return insertRow(m_rows.size(), values);
}

bool MemTable::insertRow(int before, const QVariantList &values)
{
    Row row;
    if (!makeRow(values, row))
        return false;
    m_rows.insert(before, std::move(row));
    return true;
}

void MemTable::removeRows(int first, int count)
{
    m_rows.remove(first, count);
}
