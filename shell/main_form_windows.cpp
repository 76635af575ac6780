// Opening the windows of the task tree: a node opens the window of its
// registered class as a child window, or brings the one already open to the
// front; filter nodes of one window class share a window; past the window
// limit the least recently active window closes; the window bar keeps one
// button per open window.
#include "form_base.h"
#include "form_base_cxgrid.h"
#include "form_browser.h"
#include "form_modules.h"
#include "form_registry.h"
#include "main_form.h"
#include "main_form_private.h"
#include "sys_admin.h"
#include "refbooks_constants.h"
#include "sys_tree.h"
#include "veltra_error.h"
#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMenu>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <functional>

namespace {
// Dynamic property of a subwindow that points to its bar button. addWindowButton writes it,
// setWindowButton and updateWindowsBar read it back, so they must agree on the name and on the
// stored type QObject *.
constexpr const char *kButtonProperty = "WindowButton";

// Null when the subwindow has no inner widget or holds one that is not a TFormBase, so the result
// has to be tested before use.
TFormBase *formOf(QMdiSubWindow *Window) { return qobject_cast<TFormBase *>(Window->widget()); }

// Form must not be null. Two separate grid base classes count as lists, which is why the class is
// asked by name instead of by one cast.
bool isListWindow(const TFormBase *Form)
{
    const TFormClass *c = Form->FormClass();
    return c->InheritsFrom("TFormBaseDBGrid") || c->InheritsFrom("TFormBaseCxGrid");
}

QIcon nodeIcon(TpdTree *Node)
{
    // A node without an icon number, or with picture bytes that do not load, gets an empty icon;
    // neither case is an error.
    if (!Node->IconID())
        return QIcon();
    QPixmap p;
    p.loadFromData(Node->Icon()->Icon());
    return p.isNull() ? QIcon() : QIcon(p);
}
} // namespace

// Tries the cheap ways first: a shared filter window, then the node's own window, and creates a
// window only when both fail. An empty Caption means the node's own caption.
void TMainForm::OpenNodeForm(TpdTree *Node, const QString &Caption)
{
    // A call that arrives while another is still opening a window is dropped silently, so one
    // opening cannot start inside another.
    if (m_opening)
        return;
    m_opening = true;
    MdiArea->setUpdatesEnabled(false);
    // Declared before the first statement that can throw: its destructor turns drawing on again
    // and clears m_opening on every way out, the early returns and exceptions included.
    struct Reset
    {
        TMainForm *f;
        ~Reset()
        {
            f->MdiArea->setUpdatesEnabled(true);
            f->m_opening = false;
        }
    } reset{this};
    if (!Node)
        raiseError(QStringLiteral("Необходимой формы нет в дереве."));
    // Rights read again: one taken away since the login counts now.
    CheckCanOpenTreeNode(Node);
    // The order matters: a filter node has to look for a shared window before the search by node
    // identifier, because a shared window keeps the object name of the node that first opened it.
    if (reuseFilterWindow(Node) || activateNodeWindow(Node, Caption))
        return;
    const TFormClass *cls = nodeFormClass(Node);
    if (!cls) {
        // A folder opens nothing; a window the program does not have yet tells the user which one.
        if (Node->Form().trimmed().isEmpty())
            return;
        Ui().message(QStringLiteral("Окно «%1» в этой версии программы ещё не сделано.").arg(nodeCaption(Node)),
                     UiMessageKind::Information);
        return;
    }
    // Room is made before the new window joins the area, so the count inside does not include it
    // yet.
    closeLeastRecentWindow();
    // Held by the smart pointer until the area has taken the form; an exception from the cast
    // check or from AfterOpenMDI therefore deletes the half-opened window.
    std::unique_ptr<QObject> created(cls->CreateMDI(this, Node, QString()));
    auto *form = qobject_cast<TFormBase *>(created.get());
    if (!form)
        throw EVeltraError(cls->ClassName() + QStringLiteral(" is not a TFormBase"));
    const QString caption = Caption.isEmpty() ? nodeCaption(Node) : Caption;
    form->setWindowTitle(caption);
    form->AfterOpenMDI();
    // The new subwindow becomes the owner of the form here, so the smart pointer must let go right
    // after, or the form would be deleted twice.
    QMdiSubWindow *w = MdiArea->addSubWindow(form);
    created.release();
    // activateNodeWindow finds the window again by this name, built from the node identifier.
    w->setObjectName(NodeWindowName(Node->GetID()));
    w->setWindowTitle(caption);
    w->setWindowIcon(nodeIcon(Node));
    w->showMaximized();
    showTableBarFor(w);
    addWindowButton(w, Node);
    Timer1Timer();
}

// Shows the table bar for grid windows and hides it for others; a null Window hides it too. The
// button's check mark follows the same answer.
void TMainForm::showTableBarFor(QMdiSubWindow *Window)
{
    TFormBase *form = Window ? formOf(Window) : nullptr;
    const bool list = form && isListWindow(form);
    TableBar->setVisible(list);
    dxBarButtonShowTable->setChecked(list);
}

