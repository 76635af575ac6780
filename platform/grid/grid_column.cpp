/*
 * Keeps the column layout of a grid, with its bands, sorting, grouping, filter and summaries, and
 * signals when they change. Positions are numbers stored in the columns: colIndex within a band
 * line, sortIndex among the sorted columns and groupIndex among the grouped ones, and the methods
 * that move, sort or group columns renumber them to run from 0 without gaps. Changes end in
 * emitChanges, which sends dataSettingsChanged and appearanceChanged at once or, between
 * beginUpdate and endUpdate, notes them for one later round. Methods take columns by their index
 * in m_columns, while filter conditions and footer items refer to them by name.
 */
#include "grid_column.h"
#include "veltra_error.h"
#include <algorithm>

// Callers index m_columns right after this call without another test, so raiseError must not
// return here.
int GridColumnSet::checkColumn(int i) const
{
    if (i < 0 || i >= m_columns.size())
        raiseError(QStringLiteral("GridColumnSet: no column %1 (%2 columns)").arg(i).arg(m_columns.size()));
    return i;
}

int GridColumnSet::checkBand(int i) const
{
    if (i < 0 || i >= m_bands.size())
        raiseError(QStringLiteral("GridColumnSet: no band %1 (%2 bands)").arg(i).arg(m_bands.size()));
    return i;
}

GridColumnSet::GridColumnSet(QObject *parent) : QObject(parent)
{
    // Starts with one band, because addColumn falls back on the last band and needs at least one
    // to exist.
    m_bands.append(GridBand());
}

// Exact, case-sensitive match, unlike indexOfField. addColumn uses it to keep names unique, which
// the lookups by name depend on.
int GridColumnSet::indexOf(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).name == name)
            return i;
    return -1;
}

