#pragma once
// Item model over a TDataSet: one row per record, one column per field. It
// keeps the grid kit's contract with its source: header data answers the
// DataRole roles with the declared field types, DataRole::RowKey gives each
// row a key that stays with its record, lazy datasets are read through
// canFetchMore/fetchMore, and record changes arrive row by row.
// Editing a cell puts the dataset into edit state on that record; the edit
// is posted when the view submits (leaving the row) or the cursor moves.
#include "dataset.h"
#include <QAbstractTableModel>
#include <QPointer>

class TDataSetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TDataSetModel(TDataSet *DataSet, QObject *Parent = nullptr);

    TDataSet *DataSet() const { return m_dataSet; }
    TField *FieldOf(int Column) const;
    // -1 when the dataset has no such field.
    int ColumnOfField(const QString &Name) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

public slots:
    bool submit() override;
    void revert() override;

private:
    void onReset();
    void onInserted(int First, int Last);
    void onRemoved(int First, int Last);
    void onChanged(int First, int Last);

    QPointer<TDataSet> m_dataSet;
    // What the views were last told: the dataset has changed already when
    // its signals arrive.
    int m_rows = 0;
    int m_columns = 0;
};
