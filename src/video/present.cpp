#include "video/present.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <unistd.h>

#include "base/memory.h"
#include "base/options.h"
#include "base/profile.h"
#include "base/progress.h"
#include "base/span.h"
#include "base/syswin.h"
#include "export/frame_writer.h"
#include "export/png.h"
#include "export/scale.h"
#include "platform/clock.h"
#include "platform/gl.h"
#include "platform/surface.h"
#include "platform/window.h"
#include "video/display.h"
#include "video/overlay.h"
#include "video/pace.h"
#include "video/view.h"

namespace {
const int32_t kNoClock = 0;
const int32_t* g_clock = &kNoClock;
bool g_gl = false;       // a window presents (through OpenGL or its surface)
bool g_surface = false;  // through the window's surface, scaled by g_presentScaler
EXPORT_Scaler g_presentScaler;
int32_t g_presentArea[4] = {0, 0, 0, 0};
int32_t g_presentSize[2] = {0, 0};
// The view the surface shows (when g_shownValid): a present scales again only the rows that read
// a changed pixel of it, and sends only those parts to the display server; a still picture
// (a paused show) is neither scaled nor sent again. Kept only where the surface keeps its
// pixels from one present to the next (g_keeps: seen once), so a page's canvas, filled whole
// every frame, costs no copy.
std::vector<uint32_t> g_shown;
bool g_shownValid = false;
bool g_keeps = false;
// The rows scaled and the pixels sent, against what whole pictures would have been, for --trace.
uint64_t g_rowsScaled = 0, g_rowsWhole = 0, g_pixelsSent = 0, g_pixelsWhole = 0;
// How long the scaling into the surface took on the last presents, for --trace (µs).
float g_scaleUs[4096];
uint64_t g_scales = 0, g_scalesSkipped = 0;
int32_t g_grabMisses = 0;  // frames due for the grab that found no surface
int32_t g_saved[4] = {0, 0, 0, 0};  // left, top, right, bottom
// The headless window: where it rests (the picture) and where the window functions put it.
int32_t g_restW = 320, g_restH = 240;
int32_t g_headless[4] = {0, 0, 320, 240};  // left, top, right, bottom
uint32_t g_presented = 0;
uint32_t g_framesWritten = 0;
bool g_grabbed = false;
bool g_writers = false;  // the frame writers run
std::vector<uint32_t> g_staging;
// --size: frames are scaled as the export scales them, the view centred 4:3 in the picture.
EXPORT_Scaler g_frameScaler;
int32_t g_frameArea[4] = {0, 0, 0, 0};  // the area g_frameScaler was set up for
std::vector<uint32_t> g_scaledFrame;
int32_t g_showEndMs = 0;   // the timeline's end, for the frame count of a render
PROGRESS_Line g_progress;  // headless renders
bool g_progressOn = false;
PROFILE_Row g_profileRows[512];

// The F10 overlay: the last whole second's frame figures and the functions that took the most
// time in it, below the frame counter's line.
void DrawProfile(uint32_t* frame) {
  char line[128];
  PROFILE_Figures f = PROFILE_Frames();
  int32_t y = 11;
  snprintf(line, sizeof line, "frame us: med %.0f p99 %.0f max %.0f (%llu/s)", f.median, f.p99, f.max,
           (unsigned long long)f.calls);
  OVERLAY_DrawText(frame, 320, 240, 320, 2, y, line);
  y += 10;
  OVERLAY_DrawText(frame, 320, 240, 320, 2, y, "function             calls    med    p99    max");
  size_t n = PROFILE_Functions(g_profileRows, sizeof g_profileRows / sizeof g_profileRows[0]);
  // Rows are 9 pixels apart from y = 30 on, and the test leaves room for 23 of them; the last
  // starts at 228 and ends inside the view.
  for (size_t i = 0; i < n && y + 20 < 240; i++) {
    const PROFILE_Figures& r = g_profileRows[i].figures;
    y += 9;
    // Names are padded or cut to 20 characters, which keeps the figures under their headings.
    snprintf(line, sizeof line, "%-20.20s %5llu %6.0f %6.0f %6.0f", g_profileRows[i].name,
             (unsigned long long)r.calls, r.median, r.p99, r.max);
    OVERLAY_DrawText(frame, 320, 240, 320, 2, y, line);
  }
}

bool WindowFunctionsActive() {
  return g_gl && SetupChoices.Windowed && !PLATFORM_IsMinimized();
}

bool HeadlessWindowAtRest() {
  return g_headless[0] == 0 && g_headless[1] == 0 && g_headless[2] == g_restW && g_headless[3] == g_restH;
}

// The frames a render will write from this one on: up to --to or the show's end (base/span).
uint64_t FramesTotal() {
  return (uint64_t)SPAN_FramesLeft(PLATFORM_VirtualFrames(), *g_clock, SPAN_EndMs(g_showEndMs), SYSWIN_Options.fps);
}

// Headless runs write the view itself, one PNG per frame inside the asked-for span.
void WriteFrame() {
  const SYSWIN_RunOptions& o = SYSWIN_Options;
  if (!o.framesDir || !GBL_Bits) return;
  if (*g_clock < SPAN_FromMs()) return;
  if (*g_clock >= SPAN_EndMs(g_showEndMs)) {
    SYSWIN_Quit = 1;
    return;
  }
  if (!g_progressOn) {
    PROGRESS_Begin(&g_progress, "frames", FramesTotal(), o.fps, *g_clock / 1000.0);
    g_progressOn = true;
  }
  char path[4096];
  snprintf(path, sizeof path, "%s/frame_%06u.png", o.framesDir, g_framesWritten);
  // --size: scaled here (a millisecond at 1280 x 960), compressed by the writers.
  const uint32_t* pixels = GBL_Bits;
  int32_t w = GBL_Width, h = GBL_Height, pitch = GBL_Pitch;
  int32_t area[4];
  const bool boomed = VIDEO_HeadlessArea(area);
  if ((o.outWidth > 0 && o.outHeight > 0) || boomed) {
    const int32_t ow = o.outWidth > 0 ? o.outWidth : w, oh = o.outHeight > 0 ? o.outHeight : h;
    if (!boomed) VIDEO_Viewport(ow, oh, true, &area[0], &area[1], &area[2], &area[3]);
    const int32_t* was = g_frameArea;
    if (g_frameScaler.srcW != w || g_frameScaler.srcH != h || was[0] != area[0] || was[1] != area[1] ||
        was[2] != area[2] || was[3] != area[3]) {
      EXPORT_ScalerSetup(&g_frameScaler, w, h, ow, oh, area[0], area[1], area[2], area[3], o.bilinear);
      g_scaledFrame.resize((size_t)ow * oh);
      memcpy(g_frameArea, area, sizeof g_frameArea);
    }
    EXPORT_ScalerRun(&g_frameScaler, GBL_Bits, GBL_Pitch, g_scaledFrame.data(), ow);
    pixels = g_scaledFrame.data();
    w = pitch = ow;
    h = oh;
  }
  if (!g_writers && !(g_writers = EXPORT_FramesBegin(w, h))) {
    SYSWIN_Error("Can't start the frame writers");
    SYSWIN_ExitCode = 1;
    SYSWIN_Quit = 1;
    return;
  }
  if (!EXPORT_FramesSubmit(path, pixels, pitch)) {
    SYSWIN_ExitCode = 1;
    SYSWIN_Quit = 1;
    return;
  }
  g_framesWritten++;
  PROGRESS_Update(&g_progress, g_framesWritten);
}

// The surface's picture as the GL read-back gives it: RGB bytes, bottom row first.
bool ReadSurface(const uint32_t* pixels, int32_t pitch, uint8_t* rgb, int32_t w, int32_t h) {
  for (int32_t y = 0; y < h; y++) {
    const uint32_t* row = pixels + (size_t)(h - 1 - y) * pitch;
    uint8_t* out = rgb + (size_t)y * w * 3;
    for (int32_t x = 0; x < w; x++) {
      out[3 * x] = (uint8_t)(row[x] >> 16);
      out[3 * x + 1] = (uint8_t)(row[x] >> 8);
      out[3 * x + 2] = (uint8_t)row[x];
    }
  }
  return true;
}

// pixels: the surface's picture (nullptr: read the GL back buffer).
void Grab(int32_t w, int32_t h, const uint32_t* pixels = nullptr, int32_t pitch = 0) {
  std::vector<uint8_t> rgb((size_t)w * h * 3);
  bool ok = (pixels ? ReadSurface(pixels, pitch, rgb.data(), w, h) : PLATFORM_GLReadBack(rgb.data(), w, h)) &&
            EXPORT_WritePngRgb(SYSWIN_Options.grabFile, rgb.data(), w, h, true);
  if (!ok) {
    SYSWIN_Error("Can't grab the frame into %s", SYSWIN_Options.grabFile);
    SYSWIN_ExitCode = 1;
  } else {
    fprintf(stderr, "prismar: grabbed %dx%d at %.3f s into %s\n", w, h, *g_clock / 1000.0,
            SYSWIN_Options.grabFile);
  }
  g_grabbed = true;
  SYSWIN_Quit = 1;
}
}  // namespace