int GridColumnSet::indexOfField(const QString &fieldName) const
{
    // Columns without a field have an empty field name, so an empty search would otherwise find
    // one of them.
    if (fieldName.isEmpty())
        return -1;
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Returns the new index, or -1 when the name is empty or already taken. A missing band becomes the
// last one and a negative line becomes 0.
int GridColumnSet::addColumn(const GridColumn &column)
{
    if (column.name.isEmpty() || indexOf(column.name) >= 0)
        return -1;
    GridColumn c = column;
    if (c.bandIndex < 0 || c.bandIndex >= m_bands.size())
        c.bandIndex = m_bands.size() - 1;
    if (c.rowIndex < 0)
        c.rowIndex = 0;
    // A new column goes to the end of its line unless it asks for a place.
    const QList<int> line = bandLine(c.bandIndex, c.rowIndex, false);
    // A colIndex of 0 counts as no wish and goes to the end, as does one past the line's length.
    // In a line of three, colIndex 1 moves the columns at 1 and 2 to 2 and 3, while 5 becomes 3.
    if (c.colIndex <= 0 || c.colIndex > line.size())
        c.colIndex = line.size();
    for (int i : line)
        if (m_columns.at(i).colIndex >= c.colIndex)
            ++m_columns[i].colIndex;
    m_columns.append(c);
    const int idx = m_columns.size() - 1;
    if (c.groupIndex >= 0) {
        // setGroupIndex must find the column ungrouped. With the requested level already stored it
        // would first close a gap that was never there and shift the deeper groups wrongly.
        m_columns[idx].groupIndex = -1;
        setGroupIndex(idx, c.groupIndex);
    }
    emitChanges(true, true);
    return idx;
}

// Columns behind i move down by one, so indexes held by callers go stale. Deeper groups close the
// gap: removing level 0 of three turns levels 1 and 2 into 0 and 1. Filter conditions and footer
// items of the column go too, since they would name a column that no longer exists.
void GridColumnSet::removeColumn(int i)
{
    checkColumn(i);
    const GridColumn c = m_columns.takeAt(i);
    if (c.groupIndex >= 0)
        for (GridColumn &o : m_columns)
            if (o.groupIndex > c.groupIndex)
                --o.groupIndex;
    removeFilterConditions(c.name);
    for (int k = m_footer.size() - 1; k >= 0; --k)
        if (m_footer.at(k).column == c.name)
            m_footer.removeAt(k);
    renumberLine(c.bandIndex, c.rowIndex);
    emitChanges(true, true);
}

// The bands stay. Filter, footer and summary groups go, as they refer to columns by name.
void GridColumnSet::clearColumns()
{
    m_columns.clear();
    m_filter.clear();
    m_footer.clear();
    m_groups.clear();
    emitChanges(true, true);
}

int GridColumnSet::addBand(const GridBand &band)
{
    m_bands.append(band);
    emitChanges(true, false);
    return m_bands.size() - 1;
}

// Band 0 cannot be removed; it takes over the columns of a removed band. Child bands of the
// removed one move to the top level, and references to later bands drop by one: removing band 1
// turns band 2 into band 1.
void GridColumnSet::removeBand(int i)
{
    checkBand(i);
    if (m_bands.size() <= 1 || i <= 0 || i >= m_bands.size())
        return;
    m_bands.removeAt(i);
    for (GridBand &b : m_bands) {
        if (b.parentBand == i)
            b.parentBand = -1;
        else if (b.parentBand > i)
            --b.parentBand;
    }
    for (GridColumn &c : m_columns) {
        if (c.bandIndex == i) {
            c.bandIndex = 0;
            // The large value sorts these columns behind the ones already in band 0, and the
            // renumbering below makes it dense: beside columns at 0 and 1, two newcomers end at 2
            // and 3. Newcomers tie, so they follow their order in m_columns.
            c.colIndex = 1 << 20; // after the columns already there
        } else if (c.bandIndex > i) {
            --c.bandIndex;
        }
    }
    for (int r = 0; r < bandLineCount(0); ++r)
        renumberLine(0, r);
    emitChanges(true, false);
}

// Leaves one default band holding all the columns. Lines from different bands merge by colIndex,
// ties going by order in m_columns, and are then renumbered.
void GridColumnSet::clearBands()
{
    m_bands.clear();
    m_bands.append(GridBand());
    for (GridColumn &c : m_columns)
        c.bandIndex = 0;
    for (int r = 0; r < bandLineCount(0); ++r)
        renumberLine(0, r);
    emitChanges(true, false);
}

// Counts the ancestors, 0 for a top-level band. The guard ends the walk after as many steps as
// there are bands, so parents that form a loop cannot hang it. The index itself is not checked and
// must be valid.
int GridColumnSet::bandLevel(int i) const
{
    int level = 0;
    int guard = m_bands.size();
    for (int p = m_bands.at(i).parentBand; p >= 0 && p < m_bands.size() && guard-- > 0; p = m_bands.at(p).parentBand)
        ++level;
    return level;
}

// Never less than 1, the depth of bands without nesting.
int GridColumnSet::bandDepth() const
{
    int depth = 1;
    for (int i = 0; i < m_bands.size(); ++i)
        depth = std::max(depth, bandLevel(i) + 1);
    return depth;
}

// A hidden ancestor hides the band as well. A parent index out of range ends the walk like a
// top-level band.
bool GridColumnSet::bandShown(int i) const
{
    int guard = m_bands.size();
    for (int b = i; b >= 0 && b < m_bands.size() && guard-- > 0; b = m_bands.at(b).parentBand)
        if (!m_bands.at(b).visible)
            return false;
    return true;
}

// Returns indexes into m_columns, ordered by colIndex. The stable sort keeps equal values in list
// order, so renumbering gives the same result each time.
QList<int> GridColumnSet::bandLine(int band, int row, bool visibleOnly) const
{
    QList<int> out;
    for (int i = 0; i < m_columns.size(); ++i) {
        const GridColumn &c = m_columns.at(i);
        if (c.bandIndex == band && c.rowIndex == row && (!visibleOnly || c.visible))
            out << i;
    }
    std::stable_sort(out.begin(), out.end(), [this](int a, int b) {
        return m_columns.at(a).colIndex < m_columns.at(b).colIndex;
    });
    return out;
}

int GridColumnSet::bandLineCount(int band) const
{
    int n = 0;
    for (const GridColumn &c : m_columns)
        if (c.bandIndex == band)
            n = std::max(n, c.rowIndex + 1);
    return n;
}

// Goes band by band, then line by line, then by colIndex. With visibleOnly, a column is left out
// if it is hidden itself or sits in a band that is not shown.
QList<int> GridColumnSet::displayOrder(bool visibleOnly) const
{
    QList<int> out;
    for (int b = 0; b < m_bands.size(); ++b) {
        if (visibleOnly && !bandShown(b))
            continue;
        const int lines = bandLineCount(b);
        for (int r = 0; r < lines; ++r)
            out << bandLine(b, r, visibleOnly);
    }
    // Columns pointing at a band that does not exist still belong somewhere.
    for (int i = 0; i < m_columns.size(); ++i) {
        const GridColumn &c = m_columns.at(i);
        if ((c.bandIndex < 0 || c.bandIndex >= m_bands.size()) && (!visibleOnly || c.visible))
            out << i;
    }
    return out;
}

void GridColumnSet::setShowBands(bool on)
{
    if (m_showBands == on)
        return;
    m_showBands = on;
    emitChanges(true, false);
}

void GridColumnSet::setShowFooter(bool on)
{
    if (m_showFooter == on)
        return;
    m_showFooter = on;
    emitChanges(true, false);
}

void GridColumnSet::setPreview(const QString &column, int maxLines, bool autoHeight)
{
    // The line count is raised to at least 1 before the comparison, so passing 0 again when 1 is
    // stored sends no signal.
    const Preview p{column, std::max(1, maxLines), autoHeight};
    if (p.column == m_preview.column && p.maxLines == m_preview.maxLines && p.autoHeight == m_preview.autoHeight)
        return;
    m_preview = p;
    emitChanges(true, false);
}

void GridColumnSet::setShowGroupPanel(bool on)
{
    if (m_showGroupPanel == on)
        return;
    m_showGroupPanel = on;
    emitChanges(true, false);
}

// Without additive, the other ungrouped columns lose their sort; grouped ones keep theirs, since
// their order belongs to the grouping. A refused column returns before that, so the existing sort
// survives.
void GridColumnSet::setSortOrder(int column, GridSortOrder order, bool additive)
{
    checkColumn(column);
    GridColumn &target = m_columns[column];
    // The numbering column and columns made unsortable refuse sorting.
    if (order != GridSortOrder::None && (target.isRowNumber() || !target.sortable || target.fieldName.isEmpty()))
        return;
    if (!additive) {
        for (int i = 0; i < m_columns.size(); ++i) {
            GridColumn &c = m_columns[i];
            if (i != column && c.groupIndex < 0) {
                c.sortOrder = GridSortOrder::None;
                c.sortIndex = -1;
            }
        }
    }
    if (order == GridSortOrder::None) {
        target.sortOrder = GridSortOrder::None;
        target.sortIndex = -1;
    } else {
        // A newly sorted column goes behind the present ones: with indexes 0 and 1 in use it gets
        // 2. One that is already sorted keeps its place and just changes direction. Grouped
        // columns keep -1, as groupIndex ranks them instead.
        if (target.sortOrder == GridSortOrder::None || target.sortIndex < 0) {
            int next = 0;
            for (const GridColumn &c : m_columns)
                if (c.sortOrder != GridSortOrder::None && c.groupIndex < 0)
                    next = std::max(next, c.sortIndex + 1);
            target.sortIndex = target.groupIndex >= 0 ? -1 : next;
        }
        target.sortOrder = order;
    }
    // Keep the sort indexes dense.
    const QList<int> sorted = sortedColumns();
    for (int k = 0; k < sorted.size(); ++k)
        m_columns[sorted.at(k)].sortIndex = k;
    emitChanges(true, true);
}

void GridColumnSet::clearSorting()
{
    for (GridColumn &c : m_columns)
        if (c.groupIndex < 0) {
            c.sortOrder = GridSortOrder::None;
            c.sortIndex = -1;
        }
    emitChanges(true, true);
}

// Grouped columns are left out although they have a sort order. A negative sortIndex means no rank
// yet and sorts last, so the renumbering in the callers puts such a column at the end.
QList<int> GridColumnSet::sortedColumns() const
{
    QList<int> out;
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).sortOrder != GridSortOrder::None && m_columns.at(i).groupIndex < 0)
            out << i;
    std::stable_sort(out.begin(), out.end(), [this](int a, int b) {
        const int sa = m_columns.at(a).sortIndex, sb = m_columns.at(b).sortIndex;
        return (sa < 0 ? INT_MAX : sa) < (sb < 0 ? INT_MAX : sb);
    });
    return out;
}

