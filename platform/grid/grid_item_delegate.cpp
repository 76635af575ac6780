/*
 * Opens an editor for a cell, fills it from the model and writes back only a value that really
 * differs. Each of these steps asks m_optionsFor again, so its answer for a cell should stay the
 * same while the editor is open.
 */
#include "grid_item_delegate.h"
#include <QPainter>
#include <QPersistentModelIndex>

GridItemDelegate::GridItemDelegate(OptionsFor optionsFor, QObject *parent)
    : QStyledItemDelegate(parent), m_optionsFor(std::move(optionsFor))
{
}

QWidget *GridItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const GridEditorOptions opts = m_optionsFor(index);
    QWidget *w = createGridEditor(opts, parent);
    const_cast<GridItemDelegate *>(this)->m_editor = w;
    if (auto *be = qobject_cast<GridButtonEdit *>(w)) {
        // A persistent index follows its cell when rows are inserted or removed while the editor
        // is open; a plain index kept in the lambda could go stale.
        const QPersistentModelIndex pi(index);
        auto *self = const_cast<GridItemDelegate *>(this);
        connect(be, &GridButtonEdit::buttonClicked, self, [self, pi](int b) { emit self->buttonClicked(pi, b); });
    }
    return w;
}

void GridItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    setGridEditorValue(editor, m_optionsFor(index), index.data(Qt::EditRole));
}

void GridItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    const GridEditorOptions opts = m_optionsFor(index);
    // An editor left alone writes nothing, and neither does the same value typed again.
    if (opts.readOnly || !gridEditorChanged(editor))
        return;
    bool ok = true;
    const QVariant v = gridEditorValue(editor, opts, &ok);
    // Text that gives no value skips this comparison and, through the short circuit below, setData
    // too: it goes straight to valueRejected.
    if (ok && gridValuesEqual(v, index.data(Qt::EditRole), opts.type))
        return;
    if (!ok || !model->setData(index, v, Qt::EditRole))
        emit const_cast<GridItemDelegate *>(this)->valueRejected(index);
}

void GridItemDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}

void GridItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    if (!m_gridLines)
        return;
    // Save and restore keep the grey pen from carrying over to whatever is painted next.
    painter->save();
    painter->setPen(QColor(0xD0, 0xD0, 0xD0));
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->restore();
}
