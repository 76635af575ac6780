#pragma once
// The grid's columns and bands, with the data settings that belong to them
// (sorting, grouping, filter, summaries). One set serves the grid core, the
// view, the stored layouts and the exporters; none of them holds data.
#include "grid_types.h"
#include <QColor>
#include <QObject>

struct GridColumn
{
    QString name;            // component name, unique in the set
    QString fieldName;       // bound field; empty for unbound columns
    QString caption;
    int width = 80;
    int minWidth = 20;
    bool visible = true;
    Qt::Alignment alignment = {}; // none: numbers right, the rest left
    QString displayFormat;
    bool readOnly = false;
    bool tabStop = true;     // can take the focus
    bool sortable = true;
    bool groupable = true;
    bool filterable = true;
    int bandIndex = 0;
    int rowIndex = 0;        // line of the record the column sits on
    int colIndex = 0;        // position within its band line
    int groupIndex = -1;
    GridSortOrder sortOrder = GridSortOrder::None;
    int sortIndex = -1;      // order among the sorted columns
    GridEditorKind editorKind = GridEditorKind::Text;
    FieldType fieldType = FieldType::Unknown; // from the model when unknown
    QStringList pickItems;
    QVariant checkedValue = true;
    QVariant uncheckedValue = false;
    QList<GridImageItem> imageItems;
    GridLookupSettings lookup; // Lookup columns: the value is a key of its list, shown by its text
    int buttonCount = 1;
    int maxLength = 0;
    bool password = false;   // typed masked and shown as "*", never as its text
    QColor color;            // cell background; invalid = the view's
    int tag = 0;

    bool isRowNumber() const { return editorKind == GridEditorKind::RowNumber; }
};

struct GridBand
{
    QString caption;
    bool visible = true;
    int parentBand = -1;     // bands over bands make several rows of bands
    int width = 0;           // 0: as wide as its columns
};

class GridColumnSet : public QObject
{
    Q_OBJECT
public:
    explicit GridColumnSet(QObject *parent = nullptr);

    // Columns in the grid's column order (the order of stored layouts).
    // Calls that take a column or band index raise an error for an index
    // outside the set (an index from indexOf of a name the set lacks is -1).
    int count() const { return m_columns.size(); }
    const GridColumn &at(int i) const { return m_columns.at(checkColumn(i)); }
    const QList<GridColumn> &columns() const { return m_columns; }
    int indexOf(const QString &name) const;           // by name, exact
    int indexOfField(const QString &fieldName) const; // case-insensitive
    // Adds a column; an empty or repeated name is refused (-1).
    int addColumn(const GridColumn &column);
    void removeColumn(int i);
    void clearColumns();
    // Direct access for several changes at once; call changed() afterwards
    // (or wrap the changes in beginUpdate/endUpdate with changed() inside).
    GridColumn &edit(int i) { return m_columns[checkColumn(i)]; }

    int bandCount() const { return m_bands.size(); }
    const GridBand &band(int i) const { return m_bands.at(checkBand(i)); }
    GridBand &editBand(int i) { return m_bands[checkBand(i)]; }
    int addBand(const GridBand &band);
    void removeBand(int i);   // its columns move to band 0
    void clearBands();        // leaves one empty band
    int bandLevel(int i) const;
    int bandDepth() const;    // rows of bands
    bool bandShown(int i) const; // the band and its parents are visible

    // Columns of a band line in display order (visible ones only if asked).
    QList<int> bandLine(int band, int row, bool visibleOnly) const;
    int bandLineCount(int band) const;
    // Every column in display order: band by band, line by line.
    QList<int> displayOrder(bool visibleOnly) const;

    // Options stored with a layout.
    bool showBands() const { return m_showBands; }
    void setShowBands(bool on);
    bool showFooter() const { return m_showFooter; }
    void setShowFooter(bool on);
    bool showGroupPanel() const { return m_showGroupPanel; }
    void setShowGroupPanel(bool on);
    // Preview: a column's text in lines of its own under each record, at
    // most maxLines of them, as many as the text takes when autoHeight.
    struct Preview
    {
        QString column; // name of the column; empty: no preview
        int maxLines = 3;
        bool autoHeight = true;
    };
    const Preview &preview() const { return m_preview; }
    void setPreview(const QString &column, int maxLines, bool autoHeight = true);

    // Sorting: without additive, every ungrouped column loses its sort first.
    void setSortOrder(int column, GridSortOrder order, bool additive = false);
    void clearSorting();      // ungrouped columns only
    // Sorted ungrouped columns in sort order.
    QList<int> sortedColumns() const;
    // Grouping: index -1 ungroups; others move to keep 0..n-1.
    void setGroupIndex(int column, int index);
    void clearGrouping();
    QList<int> groupedColumns() const; // in group order
    bool canGroup(int column) const;

    // Filter: conditions of one column are joined by "or", columns by "and".
    const QList<FilterCondition> &filter() const { return m_filter; }
    void setFilter(const QList<FilterCondition> &conditions);
    void addFilterCondition(const FilterCondition &c);
    void removeFilterConditions(const QString &column);
    void clearFilter();
    bool filterActive() const { return m_filterActive; }
    void setFilterActive(bool on);
    // The filter row: a text typed under a column header filters that column
    // by "starts with" ("*" and "%" stand for any text); empty clears it.
    void setFilterRowText(const QString &column, const QString &text);
    QString filterRowText(const QString &column) const;
    // A readable description of the filter, e.g. "Имя = Иванов и Сумма > 5".
    QString filterDescription() const;

    // Summaries.
    const QList<SummaryItem> &footerItems() const { return m_footer; }
    void setFooterItems(const QList<SummaryItem> &items);
    void addFooterItem(const SummaryItem &item);
    // The first footer item of a column (None when it has none); setting a
    // kind replaces the column's items by one over its own field.
    SummaryKind footerKind(int column) const;
    void setFooterKind(int column, SummaryKind kind);
    const QList<SummaryGroup> &summaryGroups() const { return m_groups; }
    void setSummaryGroups(const QList<SummaryGroup> &groups);
    int addSummaryGroup(const SummaryGroup &group);
    SummaryGroup &editSummaryGroup(int i) { return m_groups[i]; }

    // Column position: into a band line before the column at colIndex.
    void moveColumn(int column, int band, int row, int colIndex);
    void setVisible(int column, bool visible);
    void setWidth(int column, int width);
    void setCaption(int column, const QString &caption);
    void setAlignment(int column, Qt::Alignment alignment);

    // Batches: signals are sent once at the outermost endUpdate.
    void beginUpdate();
    void endUpdate();
    // Announces direct changes: dataSettings when sorting, grouping,
    // filtering, summaries or bindings changed, else only the look.
    void changed(bool dataSettings = true);

signals:
    // Captions, widths, order, visibility, bands, options: the view lays out again.
    void appearanceChanged();
    // Bindings, sorting, grouping, filter or summaries: the data are rebuilt.
    void dataSettingsChanged();

private:
    int checkColumn(int i) const;
    int checkBand(int i) const;
    void renumberLine(int band, int row);
    void emitChanges(bool appearance, bool data);

    QList<GridColumn> m_columns;
    QList<GridBand> m_bands;
    QList<FilterCondition> m_filter;
    QList<SummaryItem> m_footer;
    QList<SummaryGroup> m_groups;
    bool m_filterActive = true;
    bool m_showBands = false;
    bool m_showFooter = false;
    bool m_showGroupPanel = false;
    Preview m_preview;
    int m_updateDepth = 0;
    bool m_pendingAppearance = false;
    bool m_pendingData = false;
};
