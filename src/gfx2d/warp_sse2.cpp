// The warp appliers, SSE2 forms: four rows of a block side by side, a pixel of each in a lane,
// the colour bytes of two pixels' neighbours in 16-bit lanes, then the streak combine with
// saturating byte operations; the rows the side-by-side walk cannot take in place, pixel by pixel
// in row order. The products are exactly the plain form's:
// (d << 7) * (f << 1) >> 16 = (d * f) >> 8, floored, for |d| <= 255 and f <= 256.
#include "gfx2d/warp_simd.h"

#if GFX_HAVE_SSE2
#include <emmintrin.h>

#include <cstddef>
#include <initializer_list>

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

namespace {

// The walk of a block (the whole interior for WARP_Apply, a quadrant for a streak): four rows at
// a time, one pixel of each in a lane of the same registers, each row kLag columns behind the
// row before it. Step s draws pixel u = s - i * kLag of lane (row) i, reading all its source
// pixels before it writes any. In place, the rows of a group are walked so only when every
// pixel then finds each source pixel that counts (a weight not 0) exactly as the row-by-row
// order leaves it -- drawn if that order has drawn it, not yet drawn if not -- which is checked
// before the group is drawn; a group that fails is drawn row by row. From another buffer any
// order gives the same pixels.
//
// Before a group is walked its entries are turned, a row at a time and four at a time, into
// what the walk needs per pixel: the offset of the upper-left source pixel and the two weights.
// At the last column the pixel before it and a full weight stand in for the repeated edge pixel
// (c + (256 * (c' - c) >> 8) is c' exactly), and at the last row the row above it and a full
// weight, so every pixel reads its source pixel, the one right of it and the two below them.
constexpr int32_t kLanes = 4, kLag = 4, kLagShift = 2;
// The widest block walked so (the records live in a buffer of fixed size); wider ones go row
// by row.
constexpr int32_t kMaxLen = 512, kPad = (kLanes - 1) * kLag, kStride = kMaxLen + 2 * kPad;

// The block's rows y0, y0 + sy, ... and columns xFrom, xFrom + sx, ... (len of them).
struct Block {
  const WARP_Entry* table;
  uint32_t* dst;
  int32_t w, h, xFrom, sx, len, sy;
  int32_t XLow() const { return sx > 0 ? xFrom : xFrom - (len - 1); }
  uint32_t* Pixel(int32_t y, int32_t u) const { return dst + (int64_t)y * w + xFrom + u * sx; }
};

// Per lane and walking column u (at kPad + u): the source offset and the weights, fx * 2 in the
// low and fy * 2 in the high 16 bits. The pads hold a harmless record (offset 0, no weight) for
// the steps where a lane has no pixel.
struct Records {
  alignas(16) int32_t at[kLanes][kStride];
  alignas(16) int32_t weight[kLanes][kStride];
};
thread_local Records t_records;

// The source columns of entries as the fetch reads them, four at a time: the column and the one
// right of it, the latter only inside the view and with a weight (else the same column).
struct Columns {
  __m128i col0, col1;
};
inline Columns SourceColumns(__m128i X, __m128i lastCol) {
  const __m128i byte = _mm_set1_epi32(255), zero = _mm_setzero_si128();
  __m128i col0 = _mm_srli_epi32(X, 8);
  const __m128i over = _mm_cmpgt_epi32(col0, lastCol);
  col0 = _mm_or_si128(_mm_and_si128(over, lastCol), _mm_andnot_si128(over, col0));
  const __m128i right = _mm_andnot_si128(_mm_cmpeq_epi32(_mm_and_si128(X, byte), zero), _mm_cmplt_epi32(col0, lastCol));
  return Columns{col0, _mm_sub_epi32(col0, right)};
}

// X and Y of four entries from memory.
inline void LoadEntries(const WARP_Entry* e, __m128i* X, __m128i* Y) {
  const __m128 p = _mm_castsi128_ps(_mm_loadu_si128((const __m128i*)e));
  const __m128 q = _mm_castsi128_ps(_mm_loadu_si128((const __m128i*)(e + 2)));
  *X = _mm_castps_si128(_mm_shuffle_ps(p, q, _MM_SHUFFLE(2, 0, 2, 0)));
  *Y = _mm_castps_si128(_mm_shuffle_ps(p, q, _MM_SHUFFLE(3, 1, 3, 1)));
}

// Row y of a group: every pixel's source pixels in the group's other rows are found by the
// four-row walk as the row-by-row order leaves them. A source pixel of row j (rd = j - i rows
// from this one, lane i) at walking column c counts when it lies in the block's columns and has
// a weight. The row-by-row order has drawn it before pixel u exactly when rd < 0; the four-row
// walk exactly when c + j * kLag < u + i * kLag, i.e. (c - u) + rd * kLag < 0.
//
// First a quick sufficient test: sources at most four columns back and three ahead (c - u in
// -4 .. 3) agree whatever their rows, which is what the show's streaks and lens need; then,
// for a row that fails it, each source pixel in turn.
template <int SX, int SY>
bool RowKeepsOrder(const Block& b, int32_t y, int32_t i, int32_t n, int32_t xLow, int32_t xHigh) {
  const int32_t w = b.w, h = b.h;
  const WARP_Entry* row = b.table + (int64_t)(y - 1) * (w - 2) + (xLow - 1);
  const __m128i lastCol = _mm_set1_epi32(w - 1), lastRow = _mm_set1_epi32(h - 1);
  const __m128i lowest = _mm_set1_epi32(xLow - 1), highest = _mm_set1_epi32(xHigh + 1);
  const __m128i zero = _mm_setzero_si128();
  const __m128i vy = _mm_set1_epi32(y), four = _mm_set1_epi32(4);
  // Rows of the group before this one: rd in -i .. -1; after it: 1 .. n - 1 - i.
  const __m128i beforeFirst = _mm_set1_epi32(-i - 1), pastLast = _mm_set1_epi32(n - i);
  __m128i vx = _mm_setr_epi32(xLow, xLow + 1, xLow + 2, xLow + 3);
  __m128i bad = zero;
  const int32_t len = xHigh - xLow + 1;
  int32_t k = 0;
  for (; k + 4 <= len; k += 4, vx = _mm_add_epi32(vx, four)) {
    __m128i X, Y;
    LoadEntries(row + k, &X, &Y);
    const Columns c = SourceColumns(X, lastCol);
    const Columns r = SourceColumns(Y, lastRow);  // rows alike
    const __m128i cols[2] = {c.col0, c.col1}, rows[2] = {r.col0, r.col1};
    for (const __m128i& rr : rows) {
      const __m128i rd = SY > 0 ? _mm_sub_epi32(rr, vy) : _mm_sub_epi32(vy, rr);
      const __m128i lag = _mm_slli_epi32(rd, kLagShift);
      const __m128i before = _mm_and_si128(_mm_cmpgt_epi32(rd, beforeFirst), _mm_cmplt_epi32(rd, zero));
      const __m128i after = _mm_and_si128(_mm_cmpgt_epi32(rd, zero), _mm_cmplt_epi32(rd, pastLast));
      for (const __m128i& cc : cols) {
        const __m128i in = _mm_and_si128(_mm_cmpgt_epi32(cc, lowest), _mm_cmplt_epi32(cc, highest));
        const __m128i t = _mm_add_epi32(SX > 0 ? _mm_sub_epi32(cc, vx) : _mm_sub_epi32(vx, cc), lag);
        // Sign bits: a row after this one read where the four-row walk has drawn it already, or
        // a row before it read where it has not drawn it yet.
        bad = _mm_or_si128(bad, _mm_and_si128(in, _mm_or_si128(_mm_and_si128(after, t), _mm_andnot_si128(t, before))));
      }
    }
  }
  if (_mm_movemask_ps(_mm_castsi128_ps(bad))) return false;
  for (; k < len; k++) {
    const WARP_Entry& e = row[k];
    const int32_t x = xLow + k;
    int32_t col0 = (int32_t)(e.X >> 8), row0 = (int32_t)(e.Y >> 8);
    if (col0 > w - 1) col0 = w - 1;
    if (row0 > h - 1) row0 = h - 1;
    const int32_t cols[2] = {col0, col0 + ((e.X & 255) && col0 < w - 1 ? 1 : 0)};
    const int32_t rows[2] = {row0, row0 + ((e.Y & 255) && row0 < h - 1 ? 1 : 0)};
    for (int32_t rr : rows)
      for (int32_t cc : cols) {
        if (cc < xLow || cc > xHigh) continue;
        const int32_t rd = SY > 0 ? rr - y : y - rr, t = (SX > 0 ? cc - x : x - cc) + rd * kLag;
        if ((rd >= -i && rd < 0 && t >= 0) || (rd > 0 && rd < n - i && t < 0)) return false;
      }
  }
  return true;
}

// The view's limits, in every lane.
struct Limits4 {
  __m128i beforeLast, widthAndOne, byte, fullWeight, colour;
  Limits4(int32_t w, int32_t h)
      : beforeLast(_mm_setr_epi16((int16_t)(w - 2), (int16_t)(w - 2), (int16_t)(w - 2), (int16_t)(w - 2),
                                  (int16_t)(h - 2), (int16_t)(h - 2), (int16_t)(h - 2), (int16_t)(h - 2))),
        widthAndOne(_mm_set1_epi32((1 << 16) | w)),
        byte(_mm_set1_epi32(255)),
        fullWeight(_mm_set1_epi16(512)),
        colour(_mm_set1_epi32(0x00FFFFFF)) {}
};

// The records of row y of the block into at and weight (walking column 0 first). True when its
// sources pass a quick test of the four-row order: at most four columns back and three ahead
// (c - u in -4 .. 3, which agrees whatever their rows: the show's lens and short streaks), or at
// most three ahead in this row or rows before it (any row before agrees with them: long
// streaks, whose sources lie back towards where they start), or in the last column or row,
// which no block draws. In 8-bit fixed point, with d = X - 256 x and e = Y - 256 y, the source
// columns are floor(d / 256) and ceil(d / 256) from x, the rows floor(e / 256) and ceil(e / 256)
// from y.
template <int SX, int SY>
bool RecordRow(const Block& b, const Limits4& g, int32_t y, int32_t* at, int32_t* weight) {
  const int32_t xLow = b.XLow(), len = b.len, w = b.w, h = b.h;
  const WARP_Entry* row = b.table + (int64_t)(y - 1) * (w - 2) + (xLow - 1);
  // Walking forward at most three ahead is d <= 768 and four back d >= -1024; walking backward
  // d >= -768 and d <= 1024.
  const __m128i aheadEdge = _mm_set1_epi32(SX > 0 ? 769 : -769), backEdge = _mm_set1_epi32(SX > 0 ? -1025 : 1025);
  // Rows not after this one: e <= 0 walking down, e >= 0 walking up.
  const __m128i y256 = _mm_set1_epi32(y * 256), rowEdge = _mm_set1_epi32(SY > 0 ? 1 : -1);
  const __m128i step = _mm_set1_epi32(4 * 256);
  __m128i x256 = _mm_setr_epi32(xLow * 256, (xLow + 1) * 256, (xLow + 2) * 256, (xLow + 3) * 256);
  __m128i near = _mm_set1_epi32(-1);
  int32_t k = 0;
  for (; k + 4 <= len; k += 4, x256 = _mm_add_epi32(x256, step)) {
    __m128i X, Y;
    LoadEntries(row + k, &X, &Y);
    // Columns and rows saturated to 16 bits, then the upper-left source pixel (the pixel before
    // the last column or row at most): offset = top * w + left in one multiply-add.
    const __m128i where = _mm_packs_epi32(_mm_srli_epi32(X, 8), _mm_srli_epi32(Y, 8));
    const __m128i atLast = _mm_cmpgt_epi16(where, g.beforeLast);
    const __m128i corner = _mm_min_epi16(where, g.beforeLast);
    __m128i offset = _mm_madd_epi16(_mm_unpacklo_epi16(_mm_srli_si128(corner, 8), corner), g.widthAndOne);
    // Doubled weights, full at the last column or row; fx in the low and fy in the high half.
    __m128i f = _mm_slli_epi16(_mm_packs_epi32(_mm_and_si128(X, g.byte), _mm_and_si128(Y, g.byte)), 1);
    f = _mm_or_si128(_mm_and_si128(atLast, g.fullWeight), _mm_andnot_si128(atLast, f));
    __m128i weights = _mm_unpacklo_epi16(f, _mm_srli_si128(f, 8));
    if (SX > 0) {
      _mm_storeu_si128((__m128i*)(at + k), offset);
      _mm_storeu_si128((__m128i*)(weight + k), weights);
    } else {
      offset = _mm_shuffle_epi32(offset, _MM_SHUFFLE(0, 1, 2, 3));
      weights = _mm_shuffle_epi32(weights, _MM_SHUFFLE(0, 1, 2, 3));
      _mm_storeu_si128((__m128i*)(at + len - 4 - k), offset);
      _mm_storeu_si128((__m128i*)(weight + len - 4 - k), weights);
    }
    // The quick test (d is a fair signed number wherever the column is not the last).
    const __m128i d = _mm_sub_epi32(X, x256), e = _mm_sub_epi32(Y, y256);
    const __m128i lastCol = _mm_unpacklo_epi16(atLast, atLast), lastRow = _mm_unpackhi_epi16(atLast, atLast);
    const __m128i notLater = SY > 0 ? _mm_cmplt_epi32(e, rowEdge) : _mm_cmpgt_epi32(e, rowEdge);
    const __m128i notAhead = SX > 0 ? _mm_cmplt_epi32(d, aheadEdge) : _mm_cmpgt_epi32(d, aheadEdge);
    const __m128i notFarBack = SX > 0 ? _mm_cmpgt_epi32(d, backEdge) : _mm_cmplt_epi32(d, backEdge);
    const __m128i rowsFine = _mm_or_si128(_mm_or_si128(notFarBack, lastRow), notLater);
    near = _mm_and_si128(near, _mm_or_si128(lastCol, _mm_and_si128(notAhead, rowsFine)));
  }
  bool keeps = _mm_movemask_epi8(near) == 0xFFFF;
  for (; k < len; k++) {
    const WARP_Entry& e = row[k];
    const int32_t x = xLow + k;
    const int32_t col = (int32_t)(e.X >> 8), line = (int32_t)(e.Y >> 8);  // below 2^24
    const int32_t fx = (int32_t)(e.X & 255), fy = (int32_t)(e.Y & 255);
    const int32_t left = col > w - 2 ? w - 2 : col, top = line > h - 2 ? h - 2 : line;
    const int32_t u = SX > 0 ? k : len - 1 - k;
    at[u] = top * w + left;
    weight[u] = (col > w - 2 ? 512 : fx * 2) | (line > h - 2 ? 512 : fy * 2) << 16;
    if (col > w - 2) continue;
    // Both fair signed numbers here: the column, and where it counts the row, is not the last.
    const int32_t d = (int32_t)e.X - x * 256;
    const bool ahead = SX > 0 ? d > 768 : d < -768;
    const bool back = SX > 0 ? d < -1024 : d > 1024;
    const bool later = line <= h - 2 && (SY > 0 ? (int32_t)e.Y > y * 256 : (int32_t)e.Y < y * 256);
    if (ahead || (back && later)) keeps = false;
  }
  return keeps;
}

// The records of the group's rows y0, y0 + sy, ... (n of them); the lanes past n and the pads
// hold the harmless record. True when the group may be walked four rows at a time in place
// (only asked for in place).
bool RecordGroup(const Block& b, const Limits4& g, int32_t y0, int32_t n, bool inPlace, Records* r) {
  bool keeps = true;
  for (int32_t i = 0; i < kLanes; i++) {
    int32_t* at = r->at[i];
    int32_t* weight = r->weight[i];
    for (int32_t k = 0; k < kPad; k++) at[k] = weight[k] = at[kPad + b.len + k] = weight[kPad + b.len + k] = 0;
    if (i >= n) {
      for (int32_t k = 0; k < b.len; k++) at[kPad + k] = weight[kPad + k] = 0;
      continue;
    }
    const int32_t y = y0 + i * b.sy;
    int32_t* a = at + kPad;
    int32_t* wt = weight + kPad;
    const bool near = b.sx > 0 ? (b.sy > 0 ? RecordRow<1, 1>(b, g, y, a, wt) : RecordRow<1, -1>(b, g, y, a, wt))
                               : (b.sy > 0 ? RecordRow<-1, 1>(b, g, y, a, wt) : RecordRow<-1, -1>(b, g, y, a, wt));
    if (near || !keeps || !inPlace) continue;
    const int32_t xLow = b.XLow(), xHigh = xLow + b.len - 1;
    keeps = b.sx > 0 ? (b.sy > 0 ? RowKeepsOrder<1, 1>(b, y, i, n, xLow, xHigh)
                                 : RowKeepsOrder<1, -1>(b, y, i, n, xLow, xHigh))
                     : (b.sy > 0 ? RowKeepsOrder<-1, 1>(b, y, i, n, xLow, xHigh)
                                 : RowKeepsOrder<-1, -1>(b, y, i, n, xLow, xHigh));
  }
  return keeps;
}

inline __m128i Two(uint32_t a, uint32_t b) {
  return _mm_unpacklo_epi32(_mm_cvtsi32_si128((int)a), _mm_cvtsi32_si128((int)b));
}

// The source pixel and the one right of it for two pixels: c | c' | right | right' (bytes).
inline __m128i Pairs(const uint32_t* p, const uint32_t* q) {
  return _mm_unpacklo_epi64(Two(p[0], q[0]), Two(p[1], q[1]));
}

// The bilinear blend of two pixels: top and bottom hold c00 | c00' | c10 | c10' and
// c01 | c01' | c11 | c11' (bytes), fx and fy the doubled weights in 16-bit lanes, four per pixel.
inline __m128i Blend2(__m128i top, __m128i bottom, __m128i fx, __m128i fy) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i c00 = _mm_unpacklo_epi8(top, zero), c10 = _mm_unpackhi_epi8(top, zero);
  const __m128i c01 = _mm_unpacklo_epi8(bottom, zero), c11 = _mm_unpackhi_epi8(bottom, zero);
  const __m128i t = _mm_add_epi16(c00, _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(c10, c00), 7), fx));
  const __m128i b = _mm_add_epi16(c01, _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(c11, c01), 7), fx));
  return _mm_add_epi16(t, _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(b, t), 7), fy));
}

