#include "grid_data_controller.h"
#include "grid_format.h"
#include "grid_source.h"
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

struct GridDataController::CompiledCondition
{
    int column = -1;     // grid column, to group the "or" alternatives
    int srcCol = -1;
    FieldType type = FieldType::Unknown;
    FilterOperator op = FilterOperator::Equal;
    Key key;
    QRegularExpression re;
};

namespace {
const QChar kPathSep(0x1F);

// More rows than this in one signal, and more than an eighth of the rows
// shown, are taken up by one rebuild rather than row by row.
constexpr int kRowByRowLimit = 64;

QRegularExpression likePattern(const QString &pattern)
{
    QString rx;
    rx.reserve(pattern.size() * 2);
    for (QChar c : pattern) {
        if (c == QLatin1Char('%') || c == QLatin1Char('*'))
            rx += QStringLiteral(".*");
        else if (c == QLatin1Char('_'))
            rx += QLatin1Char('.');
        else
            rx += QRegularExpression::escape(QString(c));
    }
    return QRegularExpression(QStringLiteral("\\A(?:") + rx + QStringLiteral(")\\z"),
                              QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
}

// A group's part of its path: its key, so that groups whose values read
// alike (null and an empty text) keep apart, and equal keys meet.
QString keyPathPart(quint8 kind, double num, qint64 whole, const QString &str)
{
    switch (kind) {
    case 0: return QStringLiteral("~");
    case 2: return QLatin1Char('T') + str;
    case 3: return QLatin1Char('N') + QString::number(whole);
    default:
        if (num == std::floor(num) && std::fabs(num) < 9.0e15)
            return QLatin1Char('N') + QString::number(qint64(num));
        return QLatin1Char('N') + QString::number(num, 'g', 17);
    }
}

bool isBlank(const QVariant &v)
{
    return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}
} // namespace

GridDataController::GridDataController(QObject *parent) : QAbstractTableModel(parent) {}

GridDataController::~GridDataController()
{
    for (const auto &c : m_sourceConnections)
        disconnect(c);
}

void GridDataController::setColumns(GridColumnSet *columns)
{
    if (m_columns)
        disconnect(m_columns, nullptr, this, nullptr);
    m_columns = columns;
    if (m_columns) {
        connect(m_columns, &GridColumnSet::dataSettingsChanged, this, &GridDataController::onSettingsChanged);
        connect(m_columns, &GridColumnSet::appearanceChanged, this, &GridDataController::onAppearanceChanged);
    }
    rebuild();
}

void GridDataController::setSourceModel(QAbstractItemModel *model)
{
    for (const auto &c : m_sourceConnections)
        disconnect(c);
    m_sourceConnections.clear();
    m_source = model;
    m_selection.clear();
    m_selected.clear();
    m_focusSource = -1;
    m_focusPath.clear();
    m_focused = -1;
    m_delegatedKeys.clear();
    m_delegated = false;
    if (model) {
        m_sourceConnections << connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &GridDataController::onSourceAboutToBeReset)
                            << connect(model, &QAbstractItemModel::modelReset, this, &GridDataController::onSourceReset)
                            << connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, &GridDataController::onSourceAboutToBeReset)
                            << connect(model, &QAbstractItemModel::layoutChanged, this, &GridDataController::onSourceReset)
                            << connect(model, &QAbstractItemModel::rowsMoved, this, &GridDataController::onSourceReset)
                            << connect(model, &QAbstractItemModel::headerDataChanged, this, [this] { rebuild(); })
                            << connect(model, &QAbstractItemModel::dataChanged, this, &GridDataController::onSourceDataChanged)
                            << connect(model, &QAbstractItemModel::rowsInserted, this, &GridDataController::onSourceRowsInserted)
                            << connect(model, &QAbstractItemModel::rowsRemoved, this, &GridDataController::onSourceRowsRemoved)
                            << connect(model, &QAbstractItemModel::columnsInserted, this, [this] { rebuild(); })
                            << connect(model, &QAbstractItemModel::columnsRemoved, this, [this] { rebuild(); })
                            << connect(model, &QObject::destroyed, this, [this] { setSourceModel(nullptr); });
#ifndef QT_NO_DEBUG
        // A model that declares no field types gets guessed keys: say so while developing.
        for (const QString &problem : checkGridSource(model, QString(), 20))
            qWarning("GridDataController: the source model breaks the contract: %s", qPrintable(problem));
#endif
    }
    rebuild();
}

void GridDataController::setSortHandler(SortHandler handler)
{
    m_sortHandler = std::move(handler);
    m_delegatedKeys.clear();
    m_delegated = false;
    rebuild();
}

void GridDataController::setRowFilter(RowFilter filter)
{
    m_rowFilter = std::move(filter);
    rebuild();
}

QString GridDataController::orderByText(const QList<SortKey> &keys)
{
    QStringList parts;
    for (const SortKey &k : keys)
        parts << (k.order == GridSortOrder::Descending ? k.field + QStringLiteral(" DESC") : k.field);
    return parts.join(QStringLiteral(", "));
}

void GridDataController::beginUpdate() { ++m_updateDepth; }

void GridDataController::endUpdate()
{
    if (m_updateDepth > 0 && --m_updateDepth == 0 && m_dirty)
        rebuild();
}

void GridDataController::refresh() { rebuild(); }

// ---------------------------------------------------------------- lazy models

bool GridDataController::canFetchMore() const { return m_source && m_source->canFetchMore(QModelIndex()); }

void GridDataController::fetchMore()
{
    if (canFetchMore())
        m_source->fetchMore(QModelIndex()); // its rows come in through rowsInserted
}

void GridDataController::fetchAll()
{
    if (!canFetchMore())
        return;
    fetchAllQuietly();
    rebuild();
}

void GridDataController::fetchAllQuietly()
{
    // The batches are read by the rebuild that follows, not row by row.
    m_fetching = true;
    while (m_source && m_source->canFetchMore(QModelIndex()))
        m_source->fetchMore(QModelIndex());
    m_fetching = false;
}

bool GridDataController::needsAllRows() const
{
    if (!m_columns)
        return false;
    if (m_rowFilter || !m_columns->footerItems().isEmpty())
        return true;
    if (m_columns->filterActive() && !m_columns->filter().isEmpty())
        return true;
    if (!m_columns->groupedColumns().isEmpty())
        return true;
    return !m_delegated && !m_columns->sortedColumns().isEmpty();
}

// ---------------------------------------------------------------- source events

void GridDataController::setKeyField(const QString &field) { m_keyField = field; }

QString GridDataController::keyText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return QString::number(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (d == std::floor(d) && std::fabs(d) < 9.0e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 17);
    }
    default:
        return v.toString();
    }
}

QVariant GridDataController::keyOfSource(int sourceRow) const
{
    const int kc = sourceColumnOfField(m_keyField);
    if (kc < 0 || sourceRow < 0 || !m_source || sourceRow >= m_source->rowCount())
        return {};
    return fetch(sourceRow, kc);
}

void GridDataController::onSourceAboutToBeReset()
{
    // The records, by key, so that they are found again afterwards.
    m_keysSaved = false;
    if (!m_source || sourceColumnOfField(m_keyField) < 0 || m_updateDepth > 0)
        return;
    m_savedSelection.clear();
    for (int s : std::as_const(m_selection))
        m_savedSelection << keyText(keyOfSource(s));
    m_savedFocus = m_focusSource >= 0 ? keyText(keyOfSource(m_focusSource)) : QString();
    m_keysSaved = true;
}

