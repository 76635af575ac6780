/*
 * Implements an editable tree with columns: a model that keeps column settings beside a tree of
 * nodes, and a view that shows it. Node storage, indexes and insert or remove notices come from
 * TreeNodeModel; this code adds the cell values, checks, images and payloads. Edits from the view
 * enter through setData, which passes them to setValue or setCheckState, the same methods a window
 * calls directly, so both paths emit the same signals. The delegate asks the model for editor
 * options per index, and each column insertion makes the view apply widths and visibility again.
 */
#include "tree_list.h"
#include "grid_format.h"
#include "grid_item_delegate.h"
#include <QHeaderView>
#include <limits>

TreeListModel::TreeListModel(QObject *parent) : TreeNodeModel(parent) {}

TreeListModel::~TreeListModel() = default;

int TreeListModel::addColumn(const TreeListColumn &column)
{
    const int at = int(m_columns.size());
    // The column must be in m_columns before endInsertColumns, because columnsInserted runs
    // TreeList::applyColumns, which reads the settings of the new column.
    beginInsertColumns(QModelIndex(), at, at);
    m_columns.push_back(column);
    endInsertColumns();
    return at;
}

// Names are matched exactly, including letter case; with duplicate names the first column wins,
// and -1 means none.
int TreeListModel::columnIndex(const QString &name) const
{
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].name == name)
            return int(i);
    return -1;
}

void TreeListModel::setCheckBoxes(bool on)
{
    // The reset keeps the nodes and their check states, but an attached tree view drops its
    // expansion and current index.
    beginResetModel();
    m_checkBoxes = on;
    endResetModel();
}

QModelIndex TreeListModel::addNode(const QModelIndex &parent, const QVariantList &values, const QVariant &data)
{
    // insertNodeAt clamps the row to the number of children, so under a parent with 3 children the
    // maximum int becomes row 3, the end.
    return insertNode(parent, std::numeric_limits<int>::max(), values, data);
}

QModelIndex TreeListModel::insertNode(const QModelIndex &parent, int row, const QVariantList &values, const QVariant &data)
{
    TreeListNode n;
    n.values = values;
    n.data = data;
    return insertNodeAt(parent, row, std::move(n));
}

// The node owns its children, so the whole subtree goes with it; plain indexes kept to any of
// those nodes must not be used afterwards.
bool TreeListModel::removeNode(const QModelIndex &node) { return removeNodeAt(node); }

void TreeListModel::clear() { removeAllNodes(); }

int TreeListModel::nodeCount() const
{
    int n = 0;
    forEachNode([&](const Node &) { ++n; });
    return n;
}

QVariant TreeListModel::value(const QModelIndex &node, int column) const
{
    // For an invalid index nodeOf returns the invisible root, so the check keeps the root's
    // payload from being read as a node's.
    if (!node.isValid())
        return {};
    return nodeOf(node)->payload.values.value(column);
}

// Stores a converted value and emits dataChanged for the cell, then valueChanged with the node's
// first-column index. Setting an equal value emits both again. It does not look at readOnly;
// setData does that for edits from the view.
bool TreeListModel::setValue(const QModelIndex &node, int column, const QVariant &value)
{
    if (!node.isValid() || column < 0 || column >= int(m_columns.size()))
        return false;
    QVariant v = value;
    const TreeListColumn &c = m_columns[size_t(column)];
    // Check columns skip conversion because checkedValue and uncheckedValue may be of any type. A
    // value that fails conversion returns false before the node is touched.
    if (c.editorKind != GridEditorKind::Check && c.type != FieldType::Unknown
        && !coerceToField(DataField{c.name, c.type, 0, false}, value, v))
        return false;
    Node *n = nodeOf(node);
    QVariantList &values = n->payload.values;
    // A node may hold fewer values than there are columns. Setting column 3 on a node with one
    // value appends empty ones until the size is 4, so index 3 exists.
    while (values.size() <= column)
        values.append(QVariant());
    values[column] = v;
    const QModelIndex idx = indexOf(n, column);
    emit dataChanged(idx, idx);
    emit valueChanged(indexOf(n), column);
    return true;
}