// Four fetches (warp.h) from their records, the fourth bytes 0; below is src one row on. The
// source pixels are read one by one: in place one of them was stored a moment ago, and a wider
// load spanning it could not be forwarded from that store.
inline __m128i Fetch4(const uint32_t* src, const uint32_t* below, const Limits4& g, int32_t a0,
                      int32_t a1, int32_t a2, int32_t a3, __m128i weights) {
  const __m128i top01 = Pairs(src + a0, src + a1), bottom01 = Pairs(below + a0, below + a1);
  const __m128i top23 = Pairs(src + a2, src + a3), bottom23 = Pairs(below + a2, below + a3);
  // Each lane's weights in the four 16-bit lanes of its pixel.
  const __m128i fxLow = _mm_shufflelo_epi16(weights, _MM_SHUFFLE(2, 2, 0, 0));
  const __m128i fyLow = _mm_shufflelo_epi16(weights, _MM_SHUFFLE(3, 3, 1, 1));
  const __m128i fxHigh = _mm_shufflehi_epi16(weights, _MM_SHUFFLE(2, 2, 0, 0));
  const __m128i fyHigh = _mm_shufflehi_epi16(weights, _MM_SHUFFLE(3, 3, 1, 1));
  const __m128i v01 = Blend2(top01, bottom01, _mm_unpacklo_epi16(fxLow, fxLow), _mm_unpacklo_epi16(fyLow, fyLow));
  const __m128i v23 =
      Blend2(top23, bottom23, _mm_unpackhi_epi16(fxHigh, fxHigh), _mm_unpackhi_epi16(fyHigh, fyHigh));
  return _mm_and_si128(_mm_packus_epi16(v01, v23), g.colour);
}

