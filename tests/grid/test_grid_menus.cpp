// The grids' header and footer context menus and their process-wide manager.
#include "dx_grid_menus.h"
#include "grid_fixture.h"
#include "veltra_error.h"
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// Separators become "-", so one list comparison covers the texts, their order and the grouping of
// the menu. An entry with a submenu appears under its own caption.
QStringList captions(const QMenu *menu)
{
    QStringList out;
    for (const QAction *a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// Finds the first action with exactly this caption. The result is null when there is none, and
// callers use it without a check, so a renamed caption must be changed in the tests too.
QAction *item(const QMenu *menu, const QString &caption)
{
    for (QAction *a : menu->actions())
        if (a->text() == caption)
            return a;
    return nullptr;
}

// Gives a test a shown view with sample data, a footer and the process-wide manager. The manager
// is shared state, so the destructor releases it and the next test starts with none.
struct MenuFixture
{
    MenuFixture()
    {
        model.setTable(sampleTable());
        addSampleColumns(*view.columns());
        view.setModel(&model);
        view.columns()->setShowFooter(true);
        view.resize(700, 300);
        view.show();
        // EXPECT is needed here because the ASSERT macros return from the function, which a
        // constructor does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        manager = TdxDBGridPopupMenuManager::Instance();
    }
    // A test may end with a menu still open. The menus are hidden while the manager that holds
    // them is alive, and all this happens before the view is destroyed as a member.
    ~MenuFixture()
    {
        manager->headerMenu()->menu()->hide();
        manager->footerMenu()->menu()->hide();
        TdxDBGridPopupMenuManager::ReleaseInstance();
    }
    // The index is looked up at each call, so it is also right for a column that a test adds
    // later.
    int col(const char *name) const { return view.columns()->indexOf(QString::fromLatin1(name)); }
    MemTableModel model;
    GridView view;
    TdxDBGridPopupMenuManager *manager = nullptr;
};
} // namespace

TEST(GridMenus, ManagerIsOneInstanceAndRefusesUnknownRequests)
{
    // Request 0 only looks: it gives null before the first Instance() and the existing object
    // afterwards. This check relies on no earlier test having left a manager behind.
    EXPECT_EQ(TdxDBGridPopupMenuManager::AccessInstance(0), nullptr);
    TdxDBGridPopupMenuManager *m = TdxDBGridPopupMenuManager::Instance();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(TdxDBGridPopupMenuManager::AccessInstance(1), m);
    EXPECT_EQ(TdxDBGridPopupMenuManager::AccessInstance(0), m);
    // The text of the exception matters as well as its type, hence the catch block. FAIL covers
    // the case where nothing is thrown.
    try {
        TdxDBGridPopupMenuManager::AccessInstance(3);
        FAIL() << "request 3 must raise";
    } catch (const EVeltraError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Illegal request 3 in AccessInstance"));
    }
    // Forgetting leaves the object alive; releasing frees the current one.
    EXPECT_EQ(TdxDBGridPopupMenuManager::AccessInstance(2), nullptr);
    EXPECT_EQ(TdxDBGridPopupMenuManager::AccessInstance(0), nullptr);
    // After request 2 the class no longer knows this object, so ReleaseInstance would not free it
    // and the test has to delete it.
    delete m;
    TdxDBGridPopupMenuManager::Instance();
    TdxDBGridPopupMenuManager::ReleaseInstance();
    EXPECT_EQ(TdxDBGridPopupMenuManager::AccessInstance(0), nullptr);
}

TEST(GridMenus, HeaderMenu)
{
    MenuFixture f;
    TdxDBGridHeaderPopupMenu *h = f.manager->headerMenu();
    EXPECT_EQ(captions(h->menu()),
              (QStringList{QStringLiteral("Сортировка по возрастанию"), QStringLiteral("Сортировка по убыванию"),
                           QStringLiteral("-"), QStringLiteral("Группировать по этой колонке"),
                           QStringLiteral("Скрыть колонку"), QStringLiteral("Настройка колонок..."), QStringLiteral("-"),
                           QStringLiteral("Выравнивание"), QStringLiteral("Автоподбор ширины"), QStringLiteral("-"),
                           QStringLiteral("Автоподбор ширины (все колонки)")}));
    // The alignment entry opens a submenu. The indexes of alignmentItem follow its order: 0 left,
    // 1 right, 2 centre.
    QMenu *align = item(h->menu(), QStringLiteral("Выравнивание"))->menu();
    ASSERT_NE(align, nullptr);
    EXPECT_EQ(captions(align), (QStringList{QStringLiteral("по левому краю"), QStringLiteral("по правому краю"),
                                            QStringLiteral("по центру")}));

    // "Сортировка по убыванию" on the sum while the name is sorted and the
    // organisation grouped: only the sum stays sorted among ungrouped columns.
    GridColumnSet &s = *f.view.columns();
    s.setGroupIndex(f.col("colOrg"), 0);
    s.setSortOrder(f.col("colName"), GridSortOrder::Ascending);
    // The first point, in view coordinates, decides which menu and which column are meant. The
    // second is just the place where the menu opens.
    ASSERT_TRUE(f.manager->ShowGridPopupMenu(&f.view, f.view.headerRect(f.col("colSumma")).center(), QPoint(10, 10)));
    EXPECT_EQ(h->column(), f.col("colSumma"));
    EXPECT_TRUE(h->menu()->isVisible());
    EXPECT_FALSE(h->sortDescendingItem()->isChecked());
    EXPECT_TRUE(h->alignmentItem(1)->isChecked()) << "numbers stand at the right";
    // trigger() acts on the column of the last popup, which is why the steps below open the menu
    // for their column first.
    h->sortDescendingItem()->trigger();
    // Grouped columns are not listed here, although colOrg keeps its ascending order, as the check
    // after next shows.
    EXPECT_EQ(s.sortedColumns(), QList<int>{f.col("colSumma")});
    EXPECT_EQ(s.at(f.col("colSumma")).sortOrder, GridSortOrder::Descending);
    EXPECT_EQ(s.at(f.col("colOrg")).sortOrder, GridSortOrder::Ascending);
    // The menu is opened again before its marks are read, so they are seen as a user would see
    // them after the sort.
    h->PopupForColumn(&f.view, f.col("colSumma"), 10, 10);
    EXPECT_TRUE(h->sortDescendingItem()->isChecked());
    EXPECT_FALSE(h->sortAscendingItem()->isChecked());

    // Grouping adds the innermost level; hiding hides; alignment sets.
    h->PopupForColumn(&f.view, f.col("colDat"), 10, 10);
    EXPECT_TRUE(h->groupItem()->isEnabled());
    h->groupItem()->trigger();
    EXPECT_EQ(s.groupedColumns(), (QList<int>{f.col("colOrg"), f.col("colDat")}));
    h->PopupForColumn(&f.view, f.col("colName"), 10, 10);
    h->alignmentItem(2)->trigger();
    // The mask removes the vertical part of the alignment, which this menu does not set.
    EXPECT_EQ(s.at(f.col("colName")).alignment & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    h->PopupForColumn(&f.view, f.col("colName"), 10, 10);
    EXPECT_TRUE(h->alignmentItem(2)->isChecked());
    EXPECT_FALSE(h->alignmentItem(0)->isChecked());
    item(h->menu(), QStringLiteral("Скрыть колонку"))->trigger();
    EXPECT_FALSE(s.at(f.col("colName")).visible);
    // The menu was last opened for the column that has just been hidden. That does no harm, as the
    // chooser belongs to the whole view and not to a column.
    h->columnChooserItem()->trigger();
    EXPECT_TRUE(f.view.isColumnChooserVisible());
    h->PopupForColumn(&f.view, f.col("colID"), 10, 10);
    EXPECT_TRUE(h->columnChooserItem()->isChecked());
    // The same entry works as a switch: it opened the chooser above and closes it here.
    h->columnChooserItem()->trigger();
    EXPECT_FALSE(f.view.isColumnChooserVisible());

    // A column without a field cannot be grouped.
    GridColumn unbound;
    // Only the name is set. The empty field name is what disables grouping, because there are no
    // values to group by.
    unbound.name = QStringLiteral("colNote");
    s.addColumn(unbound);
    h->PopupForColumn(&f.view, f.col("colNote"), 10, 10);
    EXPECT_FALSE(h->groupItem()->isEnabled());
}

TEST(GridMenus, FooterMenu)
{
    MenuFixture f;
    TdxDBGridFooterPopupMenu *m = f.manager->footerMenu();
    EXPECT_EQ(captions(m->menu()), (QStringList{QStringLiteral("Summary"), QStringLiteral("Minimum"),
                                                QStringLiteral("Maximum"), QStringLiteral("Count"),
                                                QStringLiteral("Average"), QStringLiteral("-"), QStringLiteral("None")}));
    GridColumnSet &s = *f.view.columns();
    const struct
    {
        const char *column;
        // What is enabled depends on the field type: text allows neither sums nor extremes, a date
        // has a minimum and maximum but no sum, and numbers allow both. Count and None are open to
        // each of them.
        bool sum, minMax;
    } enabling[] = {{"colName", false, false}, {"colDat", false, true}, {"colSumma", true, true}, {"colQty", true, true}};
    for (const auto &e : enabling) {
        ASSERT_TRUE(f.manager->ShowGridPopupMenu(&f.view, f.view.footerRect(f.col(e.column)).center(), QPoint(5, 5)))
            << e.column;
        EXPECT_FALSE(m->groupFooterMode());
        EXPECT_EQ(m->kindItem(SummaryKind::Sum)->isEnabled(), e.sum) << e.column;
        EXPECT_EQ(m->kindItem(SummaryKind::Average)->isEnabled(), e.sum) << e.column;
        EXPECT_EQ(m->kindItem(SummaryKind::Min)->isEnabled(), e.minMax) << e.column;
        EXPECT_EQ(m->kindItem(SummaryKind::Max)->isEnabled(), e.minMax) << e.column;
        EXPECT_TRUE(m->kindItem(SummaryKind::Count)->isEnabled()) << e.column;
        EXPECT_TRUE(m->kindItem(SummaryKind::None)->isEnabled()) << e.column;
        EXPECT_TRUE(m->kindItem(SummaryKind::None)->isChecked()) << e.column;
    }

    // "Summary" sums the column's own field, whatever it summed before.
    s.addFooterItem({QStringLiteral("colSumma"), QStringLiteral("QTY"), SummaryKind::Count, QStringLiteral("0.0")});
    // PopupForColumn is called without ShowGridPopupMenu in front of it, so the test itself
    // chooses the view's footer over a group footer.
    m->setGroupFooterMode(false);
    m->PopupForColumn(&f.view, f.col("colSumma"), 5, 5);
    EXPECT_TRUE(m->kindItem(SummaryKind::Count)->isChecked());
    m->kindItem(SummaryKind::Sum)->trigger();
    // The entry replaces the column's existing item and does not add a second one. Its field moves
    // from QTY to the column's own SUMMA.
    ASSERT_EQ(s.footerItems().size(), 1);
    EXPECT_EQ(s.footerItems().first().field, QStringLiteral("SUMMA"));
    EXPECT_DOUBLE_EQ(f.view.controller()->footerValue(0).toDouble(), 1761.25);
    m->kindItem(SummaryKind::None)->trigger();
    // None removes the item altogether and leaves no entry of kind None behind.
    EXPECT_TRUE(s.footerItems().isEmpty());

    // A group footer cell: the item shown there changes its kind.
    s.beginUpdate();
    s.addSummaryGroup({{}, {{QStringLiteral("colSumma"), QString(), SummaryKind::Sum, {}, true}}});
    s.setGroupIndex(f.col("colOrg"), 0);
    s.endUpdate();
    // Group footers are searched among the visible rows, so the groups are opened first. The row
    // is found by its kind because its index depends on the data.
    f.view.controller()->expandAll();
    int footerRow = -1;
    for (int r = 0; r < f.view.controller()->visibleRowCount() && footerRow < 0; ++r)
        if (f.view.controller()->rowKind(r) == GridDataController::RowKind::GroupFooter)
            footerRow = r;
    ASSERT_GE(footerRow, 0);
    const QRect cell = f.view.cellRect(footerRow, f.col("colSumma"));
    ASSERT_FALSE(cell.isEmpty());
    // The click falls on a cell in the body of the grid, and the row kind makes the manager take
    // it as a group footer. The menu then remembers summary group 0 and item 0, the pair added
    // above.
    ASSERT_TRUE(f.manager->ShowGridPopupMenu(&f.view, cell.center(), QPoint(5, 5)));
    EXPECT_TRUE(m->groupFooterMode());
    EXPECT_EQ(m->summaryGroup(), 0);
    EXPECT_EQ(m->summaryItem(), 0);
    EXPECT_TRUE(m->kindItem(SummaryKind::Sum)->isChecked());
    m->kindItem(SummaryKind::Max)->trigger();
    EXPECT_EQ(s.summaryGroups().first().items.first().kind, SummaryKind::Max);
    // The text is read through the controller as the view would show it, so the new kind has to be
    // recalculated and not merely stored.
    EXPECT_EQ(f.view.controller()->data(f.view.controller()->index(footerRow, f.col("colSumma"))).toString(),
              QStringLiteral("1 000,00"));
}

TEST(GridMenus, OnlyHeadersAndFootersHaveMenus)
{
    MenuFixture f;
    // The indicator strip is switched on so that x = 4 falls on it, at the height of a data row.
    f.view.setShowIndicator(true);
    const QRect cell = f.view.cellRect(2, f.col("colName"));
    EXPECT_FALSE(f.manager->ShowGridPopupMenu(&f.view, cell.center(), QPoint(5, 5)));
    EXPECT_FALSE(f.manager->ShowGridPopupMenu(&f.view, QPoint(4, cell.center().y()), QPoint(5, 5)));
    EXPECT_FALSE(f.manager->headerMenu()->menu()->isVisible());
    EXPECT_FALSE(f.manager->footerMenu()->menu()->isVisible());
    // The same view and manager do open a menu over a header, so the refusals above are due to the
    // place that was clicked.
    EXPECT_TRUE(f.manager->ShowGridPopupMenu(&f.view, f.view.headerRect(f.col("colName")).center(), QPoint(5, 5)));
    EXPECT_TRUE(f.manager->headerMenu()->menu()->isVisible());
}
