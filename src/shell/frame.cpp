/*
 * Closes each frame of the show. FRAME_End runs the observer, refreshes the title and icon,
 * presents and paces the picture, then updates the progress line and the rate, and last advances
 * the platform's frame. FRAME_RunUpTo plays a stretch of the show ahead of time and leaves a timed
 * note, which FRAME_End or live mode then displays. The state sits in file-level variables without
 * a lock, and FRAME_TimerStart has to set the counter reference before a rate means anything.
 */
#include "shell/frame.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "base/options.h"
#include "base/progress.h"
#include "base/syswin.h"
#include "gfx2d/gfx_simd.h"
#include "guio/guio.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "video/overlay.h"
#include "video/pace.h"
#include "video/present.h"
#include "video/view.h"

const char FRAME_CreditLine[] =
    "Tessarin 2000: Fex/Jorvane/Tobar/Brec-Tal/Mireo/Quintaris. You're watching OrVaLe "
    "Demo...an Tessarin production.";

namespace {
const int32_t kCreditLength = (int32_t)sizeof(FRAME_CreditLine) - 1;
int64_t g_frequency = 1;
int64_t g_reference = 0;
// Starts above the 100-frame limit in FRAME_CountFps, so the first counted frame already opens a
// fresh measuring window.
uint32_t g_frameCount = 300;
float g_lastRate = 0.0f;
bool g_minimizedFlag = true;  // set, so the first frame replaces the creation caption
int32_t g_scrollIndex = -24;
uint32_t g_lastScrollTick = 0;
char g_title[25];
FRAME_Observer g_observer = nullptr;
PROGRESS_Line g_progress;
bool g_progressOn = false;
char g_seekNote[128] = "";
uint32_t g_seekNoteUntil = 0;
}  // namespace

void FRAME_SetObserver(FRAME_Observer observer) { g_observer = observer; }

void FRAME_SetProgress(const char* label, uint64_t totalMs) {
  PROGRESS_Begin(&g_progress, label, totalMs, 0.0, 0.0);
  g_progressOn = true;
}

namespace {
// The show clock's milliseconds so far; the total was an estimate and grows when passed.
void CountProgress() {
  // A clock still below zero counts as nothing done, since the cast would turn it into a huge
  // total.
  uint64_t done = GUIO_Clock > 0 ? (uint64_t)GUIO_Clock : 0;
  if (done > g_progress.total) g_progress.total = done;
  PROGRESS_Update(&g_progress, done);
}
}  // namespace

void FRAME_EndProgress(const char* word) {
  if (!g_progressOn) return;
  CountProgress();
  PROGRESS_End(&g_progress, word);
  g_progressOn = false;
}

void FRAME_Reset() {
  g_minimizedFlag = true;
  g_scrollIndex = -24;
  g_lastScrollTick = 0;
  g_frameCount = 300;
  g_lastRate = 0.0f;
}

void FRAME_TimerStart() {
  g_frequency = PLATFORM_GetCounterFrequency();
  g_reference = PLATFORM_GetCounter();
}

// At index -24 all 24 cells are blank; at -23 the first letter stands in the last cell, so the
// text enters from the right.
void FRAME_ScrollTitle(int32_t index, char out[25]) {
  for (int32_t i = 0; i < 24; i++) {
    int32_t at = index + i;
    out[i] = (at >= 0 && at < kCreditLength) ? FRAME_CreditLine[at] : ' ';
  }
  out[24] = 0;
}

const char* FRAME_MinimizedTitle(uint32_t now) {
  g_minimizedFlag = true;
  // At most one step per frame, and at least 80 ms apart.
  if (now - g_lastScrollTick >= 80) {
    g_lastScrollTick = now;
    // At kCreditLength the title is blank again, so the wrap to -24, blank too, shows no jump.
    if (++g_scrollIndex > kCreditLength) g_scrollIndex = -24;
  }
  FRAME_ScrollTitle(g_scrollIndex, g_title);
  return g_title;
}

void FRAME_MakeIcon(uint32_t* out) {
  memset(out, 0, 32 * 32 * 4);
  if (!GBL_Bits) return;
  for (int32_t r = 0; r < 24; r++)
    for (int32_t c = 0; c < 32; c++) {
      int32_t x = 10 * c, y = 10 * r;
      // Samples a 320 x 240 area: r = 23, c = 31 reads pixel (310, 230) into icon row 27. Samples
      // outside a smaller view stay 0, and the mask clears the top byte.
      if (x < GBL_Width && y < GBL_Height) out[(4 + r) * 32 + c] = GBL_Bits[y * GBL_Pitch + x] & 0xFFFFFF;
    }
}

