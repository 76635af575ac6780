#pragma once
// Helpers of the scheme tests: a small scheme, and answering the modal
// window a command opens.
#include "flow_chart.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>

namespace chartfx {

// Objects A (20,20), B (20,200) and C (300,100); A is joined to B.
inline void fillScheme(TFlowChart &chart)
{
    chart.CreateObject(QRect(20, 20, 120, 60), fcsRectangle)->SetText(QStringLiteral("A"));
    chart.CreateObject(QRect(20, 200, 120, 60), fcsEllipse)->SetText(QStringLiteral("B"));
    chart.CreateObject(QRect(300, 100, 80, 80), fcsDiamond)->SetText(QStringLiteral("C"));
    chart.CreateConnection(chart.Object(0), chart.Object(1), 14, 6);
}

// Runs Answer on the first modal window of type W that opens, once it is
// shown; a command that opens none leaves Answer unrun (see the flag).
template <class W>
class WhenModal
{
public:
    explicit WhenModal(std::function<void(W *)> Answer) : m_answer(std::move(Answer))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *w = qobject_cast<W *>(QApplication::activeModalWidget());
            if (!w || !w->isVisible())
                return;
            m_timer.stop();
            m_ran = true;
            m_answer(w);
        });
        m_timer.start();
    }
    bool ran() const { return m_ran; }

private:
    std::function<void(W *)> m_answer;
    QTimer m_timer;
    bool m_ran = false;
};

} // namespace chartfx
