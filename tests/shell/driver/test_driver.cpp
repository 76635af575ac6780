// A run-time module for the tests that start the program: it stands for the
// user at the keyboard. VELTRA_TEST_DRIVE lists the steps, separated by ";":
//   open:<node>/<node>...  activates that task-tree node with Enter
//   close                  closes the active child window with Ctrl+F4
//   signal-on-close        a SIGTERM comes again whenever a child window closes
//   quit                   Ctrl+Q, then Enter on the question ("Да" is its default)
//   new-database           Enter on the window "Первый запуск" (its default creates one)
//   title                  tells the main window's title and the tray icon's tip
//   department             tells the department chosen in the bar "Подразделение"
//   department-next        chooses the next one there with the Down key, then tells it
// Each step done is told on stderr as "driver: <step>"; "driver: ready" ends them.
// Whatever else the user sees is told too: each text the loading window
// shows on screen ("driver: loading <text>") and each message box, which is
// answered with Enter ("driver: message <caption>: <text>").
#include <QApplication>
#include <QComboBox>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QLabel>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWindow>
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

// Tells each new text of the loading window's step as it is painted on screen.
class LoadingWatch : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() != QEvent::Paint || Watched->objectName() != QLatin1String("lbProgress"))
            return false;
        auto *label = qobject_cast<QLabel *>(Watched);
        QWindow *window = label ? label->window()->windowHandle() : nullptr;
        if (!window || label->window()->objectName() != QLatin1String("frmLoading") || !window->isExposed())
            return false;
        if (!label->text().isEmpty() && label->text() != m_last)
            tell(QStringLiteral("loading ") + label->text());
        m_last = label->text();
        return false;
    }

private:
    QString m_last;
};

class Driver : public QObject
{
public:
    explicit Driver(const QStringList &Steps) : QObject(qApp), m_steps(Steps)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        m_timer.start(100);
        // A timer of its own: a box shown while a step runs stops that step's timer.
        connect(&m_boxTimer, &QTimer::timeout, this, [this] { answerMessage(); });
        m_boxTimer.start(100);
    }

private:
    void answerMessage()
    {
        // The question of "quit" is answered by that step.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || m_quitAsked)
            return;
        tell(QStringLiteral("message ") + box->windowTitle() + QStringLiteral(": ") + box->text());
        QTest::keyClick(box, Qt::Key_Return);
    }

    void tick()
    {
        if (m_busy)
            return;
        QWidget *modal = QApplication::activeModalWidget();
        if (!m_steps.isEmpty() && m_steps.first() == QLatin1String("new-database")) {
            if (modal && modal->objectName() == QLatin1String("FormFirstStart")) {
                tell(m_steps.takeFirst());
                QTest::keyClick(modal, Qt::Key_Return);
            }
            return;
        }
        QMainWindow *main = mainWindow();
        if (!main)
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
        } else if (step == QLatin1String("title")) {
            tell(QStringLiteral("title ") + main->windowTitle());
            auto *tray = main->findChild<QSystemTrayIcon *>();
            tell(QStringLiteral("tray ") + (tray ? tray->toolTip() : QString()));
        } else if (step.startsWith(QLatin1String("department"))) {
            auto *departments = main->findChild<QComboBox *>(QStringLiteral("dxBarPdr"));
            if (departments && step == QLatin1String("department-next"))
                QTest::keyClick(departments, Qt::Key_Down);
            tell(QStringLiteral("department ") + (departments ? departments->currentText() : QString()));
        } else if (step == QLatin1String("quit")) {
            // The question's box runs its own event loop: the answer comes from there.
            m_quitAsked = true;
            QTimer::singleShot(300, this, [this] {
                m_quitAsked = false;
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
    QTimer m_boxTimer;
    bool m_busy = false;
    bool m_quitAsked = false;
};

} // namespace

extern "C" Q_DECL_EXPORT void veltraModuleInit()
{
    const QStringList steps = qEnvironmentVariable("VELTRA_TEST_DRIVE").split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (!steps.isEmpty())
        new Driver(steps);
    qApp->installEventFilter(new LoadingWatch(qApp));
}
