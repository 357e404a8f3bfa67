// SIGTERM, SIGINT and SIGHUP reach the event loop as a request to close, so a logout or Ctrl-C
// takes the same orderly way out as the operator's close.
#pragma once

#include <functional>

// Catches the signals from now on, before the application object exists: what arrives waits for
// installShutdownSignals instead of ending the program with the default action.
void catchShutdownSignals();
// Catches the signals (once) and delivers them, those that waited too, to `onSignal` on the event
// loop (not in the signal handler). Needs the application object.
void installShutdownSignals(std::function<void(int signal)> onSignal);
