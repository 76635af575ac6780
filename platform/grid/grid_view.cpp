/*
 * Draws a grid with bands, group rows, summaries and nested detail grids, and turns mouse and
 * keyboard input into changes of a column set and a data controller. Input changes those two
 * objects, and their signals lead back here to relayout(), onRebuilt() or the narrower row
 * updates. relayout() computes the rectangles and heights that painting, hit testing and scrolling
 * share, so it has to run after any change of columns, font or shown parts. Visible row numbers
 * shift as rows come and go; the editor is therefore tied to a source row and each open detail to
 * its master's key.
 */
#include "grid_view.h"
#include "grid_export.h"
#include "grid_format.h"
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QTextLayout>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyleOptionButton>
#include <QStyleOptionHeader>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Width of one group level, and also of the strip that holds the detail expand buttons.
constexpr int kIndent = 18;
constexpr int kPreviewIndent = 16; // preview lines begin a little right of the record
// How near to a header's right edge, in pixels, the mouse grabs it for resizing.
constexpr int kEdge = 4;

// A grid line one pixel wide along a row or a column, in the pen's colour,
// filled: a line clipped to a part of the grid is drawn a pixel at a time.
void drawGridLine(QPainter &p, const QPoint &from, const QPoint &to)
{
    // Both corners belong to the rectangle, so the end pixels are painted too; normalized() lets
    // the ends come in either order.
    p.fillRect(QRect(from, to).normalized(), p.pen().color());
}
} // namespace

// The number is 0x99FFFF: red is the low byte 0xFF, green the middle one 0xFF and blue the high
// one 0x99, which makes a light yellow (255, 255, 153).
QColor gridReadOnlyColor()
{
    const quint32 bgr = 10092543; // the settings' colour value, blue-green-red
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// The open detail area of one master row. A host in m_details is what makes a row expanded. The
// box is a child of the viewport and owns the tabs, the stack and the views, so deleting the box
// removes them all. views[i] belongs to m_levels[i], and tabs stays null when the grid shows no
// tabs.
struct GridView::DetailHost
{
    QString key;
    QWidget *box = nullptr;
    QTabBar *tabs = nullptr;
    QStackedWidget *stack = nullptr;
    QList<GridView *> views;
};

// Starts with a column set and a controller of its own, so both pointers can be used from the
// first call on. The signals are connected before the first relayout().
GridView::GridView(QWidget *parent) : QAbstractScrollArea(parent)
{
    m_columns = new GridColumnSet(this);
    m_controller = new GridDataController(this);
    m_controller->setColumns(m_columns);
    m_groupPanelText = QStringLiteral("Переместите заголовок колонки сюда для группировки по этой колонке");
    m_filterRowHint = QStringLiteral("Нажмите для ввода фильтра");

    // The palette is read once, here. A later palette change does not reach these colours;
    // setGridStyle() replaces them.
    const QPalette pal = palette();
    m_style.content = pal.color(QPalette::Base);
    m_style.header = pal.color(QPalette::Button);
    m_style.band = pal.color(QPalette::Button).darker(106);
    m_style.groupRow = QColor(0xE4, 0xEA, 0xF2);
    m_style.footer = pal.color(QPalette::Button).lighter(103);
    m_style.groupPanel = pal.color(QPalette::Mid);
    m_style.gridLine = QColor(0xD0, 0xD0, 0xD0);
    m_style.selection = pal.color(QPalette::Active, QPalette::Highlight);
    m_style.selectionText = pal.color(QPalette::Active, QPalette::HighlightedText);
    m_style.inactiveSelection = QColor(0xC8, 0xD4, 0xE6);
    m_style.focusedRow = QColor(0xDD, 0xE8, 0xF8);
    m_style.text = pal.color(QPalette::Text);
    m_style.previewText = QColor(0x1F, 0x3C, 0x96);

    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    // Qt no longer clears the viewport before painting, so paintArea() has to fill every pixel it
    // is asked for.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    horizontalScrollBar()->setSingleStep(20);
    // The vertical bar counts rows, the horizontal one pixels.
    verticalScrollBar()->setSingleStep(1);

    connect(m_columns, &GridColumnSet::appearanceChanged, this, &GridView::relayout);
    connect(m_controller, &GridDataController::rebuilt, this, &GridView::onRebuilt);
    connect(m_controller, &GridDataController::focusedRowChanged, this, &GridView::onFocusedRowChanged);
    // Only what changed on screen is painted again: a row added far below
    // costs no more than the footer's new sum.
    connect(m_controller, &GridDataController::summariesChanged, this, &GridView::updateSummaries);
    connect(m_controller, &GridDataController::selectionChanged, viewport(), qOverload<>(&QWidget::update));
    connect(m_controller, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &tl, const QModelIndex &br) {
        // Preview heights depend on the text, so they are dropped before the scroll bars and the
        // row updates measure rows again.
        m_previewH.clear();
        updateScrollBars();
        // Rows of their own heights: a change may move the rows below.
        if (previewColumn() >= 0 || !m_details.isEmpty())
            updateRowsFrom(tl.row());
        else
            updateRows(tl.row(), br.row());
    });
    // Common path for rows that came, went or were reset. The scroll range, the editor and the
    // details are brought up to date first; then the pixels below the change are moved by
    // scrollRows() or, when that declines, painted again.
    auto rowsMoved = [this](int from, int shift) {
        m_previewH.clear();
        updateScrollBars();
        followEditor();
        placeDetails();
        scheduleFetch();
        if (!scrollRows(from, shift))
            updateRowsFrom(from);
    };
    connect(m_controller, &QAbstractItemModel::rowsInserted, this,
            [rowsMoved](const QModelIndex &, int first, int last) { rowsMoved(first, last - first + 1); });
    connect(m_controller, &QAbstractItemModel::rowsRemoved, this,
            [this, rowsMoved](const QModelIndex &, int first, int last) {
                // Hosts of removed masters go first, because open details add to the row heights
                // that are measured next.
                pruneDetails();
                // The shift is negative for removed rows: rows 5 to 7 give 5 - 7 - 1 = -3.
                rowsMoved(first, first - last - 1);
            });
    // A shift of 0 makes scrollRows() decline, so everything from the top row down is painted.
    connect(m_controller, &QAbstractItemModel::modelReset, this, [rowsMoved] { rowsMoved(0, 0); });
    relayout();
}

GridView::~GridView()
{
    // Detail hosts are children of the viewport and go with it.
    qDeleteAll(m_details);
    m_details.clear();
}

void GridView::setModel(QAbstractItemModel *model)
{
    // The open editor belongs to a record of the old model, so its text is dropped and not posted.
    cancelEditor();
    m_controller->setSourceModel(model);
}

// Without multi-selection the focused row itself is drawn as the selection, so leftover selected
// rows are cleared.
void GridView::setMultiSelect(bool on)
{
    m_multiSelect = on;
    if (!on)
        m_controller->clearSelection();
    viewport()->update();
}

void GridView::setEditable(bool on)
{
    m_editable = on;
    // What was typed so far is posted, not thrown away.
    if (!on)
        postEditor();
}

void GridView::setShowIndicator(bool on)
{
    m_showIndicator = on;
    relayout();
}

void GridView::setShowFilterRow(bool on)
{
    m_showFilterRow = on;
    // Only the line edit closes. The filter texts live in the column set and stay in force while
    // the row is hidden.
    if (!on)
        closeFilterEdit();
    relayout();
}

void GridView::setShowHeader(bool on)
{
    m_showHeader = on;
    relayout();
}

void GridView::setHideGroupedColumns(bool on)
{
    m_hideGrouped = on;
    relayout();
}

void GridView::setGroupPanelText(const QString &text)
{
    m_groupPanelText = text;
    viewport()->update();
}

void GridView::setFilterRowHint(const QString &text)
{
    m_filterRowHint = text;
    viewport()->update();
}

void GridView::setImages(const QList<QIcon> &images)
{
    m_images = images;
    viewport()->update();
}

void GridView::setGridStyle(const GridStyle &style)
{
    m_style = style;
    viewport()->update();
}

void GridView::setContentStyle(const ContentStyle &style)
{
    m_contentStyle = style;
    viewport()->update();
}

// Each colour is settled on its own: first the content style callback, then for the background the
// column's colour, and last the grid style. A callback may thus set only the text colour and leave
// the background to the column.
GridCellStyle GridView::cellStyle(int row, int column) const
{
    const GridColumn &c = m_columns->at(column);
    GridCellStyle own = m_contentStyle ? m_contentStyle(row, column) : GridCellStyle();
    if (!own.background.isValid())
        own.background = c.color.isValid() ? c.color : m_style.content;
    if (!own.text.isValid())
        own.text = m_style.text;
    return own;
}

// ---------------------------------------------------------------- geometry

int GridView::groupIndent() const
{
    // Counts the leading grouped columns that have a source column and stops at the first that has
    // none. Two such groups in a grid with detail levels give 2 * 18 + 18 = 54 pixels, the last 18
    // for the detail buttons.
    int levels = 0;
    for (int c : m_columns->groupedColumns()) {
        if (m_controller->sourceColumn(c) < 0)
            break;
        ++levels;
    }
    return levels * kIndent + (m_levels.isEmpty() ? 0 : kIndent);
}

// Where the columns begin before horizontal scrolling: right of the indicator and of the group and
// detail indent.
int GridView::contentLeft() const { return (m_showIndicator ? m_indicatorW : 0) + groupIndent(); }

// The first pixel row of the footer; without a footer, the height of the viewport.
int GridView::dataBottom() const { return viewport()->height() - m_footerH; }

QList<int> GridView::shownColumns() const
{
    QList<int> out;
    for (const ColGeom &g : m_geom)
        out << g.column;
    return out;
}

// The pointer leads into m_geom and is valid only until the next relayout(). Null means that the
// column is not on display: hidden, grouped away, or used as the preview.
const GridView::ColGeom *GridView::geomOf(int column) const
{
    for (const ColGeom &g : m_geom)
        if (g.column == column)
            return &g;
    return nullptr;
}

