#pragma once
// The grids' own header and footer context menus: sorting, grouping, hiding,
// the column chooser, alignment and best fit for a column header; the kind
// of summary for a footer cell or a group footer cell; ungrouping for a
// grouped column's button in the group panel. One process-wide manager owns
// the menus.
#include "grid_view.h"
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QMenu;

class TdxCustomDBGridPopupMenu : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(int tag)>;
    ~TdxCustomDBGridPopupMenu() override;

    QMenu *menu() const { return m_menu.get(); }
    GridView *grid() const { return m_grid; }
    int column() const { return m_column; }

    virtual void CreateItems() = 0;
    virtual void UpdateItems();
    // Remembers the column, updates the items, opens the menu at the screen point.
    virtual void PopupForColumn(GridView *grid, int column, int x, int y);
    QAction *AddItem(QMenu *parent, const QString &caption, int tag, Handler handler);
    QAction *AddMenuItem(const QString &caption, int tag, Handler handler);
    void PopupAtCursor(GridView *grid, int column);

protected:
    TdxCustomDBGridPopupMenu();
    std::unique_ptr<QMenu> m_menu;
    QPointer<GridView> m_grid;
    int m_column = -1;
};

class TdxDBGridHeaderPopupMenu : public TdxCustomDBGridPopupMenu
{
    Q_OBJECT
public:
    TdxDBGridHeaderPopupMenu();
    void CreateItems() override;
    void UpdateItems() override;

    QAction *sortAscendingItem() const { return m_sortAsc; }
    QAction *sortDescendingItem() const { return m_sortDesc; }
    QAction *groupItem() const { return m_group; }
    QAction *columnChooserItem() const { return m_chooser; }
    QAction *alignmentItem(int tag) const { return m_align[tag]; }

private:
    QAction *m_sortAsc = nullptr;
    QAction *m_sortDesc = nullptr;
    QAction *m_group = nullptr;
    QAction *m_chooser = nullptr;
    QAction *m_align[3] = {};
};

class TdxDBGridFooterPopupMenu : public TdxCustomDBGridPopupMenu
{
    Q_OBJECT
public:
    TdxDBGridFooterPopupMenu();
    void CreateItems() override;
    void UpdateItems() override;

    // Group footer mode: the summary item of a group footer (its summary
    // group and position, -1 when the cell has none yet) and the group row.
    void setGroupFooterMode(bool on, int summaryGroup = -1, int item = -1, int groupRow = -1);
    bool groupFooterMode() const { return m_groupMode; }
    int summaryGroup() const { return m_summaryGroup; }
    int summaryItem() const { return m_item; }
    QAction *kindItem(SummaryKind kind) const { return m_kinds[int(kind)]; }

private:
    void choose(int tag);
    QActionGroup *m_radio = nullptr;
    QAction *m_kinds[6] = {};
    bool m_groupMode = false;
    int m_summaryGroup = -1;
    int m_item = -1;
    int m_groupRow = -1;
};

// The menu of a grouped column's button in the group panel.
class TdxDBGridGroupPanelPopupMenu : public TdxCustomDBGridPopupMenu
{
    Q_OBJECT
public:
    TdxDBGridGroupPanelPopupMenu();
    void CreateItems() override;

    QAction *ungroupItem() const { return m_ungroup; }

private:
    QAction *m_ungroup = nullptr;
};

class TdxDBGridPopupMenuManager : public QObject
{
    Q_OBJECT
public:
    TdxDBGridPopupMenuManager();
    ~TdxDBGridPopupMenuManager() override;

    // 0 the current instance, 1 the instance made when missing, 2 forget it.
    static TdxDBGridPopupMenuManager *AccessInstance(int request);
    static TdxDBGridPopupMenuManager *Instance() { return AccessInstance(1); }
    static void ReleaseInstance();

    // The menu for the place under the mouse cursor; false when none fits.
    bool ShowGridPopupMenu(GridView *grid);
    // The same for a known place (a viewport point of the grid) and screen point.
    bool ShowGridPopupMenu(GridView *grid, const QPoint &viewportPos, const QPoint &globalPos);

    TdxDBGridHeaderPopupMenu *headerMenu() const { return m_header.get(); }
    TdxDBGridFooterPopupMenu *footerMenu() const { return m_footer.get(); }
    TdxDBGridGroupPanelPopupMenu *groupPanelMenu() const { return m_groupPanel.get(); }

private:
    std::unique_ptr<TdxDBGridHeaderPopupMenu> m_header;
    std::unique_ptr<TdxDBGridFooterPopupMenu> m_footer;
    std::unique_ptr<TdxDBGridGroupPanelPopupMenu> m_groupPanel;
};
