/*
 * Takes the layout of a column set into a GridLayout, puts it back, and converts it to and from
 * two stored forms: a JSON blob and fixed-size binary records. The stores at the end keep either
 * form in one file per sheet, or the blob in QSettings. Both readers fill a local layout and hand
 * it over only when the whole input was accepted. They limit the enumerations but leave most
 * indexes and widths as stored, so it is applyGridLayout that brings those into range. The records
 * hold less than the blob: no summary items, sort places, band widths or filter operators.
 */
#include "grid_layout.h"
#include "codepage.h"
#include "grid_data_controller.h"
#include "grid_format.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSaveFile>
#include <QSettings>
#include <QtEndian>
#include <algorithm>

// Columns are taken in index order, not in the order shown; their place travels in the band, row
// and column indexes. hasSummaries is set even when there are no items, so that applying the
// result also restores an empty footer.
GridLayout captureGridLayout(const GridColumnSet &set)
{
    GridLayout l;
    l.filterActive = set.filterActive();
    l.showBands = set.showBands();
    l.showGroupPanel = set.showGroupPanel();
    l.showFooter = set.showFooter();
    for (int i = 0; i < set.count(); ++i) {
        const GridColumn &c = set.at(i);
        GridLayoutColumn lc;
        lc.name = c.name;
        lc.fieldName = c.fieldName;
        lc.visible = c.visible;
        lc.bandIndex = c.bandIndex;
        lc.rowIndex = c.rowIndex;
        lc.colIndex = c.colIndex;
        lc.groupIndex = c.groupIndex;
        lc.sortOrder = c.sortOrder;
        lc.sortIndex = c.sortIndex;
        lc.width = c.width;
        lc.footerKind = set.footerKind(i);
        l.columns.append(lc);
    }
    for (int b = 0; b < set.bandCount(); ++b)
        l.bands.append({set.band(b).caption, set.band(b).visible, set.band(b).width});
    l.filter = set.filter();
    l.hasSummaries = true;
    l.footerItems = set.footerItems();
    l.summaryGroups = set.summaryGroups();
    return l;
}

namespace {
// The widest column or band a stored layout may ask for: wider ones would
// push the columns after them out of the grid's coordinates.
constexpr int kMaxStoredWidth = 10000;

// The column name wins; the field name is tried only when the name is empty or not found, and then
// the first column with that field is taken. Layouts read from records carry the same text in
// both, so this second step is what finds a column whose name differs from its field. Gives -1
// when neither matches.
int findColumn(const GridColumnSet &set, const GridLayoutColumn &lc)
{
    int i = lc.name.isEmpty() ? -1 : set.indexOf(lc.name);
    if (i < 0 && !lc.fieldName.isEmpty())
        for (int k = 0; k < set.count(); ++k)
            if (set.at(k).fieldName == lc.fieldName) {
                i = k;
                break;
            }
    return i;
}
} // namespace

