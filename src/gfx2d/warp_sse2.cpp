// The warp appliers, SSE2 forms: one pixel's four neighbours in 16-bit lanes, the two
// horizontal steps in one register and the vertical step in the next, then the streak combine
// with saturating byte operations. The products are exactly the plain form's:
// (d << 7) * (f << 1) >> 16 = (d * f) >> 8, floored, for |d| <= 255 and f <= 255.
#include "gfx2d/warp_simd.h"

#if GFX_HAVE_SSE2
#include <emmintrin.h>

#include <cstddef>

namespace {

// The fetch of warp.h; the result is in the low four bytes, the fourth byte 0. The four pixels
// are read one by one: in place they were stored one at a time a moment ago, and a wider load
// spanning two such stores could not be forwarded from them.
inline __m128i Fetch(const uint32_t* src, int32_t w, int32_t h, uint32_t sx, uint32_t sy) {
  uint32_t col = sx >> 8, row = sy >> 8;
  if (col > (uint32_t)(w - 1)) col = (uint32_t)(w - 1);
  if (row > (uint32_t)(h - 1)) row = (uint32_t)(h - 1);
  // At the last column and row the edge pixel stands in for the missing neighbour.
  const uint32_t right = col + 1 < (uint32_t)w ? 1 : 0;
  const uint32_t down = row + 1 < (uint32_t)h ? (uint32_t)w : 0;
  const uint32_t* p = src + (int64_t)row * w + col;
  __m128i upper = _mm_unpacklo_epi32(_mm_cvtsi32_si128((int)p[0]), _mm_cvtsi32_si128((int)p[right]));
  __m128i lower =
      _mm_unpacklo_epi32(_mm_cvtsi32_si128((int)p[down]), _mm_cvtsi32_si128((int)p[down + right]));
  const __m128i zero = _mm_setzero_si128();
  upper = _mm_unpacklo_epi8(upper, zero);  // c00 | c10
  lower = _mm_unpacklo_epi8(lower, zero);  // c01 | c11
  const __m128i c0 = _mm_unpacklo_epi64(upper, lower);  // c00 | c01
  const __m128i c1 = _mm_unpackhi_epi64(upper, lower);  // c10 | c11
  const __m128i fx = _mm_set1_epi16((int16_t)((sx & 255) << 1));
  const __m128i fy = _mm_set1_epi16((int16_t)((sy & 255) << 1));
  // top | bottom = c0 + (fx * (c1 - c0)) >> 8
  const __m128i tb =
      _mm_add_epi16(c0, _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(c1, c0), 7), fx));
  // top + (fy * (bottom - top)) >> 8 in the low lanes
  const __m128i d = _mm_sub_epi16(_mm_srli_si128(tb, 8), tb);
  const __m128i v = _mm_add_epi16(tb, _mm_mulhi_epi16(_mm_slli_epi16(d, 7), fy));
  return _mm_and_si128(_mm_packus_epi16(v, v), _mm_cvtsi32_si128(0x00FFFFFF));
}

inline uint32_t Low(__m128i v) { return (uint32_t)_mm_cvtsi128_si32(v); }

struct Copy {
  const uint32_t* src;
  int32_t w, h;
  void operator()(uint32_t* out, const WARP_Entry& e) const { *out = Low(Fetch(src, w, h, e.X, e.Y)); }
};

// t = min(255, t + max(0, v - fade)); the fetched fourth byte is 0, so t's stays.
struct Add {
  const uint32_t* src;
  int32_t w, h;
  __m128i fade;
  void operator()(uint32_t* out, const WARP_Entry& e) const {
    const __m128i v = _mm_subs_epu8(Fetch(src, w, h, e.X, e.Y), fade);
    *out = Low(_mm_adds_epu8(_mm_cvtsi32_si128((int)*out), v));
  }
};

