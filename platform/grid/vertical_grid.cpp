/*
 * Holds a two-column tree of captions and values, and shows it in a tree view that edits the
 * values in place. A row whose field name is set reads and writes one row of a bound item model;
 * other rows keep the value themselves. Reads pass from data() through value() to storedValue(),
 * and edits from setData() to setValue(). A write to a bound row is announced only when the source
 * model reports the change, while an unbound row announces its own. Binding leaves no source row
 * chosen, so setSourceRow() has to follow setDataSource().
 */
#include "vertical_grid.h"
#include "grid_format.h"
#include "grid_item_delegate.h"
#include "grid_source.h"
#include <QHeaderView>
#include <QMouseEvent>
#include <limits>

VerticalGridModel::VerticalGridModel(QObject *parent) : TreeNodeModel(parent) {}

VerticalGridModel::~VerticalGridModel()
{
    // The source model is not owned and may live on, so its signals are cut off before this object
    // starts to come apart.
    for (const auto &c : m_sourceConnections)
        disconnect(c);
}

QModelIndex VerticalGridModel::addCategory(const QModelIndex &parent, const QString &name, const QString &caption,
                                           const QString &hint)
{
    VerticalGridRow r;
    r.kind = VerticalGridRow::Kind::Category;
    r.name = name;
    r.caption = caption;
    r.hint = hint;
    r.bold = true;
    return addRow(parent, r);
}

QModelIndex VerticalGridModel::addRow(const QModelIndex &parent, const VerticalGridRow &row)
{
    return insertNodeAt(parent, std::numeric_limits<int>::max(), row);
}

void VerticalGridModel::clear() { removeAllNodes(); }

QModelIndex VerticalGridModel::findRow(const QString &name) const
{
    // Names compare exactly, including case. addRow() passes them on unchecked, so keeping them
    // distinct is up to the caller.
    return indexOf(findNodeWhere([&](const Node &n) { return n.payload.name == name; }));
}

// The reference leads into the tree node itself, so it must not be kept past the removal of the
// row.
const VerticalGridRow &VerticalGridModel::row(const QModelIndex &index) const { return nodeOf(index)->payload; }

void VerticalGridModel::updateRow(const QModelIndex &index, const std::function<void(VerticalGridRow &)> &change)
{
    if (!index.isValid())
        return;
    Node *n = nodeOf(index);
    change(n->payload);
    // Both columns are repainted, but valueChanged is not emitted. The view shapes categories only
    // on insertion and reset, so a new kind or expanded setting shows after the next
    // refreshRows().
    emit dataChanged(indexOf(n, 0), indexOf(n, 1));
}

QList<QModelIndex> VerticalGridModel::allRows() const
{
    QList<QModelIndex> out;
    forEachNode([&](const Node &n) { out << indexOf(&n); });
    return out;
}

QList<QModelIndex> VerticalGridModel::editorRows() const
{
    QList<QModelIndex> out;
    for (const QModelIndex &i : allRows())
        if (row(i).kind == VerticalGridRow::Kind::Editor)
            out << i;
    return out;
}

int VerticalGridModel::sourceColumn(const QString &field) const { return gridSourceColumn(m_source, field); }

QVariant VerticalGridModel::value(const QModelIndex &index) const
{
    // A check box without a value is grayed, and reads as its grayed value.
    const QVariant v = storedValue(index);
    if (isGrayed(index) && row(index).grayedValue.isValid())
        return row(index).grayedValue;
    return v;
}

bool VerticalGridModel::isGrayed(const QModelIndex &index) const
{
    if (!index.isValid())
        return false;
    const VerticalGridRow &r = row(index);
    if (r.kind == VerticalGridRow::Kind::Category || r.editorKind != GridEditorKind::Check || !r.allowGrayed)
        return false;
    // This must ask storedValue() and not value(): value() calls isGrayed(), and the two would
    // call each other without end.
    const QVariant v = storedValue(index);
    return !v.isValid() || v.isNull();
}

QVariant VerticalGridModel::storedValue(const QModelIndex &index) const
{
    if (!index.isValid())
        return {};
    const VerticalGridRow &r = row(index);
    if (r.kind == VerticalGridRow::Kind::Category)
        return {};
    // Without a source, also after the source model was destroyed and the QPointer became null, a
    // row with a field name falls back to its own value.
    if (!r.fieldName.isEmpty() && m_source) {
        const int c = sourceColumn(r.fieldName);
        // A bound row with an unknown field or no current source row reads as empty; it does not
        // fall back to r.value.
        if (c < 0 || m_sourceRow < 0 || m_sourceRow >= m_source->rowCount())
            return {};
        return m_source->data(m_source->index(m_sourceRow, c), Qt::EditRole);
    }
    return r.value;
}