// Works in two passes: the stored values are first copied raw into the matching columns, then the
// line numbers, group indexes, sort indexes and column places are renumbered over the whole set.
// The second pass needs all raw values in place, because columns missing from the layout keep
// their old values and have to be fitted in among the stored ones. The controller may be null; it
// only supplies field types for the filter check.
void applyGridLayout(GridColumnSet &set, const GridLayout &layout, const GridDataController *controller)
{
    // Paired with endUpdate at the bottom. Nothing in between returns early, and new code should
    // not either, or the set would stay in its update state.
    set.beginUpdate();
    set.setFilterActive(layout.filterActive);
    set.setShowBands(layout.showBands);
    set.setShowGroupPanel(layout.showGroupPanel);
    set.setShowFooter(layout.showFooter);
    // Bands are matched by position alone. Stored bands beyond the set's own are ignored, and
    // bands of the set beyond the stored ones stay as they are.
    for (int b = 0; b < layout.bands.size() && b < set.bandCount(); ++b) {
        GridBand &band = set.editBand(b);
        band.caption = layout.bands.at(b).caption;
        band.visible = layout.bands.at(b).visible;
        band.width = std::clamp(layout.bands.at(b).width, 0, kMaxStoredWidth);
    }

    QList<int> matched;
    QList<SummaryKind> footerKinds;
    for (const GridLayoutColumn &lc : layout.columns) {
        const int i = findColumn(set, lc);
        // Two stored entries can lead to the same column through its field name; the first one
        // counts. Skipping here also keeps matched and footerKinds parallel, which the summary
        // step relies on when it reads both at the same position.
        if (i < 0 || matched.contains(i))
            continue;
        matched << i;
        footerKinds << lc.footerKind;
        GridColumn &c = set.edit(i);
        // A band index the set does not have leaves the column in its present band.
        if (lc.bandIndex >= 0 && lc.bandIndex < set.bandCount())
            c.bandIndex = lc.bandIndex;
        c.rowIndex = std::max(0, lc.rowIndex);
        c.colIndex = lc.colIndex;
        c.visible = lc.visible;
        c.groupIndex = lc.groupIndex;
        c.sortOrder = lc.sortOrder;
        // A sorted column stored without a place gets a high provisional one, to come after stored
        // places below 1000 and in layout order: the third matched column gets 1003. The numbers
        // are made dense further down.
        c.sortIndex = lc.sortOrder == GridSortOrder::None ? -1 : (lc.sortIndex >= 0 ? lc.sortIndex : 1000 + matched.size());
        // A width of 0 or less counts as not stored and keeps the present width. The minimum is
        // applied last and so wins over the stored value: 20000 becomes 10000, and 5 with a
        // minimum of 20 becomes 20.
        if (lc.width > 0)
            c.width = std::max(std::min(lc.width, kMaxStoredWidth), c.minWidth);
    }
    // The lines of each band numbered 0, 1, ... in their stored order: a
    // stored line number can be anything, and the grid walks every line up
    // to the last one.
    QMap<int, QList<int>> linesOfBand;
    for (const GridColumn &c : set.columns())
        linesOfBand[c.bandIndex] << c.rowIndex;
    for (auto it = linesOfBand.begin(); it != linesOfBand.end(); ++it) {
        std::sort(it->begin(), it->end());
        it->erase(std::unique(it->begin(), it->end()), it->end());
    }
    for (int i = 0; i < set.count(); ++i) {
        GridColumn &c = set.edit(i);
        const QList<int> &lines = linesOfBand[c.bandIndex];
        // Each column's line was put in the list of its band above, so lower_bound finds exactly
        // that entry and not merely the next larger one.
        c.rowIndex = int(std::lower_bound(lines.begin(), lines.end(), c.rowIndex) - lines.begin());
    }
    // Group indexes dense from 0 in their stored order; unmatched columns that
    // were grouped keep their place after the stored ones.
    QList<int> grouped;
    for (int i = 0; i < set.count(); ++i)
        if (set.at(i).groupIndex >= 0)
            grouped << i;
    // For example, stored columns with group indexes 4 and 2 and an unmatched one with 0 end up in
    // the order 2, 4, 0 and are numbered 0, 1, 2. The sort is stable, so equal indexes keep the
    // order of the columns.
    std::stable_sort(grouped.begin(), grouped.end(), [&](int a, int b) {
        const bool ma = matched.contains(a), mb = matched.contains(b);
        if (ma != mb)
            return ma;
        return set.at(a).groupIndex < set.at(b).groupIndex;
    });
    for (int k = 0; k < grouped.size(); ++k) {
        GridColumn &c = set.edit(grouped.at(k));
        c.groupIndex = k;
        // A grouped column leaves this loop with a sort order in every case, ascending if it had
        // none. Its old sort place is dropped, since its place among the groups is now held by
        // groupIndex.
        if (c.sortOrder == GridSortOrder::None)
            c.sortOrder = GridSortOrder::Ascending;
        c.sortIndex = -1;
    }
    // The list is fetched once, before any index is written, so the renumbering cannot change the
    // order it is walking through.
    QList<int> sorted = set.sortedColumns();
    for (int k = 0; k < sorted.size(); ++k)
        set.edit(sorted.at(k)).sortIndex = k;
    // Column lines renumbered in the stored order.
    for (int b = 0; b < set.bandCount(); ++b)
        for (int r = 0; r < set.bandLineCount(b); ++r) {
            // This comes after the lines were made dense, so the loop runs over few lines even if
            // a stored row number was huge. Places 3, 7 and 9 on one line become 0, 1 and 2.
            const QList<int> line = set.bandLine(b, r, false);
            for (int k = 0; k < line.size(); ++k)
                set.edit(line.at(k)).colIndex = k;
        }

    if (layout.hasSummaries) {
        QList<SummaryItem> items;
        // The stored items replace the whole footer, so an empty list clears it. Items of columns
        // the set no longer has are dropped.
        for (const SummaryItem &it : layout.footerItems)
            if (set.indexOf(it.column) >= 0)
                items << it;
        set.setFooterItems(items);
        set.setSummaryGroups(layout.summaryGroups);
    } else {
        // Kinds only: the summary field and format of a column stay.
        QList<SummaryItem> items = set.footerItems();
        // A layout without summary items still has one footer kind per column. It changes the kind
        // of an existing item, adds a plain item where there was none, or removes the item for
        // None. Columns the layout did not match keep their footer items.
        for (int k = 0; k < matched.size(); ++k) {
            const GridColumn &c = set.at(matched.at(k));
            const SummaryKind kind = footerKinds.at(k);
            // One item per column after this: the first keeps its field and format.
            int found = -1;
            // The index moves on only past an item that stays, because removeAt shifts the next
            // one into the same place. Removed items lie behind the one found, so found remains
            // valid.
            for (int j = 0; j < items.size();) {
                if (items.at(j).column == c.name) {
                    if (found < 0) {
                        found = j++;
                    } else {
                        items.removeAt(j);
                    }
                } else {
                    ++j;
                }
            }
            if (kind == SummaryKind::None) {
                if (found >= 0)
                    items.removeAt(found);
            } else if (found >= 0) {
                items[found].kind = kind;
            } else {
                // A new item summarizes the column's own field and has no format of its own.
                items.append({c.name, c.fieldName, kind, QString()});
            }
        }
        set.setFooterItems(items);
    }

    QList<FilterCondition> filter;
    // Taken by value, because the column name is rewritten below before the condition is kept.
    for (FilterCondition f : layout.filter) {
        // The one stored text is tried as column name and then as field name, since conditions
        // read from records name the field. Afterwards the condition carries the column's real
        // name. Columns without a field cannot be filtered here and lose their condition.
        const int i = findColumn(set, GridLayoutColumn{f.column, f.column});
        if (i < 0 || set.at(i).fieldName.isEmpty())
            continue;
        f.column = set.at(i).name;
        const bool empty = !f.value.isValid() || f.value.toString().isEmpty();
        // An empty value is meaningful for the two blank operators and for text fields, where it
        // compares with empty text. On a number or date column such a condition is dropped.
        if (empty && f.op != FilterOperator::Blank && f.op != FilterOperator::NonBlank) {
            const FieldType t = controller ? controller->fieldType(i) : set.at(i).fieldType;
            if (!isTextField(t))
                continue;
        }
        filter << f;
    }
    set.setFilter(filter);
    set.changed(true);
    set.endUpdate();
}

