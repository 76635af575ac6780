#pragma once
// The item delegate of the tree list and the vertical grid: it opens the grid
// kit's editor for the kind its model gives for a cell.
#include "grid_editors.h"
#include <QPointer>
#include <QStyledItemDelegate>
#include <functional>

class GridItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using OptionsFor = std::function<GridEditorOptions(const QModelIndex &)>;
    GridItemDelegate(OptionsFor optionsFor, QObject *parent = nullptr);
    // Thin lines right and below each cell, as grids have them.
    void setGridLines(bool on) { m_gridLines = on; }
    // The editor opened last; null once it is closed.
    QWidget *currentEditor() const { return m_editor; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

signals:
    void buttonClicked(const QModelIndex &index, int button);
    // The model refused the value; the editor closes with the old value.
    void valueRejected(const QModelIndex &index);

private:
    OptionsFor m_optionsFor;
    bool m_gridLines = false;
    QPointer<QWidget> m_editor;
};
