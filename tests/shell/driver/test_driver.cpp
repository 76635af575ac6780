// A run-time module for the tests that start the program: it stands for the
// user at the keyboard. VELTRA_TEST_DRIVE lists the steps, separated by ";":
//   open:<node>/<node>...  activates that task-tree node with Enter
//   close                  closes the active child window with Ctrl+F4
//   signal-on-close        a SIGTERM comes again whenever a child window closes
//   quit                   Ctrl+Q, then Enter on the question ("Да" is its default)
// Each step done is told on stderr as "driver: <step>"; "driver: ready" ends them.
#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <csignal>
#include <cstdio>

namespace {

void tell(const QString &Text) { std::fprintf(stderr, "driver: %s\n", qPrintable(Text)); }

QMainWindow *mainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("MainForm") && w->isVisible())
            return qobject_cast<QMainWindow *>(w);
    return nullptr;
}

QTreeWidgetItem *treeItem(QTreeWidget *Tree, const QStringList &Path)
{
    for (QTreeWidgetItemIterator it(Tree); *it; ++it) {
        QStringList path;
        for (QTreeWidgetItem *i = *it; i; i = i->parent())
            path.prepend(i->text(0));
        if (path.mid(path.size() - Path.size()) == Path)
            return *it;
    }
    return nullptr;
}

// Raises SIGTERM again when a child window closes.
class SignalOnClose : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() == QEvent::Close && qobject_cast<QMdiSubWindow *>(Watched))
            std::raise(SIGTERM);
        return false;
    }
};

class Driver : public QObject
{
public:
    explicit Driver(const QStringList &Steps) : QObject(qApp), m_steps(Steps)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        m_timer.start(100);
    }

private:
    void tick()
    {
        QMainWindow *main = mainWindow();
        if (!main || m_busy)
            return;
        if (m_steps.isEmpty()) {
            tell(QStringLiteral("ready"));
            m_timer.stop();
            return;
        }
        const QString step = m_steps.takeFirst();
        auto *area = main->findChild<QMdiArea *>();
        QApplication::setActiveWindow(main);
        if (step.startsWith(QLatin1String("open:"))) {
            auto *tree = main->findChild<QTreeWidget *>(QStringLiteral("TreeView"));
            QTreeWidgetItem *item = tree ? treeItem(tree, step.mid(5).split(QLatin1Char('/'))) : nullptr;
            if (!item) {
                tell(QStringLiteral("no node ") + step.mid(5));
                m_timer.stop();
                return;
            }
            tree->setCurrentItem(item);
            tree->setFocus();
            QTest::keyClick(tree, Qt::Key_Return);
            tell(QStringLiteral("opened %1 window(s)").arg(area->subWindowList().size()));
        } else if (step == QLatin1String("close")) {
            QMdiSubWindow *w = area->activeSubWindow();
            if (w)
                QTest::keyClick(w, Qt::Key_F4, Qt::ControlModifier);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            tell(QStringLiteral("closed, %1 window(s) left").arg(area->subWindowList().size()));
        } else if (step == QLatin1String("signal-on-close")) {
            for (QMdiSubWindow *w : area->subWindowList())
                w->installEventFilter(new SignalOnClose(w));
            tell(step);
        } else if (step == QLatin1String("quit")) {
            // The question's box runs its own event loop: the answer comes from there.
            QTimer::singleShot(300, this, [] {
                if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                    tell(QStringLiteral("answered ") + box->text());
                    QTest::keyClick(box, Qt::Key_Return);
                }
            });
            tell(step);
            m_busy = true;
            // The keys go where the keyboard's focus is.
            QWidget *focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : main, Qt::Key_Q, Qt::ControlModifier);
            m_busy = false;
        }
    }

    QStringList m_steps;
    QTimer m_timer;
    bool m_busy = false;
};

} // namespace

extern "C" Q_DECL_EXPORT void veltraModuleInit()
{
    const QStringList steps = qEnvironmentVariable("VELTRA_TEST_DRIVE").split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (!steps.isEmpty())
        new Driver(steps);
}