// Computes the whole geometry anew. Bands are sorted into a tree, their columns are placed from
// left to right, and row, header, filter and footer heights follow from the result. The focused
// column, the column chooser, the scroll bars, the editor and the detail boxes are then fitted to
// it, in that order, because each uses values set before it.
void GridView::relayout()
{
    // The height of a preview depends on the font and the total width, and both may have changed.
    m_previewH.clear();
    const QFontMetrics fm(font());
    m_lineH = fm.height() + 6;
    // Grouped columns leave the header: the panel shows them while there are
    // any, so that the grouping can be seen and taken back.
    const bool panel = m_columns->showGroupPanel() || !m_columns->groupedColumns().isEmpty();
    m_groupPanelH = panel ? m_lineH + 14 : 0;
    m_geom.clear();
    m_bandGeom.clear();

    const int bands = m_columns->bandCount();
    QVector<QList<int>> children(bands);
    QList<int> tops;
    for (int b = 0; b < bands; ++b) {
        const int p = m_columns->band(b).parentBand;
        // A band whose parent does not exist, or is the band itself, counts as a top band and so
        // still gets a place.
        if (p >= 0 && p < bands && p != b)
            children[p] << b;
        else
            tops << b;
    }
    // A band without child bands, together with the lines of columns it holds. Only these take up
    // width; a parent band spans its children.
    struct Leaf
    {
        int band, x, width, level;
        QList<QList<int>> lines;
    };
    QList<Leaf> leaves;
    int x = contentLeft();
    int depth = 1;
    // Places band b and what is under it at the current x and returns the width used, 0 when
    // nothing of it is shown. Only a leaf moves x on, so a parent's width is the sum of its
    // children. The guard ends the descent when it gets deeper than there are bands.
    std::function<int(int, int, int)> place = [&](int b, int level, int guard) -> int {
        if (guard > bands || !m_columns->bandShown(b))
            return 0;
        depth = std::max(depth, level + 1);
        if (!children[b].isEmpty()) {
            const int start = x;
            int w = 0;
            for (int c : children[b])
                w += place(c, level + 1, guard + 1);
            // A parent whose children are all empty gets no header.
            if (w > 0)
                m_bandGeom.append({b, start, w, level, 1});
            return w;
        }
        Leaf leaf{b, x, 0, level, {}};
        for (int r = 0; r < m_columns->bandLineCount(b); ++r) {
            QList<int> line;
            int w = 0;
            for (int c : m_columns->bandLine(b, r, true)) {
                // A grouped column leaves the header only when its field is found in the source;
                // otherwise it stays visible among the others.
                if (m_hideGrouped && m_columns->at(c).groupIndex >= 0 && m_controller->sourceColumn(c) >= 0)
                    continue;
                if (c == previewColumn())
                    continue; // shown in the preview lines under the record
                line << c;
                w += m_columns->at(c).width;
            }
            // A line without shown columns is dropped, so it takes no height in the record.
            if (!line.isEmpty()) {
                leaf.lines << line;
                leaf.width = std::max(leaf.width, w);
            }
        }
        if (leaf.lines.isEmpty())
            return 0;
        // The band's own width is a minimum: a band of 200 over columns of 150 stays 200 wide.
        leaf.width = std::max(leaf.width, m_columns->band(b).width);
        leaves << leaf;
        x += leaf.width;
        return leaf.width;
    };
    for (int b : tops)
        place(b, 0, 0);

    // The band with the most lines sets the height of a record for all bands.
    m_recordLines = 1;
    for (const Leaf &l : leaves)
        m_recordLines = std::max(m_recordLines, int(l.lines.size()));
    const int recordH = m_recordLines * m_lineH;
    for (const Leaf &l : leaves) {
        // A leaf band reaches down to the column headers: with a depth of 3, a leaf on level 1 is
        // 3 - 1 = 2 rows high.
        m_bandGeom.append({l.band, l.x, l.width, l.level, depth - l.level});
        const int n = l.lines.size();
        // The lines of a band share the full record height. In a record of 63 pixels, a band with
        // two lines gets 31 for the first and, since the last line takes what the division leaves,
        // 32 for the second.
        const int lh = recordH / n;
        for (int i = 0; i < n; ++i) {
            const QList<int> &line = l.lines.at(i);
            int cx = l.x;
            int sum = 0;
            for (int c : line)
                sum += m_columns->at(c).width;
            for (int k = 0; k < line.size(); ++k) {
                int w = m_columns->at(line.at(k)).width;
                if (k == line.size() - 1)
                    w += l.width - sum; // the last column fills its band
                m_geom.append({line.at(k), cx, w, i * lh, i == n - 1 ? recordH - i * lh : lh});
                cx += w;
            }
        }
    }
    m_bandDepth = depth;
    // The height of the record alone; rowHeightAt() adds the preview and an open detail.
    m_rowH = recordH;
    m_bandH = m_columns->showBands() && m_showHeader ? depth * m_lineH : 0;
    m_headerH = m_showHeader ? recordH : 0;
    m_filterH = m_showFilterRow ? m_lineH : 0;
    m_topH = m_groupPanelH + m_bandH + m_headerH + m_filterH;
    // The column with the most footer items sets the footer's height, and at least one item's
    // height is kept. With records of 20 pixels and two items under one column the footer is 2 *
    // 20 + 2 = 42 high.
    int items = 1;
    for (const ColGeom &g : m_geom)
        items = std::max(items, int(m_controller->footerItemsOfColumn(g.column).size()));
    m_footerH = m_columns->showFooter() ? items * recordH + 2 : 0;
    // Measured from the left edge of the viewport, so the indicator and the indent are part of it.
    m_totalW = x;
    // When the focused column is no longer shown, focus goes to the first column with a tab stop,
    // else to the first shown, and to -1 when there is none.
    if (m_focusColumn < 0 || !geomOf(m_focusColumn)) {
        m_focusColumn = -1;
        for (const ColGeom &g : m_geom)
            if (m_columns->at(g.column).tabStop) {
                m_focusColumn = g.column;
                break;
            }
        if (m_focusColumn < 0 && !m_geom.isEmpty())
            m_focusColumn = m_geom.first().column;
    }
    if (m_chooserList) {
        // Filling the list sets check marks, and without the blocker each would come back as a
        // change of a column's visibility.
        const QSignalBlocker block(m_chooserList);
        m_chooserList->clear();
        for (int i = 0; i < m_columns->count(); ++i) {
            const GridColumn &c = m_columns->at(i);
            auto *item = new QListWidgetItem(c.caption.isEmpty() ? c.name : c.caption, m_chooserList);
            item->setData(Qt::UserRole, i);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(c.visible ? Qt::Checked : Qt::Unchecked);
        }
    }
    // Before the editor and the details are placed, since their positions depend on the first
    // visible row and the horizontal offset.
    updateScrollBars();
    if (m_editor) {
        const QRect r = cellRect(m_editRow, m_editColumn);
        // The cell is not shown any more, so the editor has no place and its value is posted.
        if (r.isEmpty())
            postEditor();
        else
            m_editor->setGeometry(r);
    }
    placeDetails();
    viewport()->update();
}

// Sets both ranges so that the last top row still leaves the screen filled. With rows of equal
// height this is a subtraction: 100 rows and room for 20 make 80 the last top row.
void GridView::updateScrollBars()
{
    const int rows = m_controller->visibleRowCount();
    const int cap = visibleRowCapacity();
    verticalScrollBar()->setPageStep(std::max(1, cap));
    int last = std::max(0, rows - cap);
    if (previewColumn() >= 0 || !m_details.isEmpty()) {
        // Rows of their own heights: the top row from which the last ones fill the screen.
        int space = dataBottom() - dataTop();
        last = rows;
        // Walks up from the last row while whole rows still fit. With 100 pixels and last rows of
        // 30, 30 and 50, the 50 and one 30 fit, so the last top row is the second from the end.
        while (last > 0 && space - rowHeightAt(last - 1) >= 0)
            space -= rowHeightAt(--last);
        // When even the last row is taller than the screen, it must still be possible to scroll to
        // it.
        last = std::min(last, std::max(0, rows - 1));
    }
    verticalScrollBar()->setRange(0, last);
    const int w = viewport()->width();
    horizontalScrollBar()->setPageStep(std::max(1, w));
    horizontalScrollBar()->setRange(0, std::max(0, m_totalW - w));
    // Setting a smaller range can move the bar, so the offset is read back afterwards.
    m_hOffset = horizontalScrollBar()->value();
}

// Counts plain records and leaves previews and open details out. It is at least 1, so the page
// keys move even in a very low window.
int GridView::visibleRowCapacity() const
{
    return std::max(1, (dataBottom() - dataTop()) / std::max(1, m_rowH));
}

int GridView::firstVisibleRow() const { return verticalScrollBar()->value(); }

// Gives -1 when no preview is set up; several methods use this to tell whether rows can differ in
// height.
int GridView::previewColumn() const
{
    const GridColumnSet::Preview &pv = m_columns->preview();
    return pv.column.isEmpty() ? -1 : m_columns->indexOf(pv.column);
}

// Height of the preview under a data row; group rows and group footers have none. Results are
// cached because painting, scrolling and hit testing ask for the same rows over and over.
int GridView::previewHeight(int row) const
{
    const int pc = previewColumn();
    if (pc < 0 || m_controller->rowKind(row) != GridDataController::RowKind::Data)
        return 0;
    // The cache is keyed by source row, as the visible number of a record changes with sorting and
    // grouping.
    const int sr = m_controller->sourceRow(row);
    const auto cached = m_previewH.constFind(sr);
    if (cached != m_previewH.constEnd())
        return cached.value();
    const GridColumnSet::Preview &pv = m_columns->preview();
    const QFontMetrics fm(font());
    // Without automatic height every record gets the full number of lines, even when its text is
    // empty.
    int lines = std::max(1, pv.maxLines);
    if (pv.autoHeight) {
        // As many lines as the text takes at the record's width, up to the most allowed.
        const QString text = m_controller->displayText(row, pc);
        // The very tall rectangle leaves the text free to wrap as often as it needs; at least 40
        // pixels of width are assumed, so a narrow grid still gives a usable measure.
        const int w = std::max(40, m_totalW - contentLeft() - 2 * kPreviewIndent);
        const int needed = text.isEmpty() ? 0
                                          : fm.boundingRect(QRect(0, 0, w, 1 << 20), Qt::TextWordWrap, text).height()
                                                / std::max(1, fm.lineSpacing());
        // With at most 3 lines, a text that needs 2 gets 2, one that needs 5 gets 3, and an empty
        // one gets none.
        lines = std::min(lines, std::max(needed, 0));
    }
    const int h = lines > 0 ? lines * fm.lineSpacing() + 4 : 0;
    m_previewH.insert(sr, h);
    return h;
}

// Empty when the row is off screen or has no preview. The rectangle starts right below the record.
QRect GridView::previewRect(int row) const
{
    const int y = rowY(row);
    const int h = y >= 0 ? previewHeight(row) : 0;
    if (h <= 0)
        return QRect();
    return QRect(contentLeft() - m_hOffset, y + m_rowH, m_totalW - contentLeft(), h);
}

// Full height of a row: the record, its preview and, when its detail is open, the detail area. Any
// walk over rows on screen has to add up these heights to agree with the painting.
int GridView::rowHeightAt(int row) const
{
    int h = m_rowH + previewHeight(row);
    // With no detail open, the master key need not be read from the model for each row.
    if (m_levels.isEmpty() || m_details.isEmpty())
        return h;
    const int sr = m_controller->sourceRow(row);
    return sr >= 0 && hostFor(sr) ? h + m_detailH : h;
}

// Unlike rowY(), this yields a position within the data area for every row number, so it can serve
// as the upper edge of a repaint.
int GridView::rowTop(int row) const
{
    // Rows above the screen start at its top, rows past the last one where
    // that one ends.
    int y = dataTop();
    const int bottom = dataBottom();
    const int rows = m_controller->visibleRowCount();
    for (int r = firstVisibleRow(); r < row && r < rows && y < bottom; ++r)
        y += rowHeightAt(r);
    return std::min(y, bottom);
}

// For changes that may move what lies below: repaints from this row down to the footer.
void GridView::updateRowsFrom(int row)
{
    const int y = rowTop(row);
    if (y < dataBottom())
        viewport()->update(QRect(0, y, viewport()->width(), dataBottom() - y));
}

bool GridView::scrollRows(int row, int count)
{
    // Rows added or removed on screen move the rows below them: their
    // pixels are moved rather than painted again, when every row is as high
    // as the others and none shows its position.
    if (count == 0 || row < firstVisibleRow() || previewColumn() >= 0 || !m_details.isEmpty() || m_editor)
        return false;
    // A row number column shows positions, and moved pixels would keep the old numbers.
    for (const ColGeom &g : std::as_const(m_geom))
        if (m_columns->at(g.column).isRowNumber())
            return false;
    const int y = rowTop(row);
    // Qt moves the pixels and asks for a repaint only of the strip that is uncovered. Three rows
    // of 20 pixels added move the rest 60 down; three removed move it 60 up.
    if (y < dataBottom())
        viewport()->scroll(0, count * m_rowH, QRect(0, y, viewport()->width(), dataBottom() - y));
    // Also true when the rows lie below the screen, where nothing needs to be painted.
    return true;
}

// Repaints only the part of rows first to last that is on screen, in one rectangle. When none of
// them is visible, top stays -1 and nothing is requested.
void GridView::updateRows(int first, int last)
{
    int y = dataTop();
    int top = -1, end = -1;
    const int bottom = dataBottom();
    const int rows = std::min(m_controller->visibleRowCount(), last + 1);
    for (int r = firstVisibleRow(); r < rows && y < bottom; ++r) {
        const int h = rowHeightAt(r);
        if (r >= first) {
            if (top < 0)
                top = y;
            end = y + h;
        }
        y += h;
    }
    if (top >= 0)
        viewport()->update(QRect(0, top, viewport()->width(), std::min(end, bottom) - top));
}

void GridView::updateSummaries()
{
    // The group rows whose summaries changed come as changed rows.
    if (m_footerH > 0)
        viewport()->update(QRect(0, dataBottom(), viewport()->width(), m_footerH));
}

// Gives -1 for rows above the first visible one and for rows that would start at or below the
// footer. A row that is only partly visible at the bottom still has its position.
int GridView::rowY(int row) const
{
    const int first = firstVisibleRow();
    if (row < first)
        return -1;
    int y = dataTop();
    const int bottom = dataBottom();
    for (int r = first; r < m_controller->visibleRowCount() && y < bottom; ++r) {
        if (r == row)
            return y;
        y += rowHeightAt(r);
    }
    return -1;
}