// A negative index ungroups the column. A grouped column is taken out first and then inserted, so
// index counts positions among the remaining groups.
void GridColumnSet::setGroupIndex(int column, int index)
{
    checkColumn(column);
    GridColumn &target = m_columns[column];
    const int old = target.groupIndex;
    if (old >= 0) {
        for (GridColumn &c : m_columns)
            if (c.groupIndex > old)
                --c.groupIndex;
        target.groupIndex = -1;
    }
    if (index >= 0) {
        const int grouped = groupedColumns().size();
        // Clamped after the removal, so moving the first of A, B, C to index 2 gives B 0, C 1, A
        // 2, and a larger index gives the same. Index 1 instead pushes C up to 2 and puts A
        // between them.
        index = std::min(index, grouped);
        for (GridColumn &c : m_columns)
            if (c.groupIndex >= index)
                ++c.groupIndex;
        target.groupIndex = index;
        // Groups need an order, so an unsorted column starts ascending; one that was already
        // sorted keeps its direction but gives up its sortIndex.
        if (target.sortOrder == GridSortOrder::None)
            target.sortOrder = GridSortOrder::Ascending;
        target.sortIndex = -1;
    } else if (old >= 0) {
        // An ungrouped column forgets the order it had as a group.
        target.sortOrder = GridSortOrder::None;
        target.sortIndex = -1;
    }
    // The column may have left the sorted list on becoming a group, so the remaining ranks are
    // made dense again.
    const QList<int> sorted = sortedColumns();
    for (int k = 0; k < sorted.size(); ++k)
        m_columns[sorted.at(k)].sortIndex = k;
    emitChanges(true, true);
}