// t = max(0, v - fade) / 2 + t / 2, fourth byte 0.
struct Average {
  const uint32_t* src;
  int32_t w, h;
  __m128i fade;
  void operator()(uint32_t* out, const WARP_Entry& e) const {
    const __m128i halfMask = _mm_cvtsi32_si128(0x007F7F7F);
    const __m128i v = _mm_subs_epu8(Fetch(src, w, h, e.X, e.Y), fade);
    const __m128i a = _mm_and_si128(_mm_srli_epi16(v, 1), halfMask);
    const __m128i b = _mm_and_si128(_mm_srli_epi16(_mm_cvtsi32_si128((int)*out), 1), halfMask);
    *out = Low(_mm_add_epi8(a, b));
  }
};

// Two entries from their source positions (double lanes): each coordinate * 256 truncated and
// clamped as warp_detail::Coordinate does, stored X, Y, X, Y. False, with nothing stored, when
// a coordinate is beyond what the 32-bit conversion holds (it gives the integer indefinite):
// the caller then makes the pair with the scalar form.
inline bool StoreEntries(WARP_Entry* e, __m128d sx, __m128d sy, __m128i bound, __m128i last) {
  const __m128d scale = _mm_set1_pd(256.0);
  const __m128i whole = _mm_unpacklo_epi32(_mm_cvttpd_epi32(_mm_mul_pd(sx, scale)),
                                           _mm_cvttpd_epi32(_mm_mul_pd(sy, scale)));
  const __m128i indefinite = _mm_set1_epi32(INT32_MIN);
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(whole, indefinite))) return false;
  // kept >= limit * 256 as unsigned numbers: compared with the sign bits flipped (bound holds
  // the limits so flipped).
  const __m128i below = _mm_cmpgt_epi32(bound, _mm_xor_si128(whole, indefinite));
  _mm_storeu_si128((__m128i*)e, _mm_or_si128(_mm_and_si128(below, whole), _mm_andnot_si128(below, last)));
  return true;
}

// The limits of a w x h view for StoreEntries: the bounds with their sign bits flipped, and the
// clamped values.
struct Limits {
  __m128i bound, last;
  Limits(int32_t w, int32_t h) {
    const uint32_t bx = (uint32_t)w * 256u ^ 0x80000000u, by = (uint32_t)h * 256u ^ 0x80000000u;
    bound = _mm_set_epi32((int32_t)by, (int32_t)bx, (int32_t)by, (int32_t)bx);
    last = _mm_set_epi32((int32_t)((uint32_t)(h - 1) * 256u), (int32_t)((uint32_t)(w - 1) * 256u),
                         (int32_t)((uint32_t)(h - 1) * 256u), (int32_t)((uint32_t)(w - 1) * 256u));
  }
};

}  // namespace

namespace {

// The widest interior the mirrored fill takes (its offset rows live on the stack).
constexpr int32_t kMirrorRow = 1024;

// The distances of the mirrored fill, sqrt(|dx|^2 + |dy|^2) raised to the least radius, rows of
// |dx| = 0 .. maxA (and one more, for the pairs) for |dy| = 0 .. maxK: they do not depend on
// the strength, so a streak that changes its strength every frame about the same centre takes
// them from here. Kept for the last centre and view, in a store of fixed size (a 320 x 240 view
// fits it whatever the centre); a fill that would not fit is not mirrored.
struct Distances {
  static constexpr size_t kStore = 80 * 1024;
  int32_t w = 0, h = 0, icx = 0, icy = 0, stride = 0;
  double minR = 0;
  bool valid = false;
  double r[kStore];
  // The rows for this centre and view, or null when they do not fit the store.
  const double* For(int32_t w_, int32_t h_, int32_t icx_, int32_t icy_, double minR_,
                    int32_t maxA, int32_t maxK) {
    if (valid && w_ == w && h_ == h && icx_ == icx && icy_ == icy && minR_ == minR) return r;
    const int32_t rowLength = (maxA + 2 + 1) & ~1;
    if ((size_t)rowLength * (size_t)(maxK + 1) > kStore) return nullptr;
    w = w_, h = h_, icx = icx_, icy = icy_, minR = minR_, stride = rowLength;
    valid = true;
    const __m128d least = _mm_set1_pd(minR), two = _mm_set1_pd(2.0);
    for (int32_t k = 0; k <= maxK; k++) {
      const __m128d dy = _mm_set1_pd((double)k), dy2 = _mm_mul_pd(dy, dy);
      __m128d a = _mm_set_pd(1.0, 0.0);
      for (int32_t i = 0; i <= maxA; i += 2, a = _mm_add_pd(a, two))
        _mm_storeu_pd(r + (size_t)k * stride + i,
                      _mm_max_pd(least, _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(a, a), dy2))));
    }
    return r;
  }
};
Distances g_distances;