void GridDataController::onSourceReset()
{
    const bool hadSelection = !m_selection.isEmpty();
    m_selection.clear();
    m_selected.clear();
    m_focusSource = -1;
    if (!m_keysSaved) {
        m_focusPath.clear();
        rebuild();
        if (hadSelection)
            emit selectionChanged();
        return;
    }
    m_keysSaved = false;
    const QString focusPath = m_focusPath;
    m_focusPath.clear();
    QHash<QString, int> rows;
    const int kc = sourceColumnOfField(m_keyField);
    if (kc >= 0 && (!m_savedSelection.isEmpty() || !m_savedFocus.isEmpty()))
        for (int r = 0; r < m_source->rowCount(); ++r)
            rows.insert(keyText(fetch(r, kc)), r);
    for (const QString &k : std::as_const(m_savedSelection)) {
        const int r = rows.value(k, -1);
        if (r >= 0 && !m_selected.contains(r)) {
            m_selection << r;
            m_selected.insert(r);
        }
    }
    m_focusSource = m_savedFocus.isEmpty() ? -1 : rows.value(m_savedFocus, -1);
    if (m_focusSource < 0)
        m_focusPath = focusPath; // a focused group row stays, when it is still there
    rebuild();
    if (hadSelection || !m_selection.isEmpty())
        emit selectionChanged();
}

int GridDataController::findSourceRow(const QString &fields, const QVariant &value, bool caseInsensitive, bool partial)
{
    if (!m_source)
        return -1;
    const QStringList names = fields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QVariantList values;
    if (names.size() > 1 && value.canConvert<QVariantList>() && value.typeId() != QMetaType::QString)
        values = value.toList();
    else
        values << value;
    std::vector<int> cols;
    std::vector<FieldType> types;
    for (const QString &n : names) {
        const int sc = sourceColumnOfField(n.trimmed());
        if (sc < 0)
            return -1;
        cols.push_back(sc);
        const QVariant t = m_source->headerData(sc, Qt::Horizontal, DataRole::FieldType);
        types.push_back(t.isValid() ? FieldType(t.toInt()) : FieldType::Unknown);
    }
    if (cols.empty() || int(values.size()) < int(cols.size()))
        return -1;
    const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    auto matches = [&](int r) {
        for (size_t i = 0; i < cols.size(); ++i) {
            const QVariant v = fetch(r, cols[i]);
            const QVariant want = values.at(int(i));
            const FieldType t = types[i] == FieldType::Unknown ? fieldTypeOf(v.metaType()) : types[i];
            if (isTextField(t) || t == FieldType::Unknown) {
                const QString a = v.toString(), b = want.toString();
                if (partial ? !a.startsWith(b, cs) : a.compare(b, cs) != 0)
                    return false;
            } else if (compareKeys(makeKey(v, t), makeKey(want, t)) != 0) {
                return false;
            }
        }
        return true;
    };
    int r = 0;
    for (;;) {
        for (; r < m_source->rowCount(); ++r)
            if (matches(r))
                return r;
        if (!m_source->canFetchMore(QModelIndex()))
            return -1;
        m_source->fetchMore(QModelIndex());
    }
}

bool GridDataController::bigBatch(int rows) const
{
    return rows > kRowByRowLimit && rows * 8 > int(m_order.size());
}

void GridDataController::onSourceDataChanged(const QModelIndex &tl, const QModelIndex &br)
{
    if (!m_columns || tl.parent().isValid())
        return;
    if (m_updateDepth > 0 || m_boundColumns != m_columns->count()) {
        m_dirty = true;
        if (m_updateDepth == 0)
            rebuild();
        return;
    }
    const int c0 = tl.column(), c1 = br.column();
    auto touched = [&](int srcCol) { return srcCol >= c0 && srcCol <= c1; };
    // A fixed row condition may read any column.
    bool keys = bool(m_rowFilter);
    for (int sc : m_keySrc)
        keys = keys || touched(sc);
    for (const CompiledCondition &c : m_conds)
        keys = keys || touched(c.srcCol);
    const int last = std::min(br.row(), int(m_posOfSource.size()) - 1);
    if (keys) {
        if (bigBatch(last - tl.row() + 1)) {
            rebuild();
            return;
        }
        for (int r = tl.row(); r <= last; ++r)
            moveSourceRow(r);
        restoreFocus();
        summariesDirty();
        return;
    }
    summariesDirty();
    // The changed rows and every group row (their summaries may have moved).
    for (int r = tl.row(); r <= last; ++r) {
        const int pos = m_posOfSource[r];
        const int vr = pos >= 0 ? m_visOfPos[pos] : -1;
        if (vr >= 0)
            emit dataChanged(index(vr, 0), index(vr, columnCount() - 1));
    }
    if (!m_nodes.empty() && !m_vis.empty())
        emit dataChanged(index(0, 0), index(int(m_vis.size()) - 1, columnCount() - 1), {Qt::DisplayRole});
}

void GridDataController::onSourceRowsInserted(const QModelIndex &parent, int first, int last)
{
    if (parent.isValid() || m_fetching)
        return;
    const int n = last - first + 1;
    bool changed = false;
    for (int &s : m_selection)
        if (s >= first) {
            s += n;
            changed = true;
        }
    if (changed)
        m_selected = QSet<int>(m_selection.begin(), m_selection.end());
    if (m_focusSource >= first)
        m_focusSource += n;
    if (m_updateDepth > 0 || !m_columns || m_boundColumns != m_columns->count() || bigBatch(n)
        || first > int(m_posOfSource.size()) || (needsAllRows() && canFetchMore())) {
        rebuild();
        return;
    }
    // The source rows after the new ones moved down; then each new row
    // takes its place.
    for (int &s : m_order)
        if (s >= first)
            s += n;
    m_posOfSource.insert(m_posOfSource.begin() + first, size_t(n), -1);
    for (int s = first; s <= last; ++s)
        insertPosition(s);
    restoreFocus();
    summariesDirty();
}

void GridDataController::onSourceRowsRemoved(const QModelIndex &parent, int first, int last)
{
    if (parent.isValid())
        return;
    const int n = last - first + 1;
    QList<int> kept;
    for (int s : std::as_const(m_selection)) {
        if (s < first)
            kept << s;
        else if (s > last)
            kept << s - n;
    }
    const bool selChanged = kept.size() != m_selection.size();
    m_selection = kept;
    m_selected = QSet<int>(kept.begin(), kept.end());
    if (m_focusSource > last)
        m_focusSource -= n;
    else if (m_focusSource >= first)
        m_focusSource = -1; // its row is gone; the focus stays where it was
    if (m_updateDepth > 0 || !m_columns || m_boundColumns != m_columns->count() || bigBatch(n)
        || last >= int(m_posOfSource.size())) {
        rebuild();
    } else {
        // First the numbering of the source rows, so that every row still
        // shown reads its own values; the removed rows read nothing.
        std::vector<int> positions;
        for (int s = first; s <= last; ++s)
            if (m_posOfSource[s] >= 0)
                positions.push_back(m_posOfSource[s]);
        for (int &s : m_order)
            if (s > last)
                s -= n;
            else if (s >= first)
                s = -1;
        m_posOfSource.erase(m_posOfSource.begin() + first, m_posOfSource.begin() + last + 1);
        std::sort(positions.begin(), positions.end(), std::greater<int>());
        for (int q : positions)
            removePosition(q);
        restoreFocus();
        summariesDirty();
    }
    if (selChanged)
        emit selectionChanged();
}

void GridDataController::onSettingsChanged()
{
    if (m_updateDepth > 0) {
        m_dirty = true;
        return;
    }
    if (!m_columns || m_boundColumns != m_columns->count() || (needsAllRows() && canFetchMore())) {
        rebuild();
        return;
    }
    resolveBindings();
    if (settingsSignature() != m_signature) {
        rebuild();
        return;
    }
    // Only summaries changed: the rows stay as they are.
    summariesDirty();
    if (!m_vis.empty())
        emit dataChanged(index(0, 0), index(int(m_vis.size()) - 1, columnCount() - 1), {Qt::DisplayRole});
}