// Scrolls no further than needed. A row above the screen becomes the first, a row fully visible
// leaves the view as it is, and a row below becomes the last. Row numbers outside the list are
// ignored.
void GridView::scrollToRow(int row)
{
    if (row < 0 || row >= m_controller->visibleRowCount())
        return;
    const int first = firstVisibleRow();
    if (row < first) {
        verticalScrollBar()->setValue(row);
        return;
    }
    // Fully on screen already?
    const int y = rowY(row);
    if (y >= 0 && y + rowHeightAt(row) <= dataBottom())
        return;
    // Make it the last row on screen.
    int space = dataBottom() - dataTop() - rowHeightAt(row);
    int top = row;
    // Takes in rows above while they fit whole: with 100 pixels and rows of 20, the target leaves
    // 80, so four rows go above it and the top row is row - 4. A target taller than the screen
    // becomes the top row itself.
    while (top > 0 && space - rowHeightAt(top - 1) >= 0) {
        space -= rowHeightAt(top - 1);
        --top;
    }
    verticalScrollBar()->setValue(top);
}

// Callers take an empty rectangle as the sign that the cell is not on screen. A cell at the edge
// may reach beyond the visible part.
QRect GridView::cellRect(int row, int column) const
{
    const ColGeom *g = geomOf(column);
    const int y = rowY(row);
    if (!g || y < 0)
        return QRect();
    return QRect(colX(*g), y + g->top, g->width, g->height);
}

QRect GridView::headerRect(int column) const
{
    const ColGeom *g = geomOf(column);
    if (!g || !m_showHeader)
        return QRect();
    return QRect(colX(*g), m_groupPanelH + m_bandH + g->top, g->width, g->height);
}

QRect GridView::filterCellRect(int column) const
{
    const ColGeom *g = geomOf(column);
    if (!g || !m_showFilterRow)
        return QRect();
    return QRect(colX(*g), m_groupPanelH + m_bandH + m_headerH, g->width, m_filterH);
}

// The footer repeats the record's arrangement, stretched by k, the number of stacked items. With
// records of 40 pixels and two items the footer is 82 high and k is 2, so a column 20 down and 20
// high in the record is 40 down and 40 high here.
QRect GridView::footerRect(int column) const
{
    const ColGeom *g = geomOf(column);
    if (!g || m_footerH == 0)
        return QRect();
    const int k = std::max(1, (m_footerH - 2) / std::max(1, m_rowH));
    return QRect(colX(*g), dataBottom() + 1 + g->top * k, g->width, g->height * k);
}

QRect GridView::groupPanelRect() const { return QRect(0, 0, viewport()->width(), m_groupPanelH); }

// One button for each grouped column, in the order of groupedColumns(). Painting, hit testing and
// dropping match the two lists by index. The panel does not scroll sideways, so no offset is taken
// off.
QList<QRect> GridView::groupPanelButtons() const
{
    QList<QRect> out;
    const QFontMetrics fm(font());
    int x = 8;
    for (int c : m_columns->groupedColumns()) {
        const GridColumn &col = m_columns->at(c);
        const int w = fm.horizontalAdvance(col.caption.isEmpty() ? col.name : col.caption) + 30;
        out << QRect(x, 7, w, m_lineH);
        x += w + 10;
    }
    return out;
}

// Names the part of the grid under a point. The areas are tested from top to bottom, with the
// footer before the rows because the last row may run on beneath it. A point outside the viewport
// returns the untouched default.
GridView::HitInfo GridView::hitTest(const QPoint &pos) const
{
    HitInfo h;
    const int x = pos.x(), y = pos.y();
    if (y < 0 || x < 0 || x >= viewport()->width() || y >= viewport()->height())
        return h;
    if (y < m_groupPanelH) {
        h.area = HitInfo::GroupPanel;
        const QList<QRect> buttons = groupPanelButtons();
        const QList<int> grouped = m_columns->groupedColumns();
        for (int i = 0; i < buttons.size(); ++i)
            if (buttons.at(i).contains(pos))
                h.column = grouped.at(i);
        return h;
    }
    int top = m_groupPanelH;
    if (y < top + m_bandH) {
        // The row of bands under the mouse. A band can span several, so its level and row count
        // are compared with it.
        const int level = (y - top) / m_lineH;
        for (const BandGeom &b : m_bandGeom)
            if (x >= b.x - m_hOffset && x < b.x - m_hOffset + b.width && level >= b.level && level < b.level + b.rows) {
                h.area = HitInfo::BandHeader;
                h.band = b.band;
            }
        return h;
    }
    top += m_bandH;
    if (y < top + m_headerH) {
        for (const ColGeom &g : m_geom) {
            const int cx = colX(g);
            if (x >= cx && x < cx + g.width && y - top >= g.top && y - top < g.top + g.height) {
                h.area = HitInfo::ColumnHeader;
                h.column = g.column;
                // The last pixels of a header are its resize handle. Together with the loop below,
                // a header from 0 to 100 can be grabbed between 96 and 104, as long as another
                // header lies to its right.
                h.onHeaderEdge = x >= cx + g.width - kEdge;
            }
        }
        // The left part of the next header's edge belongs to this one.
        if (h.area == HitInfo::ColumnHeader)
            for (const ColGeom &g : m_geom) {
                const int edge = colX(g) + g.width;
                if (g.column != h.column && std::abs(x - edge) <= kEdge && y - top >= g.top && y - top < g.top + g.height) {
                    h.column = g.column;
                    h.onHeaderEdge = true;
                }
            }
        return h;
    }
    top += m_headerH;
    // Finds the column at x whose part of the record contains relY. The scale stretches the record
    // for the footer, where several items are stacked; records use 1.
    auto columnAt = [&](int relY, int heightScale) {
        for (const ColGeom &g : m_geom) {
            const int cx = colX(g);
            if (x >= cx && x < cx + g.width && relY >= g.top * heightScale && relY < (g.top + g.height) * heightScale)
                return g.column;
        }
        return -1;
    };
    if (y < top + m_filterH) {
        h.area = HitInfo::FilterRow;
        h.column = columnAt(0, 1);
        return h;
    }
    if (y >= dataBottom()) {
        if (m_footerH > 0) {
            h.area = HitInfo::Footer;
            // The same factor as in footerRect(); the two must agree, or a click would name a
            // column other than the one drawn there.
            const int k = std::max(1, (m_footerH - 2) / std::max(1, m_rowH));
            h.column = columnAt(y - dataBottom() - 1, k);
        }
        return h;
    }
    int ry = dataTop();
    for (int r = firstVisibleRow(); r < m_controller->visibleRowCount() && ry < dataBottom(); ++r) {
        const int rh = rowHeightAt(r);
        if (y < ry + rh) {
            h.row = r;
            // Below the record comes the preview and then the open detail. These belong to the row
            // but name no column.
            if (y >= ry + m_rowH) {
                h.area = y < ry + m_rowH + previewHeight(r) ? HitInfo::Preview : HitInfo::Detail;
                return h;
            }
            if (m_showIndicator && x < m_indicatorW) {
                h.area = HitInfo::Indicator;
                return h;
            }
            const auto kind = m_controller->rowKind(r);
            if (kind == GridDataController::RowKind::Group) {
                h.area = HitInfo::GroupRow;
                // The button sits at the indent of the group's level: at level 1 it starts 18
                // pixels right of the indicator. paintGroupRow() draws it at the same place.
                const int bx = (m_showIndicator ? m_indicatorW : 0) + m_controller->level(r) * kIndent - m_hOffset;
                h.onExpandButton = x >= bx && x < bx + kIndent;
                return h;
            }
            h.area = kind == GridDataController::RowKind::GroupFooter ? HitInfo::GroupFooter : HitInfo::Cell;
            if (kind == GridDataController::RowKind::Data && !m_levels.isEmpty()) {
                // The strip just left of the columns holds the detail button of a record.
                const int bx = contentLeft() - kIndent - m_hOffset;
                if (x >= bx && x < bx + kIndent) {
                    h.onExpandButton = true;
                    return h;
                }
            }
            // Can be -1 although the area is a cell, for instance in the group indent, so users of
            // the result check the column as well.
            h.column = columnAt(y - ry, 1);
            return h;
        }
        ry += rh;
    }
    return h;
}

// ---------------------------------------------------------------- painting

void GridView::paintArea(QPainter &p, const QRect &area)
{
    // Paints what lies inside one rectangle. The background is filled first; then come the rows it
    // touches, and the header parts and the footer only when it reaches them.
    const int width = viewport()->width();
    p.setClipRect(area);
    p.fillRect(area, m_style.content);
    const QRect data = QRect(0, dataTop(), width, dataBottom() - dataTop()) & area;
    if (!data.isEmpty()) {
        // Keeps a row that is cut off at the bottom from painting over the footer.
        p.setClipRect(data);
        int y = dataTop();
        const int rows = m_controller->visibleRowCount();
        for (int r = firstVisibleRow(); r < rows && y <= data.bottom(); ++r) {
            const int h = rowHeightAt(r);
            // Rows that end above the rectangle only add their height.
            if (y + h > data.top())
                paintRow(p, r, y);
            y += h;
        }
        p.setClipRect(area);
    }
    if (area.top() < dataTop()) {
        paintHeader(p);
        paintGroupPanel(p);
        paintFilterRow(p);
    }
    if (area.bottom() >= dataBottom())
        paintFooter(p);
}

void GridView::paintEvent(QPaintEvent *event)
{
    QPainter p(viewport());
    // Each rectangle of what changed on its own: clipped to a rectangle,
    // lines are drawn a span at a time, clipped to a region of several,
    // a pixel at a time.
    for (const QRect &area : event->region())
        paintArea(p, area);
    // Back to the full region: the label of a dragged header may lie across several of the
    // rectangles. It is painted last so that it is on top of everything.
    p.setClipRegion(event->region());
    if (m_dragging && m_pressColumn >= 0) {
        const GridColumn &c = m_columns->at(m_pressColumn);
        const QString text = c.caption.isEmpty() ? c.name : c.caption;
        const QRect r(m_dragPos - QPoint(20, m_lineH / 2), QSize(QFontMetrics(font()).horizontalAdvance(text) + 16, m_lineH));
        p.setOpacity(0.8);
        p.fillRect(r, m_style.header);
        p.setPen(m_style.text);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.drawText(r, Qt::AlignCenter, text);
    }
}

// Draws the preview text below the record whose top is y. It uses the same highlight rule as
// paintDataRow(), so the record and its preview look like one block.
void GridView::paintPreview(QPainter &p, int row, int y)
{
    const int h = previewHeight(row);
    if (h <= 0)
        return;
    const int sr = m_controller->sourceRow(row);
    const bool highlighted = m_controller->isSourceRowSelected(sr) || (!m_multiSelect && row == focusedRow());
    const QRect r(contentLeft() - m_hOffset, y + m_rowH, m_totalW - contentLeft(), h);
    p.fillRect(r, highlighted ? (hasFocus() ? m_style.selection : m_style.inactiveSelection) : m_style.content);
    p.setPen(highlighted && hasFocus() ? m_style.selectionText : m_style.previewText);
    const QFontMetrics fm(font());
    const QRect tr = r.adjusted(kPreviewIndent, 2, -kPreviewIndent, -2);
    // The lines that fit, the last one cut short with an ellipsis.
    const QString text = m_controller->displayText(row, previewColumn());
    QTextLayout layout(text, font());
    layout.beginLayout();
    int ly = 0;
    QStringList lines;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(tr.width());
        // Asks whether one more line would fit after this one. With a line spacing of 15 and 30
        // pixels of height, the first line passes (0 + 30), while the second (15 + 30) is the last
        // and takes all the remaining text, shortened to the width.
        if (ly + 2 * fm.lineSpacing() > tr.height() + 1) { // the last line that fits takes the rest
            lines << fm.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, tr.width());
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
        ly += fm.lineSpacing();
    }
    layout.endLayout();
    for (int i = 0; i < lines.size(); ++i)
        p.drawText(QRect(tr.left(), tr.top() + i * fm.lineSpacing(), tr.width(), fm.lineSpacing()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, lines.at(i));
    p.setPen(m_style.gridLine);
    if (m_style.horizontalLines)
        drawGridLine(p, r.bottomLeft(), r.bottomRight());
}