inline __m128i Four(const uint32_t* a, const uint32_t* b, const uint32_t* c, const uint32_t* d) {
  return _mm_unpacklo_epi64(Two(*a, *b), Two(*c, *d));
}

// The combines, four pixels at a time (v the fetched values, t the destination's).
struct Copy4 {
  static constexpr bool kReadsDestination = false;
  __m128i operator()(__m128i v, __m128i) const { return v; }
};
struct Add4 {
  static constexpr bool kReadsDestination = true;
  __m128i fade;
  __m128i operator()(__m128i v, __m128i t) const { return _mm_adds_epu8(t, _mm_subs_epu8(v, fade)); }
};
struct Average4 {
  static constexpr bool kReadsDestination = true;
  __m128i fade;
  __m128i operator()(__m128i v, __m128i t) const {
    const __m128i half = _mm_set1_epi32(0x007F7F7F);
    return _mm_add_epi8(_mm_and_si128(_mm_srli_epi32(_mm_subs_epu8(v, fade), 1), half),
                        _mm_and_si128(_mm_srli_epi32(t, 1), half));
  }
};

// Step s of a group: lane i's record at kPad + s - i * kLag, its pixel at o0 .. o3.
template <typename Op4>
inline void Step4(const uint32_t* src, const uint32_t* below, const Limits4& g, const Records& r,
                  int32_t s, uint32_t* o0, uint32_t* o1, uint32_t* o2, uint32_t* o3, const Op4& op) {
  const int32_t k = kPad + s;
  const __m128i weights = _mm_unpacklo_epi64(Two((uint32_t)r.weight[0][k], (uint32_t)r.weight[1][k - kLag]),
                                             Two((uint32_t)r.weight[2][k - 2 * kLag], (uint32_t)r.weight[3][k - 3 * kLag]));
  const __m128i v = Fetch4(src, below, g, r.at[0][k], r.at[1][k - kLag], r.at[2][k - 2 * kLag],
                           r.at[3][k - 3 * kLag], weights);
  const __m128i t = Op4::kReadsDestination ? Four(o0, o1, o2, o3) : _mm_setzero_si128();
  const __m128i out = op(v, t);
  *o0 = (uint32_t)_mm_cvtsi128_si32(out);
  *o1 = (uint32_t)_mm_cvtsi128_si32(_mm_shuffle_epi32(out, 1));
  *o2 = (uint32_t)_mm_cvtsi128_si32(_mm_shuffle_epi32(out, 2));
  *o3 = (uint32_t)_mm_cvtsi128_si32(_mm_shuffle_epi32(out, 3));
}

