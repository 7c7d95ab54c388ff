// Warp tables and their appliers: lens, wobbling zoom and radial light streaks. The square roots
// and the trigonometry are paid once per table fill; per frame only fixed-point lookups and
// integer interpolation run.
#include "gfx2d/warp.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "base/memory.h"
#include "gfx2d/gfx_simd.h"
#include "gfx2d/warp_simd.h"
#include "video/view.h"

WARP_Entry* WARP_ZoomTable = nullptr;
WARP_Entry* WARP_PullTable = nullptr;
WARP_Entry* WARP_PushTable = nullptr;

// The current view's interior fits a table and has at least one pixel.
bool warp_detail::InteriorFits() {
  const int64_t w = GBL_Width, h = GBL_Height;
  return w >= 3 && h >= 3 && (w - 2) * (h - 2) * (int64_t)sizeof(WARP_Entry) <= WARP_TableBytes;
}

namespace {

// v * 256 truncated to 64 bits and kept in 32 (values a 64-bit integer cannot hold, and NaN,
// give the processor's integer indefinite, whose low 32 bits are 0), then clamped to the view.
uint32_t Coordinate(double v, int32_t limit) {
  const double scaled = v * 256.0;
  int64_t whole = INT64_MIN;
  if (scaled > -9.2e18 && scaled < 9.2e18) whole = (int64_t)scaled;
  const uint32_t kept = (uint32_t)(uint64_t)whole;
  return kept >= (uint32_t)limit * 256u ? (uint32_t)(limit - 1) * 256u : kept;
}

enum Generator { GEN_ZOOM, GEN_WAVE, GEN_PULL, GEN_PUSH };

// Fills a table for a w x h view whose interior fits one.
void FillFor(WARP_Entry* table, int32_t w, int32_t h, Generator gen, double cx, double cy, double c,
             double phase) {
  const double minR = (gen == GEN_ZOOM || gen == GEN_WAVE) ? 0.01 : 0.0001;
  WARP_Entry* e = table;
  for (int32_t y = 1; y <= h - 2; y++) {
    for (int32_t x = 1; x <= w - 2; x++, e++) {
      double dx = x - cx, dy = y - cy;
      if (gen == GEN_WAVE) {
        dx += 0.5;
        dy += 0.5;
      }
      double r = std::sqrt(dx * dx + dy * dy);
      if (r < minR) r = minR;
      double sx, sy;
      switch (gen) {
        case GEN_ZOOM:
          sx = x + dx / r - dx / c;
          sy = y + dy / r - dy / c;
          break;
        case GEN_WAVE:
          sx = x + std::cos(phase + dy / 5) * dx / r - dx / c;
          sy = y + std::sin(phase + dx / 5) * dy / r - dy / c;
          break;
        case GEN_PULL:
          sx = x - c * dx / r;
          sy = y - c * dy / r;
          break;
        default:
          sx = x + c * dx / r;
          sy = y + c * dy / r;
          break;
      }
      e->X = Coordinate(sx, w);
      e->Y = Coordinate(sy, h);
    }
  }
}

void Fill(WARP_Entry* table, Generator gen, double cx, double cy, double c, double phase) {
  if (!table || !warp_detail::InteriorFits()) return;
  FillFor(table, GBL_Width, GBL_Height, gen, cx, cy, c, phase);
}

// Tables filled at load for the one-off actions that fill them again later with the same
// values: such a fill becomes a copy. They are filled beside the loading, on a thread of their
// own, so the start-up does not wait for them; the first use waits if it must.
struct Kept {
  Generator gen;
  double cx, cy, c, phase;
  int32_t w, h;
  std::vector<WARP_Entry> entries;
  std::thread filler;
  ~Kept() {
    if (filler.joinable()) filler.join();  // a program that never released the tables
  }
};
std::vector<std::unique_ptr<Kept>> g_kept;

void Make(WARP_Entry* table, Generator gen, double cx, double cy, double c, double phase) {
  if (!table || !warp_detail::InteriorFits()) return;
  for (const std::unique_ptr<Kept>& k : g_kept)
    if (k->gen == gen && k->cx == cx && k->cy == cy && k->c == c && k->phase == phase &&
        k->w == GBL_Width && k->h == GBL_Height) {
      if (k->filler.joinable()) k->filler.join();
      memcpy(table, k->entries.data(), k->entries.size() * sizeof(WARP_Entry));
      return;
    }
  Fill(table, gen, cx, cy, c, phase);
}

void Keep(Generator gen, double cx, double cy, double c, double phase) {
  if (!warp_detail::InteriorFits()) return;
  std::unique_ptr<Kept> k(new Kept{gen, cx, cy, c, phase, GBL_Width, GBL_Height, {}, {}});
  k->entries.resize((size_t)(GBL_Width - 2) * (GBL_Height - 2));
  Kept* p = k.get();
  try {
    p->filler = std::thread([p] { FillFor(p->entries.data(), p->w, p->h, p->gen, p->cx, p->cy, p->c, p->phase); });
  } catch (...) {
    FillFor(p->entries.data(), p->w, p->h, p->gen, p->cx, p->cy, p->c, p->phase);  // no thread: now
  }
  g_kept.push_back(std::move(k));
}

}  // namespace