// Two entries of one row from their source positions; a pair the 32-bit conversion cannot hold
// is made by the scalar form.
inline void StorePair(WARP_Entry* e, __m128d sx, __m128d sy, const Limits& limits,
                      WARP_Generator gen, int32_t x, int32_t y, int32_t w, int32_t h, double cx,
                      double cy, double c) {
  if (StoreEntries(e, sx, sy, limits.bound, limits.last)) return;
  e[0] = warp_detail::MakeEntry(gen, x, y, w, h, cx, cy, c, 0);
  e[1] = warp_detail::MakeEntry(gen, x + 1, y, w, h, cx, cy, c, 0);
}

// Pull and push about a whole-pixel centre inside the interior. The offsets c * dx / r and
// c * dy / r depend on |dx| and |dy| alone: negating a factor or the dividend negates the
// rounded result, and x - (-q) is x + q. So one row of offsets, for |dy| = k and |dx| = 0, 1,
// ..., serves both rows y = cy +- k and both sides of the centre in each, and the divisions are
// paid about once per quadrant pixel instead of twice per pixel.
bool FillMirrored(WARP_Entry* table, int32_t w, int32_t h, WARP_Generator gen, double cx,
                  double cy, double c) {
  if (!(cx >= 1 && cx <= w - 2 && cy >= 1 && cy <= h - 2) || w - 2 > kMirrorRow) return false;
  const int32_t icx = (int32_t)cx, icy = (int32_t)cy;
  if (icx != cx || icy != cy) return false;
  const int32_t maxA = icx - 1 > w - 2 - icx ? icx - 1 : w - 2 - icx;
  const int32_t maxK = icy - 1 > h - 2 - icy ? icy - 1 : h - 2 - icy;
  alignas(16) double qx[kMirrorRow + 2], qy[kMirrorRow + 2];
  const double* radii = g_distances.For(w, h, icx, icy, warp_detail::MinRadius(gen), maxA, maxK);
  if (!radii) return false;
  const size_t stride = (size_t)g_distances.stride;
  const __m128d vc = _mm_set1_pd(c);
  const __m128d two = _mm_set1_pd(2.0);
  const bool pull = gen == WARP_GEN_PULL;
  const Limits limits(w, h);
  // x - q is x + (-q), and -q flips the sign bit: the side of the centre picks the sign.
  const __m128d sign = _mm_set1_pd(-0.0), none = _mm_setzero_pd();
  const __m128d signRight = pull ? sign : none, signLeft = pull ? none : sign;
  for (int32_t k = 0; k <= maxK; k++) {
    const __m128d dy = _mm_set1_pd((double)k);
    const double* rk = radii + (size_t)k * stride;
    __m128d a = _mm_set_pd(1.0, 0.0);
    for (int32_t i = 0; i <= maxA; i += 2, a = _mm_add_pd(a, two)) {
      const __m128d r = _mm_loadu_pd(rk + i);
      _mm_store_pd(qx + i, _mm_div_pd(_mm_mul_pd(vc, a), r));
      _mm_store_pd(qy + i, _mm_div_pd(_mm_mul_pd(vc, dy), r));
    }
    const int32_t rows[2] = {icy + k, icy - k};
    for (int32_t n = 0; n < (k ? 2 : 1); n++) {
      const int32_t y = rows[n];
      if (y < 1 || y > h - 2) continue;
      // Pull subtracts c * dy / r: below the centre (dy >= 0) the offset, above it its negation.
      const __m128d signY = (pull == (y >= icy)) ? sign : none;
      const __m128d vy = _mm_set1_pd((double)y);
      WARP_Entry* row = table + (int64_t)(y - 1) * (w - 2);
      // Left of the centre, x = 1 .. icx - 1, |dx| = icx - x falls as x rises.
      int32_t x = 1;
      __m128d vx = _mm_set_pd(2.0, 1.0);
      for (; x + 1 <= icx - 1; x += 2, vx = _mm_add_pd(vx, two)) {
        const int32_t i = icx - x - 1;  // |dx| of x + 1; x has i + 1
        const __m128d ox = _mm_shuffle_pd(_mm_loadu_pd(qx + i), _mm_loadu_pd(qx + i), 1);
        const __m128d oy = _mm_shuffle_pd(_mm_loadu_pd(qy + i), _mm_loadu_pd(qy + i), 1);
        const __m128d sx = _mm_add_pd(vx, _mm_xor_pd(ox, signLeft));
        const __m128d sy = _mm_add_pd(vy, _mm_xor_pd(oy, signY));
        StorePair(row + (x - 1), sx, sy, limits, gen, x, y, w, h, cx, cy, c);
      }
      for (; x <= icx - 1; x++) row[x - 1] = warp_detail::MakeEntry(gen, x, y, w, h, cx, cy, c, 0);
      // The centre column and right of it, |dx| = x - icx rising with x.
      vx = _mm_set_pd((double)(x + 1), (double)x);
      for (; x + 1 <= w - 2; x += 2, vx = _mm_add_pd(vx, two)) {
        const int32_t i = x - icx;
        const __m128d ox = _mm_loadu_pd(qx + i), oy = _mm_loadu_pd(qy + i);
        const __m128d sx = _mm_add_pd(vx, _mm_xor_pd(ox, signRight));
        const __m128d sy = _mm_add_pd(vy, _mm_xor_pd(oy, signY));
        StorePair(row + (x - 1), sx, sy, limits, gen, x, y, w, h, cx, cy, c);
      }
      for (; x <= w - 2; x++) row[x - 1] = warp_detail::MakeEntry(gen, x, y, w, h, cx, cy, c, 0);
    }
  }
  return true;
}

}  // namespace

