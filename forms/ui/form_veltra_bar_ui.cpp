/*
 * Goes from the clicked action or button to its tool bar, from there to the top-level window, and
 * then over that window's MDI children, triggering the refresh action of each list that passes the
 * tests. Nothing is kept between calls, and a failed lookup ends the call or skips the child
 * quietly.
 */
#include "form_veltra_bar_ui.h"
#include <QAbstractButton>
#include <QAction>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QToolBar>

namespace {

// The main window of a clicked tool-bar button; null for other senders.
QMainWindow *mainWindowOfButton(QObject *Sender)
{
    QWidget *bar = nullptr;
    if (auto *action = qobject_cast<QAction *>(Sender)) {
        // An action may sit in menus as well as in tool bars; the first tool bar found decides the
        // window.
        for (QObject *o : action->associatedObjects())
            if ((bar = qobject_cast<QToolBar *>(o)))
                break;
    } else if (auto *button = qobject_cast<QAbstractButton *>(Sender)) {
        bar = qobject_cast<QToolBar *>(button->parentWidget());
    }
    return bar ? qobject_cast<QMainWindow *>(bar->window()) : nullptr;
}

// Compares names up the superclass chain, so derived lists match too and their header is not
// needed here.
bool inheritsClass(const QObject *Object, const char *ClassName)
{
    for (const QMetaObject *m = Object->metaObject(); m; m = m->superClass())
        if (qstrcmp(m->className(), ClassName) == 0)
            return true;
    return false;
}

} // namespace

void RefreshWindowBarLists(QObject *Sender)
{
    QMainWindow *main = mainWindowOfButton(Sender);
    if (!main)
        return;
    auto *windowBar = main->findChild<QToolBar *>(QStringLiteral("WindowsBar"));
    if (!windowBar)
        return;
    for (QMdiSubWindow *w : main->findChildren<QMdiSubWindow *>()) {
        auto *button = qobject_cast<QWidget *>(w->property("WindowButton").value<QObject *>());
        // The widget is tested before inheritsClass, which dereferences its argument at once.
        if (!button || button->parentWidget() != windowBar || !w->widget() || !inheritsClass(w->widget(), "TFormBaseDBGrid"))
            continue;
        if (auto *refresh = w->widget()->findChild<QAction *>(QStringLiteral("aRefresh")))
            refresh->trigger();
    }
}