// Returns false for an ordinary node, and also for a filter node when no list window of the same
// form class shows a filter yet; OpenNodeForm then goes on with its other ways.
bool TMainForm::reuseFilterWindow(TpdTree *Node)
{
    if (Node->IsClone() != 1)
        return false;
    // The most recently active window first.
    QList<QMdiSubWindow *> windows = MdiArea->subWindowList(QMdiArea::ActivationHistoryOrder);
    // The activation history starts with the window activated longest ago, so it is turned round
    // to meet the latest one first.
    std::reverse(windows.begin(), windows.end());
    for (QMdiSubWindow *w : windows) {
        TFormBase *form = formOf(w);
        if (!form || !isListWindow(form) || !form->Tree || form->Tree->Form() != Node->Form()
            || form->Tree->IsClone() != 1)
            continue;
        // The node is replaced before AfterOpenMDI and the refresh, so both already run with the
        // new filter node in Tree.
        form->Tree = Node;
        form->AfterOpenMDI();
        MdiArea->setActiveSubWindow(w);
        if (auto *refresh = form->findChild<QAction *>(QStringLiteral("aRefresh")))
            refresh->trigger();
        setWindowButton(w, Node);
        // The shared window names its parent node as well: a node "Paid" under "Invoices" gives
        // "Invoices - Paid". A node without a parent identifier shows its own caption alone.
        TpdTree *parent = Node->ParentID() ? Node->ParentNode() : nullptr;
        const QString caption = parent ? nodeCaption(parent) + QStringLiteral(" - ") + nodeCaption(Node) : nodeCaption(Node);
        form->setWindowTitle(caption);
        w->setWindowTitle(caption);
        return true;
    }
    return false;
}

// Matches by object name, not by form class, so two nodes that open the same class keep separate
// windows. Titles are set again because the caller may hand in another Caption this time.
bool TMainForm::activateNodeWindow(TpdTree *Node, const QString &Caption)
{
    const QString name = NodeWindowName(Node->GetID());
    for (QMdiSubWindow *w : MdiArea->subWindowList()) {
        if (w->objectName() != name)
            continue;
        const QString caption = Caption.isEmpty() ? nodeCaption(Node) : Caption;
        w->setWindowTitle(caption);
        TFormBase *form = formOf(w);
        if (form) {
            form->setWindowTitle(caption);
            // The browser loads its node's page again (an address handed in may be another).
            if (auto *browser = qobject_cast<TFormBrowser *>(form))
                browser->OpenURL();
            form->AfterOpenMDI();
        }
        MdiArea->setActiveSubWindow(w);
        showTableBarFor(w);
        return true;
    }
    return false;
}

// Finds the class to create; null tells OpenNodeForm that there is nothing to open. A node with a
// negative Num can still end at the pattern report, whether its module is already loaded or the
// usual lookup found no class.
const TFormClass *TMainForm::nodeFormClass(TpdTree *Node)
{
    // A module loaded before that lacks the class will not gain it by loading again.
    if (!FindFormClass(Node->Form()) && !Node->Dll().isEmpty() && FindFormModule(Node->Dll()))
        return Node->Num() < 0 ? FindFormClass(QStringLiteral("TFormBaseReportPattern")) : nullptr;
    if (const TFormClass *c = GetTreeNodeFormClass(Node))
        return c;
    // Report nodes fall back to the generic pattern report.
    if (Node->Num() < 0)
        return FindFormClass(QStringLiteral("TFormBaseReportPattern"));
    return nullptr;
}

// Counts the window about to be opened. With a limit of 10, ten open windows give 10 < 11 and the
// oldest closes, while nine give 10 < 10 and nothing happens. A limit of zero or less means no
// limit, and a positive one that passes the test guarantees that the list is not empty.
void TMainForm::closeLeastRecentWindow()
{
    const int limit = GetMaxMDIWindows();
    const QList<QMdiSubWindow *> windows = MdiArea->subWindowList(QMdiArea::ActivationHistoryOrder);
    if (limit > 0 && limit < windows.size() + 1)
        windows.first()->close();
}

