// The commands that act on the active child window (the grid commands of
// "Таблица", the list commands of "Операции со списками", the window
// commands), their state kept by the 300 ms timer, and the small commands of
// the main window: focus moves, the tree pane, the object counter, the SQL
// monitor, help and the business processes of a node.
#include "form_base.h"
#include "form_base_cxgrid.h"
#include "form_browser.h"
#include "form_services.h"
#include "fw_pd_object.h"
#include "fw_sql_object.h"
#include "grid_view.h"
#include "log_categories.h"
#include "main_form.h"
#include "main_form_private.h"
#include "sys_functions.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

namespace {

// Every action of Menu and its sub-menus named Name.
QList<QAction *> menuActions(QMenu *Menu, const QString &Name)
{
    QList<QAction *> found;
    if (!Menu)
        return found;
    for (QAction *a : Menu->actions()) {
        if (a->objectName() == Name)
            found << a;
        if (a->menu())
            found += menuActions(a->menu(), Name);
    }
    return found;
}

QString paramText(const TSQLParam &P)
{
    // Passwords in whatever form never reach the log, nor a person's data.
    if (P.Private)
        return QStringLiteral("*");
    if (P.Name.contains(QLatin1String("pass"), Qt::CaseInsensitive) || P.Name.contains(QLatin1String("pw"), Qt::CaseInsensitive))
        return QStringLiteral("*");
    return P.Value.isNull() ? QString() : P.Value.toString();
}

// The debug log of the statements while "Монитор" is pressed: statement,
// the sender and its place among its owner's children, the object and the
// simple parameters, the kind.
void monitorToDebugView(QObject *, QObject *Subject, const QString &Text, const QString &Kind, const TSQLParams *Params,
                        TPDObject *Row)
{
    int position = 0;
    if (auto *s = dynamic_cast<TFWObject *>(Subject))
        if (TFWObject *owner = s->Parent())
            position = qMax(0, int(owner->ChildList().indexOf(s)));
    QStringList lines;
    if (Row)
        lines << QStringLiteral("ID =") + QString::number(Row->GetID())
              << QStringLiteral("Changetime =") + dt::dateTimeToStr(Row->GetChangeTime())
              << QStringLiteral("Owner =") + Row->GetOwner();
    for (int i = 0; Params && i < Params->Count(); ++i) {
        const TSQLParam *p = Params->Items(i);
        switch (p->DataType) {
        case ftInteger:
        case ftFloat:
        case ftString:
        case ftMemo:
        case ftDate:
        case ftTime:
        case ftDateTime:
        case ftBoolean:
            lines << p->Name + QStringLiteral(" = ") + paramText(*p);
            break;
        default:
            break;
        }
    }
    const QString sender = QLatin1String(Subject ? Subject->metaObject()->className() : "") + QLatin1Char(' ')
                           + QString::number(position);
    qCDebug(lcDatabase, "%s\t%s\t%s\t%s", qPrintable(Text), qPrintable(sender), qPrintable(lines.join(QLatin1Char(' '))),
            qPrintable(Kind));
}

} // namespace

TFormBase *TMainForm::ActiveForm() const
{
    QMdiSubWindow *w = MdiArea->activeSubWindow();
    return w ? qobject_cast<TFormBase *>(w->widget()) : nullptr;
}

GridView *TMainForm::ActiveGrid() const
{
    QMdiSubWindow *w = MdiArea->activeSubWindow();
    if (!w || !w->widget())
        return nullptr;
    // The window's control with the focus (or the one that had it last).
    QWidget *focus = w->widget()->focusWidget();
    for (QWidget *p = focus; p && p != w; p = p->parentWidget())
        if (auto *grid = qobject_cast<GridView *>(p))
            return grid;
    return nullptr;
}

TFormBaseCxGrid *TMainForm::ActiveListForm() const
{
    auto *form = qobject_cast<TFormBaseCxGrid *>(ActiveForm());
    // The list commands serve the list windows of the older family.
    return form && form->FormClass()->InheritsFrom("TFormBaseDBGrid") ? form : nullptr;
}

void TMainForm::Timer1Timer()
{
    Timer1->stop();
    struct Restart
    {
        TMainForm *f;
        ~Restart()
        {
            if (f->Timer1->property("Tag").toInt() != 1)
                f->Timer1->start();
        }
    } restart{this};
    updateGridCommands();
    updateListCommands();
    StatusObjects->setText(InstanceCounting() ? QString::number(InstanceTotal()) : QString());
    // The window bar is laid out again when its windows, the active one or its place changed.
    const int count = int(MdiArea->subWindowList().size());
    const int area = WindowsBar ? int(Workspace->toolBarArea(WindowsBar)) : -1;
    if (count != m_barWindows || MdiArea->activeSubWindow() != m_barActive || area != m_barArea) {
        m_barWindows = count;
        m_barActive = MdiArea->activeSubWindow();
        m_barArea = area;
        updateWindowsBar();
    }
}