void GridDataController::onAppearanceChanged()
{
    if (m_columns && m_boundColumns == m_columns->count() && columnCount() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

// ---------------------------------------------------------------- keys

QVariant GridDataController::typedValue(const QVariant &value, FieldType type)
{
    if (type == FieldType::Unknown || !value.isValid() || value.isNull())
        return value;
    const QMetaType want = metaTypeOf(type);
    if (!want.isValid() || value.metaType() == want)
        return value;
    QVariant out;
    if (coerceToField(DataField{QString(), type, 0, false}, value, out))
        return out;
    return value;
}

int GridDataController::compareValues(const QVariant &a, const QVariant &b, FieldType type)
{
    return compareKeys(makeKey(a, type), makeKey(b, type));
}

GridDataController::Key GridDataController::makeKey(const QVariant &v, FieldType type)
{
    Key k;
    if (!v.isValid() || v.isNull())
        return k;
    const QVariant t = isTextField(type) ? v : typedValue(v, type);
    if (t.isNull())
        return k; // an empty text in a field that is not text
    switch (t.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        k.kind = 3;
        k.whole = t.toLongLong();
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        k.kind = 1;
        k.num = t.toDouble();
        break;
    case QMetaType::QDate:
        k.kind = 3;
        k.whole = t.toDate().toJulianDay();
        break;
    case QMetaType::QDateTime:
        k.kind = 3;
        k.whole = t.toDateTime().toMSecsSinceEpoch();
        break;
    case QMetaType::QTime:
        k.kind = 3;
        k.whole = t.toTime().msecsSinceStartOfDay();
        break;
    default:
        k.kind = 2;
        k.str = t.toString().toCaseFolded();
        k.str.replace(QChar(0x0451), QChar(0x0435)); // "ё" sorts with "е"
        break;
    }
    return k;
}

int GridDataController::compareKeys(const Key &a, const Key &b)
{
    // Nulls first, then numbers (whole or not), then texts.
    auto rank = [](quint8 kind) { return kind == 0 ? 0 : (kind == 2 ? 2 : 1); };
    const int ra = rank(a.kind), rb = rank(b.kind);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    if (ra == 0)
        return 0;
    if (ra == 2)
        return a.str.compare(b.str);
    if (a.kind == 3 && b.kind == 3)
        return a.whole < b.whole ? -1 : (a.whole > b.whole ? 1 : 0);
    const double x = a.kind == 3 ? double(a.whole) : a.num;
    const double y = b.kind == 3 ? double(b.whole) : b.num;
    return x < y ? -1 : (x > y ? 1 : 0);
}

bool GridDataController::rowLess(const Key *a, int sourceA, const Key *b, int sourceB) const
{
    for (size_t k = 0; k < m_keySrc.size(); ++k) {
        const int c = compareKeys(a[k], b[k]);
        if (c != 0)
            return m_keyDesc[k] ? c > 0 : c < 0;
    }
    return sourceA < sourceB;
}

void GridDataController::prepareKeys()
{
    m_keySrc.clear();
    m_keyTypes.clear();
    m_keyDesc.clear();
    m_groupCols.clear();
    if (!m_columns)
        return;
    const QList<int> grouped = m_columns->groupedColumns();
    QList<int> keyCols = grouped;
    if (!m_delegated)
        keyCols += m_columns->sortedColumns();
    for (int k = 0; k < keyCols.size(); ++k) {
        const int ci = keyCols.at(k);
        const int sc = m_srcCol[ci];
        if (sc < 0) {
            if (k < grouped.size())
                break; // an unbound grouping column ends the grouping there
            continue;
        }
        m_keySrc.push_back(sc);
        m_keyTypes.push_back(m_types[ci]);
        m_keyDesc.push_back(m_columns->at(ci).sortOrder == GridSortOrder::Descending);
        if (k < grouped.size())
            m_groupCols.push_back(ci);
    }
}

// ---------------------------------------------------------------- rebuilding

void GridDataController::resolveBindings()
{
    const int n = m_columns ? m_columns->count() : 0;
    m_srcCol.assign(n, -1);
    m_types.assign(n, FieldType::Unknown);
    for (int i = 0; i < n; ++i) {
        const GridColumn &c = m_columns->at(i);
        if (c.isRowNumber()) {
            m_types[i] = FieldType::Integer;
            continue;
        }
        const int sc = sourceColumnOfField(c.fieldName);
        m_srcCol[i] = sc;
        FieldType t = FieldType::Unknown;
        if (sc >= 0) {
            const QVariant h = m_source->headerData(sc, Qt::Horizontal, DataRole::FieldType);
            if (h.isValid())
                t = FieldType(h.toInt());
        }
        if (t == FieldType::Unknown)
            t = c.fieldType;
        if (t == FieldType::Unknown && sc >= 0) {
            // Models that declare no field types: the first values tell.
            const int rows = std::min(m_source->rowCount(), 20);
            for (int r = 0; r < rows && t == FieldType::Unknown; ++r) {
                const QVariant v = fetch(r, sc);
                if (v.isValid() && !v.isNull())
                    t = fieldTypeOf(v.metaType());
            }
        }
        m_types[i] = t;
    }
}

int GridDataController::sourceColumnOfField(const QString &field) const { return gridSourceColumn(m_source, field); }

QList<GridDataController::SortKey> GridDataController::sortKeys() const
{
    QList<SortKey> keys;
    if (!m_columns)
        return keys;
    QList<int> cols = m_columns->groupedColumns();
    cols += m_columns->sortedColumns();
    for (int c : cols) {
        const GridColumn &col = m_columns->at(c);
        if (col.fieldName.isEmpty() || col.isRowNumber())
            continue;
        keys.append({col.fieldName, col.sortOrder == GridSortOrder::Descending ? GridSortOrder::Descending
                                                                               : GridSortOrder::Ascending});
    }
    return keys;
}

QString GridDataController::settingsSignature() const
{
    if (!m_columns)
        return QString();
    QString s;
    for (int i = 0; i < m_columns->count(); ++i) {
        const GridColumn &c = m_columns->at(i);
        s += c.name + QLatin1Char('/') + QString::number(i < int(m_srcCol.size()) ? m_srcCol[i] : -1)
            + QLatin1Char('/') + QString::number(i < int(m_types.size()) ? int(m_types[i]) : 0)
            + QLatin1Char('/') + QString::number(c.groupIndex) + QLatin1Char('/') + QString::number(int(c.sortOrder))
            + QLatin1Char('/') + QString::number(c.sortIndex) + QLatin1Char('|');
    }
    s += m_columns->filterActive() ? QStringLiteral("F+") : QStringLiteral("F-");
    if (m_columns->filterActive())
        for (const FilterCondition &f : m_columns->filter())
            s += f.column + QLatin1Char(':') + QString::number(int(f.op)) + QLatin1Char(':') + f.value.toString()
                + QLatin1Char(':') + QString::number(f.value.typeId()) + QLatin1Char(';');
    return s;
}

QVariant GridDataController::fetch(int sourceRow, int sourceColumn) const
{
    const QModelIndex idx = m_source->index(sourceRow, sourceColumn);
    QVariant v = m_source->data(idx, Qt::EditRole);
    if (!v.isValid())
        v = m_source->data(idx, Qt::DisplayRole);
    return v;
}

std::vector<GridDataController::CompiledCondition> GridDataController::compileFilter() const
{
    std::vector<CompiledCondition> out;
    if (!m_columns || !m_columns->filterActive())
        return out;
    for (const FilterCondition &f : m_columns->filter()) {
        const int ci = m_columns->indexOf(f.column);
        if (ci < 0 || ci >= int(m_srcCol.size()) || m_srcCol[ci] < 0)
            continue; // a condition on a column the grid lacks is ignored
        CompiledCondition c;
        c.column = ci;
        c.srcCol = m_srcCol[ci];
        c.type = m_types[ci];
        c.op = f.op;
        if (f.op == FilterOperator::Like || f.op == FilterOperator::NotLike)
            c.re = likePattern(f.value.toString());
        else if (f.op != FilterOperator::Blank && f.op != FilterOperator::NonBlank)
            c.key = makeKey(f.value, c.type);
        out.push_back(std::move(c));
    }
    std::stable_sort(out.begin(), out.end(), [](const CompiledCondition &a, const CompiledCondition &b) {
        return a.column < b.column;
    });
    return out;
}

bool GridDataController::passes(int sourceRow, const std::vector<CompiledCondition> &conds) const
{
    size_t i = 0;
    while (i < conds.size()) {
        const int column = conds[i].column;
        bool any = false;
        for (; i < conds.size() && conds[i].column == column; ++i) {
            if (any)
                continue;
            const CompiledCondition &c = conds[i];
            const QVariant v = fetch(sourceRow, c.srcCol);
            const bool blank = isBlank(v);
            switch (c.op) {
            case FilterOperator::Blank: any = blank; break;
            case FilterOperator::NonBlank: any = !blank; break;
            case FilterOperator::Like:
            case FilterOperator::NotLike: {
                const QString text = v.typeId() == QMetaType::QString ? v.toString()
                                                                      : formatValue(typedValue(v, c.type), c.type);
                const bool m = !blank && c.re.match(text).hasMatch();
                any = c.op == FilterOperator::Like ? m : !m;
                break;
            }
            default: {
                if (blank) {
                    // A blank cell equals only a blank value.
                    const bool condBlank = c.key.kind == 0 || (c.key.kind == 2 && c.key.str.isEmpty());
                    any = c.op == FilterOperator::Equal ? condBlank
                                                        : (c.op == FilterOperator::NotEqual && !condBlank);
                    break;
                }
                const int cmp = compareKeys(makeKey(v, c.type), c.key);
                switch (c.op) {
                case FilterOperator::Equal: any = cmp == 0; break;
                case FilterOperator::NotEqual: any = cmp != 0; break;
                case FilterOperator::Less: any = cmp < 0; break;
                case FilterOperator::LessOrEqual: any = cmp <= 0; break;
                case FilterOperator::Greater: any = cmp > 0; break;
                case FilterOperator::GreaterOrEqual: any = cmp >= 0; break;
                default: break;
                }
            }
            }
        }
        if (!any)
            return false;
    }
    return true;
}

bool GridDataController::accepts(int sourceRow) const
{
    return (!m_rowFilter || m_rowFilter(sourceRow)) && (m_conds.empty() || passes(sourceRow, m_conds));
}

bool GridDataController::matchesFilter(int sourceRow) const
{
    if (!m_source || sourceRow < 0 || sourceRow >= m_source->rowCount())
        return false;
    if (m_rowFilter && !m_rowFilter(sourceRow))
        return false;
    return passes(sourceRow, compileFilter());
}

void GridDataController::rebuild()
{
    if (m_updateDepth > 0) {
        m_dirty = true;
        return;
    }
    m_dirty = false;
    resolveBindings();

    // A model that sorts itself is asked before anything is read from it.
    const QList<SortKey> keys = sortKeys();
    if (m_sortHandler && m_source && keys != m_delegatedKeys) {
        m_delegatedKeys = keys;
        ++m_updateDepth; // its reset comes back here; it is read below
        m_delegated = m_sortHandler(keys);
        --m_updateDepth;
        m_dirty = false;
        resolveBindings();
    }
    if (m_source && needsAllRows())
        fetchAllQuietly();

    beginResetModel();
    m_boundColumns = m_columns ? m_columns->count() : 0;
    m_signature = settingsSignature();
    prepareKeys();
    m_conds = compileFilter();
    m_order.clear();
    m_keys.clear();
    m_nodes.clear();
    m_roots.clear();
    m_vis.clear();
    const int rows = m_source ? m_source->rowCount() : 0;
    m_posOfSource.assign(rows, -1);

    if (m_source && m_columns) {
        m_order.reserve(rows);
        for (int r = 0; r < rows; ++r)
            if (accepts(r))
                m_order.push_back(r);

        const int kc = int(m_keySrc.size());
        const int n = int(m_order.size());
        if (kc > 0) {
            std::vector<Key> keyValues(size_t(n) * kc);
            for (int p = 0; p < n; ++p)
                for (int k = 0; k < kc; ++k)
                    keyValues[size_t(p) * kc + k] = makeKey(fetch(m_order[p], m_keySrc[k]), m_keyTypes[k]);
            std::vector<int> perm(n);
            for (int p = 0; p < n; ++p)
                perm[p] = p;
            std::sort(perm.begin(), perm.end(), [&](int a, int b) {
                return rowLess(&keyValues[size_t(a) * kc], m_order[a], &keyValues[size_t(b) * kc], m_order[b]);
            });
            std::vector<int> order(n);
            m_keys.resize(size_t(n) * kc);
            for (int p = 0; p < n; ++p) {
                order[p] = m_order[perm[p]];
                for (int k = 0; k < kc; ++k)
                    m_keys[size_t(p) * kc + k] = std::move(keyValues[size_t(perm[p]) * kc + k]);
            }
            m_order.swap(order);
        }
        for (int p = 0; p < n; ++p)
            m_posOfSource[m_order[p]] = p;

        // Groups over contiguous ranges of the sorted rows.
        const int levels = int(m_groupCols.size());
        if (levels > 0) {
            std::function<void(int, int, int, int)> build = [&](int parent, int lvl, int begin, int end) {
                int i = begin;
                while (i < end) {
                    int j = i + 1;
                    while (j < end && compareKeys(m_keys[size_t(j) * kc + lvl], m_keys[size_t(i) * kc + lvl]) == 0)
                        ++j;
                    Node node;
                    node.parent = parent;
                    node.level = lvl;
                    node.column = m_groupCols[lvl];
                    node.begin = i;
                    node.end = j;
                    node.value = sourceValue(m_order[i], node.column);
                    node.text = sourceDisplayText(m_order[i], node.column);
                    const Key &key = m_keys[size_t(i) * kc + lvl];
                    node.path = (parent < 0 ? QString() : m_nodes[parent].path) + kPathSep
                        + keyPathPart(key.kind, key.num, key.whole, key.str);
                    node.expanded = m_expanded.contains(node.path);
                    m_nodes.push_back(std::move(node));
                    const int idx = int(m_nodes.size()) - 1;
                    childList(parent).push_back(idx);
                    if (lvl + 1 < levels)
                        build(idx, lvl + 1, i, j);
                    i = j;
                }
            };
            build(-1, 0, 0, n);
        }
    }
    m_sumsDirty = true;
    flatten();
    // Rows the filter hides are no longer selected.
    QList<int> kept;
    for (int sr : std::as_const(m_selection))
        if (positionOfSource(sr) >= 0)
            kept << sr;
    const bool selectionPruned = kept.size() != m_selection.size();
    if (selectionPruned) {
        m_selection = kept;
        m_selected = QSet<int>(kept.begin(), kept.end());
    }
    endResetModel();
    restoreFocus();
    emit rebuilt();
    emit summariesChanged();
    if (selectionPruned)
        emit selectionChanged();
}

// ---------------------------------------------------------------- row by row

int GridDataController::findChild(int parent, int level, const Key &key) const
{
    const std::vector<int> &list = parent < 0 ? m_roots : m_nodes[parent].children;
    const int kc = int(m_keySrc.size());
    const bool desc = m_keyDesc[level];
    // Siblings follow the order of their keys.
    int lo = 0, hi = int(list.size());
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        int c = compareKeys(m_keys[size_t(m_nodes[list[mid]].begin) * kc + level], key);
        if (desc)
            c = -c;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo < int(list.size()) && compareKeys(m_keys[size_t(m_nodes[list[lo]].begin) * kc + level], key) == 0)
        return list[lo];
    return -1;
}

int GridDataController::visEnd(int node) const
{
    const Node &nd = m_nodes[node];
    if (!nd.expanded)
        return m_visOfNode[node] + 1;
    const int content = nd.children.empty() ? m_visOfPos[nd.end - 1] + 1 : visEnd(nd.children.back());
    return content + (nodeHasFooter(node) ? 1 : 0);
}

void GridDataController::reindexFrom(int visRow)
{
    for (int vr = std::max(0, visRow); vr < int(m_vis.size()); ++vr) {
        const VisRow &v = m_vis[vr];
        if (v.kind == RowKind::Data)
            m_visOfPos[v.ref] = vr;
        else if (v.kind == RowKind::Group)
            m_visOfNode[v.ref] = vr;
    }
}

void GridDataController::announceGroups(const std::vector<int> &chain)
{
    // Counts and sums in the group rows and footers above a changed row.
    const int cols = std::max(0, columnCount() - 1);
    for (int ni : chain) {
        if (m_nodes[ni].dead || m_visOfNode[ni] < 0)
            continue;
        const int vr = m_visOfNode[ni];
        emit dataChanged(index(vr, 0), index(vr, cols), {Qt::DisplayRole});
        if (m_nodes[ni].expanded && nodeHasFooter(ni)) {
            const int fr = visEnd(ni) - 1;
            emit dataChanged(index(fr, 0), index(fr, cols), {Qt::DisplayRole});
        }
    }
}

void GridDataController::insertPosition(int s)
{
    if (!accepts(s)) {
        m_posOfSource[s] = -1;
        return;
    }
    const int kc = int(m_keySrc.size());
    std::vector<Key> kk(kc);
    for (int k = 0; k < kc; ++k)
        kk[k] = makeKey(fetch(s, m_keySrc[k]), m_keyTypes[k]);
    const int n = int(m_order.size());
    int lo = 0, hi = n;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (rowLess(kk.data(), s, kc ? &m_keys[size_t(mid) * kc] : nullptr, m_order[mid]))
            hi = mid;
        else
            lo = mid + 1;
    }
    const int p = lo;

    // The groups of the row, made where missing. New groups are not shown
    // yet and hold the new row alone.
    const int oldNodes = int(m_nodes.size());
    std::vector<int> chain;
    int firstNew = -1;
    int parent = -1;
    for (int level = 0; level < int(m_groupCols.size()); ++level) {
        int child = firstNew >= 0 ? -1 : findChild(parent, level, kk[level]);
        if (child < 0) {
            Node node;
            node.parent = parent;
            node.level = level;
            node.column = m_groupCols[level];
            node.begin = p;
            node.end = p + 1;
            node.value = sourceValue(s, node.column);
            node.text = sourceDisplayText(s, node.column);
            const Key &key = kk[level];
            node.path = (parent < 0 ? QString() : m_nodes[parent].path) + kPathSep
                + keyPathPart(key.kind, key.num, key.whole, key.str);
            node.expanded = m_expanded.contains(node.path);
            m_nodes.push_back(std::move(node));
            child = int(m_nodes.size()) - 1;
            m_visOfNode.push_back(-1);
            std::vector<int> &list = childList(parent);
            list.insert(std::find_if(list.begin(), list.end(), [&](int c) { return m_nodes[c].begin >= p; }), child);
            if (firstNew < 0)
                firstNew = level;
        }
        chain.push_back(child);
        parent = child;
    }

    // Where the new rows go on screen, if they show at all.
    const int openLevels = firstNew >= 0 ? firstNew : int(chain.size());
    bool shown = true;
    for (int level = 0; level < openLevels && shown; ++level)
        shown = m_nodes[chain[level]].expanded;
    int at = -1;
    std::vector<VisRow> rows;
    if (shown) {
        if (firstNew >= 0) {
            const int top = chain[firstNew];
            const int up = m_nodes[top].parent;
            const std::vector<int> &list = childList(up);
            const auto it = std::find(list.begin(), list.end(), top);
            at = it != list.begin() ? visEnd(*(it - 1)) : (up >= 0 ? m_visOfNode[up] + 1 : 0);
            // Its data row is at position p once the others moved on.
            appendNodeRows(top, rows);
        } else {
            if (chain.empty())
                at = p;
            else
                at = p < m_nodes[chain.back()].end ? m_visOfPos[p] : m_visOfPos[p - 1] + 1;
            rows.push_back({RowKind::Data, p, int(chain.size())});
        }
    }

    // Existing groups whose first row this becomes take their text from it.
    std::vector<int> newFirst;
    for (int ni : chain)
        if (ni < oldNodes && m_nodes[ni].begin == p)
            newFirst.push_back(ni);

    if (shown)
        beginInsertRows(QModelIndex(), at, at + int(rows.size()) - 1);
    for (int ni = 0; ni < oldNodes; ++ni) {
        Node &nd = m_nodes[ni];
        if (nd.dead)
            continue;
        if (std::find(chain.begin(), chain.end(), ni) != chain.end())
            ++nd.end;
        else if (nd.begin >= p) {
            ++nd.begin;
            ++nd.end;
        }
    }
    m_order.insert(m_order.begin() + p, s);
    if (kc)
        m_keys.insert(m_keys.begin() + size_t(p) * kc, std::make_move_iterator(kk.begin()), std::make_move_iterator(kk.end()));
    for (int q = p; q <= n; ++q)
        m_posOfSource[m_order[q]] = q;
    const int from = shown ? at : 0;
    for (int vr = from; vr < int(m_vis.size()); ++vr)
        if (m_vis[vr].kind == RowKind::Data && m_vis[vr].ref >= p)
            ++m_vis[vr].ref;
    if (shown)
        m_vis.insert(m_vis.begin() + at, rows.begin(), rows.end());
    m_visOfPos.insert(m_visOfPos.begin() + p, -1);
    reindexFrom(from);
    if (shown)
        endInsertRows();
    for (int ni : newFirst)
        takeGroupText(ni);
    chain.resize(firstNew >= 0 ? firstNew : chain.size());
    announceGroups(chain);
}