bool VerticalGridModel::setValue(const QModelIndex &index, const QVariant &value)
{
    if (!index.isValid())
        return false;
    Node *n = nodeOf(index);
    VerticalGridRow &r = n->payload;
    if (r.kind == VerticalGridRow::Kind::Category)
        return false;
    // A bound value goes to the source as given, with no conversion here, and r.value stays as it
    // was. The result is whatever the source answers.
    if (!r.fieldName.isEmpty() && m_source) {
        const int c = sourceColumn(r.fieldName);
        if (c < 0 || m_sourceRow < 0 || m_sourceRow >= m_source->rowCount())
            return false;
        return m_source->setData(m_source->index(m_sourceRow, c), value, Qt::EditRole); // comes back as sourceChanged
    }
    QVariant v = value;
    // Check and image rows keep values their owner listed, and these need not match the row's
    // type, which is String unless set. Other typed rows convert first; if that fails, the old
    // value stays and no signal goes out.
    if (r.editorKind != GridEditorKind::Check && r.editorKind != GridEditorKind::Image && r.type != FieldType::Unknown
        && !coerceToField(DataField{r.name, r.type, 0, false}, value, v))
        return false;
    r.value = v;
    const QModelIndex vi = indexOf(n, 1);
    // Both signals are sent even when the new value equals the old one, so a valueChanged handler
    // that sets the same row again without a condition would never end.
    emit dataChanged(indexOf(n, 0), vi);
    emit valueChanged(r.name);
    return true;
}

QString VerticalGridModel::displayText(const QModelIndex &index) const
{
    if (!index.isValid())
        return QString();
    const VerticalGridRow &r = row(index);
    const QVariant v = value(index);
    // Masking comes before the choice by editor kind, so that no kind can show the plain text of a
    // password row.
    if (r.password)
        return maskedText(v);
    switch (r.editorKind) {
    // A check row has text only while grayed; otherwise its state is drawn from
    // Qt::CheckStateRole.
    case GridEditorKind::Check: return isGrayed(index) ? r.grayedText : QString();
    case GridEditorKind::Image:
        // Values are compared as texts, so a stored number 1 finds an item whose value is "1". The
        // first match wins, and a value without an item shows nothing.
        for (const GridImageItem &it : r.imageItems)
            if (it.value.toString() == v.toString())
                return it.description;
        return QString();
    case GridEditorKind::Time:
        return formatValue(v, FieldType::Time, r.displayFormat.isEmpty() ? QStringLiteral("hh:nn") : r.displayFormat);
    case GridEditorKind::Lookup: return lookupDisplayText(r.lookup, v);
    default: break;
    }
    FieldType t = r.type;
    // Rows start with type String, so a date row whose type was never set is still formatted as a
    // date.
    if (r.editorKind == GridEditorKind::Date && t == FieldType::String)
        t = FieldType::Date;
    return formatValue(v, t, r.displayFormat);
}

GridEditorOptions VerticalGridModel::editorOptions(const QModelIndex &index) const
{
    if (!index.isValid())
        return GridEditorOptions();
    // The assignment copies only the GridEditorOptions part of the row. The images are kept once
    // in the model and filled in here.
    GridEditorOptions s = row(index);
    s.images = m_images;
    return s;
}

void VerticalGridModel::setDataSource(QAbstractItemModel *model)
{
    // The old source must be disconnected first, or its later changes would still reset the
    // current row of the new one.
    for (const auto &c : m_sourceConnections)
        disconnect(c);
    m_sourceConnections.clear();
    beginResetModel();
    m_source = model;
    // A row number of the old source means nothing in the new one. The reset also makes the view
    // shape its categories again.
    m_sourceRow = -1;
    endResetModel();
    if (model) {
        // A reset, removal or insertion in the source may leave the row number pointing at another
        // record, so the grid goes blank until the owner calls setSourceRow() again.
        m_sourceConnections << connect(model, &QAbstractItemModel::dataChanged, this, &VerticalGridModel::sourceChanged)
                            << connect(model, &QAbstractItemModel::modelReset, this, [this] { setSourceRow(-1); })
                            << connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { setSourceRow(-1); })
                            << connect(model, &QAbstractItemModel::rowsInserted, this, [this] { setSourceRow(-1); });
    }
}

