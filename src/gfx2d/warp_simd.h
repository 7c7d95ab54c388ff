// The two forms of the warp appliers and of the table fills, and the visiting orders, the plain
// fetch and the entry arithmetic they share. WARP_Apply, the streak appliers and the generators
// of warp.h take the form the 2D library picked at start-up (GFX_SimdInUse); both forms give
// the same pixels and the same entries, which the tests hold.
#pragma once
#include <cmath>
#include <cstdint>

#include "gfx2d/gfx_simd.h"
#include "gfx2d/warp.h"

enum WARP_StreakMode { WARP_PULL_ADD, WARP_PULL_AVERAGE, WARP_PUSH_ADD };
enum WARP_Generator { WARP_GEN_ZOOM, WARP_GEN_WAVE, WARP_GEN_PULL, WARP_GEN_PUSH };

// Fill a table for a w x h view whose interior fits one, as the generators of warp.h describe.
// The SSE2 form works two entries at a time in double precision for zoom, pull and push (the
// same operations in the same order, so the same roundings); the wave is filled plainly.
void WARP_FillPlain(WARP_Entry* table, int32_t w, int32_t h, WARP_Generator gen, double cx,
                    double cy, double c, double phase);
#if GFX_HAVE_SSE2
void WARP_FillSse2(WARP_Entry* table, int32_t w, int32_t h, WARP_Generator gen, double cx,
                   double cy, double c, double phase);
#endif

// Over the interior of a w x h buffer (rows w pixels apart) whose interior fits a table.
void WARP_ApplyPlain(const WARP_Entry* table, const uint32_t* src, uint32_t* dst, int32_t w,
                     int32_t h);
void WARP_StreakPlain(const WARP_Entry* table, const uint32_t* src, uint32_t* dst, int32_t w,
                      int32_t h, int32_t cx, int32_t cy, uint8_t fade, WARP_StreakMode mode);
#if GFX_HAVE_SSE2
void WARP_ApplySse2(const WARP_Entry* table, const uint32_t* src, uint32_t* dst, int32_t w,
                    int32_t h);
void WARP_StreakSse2(const WARP_Entry* table, const uint32_t* src, uint32_t* dst, int32_t w,
                     int32_t h, int32_t cx, int32_t cy, uint8_t fade, WARP_StreakMode mode);
#endif

