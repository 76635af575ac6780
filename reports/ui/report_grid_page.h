#pragma once
// The grid page that the report windows share: the named sheets under the
// grid, each keeping its own layout, and the grid's commands (preview, page
// and printer setup, filter row, best widths, collapse and expand, the group
// box and the footer).
#include <QObject>
#include <QPageLayout>
#include <QWidget>
#include <QString>
#include <functional>

class GridView;
class QAction;
class QChartView;
class QLabel;
class QToolButton;
class QTabBar;
class QWidget;
class TFormStorage;

// A page layout as the text a sheet keeps ("orientation;size;left;top;right;bottom", millimetres).
QString PageLayoutText(const QPageLayout &Layout);
bool PageLayoutFromText(const QString &Text, QPageLayout &Layout);

// The sheet tabs of a report window. The tab names and the current tab are
// kept in the window's storage ("ListSet.Tabs", "ListSet.TabIndex", under the
// sheet set when one is named); a sheet's own values live under "Config\<sheet>".
class TReportSheets : public QObject
{
    Q_OBJECT
public:
    // Adds the first sheet "Все" to Bar and the tab menu (new, rename, delete).
    TReportSheets(QTabBar *Bar, QWidget *Window);

    // Where the list is kept; none keeps nothing.
    std::function<TFormStorage *()> Storage;
    // Called with the sheet being left and the sheet being shown.
    std::function<void(const QString &Sheet)> SaveLayout, LoadLayout;

    QString Current() const { return m_sheet; }
    // "Config\<sheet>\<name>": a value of the sheet in the window's storage.
    static QString Key(const QString &Sheet, const QString &Name);
    void LoadList();
    void SaveList();
    // Switches to the sheet list of another set: the current one is saved first.
    void SelectSet(const QString &Name);
    QString SetName() const { return m_setName; }

    // The tab commands, as the user gives them.
    void NewSheet();
    void RenameSheet();
    void DeleteSheet();

private:
    void changed(int Index);
    bool validName(const QString &Name, int Except) const;
    QString listKey(const QString &Name) const;
    QTabBar *m_bar;
    QString m_sheet, m_setName;
};

// The commands over a report grid, on the window's tool bar and menus.
class TReportGridCommands : public QObject
{
    Q_OBJECT
public:
    TReportGridCommands(QWidget *Window, GridView *Grid);

    // The title printed over the rows.
    std::function<QString()> Title;
    // Replaces the grid's preview and printing (another page is shown); false leaves them to the grid.
    std::function<bool()> OnPreview, OnPrintSetup;
    QPageLayout PageLayout;

    // The checked commands follow the grid (after a layout was applied).
    void FollowGrid();
    void Preview();
    void PageSetup();
    void PrintSetup();
    QList<QAction *> Actions() const;

    QAction *ActPreview, *ActFilter, *ActPageSetup, *ActPrintSetup, *ActionBestFit, *ActFullCollaps, *ActFullExpand,
        *ToolButtonGrouping, *ToolButtonFooter;

private:
    QWidget *m_window;
    GridView *m_grid;
};

// The chart page of a report window: the chart a page at a time, with its
// navigation ("  Страница n из m ") and the print of every page.
class TReportChartPage : public QWidget
{
    Q_OBJECT
public:
    explicit TReportChartPage(QWidget *Parent);

    // Undoes a zoom, keeps Page within 1..PageCount and sets the navigation.
    void Refresh();
    // Prints every page from the first on a printer the user chooses, then shows the page shown before.
    void Print(const QPageLayout &Layout);
    // Shows page Page (kept within the pages) and tells OnPageChanged.
    void ShowPage(int Page);

    int Page = 1, PageCount = 1;
    // The window draws its series for Page.
    std::function<void()> OnPageChanged;
    QChartView *Chart;
    QLabel *lbChartNumPages;
    QToolButton *tbChartFirst, *tbChartPrev, *tbChartNext, *tbChartLast, *tbChartPrint;
};