uint32_t VIDEO_FramesPresented() { return g_presented; }
void VIDEO_SetClock(const int32_t* clock) { g_clock = clock ? clock : &kNoClock; }
void VIDEO_SetShowEnd(int32_t endMs) { g_showEndMs = endMs; }

bool VIDEO_GLInit() {
  if (SYSWIN_Options.headless) return true;
  if (PLATFORM_PresentsOnSurface()) {
    SYSWIN_Trace("Presenting on the window's surface: the view scaled by the program (%s), no OpenGL",
                 SetupChoices.Bilinear ? "bilinear" : "nearest");
    // Nothing waits for the display's refresh: the pacer sleeps.
    VIDEO_PaceInit(false);
    g_gl = g_surface = true;
    g_presentSize[0] = g_presentSize[1] = 0;
    return true;
  }
  VIDEO_SetPixelFormat();
  char why[256];
  if (!PLATFORM_GLCreateContext(why, sizeof why)) {
    SYSWIN_Error("Can't create the OpenGL context: %s", why);
    SYSWIN_ExitCode = 3;
    return false;
  }
  PLATFORM_GLSetup(SetupChoices.Bilinear != 0);
  SYSWIN_Trace("Presenting on %s: the view drawn as one textured quad", PLATFORM_GLRenderer());
  VIDEO_PaceInit(PLATFORM_GLSwapWaits());
  g_gl = true;
  return true;
}

