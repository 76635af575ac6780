/*
 * Turns a flat source model and a column set into the rows a grid shows: filtered, sorted, grouped
 * and summed up. A rebuild reads keys through per-column caches, fills m_order (sorted position to
 * source row), cuts it into group nodes over contiguous ranges and flattens those into m_vis;
 * m_posOfSource, m_visOfPos and m_visOfNode lead back. Small source changes patch these same
 * arrays row by row, large ones rebuild. Bindings must be resolved before keys and filter are
 * prepared, and sums are computed only when read. Selection and focus are kept as source rows, so
 * they outlive a new order.
 */
#include "grid_data_controller.h"
#include "grid_popup_editors.h"
#include "grid_format.h"
#include "grid_source.h"
#include "column_reader.h"
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// One filter condition bound to its source column, with its value already made into a key, so that
// testing a row mostly compares two keys. The cache pointer is borrowed from m_cache: clearCache()
// empties entries without deleting them, and pruneCache() keeps each entry the running rebuild has
// stamped, which covers those of m_conds.
struct GridDataController::CompiledCondition
{
    int column = -1;     // grid column, to group the "or" alternatives
    int srcCol = -1;
    FieldType type = FieldType::Unknown;
    FilterOperator op = FilterOperator::Equal;
    Key key;
    QRegularExpression re;
    ColumnCache *cache = nullptr; // the column's keys; Like reads the source
};

namespace {
// Stands before each level's part of a group path: number 5 over the text "ab" gives separator,
// N5, separator, Tab. The paths in m_expanded are built with it, so a group is found open again
// only while this stays the same.
const QChar kPathSep(0x1F);

// More rows than this in one signal, and more than an eighth of the rows
// shown, are taken up by one rebuild rather than row by row.
constexpr int kRowByRowLimit = 64;

// Texts of a column are kept once each while there are no more different
// ones than this; equal keys then compare by their address.
constexpr int kSharedTextLimit = 4096;

// Cached columns no longer used that are kept for a change of settings back.
constexpr size_t kSpareColumns = 4;

// Everything but the wildcards is escaped, so "a.b*" becomes \A(?:a\.b.*)\z and matches "a.bc" but
// not "axbc". The anchors make the pattern cover the whole text, and the dot also takes line
// breaks, so a text of several lines can match.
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
    // The letter keeps the text "5" (T5) apart from the number 5 (N5). Whole keys and fractions
    // share the letter N because compareKeys() calls 5 and 5.0 equal, so both must lead to the
    // same group. The 17 digits at the end are enough to tell any two doubles apart.
    switch (kind) {
    case 0: return QStringLiteral("~");
    case 2: return QLatin1Char('T') + str;
    case 3: return QLatin1Char('N') + QString::number(whole);
    default:
        // Below this size a whole double converts to qint64 without loss, and -0.0 ends as N0 just
        // like 0.0.
        if (num == std::floor(num) && std::fabs(num) < 9.0e15)
            return QLatin1Char('N') + QString::number(qint64(num));
        return QLatin1Char('N') + QString::number(num, 'g', 17);
    }
}

// A key value that keyText() writes as a whole number, and the number.
bool wholeKey(const QVariant &v, qint64 &n)
{
    // Must agree with keyText(). When this returns true, onSourceReset() looks the row up by its
    // number and does not try the text as well; types not listed here return false and are matched
    // by text. The double 7.0 gives 7, while 7.5 returns false.
    switch (v.typeId()) {
    case QMetaType::LongLong:
        if (v.isNull())
            return false;
        // The type id shows that a qlonglong is stored, so it is read in place without a
        // conversion for each row.
        n = *static_cast<const qlonglong *>(v.constData());
        return true;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        if (v.isNull())
            return false;
        n = v.toLongLong();
        return true;
    case QMetaType::Double:
    case QMetaType::Float: {
        if (v.isNull())
            return false;
        const double d = v.toDouble();
        // Infinity equals its own floor, so the size test is what keeps it from the cast below;
        // NaN already fails the first test because it differs from everything.
        if (d != std::floor(d) || !(std::fabs(d) < 9.0e15))
            return false;
        n = qint64(d);
        return true;
    }
    default: return false;
    }
}

// Invalid, null and the empty text all count as blank, but a text of spaces does not. makeKey()
// stores the answer in the key, and from there the filter's Blank and NonBlank take it.
bool isBlank(const QVariant &v)
{
    return !v.isValid() || v.isNull()
        || (v.typeId() == QMetaType::QString && static_cast<const QString *>(v.constData())->isEmpty());
}

// Two values that show alike: of one type and equal (a point in time also
// by how it is shown, so never taken for another).
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.metaType() != b.metaType())
        return false;
    switch (a.typeId()) {
    case QMetaType::Double: {
        const double x = a.toDouble(), y = b.toDouble();
        // The bits are compared rather than the values: 0.0 and -0.0 are equal by == yet may be
        // written differently, so they must not pass for the same shown value.
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    case QMetaType::QDateTime: return false;
    default: return a == b;
    }
}
} // namespace

GridDataController::GridDataController(QObject *parent) : QAbstractTableModel(parent) {}

GridDataController::~GridDataController()
{
    // The QObject base would cut these connections too, but only after the members of this class
    // are gone. Cutting them first keeps a late signal of the source from reaching a half
    // destroyed object.
    for (const auto &c : m_sourceConnections)
        disconnect(c);
}

void GridDataController::setColumns(GridColumnSet *columns)
{
    // All connections from the old set are cut first, so setting the same set twice does not bring
    // every signal in twice. A null set is allowed and leaves the grid without columns and rows.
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
    // A model that also implements ColumnReader can deliver a column in one call. For any other
    // model, and for null, the cast gives null and readColumn() goes cell by cell.
    m_reader = dynamic_cast<const ColumnReader *>(model);
    // Selection, focus and cached values are all expressed in source row numbers, which mean
    // nothing in another model, so they are dropped before the new model is read.
    m_selection.clear();
    m_selected.clear();
    m_focusSource = -1;
    m_focusPath.clear();
    m_focused = -1;
    // With the remembered keys gone, the next rebuild offers the present sort keys to the sort
    // handler again, this time for the new model.
    m_delegatedKeys.clear();
    m_delegated = false;
    clearCache();
    // A changed layout is handled like a reset: any row may have moved, so the records are saved
    // by key before it and looked up again after it. Small changes of data and rows go to handlers
    // of their own that can patch the arrays.
    if (model) {
        m_sourceConnections << connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &GridDataController::onSourceAboutToBeReset)
                            << connect(model, &QAbstractItemModel::modelReset, this, &GridDataController::onSourceReset)
                            << connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, &GridDataController::onSourceAboutToBeReset)
                            << connect(model, &QAbstractItemModel::layoutChanged, this, &GridDataController::onSourceReset)
                            << connect(model, &QAbstractItemModel::rowsMoved, this, &GridDataController::onSourceReset)
                            << connect(model, &QAbstractItemModel::headerDataChanged, this, [this] {
                                   // Field names and field types come from the header data, so
                                   // both the bindings and the keys made under the old types may
                                   // be out of date.
                                   clearCache();
                                   rebuild();
                               })
                            << connect(model, &QAbstractItemModel::dataChanged, this, &GridDataController::onSourceDataChanged)
                            << connect(model, &QAbstractItemModel::rowsInserted, this, &GridDataController::onSourceRowsInserted)
                            << connect(model, &QAbstractItemModel::rowsRemoved, this, &GridDataController::onSourceRowsRemoved)
                            << connect(model, &QAbstractItemModel::columnsInserted, this, [this] {
                                   // Cache entries are filed under source column numbers, and
                                   // these shift both here and in the removal below.
                                   clearCache();
                                   rebuild();
                               })
                            << connect(model, &QAbstractItemModel::columnsRemoved, this, [this] {
                                   clearCache();
                                   rebuild();
                               })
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
    // Since the remembered keys are empty now, the rebuild hands the present ones to the new
    // handler. When there is neither sorting nor grouping the key lists are equal, and the handler
    // is not called.
    m_delegatedKeys.clear();
    m_delegated = false;
    rebuild();
}

void GridDataController::setRowFilter(RowFilter filter)
{
    // The predicate takes a source row and is joined to the column filter by "and". Its answer is
    // not cached: rows are tested in a rebuild and when the source reports a change to them, so a
    // change in anything else the predicate looks at shows only after a rebuild.
    m_rowFilter = std::move(filter);
    rebuild();
}

QString GridDataController::orderByText(const QList<SortKey> &keys)
{
    // Group and sort keys become an SQL style list: Name descending and Age ascending give "Name
    // DESC, Age". No keys give an empty text.
    QStringList parts;
    for (const SortKey &k : keys)
        parts << (k.order == GridSortOrder::Descending ? k.field + QStringLiteral(" DESC") : k.field);
    return parts.join(QStringLiteral(", "));
}

// Calls may be nested. While the depth is above zero, rebuild() does nothing but set m_dirty.
void GridDataController::beginUpdate() { ++m_updateDepth; }

void GridDataController::endUpdate()
{
    // Only the outermost call rebuilds, and only when something asked for it meanwhile. A call
    // without a matching beginUpdate() leaves the depth at zero.
    if (m_updateDepth > 0 && --m_updateDepth == 0 && m_dirty)
        rebuild();
}

void GridDataController::refresh()
{
    clearCache(); // the source is read anew
    rebuild();
}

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
    // While m_fetching is set, onSourceRowsInserted() shifts the caches and returns, so m_order
    // and the visible rows lag behind the source until the caller rebuilds. The source is looked
    // at anew in each round, as a fetch can lead back into this object.
    while (m_source && m_source->canFetchMore(QModelIndex()))
        m_source->fetchMore(QModelIndex());
    m_fetching = false;
}