void TMainForm::updateGridCommands()
{
    GridView *grid = ActiveGrid();
    for (QAction *a : GridCommands)
        a->setEnabled(grid != nullptr);
    GridCommands[gcGroupPanel]->setChecked(grid && grid->columns()->showGroupPanel());
    GridCommands[gcPanelItog]->setChecked(grid && grid->columns()->showFooter());
    GridCommands[gcPanelSum]->setChecked(grid && grid->controller()->showGroupFooters());
}

void TMainForm::updateListCommands()
{
    TFormBaseCxGrid *list = ActiveListForm();
    if (!list) {
        for (QAction *a : ListCommands)
            a->setEnabled(false);
        dxBarButtonIsShow->setEnabled(false);
        return;
    }
    try {
        list->UpdateActions();
    } catch (const std::exception &) {
        // A list that cannot say leaves its commands as they were.
    }
    QAction *const actions[lcCount] = {list->aEdit,   list->aInsert, list->aCopy,   list->aRefresh, list->aDelete,
                                       list->aSort,   list->aFilter, list->aSearch, list->aForm,    list->aPrint};
    for (int i = 0; i < lcCount; ++i)
        ListCommands[i]->setEnabled(actions[i] && actions[i]->isEnabled() && actions[i]->isVisible());
    dxBarButtonIsShow->setEnabled(!menuActions(list->pmMainMenu, QStringLiteral("pmIsShow")).isEmpty());
}

void TMainForm::runListCommand(ListCommand Command)
{
    TFormBaseCxGrid *list = ActiveListForm();
    if (!list)
        return;
    QAction *const actions[lcCount] = {list->aEdit,   list->aInsert, list->aCopy,   list->aRefresh, list->aDelete,
                                       list->aSort,   list->aFilter, list->aSearch, list->aForm,    list->aPrint};
    if (Command == lcPrint) {
        // The print forms of the window's menu; a window without any prints its list.
        const QList<QAction *> prints = menuActions(list->pmMainMenu, QStringLiteral("btPrintReport"));
        if (!prints.isEmpty()) {
            for (QAction *a : prints)
                a->trigger();
            return;
        }
    }
    QAction *a = actions[Command];
    if (a && a->isEnabled())
        a->trigger();
}

void TMainForm::runGridCommand(GridCommand Command)
{
    GridView *grid = ActiveGrid();
    if (!grid)
        return;
    GridColumnSet *cols = grid->columns();
    const int column = grid->focusedColumn();
    const bool onColumn = column >= 0 && column < cols->count();
    switch (Command) {
    case gcSortAsc:
    case gcSortDesc: {
        if (!onColumn)
            return;
        // Each button sorts the way its caption says; pressed again, it takes its sort away.
        const GridSortOrder own = Command == gcSortAsc ? GridSortOrder::Ascending : GridSortOrder::Descending;
        const GridSortOrder now = cols->at(column).sortOrder;
        if (now == GridSortOrder::None)
            cols->setSortOrder(column, own);
        else if (now == own)
            cols->setSortOrder(column, GridSortOrder::None);
        break;
    }
    case gcGroup:
        if (onColumn && cols->canGroup(column) && cols->at(column).groupIndex < 0)
            cols->setGroupIndex(column, int(cols->groupedColumns().size()));
        break;
    case gcHide:
        if (onColumn)
            cols->setVisible(column, false);
        break;
    case gcCustomize:
        grid->showColumnChooser(!grid->isColumnChooserVisible());
        break;
    case gcAlignLeft:
    case gcAlignCenter:
    case gcAlignRight:
        if (onColumn)
            cols->setAlignment(column, (Command == gcAlignLeft     ? Qt::AlignLeft
                                        : Command == gcAlignCenter ? Qt::AlignHCenter
                                                                   : Qt::AlignRight)
                                           | Qt::AlignVCenter);
        break;
    case gcBestFit:
        grid->bestFitAll();
        break;
    case gcExpand:
        grid->controller()->expandAll();
        break;
    case gcCollapse:
        grid->controller()->collapseAll();
        break;
    case gcGroupPanel:
        cols->setShowGroupPanel(!cols->showGroupPanel());
        break;
    case gcPanelItog:
        cols->setShowFooter(!cols->showFooter());
        break;
    case gcPanelSum:
        grid->controller()->setShowGroupFooters(!grid->controller()->showGroupFooters());
        break;
    case gcCount:
        break;
    }
    updateGridCommands();
    // The focus goes back to the grid the command worked on.
    grid->setFocus();
}

