#include "frm_loading.h"
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <QVBoxLayout>
#include <functional>

std::function<void()> &TfrmLoading::WaitOneSecond()
{
    // The window keeps answering (its close button included) while it waits.
    static std::function<void()> wait = [] {
        QEventLoop loop;
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        loop.exec();
    };
    return wait;
}

TfrmLoading::TfrmLoading(QWidget *Parent) : QWidget(Parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmLoading"));
    setFixedSize(329, 104);
    // Colour 15788249 of the original is BGR: a pale blue.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xD9, 0xE8, 0xF0));
    setPalette(pal);
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        setMask(QRegion(rect(), QRegion::Ellipse));
    pMain = new QLabel(this);
    pMain->setObjectName(QStringLiteral("pMain"));
    QFont f = pMain->font();
    f.setBold(true);
    pMain->setFont(f);
    pMain->setAlignment(Qt::AlignCenter);
    pMain->setWordWrap(true);
    lbProgress = new QLabel(this);
    lbProgress->setObjectName(QStringLiteral("lbProgress"));
    lbProgress->setAlignment(Qt::AlignCenter);
    bClose = new QPushButton(QStringLiteral("Закрыть"), this);
    bClose->hide();
    connect(bClose, &QPushButton::clicked, this, &TfrmLoading::bCloseClick);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(30, 14, 30, 10);
    lay->addWidget(pMain);
    lay->addWidget(lbProgress);
    lay->addWidget(bClose, 0, Qt::AlignCenter);
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->geometry().center() - rect().center());
}

void TfrmLoading::ShowLoadingStep(const QString &Text, int Seconds)
{
    if (Seconds <= 0) {
        lbProgress->setText(Text);
        // Long work on this thread follows a step: the window must reach the
        // screen now. A window just shown is not there before the window
        // system has answered (waited for, a second at most), and what is
        // painted goes out with the window system's events. Only those are
        // handled: no input, timers or sockets run in the middle of the work.
        const auto windowSystemOnly =
            QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers;
        QWindow *window = windowHandle();
        QElapsedTimer waited;
        waited.start();
        while (isVisible() && window && !window->isExposed() && waited.elapsed() < 1000) {
            QApplication::processEvents(windowSystemOnly);
            QThread::msleep(5);
        }
        repaint();
        QApplication::processEvents(windowSystemOnly);
        return;
    }
    lbProgress->clear();
    pMain->setText(Text);
    bClose->show();
    // Each countdown runs its own seconds (a second one must not return at once).
    m_counted = 0;
    m_target = Seconds;
    while (m_counted < m_target) {
        bClose->setText(QStringLiteral("Закрыть(%1)").arg(m_target - m_counted));
        repaint();
        QApplication::processEvents();
        WaitOneSecond()();
        ++m_counted;
    }
    bClose->hide();
}

void TfrmLoading::bCloseClick() { m_counted = m_target; }