void WARP_FillSse2(WARP_Entry* table, int32_t w, int32_t h, WARP_Generator gen, double cx,
                   double cy, double c, double phase) {
  if (gen == WARP_GEN_WAVE) {
    WARP_FillPlain(table, w, h, gen, cx, cy, c, phase);
    return;
  }
  if (gen != WARP_GEN_ZOOM && FillMirrored(table, w, h, gen, cx, cy, c)) return;
  const __m128d vcx = _mm_set1_pd(cx), vc = _mm_set1_pd(c), two = _mm_set1_pd(2.0);
  const __m128d minR = _mm_set1_pd(warp_detail::MinRadius(gen));
  const Limits limits(w, h);
  WARP_Entry* e = table;
  for (int32_t y = 1; y <= h - 2; y++) {
    const __m128d vy = _mm_set1_pd((double)y), dy = _mm_set1_pd(y - cy);
    const __m128d dy2 = _mm_mul_pd(dy, dy);
    __m128d vx = _mm_set_pd(2.0, 1.0);
    int32_t x = 1;
    for (; x + 1 <= w - 2; x += 2, e += 2, vx = _mm_add_pd(vx, two)) {
      const __m128d dx = _mm_sub_pd(vx, vcx);
      // r = sqrt(dx^2 + dy^2), raised to the least radius (a NaN radius stays NaN).
      const __m128d r = _mm_max_pd(minR, _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(dx, dx), dy2)));
      __m128d sx, sy;
      if (gen == WARP_GEN_ZOOM) {
        sx = _mm_sub_pd(_mm_add_pd(vx, _mm_div_pd(dx, r)), _mm_div_pd(dx, vc));
        sy = _mm_sub_pd(_mm_add_pd(vy, _mm_div_pd(dy, r)), _mm_div_pd(dy, vc));
      } else {
        const __m128d ox = _mm_div_pd(_mm_mul_pd(vc, dx), r);
        const __m128d oy = _mm_div_pd(_mm_mul_pd(vc, dy), r);
        sx = gen == WARP_GEN_PULL ? _mm_sub_pd(vx, ox) : _mm_add_pd(vx, ox);
        sy = gen == WARP_GEN_PULL ? _mm_sub_pd(vy, oy) : _mm_add_pd(vy, oy);
      }
      StorePair(e, sx, sy, limits, gen, x, y, w, h, cx, cy, c);
    }
    for (; x <= w - 2; x++, e++) *e = warp_detail::MakeEntry(gen, x, y, w, h, cx, cy, c, phase);
  }
}

