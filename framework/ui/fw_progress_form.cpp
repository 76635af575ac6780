/*
 * Shows a small window while a session runs a long operation, and carries the user's cancel
 * request back to that session. ShowSessionProgress installs a handler on the session; its reports
 * create the window, feed SetProgress and then pump events, which lets the animation and the
 * cancel button work while the operation holds the thread. The button sets a flag in the window,
 * and the handler reads it after pumping and returns it through Cancel.
 */
#include "fw_progress_form.h"
#include "fw_dm_object.h"
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

namespace {
// A sheet flying from one folder to the other.
class TCopyAnimation : public QWidget
{
public:
    // Twenty steps of 80 ms make one flight of 1.6 s. The timer needs event processing to fire, so
    // the sheet stands still between two reports that are far apart.
    explicit TCopyAnimation(QWidget *Parent) : QWidget(Parent)
    {
        setFixedSize(260, 48);
        auto *t = new QTimer(this);
        connect(t, &QTimer::timeout, this, [this] {
            m_step = (m_step + 1) % 20;
            update();
        });
        t->start(80);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor folder(230, 190, 80);
        for (int x : {8, width() - 48}) {
            p.setPen(folder.darker(140));
            p.setBrush(folder);
            p.drawRect(x, 14, 40, 28);
            p.drawRect(x, 10, 16, 6);
        }
        const int span = width() - 96;
        // The fixed width of 260 gives a span of 164, so the sheet goes from x 40 at step 0 to x
        // 204 at step 19. Its arc starts at y 18 and peaks at y 7 in steps 9 and 10.
        const int x = 40 + span * m_step / 19;
        const int y = 18 - int(12.0 * (1.0 - std::abs(m_step - 9.5) / 9.5));
        p.setPen(Qt::darkGray);
        p.setBrush(Qt::white);
        p.drawRect(x, y, 14, 18);
        for (int i = 0; i < 3; ++i)
            p.drawLine(x + 3, y + 5 + 4 * i, x + 11, y + 5 + 4 * i);
    }

private:
    int m_step = 0;
};
} // namespace

TFormProgress::TFormProgress(QWidget *Parent)
    : QWidget(Parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(QStringLiteral("Подождите идет выполнение операции"));
    setWindowModality(Qt::ApplicationModal);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new TCopyAnimation(this), 0, Qt::AlignHCenter);
    auto *row = new QHBoxLayout;
    cxLabelName = new QLabel(this);
    cxLabelCount = new QLabel(this);
    cxLabelCount->setMinimumWidth(60);
    cxLabelCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btnCancel->setToolTip(QStringLiteral("Отмена"));
    row->addWidget(cxLabelName, 1);
    row->addWidget(cxLabelCount);
    row->addWidget(btnCancel);
    layout->addLayout(row);
    cxProgressBar = new QProgressBar(this);
    cxProgressBar->setRange(0, 100);
    cxProgressBar->setFormat(QStringLiteral("Выполнение %p%"));
    layout->addWidget(cxProgressBar);
    setMinimumWidth(360);
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        m_cancelled = true;
        btnCancel->setEnabled(false);
    });
    adjustSize();
    placeAtBottomLeft();
}

void TFormProgress::placeAtBottomLeft()
{
    const QScreen *s = QGuiApplication::primaryScreen();
    if (!s)
        return;
    const QRect work = s->availableGeometry();
    move(s->geometry().left(), work.height() - frameGeometry().height());
}

// The frame is known once the window is shown: it is placed again then.
void TFormProgress::showEvent(QShowEvent *Event)
{
    QWidget::showEvent(Event);
    placeAtBottomLeft();
}

void TFormProgress::SetProgress(const QString &Text, int Count, int Percent)
{
    cxLabelName->setText(Text);
    cxLabelCount->setText(Count > 0 ? QString::number(Count) : QString());
    // QProgressBar ignores a value outside its range, so the percentage is clamped first: 130
    // shows as 100 and -5 as 0.
    cxProgressBar->setValue(qBound(0, Percent, 100));
}

void TFormProgress::ShowSessionProgress(TDMSession *Session)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    // The handler keeps this holder alive through its capture. The QPointer turns null when the
    // window is deleted, by the closing report or along with its parent, and the next report with
    // a text then makes a new window whose cancel flag is clear.
    auto window = std::make_shared<QPointer<TFormProgress>>();
    Session->OnProgress = [window](TFWObject *, const QString &Text, int Count, int Percent, bool &Cancel) {
        QPointer<TFormProgress> &w = *window;
        if (Text.isEmpty()) {
            delete w.data();
            return;
        }
        if (!w) {
            w = new TFormProgress(QApplication::activeWindow());
            w->show();
        }
        w->SetProgress(Text, Count, Percent);
        // The window is modal: only its "Отмена" takes input meanwhile.
        QCoreApplication::processEvents();
        // Code run by processEvents may have destroyed the window, so the pointer is tested again;
        // if it is gone, Cancel keeps the value it came in with.
        if (w)
            Cancel = w->Cancelled();
    };
}