// ---------------------------------------------------------------- blob

namespace {
// The value is stored as text beside the name of its type, so that the reader can restore the
// type: a double 12.5 gives "double" and "12.5". Dates and times are written in ISO form,
// independent of the user's locale. An invalid value gives an empty object, which valueFromJson
// turns back into an invalid value.
QJsonObject valueToJson(const QVariant &v)
{
    QJsonObject o;
    if (!v.isValid())
        return o;
    o.insert(QStringLiteral("type"), QString::fromLatin1(v.metaType().name()));
    if (v.typeId() == QMetaType::QDate)
        o.insert(QStringLiteral("value"), v.toDate().toString(Qt::ISODate));
    else if (v.typeId() == QMetaType::QDateTime)
        o.insert(QStringLiteral("value"), v.toDateTime().toString(Qt::ISODateWithMs));
    else if (v.typeId() == QMetaType::QTime)
        o.insert(QStringLiteral("value"), v.toTime().toString(Qt::ISODateWithMs));
    else
        o.insert(QStringLiteral("value"), v.toString());
    return o;
}

QVariant valueFromJson(const QJsonObject &o)
{
    if (!o.contains(QStringLiteral("type")))
        return {};
    const QMetaType t = QMetaType::fromName(o.value(QStringLiteral("type")).toString().toLatin1());
    const QString text = o.value(QStringLiteral("value")).toString();
    switch (t.id()) {
    case QMetaType::QDate: return QDate::fromString(text, Qt::ISODate);
    case QMetaType::QDateTime: return QDateTime::fromString(text, Qt::ISODateWithMs);
    case QMetaType::QTime: return QTime::fromString(text, Qt::ISODateWithMs);
    default: break;
    }
    QVariant v(text);
    // The result is built again from the text because a failed convert does not leave the
    // variant's old content in place. An unknown type name skips the conversion and yields the
    // plain text as well.
    if (t.isValid() && t.id() != QMetaType::QString && !v.convert(t))
        return QVariant(text);
    return v;
}

QJsonObject summaryToJson(const SummaryItem &s)
{
    return QJsonObject{{QStringLiteral("column"), s.column}, {QStringLiteral("field"), s.field},
                       {QStringLiteral("kind"), int(s.kind)}, {QStringLiteral("format"), s.format},
                       {QStringLiteral("groupFooter"), s.groupFooter}};
}

SummaryItem summaryFromJson(const QJsonObject &o)
{
    SummaryItem s;
    s.column = o.value(QStringLiteral("column")).toString();
    s.field = o.value(QStringLiteral("field")).toString();
    // Limited before the cast, so a stored 9 becomes 5 and -1 becomes 0. A missing or non-numeric
    // entry reads as 0.
    s.kind = SummaryKind(std::clamp(o.value(QStringLiteral("kind")).toInt(), 0, 5));
    s.format = o.value(QStringLiteral("format")).toString();
    s.groupFooter = o.value(QStringLiteral("groupFooter")).toBool();
    return s;
}

// Written into each blob and demanded by gridLayoutFromBlob. Changing this text makes the layouts
// already saved unreadable.
const char *const kBlobFormat = "veltra-grid-layout";
} // namespace

