/*
 * Builds the grid's popup menus once, then opens the one that fits the place hit and points it at
 * the grid column found there. The manager hit-tests a viewport point, picks the header, footer or
 * group panel menu and calls PopupForColumn, which stores the grid and column, lets UpdateItems
 * set checks and enabled states, and shows the menu. Choosing an item runs a handler that reads
 * the stored grid and column and edits the grid's GridColumnSet or calls the grid itself. Because
 * the menus are shared by the grids, the stored target and the footer menu's mode must be set
 * before each popup.
 */
#include "dx_grid_menus.h"
#include "veltra_error.h"
#include <QActionGroup>
#include <QCursor>
#include <QMenu>

namespace {
// Holds the instance made by AccessInstance(1). The manager's destructor clears it, so it does not
// outlive the object it points to.
TdxDBGridPopupMenuManager *g_instance = nullptr;

// An explicit horizontal alignment wins; otherwise numeric fields and the row number column count
// as right-aligned and the rest as left-aligned. The vertical bits are masked off, so AlignRight |
// AlignVCenter comes back as plain AlignRight and UpdateItems can compare with ==.
Qt::Alignment effectiveAlignment(const GridView *grid, int column)
{
    const GridColumn &c = grid->columns()->at(column);
    if (c.alignment & Qt::AlignHorizontal_Mask)
        return c.alignment & Qt::AlignHorizontal_Mask;
    return isNumericField(grid->controller()->fieldType(column)) || c.isRowNumber() ? Qt::AlignRight : Qt::AlignLeft;
}
} // namespace

// ---------------------------------------------------------------- base

TdxCustomDBGridPopupMenu::TdxCustomDBGridPopupMenu() : m_menu(std::make_unique<QMenu>()) {}

// Defined here because the header only forward-declares QMenu, and the unique_ptr needs the
// complete type to delete it.
TdxCustomDBGridPopupMenu::~TdxCustomDBGridPopupMenu() = default;

// Does nothing by default; the group panel menu relies on this, as its one item has no state to
// refresh.
void TdxCustomDBGridPopupMenu::UpdateItems() {}

// The target must be stored before UpdateItems, which reads it. QMenu::popup returns at once, so
// handlers run later and see whatever m_grid and m_column hold then. m_grid is a QPointer and
// turns null if the grid is destroyed meanwhile, which is why the handlers test it.
void TdxCustomDBGridPopupMenu::PopupForColumn(GridView *grid, int column, int x, int y)
{
    m_grid = grid;
    m_column = column;
    UpdateItems();
    m_menu->popup(QPoint(x, y));
}

// The caption "-" makes a separator instead of an item. The handler is copied into the connection
// together with its tag, so one function can serve several items; a null handler leaves the action
// unconnected. The parent menu owns the action.
QAction *TdxCustomDBGridPopupMenu::AddItem(QMenu *parent, const QString &caption, int tag, Handler handler)
{
    QAction *a = caption == QLatin1String("-") ? parent->addSeparator() : parent->addAction(caption);
    a->setData(tag);
    if (handler)
        connect(a, &QAction::triggered, this, [handler, tag] { handler(tag); });
    return a;
}

QAction *TdxCustomDBGridPopupMenu::AddMenuItem(const QString &caption, int tag, Handler handler)
{
    return AddItem(m_menu.get(), caption, tag, std::move(handler));
}

void TdxCustomDBGridPopupMenu::PopupAtCursor(GridView *grid, int column)
{
    const QPoint p = QCursor::pos();
    PopupForColumn(grid, column, p.x(), p.y());
}

// ---------------------------------------------------------------- header menu

TdxDBGridHeaderPopupMenu::TdxDBGridHeaderPopupMenu() { CreateItems(); }