void VIDEO_Viewport(int32_t w, int32_t h, bool keepRatio, int32_t* vx, int32_t* vy, int32_t* vw,
                    int32_t* vh) {
  *vx = 0;
  *vy = 0;
  *vw = w;
  *vh = h;
  // Also keeps an empty client area out of the division below.
  if (!keepRatio || w <= 0 || h <= 0) return;
  if ((float)w / (float)h > 1.3333334f) {
    // Wider than 4:3, bars left and right: 1920 x 1080 gives a width of 1440 at x = 240.
    int32_t pw = (int32_t)std::floor((double)h / 240.0 * 320.0 + 0.5);
    if (pw > w) pw = w;
    *vx = (w - pw) / 2;
    *vw = pw;
  } else {
    // Narrower or equal, bars above and below: 1280 x 1024 gives a height of 960 at y = 32.
    int32_t ph = (int32_t)std::floor((double)w / 320.0 * 240.0 + 0.5);
    if (ph > h) ph = h;
    *vy = (h - ph) / 2;
    *vh = ph;
  }
}

void VIDEO_Present() {
  g_presented++;
  if (!g_gl) {
    WriteFrame();
    OVERLAY_Clear();  // no window shows the lines of a headless run
    return;
  }
  int32_t w, h, vx, vy, vw, vh;
  PLATFORM_GetClientSize(&w, &h);
  VIDEO_Viewport(w, h, SetupChoices.OriginalRatio != 0, &vx, &vy, &vw, &vh);
  const uint32_t* frame = GBL_Bits;
  const bool profile = PROFILE_Active && PROFILE_Keeping() == PROFILE_KEEP_SECOND;
  if ((!OVERLAY_Empty() || profile) && GBL_Bits) {
    // Lines are drawn over a copy, so the view keeps exactly what the parts drew.
    g_staging.assign(GBL_Bits, GBL_Bits + 320 * 240);
    OVERLAY_DrawAndClear(g_staging.data(), 320, 240, 320);
    if (profile) DrawProfile(g_staging.data());
    frame = g_staging.data();
  }
  const bool grab = SYSWIN_Options.grabFile && !g_grabbed && *g_clock >= (int32_t)(SYSWIN_Options.grabTime * 1000.0);
  if (g_surface) {
    char why[256];
    int32_t sw, sh, pitch;
    // A minimised window shows nothing: no scaling for it (unless the grab wants the picture).
    const bool hidden = PLATFORM_IsMinimized() && !grab;
    uint32_t* pixels = frame && !hidden ? PLATFORM_SurfacePixels(&sw, &sh, &pitch, why, sizeof why) : nullptr;
    if (pixels) {
      // The picture fills the surface as the GL quad fills the window: the viewport of the
      // surface's own size, bars black.
      VIDEO_Viewport(sw, sh, SetupChoices.OriginalRatio != 0, &vx, &vy, &vw, &vh);
      const int32_t area[4] = {vx, vy, vw, vh};
      bool same = PLATFORM_SurfaceKept();
      g_keeps = g_keeps || same;
      if (memcmp(area, g_presentArea, sizeof area) != 0 || g_presentSize[0] != sw || g_presentSize[1] != sh) {
        EXPORT_ScalerSetup(&g_presentScaler, 320, 240, sw, sh, vx, vy, vw, vh, SetupChoices.Bilinear != 0);
        memcpy(g_presentArea, area, sizeof area);
        g_presentSize[0] = sw;
        g_presentSize[1] = sh;
        same = false;
      }
      g_rowsWhole += (uint64_t)sh;
      g_pixelsWhole += (uint64_t)sw * sh;
      const int64_t began = PROFILE_Now();
      if (same && g_shownValid) {
        EXPORT_Rect changed[16];
        const int32_t n = EXPORT_ScalerRunChanged(&g_presentScaler, frame, 320, g_shown.data(), pixels, pitch, changed,
                                                  (int32_t)(sizeof changed / sizeof changed[0]));
        PLATFORM_Rect parts[sizeof changed / sizeof changed[0]];
        for (int32_t i = 0; i < n; i++) {
          parts[i] = {changed[i].x, changed[i].y, changed[i].w, changed[i].h};
          g_rowsScaled += (uint64_t)changed[i].h;
          g_pixelsSent += (uint64_t)changed[i].w * changed[i].h;
        }
        if (n > 0)
          g_scaleUs[g_scales++ % (sizeof g_scaleUs / sizeof g_scaleUs[0])] = (float)(PROFILE_Now() - began) / 1000.0f;
        else
          g_scalesSkipped++;
        if (grab) Grab(sw, sh, pixels, pitch);
        PLATFORM_SurfaceShow(parts, n);
      } else {
        EXPORT_ScalerRun(&g_presentScaler, frame, 320, pixels, pitch);
        g_scaleUs[g_scales++ % (sizeof g_scaleUs / sizeof g_scaleUs[0])] = (float)(PROFILE_Now() - began) / 1000.0f;
        g_rowsScaled += (uint64_t)sh;
        g_pixelsSent += (uint64_t)sw * sh;
        g_shownValid = g_keeps;
        if (g_shownValid) g_shown.assign(frame, frame + 320 * 240);
        if (grab) Grab(sw, sh, pixels, pitch);
        PLATFORM_SurfaceShow();
      }
    } else if (grab && frame && ++g_grabMisses >= 120) {
      // A surface remade on a resize is back by the next frame; one that stays away is a fault.
      SYSWIN_Error("Can't grab the frame into %s: %s", SYSWIN_Options.grabFile, why);
      SYSWIN_ExitCode = 1;
      g_grabbed = true;
      SYSWIN_Quit = 1;
    }
  } else {
    if (frame) PLATFORM_GLDrawFrame(frame, vx, vy, vw, vh);
    if (grab) Grab(w, h);
    PLATFORM_GLSwap();
  }
  if (g_presented == 1 && SYSWIN_TraceEnabled()) {
    const double sinceLaunch = (double)(PROFILE_Now() - PROFILE_LaunchTime()) / 1e6;
    bool exact = false;
    const double loader = PROFILE_LoaderMs(&exact);
    SYSWIN_Trace("First picture in the window %.1f ms after the process started (%.1f ms before launch, %s), "
                 "%.1f ms after launch",
                 loader >= 0 ? loader + sinceLaunch : -1.0, loader,
                 exact ? "the start from the kernel's task statistics" : "in the kernel's 10 ms ticks", sinceLaunch);
  }
}

