#pragma once
// A small business table (people of three organisations with sums and
// dates) and a grid over it, shared by the grid tests.
#include "grid_column.h"
#include "grid_data_controller.h"
#include "mem_table_model.h"
#include <QList>

MemTable sampleTable();
// The grid columns over sampleTable(): colID, colName, colOrg, colSumma,
// colQty, colDat.
void addSampleColumns(GridColumnSet &set);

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
    int groupRow(const QString &textStart) const; // first group row whose text starts so
};
