// Warp tables and their appliers: lens, wobbling zoom and radial light streaks. The square roots
// and the trigonometry are paid once per table fill; per frame only fixed-point lookups and
// integer interpolation run.
#include "gfx2d/warp.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/cpus.h"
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

// The per-frame fills take the form the 2D library picked; the fills at load run beside the
// loading on threads of their own and take the plain one (both give the same entries).
void Fill(WARP_Entry* table, WARP_Generator gen, double cx, double cy, double c, double phase) {
  if (!table || !warp_detail::InteriorFits()) return;
#if GFX_HAVE_SSE2
  if (GFX_SimdInUse()) {
    WARP_FillSse2(table, GBL_Width, GBL_Height, gen, cx, cy, c, phase);
    return;
  }
#endif
  WARP_FillPlain(table, GBL_Width, GBL_Height, gen, cx, cy, c, phase);
}

// Tables filled at load for the one-off actions that fill them again later with the same
// values: such a fill becomes a copy. They are filled beside the loading, on a thread of their
// own, so the start-up does not wait for them; the first use waits if it must.
struct Kept {
  WARP_Generator gen;
  double cx, cy, c, phase;
  int32_t w, h;
  std::vector<WARP_Entry> entries;
  std::thread filler;
  ~Kept() {
    if (filler.joinable()) filler.join();  // a program that never released the tables
  }
};
std::vector<std::unique_ptr<Kept>> g_kept;
// The list grows from the parts' loading, which may run beside the show that reads it.
std::mutex g_keptLock;

void Make(WARP_Entry* table, WARP_Generator gen, double cx, double cy, double c, double phase) {
  if (!table || !warp_detail::InteriorFits()) return;
  std::unique_lock<std::mutex> hold(g_keptLock);
  for (const std::unique_ptr<Kept>& k : g_kept)
    if (k->gen == gen && k->cx == cx && k->cy == cy && k->c == c && k->phase == phase &&
        k->w == GBL_Width && k->h == GBL_Height) {
      if (k->filler.joinable()) k->filler.join();
      memcpy(table, k->entries.data(), k->entries.size() * sizeof(WARP_Entry));
      return;
    }
  hold.unlock();
  Fill(table, gen, cx, cy, c, phase);
}

void Keep(WARP_Generator gen, double cx, double cy, double c, double phase) {
  if (!warp_detail::InteriorFits()) return;
  std::unique_ptr<Kept> k(new Kept{gen, cx, cy, c, phase, GBL_Width, GBL_Height, {}, {}});
  k->entries.resize((size_t)(GBL_Width - 2) * (GBL_Height - 2));
  Kept* p = k.get();
  auto fill = [p] { WARP_FillPlain(p->entries.data(), p->w, p->h, p->gen, p->cx, p->cy, p->c, p->phase); };
  if (!BASE_HasThreads) {
    fill();  // no thread: now
  } else {
    try {
      p->filler = std::thread(fill);
    } catch (...) {
      fill();
    }
  }
  std::lock_guard<std::mutex> hold(g_keptLock);
  g_kept.push_back(std::move(k));
}

}  // namespace

void WARP_KeepWave(float cx, float cy, float c, float phase) { Keep(WARP_GEN_WAVE, cx, cy, c, phase); }
void WARP_KeepPull(float cx, float cy, float c) { Keep(WARP_GEN_PULL, cx, cy, c, 0); }
void WARP_KeepPush(float cx, float cy, float c) { Keep(WARP_GEN_PUSH, cx, cy, c, 0); }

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
  std::lock_guard<std::mutex> hold(g_keptLock);
  for (std::unique_ptr<Kept>& k : g_kept)
    if (k->filler.joinable()) k->filler.join();
  g_kept.clear();
  g_kept.shrink_to_fit();
}

void WARP_MakeZoom(float cx, float cy, float c) { Make(WARP_ZoomTable, WARP_GEN_ZOOM, cx, cy, c, 0); }
void WARP_MakeWave(float cx, float cy, float c, float phase) {
  Make(WARP_ZoomTable, WARP_GEN_WAVE, cx, cy, c, phase);
}
void WARP_MakePull(float cx, float cy, float c) { Make(WARP_PullTable, WARP_GEN_PULL, cx, cy, c, 0); }
void WARP_MakePush(float cx, float cy, float c) { Make(WARP_PushTable, WARP_GEN_PUSH, cx, cy, c, 0); }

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
