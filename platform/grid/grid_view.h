#pragma once
// The grid widget: bands over columns, a record of one or more lines per
// row, group rows, a footer, a filter row, row numbers, multi-select,
// in-place editors and detail grids under master rows. It paints only the
// rows on screen, all of the same height, from the data controller, which
// does the sorting, grouping and summing.
#include "grid_column.h"
#include "grid_data_controller.h"
#include "grid_editors.h"
#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QHash>
#include <QIcon>
#include <QPointer>
#include <functional>

class QDialog;
class QLineEdit;
class QListWidget;
class QTabBar;
class QStackedWidget;

struct GridStyle
{
    QColor content;
    QColor header;
    QColor band;
    QColor groupRow;
    QColor footer;
    QColor groupPanel;
    QColor gridLine;
    QColor selection;
    QColor selectionText;
    QColor inactiveSelection;
    QColor focusedRow;
    QColor text;
    QColor previewText;
    bool horizontalLines = true;
    bool verticalLines = true;
};

// A data cell's own colours; an invalid colour keeps the grid's (the
// column's colour, else the content's).
struct GridCellStyle
{
    QColor background;
    QColor text;
};

// The colour of read-only content: 10092543 in the settings, a pale yellow.
QColor gridReadOnlyColor();

class GridView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    struct HitInfo
    {
        enum Area {
            None,
            GroupPanel,   // column: a grouped column's button, -1 the free space
            BandHeader,
            ColumnHeader,
            FilterRow,
            Indicator,
            Cell,
            GroupRow,
            GroupFooter,
            Footer,
            Detail,
            Preview   // the preview lines under a record
        };
        Area area = None;
        int row = -1;
        int column = -1;
        int band = -1;
        bool onExpandButton = false;
        bool onHeaderEdge = false; // the right edge of a header, for sizing
    };
    // A detail level: the rows of its model whose detail key equals the
    // master row's key, shown in a grid under the master row.
    struct DetailLevel
    {
        QString caption;
        QAbstractItemModel *model = nullptr; // not owned
        GridColumnSet *columns = nullptr;    // not owned; shared by every detail grid
        QString masterKeyField = QStringLiteral("ID");
        QString detailKeyField = QStringLiteral("PARENT_ID");
    };
    enum class DetailTabs { None, Top, Left };

    explicit GridView(QWidget *parent = nullptr);
    ~GridView() override;

    GridColumnSet *columns() const { return m_columns; }
    GridDataController *controller() const { return m_controller; }
    void setModel(QAbstractItemModel *model);
    QAbstractItemModel *model() const { return m_controller->sourceModel(); }

    // Options.
    void setMultiSelect(bool on);
    bool multiSelect() const { return m_multiSelect; }
    void setEditable(bool on);
    bool isEditable() const { return m_editable; }
    void setShowIndicator(bool on);
    bool showIndicator() const { return m_showIndicator; }
    void setShowFilterRow(bool on);
    bool showFilterRow() const { return m_showFilterRow; }
    void setShowHeader(bool on);
    bool showHeader() const { return m_showHeader; }
    // Multi-select: a click selects or unselects its row and keeps the others.
    void setKeepSelectionOnClick(bool on) { m_keepSelectionOnClick = on; }
    bool keepSelectionOnClick() const { return m_keepSelectionOnClick; }
    void setHideGroupedColumns(bool on);
    void setGroupPanelText(const QString &text);
    QString groupPanelText() const { return m_groupPanelText; }
    void setFilterRowHint(const QString &text);
    void setIncrementalSearch(bool on) { m_incSearch = on; }
    void setEnterMovesToNextCell(bool on) { m_enterNextCell = on; }
    void setImages(const QList<QIcon> &images);
    const QList<QIcon> &images() const { return m_images; }
    const GridStyle &gridStyle() const { return m_style; }
    void setGridStyle(const GridStyle &style);
    // The window's say on the colours of a data cell (row as the controller
    // counts rows); a highlighted cell keeps the selection's colours.
    using ContentStyle = std::function<GridCellStyle(int row, int column)>;
    void setContentStyle(const ContentStyle &style);
    // The colours a data cell is painted with when not highlighted.
    GridCellStyle cellStyle(int row, int column) const;

    // Geometry in viewport coordinates.
    int rowHeight() const { return m_rowH; }
    int lineHeight() const { return m_lineH; }
    HitInfo hitTest(const QPoint &pos) const;
    QRect cellRect(int row, int column) const;   // empty when not on screen
    QRect headerRect(int column) const;
    QRect footerRect(int column) const;
    QRect filterCellRect(int column) const;
    QRect groupPanelRect() const;
    int firstVisibleRow() const;
    int visibleRowCapacity() const;
    void scrollToRow(int row);
    // Grid columns shown, in display order.
    QList<int> shownColumns() const;
    // The column shown in preview lines under each record (the column set's
    // preview), -1 without; its lines of a row, empty when it has none.
    int previewColumn() const;
    QRect previewRect(int row) const;

    // Focus.
    int focusedRow() const { return m_controller->focusedRow(); }
    void setFocusedRow(int row);
    int focusedColumn() const { return m_focusColumn; }
    void setFocusedColumn(int column);

    // Editing.
    bool showEditor();
    bool postEditor();   // false when the value was refused; the editor stays
    void cancelEditor();
    bool isEditing() const { return m_editor != nullptr; }
    QWidget *activeEditor() const { return m_editor; }
    GridEditorOptions editorOptions(int column) const;

    // Customising.
    void showColumnChooser(bool show);
    bool isColumnChooserVisible() const;
    QWidget *columnChooser() const;
    void bestFit(int column);
    void bestFitAll();
    void copyFocusedCellToClipboard();
    void copySelectionToClipboard();

    // Detail levels.
    int addDetailLevel(const DetailLevel &level);
    int detailLevelCount() const { return m_levels.size(); }
    void setDetailLevelCaption(int level, const QString &caption);
    QString detailLevelCaption(int level) const;
    void setDetailTabs(DetailTabs position, bool tabsForEmptyDetails);
    DetailTabs detailTabs() const { return m_detailTabs; }
    bool tabsForEmptyDetails() const { return m_tabsForEmptyDetails; }
    void setDetailExpanded(int sourceRow, bool expanded);
    bool isDetailExpanded(int sourceRow) const;
    GridView *detailView(int sourceRow, int level) const;