QVariant TreeListModel::nodeData(const QModelIndex &node) const
{
    return node.isValid() ? nodeOf(node)->payload.data : QVariant();
}

void TreeListModel::setNodeData(const QModelIndex &node, const QVariant &data)
{
    if (node.isValid())
        nodeOf(node)->payload.data = data;
}

Qt::CheckState TreeListModel::checkState(const QModelIndex &node) const
{
    return node.isValid() ? nodeOf(node)->payload.check : Qt::Unchecked;
}

void TreeListModel::setCheckState(const QModelIndex &node, Qt::CheckState state)
{
    if (!node.isValid())
        return;
    Node *n = nodeOf(node);
    // Setting the same state emits nothing, so a nodeCheckChanged handler that sets it again does
    // not loop. Parents and children keep their own states.
    if (n->payload.check == state)
        return;
    n->payload.check = state;
    const QModelIndex idx = indexOf(n);
    emit dataChanged(idx, idx, {Qt::CheckStateRole});
    emit nodeCheckChanged(idx);
}

void TreeListModel::setImageIndex(const QModelIndex &node, int image)
{
    if (!node.isValid())
        return;
    Node *n = nodeOf(node);
    n->payload.image = image;
    const QModelIndex idx = indexOf(n);
    emit dataChanged(idx, idx, {Qt::DecorationRole});
}

QModelIndex TreeListModel::findNode(int column, const QVariant &value) const
{
    // With no match findNodeWhere gives null, which indexOf turns into an invalid index.
    return indexOf(findNodeWhere([&](const Node &n) {
        const QVariant v = n.payload.values.value(column);
        return v == value
            || (v.typeId() == QMetaType::QString && value.typeId() == QMetaType::QString
                && v.toString().compare(value.toString(), Qt::CaseInsensitive) == 0);
    }));
}

QModelIndex TreeListModel::findNodeByData(const QVariant &data) const
{
    return indexOf(findNodeWhere([&](const Node &n) { return n.payload.data == data; }));
}

QList<QModelIndex> TreeListModel::checkedNodes() const
{
    QList<QModelIndex> out;
    forEachNode([&](const Node &n) {
        // Partially checked nodes are left out.
        if (n.payload.check == Qt::Checked)
            out << indexOf(&n);
    });
    return out;
}

GridEditorOptions TreeListModel::editorOptions(const QModelIndex &index) const
{
    GridEditorOptions s;
    if (!index.isValid() || index.column() >= int(m_columns.size()))
        return s;
    const TreeListColumn &c = m_columns[size_t(index.column())];
    s.editorKind = c.editorKind;
    s.type = c.type;
    s.pickItems = c.pickItems;
    s.buttonCount = c.buttonCount;
    s.checkedValue = c.checkedValue;
    s.uncheckedValue = c.uncheckedValue;
    s.readOnly = c.readOnly;
    s.password = c.password;
    return s;
}

void TreeListModel::updateColumn(int i, const std::function<void(TreeListColumn &)> &change)
{
    if (i < 0 || i >= int(m_columns.size()))
        return;
    // The change is made in place. A new width or visibility reaches the view only when
    // TreeList::applyColumns runs.
    change(m_columns[size_t(i)]);
    if (rowCount() > 0)
        emit dataChanged(index(0, i), index(rowCount() - 1, i));
}

int TreeListModel::columnCount(const QModelIndex &) const { return int(m_columns.size()); }

QVariant TreeListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const TreeListNode &n = nodeOf(index)->payload;
    const TreeListColumn &c = m_columns[size_t(index.column())];
    // QVariantList::value returns an empty QVariant past the end, so nodes with short value lists
    // need no special case.
    const QVariant v = n.values.value(index.column());
    switch (role) {
    case Qt::DisplayRole:
        // A check column shows only its box, so its raw value is not drawn as text beside it.
        if (c.editorKind == GridEditorKind::Check)
            return {};
        if (c.password)
            return maskedText(v);
        return formatValue(v, c.type, c.displayFormat);
    case Qt::EditRole: return v;
    case Qt::CheckStateRole:
        // The column's own box comes before the node's box: if column 0 is a check column, it
        // shows the cell value and not n.check. setData tests in the same order, so a click
        // changes what is shown.
        if (c.editorKind == GridEditorKind::Check)
            return isCheckedValue(editorOptions(index), v) ? Qt::Checked : Qt::Unchecked;
        if (index.column() == 0 && m_checkBoxes)
            return n.check;
        return {};
    case Qt::DecorationRole:
        // A negative image number means no icon.
        if (index.column() == 0 && n.image >= 0)
            return m_images.value(n.image);
        return {};
    case Qt::BackgroundRole: return c.color.isValid() ? QVariant(c.color) : QVariant();
    case NodeDataRole: return n.data;
    default: return {};
    }
}