// Rows y0, y0 + sy, ... (n of them, at most four) four at a time, from their records.
template <typename Op4>
void WalkGroup(const Block& b, const uint32_t* src, const Limits4& g, const Records& r, int32_t y0,
               int32_t n, const Op4& op) {
  const uint32_t* below = src + b.w;
  // Lanes without a pixel at a step write aside.
  uint32_t aside[kLanes] = {0, 0, 0, 0};
  uint32_t* rowPixel[kLanes];
  for (int32_t i = 0; i < kLanes; i++) rowPixel[i] = b.Pixel(i < n ? y0 + i * b.sy : y0, 0);
  const int32_t steps = b.len + (kLanes - 1) * kLag;
  auto partial = [&](int32_t s) {
    uint32_t* o[kLanes];
    for (int32_t i = 0; i < kLanes; i++) {
      const int32_t u = s - i * kLag;
      o[i] = i < n && u >= 0 && u < b.len ? rowPixel[i] + u * b.sx : &aside[i];
    }
    Step4(src, below, g, r, s, o[0], o[1], o[2], o[3], op);
  };
  int32_t s = 0;
  const int32_t fullFrom = (kLanes - 1) * kLag, fullTo = n == kLanes ? b.len : 0;
  for (; s < fullFrom && s < steps; s++) partial(s);
  if (s < fullTo) {
    // Every lane's pixel from the first lane's: the rows lie fixed distances apart.
    uint32_t* p = rowPixel[0] + s * b.sx;
    const ptrdiff_t d1 = rowPixel[1] - kLag * b.sx - rowPixel[0];
    const ptrdiff_t d2 = rowPixel[2] - 2 * kLag * b.sx - rowPixel[0];
    const ptrdiff_t d3 = rowPixel[3] - 3 * kLag * b.sx - rowPixel[0];
    for (; s < fullTo; s++, p += b.sx) Step4(src, below, g, r, s, p, p + d1, p + d2, p + d3, op);
  }
  for (; s < steps; s++) partial(s);
}