signals:
    void focusedRowChanged(int row);
    void focusedColumnChanged(int column);
    void cellClicked(int row, int column);
    void cellDoubleClicked(int row, int column);
    void editButtonClicked(int row, int column, int button);
    void editorShown(int row, int column);
    void editorHidden();
    void editValueRejected(int row, int column);
    void gridContextMenuRequested(const GridView::HitInfo &hit, const QPoint &globalPos);
    void columnChooserVisibilityChanged(bool visible);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    struct ColGeom
    {
        int column;
        int x;      // from the left of the content, before scrolling
        int width;
        int top;    // within the record
        int height;
    };
    struct BandGeom
    {
        int band;
        int x;
        int width;
        int level;
        int rows; // band header rows it covers
    };
    struct DetailHost;

    void relayout();
    void updateScrollBars();
    void closeEditor();
    void followEditor();
    void scheduleFetch();
    void pruneDetails();
    void onRebuilt();
    void onFocusedRowChanged(int row);
    int groupIndent() const;
    int contentLeft() const;
    int dataTop() const { return m_topH; }
    int dataBottom() const;
    int rowHeightAt(int row) const;
    int previewHeight(int row) const;
    int rowY(int row) const; // -1 when not on screen
    int rowTop(int row) const;
    // Paints again the rows on screen from a row to the bottom, the rows of
    // a range, the footer.
    void updateRowsFrom(int row);
    // Rows added (count > 0) or removed at a row: what they moved on screen;
    // false when it has to be painted again.
    bool scrollRows(int row, int count);
    void updateRows(int first, int last);
    void updateSummaries();
    int colX(const ColGeom &g) const { return g.x - m_hOffset; }
    const ColGeom *geomOf(int column) const;

    void paintHeaderCell(QPainter &p, const QRect &r, const QString &text, Qt::Alignment align, GridSortOrder sort,
                         const QColor &bg);
    void paintArea(QPainter &p, const QRect &area);
    void paintHeader(QPainter &p);
    void paintGroupPanel(QPainter &p);
    void paintFilterRow(QPainter &p);
    void paintRow(QPainter &p, int row, int y);
    void paintDataRow(QPainter &p, int row, int y);
    void paintPreview(QPainter &p, int row, int y);
    void paintGroupRow(QPainter &p, int row, int y);
    void paintGroupFooter(QPainter &p, int row, int y);
    void paintFooter(QPainter &p);
    void paintCell(QPainter &p, const QRect &r, int row, int column, bool highlighted);
    void paintExpandButton(QPainter &p, const QRect &r, bool expanded) const;
    QList<QRect> groupPanelButtons() const;

    void moveFocus(int row, int column, Qt::KeyboardModifiers mods);
    int nextEditableColumn(int from, int step) const;
    void clickSort(int column, Qt::KeyboardModifiers mods);
    void finishDrag(const QPoint &pos);
    void startFilterEdit(int column);
    void closeFilterEdit();
    bool incrementalSearch(const QString &text);
    bool columnEditable(int row, int column) const;
    void toggleCheck(int row, int column);
    static QRect checkBoxRect(const QRect &cell); // the box drawn in a check column's cell

    QString masterKey(int sourceRow) const;
    DetailHost *hostFor(int sourceRow) const;
    void placeDetails();

    GridColumnSet *m_columns;
    GridDataController *m_controller;
    GridStyle m_style;
    ContentStyle m_contentStyle;
    QList<QIcon> m_images;

    bool m_multiSelect = false;
    bool m_editable = false;
    bool m_showIndicator = true;
    bool m_showFilterRow = false;
    bool m_showHeader = true;
    bool m_hideGrouped = true;
    bool m_incSearch = true;
    bool m_enterNextCell = false;
    bool m_keepSelectionOnClick = false;
    mutable QHash<int, int> m_previewH; // source row -> height of its preview lines
    QString m_groupPanelText;
    QString m_filterRowHint;

    // Geometry.
    QList<ColGeom> m_geom;
    QList<BandGeom> m_bandGeom;
    int m_lineH = 20;
    int m_rowH = 20;
    int m_recordLines = 1;
    int m_bandDepth = 0;
    int m_groupPanelH = 0;
    int m_bandH = 0;
    int m_headerH = 0;
    int m_filterH = 0;
    int m_topH = 0;
    int m_footerH = 0;
    int m_totalW = 0;
    int m_hOffset = 0;
    int m_indicatorW = 12;

    int m_focusColumn = -1;
    int m_anchorRow = -1;

    // Mouse.
    int m_resizeColumn = -1;
    int m_resizeStartX = 0;
    int m_resizeStartW = 0;
    int m_pressColumn = -1;
    bool m_pressInPanel = false;
    QPoint m_pressPos;
    bool m_dragging = false;
    QPoint m_dragPos;

    // Editing.
    QPointer<QWidget> m_editor;
    GridEditorOptions m_editOptions;
    int m_editRow = -1;
    int m_editColumn = -1;
    int m_editSource = -1;
    bool m_posting = false;
    bool m_fetchPending = false;
    QPointer<QLineEdit> m_filterEdit;
    int m_filterColumn = -1;

    QString m_search;
    QElapsedTimer m_searchClock;

    QPointer<QDialog> m_chooser;
    QListWidget *m_chooserList = nullptr;

    QList<DetailLevel> m_levels;
    QHash<QString, DetailHost *> m_details;
    DetailTabs m_detailTabs = DetailTabs::Top;
    bool m_tabsForEmptyDetails = true;
    int m_detailH = 180;
};

Q_DECLARE_METATYPE(GridView::HitInfo)
