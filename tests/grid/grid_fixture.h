#pragma once
// A small business table (people of three organisations with sums and
// dates) and a grid over it, shared by the grid tests.
#include "grid_column.h"
#include "grid_data_controller.h"
#include "mem_table_model.h"
#include <QAbstractTableModel>
#include <QList>

MemTable sampleTable();
// The grid columns over sampleTable(): colID, colName, colOrg, colSumma,
// colQty, colDat.
void addSampleColumns(GridColumnSet &set);
// One plain column per field, named prefix + field name.
void addFieldColumns(GridColumnSet &set, const QList<DataField> &fields, const QString &prefix = QString());

struct GridFixture
{
    GridFixture();
    MemTableModel model;
    GridColumnSet columns;
    GridDataController controller;

    int col(const char *name) const { return columns.indexOf(QString::fromLatin1(name)); }
    qint64 idOfSource(int sourceRow) const;
    // IDs of the data rows the view shows, top to bottom.
    QList<qint64> visibleIds() const;
    // IDs of every row that passed the filter, in the view's order.
    QList<qint64> orderedIds() const;
    QList<qint64> ids(const QList<int> &sourceRows) const;
    int sourceOfId(qint64 id) const;
    int groupRow(const QString &textStart) const; // first group row whose text starts so, in any case
};

// Counts what a grid reads from its model.
class CountingModel : public MemTableModel
{
public:
    using MemTableModel::MemTableModel;
    QVariant data(const QModelIndex &index, int role) const override
    {
        ++reads;
        return MemTableModel::data(index, role);
    }
    mutable qint64 reads = 0;
};

// A plain table model as a query over another driver hands it over: every
// value is text ("1000", "05.03.2024", "10:30"), the field types are only
// declared, and rows arrive in batches through canFetchMore/fetchMore.
// Columns: ID LargeInt, N Integer, NAME String, SUMMA Currency, DAT Date,
// DT DateTime, TM Time. Row i (from 0): ID i+1, N i+1, NAME "Имя <i+1>",
// SUMMA (i+1)*1.5, DAT 1.1.2024 + i days, DT that day at 10:30, TM empty
// for even rows and "08:15" for odd ones.
class TextTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TextTableModel(int rows, int batch = 256, QObject *parent = nullptr);
    static QList<DataField> fields();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    QString text(int row, int column) const { return m_rows.at(row).at(column); }
    // Appends one row at the end of the data (fetched at once when every
    // earlier row is).
    void appendRow(const QStringList &texts);
    int writes = 0;    // setData calls that reached the model

private:
    QList<QStringList> m_rows;
    int m_fetched = 0;
    int m_batch;
};
