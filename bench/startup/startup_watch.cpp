// A run-time module the start benchmark puts beside the program: it stands
// for the user who waits for the main window. The window "Первый запуск" is
// answered with Enter as soon as it shows; the main window's first paint on
// screen ends the run through SIGTERM, as a user's close would. Each moment is
// told on stderr as "watch: <what> <CLOCK_MONOTONIC nanoseconds>".
#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <csignal>
#include <cstdio>
#include <ctime>

namespace {

void tell(const char *What)
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    std::fprintf(stderr, "watch: %s %lld\n", What, static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec);
    std::fflush(stderr);
}

class Watch : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        auto *w = qobject_cast<QWidget *>(Watched);
        if (!w || !w->isWindow())
            return false;
        if (Event->type() == QEvent::Show && w->objectName() == QLatin1String("FormFirstStart") && !m_answered) {
            m_answered = true;
            tell("first-start-shown");
            // Answered from the window's own event loop, once it runs.
            QPointer<QWidget> window(w);
            QTimer::singleShot(0, this, [window] {
                tell("first-start-answered");
                if (window)
                    QTest::keyClick(window, Qt::Key_Return);
            });
        } else if (Event->type() == QEvent::Paint && w->objectName() == QLatin1String("MainForm") && !m_shown &&
                   w->windowHandle() && w->windowHandle()->isExposed()) {
            m_shown = true;
            // Stamped once the whole window (its children too) is painted.
            QTimer::singleShot(0, this, [] {
                tell("main-window-shown");
                std::raise(SIGTERM);
            });
        }
        return false;
    }

private:
    bool m_answered = false;
    bool m_shown = false;
};

} // namespace

extern "C" Q_DECL_EXPORT void veltraModuleInit() { qApp->installEventFilter(new Watch(qApp)); }
