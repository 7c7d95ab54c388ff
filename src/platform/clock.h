// The platform clock: the millisecond tick counter and the high-resolution counter, either
// following real time or, in export runs, a virtual clock that moves only when a frame ends,
// so every timer of the show (the run loop and the parts' own 8 ms / 16 ms timers) is
// deterministic.
#pragma once
#include <cstdint>

// Milliseconds since an arbitrary origin; wraps at 2^32.
uint32_t PLATFORM_GetTicks();
// The calling thread's tick counter stands at ticks until it is let go (hold false): a loading
// that runs beside the show reads the ticks it would have read before the show's first frame.
void PLATFORM_HoldTicks(bool hold, uint32_t ticks);
// High-resolution counter and its counts per second.
int64_t PLATFORM_GetCounter();
int64_t PLATFORM_GetCounterFrequency();

// Virtual clock: after PLATFORM_UseVirtualClock(fps), the clocks start at 0 and advance by
// exactly 1/fps seconds at each PLATFORM_AdvanceFrame call: frame k is at SPAN_FrameMicros(k)
// (base/span), tick values are its whole milliseconds. fps 0 returns to real time.
void PLATFORM_UseVirtualClock(double fps);
bool PLATFORM_VirtualClock();
void PLATFORM_AdvanceFrame();
// A stretch of virtual time inside a real-time run (running the show headless up to a start
// time): from now the clocks move by exactly 1/fps at each PLATFORM_AdvanceFrame, starting
// where real time stands; false (nothing changes) when the clock is virtual already. The end
// returns to real time, which goes on from where the stretch left the clocks, so a timer
// taken during the stretch measures on without a jump.
bool PLATFORM_BeginVirtualStretch(double fps);
// The virtual clock counts its frames again from 0 at `micros` (never earlier than a tick it
// has shown): frame k is then at micros + SPAN_FrameMicros(k).
void PLATFORM_RestartVirtualAt(int64_t micros);
void PLATFORM_EndVirtualStretch();
// The frames the virtual clock has advanced since it started (0 on real time): the number of
// the frame being drawn.
int64_t PLATFORM_VirtualFrames();
// Tests: set the virtual time directly (in microseconds).
void PLATFORM_SetVirtualMicros(int64_t micros);
// Sleeps until the high-resolution counter reaches `until` (at once when it has).
void PLATFORM_SleepUntilCounter(int64_t until);