void GridDataController::removePosition(int q)
{
    const int kc = int(m_keySrc.size());
    const int s = m_order[q];
    std::vector<int> chain;
    int parent = -1;
    for (int level = 0; level < int(m_groupCols.size()); ++level) {
        const std::vector<int> &list = childList(parent);
        const auto it = std::upper_bound(list.begin(), list.end(), q,
                                         [this](int pos, int node) { return pos < m_nodes[node].begin; });
        if (it == list.begin())
            break;
        chain.push_back(*(it - 1));
        parent = chain.back();
    }
    // The outermost group that holds this row alone goes with it.
    int dying = -1;
    for (int level = 0; level < int(chain.size()) && dying < 0; ++level)
        if (m_nodes[chain[level]].end - m_nodes[chain[level]].begin == 1)
            dying = level;
    int at = -1, count = 0;
    if (dying >= 0) {
        const int top = chain[dying];
        if (m_visOfNode[top] >= 0) {
            at = m_visOfNode[top];
            count = visEnd(top) - at;
        }
    } else if (m_visOfPos[q] >= 0) {
        at = m_visOfPos[q];
        count = 1;
    }

    if (count)
        beginRemoveRows(QModelIndex(), at, at + count - 1);
    if (dying >= 0) {
        for (int level = dying; level < int(chain.size()); ++level) {
            m_nodes[chain[level]].dead = true;
            m_visOfNode[chain[level]] = -1;
        }
        std::vector<int> &list = childList(m_nodes[chain[dying]].parent);
        list.erase(std::find(list.begin(), list.end(), chain[dying]));
        chain.resize(dying);
    }
    for (int ni = 0; ni < int(m_nodes.size()); ++ni) {
        Node &nd = m_nodes[ni];
        if (nd.dead)
            continue;
        if (std::find(chain.begin(), chain.end(), ni) != chain.end())
            --nd.end;
        else if (nd.begin > q) {
            --nd.begin;
            --nd.end;
        }
    }
    if (s >= 0 && s < int(m_posOfSource.size()))
        m_posOfSource[s] = -1;
    m_order.erase(m_order.begin() + q);
    if (kc)
        m_keys.erase(m_keys.begin() + size_t(q) * kc, m_keys.begin() + size_t(q + 1) * kc);
    for (int pos = q; pos < int(m_order.size()); ++pos)
        if (m_order[pos] >= 0)
            m_posOfSource[m_order[pos]] = pos;
    if (count)
        m_vis.erase(m_vis.begin() + at, m_vis.begin() + at + count);
    const int from = count ? at : 0;
    for (int vr = from; vr < int(m_vis.size()); ++vr)
        if (m_vis[vr].kind == RowKind::Data && m_vis[vr].ref > q)
            --m_vis[vr].ref;
    m_visOfPos.erase(m_visOfPos.begin() + q);
    reindexFrom(from);
    if (count)
        endRemoveRows();
    for (int ni : chain)
        if (m_nodes[ni].begin == q)
            takeGroupText(ni);
    announceGroups(chain);
}

