/*
 * Turns the flat rows of a source model into a cross table. Fields are placed in areas; a change
 * to them or to the source marks the result stale through invalidate(), and the next reader
 * recomputes it through ensure(). compute() sends the records that pass the filters down a tree of
 * row values and a tree of column values, and adds them up in cells keyed by a pair of tree nodes.
 * The trees are then sorted and flattened into lines, and cells, export and chart data are read by
 * line index. What the user opened or closed is kept by value path, so it outlives a recompute.
 */
#include "pivot_grid.h"
#include "veltra_error.h"
#include "grid_data_controller.h"
#include "grid_format.h"
#include "grid_source.h"
#include <QAbstractItemModel>
#include <algorithm>

namespace {

const QString kGrandTotal = QStringLiteral("Общий итог");
// Joins the key texts of a node's path. setFieldExpanded() counts it to learn the depth of a path,
// so a key text must not contain it.
const QChar kPathSep(0x1f);

// Unknown when the model gives no type for the column under this role.
FieldType sourceFieldType(const QAbstractItemModel *m, int column)
{
    const QVariant v = m->headerData(column, Qt::Horizontal, DataRole::FieldType);
    return v.isValid() ? FieldType(v.toInt()) : FieldType::Unknown;
}

bool isNull(const QVariant &v) { return !v.isValid() || v.isNull(); }

} // namespace

PivotGridModel::PivotGridModel(QObject *parent) : QObject(parent) {}

PivotGridModel::~PivotGridModel() = default;

// Any signal of the model that can alter a value, the set of rows or their order makes the whole
// result stale; nothing is updated in part.
void PivotGridModel::setSourceModel(QAbstractItemModel *model)
{
    // Disconnecting by handle needs no pointer to the old model, so it also works when that model
    // is already destroyed.
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_source = model;
    if (model) {
        const auto dirty = [this] { invalidate(); };
        m_connections << connect(model, &QAbstractItemModel::modelReset, this, dirty)
                      << connect(model, &QAbstractItemModel::layoutChanged, this, dirty)
                      << connect(model, &QAbstractItemModel::rowsInserted, this, dirty)
                      << connect(model, &QAbstractItemModel::rowsRemoved, this, dirty)
                      << connect(model, &QAbstractItemModel::dataChanged, this, dirty)
                      << connect(model, &QObject::destroyed, this, dirty);
    }
    invalidate();
}

// Callers index m_fields straight after this check, so they count on raiseError() not returning.
void PivotGridModel::checkField(int index) const
{
    if (index < 0 || index >= fieldCount())
        raiseError(QStringLiteral("PivotGridModel: field index %1 out of range (0..%2)")
                               .arg(index)
                               .arg(fieldCount() - 1));
}

// Returns the field's index, which stays its handle: moving or hiding a field changes its area
// data, not its place in m_fields.
int PivotGridModel::addField(const PivotField &field)
{
    PivotField f = field;
    if (f.caption.isEmpty())
        f.caption = f.fieldName;
    // Added outside all areas first, so that setFieldArea() can insert it among the others and
    // renumber them as for any move.
    f.area = PivotArea::None;
    m_fields.push_back(f);
    const int i = fieldCount() - 1;
    if (field.area != PivotArea::None)
        setFieldArea(i, field.area, field.areaIndex);
    invalidate();
    emit layoutChanged();
    return i;
}

const PivotField &PivotGridModel::field(int index) const
{
    checkField(index);
    return m_fields[index];
}