bool GridDataController::needsAllRows() const
{
    if (!m_columns)
        return false;
    // True when what is shown depends on rows not fetched yet: a total, a filter, a grouping or a
    // sort made here would be wrong over a part of the rows. If the source sorts itself and none
    // of the others is in use, its batches can be appended as they come.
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
    // This is the text by which a record is recognised after a reload. The integer 7 and the
    // double 7.0 both give "7", so a model may report its key in another number type the next
    // time. Null and invalid values give an empty text.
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
    // An invalid result means that there is no key column or no such row.
    if (kc < 0 || sourceRow < 0 || !m_source || sourceRow >= m_source->rowCount())
        return {};
    return fetch(sourceRow, kc);
}

void GridDataController::onSourceAboutToBeReset()
{
    // The records, by key, so that they are found again afterwards.
    m_keysSaved = false;
    // Without a key column, or inside an update, m_keysSaved stays false, and onSourceReset() then
    // has no way to find the records again.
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
    clearCache(false);
    const bool hadSelection = !m_selection.isEmpty();
    m_selection.clear();
    m_selected.clear();
    m_focusSource = -1;
    // Without saved keys the old row numbers say nothing about the new rows, so selection and
    // focus record are dropped. m_focused itself is left, and restoreFocus() puts the focus on the
    // row now at that place.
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
    // The saved keys and the rows that hold them now, found in one pass
    // over the key column; whole numbers are matched as numbers, without a
    // text per row.
    QHash<QString, int> rows;
    // The value -1 stands for "not found yet"; a key that is still at -1 after the pass belongs to
    // a record that is gone, and it drops out of the selection.
    for (const QString &k : std::as_const(m_savedSelection))
        rows.insert(k, -1);
    if (!m_savedFocus.isEmpty())
        rows.insert(m_savedFocus, -1);
    const int kc = sourceColumnOfField(m_keyField);
    if (kc >= 0 && !rows.isEmpty()) {
        QHash<qint64, QString> whole;
        for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
            bool ok = false;
            const qint64 n = it.key().toLongLong(&ok);
            // Only a number in its plain form is entered: "7" is, "007" is not. Otherwise a row
            // holding the number 7 would be taken for the record whose key is the text "007".
            if (ok && QString::number(n) == it.key())
                whole.insert(n, it.key());
        }
        const int count = m_source->rowCount();
        std::vector<int> all(count);
        for (int r = 0; r < count; ++r)
            all[r] = r;
        // The callback gets an index into the list passed in, which here equals the source row
        // because all[r] is r. If several rows hold one key, the last one visited wins.
        readColumn(kc, all.data(), count, [&](int r, const QVariant &v) {
            qint64 n = 0;
            // A whole number missing from the hash cannot match a saved text either, since its
            // plain form would have been entered above. So the row is finished without making a
            // text for it.
            if (wholeKey(v, n)) {
                const auto w = whole.constFind(n);
                if (w != whole.constEnd())
                    rows[w.value()] = r;
                return;
            }
            const auto it = rows.find(keyText(v));
            if (it != rows.end())
                it.value() = r;
        });
    }
    for (const QString &k : std::as_const(m_savedSelection)) {
        const int r = rows.value(k, -1);
        // The selection keeps the order in which it was made, and a row is entered once even when
        // two saved keys lead to it.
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
    // Finds the first match in source order, whatever the filter hides, and fetches further
    // batches until it has one. The fields "id;name" with a list of two values compare id with the
    // first and name with the second. An unknown field, no field at all or fewer values than
    // fields give -1.
    if (!m_source)
        return -1;
    const QStringList names = fields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QVariantList values;
    // A text is kept as one value even where it could be converted to a list.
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
            // A column without a declared type goes by the type of each cell.
            const FieldType t = types[i] == FieldType::Unknown ? fieldTypeOf(v.metaType()) : types[i];
            // Texts are compared as they stand, by the case rule asked for, and partial means
            // "starts with". Other types go through keys after the wanted value is converted to
            // the field's type; the two options have no effect on them.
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
    // The counter is not set back after a fetch, so rows already tested are not tested again, and
    // the row count is asked anew because the fetch is expected to raise it.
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
    // With 500 rows shown, 100 changed ones are a big batch (800 is more than 500); with 1000
    // shown they are not. Up to 64 rows always go one by one.
    return rows > kRowByRowLimit && rows * 8 > int(m_order.size());
}

void GridDataController::onSourceDataChanged(const QModelIndex &tl, const QModelIndex &br)
{
    if (tl.parent().isValid())
        return;
    const int c0 = tl.column(), c1 = br.column();
    // If the set's column count differs from that of the last rebuild, the arrays held per column
    // no longer fit it, so nothing can be patched. The cache is still told first, as the coming
    // rebuild reads through it.
    if (!m_columns || m_updateDepth > 0 || m_boundColumns != m_columns->count()) {
        cacheRowsChanged(tl.row(), br.row(), c0, c1);
        if (!m_columns)
            return;
        m_dirty = true;
        if (m_updateDepth == 0)
            rebuild();
        return;
    }
    auto touched = [&](int srcCol) { return srcCol >= c0 && srcCol <= c1; };
    // A fixed row condition may read any column.
    bool keys = bool(m_rowFilter);
    for (int sc : m_keySrc)
        keys = keys || touched(sc);
    for (const CompiledCondition &c : m_conds)
        keys = keys || touched(c.srcCol);
    // The source may report rows that were never taken up here, so the range is cut at the end of
    // m_posOfSource.
    const int last = std::min(br.row(), int(m_posOfSource.size()) - 1);
    if (bigBatch(last - tl.row() + 1)) {
        cacheRowsChanged(tl.row(), br.row(), c0, c1);
        if (keys) {
            rebuild();
            return;
        }
        summariesDirty();
        if (!m_vis.empty())
            emit dataChanged(index(0, 0), index(int(m_vis.size()) - 1, columnCount() - 1));
        return;
    }
    if (keys) {
        const int kc = int(m_keyCache.size());
        std::vector<Key> old(kc);
        for (int r = tl.row(); r <= last; ++r) {
            // The keys the row is placed by, before the new values are read.
            if (m_posOfSource[r] >= 0)
                for (int k = 0; k < kc; ++k)
                    old[k] = rowKey(r, k);
            // The cache is told row by row on purpose. insertPosition() searches m_order by the
            // cached keys, so rows still waiting must keep the keys they are placed by. If the
            // values 1, 2, 3 become 9, 8, 7, the other two still count as 2 and 3 while the first
            // is moved; dropping all three at once would leave the search an unsorted list.
            cacheRowsChanged(r, r, c0, c1);
            moveSourceRow(r, old);
        }
        cacheRowsChanged(last + 1, br.row(), c0, c1); // rows not taken up yet
        restoreFocus();
        emit summariesChanged();
        return;
    }
    cacheRowsChanged(tl.row(), br.row(), c0, c1);
    // The changed rows and the group rows above them, whose summaries may have moved.
    for (int r = tl.row(); r <= last; ++r) {
        const int pos = m_posOfSource[r];
        if (pos < 0)
            continue;
        const std::vector<int> chain = chainOf(pos);
        invalidateSums(chain);
        const int vr = m_visOfPos[pos];
        if (vr >= 0)
            emit dataChanged(index(vr, 0), index(vr, columnCount() - 1));
        announceGroups(chain);
    }
    emit summariesChanged();
}

void GridDataController::onSourceRowsInserted(const QModelIndex &parent, int first, int last)
{
    if (parent.isValid())
        return;
    // The caches are indexed by source row, so they must be shifted even during a quiet fetch,
    // when the rest is left to the rebuild.
    cacheRowsInserted(first, last);
    if (m_fetching)
        return;
    const int n = last - first + 1;
    bool changed = false;
    // Records at or after the insertion point moved down: with two rows inserted at 5, a selected
    // row 7 becomes 9 and a selected row 4 stays.
    for (int &s : m_selection)
        if (s >= first) {
            s += n;
            changed = true;
        }
    if (changed)
        m_selected = QSet<int>(m_selection.begin(), m_selection.end());
    if (m_focusSource >= first)
        m_focusSource += n;
    // A gap before the new rows means that earlier ones were never taken up, and a view that needs
    // every row must fetch the rest first. Neither can be mended by placing single rows.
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
    // Both m_order and m_posOfSource must be in the new numbering before the first
    // insertPosition() call, because it reads other rows' keys by source row and writes the entry
    // of the new one.
    m_posOfSource.insert(m_posOfSource.begin() + first, size_t(n), -1);
    for (int s = first; s <= last; ++s)
        insertPosition(s);
    restoreFocus();
    emit summariesChanged();
}

void GridDataController::onSourceRowsRemoved(const QModelIndex &parent, int first, int last)
{
    if (parent.isValid())
        return;
    cacheRowsRemoved(first, last);
    const int n = last - first + 1;
    QList<int> kept;
    // With rows 3 to 4 removed, a selected row 2 stays, 3 is dropped and 6 becomes 4. The list can
    // only get shorter, so comparing the sizes shows whether a selected record went.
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
        // Highest position first: taking out 7 leaves position 3 as it is, while the other way
        // round every removal would shift the positions still to come.
        std::sort(positions.begin(), positions.end(), std::greater<int>());
        for (int q : positions)
            removePosition(q);
        restoreFocus();
        emit summariesChanged();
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
    // The signature contains source columns and types, so these are resolved before it is compared
    // with that of the last rebuild.
    resolveBindings();
    // The signature covers what decides the rows, their order and their groups. If it is
    // unchanged, m_order and the nodes stay valid and the costly rebuild is spared.
    if (settingsSignature() != m_signature) {
        rebuild();
        return;
    }
    // Only summaries changed: the rows stay as they are.
    resolveSummaries();
    summariesDirty();
    if (!m_vis.empty())
        emit dataChanged(index(0, 0), index(int(m_vis.size()) - 1, columnCount() - 1), {Qt::DisplayRole});
}

