// SIGTERM, SIGINT and SIGHUP reach the event loop as a request to close, so a logout or Ctrl-C
// takes the same orderly way out as the operator's close.
#pragma once

#include <functional>

// Installs the handlers once; `onSignal` runs on the event loop (not in the signal handler).
void installShutdownSignals(std::function<void(int signal)> onSignal);