// Drops the sort order along with the group, as setGroupIndex does when ungrouping. The sorting of
// ungrouped columns is left alone.
void GridColumnSet::clearGrouping()
{
    for (GridColumn &c : m_columns)
        if (c.groupIndex >= 0) {
            c.groupIndex = -1;
            c.sortOrder = GridSortOrder::None;
            c.sortIndex = -1;
        }
    emitChanges(true, true);
}

QList<int> GridColumnSet::groupedColumns() const
{
    QList<int> out;
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).groupIndex >= 0)
            out << i;
    std::stable_sort(out.begin(), out.end(), [this](int a, int b) {
        return m_columns.at(a).groupIndex < m_columns.at(b).groupIndex;
    });
    return out;
}

// Rejects columns with no field, and blobs and pictures. The header menu uses it to enable its
// grouping item.
bool GridColumnSet::canGroup(int column) const
{
    checkColumn(column);
    const GridColumn &c = m_columns.at(column);
    return c.groupable && !c.isRowNumber() && !c.fieldName.isEmpty() && c.fieldType != FieldType::Blob
        && c.editorKind != GridEditorKind::Picture;
}

void GridColumnSet::setFilter(const QList<FilterCondition> &conditions)
{
    m_filter = conditions;
    emitChanges(false, true);
}

void GridColumnSet::addFilterCondition(const FilterCondition &c)
{
    m_filter.append(c);
    emitChanges(false, true);
}

// Removes backwards so that the positions still to be visited do not shift. Sends no signal when
// the column had no condition.
void GridColumnSet::removeFilterConditions(const QString &column)
{
    bool removed = false;
    for (int k = m_filter.size() - 1; k >= 0; --k)
        if (m_filter.at(k).column == column) {
            m_filter.removeAt(k);
            removed = true;
        }
    if (removed)
        emitChanges(false, true);
}

void GridColumnSet::clearFilter()
{
    if (m_filter.isEmpty())
        return;
    m_filter.clear();
    emitChanges(false, true);
}

