#pragma once
// SIGTERM and SIGINT end the program. While it starts, the process ends at
// once (what a killed first start leaves is cleared on the next start); once
// the main window runs, the handler only wakes the event loop, which closes
// the window as a user's close would.
#include <functional>

// Installs both handlers. Call first in main: the database library then
// leaves the signals to us, and its own shutdown on a signal is refused.
void InstallTerminationSignals();
// From now on the first signal calls Handler on the event loop with the
// signal's number, once (needs the application object); later ones are
// ignored while the program closes.
void HandleTerminationSignalsOnEventLoop(std::function<void(int Signal)> Handler);