// Sends the row to the painter for its kind and draws the indicator afterwards, so it covers cells
// that were scrolled underneath it.
void GridView::paintRow(QPainter &p, int row, int y)
{
    switch (m_controller->rowKind(row)) {
    case GridDataController::RowKind::Data:
        paintDataRow(p, row, y);
        paintPreview(p, row, y);
        break;
    case GridDataController::RowKind::Group: paintGroupRow(p, row, y); break;
    case GridDataController::RowKind::GroupFooter: paintGroupFooter(p, row, y); break;
    }
    if (m_showIndicator) {
        // The indicator runs along the record and its preview, but not along an open detail.
        const QRect ind(0, y, m_indicatorW, m_rowH + previewHeight(row));
        p.fillRect(ind, m_style.header);
        p.setPen(m_style.gridLine.darker(120));
        drawGridLine(p, ind.topRight(), ind.bottomRight());
        drawGridLine(p, ind.bottomLeft(), ind.bottomRight());
        if (row == m_controller->focusedRow()) {
            const QPoint c = ind.center();
            const QPolygon tri({QPoint(c.x() - 2, c.y() - 4), QPoint(c.x() + 2, c.y()), QPoint(c.x() - 2, c.y() + 4)});
            p.setBrush(m_style.text);
            p.setPen(Qt::NoPen);
            p.drawPolygon(tri);
            p.setBrush(Qt::NoBrush);
        }
    }
}

// A small box with a minus sign; the upright stroke that makes it a plus is added while the row is
// collapsed.
void GridView::paintExpandButton(QPainter &p, const QRect &r, bool expanded) const
{
    const QRect box(r.center().x() - 4, r.center().y() - 4, 9, 9);
    p.setPen(m_style.text);
    p.setBrush(m_style.content);
    p.drawRect(box);
    p.drawLine(box.left() + 2, box.center().y(), box.right() - 2, box.center().y());
    if (!expanded)
        p.drawLine(box.center().x(), box.top() + 2, box.center().x(), box.bottom() - 2);
    // Later drawRect() calls with this painter are meant as frames and would be filled if the
    // brush stayed set.
    p.setBrush(Qt::NoBrush);
}

// Draws the group indent, the detail button, the cells and the focus marks of one record. A record
// is highlighted when it is selected or, without multi-selection, when it has the focus.
void GridView::paintDataRow(QPainter &p, int row, int y)
{
    const int sr = m_controller->sourceRow(row);
    const bool focused = row == m_controller->focusedRow();
    const bool highlighted = m_controller->isSourceRowSelected(sr) || (focused && !m_multiSelect);
    const int left = m_showIndicator ? m_indicatorW : 0;
    // Group indent: the colour of the groups the row belongs to.
    const int indentW = contentLeft() - left - (m_levels.isEmpty() ? 0 : kIndent);
    if (indentW > 0)
        p.fillRect(QRect(left - m_hOffset, y, indentW, m_rowH), m_style.groupRow);
    if (!m_levels.isEmpty()) {
        const QRect b(contentLeft() - kIndent - m_hOffset, y, kIndent, m_rowH);
        p.fillRect(b, m_style.content);
        paintExpandButton(p, b, hostFor(sr) != nullptr);
    }
    for (const ColGeom &g : m_geom) {
        const QRect r(colX(g), y + g.top, g.width, g.height);
        // Columns scrolled out on either side are not drawn.
        if (r.right() < left || r.left() > viewport()->width())
            continue;
        paintCell(p, r, row, g.column, highlighted);
    }
    if (focused && !highlighted && m_multiSelect) {
        // The focused row of a multi-select grid: a frame, not a selection.
        p.setPen(QPen(m_style.selection, 1, Qt::DotLine));
        p.drawRect(QRect(contentLeft() - m_hOffset, y, m_totalW - contentLeft(), m_rowH - 1));
    }
    if (focused && hasFocus() && m_focusColumn >= 0) {
        // Empty when the row has just left the screen; then there is no cell to frame.
        const QRect fr = cellRect(row, m_focusColumn);
        if (!fr.isEmpty()) {
            p.setPen(QPen(highlighted ? m_style.selectionText : m_style.text, 1, Qt::DotLine));
            p.drawRect(fr.adjusted(1, 1, -2, -2));
        }
    }
}

// Fills the background, draws the content by editor kind and adds the grid lines. The highlight
// replaces the cell's own colours, and a grid without focus uses the paler selection colour.
void GridView::paintCell(QPainter &p, const QRect &r, int row, int column, bool highlighted)
{
    const GridColumn &c = m_columns->at(column);
    const GridCellStyle own = cellStyle(row, column);
    QColor bg = own.background;
    QColor fg = own.text;
    if (highlighted) {
        bg = hasFocus() ? m_style.selection : m_style.inactiveSelection;
        fg = hasFocus() ? m_style.selectionText : m_style.text;
    }
    p.fillRect(r, bg);
    // Under an open editor only the background and the lines are drawn, otherwise the old text
    // could show beside it.
    if (!(m_editor && row == m_editRow && column == m_editColumn)) {
        const QRect tr = r.adjusted(3, 0, -3, 0);
        switch (c.editorKind) {
        case GridEditorKind::Check: {
            QStyleOptionButton opt;
            opt.rect = checkBoxRect(r);
            opt.state = QStyle::State_Enabled
                | (isCheckedValue(editorOptions(column), m_controller->value(row, column)) ? QStyle::State_On
                                                                                      : QStyle::State_Off);
            // The style may change pen, brush or clip, so the painter is put back afterwards.
            p.save();
            style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, &p, this);
            p.restore();
            break;
        }
        case GridEditorKind::Image: {
            // Values are matched as text and the first item that fits is used. A value without an
            // item leaves the cell blank, and an item without an icon shows its description from
            // the left edge.
            const QString key = m_controller->value(row, column).toString();
            for (const GridImageItem &it : c.imageItems)
                if (it.value.toString() == key) {
                    int tx = tr.left();
                    const QIcon icon = m_images.value(it.imageIndex);
                    if (!icon.isNull()) {
                        icon.paint(&p, QRect(tx, r.center().y() - 8, 16, 16));
                        tx += 19;
                    }
                    p.setPen(fg);
                    p.drawText(QRect(tx, r.top(), tr.right() - tx, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                               it.description);
                    break;
                }
            break;
        }
        case GridEditorKind::Picture: {
            // The bytes are decoded each time the cell is painted. Bytes that make no picture
            // leave the cell blank.
            const QImage img = QImage::fromData(m_controller->value(row, column).toByteArray());
            if (!img.isNull())
                p.drawImage(r.adjusted(1, 1, -1, -1), img.scaled(r.size() - QSize(2, 2), Qt::KeepAspectRatio));
            break;
        }
        default: {
            // The column's own alignment comes first. Without one, numbers and row numbers go to
            // the right and everything else to the left.
            Qt::Alignment a = c.alignment;
            if (!a)
                // A lookup shows its list's text for a numeric key: left, as text.
                a = (isNumericField(m_controller->fieldType(column)) && c.editorKind != GridEditorKind::Lookup)
                        || c.isRowNumber()
                    ? Qt::AlignRight
                    : Qt::AlignLeft;
            // A column may set only left or right; the text is then centred vertically.
            if (!(a & Qt::AlignVertical_Mask))
                a |= Qt::AlignVCenter;
            const QString text = m_controller->displayText(row, column);
            if (c.editorKind == GridEditorKind::Hyperlink && !highlighted) {
                fg = palette().color(QPalette::Link);
                QFont f = p.font();
                f.setUnderline(true);
                p.setFont(f);
            }
            p.setPen(fg);
            p.drawText(tr, int(a) | Qt::TextSingleLine, p.fontMetrics().elidedText(text, Qt::ElideRight, tr.width()));
            // Undoes the underline of a link, which would otherwise carry over to the cells
            // painted next.
            p.setFont(font());
        }
        }
    }
    // The lines take the last pixel column and row inside the cell, so they must follow the
    // background fill.
    p.setPen(m_style.gridLine);
    if (m_style.verticalLines)
        drawGridLine(p, r.topRight(), r.bottomRight());
    if (m_style.horizontalLines)
        drawGridLine(p, r.bottomLeft(), r.bottomRight());
}

// The group row begins at the indent of its level and runs to the right edge of the viewport or
// the end of the columns, whichever is further. It spans all columns, because its text belongs to
// none of them.
void GridView::paintGroupRow(QPainter &p, int row, int y)
{
    const int left = (m_showIndicator ? m_indicatorW : 0);
    const int x0 = left + m_controller->level(row) * kIndent - m_hOffset;
    const QRect r(x0, y, std::max(viewport()->width(), m_totalW - m_hOffset) - x0, m_rowH);
    if (x0 > left)
        p.fillRect(QRect(left, y, x0 - left, m_rowH), m_style.groupRow.lighter(104));
    const bool focused = row == m_controller->focusedRow();
    p.fillRect(r, focused ? (hasFocus() ? m_style.selection : m_style.inactiveSelection) : m_style.groupRow);
    paintExpandButton(p, QRect(x0, y, kIndent, m_rowH), m_controller->isExpanded(row));
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(focused && hasFocus() ? m_style.selectionText : m_style.text);
    p.drawText(QRect(x0 + kIndent + 2, y, r.width() - kIndent - 4, m_lineH), Qt::AlignLeft | Qt::AlignVCenter,
               m_controller->groupText(row));
    p.setFont(font());
    p.setPen(m_style.gridLine.darker(110));
    drawGridLine(p, r.bottomLeft(), r.bottomRight());
}