void GridDataController::takeGroupText(int node)
{
    Node &nd = m_nodes[node];
    const int s = nd.begin < nd.end ? m_order[nd.begin] : -1;
    if (s < 0)
        return; // a row that is going too; its removal comes back here
    nd.value = sourceValue(s, nd.column);
    nd.text = sourceDisplayText(s, nd.column);
}

void GridDataController::moveSourceRow(int s)
{
    const int q = m_posOfSource[s];
    if (q >= 0 && accepts(s)) {
        // Still in: it stays where it is when its keys did not change.
        const int kc = int(m_keySrc.size());
        bool same = true;
        for (int k = 0; k < kc && same; ++k)
            same = compareKeys(makeKey(fetch(s, m_keySrc[k]), m_keyTypes[k]), m_keys[size_t(q) * kc + k]) == 0;
        if (same) {
            const int vr = m_visOfPos[q];
            if (vr >= 0)
                emit dataChanged(index(vr, 0), index(vr, std::max(0, columnCount() - 1)));
            return;
        }
    }
    if (q >= 0)
        removePosition(q);
    insertPosition(s);
}

void GridDataController::summariesDirty()
{
    m_sumsDirty = true;
    emit summariesChanged();
}

// ---------------------------------------------------------------- summaries

QVariant GridDataController::aggregate(SummaryKind kind, int srcCol, FieldType type, int begin, int end) const
{
    if (kind == SummaryKind::None)
        return {};
    if (kind == SummaryKind::Count)
        return end - begin;
    if (srcCol < 0)
        return {};
    if (kind == SummaryKind::Sum || kind == SummaryKind::Average) {
        double sum = 0;
        int count = 0;
        const FieldType numeric = isNumericField(type) ? type : FieldType::Float;
        for (int p = begin; p < end; ++p) {
            const QVariant v = typedValue(fetch(m_order[p], srcCol), numeric);
            if (!v.isValid() || v.isNull())
                continue;
            bool ok = false;
            const double d = v.toDouble(&ok);
            if (ok) {
                sum += d;
                ++count;
            }
        }
        if (kind == SummaryKind::Sum)
            return sum;
        return count > 0 ? QVariant(sum / count) : QVariant();
    }
    QVariant best;
    Key bestKey;
    for (int p = begin; p < end; ++p) {
        const QVariant v = fetch(m_order[p], srcCol);
        const Key k = makeKey(v, type);
        if (k.kind == 0)
            continue;
        const int c = bestKey.kind == 0 ? 0 : compareKeys(k, bestKey);
        if (bestKey.kind == 0 || (kind == SummaryKind::Min && c < 0) || (kind == SummaryKind::Max && c > 0)) {
            best = v;
            bestKey = k;
        }
    }
    return typedValue(best, type);
}