void TMainForm::addWindowButton(QMdiSubWindow *Window, TpdTree *Node)
{
    // The bar is made with the first window. The activation signal is connected in this block so
    // that it is connected once, not once per window.
    if (!WindowsBar) {
        WindowsBar = new QToolBar(QStringLiteral("WindowsBar"), this);
        WindowsBar->setObjectName(QStringLiteral("WindowsBar"));
        WindowsBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        WindowsBar->setMovable(false);
        Workspace->addToolBar(Qt::BottomToolBarArea, WindowsBar);
        connect(MdiArea, &QMdiArea::subWindowActivated, this, [this] { updateWindowsBar(); });
    }
    auto *b = new QToolButton(WindowsBar);
    b->setObjectName(QStringLiteral("WindowButton"));
    b->setCheckable(true);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setPopupMode(QToolButton::MenuButtonPopup);
    // The menu is first a child of the main form. Its window flags are passed along with the new
    // parent because setParent would otherwise reset them and it would stop being a popup.
    QMenu *menu = BuildWindowButtonMenu(Window);
    // The menu goes with its button.
    menu->setParent(b, menu->windowFlags());
    b->setMenu(menu);
    WindowsBar->addWidget(b);
    // Must be stored before setWindowButton below, which finds the button through this property
    // and does nothing without it.
    Window->setProperty(kButtonProperty, QVariant::fromValue(static_cast<QObject *>(b)));
    setWindowButton(Window, Node);
    connect(b, &QToolButton::clicked, this, [this, Window] {
        MdiArea->setActiveSubWindow(Window);
        Window->showMaximized();
        // A click toggles a checkable button by itself, so clicking the active window's button
        // would leave it unchecked; this sets the marks from the active window again.
        updateWindowsBar();
    });
    // A closed window loses its button.
    connect(Window, &QObject::destroyed, b, [this, b] {
        // Removing inside the loop is fine because actions() returns a copy of the list. The
        // button is the context object of the connection, so the handler is dropped if the button
        // goes first.
        for (QAction *a : WindowsBar->actions())
            if (WindowsBar->widgetForAction(a) == b)
                WindowsBar->removeAction(a);
        b->deleteLater();
        updateWindowsBar();
    });
    updateWindowsBar();
}

// Puts the node's text, tooltip, identifier and icon on the button. Also called when a filter
// window changes its node, so the button follows the node shown, not the one that opened the
// window.
void TMainForm::setWindowButton(QMdiSubWindow *Window, TpdTree *Node)
{
    auto *b = qobject_cast<QToolButton *>(Window->property(kButtonProperty).value<QObject *>());
    if (!b)
        return;
    b->setText(nodeCaption(Node));
    b->setToolTip(nodeCaption(Node));
    b->setProperty("NodeID", Node->GetID());
    b->setIcon(nodeIcon(Node));
}

QMenu *TMainForm::BuildWindowButtonMenu(QMdiSubWindow *Window)
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("WindowButtonMenu"));
    // The window area is not drawn while a window changes its state.
    auto withArea = [this](const std::function<void()> &Change) {
        MdiArea->setUpdatesEnabled(false);
        Change();
        MdiArea->setUpdatesEnabled(true);
    };
    // The menu entries hold a guarded pointer that turns null when the window is deleted, and each
    // tests it before acting.
    QPointer<QMdiSubWindow> w = Window;
    menu->addAction(QStringLiteral("Свернуть"), this, [w, withArea] {
        if (w)
            withArea([w] { w->showMinimized(); });
    })->setObjectName(QStringLiteral("WindowMinimize"));
    menu->addAction(QStringLiteral("Развернуть"), this, [this, w, withArea] {
        if (w)
            withArea([this, w] {
                w->showMaximized();
                MdiArea->setActiveSubWindow(w);
            });
    })->setObjectName(QStringLiteral("WindowMaximize"));
    menu->addAction(QStringLiteral("Закрыть"), this, [w, withArea] {
        if (w)
            withArea([w] { w->close(); });
    })->setObjectName(QStringLiteral("WindowClose"));
    menu->addAction(QStringLiteral("Показать в дереве"), this, [this, w] {
        TFormBase *form = w ? formOf(w) : nullptr;
        if (!form || !form->Tree)
            return;
        // Compared by identifier, so the tree item need not hold the same node object as the form.
        // The search stops at the first match.
        const qint64 id = form->Tree->GetID();
        for (QTreeWidgetItemIterator it(TreeView); *it; ++it)
            if (TpdTree *n = NodeOf(*it); n && n->GetID() == id) {
                TreeView->setCurrentItem(*it);
                TreeView->scrollToItem(*it);
                break;
            }
    })->setObjectName(QStringLiteral("WindowShowInTree"));
    return menu;
}

// Called after activation, clicks, creation and closing; it recomputes button widths and check
// marks from the present window list. The early return for an empty list also keeps the divisions
// below from dividing by zero.
void TMainForm::updateWindowsBar()
{
    if (!WindowsBar)
        return;
    const QList<QMdiSubWindow *> windows = MdiArea->subWindowList();
    WindowsBar->setVisible(!windows.isEmpty());
    if (windows.isEmpty())
        return;
    // Buttons are 150 wide until a horizontal bar gets crowded. In a workspace 1200 wide, four
    // windows give 300 each and keep 150; ten give 120, so each button becomes 117. On a side of
    // the workspace the width stays 150.
    int width = 150;
    const Qt::ToolBarArea area = Workspace->toolBarArea(WindowsBar);
    if ((area == Qt::TopToolBarArea || area == Qt::BottomToolBarArea) && Workspace->width() / windows.size() <= 150)
        width = Workspace->width() / windows.size() - 3;
    QMdiSubWindow *active = MdiArea->activeSubWindow();
    for (QMdiSubWindow *w : windows)
        if (auto *b = qobject_cast<QToolButton *>(w->property(kButtonProperty).value<QObject *>())) {
            b->setFixedWidth(width);
            b->setChecked(w == active);
        }
}