void GridColumnSet::setFilterActive(bool on)
{
    if (m_filterActive == on)
        return;
    m_filterActive = on;
    emitChanges(false, true);
}

// Replaces whatever conditions the column had, not just Like ones; empty text merely removes them.
// The batch turns removal and addition into one round of signals.
void GridColumnSet::setFilterRowText(const QString &column, const QString &text)
{
    beginUpdate();
    removeFilterConditions(column);
    if (!text.isEmpty()) {
        QString pattern = text;
        // The user's * becomes the Like wildcard %, and a closing % makes the text match as a
        // prefix: "ab*c" becomes "ab%c%". The typed text is kept as displayText so that
        // filterRowText can return it unchanged.
        pattern.replace(QLatin1Char('*'), QLatin1Char('%'));
        if (!pattern.endsWith(QLatin1Char('%')))
            pattern += QLatin1Char('%');
        addFilterCondition({column, FilterOperator::Like, pattern, text});
    }
    endUpdate();
}

QString GridColumnSet::filterRowText(const QString &column) const
{
    for (const FilterCondition &c : m_filter)
        if (c.column == column && c.op == FilterOperator::Like)
            return c.displayText.isEmpty() ? c.value.toString() : c.displayText;
    return QString();
}

// Conditions on one column are joined with "или" in brackets, and the columns with "и", in order
// of first appearance: two on A and one on B give "(A = 1 или A = 2) и B > 5". The column name
// stands in for a missing caption.
QString GridColumnSet::filterDescription() const
{
    // Indexed by the value of FilterOperator, so the order must follow that enum. The last two
    // take no operand, which is why the loop adds no value for Blank and NonBlank.
    static const char *const ops[] = {"=", "<>", "<", "<=", ">", ">=", "похоже на", "не похоже на",
        "пусто", "не пусто"};
    QStringList columnsText;
    QStringList seen;
    for (const FilterCondition &c : m_filter) {
        if (seen.contains(c.column))
            continue;
        seen << c.column;
        QStringList alternatives;
        const int ci = indexOf(c.column);
        const QString caption = ci >= 0 && !m_columns.at(ci).caption.isEmpty() ? m_columns.at(ci).caption : c.column;
        for (const FilterCondition &d : m_filter) {
            if (d.column != c.column)
                continue;
            QString t = caption + QLatin1Char(' ') + QString::fromUtf8(ops[int(d.op)]);
            if (d.op != FilterOperator::Blank && d.op != FilterOperator::NonBlank)
                t += QLatin1Char(' ') + (d.displayText.isEmpty() ? d.value.toString() : d.displayText);
            alternatives << t;
        }
        columnsText << (alternatives.size() > 1 ? QLatin1Char('(') + alternatives.join(QStringLiteral(" или "))
                                                        + QLatin1Char(')')
                                                  : alternatives.first());
    }
    return columnsText.join(QStringLiteral(" и "));
}

void GridColumnSet::setFooterItems(const QList<SummaryItem> &items)
{
    m_footer = items;
    emitChanges(true, true);
}

void GridColumnSet::addFooterItem(const SummaryItem &item)
{
    m_footer.append(item);
    emitChanges(true, true);
}

// The first footer item with the column's name decides; None means there is no item.
SummaryKind GridColumnSet::footerKind(int column) const
{
    checkColumn(column);
    const QString &name = m_columns.at(column).name;
    for (const SummaryItem &s : m_footer)
        if (s.column == name)
            return s.kind;
    return SummaryKind::None;
}

// Replaces the column's footer items with one over its own field, added at the end of the list, or
// with nothing for None. The format carries over; as the loop runs backwards, the first item's
// format is the one kept.
void GridColumnSet::setFooterKind(int column, SummaryKind kind)
{
    checkColumn(column);
    const GridColumn &c = m_columns.at(column);
    QString format;
    for (int k = m_footer.size() - 1; k >= 0; --k)
        if (m_footer.at(k).column == c.name) {
            format = m_footer.at(k).format;
            m_footer.removeAt(k);
        }
    if (kind != SummaryKind::None)
        m_footer.append({c.name, c.fieldName, kind, format});
    emitChanges(true, true);
}