QList<SummaryItem> GridDataController::groupItemsFor(int groupColumn) const
{
    QList<SummaryItem> linked, defaults;
    if (!m_columns || groupColumn < 0)
        return linked;
    const QString &name = m_columns->at(groupColumn).name;
    for (const SummaryGroup &g : m_columns->summaryGroups()) {
        if (g.links.contains(name))
            linked += g.items;
        else if (g.links.isEmpty())
            defaults += g.items;
    }
    return linked.isEmpty() ? defaults : linked;
}

void GridDataController::ensureSummaries() const
{
    if (!m_sumsDirty)
        return;
    m_sumsDirty = false;
    m_footerValues.clear();
    if (!m_columns)
        return;
    const int n = int(m_order.size());
    auto fieldOf = [this](const SummaryItem &it, FieldType &type) {
        QString field = it.field;
        const int ci = m_columns->indexOf(it.column);
        if (field.isEmpty() && ci >= 0)
            field = m_columns->at(ci).fieldName;
        const int gi = m_columns->indexOfField(field);
        type = gi >= 0 && gi < int(m_types.size()) ? m_types[gi] : FieldType::Unknown;
        return sourceColumnOfField(field);
    };
    for (const SummaryItem &it : m_columns->footerItems()) {
        FieldType t;
        const int sc = fieldOf(it, t);
        m_footerValues.append(aggregate(it.kind, sc, t, 0, n));
    }
    for (const Node &node : m_nodes) {
        node.sums.clear();
        if (node.dead)
            continue;
        for (const SummaryItem &it : groupItemsFor(node.column)) {
            FieldType t;
            const int sc = fieldOf(it, t);
            node.sums.append(aggregate(it.kind, sc, t, node.begin, node.end));
        }
    }
}

QVariant GridDataController::footerValue(int item) const
{
    ensureSummaries();
    return item >= 0 && item < m_footerValues.size() ? m_footerValues.at(item) : QVariant();
}

QString GridDataController::footerText(int item) const
{
    if (!m_columns || item < 0 || item >= m_columns->footerItems().size())
        return QString();
    return summaryText(m_columns->footerItems().at(item), footerValue(item));
}

QList<int> GridDataController::footerItemsOfColumn(int column) const
{
    QList<int> out;
    if (!m_columns)
        return out;
    const QString &name = m_columns->at(column).name;
    const QList<SummaryItem> &items = m_columns->footerItems();
    for (int i = 0; i < items.size(); ++i)
        if (items.at(i).column == name)
            out << i;
    return out;
}

QVariant GridDataController::groupSummaryValue(int row, int item) const
{
    const int n = nodeOfRow(row);
    ensureSummaries();
    if (n < 0 || item < 0 || item >= m_nodes[n].sums.size())
        return {};
    return m_nodes[n].sums.at(item);
}

QString GridDataController::groupSummaryText(int row, int item) const
{
    const int n = nodeOfRow(row);
    if (n < 0)
        return QString();
    const QList<SummaryItem> items = groupItemsFor(m_nodes[n].column);
    if (item < 0 || item >= items.size())
        return QString();
    return summaryText(items.at(item), groupSummaryValue(row, item));
}

QString GridDataController::summaryText(const SummaryItem &item, const QVariant &value) const
{
    if (item.kind == SummaryKind::Count)
        return item.format.isEmpty() ? QString::number(value.toInt()) : FormatFloat(item.format, value.toDouble());
    if (!value.isValid() || value.isNull()) {
        if (item.kind == SummaryKind::Sum)
            return FormatFloat(item.format.isEmpty() ? QStringLiteral("0.##") : item.format, 0);
        return QString();
    }
    QString field = item.field;
    if (field.isEmpty() && m_columns) {
        const int ci = m_columns->indexOf(item.column);
        if (ci >= 0)
            field = m_columns->at(ci).fieldName;
    }
    const int gi = m_columns ? m_columns->indexOfField(field) : -1;
    const FieldType t = gi >= 0 ? fieldType(gi) : fieldTypeOf(value.metaType());
    if (item.kind == SummaryKind::Sum || item.kind == SummaryKind::Average) {
        if (!item.format.isEmpty())
            return FormatFloat(item.format, value.toDouble());
        if (item.kind == SummaryKind::Sum && (t == FieldType::Integer || t == FieldType::LargeInt))
            return QString::number(qint64(value.toDouble()));
        return FormatFloat(QStringLiteral("0.##"), value.toDouble());
    }
    QString format = item.format;
    if (format.isEmpty() && gi >= 0)
        format = m_columns->at(gi).displayFormat;
    return formatValue(value, t, format);
}

bool GridDataController::nodeHasFooter(int node) const
{
    if (!m_showGroupFooters)
        return false;
    for (const SummaryItem &it : groupItemsFor(m_nodes[node].column))
        if (it.groupFooter)
            return true;
    return false;
}

void GridDataController::appendNodeRows(int node, std::vector<VisRow> &out) const
{
    const Node &nd = m_nodes[node];
    out.push_back({RowKind::Group, node, nd.level});
    if (!nd.expanded)
        return;
    if (!nd.children.empty()) {
        for (int c : nd.children)
            appendNodeRows(c, out);
    } else {
        for (int p = nd.begin; p < nd.end; ++p)
            out.push_back({RowKind::Data, p, nd.level + 1});
    }
    if (nodeHasFooter(node))
        out.push_back({RowKind::GroupFooter, node, nd.level});
}