void VIDEO_GLRelease() {
  // The frames on disk, not those handed to the writers: a frame that failed is not counted.
  bool framesFailed = false;
  uint64_t written = 0;
  if (g_writers) {
    g_writers = false;
    framesFailed = !EXPORT_FramesEnd();
    if (framesFailed) SYSWIN_ExitCode = 1;
    written = EXPORT_FramesWritten();
  }
  framesFailed = framesFailed || written < g_framesWritten;
  if (g_progressOn) {
    // A run cut short by a failure (a part whose loading failed while the show ran) failed.
    const bool short_ = SYSWIN_Quit && written < g_progress.total;
    PROGRESS_End(&g_progress, framesFailed || (short_ && SYSWIN_ExitCode != 0) ? "failed"
                              : short_                                           ? "stopped"
                                                                                 : "done");
    g_progressOn = false;
  }
  if (SYSWIN_Options.framesDir) {
    if (framesFailed)
      fprintf(stderr, "prismar: %llu of %u frames written into %s; the others failed\n", (unsigned long long)written,
              g_framesWritten, SYSWIN_Options.framesDir);
    else
      fprintf(stderr, "prismar: %llu frame%s written into %s\n", (unsigned long long)written, written == 1 ? "" : "s",
              SYSWIN_Options.framesDir);
  }
  if (!g_gl) return;
  SYSWIN_Trace("Presents: %lld, late %lld (a refresh showed the previous picture again)",
               (long long)VIDEO_PacePresents(), (long long)VIDEO_PaceLate());
  double processor, real;
  if (VIDEO_PaceProcessorTime(&processor, &real))
    SYSWIN_Trace("Processor time while presenting: %.2f s in %.2f s, %.1f %% of a processor (every thread)",
                 processor, real, 100.0 * processor / real);
  if (g_surface && g_scales) {
    const size_t n = (size_t)std::min<uint64_t>(g_scales, sizeof g_scaleUs / sizeof g_scaleUs[0]);
    const PROFILE_Figures f = PROFILE_Summarise(g_scaleUs, n);
    SYSWIN_Trace("Scaling into the surface (%s, %dx%d): median %.0f us, p99 %.0f us over the last %zu of %llu; %llu "
                 "presents of an unchanged picture not scaled again",
                 SetupChoices.Bilinear ? "bilinear" : "nearest", g_presentSize[0], g_presentSize[1], f.median, f.p99, n,
                 (unsigned long long)g_scales, (unsigned long long)g_scalesSkipped);
    SYSWIN_Trace("Changed parts only: %.1f %% of the rows scaled, %.1f %% of the pixels sent to the display of "
                 "whole pictures at every present",
                 g_rowsWhole ? 100.0 * (double)g_rowsScaled / (double)g_rowsWhole : 0.0,
                 g_pixelsWhole ? 100.0 * (double)g_pixelsSent / (double)g_pixelsWhole : 0.0);
  }
  g_scales = g_scalesSkipped = 0;
  g_rowsScaled = g_rowsWhole = g_pixelsSent = g_pixelsWhole = 0;
  if (g_surface) {
    PLATFORM_SurfaceRelease();
    std::vector<uint32_t>().swap(g_shown);
    g_shownValid = g_keeps = false;
  } else {
    PLATFORM_GLRelease();
    PLATFORM_GLDestroyContext();
  }
  PLATFORM_ShowCursor(true);
  g_gl = g_surface = false;
}

