// Ctrl-C (SIGINT) and SIGTERM. The first one asks the program to stop: it sets the quit flag
// the main loop and the demo thread watch, and whatever is running winds down (frames written
// so far stay, a recording is not put in place). Where nothing watches the flag (the setup
// dialog), on a second signal, or when the wind-down takes longer than a second, the process
// ends at once with status 128 + the signal number.
#pragma once
#include <atomic>
#include <cstdint>

// Installs the handlers; `quit` is set to 1 by the first signal. Call before video starts, so
// the window system's own handlers (which would only queue a quit event) stay out.
void PLATFORM_CatchStopSignals(std::atomic<uint8_t>* quit);
// While on, a signal ends the process at once (a modal dialog runs that watches no flag).
void PLATFORM_StopAtOnce(bool on);
// The signal that asked to stop (SIGINT, SIGTERM), or 0.
int PLATFORM_StopSignal();