void GridDataController::onAppearanceChanged()
{
    // While the set has another number of columns than the last rebuild, the section numbers would
    // not fit what the views know, so nothing is sent.
    if (m_columns && m_boundColumns == m_columns->count() && columnCount() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

// ---------------------------------------------------------------- keys

QVariant GridDataController::typedValue(const QVariant &value, FieldType type)
{
    // A value that cannot be converted comes back as it was, so callers cannot count on the
    // field's type in the result. Nulls and values of an unknown type pass through unchanged.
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

// Reduces a value to what sorting, grouping and filtering compare. The kind is 0 for null, 1 for a
// fraction in num, 2 for a folded text in str and 3 for a whole number in whole. Dates, points in
// time and times of day also become whole numbers: the Julian day, the milliseconds since the
// epoch and those since midnight.
GridDataController::Key GridDataController::makeKey(const QVariant &v, FieldType type)
{
    Key k;
    if (!v.isValid() || v.isNull())
        return k;
    // Taken from the value before it is converted, so an empty text in a number field counts as
    // blank.
    k.blank = isBlank(v);
    // Converted only when not of the field's type already: no copy per row.
    const QVariant *tv = &v;
    QVariant converted;
    if (!isTextField(type) && type != FieldType::Unknown) {
        const QMetaType want = metaTypeOf(type);
        if (want.isValid() && v.metaType() != want) {
            converted = typedValue(v, type);
            tv = &converted;
        }
    }
    const QVariant &t = *tv;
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
        // Whole numbers stay whole, because above 2^53 a double no longer tells neighbouring ones
        // apart.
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
        // Folding the case comes first, so only the small letter has to be replaced here. Words
        // that differ only in these two letters or in case then sort as equals and share a group.
        k.str.replace(QChar(0x0451), QChar(0x0435)); // "ё" sorts with "е"
        break;
    }
    return k;
}

// Returns -1, 0 or 1. The order is ascending; callers turn the sign round for a descending column,
// which also moves the nulls to the end.
int GridDataController::compareKeys(const Key &a, const Key &b)
{
    // Nulls first, then numbers (whole or not), then texts.
    auto rank = [](quint8 kind) { return kind == 0 ? 0 : (kind == 2 ? 2 : 1); };
    const int ra = rank(a.kind), rb = rank(b.kind);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    if (ra == 0)
        return 0;
    if (ra == 2) {
        if (a.str.constData() == b.str.constData() && a.str.size() == b.str.size())
            return 0; // one shared text
        return a.str.compare(b.str);
    }
    // Two whole numbers are compared exactly. Only a whole number against a fraction goes through
    // double: 3 against 2.5 gives 1.
    if (a.kind == 3 && b.kind == 3)
        return a.whole < b.whole ? -1 : (a.whole > b.whole ? 1 : 0);
    const double x = a.kind == 3 ? double(a.whole) : a.num;
    const double y = b.kind == 3 ? double(b.whole) : b.num;
    return x < y ? -1 : (x > y ? 1 : 0);
}

bool GridDataController::rowLess(int sourceA, int sourceB) const
{
    for (size_t k = 0; k < m_keyCache.size(); ++k) {
        ColumnCache &cache = *m_keyCache[k];
        // keyOf() may enlarge the key array, which moves its elements. This call gets the growing
        // done, so the two references taken in the next line stay good together.
        keyOf(cache, std::max(sourceA, sourceB)); // both read before either is looked at
        const int c = compareKeys(keyOf(cache, sourceA), keyOf(cache, sourceB));
        if (c != 0)
            return m_keyDesc[k] ? c > 0 : c < 0;
    }
    // Rows with equal keys fall back on source order, the same rule as in the sort of rebuild(). A
    // row inserted alone therefore lands where a rebuild would put it.
    return sourceA < sourceB;
}

void GridDataController::prepareKeys()
{
    m_keySrc.clear();
    m_keyDesc.clear();
    m_keyCache.clear();
    m_groupCols.clear();
    if (!m_columns || !m_source)
        return;
    const QList<int> grouped = m_columns->groupedColumns();
    QList<int> keyCols = grouped;
    // When the source sorts itself, the sort columns are left out and ties keep the source's
    // order. The group columns stay in any case, because groups are cut from runs of equal keys.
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
        // m_keySrc, m_keyDesc and m_keyCache grow together and share one index. The group columns
        // come first, so group level k is also key k; findChild() and the group building count on
        // it.
        m_keySrc.push_back(sc);
        m_keyDesc.push_back(m_columns->at(ci).sortOrder == GridSortOrder::Descending);
        m_keyCache.push_back(&cacheOf(sc, m_types[ci]));
        if (k < grouped.size())
            m_groupCols.push_back(ci);
    }
}

// ---------------------------------------------------------------- rebuilding

void GridDataController::resolveBindings()
{
    const int n = m_columns ? m_columns->count() : 0;
    // Both arrays have one entry per grid column. A source column of -1 means unbound, which is
    // also how row number columns stay. The type comes from the source's header first, then from
    // the column's own setting, and last from the first value that is not null among up to 20
    // rows.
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
    // Group columns lead, as rows must be ordered by group before anything else. A grouped column
    // without a sort order counts as ascending, so a group on City with Name sorted descending
    // gives City ascending, Name descending.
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
    // This text is only compared, never shown. The type id of a filter value is part of it, so
    // changing the number 5 to the text "5" is noticed. The conditions of a switched off filter
    // are left out, so editing them does not cause a rebuild.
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
    // m_source must be set. The edit value is preferred because it carries the real type; a model
    // that answers only with display texts is read through those.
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
        // Besides a column missing from the set, this also skips one that has no source column to
        // read.
        if (ci < 0 || ci >= int(m_srcCol.size()) || m_srcCol[ci] < 0)
            continue; // a condition on a column the grid lacks is ignored
        CompiledCondition c;
        c.column = ci;
        c.srcCol = m_srcCol[ci];
        c.type = m_types[ci];
        c.op = f.op;
        // Like and NotLike test the written text, not the key, so they have no cache entry. Blank
        // and NonBlank need no value but still use the entry, because the answer lies in the key
        // of the cell.
        if (f.op == FilterOperator::Like || f.op == FilterOperator::NotLike) {
            c.re = likePattern(f.value.toString());
        } else {
            if (f.op != FilterOperator::Blank && f.op != FilterOperator::NonBlank)
                c.key = makeKey(f.value, c.type);
            c.cache = &cacheOf(c.srcCol, c.type);
        }
        out.push_back(std::move(c));
    }
    // passes() expects the conditions of a column side by side. A=1, B=2, A=3 becomes A=1, A=3,
    // B=2 and is read as (A=1 or A=3) and B=2.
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
            // Once one alternative holds, the rest of the column's conditions are only stepped
            // over, so that i ends at the first condition of the next column.
            if (any)
                continue;
            const CompiledCondition &c = conds[i];
            if (c.op == FilterOperator::Like || c.op == FilterOperator::NotLike) {
                const QVariant v = fetch(sourceRow, c.srcCol);
                // A value that is not a text is matched as it is written in its field type,
                // without the column's own display format.
                const QString text = v.typeId() == QMetaType::QString ? v.toString()
                                                                      : formatValue(typedValue(v, c.type), c.type);
                // A blank cell never matches a pattern, not even a lone "*", so NotLike lets blank
                // cells through.
                const bool m = !isBlank(v) && c.re.match(text).hasMatch();
                any = c.op == FilterOperator::Like ? m : !m;
                continue;
            }
            const Key &key = keyOf(*c.cache, sourceRow);
            const bool blank = key.blank;
            switch (c.op) {
            case FilterOperator::Blank: any = blank; break;
            case FilterOperator::NonBlank: any = !blank; break;
            default: {
                if (blank) {
                    // A blank cell equals only a blank value.
                    const bool condBlank = c.key.kind == 0 || (c.key.kind == 2 && c.key.str.isEmpty());
                    // For a blank cell, comparisons such as "less than 5" fail even though nulls
                    // sort before all numbers, while "not equal to 5" holds.
                    any = c.op == FilterOperator::Equal ? condBlank
                                                        : (c.op == FilterOperator::NotEqual && !condBlank);
                    break;
                }
                const int cmp = compareKeys(key, c.key);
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
    // Uses the conditions compiled by the last rebuild, so it fits the rows held in m_order.
    return (!m_rowFilter || m_rowFilter(sourceRow)) && (m_conds.empty() || passes(sourceRow, m_conds));
}

bool GridDataController::matchesFilter(int sourceRow) const
{
    if (!m_source || sourceRow < 0 || sourceRow >= m_source->rowCount())
        return false;
    if (m_rowFilter && !m_rowFilter(sourceRow))
        return false;
    // The filter is compiled anew, so the answer follows the set's filter as it is now, even
    // before a rebuild. That costs a compilation for each call; accepts() is the way to test many
    // rows.
    return passes(sourceRow, compileFilter());
}

void GridDataController::rebuild()
{
    // Inside a batch the request is only noted, and the outermost endUpdate() carries it out once.
    if (m_updateDepth > 0) {
        m_dirty = true;
        return;
    }
    m_dirty = false;
    resolveBindings();

    // A model that sorts itself is asked before anything is read from it.
    const QList<SortKey> keys = sortKeys();
    // The handler is asked only when the keys differ from those it saw last. If it returns false,
    // the rows are sorted here.
    if (m_sortHandler && m_source && keys != m_delegatedKeys) {
        m_delegatedKeys = keys;
        ++m_updateDepth; // its reset comes back here; it is read below
        m_delegated = m_sortHandler(keys);
        --m_updateDepth;
        // Signals the source sent while sorting ended in rebuild() calls that only set this flag.
        // This rebuild takes in their changes, so the flag is cleared; the bindings are resolved
        // again as the source may have changed under them.
        m_dirty = false;
        resolveBindings();
    }
    // Fetching comes before the row count is taken and before the reset is announced, so both
    // cover the complete source.
    if (m_source && needsAllRows())
        fetchAllQuietly();

    beginResetModel();
    // cacheOf() stamps each entry it hands out with this clock. Entries with an older stamp at the
    // end of the rebuild were not used by it, and pruneCache() may drop them.
    ++m_cacheClock;
    m_boundColumns = m_columns ? m_columns->count() : 0;
    m_signature = settingsSignature();
    prepareKeys();
    m_conds = compileFilter();
    m_order.clear();
    m_nodes.clear();
    m_roots.clear();
    m_vis.clear();
    const int rows = m_source ? m_source->rowCount() : 0;
    m_posOfSource.assign(rows, -1);

    if (m_source && m_columns) {
        // What the filter and the keys need is read once, then kept.
        m_order.reserve(rows);
        if (m_reader && !m_conds.empty()) {
            // The filtered columns in one pass each, before the rows are tested.
            std::vector<int> all(rows);
            for (int r = 0; r < rows; ++r)
                all[r] = r;
            for (const CompiledCondition &c : m_conds)
                if (c.cache)
                    readKeys(*c.cache, all.data(), rows);
        }
        // Rows are tested in source order, and everything below relies on it: the order within
        // equal keys comes from it.
        for (int r = 0; r < rows; ++r)
            if (accepts(r))
                m_order.push_back(r);
        // Only rows that passed the filter need sort keys, so hidden rows are not read for them.
        for (ColumnCache *c : m_keyCache)
            readKeys(*c, m_order.data(), int(m_order.size()));

        const int kc = int(m_keyCache.size());
        const int n = int(m_order.size());
        // These pointers are taken after each key column has been read to its full length; an
        // array that grew later would move its keys.
        std::vector<const Key *> keys(kc);
        for (int k = 0; k < kc; ++k)
            keys[k] = m_keyCache[k]->keys.data();
        // Keys as numbers where a column allows: the sort then compares
        // numbers side by side instead of keys spread over memory.
        std::vector<std::vector<qint64>> ords(kc);
        std::vector<char> byOrd(kc), desc(m_keyDesc.begin(), m_keyDesc.end());
        int ranks = 0;
        for (int k = 0; k < kc; ++k) {
            const int r = keyOrdinals(*m_keyCache[k], ords[k]);
            byOrd[k] = r > 0;
            // For a text column keyOrdinals() returns one more than the number of different texts,
            // so ranks is that number; for other columns it is 0. It is used only when there is a
            // single key.
            if (k == 0)
                ranks = r > 1 ? r - 1 : 0;
        }
        std::vector<int> perm(n); // sorted position -> position before sorting
        for (int i = 0; i < n; ++i)
            perm[i] = i;
        // Bucket 0 holds the nulls and rank r goes to bucket r + 1; descending mirrors this. For
        // the rows b, null, a, b there are 2 ranks and the buckets are 2, 0, 1, 2. Counting and
        // adding up gives the starts 0, 1, 2, 4, and placing the rows in turn gives perm = 1, 2,
        // 0, 3: null, a, b, b, with the two b still in source order.
        if (kc == 1 && ranks > 0) {
            // A few different texts: rows counted into their places, in
            // source order within each.
            std::vector<int> start(ranks + 2, 0);
            auto bucket = [&](qint64 ord) {
                const int b = ord == std::numeric_limits<qint64>::min() ? 0 : int(ord) + 1;
                return desc[0] ? ranks - b : b;
            };
            for (int i = 0; i < n; ++i)
                ++start[bucket(ords[0][i]) + 1];
            for (int b = 0; b <= ranks; ++b)
                start[b + 1] += start[b];
            for (int i = 0; i < n; ++i)
                perm[start[bucket(ords[0][i])]++] = i;
        } else if (kc == 1 && byOrd[0]) {
            // The number sits beside its row, so comparing touches no other memory. The row index
            // breaks ties, which gives source order although std::sort alone does not promise to
            // keep it.
            std::vector<std::pair<qint64, int>> pairs(n);
            for (int i = 0; i < n; ++i)
                pairs[i] = {ords[0][i], i};
            std::sort(pairs.begin(), pairs.end(), [&](const auto &a, const auto &b) {
                if (a.first != b.first)
                    return desc[0] ? a.first > b.first : a.first < b.first;
                return a.second < b.second;
            });
            for (int i = 0; i < n; ++i)
                perm[i] = pairs[i].second;
        } else if (kc > 0) {
            // Several keys, or one that has no numbers: the first key that differs decides, and
            // each column brings its own direction.
            std::sort(perm.begin(), perm.end(), [&](int a, int b) {
                for (int k = 0; k < kc; ++k) {
                    int c;
                    if (byOrd[k]) {
                        const qint64 x = ords[k][a], y = ords[k][b];
                        c = x < y ? -1 : (x > y ? 1 : 0);
                    } else {
                        c = compareKeys(keys[k][m_order[a]], keys[k][m_order[b]]);
                    }
                    if (c != 0)
                        return desc[k] ? c > 0 : c < 0;
                }
                return a < b; // the rows came in source order
            });
        }
        // Without keys m_order stays as the filter left it, which is source order.
        if (kc > 0) {
            std::vector<int> order(n);
            for (int p = 0; p < n; ++p)
                order[p] = m_order[perm[p]];
            m_order.swap(order);
        }
        for (int p = 0; p < n; ++p)
            m_posOfSource[m_order[p]] = p;
        // Whether the rows at two sorted positions have equal keys at a level.
        auto sameKey = [&](int level, int p, int q) {
            // ords and perm go by places before the sort, m_order already by places after it, so
            // the numbers are reached through perm and the keys are not.
            if (byOrd[level])
                return ords[level][perm[p]] == ords[level][perm[q]];
            return compareKeys(keys[level][m_order[p]], keys[level][m_order[q]]) == 0;
        };

        // Groups over contiguous ranges of the sorted rows.
        const int levels = int(m_groupCols.size());
        if (levels > 0) {
            // Each level cuts its parent's range into runs of equal keys, and each run is cut
            // again by the next level. Sorted keys A, A, A, B, B give the ranges 0 to 3 and 3 to
            // 5, the end not included. A parent is entered before its children, and siblings
            // follow the sort order.
            std::function<void(int, int, int, int)> build = [&](int parent, int lvl, int begin, int end) {
                int i = begin;
                while (i < end) {
                    const Key &key = keys[lvl][m_order[i]];
                    int j = i + 1;
                    while (j < end && sameKey(lvl, j, i))
                        ++j;
                    Node node;
                    node.parent = parent;
                    node.level = lvl;
                    node.column = m_groupCols[lvl];
                    node.begin = i;
                    node.end = j;
                    // A group shows the value of its first row. Keys are folded, so rows reading
                    // "Oslo" and "OSLO" share a group that is written as its first row has it.
                    node.value = sourceValue(m_order[i], node.column);
                    node.text = sourceDisplayText(m_order[i], node.column);
                    node.path = (parent < 0 ? QString() : m_nodes[parent].path) + kPathSep
                        + keyPathPart(key.kind, key.num, key.whole, key.str);
                    // Open groups are remembered by path, so a group that returns after a rebuild
                    // is open again.
                    node.expanded = m_expanded.contains(node.path);
                    m_nodes.push_back(std::move(node));
                    // The list of nodes may move when it grows, so nodes are passed on by index,
                    // and no reference is held over the recursion.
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
    // Runs before pruneCache(), so that the columns the summaries read are stamped as used and are
    // not dropped.
    resolveSummaries();
    pruneCache();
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
    // Comes after the reset has ended, since it may announce a new focused row and receivers must
    // already see the new rows.
    restoreFocus();
    emit rebuilt();
    emit summariesChanged();
    if (selectionPruned)
        emit selectionChanged();
}

// ---------------------------------------------------------------- row by row

int GridDataController::findChild(int parent, int level, const Key &key) const
{
    // Binary search among siblings, each represented by the key of its first row. For a descending
    // level the comparison is turned round. Removed groups are taken out of these lists, so they
    // are not met here. The result is -1 when no sibling has the key.
    const std::vector<int> &list = parent < 0 ? m_roots : m_nodes[parent].children;
    const bool desc = m_keyDesc[level];
    // Siblings follow the order of their keys.
    int lo = 0, hi = int(list.size());
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        int c = compareKeys(rowKey(m_order[m_nodes[list[mid]].begin], level), key);
        if (desc)
            c = -c;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo < int(list.size()) && compareKeys(rowKey(m_order[m_nodes[list[lo]].begin], level), key) == 0)
        return list[lo];
    return -1;
}

int GridDataController::visEnd(int node) const
{
    // Gives the visible row just after everything the node shows. A closed group at row 4 gives 5;
    // an open one with data rows 5 to 7 and a footer at 8 gives 9. The node must be on screen and
    // hold at least one row, and the reverse maps must be up to date.
    const Node &nd = m_nodes[node];
    if (!nd.expanded)
        return m_visOfNode[node] + 1;
    const int content = nd.children.empty() ? m_visOfPos[nd.end - 1] + 1 : visEnd(nd.children.back());
    return content + (nodeHasFooter(node) ? 1 : 0);
}

void GridDataController::reindexFrom(int visRow)
{
    // Rows before visRow keep their numbers, so only the tail is entered. Group footers have no
    // entry; their place is found as visEnd() - 1. Rows that are not visible are not touched, so
    // their entries must already be -1.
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
        // A removed group, or one inside a closed parent, has no row to announce.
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
    // Brings one source row into m_order, the groups and the visible rows without a rebuild.
    // m_posOfSource must already have an entry for it, and the row must not be in m_order. A row
    // the filter refuses only gets the position -1.
    if (!accepts(s)) {
        m_posOfSource[s] = -1;
        return;
    }
    const int kc = int(m_keyCache.size());
    std::vector<Key> kk(kc);
    for (int k = 0; k < kc; ++k)
        kk[k] = rowKey(s, k);
    const int n = int(m_order.size());
    int lo = 0, hi = n;
    // Source order breaks ties in rowLess(), so no two rows compare as equal and p is the one
    // place where the row fits.
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (rowLess(s, m_order[mid]))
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
        // Below the first new group everything is new as well, as a group made just now has no
        // children to search.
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
            // The begins are still the old ones here. Siblings starting at or after p are about to
            // move down by one, so the new group belongs directly before the first of them.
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
            // A new group goes right after everything its previous sibling shows. As a first child
            // it goes directly under the parent's row, and as the first root to the very top.
            at = it != list.begin() ? visEnd(*(it - 1)) : (up >= 0 ? m_visOfNode[up] + 1 : 0);
            // Its data row is at position p once the others moved on.
            appendNodeRows(top, rows);
        } else {
            // Without groups, visible rows and positions are the same. Inside an existing group
            // the row takes the place of the one now at p, or goes after the group's last row when
            // p is its end.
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

    // Noted before the insertion is announced, because a view may read a sum while handling the
    // signal, at a moment when the arrays are only partly changed.
    const std::vector<std::vector<char>> computed = computedSums(chain);
    if (shown)
        beginInsertRows(QModelIndex(), at, at + int(rows.size()) - 1);
    // Groups holding the row grow by one at the end; groups starting at or after p move as a
    // whole. A holding group that starts at p keeps its begin, so the new row becomes its first.
    // Nodes made above already have their final range and are left out.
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
    for (int q = p; q <= n; ++q)
        m_posOfSource[m_order[q]] = q;
    // If the row is shown, everything before it has a position below p and needs no change. If it
    // is hidden, rows with later positions may stand anywhere, so the whole list is gone through.
    const int from = shown ? at : 0;
    for (int vr = from; vr < int(m_vis.size()); ++vr)
        if (m_vis[vr].kind == RowKind::Data && m_vis[vr].ref >= p)
            ++m_vis[vr].ref;
    // Goes in after the shift above, because the new rows already carry their final positions and
    // must not be moved once more.
    if (shown)
        m_vis.insert(m_vis.begin() + at, rows.begin(), rows.end());
    // The new position starts as not visible; reindexFrom() fills it in if its row was put into
    // m_vis.
    m_visOfPos.insert(m_visOfPos.begin() + p, -1);
    reindexFrom(from);
    if (shown)
        endInsertRows();
    // Summaries change after the row signals, as the groups' texts do.
    addToSums(s, chain, computed);
    for (int ni : newFirst)
        takeGroupText(ni);
    // New groups reached the views with the inserted rows, so only the older ones above them are
    // announced as changed.
    chain.resize(firstNew >= 0 ? firstNew : chain.size());
    announceGroups(chain);
}

std::vector<int> GridDataController::chainOf(int position) const
{
    // The groups that hold the row at a position, outermost first.
    std::vector<int> chain;
    // Siblings cover their parent's range without gaps, so the last one starting at or before the
    // position holds it. With begins 0, 3 and 7, position 5 belongs to the group starting at 3. It
    // goes by positions alone, so it also works when the keys of the row have already changed.
    int parent = -1;
    for (int level = 0; level < int(m_groupCols.size()); ++level) {
        const std::vector<int> &list = parent < 0 ? m_roots : m_nodes[parent].children;
        const auto it = std::upper_bound(list.begin(), list.end(), position,
                                         [this](int pos, int node) { return pos < m_nodes[node].begin; });
        if (it == list.begin())
            break;
        chain.push_back(*(it - 1));
        parent = chain.back();
    }
    return chain;
}

void GridDataController::removePosition(int q)
{
    // This is -1 when the source row itself was removed; onSourceRowsRemoved() marks such
    // positions before it calls here.
    const int s = m_order[q];
    std::vector<int> chain = chainOf(q);
    // The outermost group that holds this row alone goes with it.
    int dying = -1;
    for (int level = 0; level < int(chain.size()) && dying < 0; ++level)
        if (m_nodes[chain[level]].end - m_nodes[chain[level]].begin == 1)
            dying = level;
    int at = -1, count = 0;
    // A dying group takes its whole block off the screen: an open one holding a single row and a
    // footer is three visible rows. If the block or row lies in a closed group, count stays 0 and
    // no removal is signalled.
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
        // Removed nodes are marked, not erased, so the indexes held in m_vis, in the child lists
        // and in chain stay right. The next rebuild clears them away.
        for (int level = dying; level < int(chain.size()); ++level) {
            m_nodes[chain[level]].dead = true;
            m_visOfNode[chain[level]] = -1;
        }
        std::vector<int> &list = childList(m_nodes[chain[dying]].parent);
        list.erase(std::find(list.begin(), list.end(), chain[dying]));
        // From here on chain holds only the groups that remain, the ones whose ranges, sums and
        // texts have to be adjusted.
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
    // Positions marked -1 belong to source rows that are also going and have no entry to update.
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
    // A removed row may have been the minimum or maximum, so the sums above it are computed anew
    // when next read.
    invalidateSums(chain);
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

void GridDataController::moveSourceRow(int s, const std::vector<Key> &oldKeys)
{
    // oldKeys are the row's keys from before its change, while rowKey() now reads the new ones.
    // They are looked at only if the row had a position; for a row that was hidden they mean
    // nothing.
    const int q = m_posOfSource[s];
    if (q >= 0 && accepts(s)) {
        // Still in: it stays where it is when its keys did not change.
        const int kc = int(m_keyCache.size());
        bool same = true;
        for (int k = 0; k < kc && same; ++k)
            same = compareKeys(rowKey(s, k), oldKeys[k]) == 0;
        if (same) {
            const std::vector<int> chain = chainOf(q);
            invalidateSums(chain);
            const int vr = m_visOfPos[q];
            if (vr >= 0)
                emit dataChanged(index(vr, 0), index(vr, std::max(0, columnCount() - 1)));
            announceGroups(chain);
            return;
        }
    }
    // The row is taken out before it is placed again, so the search in insertPosition() does not
    // meet it at its old place. A row the filter no longer accepts stays out there.
    if (q >= 0)
        removePosition(q);
    insertPosition(s);
}

void GridDataController::summariesDirty()
{
    m_sumsDirty = true;
    emit summariesChanged();
}

// ---------------------------------------------------------------- cached columns

GridDataController::ColumnCache &GridDataController::cacheOf(int srcCol, FieldType type) const
{
    // One source column may have two entries when it is read under two types, because the keys
    // differ by type. Each entry is allocated on its own, so references and pointers to it survive
    // the growth of the list.
    for (const auto &c : m_cache)
        if (c->srcCol == srcCol && c->type == type) {
            c->used = m_cacheClock;
            return *c;
        }
    auto c = std::make_unique<ColumnCache>();
    c->srcCol = srcCol;
    c->type = type;
    c->used = m_cacheClock;
    m_cache.push_back(std::move(c));
    return *m_cache.back();
}

GridDataController::Key GridDataController::readKey(ColumnCache &c, int sourceRow) const
{
    return keyOfValue(c, fetch(sourceRow, c.srcCol));
}

GridDataController::Key GridDataController::keyOfValue(ColumnCache &c, const QVariant &v) const
{
    // Texts of a column repeat far more often than they are new: a text met
    // before is not folded again.
    const QString *text = isTextField(c.type) && v.typeId() == QMetaType::QString && !v.isNull()
        ? static_cast<const QString *>(v.constData())
        : nullptr;
    // Once this many texts are remembered, nothing is looked up or added any more, and each value
    // is folded again.
    const bool remember = text && c.seen.size() < kSharedTextLimit;
    if (remember) {
        const auto it = c.seen.constFind(*text);
        if (it != c.seen.constEnd())
            return it.value();
    }
    Key k = makeKey(v, c.type);
    k.read = true;
    if (k.kind == 2) {
        // Equal texts share one copy and one ordinal: less memory, and equal
        // keys compare at once.
        const auto it = c.texts.constFind(k.str);
        // Taking the text of the map makes both strings share one buffer, which compareKeys()
        // recognises by its address. The ordinal is the order of first appearance, not a rank:
        // "Oslo" and "OSLO" are both "oslo" with one ordinal. keyOrdinals() later turns ordinals
        // into ranks.
        if (it != c.texts.constEnd()) {
            k.str = it.key();
            k.ord = it.value();
        } else if (c.texts.size() < kSharedTextLimit) {
            k.ord = int(c.texts.size());
            c.texts.insert(k.str, k.ord);
        }
    }
    if (remember)
        c.seen.insert(*text, k);
    return k;
}

bool GridDataController::readNumber(const ColumnCache &c, int sourceRow, double &d) const
{
    return numberOfValue(fetch(sourceRow, c.srcCol), c.type, d);
}

bool GridDataController::numberOfValue(const QVariant &v, FieldType type, double &d)
{
    // What a sum adds: the value converted to the field's number type. The
    // type is asked once: this runs for every row of a summed column.
    const int id = v.typeId();
    switch (id) {
    case QMetaType::UnknownType: return false;
    case QMetaType::Double:
        if (v.isNull())
            return false;
        d = *static_cast<const double *>(v.constData());
        return true;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        if (v.isNull())
            return false;
        d = v.toDouble(); // a number converts to its own value
        return true;
    default: break;
    }
    if (v.isNull())
        return false;
    // Other types, such as a number held as text, are converted by the field's type first. A value
    // that gives no number returns false and is left out of the sum and of the average's count.
    const QVariant t = typedValue(v, type);
    if (!t.isValid() || t.isNull())
        return false;
    bool ok = false;
    d = t.toDouble(&ok);
    return ok;
}

const GridDataController::Key &GridDataController::keyOf(ColumnCache &c, int sourceRow) const
{
    static const Key none;
    const int rows = m_source ? m_source->rowCount() : 0;
    if (sourceRow < 0 || sourceRow >= rows)
        return none;
    // Grown to the whole row count at once, so asking for further rows does not move the keys
    // again. The returned reference is good only until the array is resized or cleared; keep a
    // copy when that can happen in between.
    if (sourceRow >= int(c.keys.size()))
        c.keys.resize(rows);
    Key &k = c.keys[sourceRow];
    if (!k.read)
        k = readKey(c, sourceRow);
    return k;
}

bool GridDataController::numberOf(ColumnCache &c, int sourceRow, double &d) const
{
    const int rows = m_source ? m_source->rowCount() : 0;
    if (sourceRow < 0 || sourceRow >= rows)
        return false;
    if (sourceRow >= int(c.numbers.size())) {
        c.numbers.resize(rows);
        c.numberState.resize(rows);
    }
    // The state is 0 for not read, 1 for read without a number and 2 for a number. The middle one
    // keeps blank cells from being fetched again on every request.
    if (c.numberState[sourceRow] == 0) {
        double v = 0;
        c.numberState[sourceRow] = readNumber(c, sourceRow, v) ? 2 : 1;
        c.numbers[sourceRow] = v;
    }
    d = c.numbers[sourceRow];
    return c.numberState[sourceRow] == 2;
}

void GridDataController::readColumn(int sourceColumn, const int *sourceRows, int count,
                                    const std::function<void(int, const QVariant &)> &visit) const
{
    // The number passed to visit is an index into sourceRows, not a source row. If the reader
    // answers false, the column is read cell by cell.
    if (count <= 0 || (m_reader && m_reader->readColumn(sourceColumn, sourceRows, count, visit)))
        return;
    for (int i = 0; i < count; ++i)
        visit(i, fetch(sourceRows[i], sourceColumn));
}

void GridDataController::readKeys(ColumnCache &c, const int *sourceRows, int count) const
{
    // Every row asked for is in the model: what the view holds of it. The
    // rows not read yet are read in one pass over the column.
    const int rows = m_source ? m_source->rowCount() : 0;
    if (int(c.keys.size()) < rows)
        c.keys.resize(rows);
    std::vector<int> unread(count);
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const int r = sourceRows[i];
        if (r >= 0 && r < rows && !c.keys[r].read)
            unread[n++] = r;
    }
    unread.resize(n);
    // The pointer stays good during the pass, because keyOfValue() adds to the entry's text maps
    // but never resizes the keys.
    Key *keys = c.keys.data();
    readColumn(c.srcCol, unread.data(), int(unread.size()),
               [&](int i, const QVariant &v) { keys[unread[i]] = keyOfValue(c, v); });
}

void GridDataController::readNumbers(ColumnCache &c, const int *sourceRows, int count) const
{
    const int rows = m_source ? m_source->rowCount() : 0;
    if (int(c.numbers.size()) < rows) {
        c.numbers.resize(rows);
        c.numberState.resize(rows);
    }
    // The same scheme as in readKeys(), with numberState saying what has been read. Both number
    // arrays are always resized together.
    std::vector<int> unread(count);
    int n = 0;
    const quint8 *read = c.numberState.data();
    for (int i = 0; i < count; ++i) {
        const int r = sourceRows[i];
        if (r >= 0 && r < rows && read[r] == 0)
            unread[n++] = r;
    }
    unread.resize(n);
    double *numbers = c.numbers.data();
    quint8 *state = c.numberState.data();
    const FieldType type = c.type;
    readColumn(c.srcCol, unread.data(), int(unread.size()), [&](int i, const QVariant &v) {
        double d = 0;
        const int r = unread[i];
        state[r] = numberOfValue(v, type, d) ? 2 : 1;
        numbers[r] = d;
    });
}

void GridDataController::cacheRowsInserted(int first, int last)
{
    // The new rows are read when needed.
    const int n = last - first + 1;
    for (const auto &c : m_cache) {
        // An array may be shorter than the source, as it grows only on demand. With 100 keys held,
        // two rows inserted at 10 make 102 entries, while rows inserted at 100 need nothing: they
        // come when the array next grows.
        if (first < int(c->keys.size()))
            c->keys.insert(c->keys.begin() + first, size_t(n), Key());
        if (first < int(c->numbers.size())) {
            c->numbers.insert(c->numbers.begin() + first, size_t(n), 0.0);
            c->numberState.insert(c->numberState.begin() + first, size_t(n), 0);
        }
    }
}

void GridDataController::cacheRowsRemoved(int first, int last)
{
    for (const auto &c : m_cache) {
        const int keys = int(c->keys.size());
        // Cut at the array's own end, which may lie inside or before the removed rows.
        if (first < keys)
            c->keys.erase(c->keys.begin() + first, c->keys.begin() + std::min(last + 1, keys));
        const int numbers = int(c->numbers.size());
        if (first < numbers) {
            c->numbers.erase(c->numbers.begin() + first, c->numbers.begin() + std::min(last + 1, numbers));
            c->numberState.erase(c->numberState.begin() + first, c->numberState.begin() + std::min(last + 1, numbers));
        }
    }
}

void GridDataController::cacheRowsChanged(int first, int last, int c0, int c1)
{
    // The changed values are read again when needed.
    for (const auto &c : m_cache) {
        if (c->srcCol < c0 || c->srcCol > c1)
            continue;
        // Only the rows' entries are dropped. The text maps stay, since they lead from a text to
        // its key whatever row holds it.
        for (int r = std::max(first, 0); r <= std::min(last, int(c->keys.size()) - 1); ++r)
            c->keys[r] = Key();
        for (int r = std::max(first, 0); r <= std::min(last, int(c->numbers.size()) - 1); ++r)
            c->numberState[r] = 0;
    }
}

void GridDataController::clearCache(bool release)
{
    // The entries stay (the keys and conditions point at them) but are read
    // anew. A reload of the same source keeps their memory for its rows.
    for (const auto &c : m_cache) {
        c->keys.clear();
        c->numbers.clear();
        c->numberState.clear();
        if (release) {
            c->keys.shrink_to_fit();
            c->numbers.shrink_to_fit();
            c->numberState.shrink_to_fit();
        }
        // Ordinals start again from 0 after this, which is consistent only because every key
        // carrying an old one was dropped above.
        c->texts.clear();
        c->seen.clear();
    }
}

void GridDataController::pruneCache()
{
    // Columns this rebuild used stay, and a few others for a change back.
    std::vector<std::unique_ptr<ColumnCache>> kept, spare;
    // The keys, conditions and summaries of this rebuild point only at entries stamped with the
    // present clock, so nothing refers to the ones that may be dropped.
    for (auto &c : m_cache)
        (c->used == m_cacheClock ? kept : spare).push_back(std::move(c));
    // The most recently used come first: of six unused columns the four used last stay.
    std::sort(spare.begin(), spare.end(), [](const auto &a, const auto &b) { return a->used > b->used; });
    for (size_t i = 0; i < spare.size() && i < kSpareColumns; ++i)
        kept.push_back(std::move(spare[i]));
    m_cache.swap(kept);
}

// ---------------------------------------------------------------- summaries

void GridDataController::resolveSummaries()
{
    m_footerColumns.clear();
    m_levelColumns.clear();
    m_sumsDirty = true;
    if (!m_columns)
        return;
    auto sumColOf = [this](const SummaryItem &it) {
        SummaryColumn sumCol;
        sumCol.kind = it.kind;
        QString field = it.field;
        const int ci = m_columns->indexOf(it.column);
        // An item's own field comes first; without one, the field of the column it stands under is
        // summed up.
        if (field.isEmpty() && ci >= 0)
            field = m_columns->at(ci).fieldName;
        const int gi = m_columns->indexOfField(field);
        sumCol.type = gi >= 0 && gi < int(m_types.size()) ? m_types[gi] : FieldType::Unknown;
        sumCol.srcCol = sourceColumnOfField(field);
        if (sumCol.srcCol >= 0) {
            // Sums and averages read numbers, and a field that is not numeric is read as a float.
            // Minimum and maximum compare keys of the field's own type. Count needs no cache,
            // since it only looks at the number of rows.
            if (it.kind == SummaryKind::Sum || it.kind == SummaryKind::Average)
                sumCol.cache = &cacheOf(sumCol.srcCol, isNumericField(sumCol.type) ? sumCol.type : FieldType::Float);
            else if (it.kind == SummaryKind::Min || it.kind == SummaryKind::Max)
                sumCol.cache = &cacheOf(sumCol.srcCol, sumCol.type);
        }
        return sumCol;
    };
    for (const SummaryItem &it : m_columns->footerItems())
        m_footerColumns.push_back(sumColOf(it));
    // The lists follow the order of m_groupCols, so a node finds its own by its level.
    for (int column : m_groupCols) {
        std::vector<SummaryColumn> sumCols;
        for (const SummaryItem &it : groupItemsFor(column))
            sumCols.push_back(sumColOf(it));
        m_levelColumns.push_back(std::move(sumCols));
    }
}

void GridDataController::accumulate(Accumulator &acc, const SummaryColumn &sumCol, int begin, int end) const
{
    // Computes one summary from scratch over the sorted positions from begin up to, but not
    // including, end. Without a cache only the number of rows is set, which is all that Count
    // needs.
    acc = Accumulator();
    acc.valid = true;
    acc.rows = end - begin;
    if (!sumCol.cache || begin >= end)
        return;
    ColumnCache &cache = *sumCol.cache;
    if (sumCol.kind == SummaryKind::Sum || sumCol.kind == SummaryKind::Average) {
        readNumbers(cache, m_order.data() + begin, end - begin);
        const double *numbers = cache.numbers.data();
        const quint8 *state = cache.numberState.data();
        const int read = int(cache.numberState.size());
        for (int p = begin; p < end; ++p) {
            const int s = m_order[p];
            // An entry of -1 is a row being removed while a view asks for the sum; it has no
            // values to add.
            if (s >= 0 && s < read && state[s] == 2) {
                acc.sum += numbers[s];
                ++acc.count;
            }
        }
    } else if (sumCol.kind == SummaryKind::Min || sumCol.kind == SummaryKind::Max) {
        readKeys(cache, m_order.data() + begin, end - begin);
        const int read = int(cache.keys.size());
        int best = -1;
        for (int p = begin; p < end; ++p) {
            const int s = m_order[p];
            if (s < 0 || s >= read || cache.keys[s].kind == 0)
                continue;
            const int c = best < 0 ? 0 : compareKeys(cache.keys[s], cache.keys[best]);
            // Only a strictly better key replaces the best, so among equal keys the first in view
            // order stays. addRow() has to keep to the same rule.
            if (best < 0 || (sumCol.kind == SummaryKind::Min && c < 0) || (sumCol.kind == SummaryKind::Max && c > 0))
                best = s;
        }
        if (best >= 0) {
            acc.best = cache.keys[best];
            // The key of a text is folded, so the value to show is fetched from the row itself:
            // key "oslo", shown "Oslo".
            acc.bestValue = fetch(best, sumCol.srcCol);
        }
    }
}

void GridDataController::addRow(Accumulator &acc, const SummaryColumn &sumCol, int sourceRow) const
{
    // Extends a computed summary by one row without reading the range again: a sum of 10 over two
    // values takes in 5 and becomes 15 over three, an average of 5. The row must not be counted in
    // it yet.
    ++acc.rows;
    if (!sumCol.cache)
        return;
    if (sumCol.kind == SummaryKind::Sum || sumCol.kind == SummaryKind::Average) {
        double d;
        if (numberOf(*sumCol.cache, sourceRow, d)) {
            acc.sum += d;
            ++acc.count;
        }
        return;
    }
    if (sumCol.kind != SummaryKind::Min && sumCol.kind != SummaryKind::Max)
        return;
    const Key &k = keyOf(*sumCol.cache, sourceRow);
    if (k.kind == 0)
        return;
    const int c = acc.best.kind == 0 ? -1 : compareKeys(k, acc.best);
    const bool better = acc.best.kind == 0 || (sumCol.kind == SummaryKind::Min ? c < 0 : c > 0);
    if (better) {
        acc.best = k;
        acc.bestValue = fetch(sourceRow, sumCol.srcCol);
    } else if (c == 0 && !sameValue(fetch(sourceRow, sumCol.srcCol), acc.bestValue)) {
        // Of equal keys the first in the view's order is shown: read the range again.
        acc.valid = false;
    }
}

int GridDataController::keyOrdinals(const ColumnCache &c, std::vector<qint64> &out) const
{
    // Numbers in the order of a column's keys over the rows in m_order:
    // ranks of texts (each kept once), whole numbers as they are, fractions
    // by their bits; nulls first. 0 when the column mixes kinds of keys,
    // else 1, or for texts 1 + the number of different ones.
    constexpr qint64 null = std::numeric_limits<qint64>::min();
    const int n = int(m_order.size());
    const Key *keys = c.keys.data();
    int kinds = 0;
    // Collects the kinds present as bits. Nulls are then taken out, since they fit in with any
    // kind and always get the smallest number.
    for (int i = 0; i < n; ++i)
        kinds |= 1 << keys[m_order[i]].kind;
    kinds &= ~1;
    out.assign(n, null);
    switch (kinds) {
    case 0: return 1;
    case 1 << 3:
        for (int i = 0; i < n; ++i) {
            const Key &k = keys[m_order[i]];
            if (k.kind == 0)
                continue;
            // The smallest qint64 stands for null, so a column that really contains it cannot be
            // expressed this way and is compared by keys.
            if (k.whole == null)
                return 0;
            out[i] = k.whole;
        }
        return 1;
    case 1 << 1:
        for (int i = 0; i < n; ++i) {
            const Key &k = keys[m_order[i]];
            if (k.kind == 0)
                continue;
            if (std::isnan(k.num))
                return 0;
            const double d = k.num == 0 ? 0.0 : k.num; // -0 is 0
            quint64 bits;
            std::memcpy(&bits, &d, sizeof bits);
            // Makes the bits of a double sort like the number. Negative ones are inverted, so that
            // a larger size gives a smaller result, positive ones get the top bit set, and the
            // last step moves the order from unsigned to signed. For -2, -1 and 1 the leading
            // digits become BFFF, C00F and 3FF0, which rise as signed numbers. Only a NaN could
            // give the value used for null, and those were refused above.
            bits = (bits >> 63) ? ~bits : bits | (quint64(1) << 63);
            out[i] = qint64(bits ^ (quint64(1) << 63));
        }
        return 1;
    case 1 << 2: {
        if (c.texts.size() >= kSharedTextLimit)
            return 0; // not every text is kept once
        // Each text's rank by its ordinal: the rows look their rank up.
        std::vector<int> rankOf(c.texts.size(), -1);
        std::vector<const Key *> distinct;
        for (int i = 0; i < n; ++i) {
            const Key &k = keys[m_order[i]];
            if (k.kind != 2)
                continue;
            // A text without an ordinal was not taken into the shared ones, so the ranks would not
            // cover it.
            if (k.ord < 0 || k.ord >= int(rankOf.size()))
                return 0;
            if (rankOf[k.ord] < 0) {
                rankOf[k.ord] = 0;
                distinct.push_back(&k);
            }
        }
        std::sort(distinct.begin(), distinct.end(), [](const Key *a, const Key *b) { return compareKeys(*a, *b) < 0; });
        int r = 0;
        for (size_t d = 0; d < distinct.size(); ++d) {
            if (d > 0 && compareKeys(*distinct[d - 1], *distinct[d]) != 0)
                ++r;
            // If "oslo" was met first and "bergen" second, their ordinals are 0 and 1, but their
            // ranks are 1 and 0.
            rankOf[distinct[d]->ord] = r;
        }
        for (int i = 0; i < n; ++i) {
            const Key &k = keys[m_order[i]];
            if (k.kind == 2)
                out[i] = rankOf[k.ord];
        }
        // r is the last rank given, so three different texts leave it at 2 and return 4, one more
        // than their number.
        return r + 2;
    }
    default: return 0;
    }
}

std::vector<std::vector<char>> GridDataController::computedSums(const std::vector<int> &chain) const
{
    std::vector<std::vector<char>> out;
    if (m_sumsDirty)
        return out; // none: everything is computed anew when read
    // Entry 0 is for the grid's footer, and entry c + 1 for the group chain[c]; addToSums() reads
    // it by the same rule.
    out.emplace_back();
    for (const Accumulator &acc : m_footerSums)
        out.back().push_back(acc.valid);
    for (int ni : chain) {
        out.emplace_back();
        for (const Accumulator &acc : m_nodes[ni].sums)
            out.back().push_back(acc.valid);
    }
    return out;
}

void GridDataController::addToSums(int sourceRow, const std::vector<int> &chain,
                                   const std::vector<std::vector<char>> &computed)
{
    // The summaries computed before the row came take it in. Any other one
    // a reader computed while the row was coming is computed anew.
    auto take = [&](size_t group, std::vector<Accumulator> &sums, const std::vector<SummaryColumn> &sumCols) {
        // A list of another length means that the sums were dropped or made while the row came in,
        // so the earlier marks no longer describe them and all are computed anew.
        const bool known = group < computed.size() && computed[group].size() == sums.size();
        for (size_t i = 0; i < sums.size(); ++i) {
            if (known && computed[group][i] && sums[i].valid && i < sumCols.size())
                addRow(sums[i], sumCols[i], sourceRow);
            else
                sums[i].valid = false;
        }
    };
    take(0, m_footerSums, m_footerColumns);
    for (size_t c = 0; c < chain.size(); ++c) {
        const Node &node = m_nodes[chain[c]];
        take(c + 1, node.sums, m_levelColumns[node.level]);
    }
}

void GridDataController::invalidateSums(const std::vector<int> &chain)
{
    // The footer covers every row, so it is affected whatever groups the change lies in.
    for (Accumulator &acc : m_footerSums)
        acc.valid = false;
    for (int ni : chain)
        for (Accumulator &acc : m_nodes[ni].sums)
            acc.valid = false;
}

QVariant GridDataController::summaryValue(const Accumulator &acc, const SummaryColumn &sumCol) const
{
    switch (sumCol.kind) {
    case SummaryKind::None: return {};
    case SummaryKind::Count: return acc.rows;
    default: break;
    }
    // A summary whose field the source lacks has no value. Count is answered before this, as it
    // needs no field.
    if (sumCol.srcCol < 0)
        return {};
    switch (sumCol.kind) {
    // Over no values at all a sum is 0, while an average has no value, which also avoids dividing
    // by zero.
    case SummaryKind::Sum: return acc.sum;
    case SummaryKind::Average: return acc.count > 0 ? QVariant(acc.sum / acc.count) : QVariant();
    default: return typedValue(acc.bestValue, sumCol.type);
    }
}

void GridDataController::settleSums() const
{
    if (!m_sumsDirty)
        return;
    // The stored sums may belong to other items or ranges. Emptying them makes the size checks in
    // ensureFooter() and ensureNode() set up new ones, so the cost falls on the first read and
    // only on the groups really read.
    m_sumsDirty = false;
    m_footerSums.clear();
    for (const Node &node : m_nodes)
        node.sums.clear();
}

void GridDataController::ensureFooter() const
{
    settleSums();
    if (m_footerSums.size() != m_footerColumns.size())
        m_footerSums.assign(m_footerColumns.size(), Accumulator());
    for (size_t i = 0; i < m_footerSums.size(); ++i)
        if (!m_footerSums[i].valid)
            accumulate(m_footerSums[i], m_footerColumns[i], 0, int(m_order.size()));
}

void GridDataController::ensureNode(int node) const
{
    settleSums();
    const Node &nd = m_nodes[node];
    const std::vector<SummaryColumn> &sumCols = m_levelColumns[nd.level];
    if (nd.sums.size() != sumCols.size())
        nd.sums.assign(sumCols.size(), Accumulator());
    for (size_t i = 0; i < nd.sums.size(); ++i)
        if (!nd.sums[i].valid)
            accumulate(nd.sums[i], sumCols[i], nd.begin, nd.end);
}

QVariant GridDataController::nodeSum(int node, int item) const
{
    if (node < 0 || m_nodes[node].level >= int(m_levelColumns.size()))
        return {};
    const std::vector<SummaryColumn> &sumCols = m_levelColumns[m_nodes[node].level];
    if (item < 0 || item >= int(sumCols.size()))
        return {};
    ensureNode(node);
    const Node &nd = m_nodes[node];
    return summaryValue(nd.sums[item], sumCols[item]);
}

QList<SummaryItem> GridDataController::groupItemsFor(int groupColumn) const
{
    QList<SummaryItem> linked, defaults;
    if (!m_columns || groupColumn < 0)
        return linked;
    // Summary groups linked to the column by name win; those without links serve only when no
    // linked one brings items. With a Sum linked to City and an unlinked Count, City groups show
    // the Sum alone and all others the Count. The order of this list is the item index used by
    // nodeSum() and its callers.
    const QString &name = m_columns->at(groupColumn).name;
    for (const SummaryGroup &g : m_columns->summaryGroups()) {
        if (g.links.contains(name))
            linked += g.items;
        else if (g.links.isEmpty())
            defaults += g.items;
    }
    return linked.isEmpty() ? defaults : linked;
}

QVariant GridDataController::footerValue(int item) const
{
    if (item < 0 || item >= int(m_footerColumns.size()))
        return {};
    ensureFooter();
    return summaryValue(m_footerSums[item], m_footerColumns[item]);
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
    return nodeSum(nodeOfRow(row), item);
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
    // Where there is no value, a sum is still written as zero and the other kinds as an empty
    // text.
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
        // The sum of whole numbers is held as a double but written without decimals, as its field
        // would be.
        if (item.kind == SummaryKind::Sum && (t == FieldType::Integer || t == FieldType::LargeInt))
            return QString::number(qint64(value.toDouble()));
        return FormatFloat(QStringLiteral("0.##"), value.toDouble());
    }
    // Minimum and maximum are values of the field itself, so without a format of their own they
    // are written in the column's display format.
    QString format = item.format;
    if (format.isEmpty() && gi >= 0)
        format = m_columns->at(gi).displayFormat;
    return formatValue(value, t, format);
}

bool GridDataController::nodeHasFooter(int node) const
{
    if (!m_showGroupFooters)
        return false;
    // One item marked for the footer is enough: the group then gets a single footer row, shared by
    // all such items.
    for (const SummaryItem &it : groupItemsFor(m_nodes[node].column))
        if (it.groupFooter)
            return true;
    return false;
}

void GridDataController::appendNodeRows(int node, std::vector<VisRow> &out) const
{
    const Node &nd = m_nodes[node];
    // Lists what a group shows: its own row, then its subgroups or data rows, then its footer. ref
    // is a sorted position for data rows and a node index for the other two kinds. A closed group
    // adds its own row only.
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
    // Without grouping, visible row and sorted position are the same number; insertPosition()
    // relies on this. Grouped but empty data go the other way and give no rows.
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
    // Counted over all rows the filter lets through, so rows inside closed groups use up numbers
    // too.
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
    // The result is -1 both for a row the filter hides and for one inside a closed group;
    // positionOfSource() tells the two apart.
    return pos < 0 ? -1 : m_visOfPos[pos];
}

int GridDataController::nodeOfRow(int row) const
{
    // A group's footer row leads to the same node as its header row.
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
    // The items come from the column set as it is now, the sums from the last time the summaries
    // were resolved. The smaller count is the limit, so a text asked for in between does not reach
    // past the end.
    const int computed = int(m_levelColumns[node.level].size());
    QStringList sums;
    for (int i = 0; i < items.size() && i < computed; ++i)
        if (!items.at(i).groupFooter)
            sums << summaryText(items.at(i), nodeSum(n, i));
    // With the caption City, the group text Oslo and the sums 3 and 120 the row reads "City : Oslo
    // (3, 120)". Items meant for the footer are left out but still count in the index.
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
        // sub begins with the group's own row, which is on screen already, so only the rest is
        // inserted. For a group at row 2 and a list of 4 rows these are rows 3 to 5.
        if (sub.size() > 1) {
            beginInsertRows(QModelIndex(), row + 1, row + int(sub.size()) - 1);
            m_vis.insert(m_vis.begin() + row + 1, sub.begin() + 1, sub.end());
            rebuildReverseMaps();
            endInsertRows();
        }
    } else {
        std::vector<VisRow> sub;
        // Listed while the group still counts as open; once it is closed, appendNodeRows() would
        // stop after the first row and the rows to remove would be unknown.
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

void GridDataController::setShowGroupFooters(bool on)
{
    if (on == m_showGroupFooters)
        return;
    m_showGroupFooters = on;
    beginResetModel();
    flatten();
    endResetModel();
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
    // All remembered paths go, including those of groups the present filter does not show, so
    // these come back closed as well.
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
    // Goes down from the roots and opens, on each level, the one group whose range holds the
    // position. The innermost group has no children, and the empty list ends the loop.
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
    // The range of a group covers all its subgroups, so rows inside closed ones are included.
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
        // Images are matched by the text of their value; a value without an entry in the list
        // shows nothing.
        const QString key = v.toString();
        for (const GridImageItem &it : c.imageItems)
            if (it.value.toString() == key)
                return it.description;
        return QString();
    }
    if (c.editorKind == GridEditorKind::Lookup)
        return lookupDisplayText(c.lookup, v);
    if (c.password)
        return v.toString().isEmpty() ? QString() : QStringLiteral("*");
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
    // Only the source is written to. Its change signal then brings the row to its new place, or
    // out of the view if the filter no longer accepts it, so the row number may belong to another
    // record afterwards.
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
    // m_selection keeps the order of selecting and m_selected answers lookups quickly. The two
    // must always hold the same source rows, so every change is made to both.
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
    // Selecting a group row or its footer takes in every record of the group, including those
    // inside closed subgroups.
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
        // The range is added to what is selected already. Group rows and footers in it are
        // skipped, so records hidden in a closed group are not selected this way.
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
    // The focus is held as a visible row and also as what it stands on: a source row for data, a
    // path for a group. A row on screen has only one of the two, and restoreFocus() uses it to
    // find the visible row again after changes.
    m_focused = row;
    m_focusSource = sourceRow(row);
    const int n = nodeOfRow(row);
    m_focusPath = n >= 0 ? m_nodes[n].path : QString();
    // Also sent when the row number is the same but another record now stands there.
    if (notify && (old != m_focused || oldSource != m_focusSource))
        emit focusedRowChanged(m_focused);
}

void GridDataController::setFocusedRow(int row)
{
    // -1 is accepted and means no focus; other numbers outside the rows are ignored.
    if (row < -1 || row >= int(m_vis.size()))
        return;
    setFocusInternal(row, true);
}

int GridDataController::focusedSourceRow() const { return sourceRow(m_focused); }

bool GridDataController::locateSourceRow(int sourceRow)
{
    if (positionOfSource(sourceRow) < 0)
        return false;
    // The groups around the record are opened first; inside a closed one it has no visible row to
    // focus.
    makeVisible(sourceRow);
    setFocusedRow(visibleRowOfSource(sourceRow));
    return true;
}

void GridDataController::restoreFocus()
{
    const int old = m_focused;
    const int oldSource = m_focusSource;
    int target = -1;
    // Works out the focused row after the visible rows changed. The record itself comes first,
    // then the closed group that hides it, then the remembered group path, and in the end the old
    // row number.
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
    // The record is given up only when a data row has taken the focus or when it has left the
    // view. If a closed group merely hides it, m_focusSource stays, and opening the group brings
    // the focus back to it.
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
    // Uses the number from the last rebuild, not that of the set, which may have changed already.
    // Views learn of another number of columns only with the reset.
    return parent.isValid() || !m_columns ? 0 : m_boundColumns;
}

QVariant GridDataController::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const int row = index.row(), col = index.column();
    const VisRow &v = m_vis[row];
    switch (role) {
    // These roles answer for every kind of row, so a view can tell groups, footers and data apart
    // before it asks for texts.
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
    // The group text is given for the first column only, as it describes the whole row.
    if (v.kind == RowKind::Group)
        return col == 0 ? QVariant(groupText(row)) : QVariant();
    // Group footer: the items shown under this column.
    const QList<SummaryItem> items = groupItemsFor(m_nodes[v.ref].column);
    const int computed = int(m_levelColumns[m_nodes[v.ref].level].size());
    QStringList texts;
    const QString &name = m_columns->at(col).name;
    for (int i = 0; i < items.size() && i < computed; ++i)
        if (items.at(i).groupFooter && items.at(i).column == name)
            texts << summaryText(items.at(i), nodeSum(v.ref, i));
    // Several items under one column are written on lines of their own; a column without any gives
    // no value.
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
    // A cell can be edited only if the grid column and the source both allow it. Group rows and
    // footers have no source row and are ruled out before the column or the source is asked.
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
    // The type is handed out under the same role by which this class asks its own source, so a
    // reader gets the resolved type here even if the source declares none.
    case DataRole::FieldName: return c.fieldName;
    case DataRole::FieldType: return int(fieldType(section));
    case DataRole::FieldReadOnly: return c.readOnly;
    default: return {};
    }
}