void VerticalGridModel::setSourceRow(int row)
{
    // Any number is accepted here, because storedValue() and setValue() compare it with the
    // source's row count at each use.
    m_sourceRow = row;
    sourceChanged();
}

void VerticalGridModel::sourceChanged()
{
    // The changed range is not looked at: any change in the source refreshes every bound row. So
    // valueChanged can also arrive for a field whose value stayed the same.
    for (const QModelIndex &i : editorRows())
        if (!row(i).fieldName.isEmpty()) {
            emit dataChanged(i, i.siblingAtColumn(1));
            emit valueChanged(row(i).name);
        }
}

int VerticalGridModel::columnCount(const QModelIndex &) const { return 2; }

QVariant VerticalGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const VerticalGridRow &r = row(index);
    const bool category = r.kind == VerticalGridRow::Kind::Category;
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == 0 || category)
            return index.column() == 0 ? QVariant(r.caption) : QVariant();
        return displayText(index);
    case Qt::EditRole: return index.column() == 1 ? value(index) : QVariant(r.caption);
    case Qt::ToolTipRole: return r.hint.isEmpty() ? QVariant() : QVariant(r.hint);
    case Qt::CheckStateRole:
        if (index.column() == 1 && r.editorKind == GridEditorKind::Check && !category) {
            if (isGrayed(index))
                return Qt::PartiallyChecked;
            return isCheckedValue(editorOptions(index), value(index)) ? Qt::Checked : Qt::Unchecked;
        }
        return {};
    case Qt::DecorationRole:
        if (index.column() == 0 && r.imageIndex >= 0)
            return m_images.value(r.imageIndex);
        return {};
    case Qt::BackgroundRole:
        // A row's own background wins over the category and caption colours, and it fills both
        // columns.
        if (r.background.isValid())
            return r.background;
        if (category)
            return QColor(0xDD, 0xE3, 0xEC);
        return index.column() == 0 ? QVariant(QColor(0xF3, 0xF3, 0xF3)) : QVariant();
    case Qt::ForegroundRole:
        if (r.textColor.isValid())
            return r.textColor;
        if (index.column() == 1 && r.editorKind == GridEditorKind::Hyperlink)
            return QColor(0x00, 0x33, 0xCC);
        return {};
    case Qt::FontRole:
        if (r.bold || (index.column() == 1 && r.editorKind == GridEditorKind::Hyperlink && !category)) {
            QFont f;
            f.setBold(r.bold);
            f.setUnderline(index.column() == 1 && r.editorKind == GridEditorKind::Hyperlink);
            return f;
        }
        return {};
    case Qt::TextAlignmentRole:
        if (category && r.centred)
            return int(Qt::AlignCenter);
        return {};
    case RowNameRole: return r.name;
    case RowKindRole: return int(r.kind);
    default: return {};
    }
}

bool VerticalGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.column() != 1)
        return false;
    const VerticalGridRow &r = row(index);
    // Only edits that come through the view respect readOnly; setValue() called from code can
    // still fill a read-only row.
    if (r.kind == VerticalGridRow::Kind::Category || r.readOnly)
        return false;
    // Anything but Qt::Checked stores uncheckedValue, Qt::PartiallyChecked included.
    if (role == Qt::CheckStateRole && r.editorKind == GridEditorKind::Check)
        return setValue(index, value.toInt() == Qt::Checked ? r.checkedValue : r.uncheckedValue);
    if (role != Qt::EditRole)
        return false;
    return setValue(index, value);
}

Qt::ItemFlags VerticalGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const VerticalGridRow &r = row(index);
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (r.kind == VerticalGridRow::Kind::Category || index.column() == 0)
        return f;
    // Check rows are toggled through their check state, so they never get the editable flag and no
    // in-place editor opens. A read-only button row stays editable so that its button can be
    // reached, while setData() still refuses a new value.
    if (r.editorKind == GridEditorKind::Check) {
        if (!r.readOnly)
            f |= Qt::ItemIsUserCheckable;
    } else if (!r.readOnly || r.editorKind == GridEditorKind::Button) {
        f |= Qt::ItemIsEditable;
    }
    return f;
}

QVariant VerticalGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    if (section == 0)
        return QStringLiteral("Параметр");
    if (section == 1)
        return QStringLiteral("Значение");
    return {};
}

// ---------------------------------------------------------------- view