namespace warp_detail {

// The current view's interior fits a table and has at least one pixel.
bool InteriorFits();

// v * 256 truncated to 64 bits and kept in 32 (values a 64-bit integer cannot hold, and NaN,
// give the processor's integer indefinite, whose low 32 bits are 0), then clamped to the view.
inline uint32_t Coordinate(double v, int32_t limit) {
  const double scaled = v * 256.0;
  int64_t whole = INT64_MIN;
  if (scaled > -9.2e18 && scaled < 9.2e18) whole = (int64_t)scaled;
  const uint32_t kept = (uint32_t)(uint64_t)whole;
  return kept >= (uint32_t)limit * 256u ? (uint32_t)(limit - 1) * 256u : kept;
}

// The smallest distance from the centre each generator divides by.
inline double MinRadius(WARP_Generator gen) {
  return (gen == WARP_GEN_ZOOM || gen == WARP_GEN_WAVE) ? 0.01 : 0.0001;
}

// The entry of interior pixel (x, y) of a w x h view.
inline WARP_Entry MakeEntry(WARP_Generator gen, int32_t x, int32_t y, int32_t w, int32_t h,
                            double cx, double cy, double c, double phase) {
  double dx = x - cx, dy = y - cy;
  if (gen == WARP_GEN_WAVE) {
    dx += 0.5;
    dy += 0.5;
  }
  double r = std::sqrt(dx * dx + dy * dy);
  const double minR = MinRadius(gen);
  if (r < minR) r = minR;
  double sx, sy;
  switch (gen) {
    case WARP_GEN_ZOOM:
      sx = x + dx / r - dx / c;
      sy = y + dy / r - dy / c;
      break;
    case WARP_GEN_WAVE:
      sx = x + std::cos(phase + dy / 5) * dx / r - dx / c;
      sy = y + std::sin(phase + dx / 5) * dy / r - dy / c;
      break;
    case WARP_GEN_PULL:
      sx = x - c * dx / r;
      sy = y - c * dy / r;
      break;
    default:
      sx = x + c * dx / r;
      sy = y + c * dy / r;
      break;
  }
  return WARP_Entry{Coordinate(sx, w), Coordinate(sy, h)};
}

// The bilinear fetch of warp.h on a w x h source.
inline uint32_t FetchPlain(const uint32_t* src, int32_t w, int32_t h, uint32_t sx, uint32_t sy) {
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
  for (int32_t shift = 0; shift < 24; shift += 8) {
    const int32_t c00 = (p00 >> shift) & 255, c10 = (p10 >> shift) & 255;
    const int32_t c01 = (p01 >> shift) & 255, c11 = (p11 >> shift) & 255;
    const int32_t top = c00 + ((fx * (c10 - c00)) >> 8);
    const int32_t bottom = c01 + ((fx * (c11 - c01)) >> 8);
    out |= (uint32_t)(top + ((fy * (bottom - top)) >> 8)) << shift;
  }
  return out;
}

// Interior pixels in row order: op(pixel, entry).
template <typename Op>
void VisitRows(const WARP_Entry* table, uint32_t* dst, int32_t w, int32_t h, const Op& op) {
  const WARP_Entry* e = table;
  for (int32_t y = 1; y <= h - 2; y++) {
    uint32_t* out = dst + (int64_t)y * w;
    for (int32_t x = 1; x <= w - 2; x++, e++) op(out + x, *e);
  }
}

// Columns xFrom .. xTo of rows yFrom .. yTo, either direction, inclusive.
template <typename Op>
void VisitBlock(const WARP_Entry* table, uint32_t* dst, int32_t w, int32_t xFrom, int32_t xTo,
                int32_t yFrom, int32_t yTo, const Op& op) {
  const int32_t stepY = yFrom <= yTo ? 1 : -1, stepX = xFrom <= xTo ? 1 : -1;
  for (int32_t y = yFrom;; y += stepY) {
    const WARP_Entry* row = table + (int64_t)(y - 1) * (w - 2);
    uint32_t* out = dst + (int64_t)y * w;
    for (int32_t x = xFrom;; x += stepX) {
      op(out + x, row[x - 1]);
      if (x == xTo) break;
    }
    if (y == yTo) break;
  }
}

// The streak area (rows 20 .. h - 21, columns 1 .. w - 2) split at (cx, cy) into quadrants,
// upper-left, upper-right, lower-left, lower-right; the centre row and column belong to the
// upper and the left ones. Outward visits each quadrant from the centre, inward from its outer
// corner.
// VisitBlock as a visitor of blocks.
struct RowByRow {
  template <typename Op>
  void operator()(const WARP_Entry* table, uint32_t* dst, int32_t w, int32_t xFrom, int32_t xTo,
                  int32_t yFrom, int32_t yTo, const Op& op) const {
    VisitBlock(table, dst, w, xFrom, xTo, yFrom, yTo, op);
  }
};

template <typename Op, typename Blocks = RowByRow>
void VisitQuadrants(const WARP_Entry* table, uint32_t* dst, int32_t w, int32_t h, int32_t cx,
                    int32_t cy, bool outward, const Op& op, const Blocks& blocks = Blocks()) {
  const int32_t top = 20, bottom = h - 21, left = 1, right = w - 2;
  if (top > bottom || left > right) return;
  const int32_t upEnd = cy < bottom ? cy : bottom;        // upper rows: top .. upEnd
  const int32_t lowStart = cy + 1 > top ? cy + 1 : top;   // lower rows: lowStart .. bottom
  const int32_t leftEnd = cx < right ? cx : right;        // left columns: left .. leftEnd
  const int32_t rightStart = cx + 1 > left ? cx + 1 : left;
  struct Span {
    int32_t from, to;
    bool empty;
  };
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
      if (!r->empty && !c->empty) blocks(table, dst, w, c->from, c->to, r->from, r->to, op);
}

}  // namespace warp_detail