// The footer of a group starts one level deeper than the group row itself, in line with what the
// group contains. At level 0 that is 18 pixels right of the indicator.
void GridView::paintGroupFooter(QPainter &p, int row, int y)
{
    const int left = (m_showIndicator ? m_indicatorW : 0);
    const int x0 = left + (m_controller->level(row) + 1) * kIndent - m_hOffset;
    p.fillRect(QRect(left, y, viewport()->width() - left, m_rowH), m_style.groupRow.lighter(104));
    p.fillRect(QRect(x0, y, m_totalW - m_hOffset - x0, m_rowH), m_style.footer);
    p.setPen(m_style.text);
    for (const ColGeom &g : m_geom) {
        // The controller supplies the summary text as the data of this row and column; columns
        // without a summary are passed over.
        const QString text = m_controller->data(m_controller->index(row, g.column)).toString();
        if (text.isEmpty())
            continue;
        const QRect r(colX(g), y + g.top, g.width, g.height);
        p.drawText(r.adjusted(3, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter, text);
    }
    p.setPen(m_style.gridLine.darker(110));
    drawGridLine(p, QPoint(x0, y + m_rowH - 1), QPoint(m_totalW - m_hOffset, y + m_rowH - 1));
}

// Draws one header section in the platform style. Bands, column headers, the buttons of the group
// panel and the corner above the indicator all use it, which gives them the same look. The
// background is handed to the style through the palette of the option.
void GridView::paintHeaderCell(QPainter &p, const QRect &r, const QString &text, Qt::Alignment align,
                               GridSortOrder sort, const QColor &bg)
{
    QStyleOptionHeader opt;
    opt.initFrom(this);
    opt.rect = r;
    opt.position = QStyleOptionHeader::Middle;
    opt.palette.setColor(QPalette::Button, bg);
    opt.palette.setColor(QPalette::Window, bg);
    // The style leaves the painter changed; the section gets a clean one.
    p.save();
    style()->drawControl(QStyle::CE_HeaderSection, &opt, &p, this);
    p.restore();
    QRect tr = r.adjusted(3, 0, -2, 0);
    if (sort != GridSortOrder::None) {
        const int cx = tr.right() - 4, cy = r.center().y();
        // Space for the arrow is taken off the text first, so that a long caption is shortened and
        // does not run into it.
        tr.setRight(tr.right() - 12);
        const QPolygon arrow = sort == GridSortOrder::Ascending
            ? QPolygon({QPoint(cx - 4, cy + 2), QPoint(cx + 4, cy + 2), QPoint(cx, cy - 3)})
            : QPolygon({QPoint(cx - 4, cy - 2), QPoint(cx + 4, cy - 2), QPoint(cx, cy + 3)});
        p.setPen(Qt::NoPen);
        p.setBrush(palette().color(QPalette::ButtonText));
        p.drawPolygon(arrow);
        p.setBrush(Qt::NoBrush);
    }
    p.setPen(palette().color(QPalette::ButtonText));
    p.drawText(tr, int(align | Qt::AlignVCenter) | Qt::TextSingleLine,
               p.fontMetrics().elidedText(text, Qt::ElideRight, tr.width()));
}

// Draws the bands and the column headers at the horizontal offset, then the corner above the
// indicator.
void GridView::paintHeader(QPainter &p)
{
    if (!m_showHeader)
        return;
    const int top = m_groupPanelH;
    const int left = m_showIndicator ? m_indicatorW : 0;
    p.save();
    // Keeps headers scrolled to the left out of the corner; the clip ends with restore(), before
    // the corner is drawn.
    p.setClipRect(QRect(left, top, viewport()->width() - left, m_bandH + m_headerH));
    p.fillRect(QRect(0, top, viewport()->width(), m_bandH + m_headerH), m_style.header);
    auto drawHeader = [&](const QRect &r, const QString &text, Qt::Alignment align, GridSortOrder sort,
                          const QColor &bg) { paintHeaderCell(p, r, text, align, sort, bg); };
    if (m_bandH > 0)
        for (const BandGeom &b : m_bandGeom)
            drawHeader(QRect(b.x - m_hOffset, top + b.level * m_lineH, b.width, b.rows * m_lineH),
                       m_columns->band(b.band).caption, Qt::AlignHCenter, GridSortOrder::None, m_style.band);
    const int ctop = top + m_bandH;
    // The position in the sort order is of use only when several columns are sorted. It is counted
    // from 1 on screen, so sortIndex 1 shows as "(2)"; grouped columns carry no number.
    const bool several = m_columns->sortedColumns().size() > 1;
    for (const ColGeom &g : m_geom) {
        const GridColumn &c = m_columns->at(g.column);
        QString text = c.caption.isEmpty() ? c.name : c.caption;
        if (several && c.sortIndex >= 0 && c.groupIndex < 0)
            text += QStringLiteral(" (") + QString::number(c.sortIndex + 1) + QLatin1Char(')');
        drawHeader(QRect(colX(g), ctop + g.top, g.width, g.height), text, Qt::AlignLeft, c.sortOrder, m_style.header);
    }
    p.restore();
    if (m_showIndicator)
        paintHeaderCell(p, QRect(0, top, m_indicatorW, m_bandH + m_headerH), QString(), Qt::AlignLeft,
                        GridSortOrder::None, m_style.header);
}

// Shows the hint while nothing is grouped, otherwise one button for each group with a line joining
// it to the one before.
void GridView::paintGroupPanel(QPainter &p)
{
    if (m_groupPanelH == 0)
        return;
    const QRect r = groupPanelRect();
    p.fillRect(r, m_style.groupPanel);
    const QList<int> grouped = m_columns->groupedColumns();
    if (grouped.isEmpty()) {
        p.setPen(m_style.content);
        p.drawText(r.adjusted(10, 0, -10, 0), Qt::AlignLeft | Qt::AlignVCenter, m_groupPanelText);
        return;
    }
    const QList<QRect> buttons = groupPanelButtons();
    for (int i = 0; i < grouped.size(); ++i) {
        const GridColumn &c = m_columns->at(grouped.at(i));
        paintHeaderCell(p, buttons.at(i), c.caption.isEmpty() ? c.name : c.caption, Qt::AlignLeft,
                        c.sortOrder == GridSortOrder::Descending ? GridSortOrder::Descending : GridSortOrder::Ascending,
                        m_style.header);
        if (i > 0) {
            p.setPen(m_style.text);
            const QRect &prev = buttons.at(i - 1);
            p.drawLine(prev.right(), prev.center().y(), buttons.at(i).left(), prev.center().y());
        }
    }
}

// The hint appears only while no shown column has a filter text and no filter is being typed.
// Otherwise each column shows its own text from the column set.
void GridView::paintFilterRow(QPainter &p)
{
    if (m_filterH == 0)
        return;
    const int top = m_groupPanelH + m_bandH + m_headerH;
    const QRect row(0, top, viewport()->width(), m_filterH);
    p.fillRect(row, m_style.content.darker(103));
    bool any = false;
    for (const ColGeom &g : m_geom)
        any = any || !m_columns->filterRowText(m_columns->at(g.column).name).isEmpty();
    if (!any && !m_filterEdit) {
        p.setPen(m_style.gridLine.darker(160));
        p.drawText(row.adjusted(contentLeft() + 4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, m_filterRowHint);
    } else {
        p.setPen(m_style.text);
        for (const ColGeom &g : m_geom) {
            const QRect r(colX(g), top, g.width, m_filterH);
            p.drawText(r.adjusted(3, 0, -3, 0), Qt::AlignLeft | Qt::AlignVCenter,
                       m_columns->filterRowText(m_columns->at(g.column).name));
            p.setPen(m_style.gridLine);
            p.drawLine(r.topRight(), r.bottomRight());
            p.setPen(m_style.text);
        }
    }
    p.setPen(m_style.gridLine.darker(120));
    p.drawLine(row.bottomLeft(), row.bottomRight());
}

// Draws the footer's summaries, one framed box for each item. The items of a column share its
// footer height evenly: 60 pixels and three items give 20 each, of which the box takes 18.
void GridView::paintFooter(QPainter &p)
{
    if (m_footerH == 0)
        return;
    const QRect area(0, dataBottom(), viewport()->width(), m_footerH);
    p.fillRect(area, m_style.footer);
    p.setPen(m_style.gridLine.darker(130));
    drawGridLine(p, area.topLeft(), area.topRight());
    for (const ColGeom &g : m_geom) {
        const QRect r = footerRect(g.column);
        const QList<int> items = m_controller->footerItemsOfColumn(g.column);
        if (items.isEmpty())
            continue;
        const int lh = r.height() / items.size();
        for (int i = 0; i < items.size(); ++i) {
            const QRect cell(r.left() + 1, r.top() + i * lh + 1, r.width() - 2, lh - 2);
            p.fillRect(cell, m_style.content);
            p.setPen(m_style.gridLine.darker(130));
            p.drawRect(cell.adjusted(0, 0, -1, -1));
            p.setPen(m_style.text);
            p.drawText(cell.adjusted(3, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter,
                       m_controller->footerText(items.at(i)));
        }
    }
}

// ---------------------------------------------------------------- events

void GridView::resizeEvent(QResizeEvent *event)
{
    // A new size changes how many rows fit and how wide the details are, and it may uncover rows
    // that have not been fetched yet.
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
    placeDetails();
    scheduleFetch();
}

// The distances are not used: the offset comes from the bar itself, and the whole viewport is
// painted again.
void GridView::scrollContentsBy(int, int)
{
    m_hOffset = horizontalScrollBar()->value();
    if (m_editor) {
        const QRect r = cellRect(m_editRow, m_editColumn);
        // When its cell leaves the screen, the editor posts its value; otherwise it moves along
        // with the cell.
        if (r.isEmpty())
            postEditor();
        else
            m_editor->setGeometry(r);
    }
    // The line edit would no longer lie over its column. The text typed is already in the column
    // set.
    if (m_filterEdit)
        closeFilterEdit();
    placeDetails();
    scheduleFetch();
    viewport()->update();
}

void GridView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    // The line height, and with it every other height, comes from the font.
    if (event->type() == QEvent::FontChange)
        relayout();
}

bool GridView::viewportEvent(QEvent *event)
{
    // Selection colours and the focus frame depend on the keyboard focus.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        viewport()->update();
    return QAbstractScrollArea::viewportEvent(event);
}

// The controller has built its rows anew. Details of vanished masters go first and the editor
// finds its new row next, because relayout() then places both by the current rows.
void GridView::onRebuilt()
{
    pruneDetails();
    followEditor();
    relayout();
    scheduleFetch();
}

void GridView::pruneDetails()
{
    // Detail grids of masters that are gone go with them.
    if (!m_details.isEmpty()) {
        // Gathers the keys of all data rows once, so each open detail needs only one lookup.
        QSet<QString> keys;
        for (int p = 0; p < m_controller->dataRowCount(); ++p)
            keys.insert(masterKey(m_controller->sourceRowAt(p)));
        for (auto it = m_details.begin(); it != m_details.end();) {
            if (!keys.contains(it.key())) {
                // The box goes before the host that points to it, and it takes the detail grids
                // along.
                delete it.value()->box;
                delete it.value();
                it = m_details.erase(it);
            } else {
                ++it;
            }
        }
    }
}

// Answers a focus change from any source. The editor is posted when another row gets the focus,
// except while a value is just being posted: that may move the row, and a second post must not
// start inside the first.
void GridView::onFocusedRowChanged(int row)
{
    if (m_editor && row != m_editRow && !m_posting)
        postEditor();
    scrollToRow(row);
    scheduleFetch();
    viewport()->update();
    emit focusedRowChanged(row);
}

void GridView::setFocusedRow(int row)
{
    m_controller->setFocusedRow(row);
}

// Does nothing for a column that is not shown or already has the focus.
void GridView::setFocusedColumn(int column)
{
    if (column == m_focusColumn || !geomOf(column))
        return;
    // Posted before the focus leaves the cell. It can cause a new layout, which is why the
    // column's geometry is looked up again afterwards.
    if (m_editor)
        postEditor();
    m_focusColumn = column;
    // Bring it on screen horizontally.
    const ColGeom *g = geomOf(column);
    const int left = contentLeft();
    // Scrolls only as far as needed. A column hidden on the left moves next to the indent; one cut
    // off on the right ends at the edge: at x 450, 100 wide, in a viewport of 400, the offset
    // becomes 150.
    if (g->x - left < m_hOffset)
        horizontalScrollBar()->setValue(g->x - left);
    else if (g->x + g->width - m_hOffset > viewport()->width())
        horizontalScrollBar()->setValue(g->x + g->width - viewport()->width());
    viewport()->update();
    emit focusedColumnChanged(column);
}

// Common path for keys and clicks. The row is clamped, so Up on the first row stays there, and a
// column of -1 keeps the present one. With multi-selection, Shift selects from the anchor to the
// row, no modifier selects the row alone and makes it the anchor, and Ctrl moves the focus without
// touching the selection.
void GridView::moveFocus(int row, int column, Qt::KeyboardModifiers mods)
{
    const int rows = m_controller->visibleRowCount();
    if (rows == 0)
        return;
    row = std::clamp(row, 0, rows - 1);
    if (column >= 0)
        setFocusedColumn(column);
    m_controller->setFocusedRow(row);
    if (m_multiSelect) {
        if (mods & Qt::ShiftModifier) {
            if (m_anchorRow < 0)
                m_anchorRow = row;
            // In the mode that keeps the selection, a range is added to what is already selected.
            if (!m_keepSelectionOnClick)
                m_controller->clearSelection();
            m_controller->selectRange(m_anchorRow, row);
        } else if (!(mods & Qt::ControlModifier) && !m_keepSelectionOnClick) {
            m_controller->clearSelection();
            m_controller->selectRow(row);
            m_anchorRow = row;
        }
    }
    scrollToRow(row);
    viewport()->update();
}

// A plain click sorts ascending and from then on switches between the two directions. Shift keeps
// the other sorted columns, Ctrl takes this one out of the order. Columns without a field and the
// row number column cannot be sorted.
void GridView::clickSort(int column, Qt::KeyboardModifiers mods)
{
    const GridColumn &c = m_columns->at(column);
    if (!c.sortable || c.isRowNumber() || c.fieldName.isEmpty())
        return;
    if (mods & Qt::ControlModifier) {
        m_columns->setSortOrder(column, GridSortOrder::None, true);
        return;
    }
    const bool additive = mods & Qt::ShiftModifier;
    const GridSortOrder next = c.sortOrder == GridSortOrder::Ascending ? GridSortOrder::Descending
                                                                        : GridSortOrder::Ascending;
    m_columns->setSortOrder(column, next, additive);
}

// A press on a header or a panel button is only remembered here; whether it was a click or a drag
// shows on release. Presses on rows act at once.
void GridView::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    if (m_filterEdit)
        closeFilterEdit();
    const HitInfo h = hitTest(event->pos());
    if (event->button() == Qt::RightButton) {
        if (h.area == HitInfo::Cell && h.row >= 0 && h.row != focusedRow()) {
            // A click inside a multi-selection leaves it alone, so that the menu can apply to all
            // selected rows.
            if (!(m_multiSelect && m_controller->isRowSelected(h.row)))
                moveFocus(h.row, h.column >= 0 ? h.column : m_focusColumn, Qt::NoModifier);
        }
        emit gridContextMenuRequested(h, event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    m_pressPos = event->pos();
    m_pressColumn = -1;
    m_pressInPanel = false;
    m_dragging = false;
    switch (h.area) {
    case HitInfo::ColumnHeader:
        if (h.onHeaderEdge) {
            m_resizeColumn = h.column;
            m_resizeStartX = event->pos().x();
            m_resizeStartW = m_columns->at(h.column).width;
        } else {
            m_pressColumn = h.column;
        }
        break;
    case HitInfo::GroupPanel:
        if (h.column >= 0) {
            m_pressColumn = h.column;
            m_pressInPanel = true;
        }
        break;
    case HitInfo::FilterRow:
        if (h.column >= 0)
            startFilterEdit(h.column);
        break;
    case HitInfo::GroupRow:
        // When the value is refused, the click goes no further and the user stays in the editor.
        if (m_editor && !postEditor())
            return;
        m_controller->setFocusedRow(h.row);
        if (h.onExpandButton)
            m_controller->setExpanded(h.row, !m_controller->isExpanded(h.row));
        break;
    case HitInfo::Cell:
    case HitInfo::Preview:
    case HitInfo::Indicator:
    case HitInfo::GroupFooter: {
        if (m_editor && !postEditor())
            return;
        if (h.onExpandButton) {
            const int sr = m_controller->sourceRow(h.row);
            setDetailExpanded(sr, !isDetailExpanded(sr));
            break;
        }
        // Read before the focus moves: the first click on a cell only gives it the focus, a later
        // one opens the editor.
        const bool wasFocusedCell = h.row == focusedRow() && h.column == m_focusColumn;
        // In the mode that keeps the selection, a plain click acts like a Ctrl click and switches
        // the row on or off.
        const bool toggle = m_keepSelectionOnClick && !(event->modifiers() & Qt::ShiftModifier);
        if (m_multiSelect && ((event->modifiers() & Qt::ControlModifier) || toggle)) {
            m_controller->setFocusedRow(h.row);
            m_controller->selectRow(h.row, !m_controller->isRowSelected(h.row));
            m_anchorRow = h.row;
            if (h.column >= 0)
                setFocusedColumn(h.column);
        } else {
            moveFocus(h.row, h.column, event->modifiers() & Qt::ShiftModifier);
        }
        if (h.column >= 0) {
            emit cellClicked(h.row, h.column);
            // A check box changes on a click on its box only; it has no editor.
            if (m_columns->at(h.column).editorKind == GridEditorKind::Check) {
                if (columnEditable(h.row, h.column) && checkBoxRect(cellRect(h.row, h.column)).contains(event->pos()))
                    toggleCheck(h.row, h.column);
            } else if (wasFocusedCell && columnEditable(h.row, h.column)) {
                showEditor();
            }
        }
        break;
    }
    default:
        break;
    }
}

void GridView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_resizeColumn >= 0) {
        // Measured from where the press began, so rounding or limits on the way do not add up: a
        // width of 100 pressed at x 200 is set to 130 at x 230.
        m_columns->setWidth(m_resizeColumn, m_resizeStartW + event->pos().x() - m_resizeStartX);
        return;
    }
    if (m_pressColumn >= 0 && (event->buttons() & Qt::LeftButton)) {
        // Small movements still count as a click; only the platform's drag distance starts a drag.
        if (!m_dragging && (event->pos() - m_pressPos).manhattanLength() >= QApplication::startDragDistance())
            m_dragging = true;
        if (m_dragging) {
            m_dragPos = event->pos();
            viewport()->update();
        }
        return;
    }
    const HitInfo h = hitTest(event->pos());
    viewport()->setCursor(h.area == HitInfo::ColumnHeader && h.onHeaderEdge ? Qt::SplitHCursor : Qt::ArrowCursor);
}

// Ends a resize, a drag or a click, in this order, so that resizing a column never sorts it.
void GridView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_resizeColumn >= 0) {
        m_resizeColumn = -1;
        return;
    }
    if (m_pressColumn >= 0) {
        if (m_dragging)
            finishDrag(event->pos());
        else if (m_pressInPanel) {
            // A grouped column's button turns its groups around.
            const GridColumn &c = m_columns->at(m_pressColumn);
            m_columns->setSortOrder(m_pressColumn, c.sortOrder == GridSortOrder::Descending ? GridSortOrder::Ascending
                                                                                            : GridSortOrder::Descending,
                                    true);
        } else {
            clickSort(m_pressColumn, event->modifiers());
        }
    }
    m_pressColumn = -1;
    m_dragging = false;
    viewport()->update();
}