void GridColumnSet::setSummaryGroups(const QList<SummaryGroup> &groups)
{
    m_groups = groups;
    emitChanges(true, true);
}

int GridColumnSet::addSummaryGroup(const SummaryGroup &group)
{
    m_groups.append(group);
    emitChanges(true, true);
    return m_groups.size() - 1;
}

// Hidden columns are numbered too, so they keep their place and return to it when shown again.
void GridColumnSet::renumberLine(int band, int row)
{
    const QList<int> line = bandLine(band, row, false);
    for (int k = 0; k < line.size(); ++k)
        m_columns[line.at(k)].colIndex = k;
}

// A band that does not exist is ignored, and a negative line becomes 0. The target position is
// counted without the moved column: in A, B, C, moving A to 2 leaves B, C and inserts A behind
// them, giving B, C, A.
void GridColumnSet::moveColumn(int column, int band, int row, int colIndex)
{
    checkColumn(column);
    if (band < 0 || band >= m_bands.size())
        return;
    GridColumn &c = m_columns[column];
    const int oldBand = c.bandIndex, oldRow = c.rowIndex;
    c.bandIndex = band;
    c.rowIndex = std::max(0, row);
    c.colIndex = -1; // out of the way while the line is renumbered
    QList<int> line = bandLine(band, c.rowIndex, false);
    line.removeAll(column);
    colIndex = std::clamp(colIndex, 0, int(line.size()));
    line.insert(colIndex, column);
    for (int k = 0; k < line.size(); ++k)
        m_columns[line.at(k)].colIndex = k;
    // The line the column left has a gap now. Within one line the loop above has already numbered
    // everything.
    if (oldBand != band || oldRow != c.rowIndex)
        renumberLine(oldBand, oldRow);
    emitChanges(true, false);
}

void GridColumnSet::setVisible(int column, bool visible)
{
    checkColumn(column);
    if (m_columns.at(column).visible == visible)
        return;
    m_columns[column].visible = visible;
    emitChanges(true, false);
}

void GridColumnSet::setWidth(int column, int width)
{
    checkColumn(column);
    // Raised to the minimum before the comparison, so shrinking a column already at its minimum
    // sends no signal.
    width = std::max(width, m_columns.at(column).minWidth);
    if (m_columns.at(column).width == width)
        return;
    m_columns[column].width = width;
    emitChanges(true, false);
}

void GridColumnSet::setCaption(int column, const QString &caption)
{
    checkColumn(column);
    m_columns[column].caption = caption;
    emitChanges(true, false);
}

void GridColumnSet::setAlignment(int column, Qt::Alignment alignment)
{
    checkColumn(column);
    m_columns[column].alignment = alignment;
    emitChanges(true, false);
}

// Calls nest: signals are held back until the outermost endUpdate, so each call needs its own
// endUpdate.
void GridColumnSet::beginUpdate() { ++m_updateDepth; }

void GridColumnSet::endUpdate()
{
    if (m_updateDepth > 0 && --m_updateDepth == 0) {
        const bool a = m_pendingAppearance, d = m_pendingData;
        // The flags are cleared before the signals go out, so a slot that starts an update of its
        // own begins with nothing pending and does not repeat this round.
        m_pendingAppearance = m_pendingData = false;
        if (d)
            emit dataSettingsChanged();
        if (a || d)
            emit appearanceChanged();
    }
}

// For callers that edit summary groups in place through a reference, which sends no signal by
// itself.
void GridColumnSet::changed(bool dataSettings) { emitChanges(true, dataSettings); }

// Data goes out before appearance, here as in endUpdate, so listeners to appearanceChanged run
// after those to dataSettingsChanged when both are directly connected. A data change counts as an
// appearance change too, which is why the filter methods can pass false for appearance.
void GridColumnSet::emitChanges(bool appearance, bool data)
{
    if (m_updateDepth > 0) {
        m_pendingAppearance |= appearance;
        m_pendingData |= data;
        return;
    }
    if (data)
        emit dataSettingsChanged();
    if (appearance || data)
        emit appearanceChanged();
}