void VIDEO_SaveWindow(float) {
  if (SYSWIN_Options.headless) {
    memcpy(g_saved, g_headless, sizeof g_saved);
    return;
  }
  if (!WindowFunctionsActive()) return;
  PLATFORM_GetWindowRect(&g_saved[0], &g_saved[1], &g_saved[2], &g_saved[3]);
}

void VIDEO_RestoreWindow(float) {
  if (SYSWIN_Options.headless) {
    memcpy(g_headless, g_saved, sizeof g_headless);
    return;
  }
  if (!WindowFunctionsActive()) return;
  PLATFORM_RequestWindowRect(g_saved[0], g_saved[1], g_saved[2] - g_saved[0], g_saved[3] - g_saved[1]);
}

void VIDEO_SetHeadlessWindow(int32_t w, int32_t h) {
  g_restW = w > 0 ? w : 320;
  g_restH = h > 0 ? h : 240;
  g_headless[0] = g_headless[1] = 0;
  g_headless[2] = g_restW;
  g_headless[3] = g_restH;
  memset(g_saved, 0, sizeof g_saved);
}

bool VIDEO_HeadlessArea(int32_t area[4]) {
  if (!SYSWIN_Options.headless || HeadlessWindowAtRest()) return false;
  // The window's client area is the whole window (no frame), its picture the 4:3 viewport.
  const int64_t w = (int64_t)g_headless[2] - g_headless[0], h = (int64_t)g_headless[3] - g_headless[1];
  if (w <= 0 || h <= 0 || w > INT32_MAX / 2 || h > INT32_MAX / 2) {
    // Shrunk to nothing: a pixel's area past the picture's corner, so the picture is black.
    area[0] = g_restW;
    area[1] = g_restH;
    area[2] = area[3] = 1;
    return true;
  }
  VIDEO_Viewport((int32_t)w, (int32_t)h, true, &area[0], &area[1], &area[2], &area[3]);
  area[0] += g_headless[0];
  area[1] += g_headless[1];
  return true;
}