QByteArray gridLayoutToBlob(const GridLayout &l)
{
    QJsonObject root;
    root.insert(QStringLiteral("format"), QString::fromLatin1(kBlobFormat));
    // The reader accepts exactly this number, so raising it here alone would make it reject the
    // new blobs.
    root.insert(QStringLiteral("version"), 1);
    root.insert(QStringLiteral("filterActive"), l.filterActive);
    root.insert(QStringLiteral("showBands"), l.showBands);
    root.insert(QStringLiteral("showGroupPanel"), l.showGroupPanel);
    root.insert(QStringLiteral("showFooter"), l.showFooter);
    QJsonArray cols;
    for (const GridLayoutColumn &c : l.columns)
        cols.append(QJsonObject{{QStringLiteral("name"), c.name}, {QStringLiteral("field"), c.fieldName},
                                {QStringLiteral("visible"), c.visible}, {QStringLiteral("band"), c.bandIndex},
                                {QStringLiteral("row"), c.rowIndex}, {QStringLiteral("col"), c.colIndex},
                                {QStringLiteral("group"), c.groupIndex}, {QStringLiteral("sort"), int(c.sortOrder)},
                                {QStringLiteral("sortIndex"), c.sortIndex}, {QStringLiteral("width"), c.width},
                                {QStringLiteral("footer"), int(c.footerKind)}});
    root.insert(QStringLiteral("columns"), cols);
    QJsonArray bands;
    for (const GridLayoutBand &b : l.bands)
        bands.append(QJsonObject{{QStringLiteral("caption"), b.caption}, {QStringLiteral("visible"), b.visible},
                                 {QStringLiteral("width"), b.width}});
    root.insert(QStringLiteral("bands"), bands);
    QJsonArray filter;
    for (const FilterCondition &f : l.filter) {
        QJsonObject o{{QStringLiteral("column"), f.column}, {QStringLiteral("op"), int(f.op)},
                      {QStringLiteral("text"), f.displayText}};
        o.insert(QStringLiteral("value"), valueToJson(f.value));
        filter.append(o);
    }
    root.insert(QStringLiteral("filter"), filter);
    // The presence of the "footerItems" key is itself the flag: the reader sets hasSummaries from
    // it. That is why the array is written even when it is empty.
    if (l.hasSummaries) {
        QJsonArray footer;
        for (const SummaryItem &s : l.footerItems)
            footer.append(summaryToJson(s));
        root.insert(QStringLiteral("footerItems"), footer);
        QJsonArray groups;
        for (const SummaryGroup &g : l.summaryGroups) {
            QJsonArray items;
            for (const SummaryItem &s : g.items)
                items.append(summaryToJson(s));
            groups.append(QJsonObject{{QStringLiteral("links"), QJsonArray::fromStringList(g.links)},
                                      {QStringLiteral("items"), items}});
        }
        root.insert(QStringLiteral("summaryGroups"), groups);
    }
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// Returns false, with out untouched, for broken JSON, a foreign format name or another version.
// Single missing entries are no error; each falls back to the default given at its line.
bool gridLayoutFromBlob(const QByteArray &blob, GridLayout &out)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(blob, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject root = doc.object();
    if (root.value(QStringLiteral("format")).toString() != QLatin1String(kBlobFormat)
        || root.value(QStringLiteral("version")).toInt() != 1)
        return false;
    GridLayout l;
    l.filterActive = root.value(QStringLiteral("filterActive")).toBool(true);
    l.showBands = root.value(QStringLiteral("showBands")).toBool();
    l.showGroupPanel = root.value(QStringLiteral("showGroupPanel")).toBool();
    l.showFooter = root.value(QStringLiteral("showFooter")).toBool();
    for (const QJsonValue &v : root.value(QStringLiteral("columns")).toArray()) {
        const QJsonObject o = v.toObject();
        GridLayoutColumn c;
        c.name = o.value(QStringLiteral("name")).toString();
        c.fieldName = o.value(QStringLiteral("field")).toString();
        c.visible = o.value(QStringLiteral("visible")).toBool(true);
        c.bandIndex = o.value(QStringLiteral("band")).toInt();
        c.rowIndex = o.value(QStringLiteral("row")).toInt();
        c.colIndex = o.value(QStringLiteral("col")).toInt();
        // The default has to be -1: index 0 means the first group level, so a missing entry would
        // otherwise group the column.
        c.groupIndex = o.value(QStringLiteral("group")).toInt(-1);
        c.sortOrder = GridSortOrder(std::clamp(o.value(QStringLiteral("sort")).toInt(), 0, 2));
        c.sortIndex = o.value(QStringLiteral("sortIndex")).toInt(-1);
        c.width = o.value(QStringLiteral("width")).toInt();
        c.footerKind = SummaryKind(std::clamp(o.value(QStringLiteral("footer")).toInt(), 0, 5));
        l.columns.append(c);
    }
    for (const QJsonValue &v : root.value(QStringLiteral("bands")).toArray()) {
        const QJsonObject o = v.toObject();
        l.bands.append({o.value(QStringLiteral("caption")).toString(), o.value(QStringLiteral("visible")).toBool(true),
                        o.value(QStringLiteral("width")).toInt()});
    }
    for (const QJsonValue &v : root.value(QStringLiteral("filter")).toArray()) {
        const QJsonObject o = v.toObject();
        FilterCondition f;
        f.column = o.value(QStringLiteral("column")).toString();
        f.op = FilterOperator(std::clamp(o.value(QStringLiteral("op")).toInt(), 0, int(FilterOperator::NonBlank)));
        f.value = valueFromJson(o.value(QStringLiteral("value")).toObject());
        f.displayText = o.value(QStringLiteral("text")).toString();
        l.filter.append(f);
    }
    if (root.contains(QStringLiteral("footerItems"))) {
        l.hasSummaries = true;
        for (const QJsonValue &v : root.value(QStringLiteral("footerItems")).toArray())
            l.footerItems.append(summaryFromJson(v.toObject()));
        for (const QJsonValue &v : root.value(QStringLiteral("summaryGroups")).toArray()) {
            const QJsonObject o = v.toObject();
            SummaryGroup g;
            for (const QJsonValue &link : o.value(QStringLiteral("links")).toArray())
                g.links << link.toString();
            for (const QJsonValue &item : o.value(QStringLiteral("items")).toArray())
                g.items.append(summaryFromJson(item.toObject()));
            l.summaryGroups.append(g);
        }
    }
    out = l;
    return true;
}

// ---------------------------------------------------------------- fixed records

namespace {
// These numbers stand at offset 56 of each record in saved files, so they must keep their values.
enum RecordKind { HeaderRecord = 0, ColumnRecord = 1, BandRecord = 2 };

// Integers are little-endian in the records whatever the machine's own byte order. The caller must
// leave four bytes free from the offset on.
void putInt(QByteArray &rec, int offset, qint32 v) { qToLittleEndian<qint32>(v, rec.data() + offset); }
qint32 getInt(const QByteArray &data, int offset) { return qFromLittleEndian<qint32>(data.constData() + offset); }

// Writes a length byte followed by at most maxLen bytes, so the field takes maxLen + 1 bytes. The
// name at offset 2 with 50 fills 2 to 52, just before the flag at 53; the filter text at 90 with
// 250 fills 90 to 340, just before the flag at 341. The length has a single byte, so maxLen must
// not exceed 255. The second cut limits the encoded bytes, not the characters.
void putShortString(QByteArray &rec, int offset, int maxLen, const QString &text)
{
    const QByteArray bytes = toWin1251(text.left(maxLen)).left(maxLen);
    rec[offset] = char(bytes.size());
    std::copy(bytes.begin(), bytes.end(), rec.begin() + offset + 1);
}

QString getShortString(const QByteArray &data, int offset, int maxLen)
{
    // The stored length is limited to the field: a length byte of 200 in a 50-byte field reads 50
    // bytes and does not run into the data behind it.
    const int len = std::min(int(quint8(data.at(offset))), maxLen);
    return fromWin1251(data.mid(offset + 1, len));
}

// All zero except the group index at offset 72, where 0 would mean grouped at the first level.
QByteArray emptyRecord()
{
    QByteArray rec(kGridLayoutRecordSize, '\0');
    putInt(rec, 72, -1);
    return rec;
}
} // namespace

// Writes the header record, then the columns in layout order, then the bands. The column order
// matters: the sort index is not stored, and the reader derives it from the position of the
// record.
QByteArray gridLayoutToRecords(const GridLayout &l)
{
    QByteArray out;
    QByteArray header = emptyRecord();
    header[0] = l.filterActive ? 1 : 0; // the grid's own filter is on, with or without conditions
    header[1] = l.showBands ? 1 : 0;
    putInt(header, 56, HeaderRecord);
    header[60] = l.showGroupPanel ? 1 : 0;
    header[341] = l.showFooter ? 1 : 0;
    out += header;
    for (const GridLayoutColumn &c : l.columns) {
        QByteArray rec = emptyRecord();
        putShortString(rec, 2, 50, c.fieldName.isEmpty() ? c.name : c.fieldName);
        rec[53] = c.visible ? 1 : 0;
        putInt(rec, 56, ColumnRecord);
        putInt(rec, 64, c.bandIndex);
        putInt(rec, 68, c.colIndex);
        putInt(rec, 72, c.groupIndex);
        putInt(rec, 76, c.rowIndex);
        rec[80] = char(int(c.sortOrder));
        putInt(rec, 84, c.width);
        rec[88] = char(int(c.footerKind));
        // A record has room for one condition, so only the first one of a column is kept. The byte
        // at 89 marks that there is one, which tells a condition with empty text from no condition
        // at all.
        for (const FilterCondition &f : l.filter) {
            if (f.column != c.name)
                continue;
            const QString text = f.displayText.isEmpty() ? formatValue(f.value, FieldType::Unknown) : f.displayText;
            rec[89] = 1;
            putShortString(rec, 90, 250, text);
            break;
        }
        out += rec;
    }
    for (int b = 0; b < l.bands.size(); ++b) {
        QByteArray rec = emptyRecord();
        putShortString(rec, 2, 50, l.bands.at(b).caption);
        rec[53] = l.bands.at(b).visible ? 1 : 0;
        putInt(rec, 56, BandRecord);
        // A band stores its own position at offset 64, the same place where a column stores the
        // index of its band.
        putInt(rec, 64, b);
        out += rec;
    }
    return out;
}

bool gridLayoutFromRecords(const QByteArray &data, GridLayout &out)
{
    // Only a whole number of records is accepted, which also guarantees that the fixed offsets
    // read below lie inside each record.
    if (data.isEmpty() || data.size() % kGridLayoutRecordSize != 0)
        return false;
    const int n = data.size() / kGridLayoutRecordSize;
    GridLayout l;
    bool headerSeen = false;
    // Collected by index, so the band records may come in any order; a later record with the same
    // index replaces the earlier one.
    QMap<int, GridLayoutBand> bands;
    for (int i = 0; i < n; ++i) {
        const QByteArray rec = data.mid(i * kGridLayoutRecordSize, kGridLayoutRecordSize);
        switch (getInt(rec, 56)) {
        case HeaderRecord:
            headerSeen = true;
            l.filterActive = rec.at(0) != 0;
            l.showBands = rec.at(1) != 0;
            l.showGroupPanel = rec.at(60) != 0;
            l.showFooter = rec.at(341) != 0;
            break;
        case ColumnRecord: {
            GridLayoutColumn c;
            // The name field holds the field name, or the column's own name
            // when it has no field; it matches either.
            c.fieldName = getShortString(rec, 2, 50);
            c.name = c.fieldName;
            c.visible = rec.at(53) != 0;
            c.bandIndex = getInt(rec, 64);
            c.colIndex = getInt(rec, 68);
            c.groupIndex = getInt(rec, 72);
            c.rowIndex = getInt(rec, 76);
            c.sortOrder = GridSortOrder(std::clamp(int(quint8(rec.at(80))), 0, 2));
            // The position in the file stands in for the sort place: if columns 0 and 2 are
            // sorted, they get 0 and 2. The gap does no harm, as applyGridLayout renumbers.
            c.sortIndex = c.sortOrder == GridSortOrder::None ? -1 : l.columns.size();
            c.width = getInt(rec, 84);
            c.footerKind = SummaryKind(std::clamp(int(quint8(rec.at(88))), 0, 5));
            if (rec.at(89) != 0) {
                const QString text = getShortString(rec, 90, 250);
                // The record holds only text, so the condition comes back as Equal with that text
                // as both value and display text.
                l.filter.append({c.name, FilterOperator::Equal, text, text});
            }
            l.columns.append(c);
            break;
        }
        case BandRecord:
            bands.insert(getInt(rec, 64), {getShortString(rec, 2, 50), rec.at(53) != 0, 0});
            break;
        // An unknown kind rejects the whole data instead of skipping the record.
        default:
            return false;
        }
    }
    if (!headerSeen)
        return false;
    for (auto it = bands.cbegin(); it != bands.cend(); ++it) {
        // The upper limit keeps a wild index from filling the list with millions of bands. Gaps
        // are filled with default bands so that position and stored index agree: bands 0 and 3
        // give a list of four.
        if (it.key() < 0 || it.key() > 1000)
            continue;
        while (l.bands.size() <= it.key())
            l.bands.append(GridLayoutBand());
        l.bands[it.key()] = it.value();
    }
    out = l;
    return true;
}

// ---------------------------------------------------------------- stores

SettingsGridLayoutStore::SettingsGridLayoutStore(QSettings *settings, const QString &keyPattern)
    : m_settings(settings), m_pattern(keyPattern)
{
}

// Without "%1" in the pattern all sheets share one key, and saving one replaces the layout of the
// others.
QString SettingsGridLayoutStore::key(const QString &sheet) const
{
    return m_pattern.contains(QLatin1String("%1")) ? m_pattern.arg(sheet) : m_pattern;
}

bool SettingsGridLayoutStore::save(const QString &sheet, const GridLayout &layout)
{
    m_settings->setValue(key(sheet), gridLayoutToBlob(layout));
    // Writes the settings out now, so that the status tested next covers the actual write and not
    // just the change in memory.
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

// An absent or empty value counts as Missing; content that cannot be parsed is Corrupt and leaves
// out unchanged.
GridLayoutStore::LoadResult SettingsGridLayoutStore::load(const QString &sheet, GridLayout &out) const
{
    const QVariant v = m_settings->value(key(sheet));
    if (!v.isValid() || v.toByteArray().isEmpty())
        return LoadResult::Missing;
    return gridLayoutFromBlob(v.toByteArray(), out) ? LoadResult::Loaded : LoadResult::Corrupt;
}

bool SettingsGridLayoutStore::contains(const QString &sheet) const { return m_settings->contains(key(sheet)); }

void SettingsGridLayoutStore::remove(const QString &sheet) { m_settings->remove(key(sheet)); }

FileGridLayoutStore::FileGridLayoutStore(const QString &folder, Format format)
    : m_folder(folder), m_format(format)
{
}

QString FileGridLayoutStore::fileName(const QString &sheet) const
{
    QString name = sheet;
    // Separators in a sheet name would point into another folder, so "a/b" is stored as
    // "a_b.grid".
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    name.remove(QChar(0));
    return QDir(m_folder).filePath(name + QStringLiteral(".grid"));
}

bool FileGridLayoutStore::save(const QString &sheet, const GridLayout &layout)
{
    if (!QDir().mkpath(m_folder))
        return false;
    // QSaveFile writes to a temporary file and replaces the real one only in commit, so a failed
    // write or early return leaves the earlier layout intact.
    QSaveFile f(fileName(sheet));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray data = m_format == Format::Blob ? gridLayoutToBlob(layout) : gridLayoutToRecords(layout);
    if (f.write(data) != data.size())
        return false;
    return f.commit();
}

GridLayoutStore::LoadResult FileGridLayoutStore::load(const QString &sheet, GridLayout &out) const
{
    QFile f(fileName(sheet));
    if (!f.exists())
        return LoadResult::Missing;
    if (!f.open(QIODevice::ReadOnly))
        return LoadResult::Corrupt;
    const QByteArray data = f.readAll();
    // The file name does not tell the format, so a store must be created with the format its files
    // were written in; otherwise they load as Corrupt. A file that exists but cannot be opened
    // gives the same result, not Missing.
    const bool ok = m_format == Format::Blob ? gridLayoutFromBlob(data, out) : gridLayoutFromRecords(data, out);
    return ok ? LoadResult::Loaded : LoadResult::Corrupt;
}

bool FileGridLayoutStore::contains(const QString &sheet) const { return QFileInfo::exists(fileName(sheet)); }

void FileGridLayoutStore::remove(const QString &sheet) { QFile::remove(fileName(sheet)); }
