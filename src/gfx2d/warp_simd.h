// The two forms of the warp appliers, and the visiting orders and the plain fetch they share.
// WARP_Apply and the streak appliers of warp.h take the form the 2D library picked at start-up
// (GFX_SimdInUse); both forms give the same pixels, which the tests hold.
#pragma once
#include <cstdint>

#include "gfx2d/gfx_simd.h"
#include "gfx2d/warp.h"

enum WARP_StreakMode { WARP_PULL_ADD, WARP_PULL_AVERAGE, WARP_PUSH_ADD };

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
template <typename Op>
void VisitQuadrants(const WARP_Entry* table, uint32_t* dst, int32_t w, int32_t h, int32_t cx,
                    int32_t cy, bool outward, const Op& op) {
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
      if (!r->empty && !c->empty) VisitBlock(table, dst, w, c->from, c->to, r->from, r->to, op);
}

}  // namespace warp_detail