VerticalGrid::VerticalGrid(QWidget *parent) : QTreeView(parent)
{
    m_model = new VerticalGridModel(this);
    // The model is set before the connections below are made. Qt calls slots in the order of
    // connection, so the tree view has already handled an insertion or reset when rowsAdded() or
    // refreshRows() shapes the rows.
    setModel(m_model);
    // The delegate asks for the options through this callback, so changes made by updateRow() or
    // setImages() are seen the next time it asks.
    m_delegate = new GridItemDelegate([this](const QModelIndex &i) { return m_model->editorOptions(i); }, this);
    m_delegate->setGridLines(true);
    setItemDelegate(m_delegate);
    connect(m_delegate, &GridItemDelegate::buttonClicked, this, [this](const QModelIndex &i, int b) {
        emit editButtonClicked(m_model->row(i.siblingAtColumn(0)).name, b);
    });
    connect(m_delegate, &GridItemDelegate::valueRejected, this, [this](const QModelIndex &i) {
        emit editValueRejected(m_model->row(i.siblingAtColumn(0)).name);
    });
    connect(m_model, &VerticalGridModel::valueChanged, this, &VerticalGrid::valueChanged);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &VerticalGrid::rowsAdded);
    connect(m_model, &QAbstractItemModel::modelReset, this, &VerticalGrid::refreshRows);
    setHeaderHidden(true);
    // The tree view then takes one row's height for all, so no row may need to be taller than the
    // others.
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setIndentation(12);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    header()->setStretchLastSection(true);
    setColumnWidth(0, 200);
}

void VerticalGrid::setCaptionWidth(int width) { setColumnWidth(0, width); }

QWidget *VerticalGrid::activeEditor() const
{
    return state() == QAbstractItemView::EditingState ? m_delegate->currentEditor() : nullptr;
}

QString VerticalGrid::editorText() const
{
    QWidget *e = activeEditor();
    // An empty result means either no open editor or an empty one; activeEditor() tells them
    // apart.
    return e ? gridEditorText(e) : QString();
}

void VerticalGrid::mousePressEvent(QMouseEvent *event)
{
    // Ctrl+click follows the link of a hyperlink row.
    const QModelIndex i = indexAt(event->pos());
    if (i.isValid() && i.column() == 1 && (event->modifiers() & Qt::ControlModifier)
        && m_model->row(i).kind == VerticalGridRow::Kind::Editor
        && m_model->row(i).editorKind == GridEditorKind::Hyperlink) {
        // The link is the row's value, not its displayed text. Returning here skips the base
        // class, so the click neither moves the current row nor starts editing.
        openGridHyperlink(m_model->value(i).toString());
        return;
    }
    QTreeView::mousePressEvent(event);
}

int VerticalGrid::captionWidth() const { return columnWidth(0); }

void VerticalGrid::setImages(const QList<QIcon> &images)
{
    // The model sends no signal for new images, hence the explicit repaint.
    m_model->setImages(images);
    viewport()->update();
}

// With no current row the result is an invalid index.
QModelIndex VerticalGrid::focusedRow() const { return currentIndex().siblingAtColumn(0); }

bool VerticalGrid::focusRow(const QString &name)
{
    const QModelIndex i = m_model->findRow(name);
    if (!i.isValid())
        return false;
    // Every ancestor is opened, since a row inside a closed category could not be scrolled to.
    for (QModelIndex p = i.parent(); p.isValid(); p = p.parent())
        expand(p);
    // The value column becomes current because flags() makes only that column editable, so typing
    // can open the editor at once.
    setCurrentIndex(i.siblingAtColumn(1));
    scrollTo(i);
    return true;
}

void VerticalGrid::shapeRow(const QModelIndex &i)
{
    const VerticalGridRow &r = m_model->row(i);
    if (r.kind != VerticalGridRow::Kind::Category)
        return;
    setFirstColumnSpanned(i.row(), i.parent(), true);
    // This applies the row's own setting, so a later refreshRows() undoes any folding the user did
    // by hand.
    setExpanded(i, r.expanded);
}

void VerticalGrid::rowsAdded(const QModelIndex &parent, int first, int last)
{
    for (int r = first; r <= last; ++r)
        shapeRow(m_model->index(r, 0, parent));
    // A category opens when it gets its first row (an empty one has nothing to open).
    if (parent.isValid() && first == 0)
        shapeRow(parent);
}

void VerticalGrid::refreshRows()
{
    // QTreeView forgets spans and open branches on a model reset, so they have to be put back row
    // by row.
    for (const QModelIndex &i : m_model->allRows())
        shapeRow(i);
}
