// Local message pumps: a handler that must wait keeps the rest of the console served meanwhile.
#pragma once

#include <functional>

// Dispatches every pending event once.
void pumpMessages();

// Waits up to the given milliseconds while the event loop runs; returns early, with false,
// when `stop` becomes true (checked every few milliseconds). True when the time ran out or the
// application is quitting (then it returns at once, without waiting).
bool waitWithPump(int milliseconds, const std::function<bool()> &stop = {});
