// Opening the windows of the task tree: a node opens the window of its
// registered class as a child window, or brings the one already open to the
// front; filter nodes of one window class share a window; past the window
// limit the least recently active window closes; the window bar keeps one
// button per open window.
#include "form_base.h"
#include "form_registry.h"
#include "main_form.h"
#include "sys_admin.h"
#include "refbooks_constants.h"
#include "sys_tree.h"
#include "veltra_error.h"
#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QToolBar>
#include <QToolButton>

namespace {
constexpr const char *kButtonProperty = "WindowButton";

TFormBase *formOf(QMdiSubWindow *Window) { return qobject_cast<TFormBase *>(Window->widget()); }

bool isListWindow(const TFormBase *Form)
{
    const TFormClass *c = Form->FormClass();
    return c->InheritsFrom("TFormBaseDBGrid") || c->InheritsFrom("TFormBaseCxGrid");
}

QIcon nodeIcon(TpdTree *Node)
{
    if (!Node->IconID())
        return QIcon();
    QPixmap p;
    p.loadFromData(Node->Icon()->Icon());
    return p.isNull() ? QIcon() : QIcon(p);
}
} // namespace

void TMainForm::OpenNodeForm(TpdTree *Node, const QString &Caption)
{
    if (m_opening)
        return;
    m_opening = true;
    MdiArea->setUpdatesEnabled(false);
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
    if (reuseFilterWindow(Node) || activateNodeWindow(Node, Caption))
        return;
    const TFormClass *cls = nodeFormClass(Node);
    if (!cls)
        return;
    closeLeastRecentWindow();
    std::unique_ptr<QObject> created(cls->CreateMDI(this, Node, QString()));
    auto *form = qobject_cast<TFormBase *>(created.get());
    if (!form)
        throw EVeltraError(cls->ClassName() + QStringLiteral(" is not a TFormBase"));
    const QString caption = Caption.isEmpty() ? Node->Name() : Caption;
    form->setWindowTitle(caption);
    form->AfterOpenMDI();
    QMdiSubWindow *w = MdiArea->addSubWindow(form);
    created.release();
    w->setObjectName(NodeWindowName(Node->GetID()));
    w->setWindowTitle(caption);
    w->setWindowIcon(nodeIcon(Node));
    w->showMaximized();
    addWindowButton(w, Node);
}

bool TMainForm::reuseFilterWindow(TpdTree *Node)
{
    if (Node->IsClone() != 1)
        return false;
    // The most recently active window first.
    QList<QMdiSubWindow *> windows = MdiArea->subWindowList(QMdiArea::ActivationHistoryOrder);
    std::reverse(windows.begin(), windows.end());
    for (QMdiSubWindow *w : windows) {
        TFormBase *form = formOf(w);
        if (!form || !isListWindow(form) || !form->Tree || form->Tree->Form() != Node->Form()
            || form->Tree->IsClone() != 1)
            continue;
        form->Tree = Node;
        form->AfterOpenMDI();
        MdiArea->setActiveSubWindow(w);
        if (auto *refresh = form->findChild<QAction *>(QStringLiteral("aRefresh")))
            refresh->trigger();
        setWindowButton(w, Node);
        TpdTree *parent = Node->ParentID() ? Node->ParentNode() : nullptr;
        const QString caption = parent ? parent->Name() + QStringLiteral(" - ") + Node->Name() : Node->Name();
        form->setWindowTitle(caption);
        w->setWindowTitle(caption);
        return true;
    }
    return false;
}

bool TMainForm::activateNodeWindow(TpdTree *Node, const QString &Caption)
{
    const QString name = NodeWindowName(Node->GetID());
    for (QMdiSubWindow *w : MdiArea->subWindowList()) {
        if (w->objectName() != name)
            continue;
        const QString caption = Caption.isEmpty() ? Node->Name() : Caption;
        w->setWindowTitle(caption);
        TFormBase *form = formOf(w);
        if (form) {
            form->setWindowTitle(caption);
            // The browser loads its page again.
            if (Node->Form() == QLatin1String("TFormBrowser"))
                QMetaObject::invokeMethod(form, "ReloadPage");
            form->AfterOpenMDI();
        }
        MdiArea->setActiveSubWindow(w);
        return true;
    }
    return false;
}

const TFormClass *TMainForm::nodeFormClass(TpdTree *Node)
{
    if (const TFormClass *c = GetTreeNodeFormClass(Node))
        return c;
    // Report nodes fall back to the generic pattern report.
    if (Node->Num() < 0)
        return FindFormClass(QStringLiteral("TFormBaseReportPattern"));
    return nullptr;
}

void TMainForm::closeLeastRecentWindow()
{
    const int limit = GetMaxMDIWindows();
    const QList<QMdiSubWindow *> windows = MdiArea->subWindowList(QMdiArea::ActivationHistoryOrder);
    if (limit > 0 && limit < windows.size() + 1)
        windows.first()->close();
}

void TMainForm::addWindowButton(QMdiSubWindow *Window, TpdTree *Node)
{
    if (!WindowsBar) {
        WindowsBar = new QToolBar(QStringLiteral("WindowsBar"), this);
        WindowsBar->setObjectName(QStringLiteral("WindowsBar"));
        WindowsBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        WindowsBar->setMovable(false);
        addToolBar(Qt::BottomToolBarArea, WindowsBar);
        connect(MdiArea, &QMdiArea::subWindowActivated, this, [this] { updateWindowsBar(); });
    }
    auto *b = new QToolButton(WindowsBar);
    b->setCheckable(true);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    WindowsBar->addWidget(b);
    Window->setProperty(kButtonProperty, QVariant::fromValue(static_cast<QObject *>(b)));
    setWindowButton(Window, Node);
    connect(b, &QToolButton::clicked, this, [this, Window] {
        MdiArea->setActiveSubWindow(Window);
        Window->showMaximized();
        updateWindowsBar();
    });
    // A closed window loses its button.
    connect(Window, &QObject::destroyed, b, [this, b] {
        for (QAction *a : WindowsBar->actions())
            if (WindowsBar->widgetForAction(a) == b)
                WindowsBar->removeAction(a);
        b->deleteLater();
        updateWindowsBar();
    });
    updateWindowsBar();
}

void TMainForm::setWindowButton(QMdiSubWindow *Window, TpdTree *Node)
{
    auto *b = qobject_cast<QToolButton *>(Window->property(kButtonProperty).value<QObject *>());
    if (!b)
        return;
    b->setText(Node->Name());
    b->setToolTip(Node->Name());
    b->setIcon(nodeIcon(Node));
}

void TMainForm::updateWindowsBar()
{
    if (!WindowsBar)
        return;
    const QList<QMdiSubWindow *> windows = MdiArea->subWindowList();
    WindowsBar->setVisible(!windows.isEmpty());
    if (windows.isEmpty())
        return;
    int width = 150;
    const Qt::ToolBarArea area = toolBarArea(WindowsBar);
    if ((area == Qt::TopToolBarArea || area == Qt::BottomToolBarArea) && this->width() / windows.size() <= 150)
        width = this->width() / windows.size() - 3;
    QMdiSubWindow *active = MdiArea->activeSubWindow();
    for (QMdiSubWindow *w : windows)
        if (auto *b = qobject_cast<QToolButton *>(w->property(kButtonProperty).value<QObject *>())) {
            b->setFixedWidth(width);
            b->setChecked(w == active);
        }
}