void WARP_ApplySse2(const WARP_Entry* table, const uint32_t* src, uint32_t* dst, int32_t w,
                    int32_t h) {
  warp_detail::VisitRows(table, dst, w, h, Copy{src, w, h});
}

namespace {

// In place, a streak whose sources lie a pixel or so back along the row (a pull or push of
// small strength) makes each pixel wait for the one before it. Such a block is walked four
// rows at a time, each row kRowLag columns behind the one before it, so that four of those
// chains run side by side -- but only where every pixel then finds each of its four source
// pixels exactly as the row-by-row order leaves it: already drawn if that order has drawn it,
// not yet drawn if not. The four rows are checked before they are walked so; rows that fail
// the check, and every block whose sources lie further back, are walked row by row.
constexpr int32_t kRowGroup = 4, kRowLag = 2;

struct Corners {
  int32_t row0, row1, col0, col1;
};
// The source pixels of an entry, as Fetch reads them.
inline Corners CornersOf(const WARP_Entry& e, int32_t w, int32_t h) {
  uint32_t col = e.X >> 8, row = e.Y >> 8;
  if (col > (uint32_t)(w - 1)) col = (uint32_t)(w - 1);
  if (row > (uint32_t)(h - 1)) row = (uint32_t)(h - 1);
  return Corners{(int32_t)row, (int32_t)row + (row + 1 < (uint32_t)h ? 1 : 0), (int32_t)col,
                 (int32_t)col + (col + 1 < (uint32_t)w ? 1 : 0)};
}

struct Interleaved {
  const uint32_t* src;
  int32_t h;

  // Rows y0, y0 + sy, ... of the block (u counts columns from xFrom in the walking order).
  struct Group {
    const WARP_Entry* table;
    int32_t w, h, xFrom, sx, len, y0, sy;
    const WARP_Entry& At(int32_t i, int32_t u) const {
      const int32_t x = xFrom + u * sx, y = y0 + i * sy;
      return table[(int64_t)(y - 1) * (w - 2) + (x - 1)];
    }
    int32_t RowIndex(int32_t r) const { return (r - y0) * sy; }
    int32_t ColumnIndex(int32_t c) const { return (c - xFrom) * sx; }

    // Pixels a quarter, half and three quarters along and at the end of the first row (away
    // from the streak's centre, where every source is near) all read a pixel at most one
    // column away in their own row: every pixel waits for the one before it.
    bool Chained() const {
      const int32_t probes[4] = {len / 4, len / 2, len * 3 / 4, len - 1};
      for (int32_t u : probes) {
        const Corners k = CornersOf(At(0, u), w, h);
        const bool ownRow = RowIndex(k.row0) == 0 || RowIndex(k.row1) == 0;
        const int32_t a = ColumnIndex(k.col0) - u, b = ColumnIndex(k.col1) - u;
        if (!ownRow || !((a >= -1 && a <= 1) || (b >= -1 && b <= 1))) return false;
      }
      return true;
    }

