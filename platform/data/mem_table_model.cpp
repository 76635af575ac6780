/*
 * Presents a MemTable of its own to Qt views. Replacing or clearing the table is told as a model
 * reset, while added or removed rows and edited cells are told as ranges. Views read cell by cell
 * through data(); readColumn() hands out a column's stored values without an index for each cell.
 */
#include "mem_table_model.h"
#include <typeinfo>

MemTableModel::MemTableModel(QObject *parent) : QAbstractTableModel(parent) {}

MemTableModel::MemTableModel(const MemTable &table, QObject *parent)
    : QAbstractTableModel(parent), m_table(table)
{
}

void MemTableModel::setTable(const MemTable &table)
{
    beginResetModel();
    m_table = table;
    endResetModel();
}

void MemTableModel::setTable(MemTable &&table)
{
    beginResetModel();
    m_table = std::move(table);
    endResetModel();
}

void MemTableModel::setFields(const QList<DataField> &fields)
{
    beginResetModel();
    m_table.setFields(fields);
    endResetModel();
}

bool MemTableModel::appendRow(const QVariantList &values)
{
    // The row is converted before beginInsertRows(), because an announced insertion cannot be
    // taken back: a value that does not fit must be found before views are told.
    MemTable::Row row;
    if (!m_table.makeRow(values, row))
        return false;
    const int r = m_table.rowCount();
    beginInsertRows(QModelIndex(), r, r);
    m_table.insertMadeRow(r, std::move(row));
    endInsertRows();
    return true;
}

void MemTableModel::clearRows()
{
    beginResetModel();
    m_table.clearRows();
    endResetModel();
}

int MemTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_table.rowCount();
}

int MemTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_table.fieldCount();
}

QVariant MemTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_table.value(index.row(), index.column());
    return {};
}

bool MemTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return false;
    // MemTable::setValue() writes read-only fields too, so the rule for editors is enforced here,
    // in line with flags().
    if (m_table.field(index.column()).readOnly)
        return false;
    if (!m_table.setValue(index.row(), index.column(), value))
        return false;
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

Qt::ItemFlags MemTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (!m_table.field(index.column()).readOnly)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant MemTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole && section >= 0 && section < m_table.rowCount())
            return section + 1;
        return {};
    }
    if (section < 0 || section >= m_table.fieldCount())
        return {};
    return dataFieldHeader(m_table.field(section), role);
}

bool MemTableModel::insertRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || row < 0 || row > m_table.rowCount() || count <= 0)
        return false;
    // The announced range includes both ends: 3 rows at row 2 are 2 to 4. The empty value list
    // makes each new row all nulls.
    beginInsertRows(QModelIndex(), row, row + count - 1);
    for (int i = 0; i < count; ++i)
        m_table.insertRow(row + i, {});
    endInsertRows();
    return true;
}

bool MemTableModel::removeRows(int row, int count, const QModelIndex &parent)
{
    // With 5 rows, removing 2 from row 3 reaches 5 and passes; removing 3 would reach 6 and is
    // refused before any notification.
    if (parent.isValid() || row < 0 || count <= 0 || row + count > m_table.rowCount())
        return false;
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    m_table.removeRows(row, count);
    endRemoveRows();
    return true;
}

// The visitor gets the position in rows, not the row number: for rows 7 and 2 it is called with 0,
// then 1. A false result means nothing was visited.
bool MemTableModel::readColumn(int column, const int *rows, int count,
                               const std::function<void(int, const QVariant &)> &visit) const
{
    // A subclass may give other values through data() than those stored.
    if (typeid(*this) != typeid(MemTableModel) || column < 0 || column >= m_table.fieldCount())
        return false;
    static const QVariant none;
    const int n = m_table.rowCount();
    // Each row is a block of its own: the cells a few rows on are asked
    // for early, so that the memory is not waited for row by row.
    constexpr int ahead = 16;
    for (int i = 0; i < count; ++i) {
        if (i + ahead < count) {
            // The look-ahead row is tested like the current one, since it indexes the table too.
            // The prefetch is only a hint and changes no result.
            const int q = rows[i + ahead];
            if (q >= 0 && q < n)
                __builtin_prefetch(m_table.row(q).constData() + column);
        }
        const int r = rows[i];
        // A row outside the table still gets its call, with a null value, so one call is made for
        // each position.
        if (r < 0 || r >= n) {
            visit(i, none);
            continue;
        }
        const MemTable::Row &row = m_table.row(r);
        visit(i, column < row.size() ? row.constData()[column] : none);
    }
    return true;
}