// Moves all four edges outward by 32 * sin, one full swing for t from 0 to 1. With saved edges
// 100, 100, 420, 340, t = 0.25 gives a shift of 32 and the result 68, 68, 384, 304 as x, y, width
// and height; near t = 0.75 the rectangle is smaller by as much.
void VIDEO_BoomRect(float t, const int32_t saved[4], int32_t out[4]) {
  // 3.1416211, not pi; the angle and its sine are single precision before the scaling.
  float angle = (float)(t * 3.1416211f * 2.0f);
  float s = (float)std::sin(angle);
  float d = 32.0f * s;
  int32_t x = (int32_t)(saved[0] - d), y = (int32_t)(saved[1] - d);
  int32_t r = (int32_t)(saved[2] + d), b = (int32_t)(saved[3] + d);
  out[0] = x;
  out[1] = y;
  out[2] = r - x;
  out[3] = b - y;
}

void VIDEO_Boom(float t) {
  int32_t r[4];
  if (SYSWIN_Options.headless) {
    VIDEO_BoomRect(t, g_saved, r);
    g_headless[0] = r[0];
    g_headless[1] = r[1];
    g_headless[2] = r[0] + r[2];
    g_headless[3] = r[1] + r[3];
    return;
  }
  if (!WindowFunctionsActive()) return;
  VIDEO_BoomRect(t, g_saved, r);
  PLATFORM_RequestWindowRect(r[0], r[1], r[2], r[3]);
}