    // Every source pixel in another row of the group is drawn by the time the interleaved walk
    // reads it exactly when the row-by-row walk has drawn it. When row i reads column u_c of
    // row j (both inside the group and the block), the interleaved walk has drawn row j up to
    // column u_i + (i - j) * lag if it is an earlier row, and up to u_i - (j - i) * lag - 1 if
    // a later one; the row-by-row walk has drawn all of an earlier row and none of a later
    // one. Checked a little more strictly, four pixels at a time: a pixel with a source row
    // among the group's earlier rows may reach at most lag columns ahead with either source
    // column, one with a source row among the later rows at most lag columns back.
    bool Independent() const {
      const __m128i lag = _mm_set1_epi32(kRowLag);
      const __m128i lastCol = _mm_set1_epi32(w - 1), lastRow = _mm_set1_epi32(h - 1);
      const __m128i vsy = _mm_set1_epi32(sy), vsx = _mm_set1_epi32(sx);
      const __m128i vy0 = _mm_set1_epi32(y0), vx0 = _mm_set1_epi32(xFrom);
      // v * s for s = +-1.
      auto times = [](__m128i v, __m128i s) { return _mm_sub_epi32(_mm_xor_si128(v, s), s); };
      const __m128i sMaskY = _mm_srai_epi32(vsy, 31), sMaskX = _mm_srai_epi32(vsx, 31);
      __m128i bad = _mm_setzero_si128();
      for (int32_t i = 0; i < kRowGroup; i++) {
        const __m128i vi = _mm_set1_epi32(i);
        const __m128i earliest = _mm_set1_epi32(-i - 1), latest = _mm_set1_epi32(kRowGroup - i);
        int32_t u = 0;
        for (; u + 4 <= len; u += 4) {
          // The four entries in memory order, and their column indices in the walking order.
          const int32_t xLow = sx > 0 ? xFrom + u : xFrom - u - 3;
          const WARP_Entry* e = &At(i, 0) + (xLow - xFrom);
          const __m128 a = _mm_castsi128_ps(_mm_loadu_si128((const __m128i*)e));
          const __m128 b = _mm_castsi128_ps(_mm_loadu_si128((const __m128i*)(e + 2)));
          const __m128i X = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
          const __m128i Y = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
          const __m128i vu = sx > 0 ? _mm_setr_epi32(u, u + 1, u + 2, u + 3)
                                    : _mm_setr_epi32(u + 3, u + 2, u + 1, u);
          // Fetch's corners: held to the last column and row, the neighbour only inside.
          __m128i col = _mm_srli_epi32(X, 8), row = _mm_srli_epi32(Y, 8);
          const __m128i colOver = _mm_cmpgt_epi32(col, lastCol), rowOver = _mm_cmpgt_epi32(row, lastRow);
          col = _mm_or_si128(_mm_and_si128(colOver, lastCol), _mm_andnot_si128(colOver, col));
          row = _mm_or_si128(_mm_and_si128(rowOver, lastRow), _mm_andnot_si128(rowOver, row));
          const __m128i col1 = _mm_sub_epi32(col, _mm_cmplt_epi32(col, lastCol));
          const __m128i row1 = _mm_sub_epi32(row, _mm_cmplt_epi32(row, lastRow));
          const __m128i dj0 = _mm_sub_epi32(times(_mm_sub_epi32(row, vy0), sMaskY), vi);
          const __m128i dj1 = _mm_sub_epi32(times(_mm_sub_epi32(row1, vy0), sMaskY), vi);
          const __m128i du0 = _mm_sub_epi32(times(_mm_sub_epi32(col, vx0), sMaskX), vu);
          const __m128i du1 = _mm_sub_epi32(times(_mm_sub_epi32(col1, vx0), sMaskX), vu);
          const __m128i zero = _mm_setzero_si128();
          const __m128i earlier = _mm_or_si128(
              _mm_and_si128(_mm_cmpgt_epi32(dj0, earliest), _mm_cmplt_epi32(dj0, zero)),
              _mm_and_si128(_mm_cmpgt_epi32(dj1, earliest), _mm_cmplt_epi32(dj1, zero)));
          const __m128i later = _mm_or_si128(
              _mm_and_si128(_mm_cmpgt_epi32(dj0, zero), _mm_cmplt_epi32(dj0, latest)),
              _mm_and_si128(_mm_cmpgt_epi32(dj1, zero), _mm_cmplt_epi32(dj1, latest)));
          const __m128i ahead = _mm_or_si128(_mm_cmpgt_epi32(du0, lag), _mm_cmpgt_epi32(du1, lag));
          const __m128i back = _mm_or_si128(_mm_cmplt_epi32(_mm_add_epi32(du0, lag), zero),
                                            _mm_cmplt_epi32(_mm_add_epi32(du1, lag), zero));
          bad = _mm_or_si128(bad, _mm_or_si128(_mm_and_si128(earlier, ahead), _mm_and_si128(later, back)));
        }
        for (; u < len; u++) {
          const Corners k = CornersOf(At(i, u), w, h);
          const int32_t dj[2] = {RowIndex(k.row0) - i, RowIndex(k.row1) - i};
          const int32_t du[2] = {ColumnIndex(k.col0) - u, ColumnIndex(k.col1) - u};
          const bool earlier = (dj[0] >= -i && dj[0] <= -1) || (dj[1] >= -i && dj[1] <= -1);
          const bool later = (dj[0] >= 1 && dj[0] < kRowGroup - i) || (dj[1] >= 1 && dj[1] < kRowGroup - i);
          const bool ahead = du[0] > kRowLag || du[1] > kRowLag;
          const bool back = du[0] < -kRowLag || du[1] < -kRowLag;
          if ((earlier && ahead) || (later && back)) return false;
        }
      }
      return _mm_movemask_epi8(bad) == 0;
    }
  };