// Runs from the constructor, after the base has created m_menu. The handlers capture only this and
// look up the grid and column when triggered, so the items are built once and serve whichever
// column the menu was last opened for.
void TdxDBGridHeaderPopupMenu::CreateItems()
{
    auto sort = [this](int tag) {
        if (!m_grid || m_column < 0)
            return;
        GridColumnSet *set = m_grid->columns();
        set->beginUpdate();
        // Closes the update on scope exit, even if setSortOrder throws. Without it the column set
        // would stay in batch mode and hold back its signals.
        struct End
        {
            GridColumnSet *s;
            ~End() { s->endUpdate(); }
        } end{set};
        // Every ungrouped column loses its sort; grouped ones keep theirs.
        set->setSortOrder(m_column, GridSortOrder(tag), false);
    };
    // The tag is cast straight to GridSortOrder, so 1 and 2 have to stay the enum's values for
    // ascending and descending.
    m_sortAsc = AddMenuItem(QStringLiteral("Сортировка по возрастанию"), 1, sort);
    m_sortDesc = AddMenuItem(QStringLiteral("Сортировка по убыванию"), 2, sort);
    m_sortAsc->setCheckable(true);
    m_sortDesc->setCheckable(true);
    AddMenuItem(QStringLiteral("-"), -1, nullptr);
    // The current number of grouped columns is the next free level: with two grouped columns the
    // new one gets index 2 and becomes the innermost group.
    m_group = AddMenuItem(QStringLiteral("Группировать по этой колонке"), -1, [this](int) {
        if (m_grid && m_column >= 0)
            m_grid->columns()->setGroupIndex(m_column, m_grid->columns()->groupedColumns().size());
    });
    AddMenuItem(QStringLiteral("Скрыть колонку"), -1, [this](int) {
        if (m_grid && m_column >= 0)
            m_grid->columns()->setVisible(m_column, false);
    });
    // Toggles by the grid's real chooser state, not by the action's check mark; UpdateItems sets
    // the mark again at the next popup.
    m_chooser = AddMenuItem(QStringLiteral("Настройка колонок..."), -1, [this](int) {
        if (m_grid)
            m_grid->showColumnChooser(!m_grid->isColumnChooserVisible());
    });
    m_chooser->setCheckable(true);
    AddMenuItem(QStringLiteral("-"), -1, nullptr);
    QMenu *align = m_menu->addMenu(QStringLiteral("Выравнивание"));
    auto setAlign = [this](int tag) {
        if (!m_grid || m_column < 0)
            return;
        // Indexed by the item's tag, so the order here must match the tags 0, 1 and 2 given to
        // m_align below.
        static const Qt::Alignment byTag[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
        m_grid->columns()->setAlignment(m_column, byTag[tag] | Qt::AlignVCenter);
    };
    m_align[0] = AddItem(align, QStringLiteral("по левому краю"), 0, setAlign);
    m_align[1] = AddItem(align, QStringLiteral("по правому краю"), 1, setAlign);
    m_align[2] = AddItem(align, QStringLiteral("по центру"), 2, setAlign);
    for (QAction *a : m_align)
        a->setCheckable(true);
    AddMenuItem(QStringLiteral("Автоподбор ширины"), -1, [this](int) {
        if (m_grid && m_column >= 0)
            m_grid->bestFit(m_column);
    });
    AddMenuItem(QStringLiteral("-"), -1, nullptr);
    AddMenuItem(QStringLiteral("Автоподбор ширины (все колонки)"), -1, [this](int) {
        if (m_grid)
            m_grid->bestFitAll();
    });
}

// Check marks are recomputed from the column at each popup, since triggering a checkable action
// flips its mark whether or not the column changed. The alignment marks show the effective
// alignment, so a numeric column with no horizontal alignment of its own has the right-aligned
// item checked.
void TdxDBGridHeaderPopupMenu::UpdateItems()
{
    if (!m_grid || m_column < 0)
        return;
    const GridColumn &c = m_grid->columns()->at(m_column);
    m_sortAsc->setChecked(c.sortOrder == GridSortOrder::Ascending);
    m_sortDesc->setChecked(c.sortOrder == GridSortOrder::Descending);
    m_group->setEnabled(m_grid->columns()->canGroup(m_column));
    m_chooser->setChecked(m_grid->isColumnChooserVisible());
    const Qt::Alignment a = effectiveAlignment(m_grid, m_column);
    m_align[0]->setChecked(a == Qt::AlignLeft);
    m_align[1]->setChecked(a == Qt::AlignRight);
    m_align[2]->setChecked(a == Qt::AlignHCenter);
}

// ---------------------------------------------------------------- footer menu

TdxDBGridFooterPopupMenu::TdxDBGridFooterPopupMenu() { CreateItems(); }

// The loop index serves as tag, as position in m_kinds and, in choose, as the SummaryKind value,
// so names must follow the enum's order. The exclusive group keeps one kind checked, which lets
// UpdateItems check the current one without clearing the others.
void TdxDBGridFooterPopupMenu::CreateItems()
{
    static const char *const names[] = {"None", "Summary", "Minimum", "Maximum", "Count", "Average"};
    m_radio = new QActionGroup(this);
    m_radio->setExclusive(true);
    for (int k = 0; k < 6; ++k) {
        m_kinds[k] = AddMenuItem(QString::fromLatin1(names[k]), k, [this](int tag) { choose(tag); });
        m_kinds[k]->setCheckable(true);
        m_radio->addAction(m_kinds[k]);
    }
    AddMenuItem(QStringLiteral("-"), -1, nullptr);
    // "None" goes below the separator.
    m_menu->removeAction(m_kinds[0]);
    // removeAction does not delete the action, so it keeps its tag, handler and radio group when
    // added again at the end.
    m_menu->addAction(m_kinds[0]);
}

// Call this before PopupForColumn, because UpdateItems reads the mode. Switching it off resets the
// indexes to -1, so nothing from an earlier group footer cell is left behind.
void TdxDBGridFooterPopupMenu::setGroupFooterMode(bool on, int summaryGroup, int item, int groupRow)
{
    m_groupMode = on;
    m_summaryGroup = on ? summaryGroup : -1;
    m_item = on ? item : -1;
    m_groupRow = on ? groupRow : -1;
}

// In group mode the stored indexes are checked against the current lists, and a cell without an
// item shows None. Minimum and maximum need an ordered field, sum and average a numeric one; a
// column with no field name or no source column offers just None and Count.
void TdxDBGridFooterPopupMenu::UpdateItems()
{
    if (!m_grid || m_column < 0)
        return;
    GridColumnSet *set = m_grid->columns();
    SummaryKind current = SummaryKind::None;
    if (m_groupMode) {
        if (m_summaryGroup >= 0 && m_summaryGroup < set->summaryGroups().size() && m_item >= 0
            && m_item < set->summaryGroups().at(m_summaryGroup).items.size())
            current = set->summaryGroups().at(m_summaryGroup).items.at(m_item).kind;
    } else {
        current = set->footerKind(m_column);
    }
    m_kinds[int(current)]->setChecked(true);
    const GridColumn &c = set->at(m_column);
    const bool hasField = !c.fieldName.isEmpty() && m_grid->controller()->sourceColumn(m_column) >= 0;
    const FieldType t = m_grid->controller()->fieldType(m_column);
    const bool ordered = hasField && isOrderedField(t);
    const bool numeric = hasField && isNumericField(t);
    m_kinds[int(SummaryKind::Min)]->setEnabled(ordered);
    m_kinds[int(SummaryKind::Max)]->setEnabled(ordered);
    m_kinds[int(SummaryKind::Sum)]->setEnabled(numeric);
    m_kinds[int(SummaryKind::Average)]->setEnabled(numeric);
    m_kinds[int(SummaryKind::None)]->setEnabled(true);
    m_kinds[int(SummaryKind::Count)]->setEnabled(true);
}

// The plain footer passes the kind to setFooterKind. In group mode an existing item is changed or,
// for None, removed; a cell without an item gets a new one, unless None was chosen.
void TdxDBGridFooterPopupMenu::choose(int tag)
{
    if (!m_grid || m_column < 0)
        return;
    GridColumnSet *set = m_grid->columns();
    const SummaryKind kind = SummaryKind(tag);
    if (!m_groupMode) {
        // The footer sums the column's own field, whatever it summed before.
        set->setFooterKind(m_column, kind);
        return;
    }
    const GridColumn &c = set->at(m_column);
    if (m_summaryGroup >= 0 && m_summaryGroup < set->summaryGroups().size() && m_item >= 0
        && m_item < set->summaryGroups().at(m_summaryGroup).items.size()) {
        SummaryGroup &g = set->editSummaryGroup(m_summaryGroup);
        if (kind == SummaryKind::None)
            g.items.removeAt(m_item);
        else
            g.items[m_item].kind = kind;
        // The item was edited through a reference, which sends no signal, so the change has to be
        // announced here.
        set->changed(true);
        return;
    }
    if (kind == SummaryKind::None)
        return;
    // A group footer cell without an item gets one in the summary group that
    // applies to the group.
    const int groupColumn = m_grid->controller()->groupColumn(m_groupRow);
    const QString link = groupColumn >= 0 ? set->at(groupColumn).name : QString();
    // A summary group linked to the grouping column is preferred, then one without links; if
    // several match, the last one is taken. If neither exists, a new summary group without links
    // is added to hold the item.
    int target = -1;
    for (int i = 0; i < set->summaryGroups().size(); ++i)
        if (set->summaryGroups().at(i).links.contains(link))
            target = i;
    if (target < 0)
        for (int i = 0; i < set->summaryGroups().size(); ++i)
            if (set->summaryGroups().at(i).links.isEmpty())
                target = i;
    const SummaryItem item{c.name, c.fieldName, kind, QString(), true};
    if (target < 0) {
        set->addSummaryGroup({{}, {item}});
    } else {
        set->editSummaryGroup(target).items.append(item);
        set->changed(true);
    }
}

// ---------------------------------------------------------------- group panel menu

TdxDBGridGroupPanelPopupMenu::TdxDBGridGroupPanelPopupMenu() { CreateItems(); }

void TdxDBGridGroupPanelPopupMenu::CreateItems()
{
    m_ungroup = AddMenuItem(QStringLiteral("Разгруппировать"), -1, [this](int) {
        if (m_grid && m_column >= 0)
            m_grid->columns()->setGroupIndex(m_column, -1);
    });
}

// ---------------------------------------------------------------- manager

TdxDBGridPopupMenuManager::TdxDBGridPopupMenuManager()
    : m_header(std::make_unique<TdxDBGridHeaderPopupMenu>()), m_footer(std::make_unique<TdxDBGridFooterPopupMenu>()),
      m_groupPanel(std::make_unique<TdxDBGridGroupPanelPopupMenu>())
{
}

// The constructor is public and does not register the object, so a manager made directly must not
// clear the pointer to the shared one.
TdxDBGridPopupMenuManager::~TdxDBGridPopupMenuManager()
{
    if (g_instance == this)
        AccessInstance(2);
}

// Request 2 drops the pointer without deleting the object. Other values raise an error.
TdxDBGridPopupMenuManager *TdxDBGridPopupMenuManager::AccessInstance(int request)
{
    switch (request) {
    case 0: break;
    case 1:
        if (!g_instance)
            g_instance = new TdxDBGridPopupMenuManager;
        break;
    case 2: g_instance = nullptr; break;
    default:
        throw EVeltraError(QStringLiteral("Illegal request %1 in AccessInstance").arg(request));
    }
    return g_instance;
}

// The destructor clears g_instance, so a later Instance() builds a new manager. With no instance
// this deletes a null pointer, which does nothing.
void TdxDBGridPopupMenuManager::ReleaseInstance()
{
    delete AccessInstance(0);
}

// The cursor is read once, so the place tested and the place where the menu opens are the same
// point.
bool TdxDBGridPopupMenuManager::ShowGridPopupMenu(GridView *grid)
{
    if (!grid)
        return false;
    const QPoint global = QCursor::pos();
    return ShowGridPopupMenu(grid, grid->viewport()->mapFromGlobal(global), global);
}

// Returns false when the hit has no column or its area has no menu, so the caller can tell that
// nothing was opened.
bool TdxDBGridPopupMenuManager::ShowGridPopupMenu(GridView *grid, const QPoint &viewportPos, const QPoint &globalPos)
{
    if (!grid)
        return false;
    const GridView::HitInfo h = grid->hitTest(viewportPos);
    if (h.column < 0)
        return false;
    switch (h.area) {
    case GridView::HitInfo::ColumnHeader:
        m_header->PopupForColumn(grid, h.column, globalPos.x(), globalPos.y());
        return true;
    case GridView::HitInfo::GroupPanel:
        m_groupPanel->PopupForColumn(grid, h.column, globalPos.x(), globalPos.y());
        return true;
    case GridView::HitInfo::GroupFooter: {
        // The item shown in this group footer cell, if there is one.
        GridColumnSet *set = grid->columns();
        const GridDataController *ctl = grid->controller();
        const QString name = set->at(h.column).name;
        // Climbs from the footer row to its group row. With group rows 0 (level 0) and 1 (level
        // 1), data rows 2 and 3 and a level 0 footer at row 4, the first loop stops at row 1 and
        // the second goes on to row 0, where the level matches.
        int row = h.row;
        while (row >= 0 && ctl->rowKind(row) != GridDataController::RowKind::Group)
            --row;
        // The footer belongs to the nearest group above of the same level.
        const int level = ctl->level(h.row);
        while (row >= 0 && !(ctl->rowKind(row) == GridDataController::RowKind::Group && ctl->level(row) == level))
            --row;
        const int groupColumn = ctl->groupColumn(row);
        const QString link = groupColumn >= 0 ? set->at(groupColumn).name : QString();
        int groupIndex = -1, itemIndex = -1;
        // If some summary group is linked to the grouping column, just the linked ones are
        // searched; otherwise the ones without links. The first group footer item for this column
        // wins, and both indexes stay -1 when there is none, which makes choose create one.
        bool linked = false;
        for (int g = 0; g < set->summaryGroups().size(); ++g)
            linked = linked || set->summaryGroups().at(g).links.contains(link);
        for (int g = 0; g < set->summaryGroups().size() && itemIndex < 0; ++g) {
            const SummaryGroup &sg = set->summaryGroups().at(g);
            if (linked ? !sg.links.contains(link) : !sg.links.isEmpty())
                continue;
            for (int i = 0; i < sg.items.size(); ++i)
                if (sg.items.at(i).groupFooter && sg.items.at(i).column == name) {
                    groupIndex = g;
                    itemIndex = i;
                    break;
                }
        }
        m_footer->setGroupFooterMode(true, groupIndex, itemIndex, row);
        m_footer->PopupForColumn(grid, h.column, globalPos.x(), globalPos.y());
        return true;
    }
    case GridView::HitInfo::Footer:
        // Needed because the same menu object serves group footers and may still be in that mode.
        m_footer->setGroupFooterMode(false);
        m_footer->PopupForColumn(grid, h.column, globalPos.x(), globalPos.y());
        return true;
    default:
        return false;
    }
}
