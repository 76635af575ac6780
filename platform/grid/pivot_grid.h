#pragma once
// The pivot grid's core: the records of a source model summed into a cross
// table. Fields stand in the row, column, filter or data area (or in none);
// the values of the row and column fields make nested headers, each value
// expandable, with totals per expanded value and grand totals; the data
// fields are summed into the cells. Values are compared and summed after the
// declared field type of the source (the grid's source contract), and a
// lazily fetching source is read to its end. The result is offered as
// header lines and cell values, as an export table (so the grid's writers
// and printer serve the pivot) and as series for a chart.
#include "grid_export.h"
#include "grid_types.h"
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <unordered_map>
#include <vector>

class QAbstractItemModel;

enum class PivotArea { None = 0, Column = 1, Row = 2, Filter = 3, Data = 4 };

struct PivotField
{
    QString fieldName;             // field of the source model
    QString caption;
    PivotArea area = PivotArea::None;
    int areaIndex = -1;            // position in its area; -1 puts it last
    bool visible = true;
    QString displayFormat;         // e.g. ",0.######"
    SummaryKind summary = SummaryKind::Sum;  // data fields
    GridSortOrder sortOrder = GridSortOrder::Ascending; // None keeps the order of the data
    bool expanded = true;          // row and column fields: values open onto the next field
    QSet<QString> excluded;        // values (as key texts) the filter leaves out
    int width = 0;
};

// Fields that stand together in one area, in this order, and move together.
struct PivotFieldGroup
{
    QString caption;
    QList<int> fields;
};

class PivotGridModel : public QObject
{
    Q_OBJECT
public:
    // A line of row headers or a line of column headers.
    struct Line
    {
        enum Kind { Value, Total, GrandTotal };
        Kind kind = Value;
        int node = 0;            // header node; 0 the root
        int level = 0;           // depth of the node: 1 the first field's values
        QStringList texts;       // one per level down to the node
        QVariantList values;     // the values down to the node
        bool expandable = false; // a value line of a field with a next field
        bool expanded = false;
    };

    explicit PivotGridModel(QObject *parent = nullptr);
    ~PivotGridModel() override;

    void setSourceModel(QAbstractItemModel *model); // not owned
    QAbstractItemModel *sourceModel() const { return m_source; }

    // Fields. The index of a field stays while the model lives.
    int addField(const PivotField &field);
    int fieldCount() const { return int(m_fields.size()); }
    const PivotField &field(int index) const;
    int indexOf(const QString &fieldName) const; // -1 when there is none
    // Moves a field (and its group) to an area, before the field at position
    // `position` of that area (-1 last).
    void setFieldArea(int index, PivotArea area, int position = -1);
    void setFieldVisible(int index, bool visible);
    void setFieldCaption(int index, const QString &caption);
    void setFieldDisplayFormat(int index, const QString &format);
    void setFieldSummary(int index, SummaryKind kind);
    void setFieldSortOrder(int index, GridSortOrder order);
    void setFieldWidth(int index, int width);
    // All values of a row or column field open or closed.
    void setFieldExpanded(int index, bool expanded);
    void setFieldExcluded(int index, const QSet<QString> &keyTexts);
    // The distinct values of a field in its order, with their key texts.
    QList<QPair<QString, QString>> fieldValues(int index) const; // (key text, display text)
    // Fields of an area in their order (visible ones only when asked).
    QList<int> areaFields(PivotArea area, bool visibleOnly = true) const;

    int addGroup(const PivotFieldGroup &group);
    int groupCount() const { return m_groups.size(); }
    const PivotFieldGroup &group(int index) const { return m_groups.at(index); }
    int groupOf(int field) const; // -1 when in none

    // Totals.
    bool showRowTotals() const { return m_rowTotals; }
    bool showColumnTotals() const { return m_columnTotals; }
    bool showRowGrandTotals() const { return m_rowGrand; }
    bool showColumnGrandTotals() const { return m_columnGrand; }
    void setShowRowTotals(bool on);
    void setShowColumnTotals(bool on);
    void setShowRowGrandTotals(bool on);
    void setShowColumnGrandTotals(bool on);

