#include "video/pace.h"

#include <ctime>

#include "base/memory.h"
#include "base/syswin.h"
#include "platform/clock.h"
#include "platform/window.h"

namespace {
// Presents watched before the swap's waiting is trusted.
constexpr int32_t kMeasure = 30;

PACE_State g_pace;
bool g_paced = false;
bool g_told = false;  // the settled way of pacing was traced
// At the first paced present: the process's processor time and the counter.
bool g_first = false;
std::clock_t g_firstProcessor = 0;
int64_t g_firstCounter = 0;
// The counter when the sleep before the current frame was due to end and when it did.
int64_t g_wakeDue = 0, g_woke = 0;
int64_t g_lateTraced = 0;  // late presents traced one by one (the first few)
}  // namespace

void PACE_Init(PACE_State* s, double hz, int64_t frequency, bool swapWaits) {
  if (!(hz >= 1.0 && hz <= 1000.0)) hz = 60.0;
  *s = PACE_State{};
  s->period = (int64_t)((double)frequency / hz + 0.5);
  if (s->period < 1) s->period = 1;
  s->swapWaits = swapWaits;
  s->decided = !swapWaits;
}

bool PACE_Sleeps(const PACE_State* s) { return !s->swapWaits || !s->decided; }

int64_t PACE_AfterPresent(PACE_State* s, int64_t now) {
  const int64_t last = s->lastPresent;
  s->lastPresent = now;
  s->presents++;
  if (last && now - last > s->period + s->period / 2) s->late++;
  if (s->swapWaits && !s->decided) {
    // The driver accepted the interval; whether its swaps really wait shows in their spacing.
    if (last) {
      s->measuredSpan += now - last;
      if (++s->measured == kMeasure) {
        s->decided = true;
        s->swapWaits = s->measuredSpan >= (int64_t)kMeasure * s->period * 8 / 10;
      }
    }
    if (!s->decided) return now;
  }
  if (s->swapWaits) {
    // A swap that came back far too soon did not wait (a hidden window, say): the sleep stands
    // in for that one refresh.
    if (last && now - last < s->period / 2) return last + s->period;
    return now;
  }
  const int64_t draw = s->wake ? now - s->wake : -1;
  if (draw >= 0 && draw < s->period) {
    // In time: the next frame starts one period after this one did, so the grid never drifts.
    s->typicalDraw = draw;
    s->wake += s->period;
  } else {
    // The first frame, or a late one: the next starts so that it is shown a period after this.
    s->wake = now + s->period - s->typicalDraw;
  }
  return s->wake;
}

void VIDEO_PaceInit(bool swapWaits) {
  const double hz = PLATFORM_DisplayRefreshRate();
  PACE_Init(&g_pace, hz, PLATFORM_GetCounterFrequency(), swapWaits);
  g_paced = true;
  g_told = false;
  g_first = false;
  g_wakeDue = g_woke = 0;
  g_lateTraced = 0;
  SYSWIN_Trace("Pacing to %g Hz (%s)", hz > 0 ? hz : 60.0, hz > 0 ? "the display's rate" : "unknown rate");
}

int64_t VIDEO_PacePresents() { return g_paced ? g_pace.presents : 0; }
int64_t VIDEO_PaceLate() { return g_paced ? g_pace.late : 0; }

bool VIDEO_PaceProcessorTime(double* processorSeconds, double* realSeconds) {
  if (!g_paced || !g_first || g_pace.presents < 2 || g_firstProcessor == (std::clock_t)-1) return false;
  const std::clock_t now = std::clock();
  if (now == (std::clock_t)-1) return false;
  *processorSeconds = (double)(now - g_firstProcessor) / CLOCKS_PER_SEC;
  *realSeconds = (double)(PLATFORM_GetCounter() - g_firstCounter) / (double)PLATFORM_GetCounterFrequency();
  return *realSeconds > 0;
}

void VIDEO_Pace(int64_t presentBegan, int32_t showMs) {
  // The present that ends the run (ESC, the grab that was asked for, whose picture is written
  // before it is shown) is not waited on by any refresh.
  if (!g_paced || PLATFORM_VirtualClock() || SYSWIN_Quit) return;
  const int64_t now = PLATFORM_GetCounter();
  if (!g_first) {
    g_first = true;
    g_firstProcessor = std::clock();
    g_firstCounter = now;
  }
  const int64_t last = g_pace.lastPresent, lateBefore = g_pace.late;
  const int64_t wake = PACE_AfterPresent(&g_pace, now);
  if (g_pace.late != lateBefore && g_woke && g_lateTraced < 50) {
    // Where the time went: a wake that came late is the system's scheduling, a long drawing
    // the show's, a long present the display's (a display server that was not running).
    g_lateTraced++;
    const double ms = 1000.0 / (double)PLATFORM_GetCounterFrequency();
    SYSWIN_Trace("Late present at %.3f s of the show: %.1f ms after the one before; woke %.1f ms after it was due, "
                 "drew for %.1f ms, presented for %.1f ms",
                 showMs / 1000.0, (double)(now - last) * ms, (double)(g_woke - g_wakeDue) * ms,
                 (double)(presentBegan - g_woke) * ms, (double)(now - presentBegan) * ms);
    if (g_lateTraced == 50) SYSWIN_Trace("Late presents: no more traced one by one");
  }
  if (!g_told && g_pace.decided) {
    g_told = true;
    SYSWIN_Trace("Pacing by %s", g_pace.swapWaits ? "the swap's wait for the refresh" : "sleeping between presents");
  }
  g_wakeDue = wake > now ? wake : now;
  PLATFORM_SleepUntilCounter(wake);
  g_woke = PLATFORM_GetCounter();
}
