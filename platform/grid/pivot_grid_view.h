#pragma once
// The pivot grid widget: the filter area, the data and column areas and the
// row area as bars of field buttons over a table of nested headers and
// summed cells. A field button's menu moves the field to another area,
// sorts its values, filters them and hides the field; a click on a header
// value expands or collapses it.
#include "pivot_grid.h"
#include <QWidget>

class QAbstractTableModel;
class QDialog;
class QLabel;
class QTableView;
class QToolButton;
class QHBoxLayout;

class PivotGridView : public QWidget
{
    Q_OBJECT
public:
    explicit PivotGridView(QWidget *parent = nullptr);
    ~PivotGridView() override;

    PivotGridModel *pivot() const { return m_pivot; }
    QTableView *table() const { return m_table; }
    // Rows and columns of the table taken by headers.
    int headerRowCount() const;
    int headerColumnCount() const;
    // The table cell of a row line and a column line (and data field).
    QModelIndex cellIndex(int rowLine, int columnLine, int dataField = 0) const;
    // The button of a field in its area bar; null when not shown.
    QToolButton *fieldButton(int field) const;
    // Best width of every field's column.
    void bestFitAll();
    // The values dialog of a field's filter ("Фильтр"), not yet shown.
    QDialog *createFilterDialog(int field);
    void printPreview(const QString &title);

private:
    void rebuildAreas();
    void updateSpans();
    void onClicked(const QModelIndex &index);
    QWidget *makeArea(PivotArea area, const QString &hint, QHBoxLayout *&layout);

    PivotGridModel *m_pivot;
    QAbstractTableModel *m_model;
    QTableView *m_table;
    QHBoxLayout *m_filterBar = nullptr;
    QHBoxLayout *m_dataBar = nullptr;
    QHBoxLayout *m_columnBar = nullptr;
    QHBoxLayout *m_rowBar = nullptr;
    QList<QToolButton *> m_buttons; // per field, null when not in a shown area
};
