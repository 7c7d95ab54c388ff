// Warp tables and their appliers: lens, wobbling zoom and radial light streaks. The square roots
// and the trigonometry are paid once per table fill; per frame only fixed-point lookups and
// integer interpolation run.
#include "gfx2d/warp.h"

#include <cmath>

#include "shell/memory.h"
#include "video/view.h"

WARP_Entry* WARP_ZoomTable = nullptr;
WARP_Entry* WARP_PullTable = nullptr;
WARP_Entry* WARP_PushTable = nullptr;

namespace {

// The current view's interior fits a table and has at least one pixel.
bool InteriorFits() {
  const int64_t w = GBL_Width, h = GBL_Height;
  return w >= 3 && h >= 3 && (w - 2) * (h - 2) * (int64_t)sizeof(WARP_Entry) <= WARP_TableBytes;
}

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

void Fill(WARP_Entry* table, Generator gen, double cx, double cy, double c, double phase) {
  if (!table || !InteriorFits()) return;
  const int32_t w = GBL_Width, h = GBL_Height;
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

// One colour byte of the bilinear fetch; fx, fy are 0..255 and the shifts arithmetic.
inline uint32_t Lerp2(int32_t c00, int32_t c10, int32_t c01, int32_t c11, int32_t fx, int32_t fy) {
  const int32_t top = c00 + ((fx * (c10 - c00)) >> 8);
  const int32_t bottom = c01 + ((fx * (c11 - c01)) >> 8);
  return (uint32_t)(top + ((fy * (bottom - top)) >> 8));
}

struct Additive {
  static uint32_t Combine(uint32_t v, uint32_t t, int32_t fade) {
    uint32_t out = t & 0xFF000000u;
    for (int32_t shift = 0; shift < 24; shift += 8) {
      int32_t c = (int32_t)((v >> shift) & 255) - fade;
      if (c < 0) c = 0;
      const int32_t sum = (int32_t)((t >> shift) & 255) + c;
      out |= (uint32_t)(sum > 255 ? 255 : sum) << shift;
    }
    return out;
  }
};

struct Averaging {
  static uint32_t Combine(uint32_t v, uint32_t t, int32_t fade) {
    uint32_t out = 0;
    for (int32_t shift = 0; shift < 24; shift += 8) {
      int32_t c = (int32_t)((v >> shift) & 255) - fade;
      if (c < 0) c = 0;
      out |= (uint32_t)((c >> 1) + (int32_t)(((t >> shift) & 255) >> 1)) << shift;
    }
    return out;
  }
};

// Visits columns x from xFrom to xTo and rows y from yFrom to yTo, either direction, inclusive.
template <typename Combine>
void Streak(const WARP_Entry* table, const uint32_t* src, int32_t xFrom, int32_t xTo,
            int32_t yFrom, int32_t yTo, int32_t fade) {
  const int32_t w = GBL_Width;
  const int32_t stepY = yFrom <= yTo ? 1 : -1, stepX = xFrom <= xTo ? 1 : -1;
  for (int32_t y = yFrom;; y += stepY) {
    const WARP_Entry* row = table + (int64_t)(y - 1) * (w - 2);
    uint32_t* out = GBL_Bits + (int64_t)y * w;
    for (int32_t x = xFrom;; x += stepX) {
      const WARP_Entry& e = row[x - 1];
      out[x] = Combine::Combine(WARP_Fetch(src, e.X, e.Y), out[x], fade);
      if (x == xTo) break;
    }
    if (y == yTo) break;
  }
}

// The streak area split at (cx, cy) into its four quadrants; the centre row and column belong to
// the upper and the left quadrants. Outward visits each quadrant from the centre, inward from its
// outer corner.
template <typename Combine>
void Quadrants(const WARP_Entry* table, const uint32_t* src, int32_t cx, int32_t cy,
               uint8_t fade, bool outward) {
  if (!table || !src || !GBL_Bits || !InteriorFits()) return;
  const int32_t top = 20, bottom = GBL_Height - 21, left = 1, right = GBL_Width - 2;
  if (top > bottom || left > right) return;
  const int32_t upEnd = cy < bottom ? cy : bottom;     // upper rows: top .. upEnd
  const int32_t lowStart = cy + 1 > top ? cy + 1 : top;  // lower rows: lowStart .. bottom
  const int32_t leftEnd = cx < right ? cx : right;
  const int32_t rightStart = cx + 1 > left ? cx + 1 : left;
  struct Span {
    int32_t from, to;
    bool empty;
  };
  // Spans in visiting order: the centre side first when outward.
  const Span up = outward ? Span{upEnd, top, upEnd < top} : Span{top, upEnd, upEnd < top};
  const Span low = outward ? Span{lowStart, bottom, lowStart > bottom}
                           : Span{bottom, lowStart, lowStart > bottom};
  const Span lft = outward ? Span{leftEnd, left, leftEnd < left} : Span{left, leftEnd, leftEnd < left};
  const Span rgt = outward ? Span{rightStart, right, rightStart > right}
                           : Span{right, rightStart, rightStart > right};
  const Span* rows[2] = {&up, &low};
  const Span* cols[2] = {&lft, &rgt};
  for (const Span* r : rows)
    for (const Span* c : cols)
      if (!r->empty && !c->empty) Streak<Combine>(table, src, c->from, c->to, r->from, r->to, fade);
}

}  // namespace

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
}