// The target decides: on the group panel the column is grouped, dragged from the panel to anywhere
// else it is ungrouped, and on another column's header it moves there. A drop anywhere else
// changes nothing.
void GridView::finishDrag(const QPoint &pos)
{
    const int col = m_pressColumn;
    const bool inPanel = m_groupPanelH > 0 && pos.y() >= 0 && pos.y() < m_groupPanelH;
    if (inPanel) {
        if (!m_columns->canGroup(col))
            return;
        const QList<QRect> buttons = groupPanelButtons();
        // The new place is the number of buttons whose middle lies left of the mouse.
        int index = 0;
        for (const QRect &b : buttons)
            if (pos.x() > b.center().x())
                ++index;
        // A button moved to the right has counted itself as well. With A, B and C, dragging A just
        // past the middle of B counts 2, which becomes 1 and gives B, A, C.
        if (m_pressInPanel && m_columns->at(col).groupIndex >= 0 && index > m_columns->at(col).groupIndex)
            --index;
        m_columns->setGroupIndex(col, index);
        return;
    }
    if (m_pressInPanel) {
        // Dragged out of the group panel: no longer grouped.
        m_columns->setGroupIndex(col, -1);
        return;
    }
    const HitInfo h = hitTest(pos);
    if (h.area == HitInfo::ColumnHeader && h.column >= 0 && h.column != col) {
        const GridColumn &target = m_columns->at(h.column);
        const QRect r = headerRect(h.column);
        // On the right half of the target the column goes behind it, on the left half in front.
        int index = target.colIndex + (pos.x() > r.center().x() ? 1 : 0);
        const GridColumn &moving = m_columns->at(col);
        // Taking the column out moves those behind it forward. Dragging column 0 to the right half
        // of column 2 gives 3, which becomes 2.
        if (moving.bandIndex == target.bandIndex && moving.rowIndex == target.rowIndex && moving.colIndex < index)
            --index;
        m_columns->moveColumn(col, target.bandIndex, target.rowIndex, index);
    }
}

void GridView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const HitInfo h = hitTest(event->pos());
    switch (h.area) {
    case HitInfo::ColumnHeader:
        if (h.onHeaderEdge)
            bestFit(h.column);
        break;
    case HitInfo::GroupRow:
        // The button is left out, as the first press of the double click has already switched the
        // group.
        if (!h.onExpandButton)
            m_controller->setExpanded(h.row, !m_controller->isExpanded(h.row));
        break;
    case HitInfo::Cell:
        if (h.column >= 0 && !h.onExpandButton)
            emit cellDoubleClicked(h.row, h.column);
        break;
    default:
        break;
    }
}

