#pragma once
// The grid core: filters, sorts and groups the rows of a source model after
// the settings of a GridColumnSet and computes footer and group summaries.
// Sort, filter and group keys follow the declared field type of each column
// (the model's DataRole::FieldType, else the column's fieldType), never the
// run-time type of a value: "10" in an Integer field is the number 10.
// A change of settings or a reset of the source rebuilds the rows once;
// single inserts, removals and changes of the source are taken up row by
// row, with the matching row signals. Models that fetch lazily are read as
// far as needed: everything when sorting, grouping, a filter or a summary
// asks for every row, else batch by batch as the view scrolls. Summaries
// are computed when they are first read after a change of settings and kept
// up to date row by row after that. The values sorting, grouping, filters
// and summaries need are read from the source when first needed and kept by
// source column and row until the source resets, so that a change of
// settings does not read the source again. The rows it shows
// (group rows and data rows, collapsed groups left out) are offered as a
// table model with one column per grid column.
#include "grid_column.h"
#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <functional>
#include <memory>
#include <vector>

class ColumnReader;

class GridDataController : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum class RowKind { Data, Group, GroupFooter };
    enum Role : int {
        RowKindRole = Qt::UserRole + 0x200, // int(RowKind)
        SourceRowRole,                      // data rows: row of the source model
        LevelRole,                          // grouping depth of the row
        ExpandedRole,                       // group rows
        RowNumberRole,                      // data rows: position in the view from 1
        SelectedRole
    };
    struct SortKey
    {
        QString field;
        GridSortOrder order = GridSortOrder::Ascending;
        bool operator==(const SortKey &o) const { return field == o.field && order == o.order; }
    };
    // Asked to sort the source itself (in SQL); true when it did or will.
    using SortHandler = std::function<bool(const QList<SortKey> &keys)>;
    // A fixed condition on source rows besides the user's filter (detail levels).
    using RowFilter = std::function<bool(int sourceRow)>;

    explicit GridDataController(QObject *parent = nullptr);
    ~GridDataController() override;

    void setColumns(GridColumnSet *columns); // not owned
    GridColumnSet *columns() const { return m_columns; }
    void setSourceModel(QAbstractItemModel *model); // not owned
    QAbstractItemModel *sourceModel() const { return m_source; }
    void setSortHandler(SortHandler handler);
    void setRowFilter(RowFilter filter);
    const RowFilter &rowFilter() const { return m_rowFilter; }
    // "ORDER BY" text for sort keys, e.g. "NAME, SUMMA DESC".
    static QString orderByText(const QList<SortKey> &keys);

    // The field whose values identify the records ("ID"): through it the
    // selection and the focused record survive a reset of the source.
    void setKeyField(const QString &field);
    QString keyField() const { return m_keyField; }
    // A key value as text, the same for 42, 42LL, 42.0 and "42".
    static QString keyText(const QVariant &value);
    QVariant keyOfSource(int sourceRow) const;

    // The first record whose fields (";"-separated names) hold the value (an
    // array of values for several fields): texts without regard to letter
    // case when asked, and by their beginning with partial; other values as
    // values of their field. A lazily fetched model is read on until found.
    // The source row, -1 when there is none.
    int findSourceRow(const QString &fields, const QVariant &value, bool caseInsensitive = true,
                      bool partial = false);

    // Begin/end update: changes in between cost one rebuild at the end.
    void beginUpdate();
    void endUpdate();
    bool isUpdating() const { return m_updateDepth > 0; }
    void refresh(); // rebuilds now

    // Lazy models: more rows the source can fetch, one more batch, all of them.
    bool canFetchMore() const;
    void fetchMore();
    void fetchAll();
    // Sorting, grouping, a filter or a summary needs every row of the source.
    bool needsAllRows() const;

    // Rows of the view.
    int visibleRowCount() const { return int(m_vis.size()); }
    RowKind rowKind(int row) const { return m_vis[row].kind; }
    int sourceRow(int row) const; // -1 for group and group footer rows
    int level(int row) const { return m_vis[row].level; }
    int rowNumber(int row) const; // data rows: position in the view's order from 1
    int visibleRowOfSource(int sourceRow) const; // -1 when filtered out or collapsed
    // Rows that passed the filter, in the view's order.
    int dataRowCount() const { return int(m_order.size()); }
    int sourceRowAt(int position) const { return m_order[position]; }
    int positionOfSource(int sourceRow) const;

    // Groups.
    int groupColumn(int row) const; // the grid column of a group row
    QVariant groupValue(int row) const;
    QString groupText(int row) const; // "Caption : value (summaries)"
    bool isExpanded(int row) const;
    void setExpanded(int row, bool expanded);
    void expandAll();
    // The footers under the groups (shown unless switched off).
    bool showGroupFooters() const { return m_showGroupFooters; }
    void setShowGroupFooters(bool on);
    void collapseAll();
    // Expands the groups above a source row so that it is shown.
    void makeVisible(int sourceRow);
    // Data rows under a group row, in view order.
    QList<int> groupSourceRows(int row) const;

    // Values of data rows.
    int sourceColumn(int column) const; // -1 for unbound columns
    int sourceColumnOfField(const QString &field) const;
    FieldType fieldType(int column) const;
    QVariant value(int row, int column) const;
    QString displayText(int row, int column) const;
    // Values come typed after the column's field type ("10" in an Integer
    // field is 10); a value that does not convert comes as it is.
    QVariant sourceValue(int sourceRow, int column) const;
    QString sourceDisplayText(int sourceRow, int column) const;
    bool setValue(int row, int column, const QVariant &value);

    // Summaries.
    QVariant footerValue(int item) const; // index into columns()->footerItems()
    QString footerText(int item) const;
    QList<int> footerItemsOfColumn(int column) const;
    // The summary items that apply to the groups of a grouping column.
    QList<SummaryItem> groupItemsFor(int groupColumn) const;
    QVariant groupSummaryValue(int row, int item) const; // item of groupItemsFor()
    QString groupSummaryText(int row, int item) const;
    QString summaryText(const SummaryItem &item, const QVariant &value) const;

    // Selection: source rows in the order they were selected.
    QList<int> selectedSourceRows() const { return m_selection; }
    int selectedCount() const { return m_selection.size(); }
    bool isSourceRowSelected(int sourceRow) const { return m_selected.contains(sourceRow); }
    bool isRowSelected(int row) const;
    void selectSourceRow(int sourceRow, bool select = true);
    void selectRow(int row, bool select = true); // a group row selects its data rows
    void selectRange(int fromRow, int toRow);    // data rows between, both included
    void selectAll();                            // every row that passed the filter
    void clearSelection();

    // The focused row of the view (-1 none); it follows its record across
    // rebuilds.
    int focusedRow() const { return m_focused; }
    void setFocusedRow(int row);
    int focusedSourceRow() const;
    bool locateSourceRow(int sourceRow); // focus it, expanding its groups

    // Condition test of one source row against the filter.
    bool matchesFilter(int sourceRow) const;
    // A value converted to the field type when it is not of it already.
    static QVariant typedValue(const QVariant &value, FieldType type);
    // The order of two values of a field as the grid sorts them: nulls
    // first, then values of the type, then what does not convert.
    static int compareValues(const QVariant &a, const QVariant &b, FieldType type);

    // QAbstractItemModel
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void rebuilt();               // rows, groups and summaries made anew
    // Footer summaries changed; group rows whose summaries changed come
    // with dataChanged.
    void summariesChanged();
    void focusedRowChanged(int row);
    void selectionChanged();

