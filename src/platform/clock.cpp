#include "platform/clock.h"

#include <SDL.h>

#include <atomic>
#include <cmath>
#include <ctime>

#include "base/span.h"

namespace {
std::atomic<bool> g_virtual{false};
double g_fps = 0.0;
std::atomic<int64_t> g_virtualMicros{0};
int64_t g_frames = 0;
int64_t g_originMicros = 0;             // where a virtual stretch inside a real-time run began
std::atomic<int64_t> g_realShift{0};    // microseconds added to the real tick counter after one
bool g_stretch = false;                 // the virtual clock is such a stretch
// A thread whose tick counter stands still (the parts' loading beside the show).
thread_local bool t_held = false;
thread_local uint32_t t_heldTicks = 0;

// The real tick counter in microseconds (the parts' timers read the ticks; the
// high-resolution counter serves the pacing and the rate, which do not run in a stretch).
int64_t RealMicros() { return (int64_t)SDL_GetTicks64() * 1000 + g_realShift.load(); }
}  // namespace

uint32_t PLATFORM_GetTicks() {
  if (t_held) return t_heldTicks;
  if (g_virtual) return (uint32_t)(g_virtualMicros.load() / 1000);
  return (uint32_t)(RealMicros() / 1000);
}

int64_t PLATFORM_GetCounter() {
  if (g_virtual) return g_virtualMicros.load();
  return (int64_t)SDL_GetPerformanceCounter();
}

int64_t PLATFORM_GetCounterFrequency() {
  if (g_virtual) return 1000000;
  return (int64_t)SDL_GetPerformanceFrequency();
}

void PLATFORM_UseVirtualClock(double fps) {
  g_stretch = false;
  g_originMicros = 0;
  if (fps > 0) {
    g_fps = fps;
    g_frames = 0;
    g_virtualMicros = 0;
    g_virtual = true;
  } else {
    g_virtual = false;
  }
}

bool PLATFORM_VirtualClock() { return g_virtual; }

void PLATFORM_HoldTicks(bool hold, uint32_t ticks) {
  t_held = hold;
  t_heldTicks = ticks;
}

void PLATFORM_AdvanceFrame() {
  if (!g_virtual) return;
  // Computed from the frame number, not accumulated, so 60 fps never drifts; the frame spans
  // of the headless runs count with the same rule.
  g_frames++;
  g_virtualMicros = g_originMicros + SPAN_FrameMicros(g_frames, g_fps);
}

void PLATFORM_RestartVirtualAt(int64_t micros) {
  if (!g_virtual) return;
  g_originMicros = micros;
  g_frames = 0;
  g_virtualMicros = micros;
}

bool PLATFORM_BeginVirtualStretch(double fps) {
  if (g_virtual || !(fps > 0)) return false;
  g_originMicros = RealMicros();
  g_fps = fps;
  g_frames = 0;
  g_virtualMicros = g_originMicros;
  g_stretch = g_virtual = true;
  return true;
}

void PLATFORM_EndVirtualStretch() {
  if (!g_stretch) return;
  // Real time goes on from where the stretch left the clocks: later frames see it continue.
  const int64_t reached = g_virtualMicros.load();
  g_virtual = g_stretch = false;
  g_realShift = g_realShift.load() + (reached - RealMicros());
  g_originMicros = 0;
}

int64_t PLATFORM_VirtualFrames() { return g_virtual ? g_frames : 0; }

void PLATFORM_SetVirtualMicros(int64_t micros) {
  g_virtual = true;
  g_originMicros = 0;
  g_virtualMicros = micros;
  // The frame count follows, so the next frame steps on from here rather than from before.
  if (g_fps > 0) g_frames = (int64_t)std::llround((double)micros * g_fps / 1e6);
}

void PLATFORM_SleepUntilCounter(int64_t until) {
#ifdef __EMSCRIPTEN__
  // A page is paced by the browser's animation frames; a sleep there would only spin.
  (void)until;
  return;
#endif
  if (g_virtual) return;
  const int64_t now = PLATFORM_GetCounter();
  if (until <= now) return;
  const double seconds = (double)(until - now) / (double)PLATFORM_GetCounterFrequency();
  if (seconds > 1.0) return;  // never a long stall, whatever the caller computed
  timespec ts;
  ts.tv_sec = 0;
  ts.tv_nsec = (long)(seconds * 1e9);
  while (nanosleep(&ts, &ts) != 0) {
  }
}