void TMainForm::dxBarSetTreeClick()
{
    if (TreePanel->isVisible() && TreeView->isEnabled())
        TreeView->setFocus();
}

void TMainForm::dxBarSetWindowClick()
{
    QMdiSubWindow *w = MdiArea->activeSubWindow();
    if (!w || !w->widget())
        return;
    if (QWidget *focus = w->widget()->focusWidget())
        focus->setFocus();
    else
        w->widget()->setFocus();
}

void TMainForm::dxBarButtonTreeViewClick()
{
    // The button pressed closes the tree pane.
    TreePanel->setVisible(!dxBarButtonTreeView->isChecked());
}

void TMainForm::dxBarObjectsCountClick()
{
    SetInstanceCounting(dxBarObjectsCount->isChecked());
    dxBarObjectsShow->setEnabled(InstanceCounting());
    StatusObjects->setText(InstanceCounting() ? QString::number(InstanceTotal()) : QString());
}

void TMainForm::dxBarObjectsShowClick()
{
    QStringList lines;
    for (const auto &c : InstanceCounts())
        lines << c.first + QLatin1Char('=') + QString::number(c.second);
    OutputMessage(lines.join(QLatin1Char('\n')));
}

void TMainForm::dxBarMonitorClick()
{
    // Statements carry the data of every user: the monitor is the administrators'.
    if (dxBarMonitor->isChecked() && !IsAdministrator()) {
        dxBarMonitor->setChecked(false);
        return;
    }
    if (dxBarMonitor->isChecked())
        SetSQLMonitor(this, &monitorToDebugView);
    else if (SQLMonitorInstalled())
        SetSQLMonitor(nullptr, nullptr);
}

QString TMainForm::HelpURL() const
{
    TpdTree *root = LoginContext().Root;
    const QString base = root ? root->HelpURL() : QString();
    TFormBase *form = ActiveForm();
    if (!form || !form->Tree)
        return base + QStringLiteral("default.html");
    TpdTree *node = form->Tree;
    // The help folders of the node's parents, from the top down; the walk
    // ends below the root, before a node that hangs under no parent.
    QStringList parts;
    for (TpdTree *n = node; n && n != root && n->ParentID() != 0; n = n->ParentNode()) {
        const QString part = n->HelpURL();
        if (!part.isEmpty() && !part.contains(QLatin1String("http")))
            parts.prepend(part);
    }
    QString url = base + parts.join(QString());
    url += node->Num() > 0 ? QString::number(node->Num()) + QStringLiteral(".html")
                           : node->Form() + node->FilterName() + QStringLiteral(".html");
    if (qobject_cast<TFormBrowserAutoLog *>(form))
        url = form->GetHelpURL();
    if (!node->HelpURL().isEmpty())
        url = node->HelpURL();
    return url;
}

void TMainForm::dxBarHelpMainClick()
{
    TFormBase *form = ActiveForm();
    const QString caption = form ? QString(form->windowTitle()).remove(QStringLiteral("Справка - ")) : QString();
    const QString url = HelpURL();
    TpdTree *node = FindNodeByNum(220012);
    if (!node) {
        Ui().message(QStringLiteral("Не могу найти WebBrowser"), UiMessageKind::Warning);
        return;
    }
    const QString filter = node->FilterName();
    struct Restore
    {
        TpdTree *n;
        QString f;
        ~Restore() { n->SetFilterName(f); }
    } restore{node, filter};
    node->SetFilterName(url);
    OpenNodeForm(node, QStringLiteral("Справка - ") + caption);
}

void TMainForm::btProcessClick()
{
    TpdTree *node = SelectedNode();
    if (!node)
        return;
    QVariant chosen;
    ChooseFromRefBook(QStringLiteral("ID"), chosen, 6032, 16, QVariantList{node->GetID(), node->Name()}, false, false,
                      QString(), true);
}

void TMainForm::dxBarButtonIsShowClick()
{
    TFormBaseCxGrid *list = ActiveListForm();
    if (!list)
        return;
    // The item of that name, wherever the window's menu holds it.
    const QList<QAction *> items = menuActions(list->pmMainMenu, QStringLiteral("pmIsShow"));
    if (!items.isEmpty())
        items.first()->trigger();
}

void TMainForm::dxBarButtonCascadeClick() { MdiArea->cascadeSubWindows(); }

void TMainForm::dxBarButtonMinimizeClick()
{
    const auto windows = MdiArea->subWindowList();
    for (QMdiSubWindow *w : windows)
        w->showMinimized();
    if (QMdiSubWindow *active = MdiArea->activeSubWindow())
        active->showMinimized();
}

void TMainForm::dxBarButtonCloseAllClick()
{
    const auto windows = MdiArea->subWindowList(QMdiArea::CreationOrder);
    for (QMdiSubWindow *w : windows)
        w->close();
}