void WARP_MakeZoom(float cx, float cy, float c) { Fill(WARP_ZoomTable, GEN_ZOOM, cx, cy, c, 0); }
void WARP_MakeWave(float cx, float cy, float c, float phase) {
  Fill(WARP_ZoomTable, GEN_WAVE, cx, cy, c, phase);
}
void WARP_MakePull(float cx, float cy, float c) { Fill(WARP_PullTable, GEN_PULL, cx, cy, c, 0); }
void WARP_MakePush(float cx, float cy, float c) { Fill(WARP_PushTable, GEN_PUSH, cx, cy, c, 0); }

uint32_t WARP_Fetch(const uint32_t* src, uint32_t sx, uint32_t sy) {
  const int32_t w = GBL_Width, h = GBL_Height;
  uint32_t col = sx >> 8, row = sy >> 8;
  if (col > (uint32_t)(w - 1)) col = (uint32_t)(w - 1);
  if (row > (uint32_t)(h - 1)) row = (uint32_t)(h - 1);
  // At the last column and row the edge pixel stands in for the missing neighbour.
  const uint32_t right = col + 1 < (uint32_t)w ? 1 : 0;
  const uint32_t down = row + 1 < (uint32_t)h ? (uint32_t)w : 0;
  const uint32_t* p = src + (int64_t)row * w + col;
  const uint32_t p00 = p[0], p10 = p[right], p01 = p[down], p11 = p[down + right];
  const int32_t fx = (int32_t)(sx & 255), fy = (int32_t)(sy & 255);
  uint32_t out = 0;
  for (int32_t shift = 0; shift < 24; shift += 8)
    out |= Lerp2((p00 >> shift) & 255, (p10 >> shift) & 255, (p01 >> shift) & 255,
                 (p11 >> shift) & 255, fx, fy)
           << shift;
  return out;
}

void WARP_Apply(const uint32_t* src) {
  if (!src || !GBL_Bits || !WARP_ZoomTable || !InteriorFits()) return;
  const int32_t w = GBL_Width, h = GBL_Height;
  const WARP_Entry* e = WARP_ZoomTable;
  for (int32_t y = 1; y <= h - 2; y++) {
    uint32_t* out = GBL_Bits + (int64_t)y * w;
    for (int32_t x = 1; x <= w - 2; x++, e++) out[x] = WARP_Fetch(src, e->X, e->Y);
  }
}

void WARP_PullAdd(const uint32_t* src, int32_t cx, int32_t cy, uint8_t fade) {
  Quadrants<Additive>(WARP_PullTable, src, cx, cy, fade, true);
}
void WARP_PullAverage(const uint32_t* src, int32_t cx, int32_t cy, uint8_t fade) {
  Quadrants<Averaging>(WARP_PullTable, src, cx, cy, fade, true);
}
void WARP_PushAdd(const uint32_t* src, int32_t cx, int32_t cy, uint8_t fade) {
  Quadrants<Additive>(WARP_PushTable, src, cx, cy, fade, false);
}