void WARP_KeepWave(float cx, float cy, float c, float phase) { Keep(GEN_WAVE, cx, cy, c, phase); }
void WARP_KeepPull(float cx, float cy, float c) { Keep(GEN_PULL, cx, cy, c, 0); }
void WARP_KeepPush(float cx, float cy, float c) { Keep(GEN_PUSH, cx, cy, c, 0); }

bool WARP_Init() {
  WARP_ZoomTable = (WARP_Entry*)GetMem(WARP_TableBytes);
  WARP_PullTable = (WARP_Entry*)GetMem(WARP_TableBytes);
  WARP_PushTable = (WARP_Entry*)GetMem(WARP_TableBytes);
  if (!WARP_ZoomTable || !WARP_PullTable || !WARP_PushTable) {
    SYSWIN_Error("Not enough memory for the warp tables");
    return false;
  }
  WARP_MakeZoom(160, 130, 10);
  return true;
}

void WARP_Free() {
  FreeMem(WARP_ZoomTable);
  FreeMem(WARP_PullTable);
  FreeMem(WARP_PushTable);
  WARP_ZoomTable = WARP_PullTable = WARP_PushTable = nullptr;
  for (std::unique_ptr<Kept>& k : g_kept)
    if (k->filler.joinable()) k->filler.join();
  g_kept.clear();
  g_kept.shrink_to_fit();
}

void WARP_MakeZoom(float cx, float cy, float c) { Make(WARP_ZoomTable, GEN_ZOOM, cx, cy, c, 0); }
void WARP_MakeWave(float cx, float cy, float c, float phase) {
  Make(WARP_ZoomTable, GEN_WAVE, cx, cy, c, phase);
}
void WARP_MakePull(float cx, float cy, float c) { Make(WARP_PullTable, GEN_PULL, cx, cy, c, 0); }
void WARP_MakePush(float cx, float cy, float c) { Make(WARP_PushTable, GEN_PUSH, cx, cy, c, 0); }

uint32_t WARP_Fetch(const uint32_t* src, uint32_t sx, uint32_t sy) {
  if (!src || GBL_Width <= 0 || GBL_Height <= 0) return 0;
  return warp_detail::FetchPlain(src, GBL_Width, GBL_Height, sx, sy);
}

namespace {

bool Ready(const WARP_Entry* table, const uint32_t* src) {
  return table && src && GBL_Bits && warp_detail::InteriorFits();
}

void Streak(const WARP_Entry* table, const uint32_t* src, int32_t cx, int32_t cy, uint8_t fade,
            WARP_StreakMode mode) {
  if (!Ready(table, src)) return;
#if GFX_HAVE_SSE2
  if (GFX_SimdInUse()) {
    WARP_StreakSse2(table, src, GBL_Bits, GBL_Width, GBL_Height, cx, cy, fade, mode);
    return;
  }
#endif
  WARP_StreakPlain(table, src, GBL_Bits, GBL_Width, GBL_Height, cx, cy, fade, mode);
}

}  // namespace

void WARP_Apply(const uint32_t* src) {
  if (!Ready(WARP_ZoomTable, src)) return;
#if GFX_HAVE_SSE2
  if (GFX_SimdInUse()) {
    WARP_ApplySse2(WARP_ZoomTable, src, GBL_Bits, GBL_Width, GBL_Height);
    return;
  }
#endif
  WARP_ApplyPlain(WARP_ZoomTable, src, GBL_Bits, GBL_Width, GBL_Height);
}

void WARP_PullAdd(const uint32_t* src, int32_t cx, int32_t cy, uint8_t fade) {
  Streak(WARP_PullTable, src, cx, cy, fade, WARP_PULL_ADD);
}
void WARP_PullAverage(const uint32_t* src, int32_t cx, int32_t cy, uint8_t fade) {
  Streak(WARP_PullTable, src, cx, cy, fade, WARP_PULL_AVERAGE);
}
void WARP_PushAdd(const uint32_t* src, int32_t cx, int32_t cy, uint8_t fade) {
  Streak(WARP_PushTable, src, cx, cy, fade, WARP_PUSH_ADD);
}