// A block walked four rows at a time where it may be (above), the other rows one by one.
template <typename Op, typename Op4>
struct FourRows {
  const uint32_t* src;
  int32_t h;
  Op op;
  Op4 op4;

  void operator()(const WARP_Entry* table, uint32_t* dst, int32_t w, int32_t xFrom, int32_t xTo,
                  int32_t yFrom, int32_t yTo, const Op&) const {
    const int64_t pixels = (int64_t)w * h;
    const bool inPlace = src == dst;
    const int32_t sy = yFrom <= yTo ? 1 : -1, sx = xFrom <= xTo ? 1 : -1;
    const int32_t rows = (yTo - yFrom) * sy + 1, len = (xTo - xFrom) * sx + 1;
    // Buffers that overlap otherwise, rows wider than the records and views too big for the
    // 16-bit row products are walked row by row.
    if ((!inPlace && src < dst + pixels && dst < src + pixels) || len > kMaxLen || w > 32767 || h > 32767)
      return warp_detail::VisitBlock(table, dst, w, xFrom, xTo, yFrom, yTo, op);
    const Block b{table, dst, w, h, xFrom, sx, len, sy};
    const Limits4 g(w, h);
    Records& r = t_records;
    for (int32_t done = 0; done < rows; done += kLanes) {
      const int32_t y0 = yFrom + done * sy, n = rows - done < kLanes ? rows - done : kLanes;
      if (RecordGroup(b, g, y0, n, inPlace, &r) || !inPlace)
        WalkGroup(b, src, g, r, y0, n, op4);
      else
        warp_detail::VisitBlock(table, dst, w, xFrom, xTo, y0, y0 + (n - 1) * sy, op);
    }
  }
};

}  // namespace

void WARP_ApplySse2(const WARP_Entry* table, const uint32_t* src, uint32_t* dst, int32_t w,
                    int32_t h) {
  // The row order is one block: all interior rows down, each from the left.
  const Copy op{src, w, h};
  FourRows<Copy, Copy4>{src, h, op, Copy4{}}(table, dst, w, 1, w - 2, 1, h - 2, op);
}

void WARP_StreakSse2(const WARP_Entry* table, const uint32_t* src, uint32_t* dst, int32_t w,
                     int32_t h, int32_t cx, int32_t cy, uint8_t fade, WARP_StreakMode mode) {
  const __m128i f = _mm_set1_epi8((char)fade);
  const bool outward = mode != WARP_PUSH_ADD;
  if (mode == WARP_PULL_AVERAGE) {
    const Average op{src, w, h, f};
    warp_detail::VisitQuadrants(table, dst, w, h, cx, cy, outward, op,
                                FourRows<Average, Average4>{src, h, op, Average4{f}});
  } else {
    const Add op{src, w, h, f};
    warp_detail::VisitQuadrants(table, dst, w, h, cx, cy, outward, op, FourRows<Add, Add4>{src, h, op, Add4{f}});
  }
}

#endif  // GFX_HAVE_SSE2