namespace {
// The progress of a run up to a start time, over the frame it has reached.
void ShowRunningUp(int32_t clock, int32_t fromMs, int32_t toMs) {
  const double done = toMs > fromMs ? 100.0 * (clock - fromMs) / (double)(toMs - fromMs) : 100.0;
  OVERLAY_PrintAt(2, 2, "running up to %.3f s: %3.0f%%", toMs / 1000.0, done);
  VIDEO_Present();
}
}  // namespace

int32_t FRAME_RunUpTo(int32_t fromMs, int32_t toMs, const char* what) {
  if (toMs <= fromMs) return toMs;
  const double fps = SYSWIN_Options.fps > 0 ? SYSWIN_Options.fps : 60.0;
  const bool windowed = !SYSWIN_Options.headless;
  const auto began = std::chrono::steady_clock::now();
  int64_t frames = 0;
  // A headless run passes no callback, so nothing is presented on the way.
  const int32_t reached = GUIO_RunUpTo(fromMs, toMs, fps, windowed ? ShowRunningUp : nullptr, &frames);
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  snprintf(g_seekNote, sizeof g_seekNote, "ran up to %.3f s in %.2f s (%lld frames)", toMs / 1000.0, took,
           (long long)frames);
  g_seekNoteUntil = PLATFORM_GetTicks() + 3000;
  fprintf(stderr, "prismar: %s: the show ran headless from %.3f s to %.3f s first, %lld frames at %g fps in %.2f s\n",
          what, fromMs / 1000.0, toMs / 1000.0, (long long)frames, fps, took);
  return reached;
}

const char* FRAME_SeekNote() {
  // The signed difference keeps the test right when the tick counter wraps: an end at 5 seen from
  // 0xFFFFFFF0 is still 21 ms away.
  if (g_seekNote[0] && (int32_t)(g_seekNoteUntil - PLATFORM_GetTicks()) <= 0) g_seekNote[0] = 0;
  return g_seekNote;
}

void FRAME_End() {
  // Runs before any overlay text is added below.
  if (g_observer) g_observer();
  // Live mode is left out because LIVE_OverlayLines adds the same note to its own lines.
  if (!SYSWIN_Options.headless && !SYSWIN_Options.live && *FRAME_SeekNote()) OVERLAY_PrintAt(2, 11, "%s", g_seekNote);
  if (PLATFORM_IsMinimized()) {
    PLATFORM_RequestTitle(FRAME_MinimizedTitle(PLATFORM_GetTicks()));
    uint32_t icon[32 * 32];
    FRAME_MakeIcon(icon);
    PLATFORM_RequestIcon(icon);
  } else if (g_minimizedFlag) {
    PLATFORM_RequestTitle("OrVaLe by Tessarin");
    // Cleared so the normal title is requested once after a restore, not on every frame.
    g_minimizedFlag = false;
  }
  const int64_t presentBegan = PLATFORM_GetCounter();
  VIDEO_Present();
  VIDEO_Pace(presentBegan, GUIO_Clock);  // one present per display refresh; the counter below sees the presented rate
  if (g_progressOn) CountProgress();
  FRAME_CountFps();
  // F11 switches every SIMD path, the 2D and warp kernels too; they change only here, between
  // two frames, so no drawing ever runs on a half-switched set.
  const bool simd = SYSWIN_UseMMX != 0;
  if (GFX_SimdInUse() != simd) GFX_SelectSimd(simd);
  PLATFORM_AdvanceFrame();
}

void FRAME_CountFps() {
  if (PLATFORM_IsMinimized() || !SYSWIN_ShowFps) return;
  g_frameCount++;
  // Prints the rate worked out by the previous call; this frame's comes below.
  OVERLAY_PrintAt(2, 1, SYSWIN_UseMMX ? "fps: %3.2f (MMX) late %lld" : "fps: %3.2f late %lld", (double)g_lastRate,
                  (long long)VIDEO_PaceLate());
  int64_t counter = PLATFORM_GetCounter();
  int64_t span = counter - g_reference;
  // Averages since the window opened: 30 frames over half a second of counter ticks give 60.
  if (span > 0) g_lastRate = (float)((double)g_frequency * g_frameCount / (double)span);
  if (g_frameCount > 100) {
    g_frameCount = 0;
    g_reference = counter;
  }
}