void GridDataController::flatten()
{
    m_vis.clear();
    if (m_roots.empty() && m_groupCols.empty()) {
        m_vis.reserve(m_order.size());
        for (int p = 0; p < int(m_order.size()); ++p)
            m_vis.push_back({RowKind::Data, p, 0});
    } else {
        for (int r : m_roots)
            appendNodeRows(r, m_vis);
    }
    rebuildReverseMaps();
}

void GridDataController::rebuildReverseMaps()
{
    m_visOfPos.assign(m_order.size(), -1);
    m_visOfNode.assign(m_nodes.size(), -1);
    reindexFrom(0);
}

// ---------------------------------------------------------------- rows and groups

int GridDataController::sourceRow(int row) const
{
    if (row < 0 || row >= int(m_vis.size()) || m_vis[row].kind != RowKind::Data)
        return -1;
    return m_order[m_vis[row].ref];
}

int GridDataController::rowNumber(int row) const
{
    if (row < 0 || row >= int(m_vis.size()) || m_vis[row].kind != RowKind::Data)
        return 0;
    return m_vis[row].ref + 1;
}

int GridDataController::positionOfSource(int sourceRow) const
{
    if (sourceRow < 0 || sourceRow >= int(m_posOfSource.size()))
        return -1;
    return m_posOfSource[sourceRow];
}

int GridDataController::visibleRowOfSource(int sourceRow) const
{
    const int pos = positionOfSource(sourceRow);
    return pos < 0 ? -1 : m_visOfPos[pos];
}

int GridDataController::nodeOfRow(int row) const
{
    if (row < 0 || row >= int(m_vis.size()) || m_vis[row].kind == RowKind::Data)
        return -1;
    return m_vis[row].ref;
}

int GridDataController::groupColumn(int row) const
{
    const int n = nodeOfRow(row);
    return n < 0 ? -1 : m_nodes[n].column;
}

QVariant GridDataController::groupValue(int row) const
{
    const int n = nodeOfRow(row);
    return n < 0 ? QVariant() : m_nodes[n].value;
}

QString GridDataController::groupText(int row) const
{
    const int n = nodeOfRow(row);
    if (n < 0)
        return QString();
    const Node &node = m_nodes[n];
    const GridColumn &c = m_columns->at(node.column);
    QString text = (c.caption.isEmpty() ? c.name : c.caption) + QStringLiteral(" : ")
        + node.text;
    const QList<SummaryItem> items = groupItemsFor(node.column);
    ensureSummaries();
    QStringList sums;
    for (int i = 0; i < items.size(); ++i)
        if (!items.at(i).groupFooter && i < node.sums.size())
            sums << summaryText(items.at(i), node.sums.at(i));
    if (!sums.isEmpty())
        text += QStringLiteral(" (") + sums.join(QStringLiteral(", ")) + QLatin1Char(')');
    return text;
}

bool GridDataController::isExpanded(int row) const
{
    const int n = nodeOfRow(row);
    return n >= 0 && m_nodes[n].expanded;
}

void GridDataController::setExpanded(int row, bool expanded)
{
    if (row < 0 || row >= int(m_vis.size()) || m_vis[row].kind != RowKind::Group)
        return;
    const int n = m_vis[row].ref;
    Node &node = m_nodes[n];
    if (node.expanded == expanded)
        return;
    if (expanded) {
        node.expanded = true;
        m_expanded.insert(node.path);
        std::vector<VisRow> sub;
        appendNodeRows(n, sub);
        if (sub.size() > 1) {
            beginInsertRows(QModelIndex(), row + 1, row + int(sub.size()) - 1);
            m_vis.insert(m_vis.begin() + row + 1, sub.begin() + 1, sub.end());
            rebuildReverseMaps();
            endInsertRows();
        }
    } else {
        std::vector<VisRow> sub;
        appendNodeRows(n, sub);
        node.expanded = false;
        m_expanded.remove(node.path);
        if (sub.size() > 1) {
            beginRemoveRows(QModelIndex(), row + 1, row + int(sub.size()) - 1);
            m_vis.erase(m_vis.begin() + row + 1, m_vis.begin() + row + int(sub.size()));
            rebuildReverseMaps();
            endRemoveRows();
        }
    }
    emit dataChanged(index(row, 0), index(row, std::max(0, columnCount() - 1)));
    restoreFocus();
}

void GridDataController::expandAll()
{
    beginResetModel();
    for (Node &n : m_nodes) {
        if (n.dead)
            continue;
        n.expanded = true;
        m_expanded.insert(n.path);
    }
    flatten();
    endResetModel();
    restoreFocus();
}

void GridDataController::collapseAll()
{
    beginResetModel();
    for (Node &n : m_nodes)
        n.expanded = false;
    m_expanded.clear();
    flatten();
    endResetModel();
    restoreFocus();
}

void GridDataController::makeVisible(int sourceRow)
{
    const int pos = positionOfSource(sourceRow);
    if (pos < 0 || m_visOfPos[pos] >= 0)
        return;
    beginResetModel();
    const std::vector<int> *level = &m_roots;
    while (level && !level->empty()) {
        const std::vector<int> *next = nullptr;
        for (int ni : *level) {
            Node &node = m_nodes[ni];
            if (pos >= node.begin && pos < node.end) {
                node.expanded = true;
                m_expanded.insert(node.path);
                next = &node.children;
                break;
            }
        }
        level = next;
    }
    flatten();
    endResetModel();
    restoreFocus();
}

QList<int> GridDataController::groupSourceRows(int row) const
{
    QList<int> out;
    const int n = nodeOfRow(row);
    if (n < 0)
        return out;
    for (int p = m_nodes[n].begin; p < m_nodes[n].end; ++p)
        out << m_order[p];
    return out;
}

// ---------------------------------------------------------------- values

int GridDataController::sourceColumn(int column) const
{
    return column >= 0 && column < int(m_srcCol.size()) ? m_srcCol[column] : -1;
}

FieldType GridDataController::fieldType(int column) const
{
    return column >= 0 && column < int(m_types.size()) ? m_types[column] : FieldType::Unknown;
}

QVariant GridDataController::sourceValue(int sourceRow, int column) const
{
    const int sc = sourceColumn(column);
    if (sc < 0 || !m_source)
        return {};
    return typedValue(fetch(sourceRow, sc), fieldType(column));
}

QString GridDataController::sourceDisplayText(int sourceRow, int column) const
{
    if (!m_columns || column < 0 || column >= m_columns->count())
        return QString();
    const GridColumn &c = m_columns->at(column);
    if (c.isRowNumber()) {
        const int pos = positionOfSource(sourceRow);
        return pos < 0 ? QString() : QString::number(pos + 1);
    }
    const QVariant v = sourceValue(sourceRow, column);
    if (c.editorKind == GridEditorKind::Image) {
        const QString key = v.toString();
        for (const GridImageItem &it : c.imageItems)
            if (it.value.toString() == key)
                return it.description;
        return QString();
    }
    return formatValue(v, fieldType(column), c.displayFormat);
}

QVariant GridDataController::value(int row, int column) const
{
    const int sr = sourceRow(row);
    if (sr < 0)
        return {};
    if (m_columns && column >= 0 && column < m_columns->count() && m_columns->at(column).isRowNumber())
        return rowNumber(row);
    return sourceValue(sr, column);
}

QString GridDataController::displayText(int row, int column) const
{
    const int sr = sourceRow(row);
    return sr < 0 ? QString() : sourceDisplayText(sr, column);
}

bool GridDataController::setValue(int row, int column, const QVariant &value)
{
    const int sr = sourceRow(row);
    const int sc = sourceColumn(column);
    if (sr < 0 || sc < 0 || !m_columns || m_columns->at(column).readOnly)
        return false;
    return m_source->setData(m_source->index(sr, sc), value, Qt::EditRole);
}


// ---------------------------------------------------------------- selection

bool GridDataController::isRowSelected(int row) const
{
    const int sr = sourceRow(row);
    return sr >= 0 && m_selected.contains(sr);
}