private:
    struct Key
    {
        quint8 kind = 0; // 0 null, 1 number, 2 text, 3 whole number
        bool blank = true; // null or an empty text, as filters see it
        bool read = false; // in a cached column: read from the source
        int ord = -1;      // a text kept once in its column: its place among them
        double num = 0;
        qint64 whole = 0;
        QString str;
    };
    // The values of one source column as keys of a field type (and, for
    // summing, as numbers), by source row, each read when first needed. The
    // row signals of the source keep them in step.
    struct ColumnCache
    {
        int srcCol = -1;
        FieldType type = FieldType::Unknown;
        std::vector<Key> keys;
        std::vector<double> numbers;
        std::vector<quint8> numberState; // 0 not read, 1 no number, 2 a number
        QHash<QString, int> texts; // one copy of each text key and its ordinal, while they are few
        QHash<QString, Key> seen; // text values met and their keys, while they are few
        quint64 used = 0;         // the rebuild that last needed it
    };
    // One summary item as computed: what and over which column.
    struct SummaryColumn
    {
        SummaryKind kind = SummaryKind::None;
        int srcCol = -1;
        FieldType type = FieldType::Unknown;
        ColumnCache *cache = nullptr; // numbers for sums and averages, keys for minimum and maximum
    };
    // The running state of one summary over a range of rows, so that a new
    // row adds to it instead of the range being read again.
    struct Accumulator
    {
        bool valid = false;
        int rows = 0;     // rows counted
        double sum = 0;
        int count = 0;    // the numbers summed
        Key best;         // minimum, maximum
        QVariant bestValue;
    };
    struct Node
    {
        int parent = -1;
        int level = 0;
        int column = -1;
        int begin = 0, end = 0; // positions in m_order
        QVariant value;         // the grouped value and its text, as the group was made
        QString text;
        QString path;
        bool expanded = false;
        bool dead = false;      // removed since the last rebuild
        std::vector<int> children;
        mutable std::vector<Accumulator> sums; // empty until first read
    };
    struct VisRow
    {
        RowKind kind;
        int ref;   // data: position in m_order; group, footer: node
        int level;
    };
    struct CompiledCondition;

    void onSourceAboutToBeReset();
    void onSourceReset();
    void onSourceDataChanged(const QModelIndex &tl, const QModelIndex &br);
    void onSourceRowsInserted(const QModelIndex &parent, int first, int last);
    void onSourceRowsRemoved(const QModelIndex &parent, int first, int last);
    void onSettingsChanged();
    void onAppearanceChanged();

    void rebuild();
    void fetchAllQuietly();
    void resolveBindings();
    void prepareKeys();
    QString settingsSignature() const;
    QList<SortKey> sortKeys() const;
    static Key makeKey(const QVariant &v, FieldType type);
    static int compareKeys(const Key &a, const Key &b);
    int keyOrdinals(const ColumnCache &c, std::vector<qint64> &out) const;
    // Order of two source rows: their keys, then the rows.
    bool rowLess(int sourceA, int sourceB) const;
    QVariant fetch(int sourceRow, int sourceColumn) const;
    // The values of a source column at these rows, through the model's
    // column reader where it has one, else cell by cell.
    void readColumn(int sourceColumn, const int *sourceRows, int count,
                    const std::function<void(int, const QVariant &)> &visit) const;

    // Cached column values.
    ColumnCache &cacheOf(int srcCol, FieldType type) const;
    Key readKey(ColumnCache &c, int sourceRow) const;
    Key keyOfValue(ColumnCache &c, const QVariant &v) const;
    bool readNumber(const ColumnCache &c, int sourceRow, double &d) const;
    static bool numberOfValue(const QVariant &v, FieldType type, double &d);
    const Key &keyOf(ColumnCache &c, int sourceRow) const;
    bool numberOf(ColumnCache &c, int sourceRow, double &d) const;
    // Reads what is not read yet of these rows.
    void readKeys(ColumnCache &c, const int *sourceRows, int count) const;
    void readNumbers(ColumnCache &c, const int *sourceRows, int count) const;
    const Key &rowKey(int sourceRow, int k) const { return keyOf(*m_keyCache[k], sourceRow); }
    void cacheRowsInserted(int first, int last);
    void cacheRowsRemoved(int first, int last);
    void cacheRowsChanged(int first, int last, int c0, int c1);
    void clearCache(bool release = true);
    void pruneCache();
    std::vector<CompiledCondition> compileFilter() const;
    bool passes(int sourceRow, const std::vector<CompiledCondition> &conds) const;
    bool accepts(int sourceRow) const;
    void resolveSummaries();
    void summariesDirty();
    std::vector<int> chainOf(int position) const;
    void invalidateSums(const std::vector<int> &chain); // the footer's and these groups' summaries
    std::vector<std::vector<char>> computedSums(const std::vector<int> &chain) const;
    void addToSums(int sourceRow, const std::vector<int> &chain, const std::vector<std::vector<char>> &computed);
    void accumulate(Accumulator &acc, const SummaryColumn &sumCol, int begin, int end) const;
    void addRow(Accumulator &acc, const SummaryColumn &sumCol, int sourceRow) const;
    QVariant summaryValue(const Accumulator &acc, const SummaryColumn &sumCol) const;
    void settleSums() const;
    void ensureFooter() const;
    void ensureNode(int node) const;
    QVariant nodeSum(int node, int item) const;
    void flatten();
    void appendNodeRows(int node, std::vector<VisRow> &out) const;
    void rebuildReverseMaps();
    void reindexFrom(int visRow);
    bool nodeHasFooter(int node) const;
    void restoreFocus();
    int nodeOfRow(int row) const;
    void setFocusInternal(int row, bool notify);

    // Row by row.
    std::vector<int> &childList(int parent) { return parent < 0 ? m_roots : m_nodes[parent].children; }
    int findChild(int parent, int level, const Key &key) const;
    int visEnd(int node) const;
    void insertPosition(int sourceRow);
    void removePosition(int position);
    void moveSourceRow(int sourceRow, const std::vector<Key> &oldKeys);
    void takeGroupText(int node);
    void announceGroups(const std::vector<int> &chain);
    bool bigBatch(int rows) const;

    QPointer<GridColumnSet> m_columns;
    QPointer<QAbstractItemModel> m_source;
    const ColumnReader *m_reader = nullptr; // the source's, when it has one
    QList<QMetaObject::Connection> m_sourceConnections;
    SortHandler m_sortHandler;
    RowFilter m_rowFilter;
    int m_updateDepth = 0;
    bool m_dirty = false;
    bool m_fetching = false;
    int m_boundColumns = -1;

    // Per grid column.
    std::vector<int> m_srcCol;
    std::vector<FieldType> m_types;

    // Keys: the grouped columns, then (unless the source sorts) the sorted ones.
    std::vector<int> m_keySrc;
    std::vector<bool> m_keyDesc;
    std::vector<ColumnCache *> m_keyCache;
    std::vector<int> m_groupCols;      // grid columns of the usable grouping levels
    std::vector<CompiledCondition> m_conds;

    std::vector<int> m_order;          // filtered, sorted source rows
    std::vector<int> m_posOfSource;    // source row -> position, -1
    std::vector<Node> m_nodes;
    std::vector<int> m_roots;
    std::vector<VisRow> m_vis;
    std::vector<int> m_visOfPos;       // position -> visible row, -1
    std::vector<int> m_visOfNode;
    mutable std::vector<std::unique_ptr<ColumnCache>> m_cache;
    quint64 m_cacheClock = 0;
    std::vector<SummaryColumn> m_footerColumns;
    std::vector<std::vector<SummaryColumn>> m_levelColumns; // per grouping level
    mutable std::vector<Accumulator> m_footerSums;   // empty until first read
    mutable bool m_sumsDirty = true;                 // every summary to be computed anew
    QSet<QString> m_expanded;          // paths of expanded groups
    QString m_signature;
    QList<SortKey> m_delegatedKeys;
    bool m_delegated = false;

    QList<int> m_selection;
    QSet<int> m_selected;
    int m_focused = -1;
    int m_focusSource = -1;
    QString m_focusPath;               // a focused group row
    bool m_showGroupFooters = true;

    // Records by key across a reset of the source.
    QString m_keyField = QStringLiteral("ID");
    QStringList m_savedSelection;
    QString m_savedFocus;
    bool m_keysSaved = false;
};