  template <typename Op>
  void operator()(const WARP_Entry* table, uint32_t* dst, int32_t w, int32_t xFrom, int32_t xTo,
                  int32_t yFrom, int32_t yTo, const Op& op) const {
    // From another buffer every pixel reads what it would in any order.
    if (src != dst) return warp_detail::VisitBlock(table, dst, w, xFrom, xTo, yFrom, yTo, op);
    const int32_t sy = yFrom <= yTo ? 1 : -1, sx = xFrom <= xTo ? 1 : -1;
    const int32_t rows = (yTo - yFrom) * sy + 1, len = (xTo - xFrom) * sx + 1;
    // A block whose first row has no short chain is walked as it always was.
    if (rows < kRowGroup || !Group{table, w, h, xFrom, sx, len, yFrom, sy}.Chained())
      return warp_detail::VisitBlock(table, dst, w, xFrom, xTo, yFrom, yTo, op);
    for (int32_t done = 0; done < rows;) {
      const int32_t y0 = yFrom + done * sy;
      const Group g{table, w, h, xFrom, sx, len, y0, sy};
      if (rows - done >= kRowGroup && g.Chained() && g.Independent()) {
        for (int32_t s = 0; s < len + (kRowGroup - 1) * kRowLag; s++)
          for (int32_t i = 0; i < kRowGroup; i++) {
            const int32_t u = s - i * kRowLag;
            if (u < 0 || u >= len) continue;
            op(dst + (int64_t)(y0 + i * sy) * w + (xFrom + u * sx), g.At(i, u));
          }
        done += kRowGroup;
      } else {
        warp_detail::VisitBlock(table, dst, w, xFrom, xTo, y0, y0, op);
        done++;
      }
    }
  }
};

}  // namespace

void WARP_StreakSse2(const WARP_Entry* table, const uint32_t* src, uint32_t* dst, int32_t w,
                     int32_t h, int32_t cx, int32_t cy, uint8_t fade, WARP_StreakMode mode) {
  const __m128i f = _mm_set1_epi8((char)fade);
  const bool outward = mode != WARP_PUSH_ADD;
  if (mode == WARP_PULL_AVERAGE)
    warp_detail::VisitQuadrants(table, dst, w, h, cx, cy, outward, Average{src, w, h, f},
                                Interleaved{src, h});
  else
    warp_detail::VisitQuadrants(table, dst, w, h, cx, cy, outward, Add{src, w, h, f},
                                Interleaved{src, h});
}

#endif  // GFX_HAVE_SSE2