void GridDataController::selectSourceRow(int sourceRow, bool select)
{
    if (sourceRow < 0)
        return;
    if (select) {
        if (m_selected.contains(sourceRow))
            return;
        m_selected.insert(sourceRow);
        m_selection.append(sourceRow);
    } else {
        if (!m_selected.remove(sourceRow))
            return;
        m_selection.removeOne(sourceRow);
    }
    const int vr = visibleRowOfSource(sourceRow);
    if (vr >= 0)
        emit dataChanged(index(vr, 0), index(vr, std::max(0, columnCount() - 1)), {SelectedRole});
    emit selectionChanged();
}

void GridDataController::selectRow(int row, bool select)
{
    if (row < 0 || row >= int(m_vis.size()))
        return;
    if (m_vis[row].kind == RowKind::Data) {
        selectSourceRow(sourceRow(row), select);
        return;
    }
    for (int sr : groupSourceRows(row)) {
        if (select && !m_selected.contains(sr)) {
            m_selected.insert(sr);
            m_selection.append(sr);
        } else if (!select && m_selected.remove(sr)) {
            m_selection.removeOne(sr);
        }
    }
    if (!m_vis.empty())
        emit dataChanged(index(0, 0), index(int(m_vis.size()) - 1, std::max(0, columnCount() - 1)), {SelectedRole});
    emit selectionChanged();
}

void GridDataController::selectRange(int fromRow, int toRow)
{
    if (m_vis.empty())
        return;
    if (fromRow > toRow)
        std::swap(fromRow, toRow);
    fromRow = std::max(0, fromRow);
    toRow = std::min(int(m_vis.size()) - 1, toRow);
    for (int r = fromRow; r <= toRow; ++r) {
        const int sr = sourceRow(r);
        if (sr >= 0 && !m_selected.contains(sr)) {
            m_selected.insert(sr);
            m_selection.append(sr);
        }
    }
    emit dataChanged(index(fromRow, 0), index(toRow, std::max(0, columnCount() - 1)), {SelectedRole});
    emit selectionChanged();
}

void GridDataController::selectAll()
{
    fetchAll(); // every record, not only the rows fetched so far
    for (int sr : m_order)
        if (!m_selected.contains(sr)) {
            m_selected.insert(sr);
            m_selection.append(sr);
        }
    if (!m_vis.empty())
        emit dataChanged(index(0, 0), index(int(m_vis.size()) - 1, std::max(0, columnCount() - 1)), {SelectedRole});
    emit selectionChanged();
}

void GridDataController::clearSelection()
{
    if (m_selection.isEmpty())
        return;
    m_selection.clear();
    m_selected.clear();
    if (!m_vis.empty())
        emit dataChanged(index(0, 0), index(int(m_vis.size()) - 1, std::max(0, columnCount() - 1)), {SelectedRole});
    emit selectionChanged();
}

// ---------------------------------------------------------------- focus

void GridDataController::setFocusInternal(int row, bool notify)
{
    const int old = m_focused;
    const int oldSource = m_focusSource;
    m_focused = row;
    m_focusSource = sourceRow(row);
    const int n = nodeOfRow(row);
    m_focusPath = n >= 0 ? m_nodes[n].path : QString();
    if (notify && (old != m_focused || oldSource != m_focusSource))
        emit focusedRowChanged(m_focused);
}

void GridDataController::setFocusedRow(int row)
{
    if (row < -1 || row >= int(m_vis.size()))
        return;
    setFocusInternal(row, true);
}

int GridDataController::focusedSourceRow() const { return sourceRow(m_focused); }

bool GridDataController::locateSourceRow(int sourceRow)
{
    if (positionOfSource(sourceRow) < 0)
        return false;
    makeVisible(sourceRow);
    setFocusedRow(visibleRowOfSource(sourceRow));
    return true;
}

void GridDataController::restoreFocus()
{
    const int old = m_focused;
    const int oldSource = m_focusSource;
    int target = -1;
    if (m_focusSource >= 0) {
        const int pos = positionOfSource(m_focusSource);
        if (pos >= 0) {
            target = m_visOfPos[pos];
            if (target < 0) {
                // Inside a collapsed group: the outermost collapsed group takes it.
                const std::vector<int> *level = &m_roots;
                while (level && target < 0) {
                    const std::vector<int> *next = nullptr;
                    for (int ni : *level) {
                        const Node &node = m_nodes[ni];
                        if (pos >= node.begin && pos < node.end) {
                            if (!node.expanded)
                                target = m_visOfNode[ni];
                            next = &node.children;
                            break;
                        }
                    }
                    level = next;
                }
            }
        }
    } else if (!m_focusPath.isEmpty()) {
        for (int ni = 0; ni < int(m_nodes.size()); ++ni)
            if (!m_nodes[ni].dead && m_nodes[ni].path == m_focusPath) {
                target = m_visOfNode[ni];
                break;
            }
    }
    if (target < 0 && !m_vis.empty())
        target = std::clamp(old, 0, int(m_vis.size()) - 1);
    if (m_vis.empty())
        target = -1;
    m_focused = target;
    // A record that is only hidden keeps the focus claim for later.
    const int shownSource = sourceRow(target);
    if (shownSource >= 0 || m_focusSource < 0 || positionOfSource(m_focusSource) < 0) {
        m_focusSource = shownSource;
        const int n = nodeOfRow(target);
        m_focusPath = n >= 0 ? m_nodes[n].path : QString();
    }
    if (old != m_focused || oldSource != m_focusSource)
        emit focusedRowChanged(m_focused);
}

// ---------------------------------------------------------------- model

int GridDataController::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_vis.size());
}

int GridDataController::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_columns ? 0 : m_boundColumns;
}

QVariant GridDataController::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const int row = index.row(), col = index.column();
    const VisRow &v = m_vis[row];
    switch (role) {
    case RowKindRole: return int(v.kind);
    case SourceRowRole: return sourceRow(row);
    case LevelRole: return v.level;
    case ExpandedRole: return v.kind == RowKind::Group ? QVariant(m_nodes[v.ref].expanded) : QVariant();
    case RowNumberRole: return v.kind == RowKind::Data ? QVariant(v.ref + 1) : QVariant();
    case SelectedRole: return isRowSelected(row);
    default: break;
    }
    if (v.kind == RowKind::Data) {
        if (role == Qt::DisplayRole)
            return displayText(row, col);
        if (role == Qt::EditRole)
            return value(row, col);
        if (role == Qt::TextAlignmentRole) {
            const GridColumn &c = m_columns->at(col);
            if (c.alignment)
                return int(c.alignment);
            return int((isNumericField(fieldType(col)) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        }
        return {};
    }
    if (role != Qt::DisplayRole)
        return {};
    if (v.kind == RowKind::Group)
        return col == 0 ? QVariant(groupText(row)) : QVariant();
    // Group footer: the items shown under this column.
    const QList<SummaryItem> items = groupItemsFor(m_nodes[v.ref].column);
    ensureSummaries();
    QStringList texts;
    const QString &name = m_columns->at(col).name;
    for (int i = 0; i < items.size(); ++i)
        if (items.at(i).groupFooter && items.at(i).column == name && i < m_nodes[v.ref].sums.size())
            texts << summaryText(items.at(i), m_nodes[v.ref].sums.at(i));
    return texts.isEmpty() ? QVariant() : QVariant(texts.join(QLatin1Char('\n')));
}

bool GridDataController::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return false;
    return setValue(index.row(), index.column(), value);
}

Qt::ItemFlags GridDataController::flags(const QModelIndex &index) const
{
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    const int sr = sourceRow(index.row());
    const int sc = sourceColumn(index.column());
    if (sr >= 0 && sc >= 0 && !m_columns->at(index.column()).readOnly
        && (m_source->flags(m_source->index(sr, sc)) & Qt::ItemIsEditable))
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant GridDataController::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || !m_columns || section < 0 || section >= columnCount())
        return {};
    const GridColumn &c = m_columns->at(section);
    switch (role) {
    case Qt::DisplayRole: return c.caption.isEmpty() ? c.name : c.caption;
    case DataRole::FieldName: return c.fieldName;
    case DataRole::FieldType: return int(fieldType(section));
    case DataRole::FieldReadOnly: return c.readOnly;
    default: return {};
    }
}
