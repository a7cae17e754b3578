#pragma once
// Letting pending events run on the one UI thread.

namespace rt {

// Runs the events that are pending now and returns.
void DoEvents();

// Runs pending events, then blocks for at most maxMs waiting for more, so that a
// waiting loop does not spin. Under a test clock the clock moves on instead.
void PumpBriefly(int maxMs = 10);

// Ends the process with the status given, as the old End statement did. Tests replace
// the handler so that a road that ends the program can be observed.
[[noreturn]] void EndProcess(int status);
using EndHandler = void (*)(int status);
void SetEndHandler(EndHandler handler);

}  // namespace rt
