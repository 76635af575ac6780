#pragma once
// Item model over a MemTable: one row per table row, one column per field.
// Header data answers the DataRole roles so that grids can bind columns by
// field name and pick editors and summaries by field type.
#include "column_reader.h"
#include "mem_table.h"
#include <QAbstractTableModel>

class MemTableModel : public QAbstractTableModel, public ColumnReader
{
    Q_OBJECT
public:
    explicit MemTableModel(QObject *parent = nullptr);
    explicit MemTableModel(const MemTable &table, QObject *parent = nullptr);

    const MemTable &table() const { return m_table; }
    // Replaces the whole table (one model reset).
    void setTable(const MemTable &table);
    void setTable(MemTable &&table);
    void setFields(const QList<DataField> &fields);
    bool appendRow(const QVariantList &values);
    void clearRows();
    int fieldIndex(const QString &name) const { return m_table.fieldIndex(name); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    // The stored values, as data() gives them.
    bool readColumn(int column, const int *rows, int count,
                    const std::function<void(int, const QVariant &)> &visit) const override;

private:
    MemTable m_table;
};