    // Begin/end update: changes in between cost one computation at the end.
    void beginUpdate();
    void endUpdate();
    void refresh();

    // The result.
    const QList<Line> &rowLines() const;
    const QList<Line> &columnLines() const;
    QList<int> dataFields() const { return areaFields(PivotArea::Data); }
    int rowFieldCount() const { return areaFields(PivotArea::Row).size(); }
    int columnFieldCount() const { return areaFields(PivotArea::Column).size(); }
    // The summary of a data field (its position among dataFields()) over the
    // records of a row line and a column line; null when no record falls there.
    QVariant cellValue(int rowLine, int columnLine, int dataField) const;
    QString cellText(int rowLine, int columnLine, int dataField) const;
    int recordCount() const; // records that passed the filter

    // Expanding and collapsing the value of a line at a level (from 1; -1
    // the line's own value), or every value. Vertical: row lines.
    void setLineExpanded(Qt::Orientation orientation, int line, bool expanded, int level = -1);
    bool isLineExpandable(Qt::Orientation orientation, int line, int level = -1) const;
    void expandAll();
    void collapseAll();

    // What the pivot shows as a table: the row fields' columns, then one
    // column per column line and data field; totals as group footer rows,
    // the grand total as the footer.
    GridExportTable exportTable(const QString &title = QString()) const;

    // Chart: one category per row value line and one series per column value
    // line (and data field), without totals.
    struct ChartSeries
    {
        QString name;
        QList<double> values; // per category; 0 where there is no record
    };
    struct ChartData
    {
        QStringList categories;
        QList<ChartSeries> series;
    };
    ChartData chartData() const;

    static QString totalText(const QString &valueText);

signals:
    void changed(); // the result was computed anew
    void layoutChanged(); // fields moved, shown or hidden, captions

private:
    struct Node
    {
        int parent = -1;
        int level = 0;
        QVariant value;
        QString key;
        QString text;
        int seen = 0; // order of first appearance
        std::vector<int> children;
        QHash<QString, int> byKey; // children by key text
    };
    struct Acc
    {
        double sum = 0;
        qint64 count = 0;  // records
        qint64 numbers = 0; // non-null values
        QVariant min, max;
    };
    struct Tree
    {
        std::vector<Node> nodes;
        QHash<QString, bool> overrides; // node path -> expanded
    };

    void invalidate();
    void ensure() const;
    void compute();
    int childOf(Tree &t, int parent, const QVariant &value, const QString &key, const QString &text, int seen);
    void sortTree(Tree &t, const QList<int> &fields);
    QList<Line> flatten(const Tree &t, const QList<int> &fields, bool totals, bool grand) const;
    void appendLines(const Tree &t, const QList<int> &fields, int node, bool totals, QList<Line> &out) const;
    QString nodePath(const Tree &t, int node) const;
    bool nodeExpanded(const Tree &t, const QList<int> &fields, int node) const;
    Line makeLine(const Tree &t, int node, Line::Kind kind) const;
    void normaliseArea(PivotArea area);
    void checkField(int index) const;

    QPointer<QAbstractItemModel> m_source;
    QList<QMetaObject::Connection> m_connections;
    std::vector<PivotField> m_fields;
    QList<PivotFieldGroup> m_groups;
    bool m_rowTotals = true;
    bool m_columnTotals = true;
    bool m_rowGrand = true;
    bool m_columnGrand = true;
    int m_updateDepth = 0;
    bool m_dirtyInUpdate = false;

    // Result.
    mutable bool m_valid = false;
    Tree m_rows, m_cols;
    QList<int> m_rowFields, m_colFields, m_dataFields;
    QList<FieldType> m_types; // per field
    QList<Line> m_rowLines, m_colLines;
    std::unordered_map<quint64, std::vector<Acc>> m_cells; // (row node << 32 | column node) -> per data field
    int m_records = 0;
};
