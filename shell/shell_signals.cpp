#include "shell_signals.h"
#include "fb_database.h"
#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
int g_pipe[2] = {-1, -1};
volatile std::sig_atomic_t g_onEventLoop = 0;
std::function<void(int)> g_handler;

void onSignal(int Signal)
{
    if (!g_onEventLoop)
        ::_exit(128 + Signal);
    const char c = char(Signal);
    [[maybe_unused]] const auto n = ::write(g_pipe[1], &c, 1);
}
} // namespace

void InstallTerminationSignals()
{
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        g_pipe[0] = g_pipe[1] = -1;
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    // The engine shuts its connections down on these signals unless refused;
    // the program closes them itself.
    fb::refuseShutdownOnSignal([] { onSignal(SIGTERM); });
}

void HandleTerminationSignalsOnEventLoop(std::function<void(int)> Handler)
{
    if (g_pipe[0] < 0)
        return;
    g_handler = std::move(Handler);
    auto *n = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(n, &QSocketNotifier::activated, n, [] {
        static bool handled = false;
        char c = 0;
        int signal = 0;
        while (::read(g_pipe[0], &c, 1) == 1)
            signal = c;
        // The close runs its windows' events, and the engine passes each
        // signal on once more: a signal that comes meanwhile starts no second close.
        if (!signal || !g_handler || handled)
            return;
        handled = true;
        g_handler(signal);
    });
    g_onEventLoop = 1;
}