bool TreeListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid())
        return false;
    const TreeListColumn &c = m_columns[size_t(index.column())];
    if (role == Qt::CheckStateRole) {
        // Qt::Checked is 2, so a partial state, 1, counts as off.
        const bool on = value.toInt() == Qt::Checked;
        if (c.editorKind == GridEditorKind::Check) {
            if (c.readOnly)
                return false;
            return setValue(index, index.column(), on ? c.checkedValue : c.uncheckedValue);
        }
        if (index.column() == 0 && m_checkBoxes) {
            setCheckState(index, on ? Qt::Checked : Qt::Unchecked);
            return true;
        }
        return false;
    }
    // flags lets a read-only button column open its editor, so this test is what keeps edited text
    // out of such a column.
    if (role != Qt::EditRole || c.readOnly)
        return false;
    return setValue(index, index.column(), value);
}

Qt::ItemFlags TreeListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const TreeListColumn &c = m_columns[size_t(index.column())];
    // Check columns are never ItemIsEditable; they change through CheckStateRole instead of an
    // editor.
    if (c.editorKind == GridEditorKind::Check) {
        if (!c.readOnly)
            f |= Qt::ItemIsUserCheckable;
    } else if (!c.readOnly || c.editorKind == GridEditorKind::Button) {
        f |= Qt::ItemIsEditable; // a read-only button column still chooses with its buttons
    }
    if (index.column() == 0 && m_checkBoxes)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant TreeListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= int(m_columns.size()))
        return {};
    return m_columns[size_t(section)].caption;
}

// ---------------------------------------------------------------- view

TreeList::TreeList(QWidget *parent) : QTreeView(parent)
{
    m_model = new TreeListModel(this);
    setModel(m_model);
    // The lambda reads the options from the model on each call, so settings altered by
    // updateColumn are seen without replacing the delegate.
    m_delegate = new GridItemDelegate([this](const QModelIndex &i) { return m_model->editorOptions(i); }, this);
    m_delegate->setGridLines(true);
    setItemDelegate(m_delegate);
    connect(m_delegate, &GridItemDelegate::buttonClicked, this, &TreeList::editButtonClicked);
    connect(m_delegate, &GridItemDelegate::valueRejected, this, &TreeList::editValueRejected);
    // Lets Qt take one row's height for all rows, which holds only while rows do not differ in
    // height.
    setUniformRowHeights(true);
    setAlternatingRowColors(false);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    header()->setStretchLastSection(true);
    connect(m_model, &QAbstractItemModel::columnsInserted, this, &TreeList::applyColumns);
}

// Runs over all columns, not just a new one, so adding a column also puts widths changed by the
// user back to the configured ones.
void TreeList::applyColumns()
{
    for (int c = 0; c < m_model->columnCountTotal(); ++c) {
        setColumnWidth(c, m_model->column(c).width);
        setColumnHidden(c, !m_model->column(c).visible);
    }
}

QModelIndex TreeList::focusedNode() const { return currentIndex().siblingAtColumn(0); }

void TreeList::setFocusedNode(const QModelIndex &node)
{
    if (!node.isValid())
        return;
    // Opens each ancestor up to the top level, so the node is not inside a collapsed branch when
    // it is scrolled to.
    for (QModelIndex p = node.parent(); p.isValid(); p = p.parent())
        expand(p);
    // Keeps the current column while moving between nodes; with no current index the column is -1,
    // and max makes it 0.
    setCurrentIndex(node.siblingAtColumn(std::max(0, currentIndex().column())));
    scrollTo(node);
}