// Keys handled here return; the others leave the switch and may open the editor with the typed
// character, continue the search, or go on to the base class.
void GridView::keyPressEvent(QKeyEvent *event)
{
    const int row = focusedRow();
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool keypad = mods & Qt::KeypadModifier;
    const bool isGroup = row >= 0 && m_controller->rowKind(row) == GridDataController::RowKind::Group;
    const QList<int> shown = shownColumns();
    const int ci = shown.indexOf(m_focusColumn);
    switch (event->key()) {
    case Qt::Key_Up: moveFocus(row - 1, -1, mods); return;
    case Qt::Key_Down: moveFocus(row + 1, -1, mods); return;
    case Qt::Key_PageUp: moveFocus(row - visibleRowCapacity(), -1, mods); return;
    case Qt::Key_PageDown: moveFocus(row + visibleRowCapacity(), -1, mods); return;
    case Qt::Key_Home:
        if (ctrl)
            moveFocus(0, -1, mods & ~Qt::ControlModifier);
        else if (!shown.isEmpty())
            setFocusedColumn(shown.first());
        return;
    case Qt::Key_End:
        if (ctrl) {
            // The last record of the data, not of the rows fetched so far.
            m_controller->fetchAll();
            moveFocus(m_controller->visibleRowCount() - 1, -1, mods & ~Qt::ControlModifier);
        }
        else if (!shown.isEmpty())
            setFocusedColumn(shown.last());
        return;
    case Qt::Key_Left:
        // On an expanded group, Left closes it first; only then does the key move between columns.
        // Right opens a collapsed one in the same way.
        if (isGroup && m_controller->isExpanded(row))
            m_controller->setExpanded(row, false);
        else if (ci > 0)
            setFocusedColumn(shown.at(ci - 1));
        return;
    case Qt::Key_Right:
        if (isGroup && !m_controller->isExpanded(row))
            m_controller->setExpanded(row, true);
        else if (ci >= 0 && ci + 1 < shown.size())
            setFocusedColumn(shown.at(ci + 1));
        return;
    case Qt::Key_Tab:
        if (ci >= 0 && ci + 1 < shown.size())
            setFocusedColumn(shown.at(ci + 1));
        return;
    case Qt::Key_Backtab:
        if (ci > 0)
            setFocusedColumn(shown.at(ci - 1));
        return;
    case Qt::Key_Asterisk:
        // Only the star on the keypad expands all groups; collapsing all works the same way with
        // the keypad minus.
        if (ctrl && keypad) {
            m_controller->expandAll();
            return;
        }
        break;
    case Qt::Key_Plus:
        if (isGroup) {
            m_controller->setExpanded(row, true);
            return;
        }
        break;
    case Qt::Key_Minus:
        if (ctrl && keypad) {
            m_controller->collapseAll();
            return;
        }
        if (isGroup) {
            m_controller->setExpanded(row, false);
            return;
        }
        break;
    case Qt::Key_Space:
        if (m_multiSelect && ctrl && row >= 0) {
            m_controller->selectRow(row, !m_controller->isRowSelected(row));
            return;
        }
        if (row >= 0 && m_focusColumn >= 0 && editorOptions(m_focusColumn).editorKind == GridEditorKind::Check
            && columnEditable(row, m_focusColumn)) {
            toggleCheck(row, m_focusColumn);
            return;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (isGroup) {
            m_controller->setExpanded(row, !m_controller->isExpanded(row));
            return;
        }
        // Where no editor can open, Enter is passed on to the base class.
        if (showEditor())
            return;
        break;
    case Qt::Key_F2:
        showEditor();
        return;
    case Qt::Key_A:
        if (ctrl && m_multiSelect) {
            m_controller->selectAll();
            return;
        }
        break;
    case Qt::Key_C:
        if (ctrl) {
            // Ctrl+C copies the focused cell, while Ctrl+Insert copies whole rows.
            copyFocusedCellToClipboard();
            return;
        }
        break;
    case Qt::Key_Insert:
        if (ctrl) {
            copySelectionToClipboard();
            return;
        }
        break;
    default:
        break;
    }
    const QString text = event->text();
    // A printable key replaces the cell's text when the cell can be edited. Check boxes are left
    // out, as they have no editor, and the key then goes to the search.
    if (!text.isEmpty() && text.at(0).isPrint() && !ctrl) {
        if (row >= 0 && m_focusColumn >= 0 && columnEditable(row, m_focusColumn)
            && m_columns->at(m_focusColumn).editorKind != GridEditorKind::Check && showEditor()) {
            // The key that opened the editor is its first character.
            if (auto *le = qobject_cast<QLineEdit *>(m_editor.data())) {
                le->setText(text);
            } else if (auto *be = qobject_cast<GridButtonEdit *>(m_editor.data())) {
                // A button editor with a fixed text opens too, but the key does not overwrite it.
                if (!be->lineEdit()->isReadOnly())
                    be->lineEdit()->setText(text);
            }
            return;
        }
        if (m_incSearch && incrementalSearch(text))
            return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

// Jumps to the next record whose text in the focused column begins with what was typed. It starts
// at the focused row and wraps around: with 10 rows and the focus on 8, it tries 8, 9 and then 0
// to 7. Only rows fetched so far are searched.
bool GridView::incrementalSearch(const QString &text)
{
    if (m_focusColumn < 0)
        return false;
    // After a pause of more than 1.5 seconds a new search word begins.
    if (!m_searchClock.isValid() || m_searchClock.elapsed() > 1500)
        m_search.clear();
    m_searchClock.restart();
    m_search += text;
    const int rows = m_controller->visibleRowCount();
    const int start = std::max(0, focusedRow());
    for (int k = 0; k < rows; ++k) {
        const int r = (start + k) % rows;
        if (m_controller->rowKind(r) != GridDataController::RowKind::Data)
            continue;
        if (m_controller->displayText(r, m_focusColumn).startsWith(m_search, Qt::CaseInsensitive)) {
            moveFocus(r, -1, Qt::NoModifier);
            return true;
        }
    }
    // A key that leads to no match is taken back, so the text found so far can be continued with
    // another letter.
    m_search.chop(text.size());
    return false;
}

// ---------------------------------------------------------------- editing

GridEditorOptions GridView::editorOptions(int column) const
{
    // Collects what an editor needs to know about a column. The same options serve painting a
    // check box, toggling it and copying a cell, so all of them read the value alike.
    GridEditorOptions s;
    const GridColumn &c = m_columns->at(column);
    s.type = m_controller->fieldType(column);
    s.editorKind = gridEditorKindFor(c.editorKind, s.type);
    s.pickItems = c.pickItems;
    s.imageItems = c.imageItems;
    s.lookup = c.lookup;
    s.images = m_images;
    s.maxLength = c.maxLength;
    // A length of 0 means the column sets none; the field size declared by the model is then the
    // limit.
    if (s.maxLength == 0 && model() && m_controller->sourceColumn(column) >= 0)
        s.maxLength = model()->headerData(m_controller->sourceColumn(column), Qt::Horizontal, DataRole::FieldSize).toInt();
    s.buttonCount = c.buttonCount;
    s.checkedValue = c.checkedValue;
    s.uncheckedValue = c.uncheckedValue;
    s.readOnly = c.readOnly;
    s.password = c.password;
    // A time column shown without seconds is edited without them.
    s.seconds = c.displayFormat.isEmpty() || c.displayFormat.contains(QLatin1Char('s'), Qt::CaseInsensitive);
    return s;
}

// Decides whether a cell can be edited: the grid must allow it, the row must be a record and the
// model must mark the cell as editable. Row numbers are never editable.
bool GridView::columnEditable(int row, int column) const
{
    if (!m_editable || row < 0 || column < 0)
        return false;
    if (m_controller->rowKind(row) != GridDataController::RowKind::Data)
        return false;
    const GridColumn &c = m_columns->at(column);
    if (c.isRowNumber())
        return false;
    // A button column of a read-only field still opens: its buttons choose.
    if (c.editorKind == GridEditorKind::Button)
        return m_controller->sourceColumn(column) >= 0;
    return m_controller->flags(m_controller->index(row, column)) & Qt::ItemIsEditable;
}

// Painting and the click test both use this 14 pixel square, so the box reacts exactly where it is
// seen.
QRect GridView::checkBoxRect(const QRect &cell)
{
    return QRect(cell.center().x() - 7, cell.center().y() - 7, 14, 14);
}

// Writes straight to the controller, since a check box is changed without an editor.
void GridView::toggleCheck(int row, int column)
{
    const GridEditorOptions opts = editorOptions(column);
    m_controller->setValue(row, column, toggledCheckValue(opts, m_controller->value(row, column)));
}

// Opens an editor over the focused cell. True means that an editor is open, also when it was open
// before; false means that the cell cannot be edited or is not on screen.
bool GridView::showEditor()
{
    if (m_editor)
        return true;
    const int row = focusedRow();
    const int column = m_focusColumn;
    if (!columnEditable(row, column))
        return false;
    GridEditorOptions opts = editorOptions(column);
    // A check box has no editor: keys that open one, and Tab or Enter
    // arriving from another cell, leave its value alone.
    if (opts.editorKind == GridEditorKind::Check)
        return false;
    // An editor needs a cell on screen, and cellRect() is empty for any other.
    scrollToRow(row);
    const QRect r = cellRect(row, column);
    if (r.isEmpty())
        return false;
    if (m_controller->columns()->at(column).readOnly
        || !(m_controller->flags(m_controller->index(row, column)) & Qt::ItemIsEditable))
        opts.readOnly = true;
    QWidget *w = createGridEditor(opts, viewport());
    if (!w)
        return false;
    setGridEditorValue(w, opts, m_controller->value(row, column));
    m_editOptions = opts;
    m_editRow = row;
    // The source row is remembered as well, because the visible number may change while the editor
    // is open.
    m_editSource = m_controller->sourceRow(row);
    m_editColumn = column;
    m_editor = w;
    // Long text gets three more lines of room below its cell.
    w->setGeometry(opts.editorKind == GridEditorKind::Memo ? r.adjusted(0, 0, 0, 3 * m_lineH) : r);
    w->installEventFilter(this);
    if (auto *be = qobject_cast<GridButtonEdit *>(w)) {
        // In a button editor the inner line edit has the keyboard focus, so it needs the filter
        // for Enter, Tab and Escape too.
        be->lineEdit()->installEventFilter(this);
        connect(be, &GridButtonEdit::buttonClicked, this, [this, row, column](int b) {
            emit editButtonClicked(row, column, b);
        });
    }
    w->show();
    w->setFocus(Qt::OtherFocusReason);
    viewport()->update();
    emit editorShown(row, column);
    return true;
}

// Writes the value and closes the editor. True means that no editor is left open. False means that
// the text could not be read as a value or the controller refused it; the editor then stays open
// with the text, and editValueRejected() has been emitted. Callers go on only after true.
bool GridView::postEditor()
{
    if (!m_editor)
        return true;
    // An editor left alone, or given the value it had, writes nothing.
    if (!m_editOptions.readOnly && gridEditorChanged(m_editor)) {
        const int row = m_editRow, column = m_editColumn;
        bool ok = true;
        const QVariant value = gridEditorValue(m_editor, m_editOptions, &ok);
        if (!ok) {
            emit editValueRejected(row, column);
            return false;
        }
        // A value that was changed and changed back is equal to the stored one and is not written.
        if (!gridValuesEqual(value, m_controller->value(row, column), m_editOptions.type)) {
            // The row may move while it takes the value; the editor stays with it.
            m_posting = true;
            const bool taken = m_controller->setValue(row, column, value);
            m_posting = false;
            if (!taken) {
                emit editValueRejected(row, column);
                return false;
            }
            // Something that reacts to the new value may already have closed the editor.
            if (!m_editor)
                return true;
        }
    }
    closeEditor();
    return true;
}

void GridView::cancelEditor()
{
    closeEditor();
}

void GridView::closeEditor()
{
    if (!m_editor)
        return;
    QWidget *w = m_editor;
    // Cleared before the widget is hidden: hiding it and moving the focus set off focus events,
    // which would otherwise find an editor and post it.
    m_editor = nullptr;
    m_editRow = m_editColumn = m_editSource = -1;
    w->removeEventFilter(this);
    w->hide();
    // This can be called from the editor's own key event, so the widget must outlive the call.
    w->deleteLater();
    setFocus(Qt::OtherFocusReason);
    viewport()->update();
    emit editorHidden();
}

void GridView::followEditor()
{
    // Rows came or went: the editor stays on its record, or closes with it.
    if (!m_editor || m_posting)
        return;
    // Finds the present visible row of the record that was being edited; a negative result means
    // that it is no longer shown.
    m_editRow = m_controller->visibleRowOfSource(m_editSource);
    if (m_editRow < 0 || m_editSource < 0) {
        cancelEditor();
        return;
    }
    const QRect r = cellRect(m_editRow, m_editColumn);
    if (r.isEmpty())
        cancelEditor();
    else
        m_editor->setGeometry(m_editOptions.editorKind == GridEditorKind::Memo ? r.adjusted(0, 0, 0, 3 * m_lineH) : r);
}

// Asks for more rows when the view comes near the end of those fetched. Many calls may come in a
// row while scrolling or resizing; the pending flag turns them into one fetch.
void GridView::scheduleFetch()
{
    // Not from inside the controller's own signals: queued.
    if (m_fetchPending || !m_controller->canFetchMore())
        return;
    m_fetchPending = true;
    QMetaObject::invokeMethod(this, [this] {
        m_fetchPending = false;
        // Reads about a screen ahead: with first row 100 and room for 20, more is fetched as long
        // as there are no more than 140 rows. The focused row counts as well, with one screen
        // below it.
        const int shownTo = firstVisibleRow() + 2 * visibleRowCapacity();
        if (std::max(shownTo, focusedRow() + visibleRowCapacity()) >= m_controller->visibleRowCount())
            m_controller->fetchMore();
    }, Qt::QueuedConnection);
}

// Looks for the next column, to the right for 1 and to the left for -1, that has a tab stop and
// can be edited in the focused row; -1 when there is none. The column it starts from is not
// considered.
int GridView::nextEditableColumn(int from, int step) const
{
    const QList<int> shown = shownColumns();
    int i = shown.indexOf(from);
    for (i += step; i >= 0 && i < shown.size(); i += step)
        if (m_columns->at(shown.at(i)).tabStop && columnEditable(focusedRow(), shown.at(i)))
            return shown.at(i);
    return -1;
}

// Sees the keys and focus changes of the filter line and of the cell editor before they do. True
// swallows a key, false lets the widget have it.
bool GridView::eventFilter(QObject *watched, QEvent *event)
{
    if (m_filterEdit && watched == m_filterEdit) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Escape and Enter do the same here, since the filter already took each change as it
            // was typed.
            if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
                closeFilterEdit();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // Queued, so that the line edit is not taken down in the middle of its own focus
            // event.
            QMetaObject::invokeMethod(this, [this] { closeFilterEdit(); }, Qt::QueuedConnection);
        }
        return false;
    }
    if (!m_editor || (watched != m_editor.data() && !m_editor->isAncestorOf(qobject_cast<QWidget *>(watched))))
        return QAbstractScrollArea::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        const bool lineEditor = qobject_cast<QLineEdit *>(watched) != nullptr;
        switch (ke->key()) {
        case Qt::Key_Escape:
            cancelEditor();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // In long text a plain Enter starts a new line; Ctrl+Enter posts.
            if (m_editOptions.editorKind == GridEditorKind::Memo && !(ke->modifiers() & Qt::ControlModifier))
                return false;
            // Goes on only when the value was accepted: to the next editable column or, after the
            // last, to the first editable one of the row below.
            if (postEditor() && m_enterNextCell) {
                const int next = nextEditableColumn(m_focusColumn, 1);
                if (next >= 0) {
                    setFocusedColumn(next);
                    showEditor();
                } else {
                    const QList<int> shown = shownColumns();
                    moveFocus(focusedRow() + 1, -1, Qt::NoModifier);
                    for (int c : shown)
                        if (m_columns->at(c).tabStop && columnEditable(focusedRow(), c)) {
                            setFocusedColumn(c);
                            break;
                        }
                    showEditor();
                }
            }
            return true;
        case Qt::Key_Tab:
        case Qt::Key_Backtab: {
            // Looked up before posting, while the row being edited still has the focus. When no
            // column is left in that direction, the key only posts.
            const int next = nextEditableColumn(m_focusColumn, ke->key() == Qt::Key_Tab ? 1 : -1);
            if (postEditor() && next >= 0) {
                setFocusedColumn(next);
                showEditor();
            }
            return true;
        }
        case Qt::Key_Up:
        case Qt::Key_Down:
            // In a single line Up and Down post and change the row. Other editors keep these keys
            // for themselves.
            if (lineEditor && postEditor()) {
                moveFocus(focusedRow() + (ke->key() == Qt::Key_Up ? -1 : 1), -1, Qt::NoModifier);
                return true;
            }
            return false;
        default:
            return false;
        }
    }
    if (event->type() == QEvent::FocusOut) {
        auto *fe = static_cast<QFocusEvent *>(event);
        // A popup such as a context menu takes the focus only for a while, and the editor waits
        // for it.
        if (fe->reason() != Qt::PopupFocusReason) {
            // Queued because the new focus widget is known only after this event. The editor is
            // posted when the focus went elsewhere in the same window or nowhere; a part of the
            // editor or another window, such as a chooser dialog, leaves it open.
            QMetaObject::invokeMethod(this, [this] {
                QWidget *f = QApplication::focusWidget();
                if (m_editor && f != m_editor && !m_editor->isAncestorOf(f) && !(f && f->window() != window()))
                    postEditor();
            }, Qt::QueuedConnection);
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

// Puts a line edit over the column's filter cell. Each change of its text goes to the column set
// at once, so there is nothing left to post when it closes.
void GridView::startFilterEdit(int column)
{
    closeFilterEdit();
    const GridColumn &c = m_columns->at(column);
    if (!c.filterable || c.fieldName.isEmpty() || c.isRowNumber())
        return;
    auto *le = new QLineEdit(viewport());
    le->setFrame(false);
    le->setText(m_columns->filterRowText(c.name));
    le->setGeometry(filterCellRect(column));
    // The column is remembered by name, as its index could change while the line edit is open.
    const QString name = c.name;
    connect(le, &QLineEdit::textChanged, this, [this, name](const QString &text) {
        m_columns->setFilterRowText(name, text);
    });
    le->installEventFilter(this);
    m_filterEdit = le;
    m_filterColumn = column;
    le->show();
    le->setFocus();
    viewport()->update();
}

void GridView::closeFilterEdit()
{
    if (!m_filterEdit)
        return;
    QLineEdit *le = m_filterEdit;
    // Cleared first and deleted later for the same reason as in closeEditor(): hiding the line
    // edit sends it a focus event.
    m_filterEdit = nullptr;
    m_filterColumn = -1;
    le->removeEventFilter(this);
    le->hide();
    le->deleteLater();
    viewport()->update();
}

// ---------------------------------------------------------------- customising

QWidget *GridView::columnChooser() const { return m_chooser; }

bool GridView::isColumnChooserVisible() const { return m_chooser && m_chooser->isVisible(); }

// The window is created on first use and then only hidden and shown again. While it exists,
// relayout() keeps its list in step with the columns.
void GridView::showColumnChooser(bool show)
{
    if (!show) {
        if (m_chooser)
            m_chooser->hide();
        return;
    }
    if (!m_chooser) {
        m_chooser = new QDialog(this, Qt::Tool);
        m_chooser->setWindowTitle(QStringLiteral("Настройка колонок"));
        auto *lay = new QVBoxLayout(m_chooser);
        m_chooserList = new QListWidget(m_chooser);
        lay->addWidget(m_chooserList);
        // Each item carries its column index, so a check mark can be applied without looking up
        // the caption.
        connect(m_chooserList, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
            const int c = item->data(Qt::UserRole).toInt();
            if (c >= 0 && c < m_columns->count())
                m_columns->setVisible(c, item->checkState() == Qt::Checked);
        });
        connect(m_chooser, &QDialog::finished, this, [this] { emit columnChooserVisibilityChanged(false); });
        m_chooser->resize(220, 300);
        relayout(); // fills the list
    }
    m_chooser->show();
    m_chooser->raise();
    emit columnChooserVisibilityChanged(true);
}

// Sets the width that the caption, the texts on screen and the footer need. The added pixels cover
// the margins and, in the header, the sort arrow. Records scrolled out of view are not considered,
// so the result can differ after scrolling.
void GridView::bestFit(int column)
{
    if (column < 0 || column >= m_columns->count())
        return;
    // Only the rows on screen are measured: a long list is never walked.
    const QFontMetrics fm(font());
    const GridColumn &c = m_columns->at(column);
    int w = fm.horizontalAdvance(c.caption.isEmpty() ? c.name : c.caption) + 28;
    int y = dataTop();
    for (int r = firstVisibleRow(); r < m_controller->visibleRowCount() && y < dataBottom(); ++r) {
        if (m_controller->rowKind(r) == GridDataController::RowKind::Data)
            w = std::max(w, fm.horizontalAdvance(m_controller->displayText(r, column)) + 10);
        y += rowHeightAt(r);
    }
    for (int item : m_controller->footerItemsOfColumn(column))
        w = std::max(w, fm.horizontalAdvance(m_controller->footerText(item)) + 12);
    m_columns->setWidth(column, w);
}

void GridView::bestFitAll()
{
    m_columns->beginUpdate();
    // shownColumns() returns a copy, so the loop is not disturbed when a new width changes the
    // layout.
    for (int c : shownColumns())
        bestFit(c);
    m_columns->endUpdate();
}

void GridView::copyFocusedCellToClipboard()
{
    if (focusedRow() < 0 || m_focusColumn < 0)
        return;
    QApplication::clipboard()->setText(
        gridEditText(editorOptions(m_focusColumn), m_controller->value(focusedRow(), m_focusColumn),
                     m_controller->displayText(focusedRow(), m_focusColumn)));
}

// Copies the selected records as lines with tabs between the cells. They follow the controller's
// row order, not the order of selecting. Without a selection the focused record is copied, and
// columns that are not shown are left out.
void GridView::copySelectionToClipboard()
{
    QList<int> rows;
    for (int p = 0; p < m_controller->dataRowCount(); ++p)
        if (m_controller->isSourceRowSelected(m_controller->sourceRowAt(p)))
            rows << m_controller->sourceRowAt(p);
    if (rows.isEmpty() && m_controller->focusedSourceRow() >= 0)
        rows << m_controller->focusedSourceRow();
    QStringList lines;
    const QList<int> cols = shownColumns();
    for (int sr : rows) {
        QStringList cells;
        for (int c : cols)
            cells << m_controller->sourceDisplayText(sr, c);
        lines << textRow(cells, QStringLiteral("\t"));
    }
    QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
}

// ---------------------------------------------------------------- detail levels

int GridView::addDetailLevel(const DetailLevel &level)
{
    // The first level adds the strip for the expand buttons, which moves all columns to the right,
    // so the layout is computed again. The result is the index that the caption methods expect.
    m_levels.append(level);
    relayout();
    return m_levels.size() - 1;
}

QString GridView::detailLevelCaption(int level) const
{
    return level >= 0 && level < m_levels.size() ? m_levels.at(level).caption : QString();
}

// Tabs of details that are already open are renamed as well. Tab and level have the same index.
void GridView::setDetailLevelCaption(int level, const QString &caption)
{
    if (level < 0 || level >= m_levels.size())
        return;
    m_levels[level].caption = caption;
    for (DetailHost *h : std::as_const(m_details))
        if (h->tabs && level < h->tabs->count())
            h->tabs->setTabText(level, caption);
}

// Only stored here: details that are open keep the tabs they were built with, and the next one
// opened uses the new settings.
void GridView::setDetailTabs(DetailTabs position, bool tabsForEmptyDetails)
{
    m_detailTabs = position;
    m_tabsForEmptyDetails = tabsForEmptyDetails;
}

// Text that identifies a master record in m_details even after sorting or filtering. It is read
// from the master key field of the first level. When the source has no such field, the row number
// is used, as in "#12".
QString GridView::masterKey(int sourceRow) const
{
    if (m_levels.isEmpty() || !model())
        return QString();
    const int kc = m_controller->sourceColumnOfField(m_levels.first().masterKeyField);
    if (kc < 0)
        return QStringLiteral("#") + QString::number(sourceRow);
    return GridDataController::keyText(model()->data(model()->index(sourceRow, kc), Qt::EditRole));
}

// Leaves early when no detail is open, which spares reading the key from the model for each row
// painted.
GridView::DetailHost *GridView::hostFor(int sourceRow) const
{
    if (m_details.isEmpty() || sourceRow < 0)
        return nullptr;
    return m_details.value(masterKey(sourceRow), nullptr);
}

bool GridView::isDetailExpanded(int sourceRow) const { return hostFor(sourceRow) != nullptr; }

GridView *GridView::detailView(int sourceRow, int level) const
{
    DetailHost *h = hostFor(sourceRow);
    return h ? h->views.value(level) : nullptr;
}

// Opening builds a box with one grid for each level; closing deletes it, so a focus or scroll
// position inside it is lost. Asking for the state the row already has changes nothing.
void GridView::setDetailExpanded(int sourceRow, bool expanded)
{
    if (m_levels.isEmpty() || sourceRow < 0 || !model())
        return;
    const QString key = masterKey(sourceRow);
    DetailHost *h = m_details.value(key, nullptr);
    if (!expanded) {
        if (h) {
            m_details.remove(key);
            delete h->box;
            delete h;
        }
    } else if (!h) {
        h = new DetailHost;
        h->key = key;
        h->box = new QWidget(viewport());
        QBoxLayout *lay = m_detailTabs == DetailTabs::Left ? static_cast<QBoxLayout *>(new QHBoxLayout(h->box))
                                                             : static_cast<QBoxLayout *>(new QVBoxLayout(h->box));
        lay->setContentsMargins(2, 2, 2, 2);
        lay->setSpacing(0);
        if (m_detailTabs != DetailTabs::None) {
            h->tabs = new QTabBar(h->box);
            h->tabs->setShape(m_detailTabs == DetailTabs::Left ? QTabBar::RoundedWest : QTabBar::RoundedNorth);
            h->tabs->setExpanding(false);
            lay->addWidget(h->tabs, 0, m_detailTabs == DetailTabs::Left ? Qt::AlignTop : Qt::AlignLeft);
        }
        h->stack = new QStackedWidget(h->box);
        lay->addWidget(h->stack, 1);
        // Views, stack pages and tabs are added in the order of the levels, so one index fits all
        // three.
        for (const DetailLevel &level : std::as_const(m_levels)) {
            auto *v = new GridView(h->stack);
            if (level.columns) {
                // The level brings its own column set, and the one made in the constructor is
                // disconnected and removed. The set is the same for all open details of this
                // level, so a width changed in one changes in the others.
                v->m_controller->setColumns(level.columns);
                disconnect(v->m_columns, nullptr, v, nullptr);
                v->m_columns->deleteLater();
                v->m_columns = level.columns;
                connect(v->m_columns, &GridColumnSet::appearanceChanged, v, &GridView::relayout);
            }
            QAbstractItemModel *dm = level.model;
            int dc = -1;
            if (dm) {
                for (int c = 0; c < dm->columnCount(); ++c) {
                    QVariant hd = dm->headerData(c, Qt::Horizontal, DataRole::FieldName);
                    if (!hd.isValid())
                        hd = dm->headerData(c, Qt::Horizontal, Qt::DisplayRole);
                    if (hd.toString().compare(level.detailKeyField, Qt::CaseInsensitive) == 0)
                        dc = c;
                }
            }
            const int mk = m_controller->sourceColumnOfField(level.masterKeyField);
            // The master's key as text, the form in which the filter below compares it.
            const QString value = mk >= 0 ? GridDataController::keyText(model()->data(model()->index(sourceRow, mk), Qt::EditRole))
                                          : QString();
            // Limits the detail grid to the rows of its master: for key 7, the rows whose detail
            // key field reads 7. A model without that field shows no rows. The filter is set
            // before the model, so that the first load is already limited.
            v->m_controller->setRowFilter([dm, dc, value](int r) {
                return dm && dc >= 0 && GridDataController::keyText(dm->data(dm->index(r, dc), Qt::EditRole)) == value;
            });
            v->setModel(dm);
            h->stack->addWidget(v);
            h->views << v;
            if (h->tabs) {
                const int t = h->tabs->addTab(level.caption);
                // The tab of an empty level is hidden and not left out, because the index of the
                // tabs after it must still match their pages.
                if (!m_tabsForEmptyDetails && v->controller()->dataRowCount() == 0)
                    h->tabs->setTabVisible(t, false);
            }
        }
        if (h->tabs)
            connect(h->tabs, &QTabBar::currentChanged, h->stack, &QStackedWidget::setCurrentIndex);
        m_details.insert(key, h);
    }
    // An open detail makes its row taller, so the scroll range, the boxes and the picture all have
    // to follow.
    updateScrollBars();
    placeDetails();
    viewport()->update();
}

// Puts the boxes of the masters on screen below their record and preview and hides all others. It
// walks the rows with the same heights as the painting and has to run after each change of scroll
// position, size or rows, because the boxes are real widgets that do not move on their own.
void GridView::placeDetails()
{
    if (m_details.isEmpty())
        return;
    QSet<DetailHost *> shown;
    int y = dataTop();
    for (int r = firstVisibleRow(); r < m_controller->visibleRowCount() && y < dataBottom(); ++r) {
        const int sr = m_controller->sourceRow(r);
        if (DetailHost *h = sr >= 0 ? hostFor(sr) : nullptr) {
            const int x = contentLeft() - m_hOffset;
            // At least 100 pixels wide, even when the columns begin near the right edge. The box
            // is two pixels lower than the space rowHeightAt() sets aside for it.
            h->box->setGeometry(x, y + m_rowH + previewHeight(r), std::max(100, viewport()->width() - x - 2),
                                m_detailH - 2);
            h->box->show();
            shown.insert(h);
        }
        y += rowHeightAt(r);
    }
    for (DetailHost *h : std::as_const(m_details))
        if (!shown.contains(h))
            h->box->hide();
}