int PivotGridModel::indexOf(const QString &fieldName) const
{
    for (int i = 0; i < fieldCount(); ++i)
        if (m_fields[i].fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Gives field indexes in area order, not area positions. The sort is stable, so fields with equal
// areaIndex stay in the order they were added.
QList<int> PivotGridModel::areaFields(PivotArea area, bool visibleOnly) const
{
    QList<int> out;
    for (int i = 0; i < fieldCount(); ++i)
        if (m_fields[i].area == area && (!visibleOnly || m_fields[i].visible))
            out << i;
    std::stable_sort(out.begin(), out.end(),
                     [this](int a, int b) { return m_fields[a].areaIndex < m_fields[b].areaIndex; });
    return out;
}

// Closes the gaps in an area's numbering, for example 0, 2, 5 become 0, 1, 2. Hidden fields are
// numbered too, so they keep their place for when they are shown again.
void PivotGridModel::normaliseArea(PivotArea area)
{
    const QList<int> fields = areaFields(area, false);
    for (int k = 0; k < fields.size(); ++k)
        m_fields[fields[k]].areaIndex = k;
}

int PivotGridModel::groupOf(int field) const
{
    for (int g = 0; g < m_groups.size(); ++g)
        if (m_groups[g].fields.contains(field))
            return g;
    return -1;
}

// A field may belong to one group at most. The check runs over the whole list before the group is
// stored, so a refused group leaves nothing behind.
int PivotGridModel::addGroup(const PivotFieldGroup &group)
{
    for (int f : group.fields) {
        checkField(f);
        if (groupOf(f) >= 0)
            raiseError(QStringLiteral("PivotGridModel: field %1 is already in a group").arg(f));
    }
    // Stored before the move below, because setFieldArea() finds the fields to move together
    // through groupOf().
    m_groups << group;
    // The group stands where its first field stands, its fields in order.
    if (!group.fields.isEmpty()) {
        const PivotField &first = m_fields[group.fields.first()];
        setFieldArea(group.fields.first(), first.area, first.area == PivotArea::None ? -1 : first.areaIndex);
    }
    return m_groups.size() - 1;
}

// Moves a field, or its whole group when it has one. The position counts among the fields that
// stay: with X, Y, Z in an area, moving X to position 2 gives Y, Z, X. A negative or too large
// position means the end.
void PivotGridModel::setFieldArea(int index, PivotArea area, int position)
{
    checkField(index);
    const int g = groupOf(index);
    const QList<int> moving = g >= 0 ? m_groups[g].fields : QList<int>{index};
    // Noted before the loop below overwrites the areas; these are the areas that need renumbering.
    const QList<PivotArea> oldAreas = [&] {
        QList<PivotArea> a;
        for (int f : moving)
            a << m_fields[f].area;
        return a;
    }();
    // Take them out, then insert them in a row before `position` of the rest.
    for (int f : moving)
        m_fields[f].area = PivotArea::None;
    for (PivotArea a : oldAreas)
        if (a != PivotArea::None)
            normaliseArea(a);
    if (area != PivotArea::None) {
        QList<int> rest = areaFields(area, false);
        const int pos = position < 0 || position > rest.size() ? int(rest.size()) : position;
        for (int k = 0; k < moving.size(); ++k)
            rest.insert(pos + k, moving[k]);
        for (int f : moving)
            m_fields[f].area = area;
        for (int k = 0; k < rest.size(); ++k)
            m_fields[rest[k]].areaIndex = k;
    } else {
        for (int f : moving)
            m_fields[f].areaIndex = -1;
    }
    invalidate();
    emit layoutChanged();
}

void PivotGridModel::setFieldVisible(int index, bool visible)
{
    checkField(index);
    m_fields[index].visible = visible;
    invalidate();
    emit layoutChanged();
}

void PivotGridModel::setFieldCaption(int index, const QString &caption)
{
    checkField(index);
    m_fields[index].caption = caption;
    invalidate();
    emit layoutChanged();
}

void PivotGridModel::setFieldDisplayFormat(int index, const QString &format)
{
    checkField(index);
    m_fields[index].displayFormat = format;
    invalidate();
}

void PivotGridModel::setFieldSummary(int index, SummaryKind kind)
{
    checkField(index);
    m_fields[index].summary = kind;
    invalidate();
}

void PivotGridModel::setFieldSortOrder(int index, GridSortOrder order)
{
    checkField(index);
    m_fields[index].sortOrder = order;
    invalidate();
}

// Widths affect neither lines nor cells, so the computed result stays valid and just the layout
// signal goes out.
void PivotGridModel::setFieldWidth(int index, int width)
{
    checkField(index);
    m_fields[index].width = width;
    emit layoutChanged();
}

// Sets the default for the field's values and drops what setLineExpanded() stored for single
// values at that depth, in its own tree alone.
void PivotGridModel::setFieldExpanded(int index, bool expanded)
{
    checkField(index);
    m_fields[index].expanded = expanded;
    // Values of that field follow it again.
    const PivotArea a = m_fields[index].area;
    if (a == PivotArea::Row || a == PivotArea::Column) {
        // Depth counts from 1 and a path of depth n holds n - 1 separators, so the second row
        // field matches paths with one separator. A field missing from the list gets depth 0,
        // which no path matches.
        const int depth = areaFields(a).indexOf(index) + 1;
        Tree &t = a == PivotArea::Row ? m_rows : m_cols;
        for (auto it = t.overrides.begin(); it != t.overrides.end();)
            it = it.key().count(kPathSep) + 1 == depth ? t.overrides.erase(it) : std::next(it);
    }
    invalidate();
}

// The texts must be keys as fieldValues() returns them first in its pairs, not display texts;
// compute() compares them with keyText() of the record's value.
void PivotGridModel::setFieldExcluded(int index, const QSet<QString> &keyTexts)
{
    checkField(index);
    m_fields[index].excluded = keyTexts;
    invalidate();
}

// The distinct values of a field as pairs of key text and display text, in ascending order
// whatever the field's sort order. The filters are not applied, so values already excluded are
// still listed and can be let in again.
QList<QPair<QString, QString>> PivotGridModel::fieldValues(int index) const
{
    checkField(index);
    QList<QPair<QString, QString>> out;
    if (!m_source)
        return out;
    // Needed before reading rows: compute() fetches a lazy source to its end and fills m_types.
    const_cast<PivotGridModel *>(this)->ensure();
    const int col = gridSourceColumn(m_source, m_fields[index].fieldName);
    if (col < 0)
        return out;
    const FieldType type = m_types.value(index);
    QList<QVariant> values;
    QSet<QString> seen;
    for (int r = 0; r < m_source->rowCount(); ++r) {
        const QVariant v = GridDataController::typedValue(m_source->data(m_source->index(r, col), Qt::EditRole), type);
        const QString key = GridDataController::keyText(v);
        if (!seen.contains(key)) {
            seen.insert(key);
            values << v;
        }
    }
    std::stable_sort(values.begin(), values.end(), [type](const QVariant &a, const QVariant &b) {
        return GridDataController::compareValues(a, b, type) < 0;
    });
    for (const QVariant &v : values)
        out << qMakePair(GridDataController::keyText(v), formatValue(v, type, m_fields[index].displayFormat));
    return out;
}

void PivotGridModel::setShowRowTotals(bool on) { m_rowTotals = on; invalidate(); }
void PivotGridModel::setShowColumnTotals(bool on) { m_columnTotals = on; invalidate(); }
void PivotGridModel::setShowRowGrandTotals(bool on) { m_rowGrand = on; invalidate(); }
void PivotGridModel::setShowColumnGrandTotals(bool on) { m_columnGrand = on; invalidate(); }

// Holds back changed() and the recompute until the matching endUpdate(); calls may nest.
// layoutChanged() is not held back.
void PivotGridModel::beginUpdate() { ++m_updateDepth; }

void PivotGridModel::endUpdate()
{
    // The outermost end sends one changed() if anything was marked meanwhile. A call without a
    // matching beginUpdate() does nothing.
    if (m_updateDepth > 0 && --m_updateDepth == 0 && m_dirtyInUpdate) {
        m_dirtyInUpdate = false;
        invalidate();
    }
}

// Recomputes at once, even inside an open update, and sends no changed() of its own.
void PivotGridModel::refresh()
{
    m_valid = false;
    compute();
}

// Marks the result stale without computing it, so a row of changes costs no work until someone
// reads. Inside an update m_valid is left alone: a result that was valid goes on being served
// until endUpdate().
void PivotGridModel::invalidate()
{
    if (m_updateDepth > 0) {
        m_dirtyInUpdate = true;
        return;
    }
    m_valid = false;
    emit changed();
}

void PivotGridModel::ensure() const
{
    if (!m_valid)
        const_cast<PivotGridModel *>(this)->compute();
}

// The list is the cached one and is replaced by the next compute(); line indexes taken from it
// have no meaning after that.
const QList<PivotGridModel::Line> &PivotGridModel::rowLines() const
{
    ensure();
    return m_rowLines;
}

const QList<PivotGridModel::Line> &PivotGridModel::columnLines() const
{
    ensure();
    return m_colLines;
}

// Finds the parent's child with this key, or adds it. Nodes are the same value when their key
// texts match; value, text and seen come from the first record that had it.
int PivotGridModel::childOf(Tree &t, int parent, const QVariant &value, const QString &key, const QString &text,
                            int seen)
{
    const auto it = t.nodes[parent].byKey.constFind(key);
    if (it != t.nodes[parent].byKey.constEnd())
        return it.value();
    Node n;
    n.parent = parent;
    n.level = t.nodes[parent].level + 1;
    n.value = value;
    n.key = key;
    n.text = text;
    n.seen = seen;
    t.nodes.push_back(std::move(n));
    const int id = int(t.nodes.size()) - 1;
    // The parent is looked up again by id, since adding a node may have moved the others in
    // memory.
    t.nodes[parent].children.push_back(id);
    t.nodes[parent].byKey.insert(key, id);
    return id;
}

// Orders just the lists of children. Node ids stay as they are, because the cells are keyed by
// them.
void PivotGridModel::sortTree(Tree &t, const QList<int> &fields)
{
    for (Node &n : t.nodes) {
        if (n.children.empty() || n.level >= fields.size())
            continue;
        // The root has level 0 and its children hold values of fields[0], so a node's own level is
        // the index of its children's field.
        const PivotField &f = m_fields[fields[n.level]];
        const FieldType type = m_types.value(fields[n.level]);
        std::stable_sort(n.children.begin(), n.children.end(), [&](int a, int b) {
            if (f.sortOrder == GridSortOrder::None)
                return t.nodes[a].seen < t.nodes[b].seen;
            const int c = GridDataController::compareValues(t.nodes[a].value, t.nodes[b].value, type);
            return f.sortOrder == GridSortOrder::Descending ? c > 0 : c < 0;
        });
    }
}

// Names a node by the keys from the first field down to it; the root gives an empty path. Ids
// would not do for the overrides, as compute() hands them out anew.
QString PivotGridModel::nodePath(const Tree &t, int node) const
{
    QStringList keys;
    for (int n = node; n > 0; n = t.nodes[n].parent)
        keys.prepend(t.nodes[n].key);
    return keys.join(kPathSep);
}

// A choice made for this very value wins over the field's default. A node of level n holds a value
// of fields[n - 1].
bool PivotGridModel::nodeExpanded(const Tree &t, const QList<int> &fields, int node) const
{
    const Node &n = t.nodes[node];
    if (n.level == 0)
        return true;
    if (n.level >= fields.size())
        return false; // the last field's values open onto nothing
    const auto it = t.overrides.constFind(nodePath(t, node));
    return it != t.overrides.constEnd() ? it.value() : m_fields[fields[n.level - 1]].expanded;
}

// The texts run from the first field down to the node, so a total of B under A reads A, then B
// with the total's suffix. A grand total has its label as sole text and no values, since the walk
// stops at the root.
PivotGridModel::Line PivotGridModel::makeLine(const Tree &t, int node, Line::Kind kind) const
{
    Line l;
    l.kind = kind;
    l.node = node;
    l.level = t.nodes[node].level;
    for (int n = node; n > 0; n = t.nodes[n].parent) {
        l.texts.prepend(t.nodes[n].text);
        l.values.prepend(t.nodes[n].value);
    }
    if (kind == Line::Total && !l.texts.isEmpty())
        l.texts.last() = totalText(l.texts.last());
    if (kind == Line::GrandTotal)
        l.texts = QStringList{kGrandTotal};
    return l;
}

// Walks the tree depth first. A closed value gives one Value line that stands for all below it; an
// open one gives the lines of its children, then its total. With A open over x and y, and B
// closed, the lines are A/x, A/y, total of A, B. Without totals an open value has no line of its
// own.
void PivotGridModel::appendLines(const Tree &t, const QList<int> &fields, int node, bool totals,
                                 QList<Line> &out) const
{
    for (int c : t.nodes[node].children) {
        const bool canOpen = t.nodes[c].level < fields.size();
        const bool open = canOpen && nodeExpanded(t, fields, c);
        if (open) {
            appendLines(t, fields, c, totals, out);
            if (totals) {
                Line l = makeLine(t, c, Line::Total);
                l.expandable = true;
                l.expanded = true;
                out << l;
            }
        } else {
            Line l = makeLine(t, c, Line::Value);
            l.expandable = canOpen;
            out << l;
        }
    }
}

// The result has at least one line. Without fields, or when no record passed, the grand total is
// added even if it is switched off, so the other axis still has something to cross.
QList<PivotGridModel::Line> PivotGridModel::flatten(const Tree &t, const QList<int> &fields, bool totals,
                                                    bool grand) const
{
    QList<Line> out;
    if (fields.isEmpty()) {
        out << makeLine(t, 0, Line::GrandTotal);
        return out;
    }
    appendLines(t, fields, 0, totals, out);
    if (grand || out.isEmpty())
        out << makeLine(t, 0, Line::GrandTotal);
    return out;
}

void PivotGridModel::compute()
{
    m_valid = true;
    // Starts again from a bare root, node 0, in both trees. The overrides are left alone, so
    // opened and closed values survive the recompute.
    m_rows.nodes.assign(1, Node{});
    m_cols.nodes.assign(1, Node{});
    m_cells.clear();
    m_records = 0;
    m_rowFields = areaFields(PivotArea::Row);
    m_colFields = areaFields(PivotArea::Column);
    m_dataFields = areaFields(PivotArea::Data);
    m_types.clear();
    // Runs parallel to m_fields, like m_types. -1 marks a field the source has no column for; its
    // values then read as null.
    QList<int> sourceCols;
    for (int i = 0; i < fieldCount(); ++i) {
        m_types << FieldType::Unknown;
        sourceCols << -1;
    }
    if (m_source) {
        // Totals cover every record: a lazy source is read to its end.
        while (m_source->canFetchMore(QModelIndex())) {
            // Ends the loop when a fetch brings no rows, as a source that still claims to have
            // more would otherwise keep it running forever.
            const int before = m_source->rowCount();
            m_source->fetchMore(QModelIndex());
            if (m_source->rowCount() == before)
                break;
        }
        for (int i = 0; i < fieldCount(); ++i) {
            sourceCols[i] = gridSourceColumn(m_source, m_fields[i].fieldName);
            if (sourceCols[i] >= 0)
                m_types[i] = sourceFieldType(m_source, sourceCols[i]);
        }
        // A field filters from any area, shown or hidden, but not while it is outside all areas.
        QList<int> filters;
        for (int i = 0; i < fieldCount(); ++i)
            if (m_fields[i].area != PivotArea::None && !m_fields[i].excluded.isEmpty() && sourceCols[i] >= 0)
                filters << i;
        const int nData = m_dataFields.size();
        auto value = [&](int r, int f) {
            if (sourceCols[f] < 0)
                return QVariant();
            return GridDataController::typedValue(m_source->data(m_source->index(r, sourceCols[f]), Qt::EditRole),
                                                  m_types[f]);
        };
        std::vector<int> rowPath, colPath;
        std::vector<QVariant> dv(nData);
        const int rows = m_source->rowCount();
        for (int r = 0; r < rows; ++r) {
            bool pass = true;
            for (int f : std::as_const(filters))
                if (m_fields[f].excluded.contains(GridDataController::keyText(value(r, f)))) {
                    pass = false;
                    break;
                }
            if (!pass)
                continue;
            ++m_records;
            // Leaves in path the root followed by one node per field, adding nodes that do not
            // exist yet. Values are formatted here, so a changed display format needs a recompute.
            auto walk = [&](Tree &t, const QList<int> &fields, std::vector<int> &path) {
                path.assign(1, 0);
                int n = 0;
                for (int f : fields) {
                    const QVariant v = value(r, f);
                    n = childOf(t, n, v, GridDataController::keyText(v),
                                formatValue(v, m_types[f], m_fields[f].displayFormat), r);
                    path.push_back(n);
                }
            };
            walk(m_rows, m_rowFields, rowPath);
            walk(m_cols, m_colFields, colPath);
            for (int d = 0; d < nData; ++d)
                dv[d] = value(r, m_dataFields[d]);
            // The record is added at each pair of a row node and a column node on its paths. With
            // two row fields and one column field that is 3 x 2 = 6 cells, from the grand total to
            // the innermost one. Totals thus come from the records themselves, so averages, minima
            // and maxima are right for them too, and opening a value needs no other sums.
            for (int rn : rowPath)
                for (int cn : colPath) {
                    // The row node goes into the upper 32 bits and the column node into the lower
                    // ones; cellValue() must build the key the same way.
                    std::vector<Acc> &acc = m_cells[(quint64(rn) << 32) | quint32(cn)];
                    if (acc.empty())
                        acc.resize(nData);
                    for (int d = 0; d < nData; ++d) {
                        Acc &a = acc[d];
                        // count takes in records with a null value, numbers does not: 10, null, 20
                        // give count 3, numbers 2 and sum 30, hence an average of 15.
                        ++a.count;
                        const QVariant &v = dv[d];
                        if (isNull(v))
                            continue;
                        ++a.numbers;
                        bool ok = false;
                        const double x = v.toDouble(&ok);
                        if (ok)
                            a.sum += x;
                        const FieldType t = m_types[m_dataFields[d]];
                        // A null minimum or maximum means that no value has been taken yet.
                        if (isNull(a.min) || GridDataController::compareValues(v, a.min, t) < 0)
                            a.min = v;
                        if (isNull(a.max) || GridDataController::compareValues(v, a.max, t) > 0)
                            a.max = v;
                    }
                }
        }
    }
    // Sorting has to come before flattening, because the lines follow the order of the children.
    sortTree(m_rows, m_rowFields);
    sortTree(m_cols, m_colFields);
    m_rowLines = flatten(m_rows, m_rowFields, m_rowTotals, m_rowGrand);
    m_colLines = flatten(m_cols, m_colFields, m_columnTotals, m_columnGrand);
}

int PivotGridModel::recordCount() const
{
    ensure();
    return m_records;
}

// dataField is a position among the data fields, not a field index. The result is null, not 0, for
// an index out of range, for a crossing no record fell into, and for a sum or average with no
// non-null value.
QVariant PivotGridModel::cellValue(int rowLine, int columnLine, int dataField) const
{
    ensure();
    if (rowLine < 0 || rowLine >= m_rowLines.size() || columnLine < 0 || columnLine >= m_colLines.size()
        || dataField < 0 || dataField >= m_dataFields.size())
        return QVariant();
    const auto it = m_cells.find((quint64(m_rowLines[rowLine].node) << 32) | quint32(m_colLines[columnLine].node));
    if (it == m_cells.end())
        return QVariant();
    const Acc &a = it->second[dataField];
    switch (m_fields[m_dataFields[dataField]].summary) {
    case SummaryKind::Count: return a.count;
    case SummaryKind::Min: return a.min;
    case SummaryKind::Max: return a.max;
    case SummaryKind::Average: return a.numbers ? QVariant(a.sum / double(a.numbers)) : QVariant();
    case SummaryKind::None:
    case SummaryKind::Sum: return a.numbers ? QVariant(a.sum) : QVariant();
    }
    return QVariant();
}

// The null check comes first for a second reason: it turns away a dataField out of range before
// m_dataFields is indexed with it.
QString PivotGridModel::cellText(int rowLine, int columnLine, int dataField) const
{
    const QVariant v = cellValue(rowLine, columnLine, dataField);
    if (isNull(v))
        return QString();
    const int f = m_dataFields[dataField];
    const SummaryKind k = m_fields[f].summary;
    if (k == SummaryKind::Count)
        return QString::number(v.toLongLong());
    FieldType t = m_types.value(f);
    // An average of integers can have a fraction, 1 and 2 giving 1.5, so it is formatted as Float.
    // Minimum and maximum keep the field's type, so a date still shows as a date.
    if (k == SummaryKind::Average || ((k == SummaryKind::Sum || k == SummaryKind::None) && !isNumericField(t)))
        t = FieldType::Float;
    return formatValue(v, t, m_fields[f].displayFormat);
}

// A negative level means the line's own. A line can also answer for the values above it: with
// three fields, a line of level 3 accepts levels 1 and 2, but not 3, as the last field has nothing
// below it. True for open and closed values alike.
bool PivotGridModel::isLineExpandable(Qt::Orientation orientation, int line, int level) const
{
    ensure();
    const QList<Line> &lines = orientation == Qt::Vertical ? m_rowLines : m_colLines;
    const QList<int> &fields = orientation == Qt::Vertical ? m_rowFields : m_colFields;
    if (line < 0 || line >= lines.size() || lines[line].kind == Line::GrandTotal)
        return false;
    const int l = level < 0 ? lines[line].level : level;
    return l >= 1 && l <= lines[line].level && l < fields.size();
}

void PivotGridModel::setLineExpanded(Qt::Orientation orientation, int line, bool expanded, int level)
{
    if (!isLineExpandable(orientation, line, level))
        return;
    const QList<Line> &lines = orientation == Qt::Vertical ? m_rowLines : m_colLines;
    Tree &t = orientation == Qt::Vertical ? m_rows : m_cols;
    int node = lines[line].node;
    const int l = level < 0 ? lines[line].level : level;
    // Climbs from the line's node to the value at the wanted level, so that A can be closed from
    // the line A/x.
    while (node > 0 && t.nodes[node].level > l)
        node = t.nodes[node].parent;
    t.overrides.insert(nodePath(t, node), expanded);
    invalidate();
}

// Clearing the overrides as a whole also removes paths of depths the present fields no longer
// reach, which setFieldExpanded() would leave.
void PivotGridModel::expandAll()
{
    beginUpdate();
    m_rows.overrides.clear();
    m_cols.overrides.clear();
    for (int f : areaFields(PivotArea::Row) + areaFields(PivotArea::Column))
        setFieldExpanded(f, true);
    endUpdate();
    // Without row and column fields nothing marked the update as dirty, so endUpdate() stays
    // silent; this call sends changed() in that case too.
    invalidate();
}

// Leaves the values of the first row and column field as closed lines, since the root itself
// cannot be closed.
void PivotGridModel::collapseAll()
{
    beginUpdate();
    m_rows.overrides.clear();
    m_cols.overrides.clear();
    for (int f : areaFields(PivotArea::Row) + areaFields(PivotArea::Column))
        setFieldExpanded(f, false);
    endUpdate();
    invalidate();
}

QString PivotGridModel::totalText(const QString &valueText) { return valueText + QStringLiteral(" Итог"); }

GridExportTable PivotGridModel::exportTable(const QString &title) const
{
    ensure();
    GridExportTable t;
    t.title = title;
    const int nRowFields = m_rowFields.size();
    const int nData = m_dataFields.size();
    for (int f : m_rowFields) {
        GridExportTable::Column c;
        c.name = m_fields[f].fieldName;
        c.caption = m_fields[f].caption;
        // These columns hold the formatted texts of the values, so they are strings whatever the
        // field's type.
        c.type = FieldType::String;
        c.width = m_fields[f].width > 0 ? m_fields[f].width : 120;
        t.columns << c;
    }
    for (const Line &cl : m_colLines)
        for (int d = 0; d < nData; ++d) {
            const PivotField &df = m_fields[m_dataFields[d]];
            GridExportTable::Column c;
            QStringList parts = cl.texts;
            if (nData > 1 || parts.isEmpty())
                parts << df.caption;
            c.caption = parts.join(QStringLiteral(" / "));
            c.name = df.fieldName;
            c.alignment = Qt::AlignRight;
            c.type = df.summary == SummaryKind::Count ? FieldType::Integer
                     : df.summary == SummaryKind::Average ? FieldType::Float
                                                          : m_types.value(m_dataFields[d]);
            // Sums of a field that is not numeric are still numbers, while its minimum and maximum
            // keep its own type.
            if (!isNumericField(c.type) && df.summary != SummaryKind::Min && df.summary != SummaryKind::Max)
                c.type = FieldType::Float;
            c.displayFormat = df.displayFormat;
            c.width = df.width > 0 ? df.width : 100;
            t.columns << c;
        }
    for (int r = 0; r < m_rowLines.size(); ++r) {
        const Line &rl = m_rowLines[r];
        GridExportTable::Row row;
        row.kind = rl.kind == Line::Value   ? GridExportTable::RowKind::Data
                   : rl.kind == Line::Total ? GridExportTable::RowKind::GroupFooter
                                            : GridExportTable::RowKind::Footer;
        // Export levels start at 0, line levels at 1; the grand total, with level 0, is held at 0.
        row.level = std::max(0, rl.level - 1);
        for (int k = 0; k < nRowFields; ++k) {
            // A line has texts down to its own level, so a closed value leaves the columns of the
            // deeper fields empty.
            const QString text = rl.texts.value(k);
            row.texts << text;
            row.values << (text.isEmpty() ? QVariant() : QVariant(text));
        }
        for (int c = 0; c < m_colLines.size(); ++c)
            for (int d = 0; d < nData; ++d) {
                row.texts << cellText(r, c, d);
                row.values << cellValue(r, c, d);
            }
        t.rows << row;
    }
    return t;
}

// Takes Value lines and leaves totals out, as their bars would repeat the bars they sum up. An
// area without fields has just its grand total line, which is then used. If there are row fields
// but no record passed, categories stays empty.
PivotGridModel::ChartData PivotGridModel::chartData() const
{
    ensure();
    ChartData out;
    QList<int> rows, cols;
    for (int r = 0; r < m_rowLines.size(); ++r)
        if (m_rowLines[r].kind == Line::Value || m_rowFields.isEmpty()) {
            rows << r;
            out.categories << m_rowLines[r].texts.join(QStringLiteral(" / "));
        }
    for (int c = 0; c < m_colLines.size(); ++c)
        if (m_colLines[c].kind == Line::Value || m_colFields.isEmpty())
            cols << c;
    for (int c : std::as_const(cols))
        for (int d = 0; d < m_dataFields.size(); ++d) {
            ChartSeries s;
            QStringList parts = m_colLines[c].texts;
            if (m_dataFields.size() > 1 || m_colFields.isEmpty())
                parts << m_fields[m_dataFields[d]].caption;
            s.name = parts.join(QStringLiteral(" / "));
            // An empty cell becomes 0, so each series keeps one value per category and the bars
            // stay under the right one.
            for (int r : std::as_const(rows))
                s.values << cellValue(r, c, d).toDouble();
            out.series << s;
        }
    return out;
}
