#include "export/scale.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {
// floor(a / b) for b > 0 and any a.
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Nearest: floor((i + 0.5) * src / area), which the integer form (2i + 1) * src / (2 area) is,
// for the count area positions from first on (the part of the area that lies in the picture).
void NearestMap(int32_t src, int32_t area, int32_t first, int32_t count, std::vector<int32_t>* index) {
  index->resize((size_t)count);
  for (int32_t k = 0; k < count; k++) {
    const int64_t i = first + k;
    int64_t at = ((2 * i + 1) * src) / (2 * (int64_t)area);
    (*index)[(size_t)k] = (int32_t)std::min<int64_t>(at, src - 1);
  }
}

// Bilinear: the sample point (i + 0.5) * src / area - 0.5 in 1/256, floored; split into the
// left index and the next one's weight, clamped to the edges; positions first .. first + count.
void LinearMap(int32_t src, int32_t area, int32_t first, int32_t count, std::vector<int32_t>* index,
               std::vector<uint16_t>* weight) {
  index->resize((size_t)count);
  weight->resize((size_t)count);
  for (int32_t k = 0; k < count; k++) {
    const int64_t i = first + k;
    int64_t u = FloorDiv((2 * (int64_t)i + 1) * src * 256 - 256 * (int64_t)area, 2 * (int64_t)area);
    int64_t at = u >> 8;
    int64_t w = u & 255;
    if (at < 0) {
      at = 0;
      w = 0;
    } else if (at >= src - 1) {
      at = src - 1;
      w = 0;
    }
    (*index)[(size_t)k] = (int32_t)at;
    (*weight)[(size_t)k] = (uint16_t)w;
  }
}

// Weights that are all multiples of 2^shift, shift at least this, blend in 16-bit lanes.
constexpr int32_t kCoarseShift = 4;

// The largest shift (at most 8) that every weight is a multiple of 2^shift for, or 0 when it is
// under kCoarseShift. A whole factor of 2, 4 or 8 (and 1, or a half) gives 6, 5, 4 (8, 7).
int32_t WeightShift(const std::vector<uint16_t>& cols, const std::vector<uint16_t>& rows) {
  uint32_t bits = 256;
  for (uint16_t w : cols) bits |= w;
  for (uint16_t w : rows) bits |= w;
  int32_t shift = 0;
  while (!(bits & 1)) {
    bits >>= 1;
    shift++;
  }
  return shift >= kCoarseShift ? shift : 0;
}

void ClearRow(uint32_t* row, int32_t from, int32_t to) {
  if (to > from) memset(row + from, 0, (size_t)(to - from) * 4);
}

// The area's rows from `from` to `to` (a row is made from the source alone, so any span of rows
// comes out as it does in the whole picture).
void RunNearest(const EXPORT_Scaler* s, const uint32_t* src, int32_t srcPitch, uint32_t* dst,
                int32_t dstPitch, int32_t from, int32_t to) {
  const int32_t* cols = s->colIndex.data();
  const int32_t areaW = s->areaW;
  for (int32_t y = from; y < to; y++) {
    uint32_t* out = dst + (size_t)(s->areaY + y) * dstPitch;
    int32_t sy = s->rowIndex[(size_t)y];
    if (y > from && sy == s->rowIndex[(size_t)y - 1]) {
      memcpy(out, out - dstPitch, (size_t)s->dstW * 4);  // same source row: same output row
      continue;
    }
    const uint32_t* in = src + (size_t)sy * srcPitch;
    ClearRow(out, 0, s->areaX);
    uint32_t* o = out + s->areaX;
    for (int32_t x = 0; x < areaW; x++) o[x] = in[cols[x]] & 0xFFFFFFu;
    ClearRow(out, s->areaX + s->areaW, s->dstW);
  }
}

// The columns of a whole factor f (4 or 8; at 2 the general form is as quick) across the middle
// of the area: from `from` to
// `to`, each run of f columns shares its two texels (the run's index, one more than the run's
// before) and the weights repeat from run to run. f 0: no such columns.
struct ColumnRuns {
  int32_t from = 0, to = 0, f = 0;
};

ColumnRuns FindColumnRuns(const EXPORT_Scaler* s) {
  ColumnRuns r;
  const int32_t areaW = s->areaW, last = s->srcW - 1;
  const int32_t* index = s->colIndex.data();
  const uint16_t* weight = s->colWeight.data();
  int32_t from = 1;
  while (from < areaW && index[from] == index[from - 1]) from++;
  int32_t f = 1;
  while (from + f < areaW && index[from + f] == index[from]) f++;
  if (from >= areaW || (f != 4 && f != 8)) return r;
  int32_t to = from;
  for (int32_t m = index[from]; to + f <= areaW && m < last; to += f, m++) {
    bool same = true;
    for (int32_t j = 0; j < f && same; j++) same = index[to + j] == m && weight[to + j] == weight[from + j];
    if (!same) break;
  }
  if (to - from >= 8 * f) r = {from, to, f};
  return r;
}

// One source row interpolated across: four values a pixel (blue, green, red, and a zero that
// becomes the result's top byte), each channel a * (256 - w) + b * w, at most 65280, exact. With
// weights that are all multiples of 2^shift the same sums come out divided by 2^shift (the
// weights are divided first), small enough for the rows' blend to stay in 16 bits too. Columns
// from `from` to `to`.
void LinearColumns(const EXPORT_Scaler* s, const uint32_t* in, int32_t shift, uint16_t* out, int32_t from,
                   int32_t to) {
  const int32_t last = s->srcW - 1;
  const int32_t* index = s->colIndex.data();
  const uint16_t* weight = s->colWeight.data();
  int32_t x = from;
#ifdef __SSE2__
  // Four pixels a step; each pixel's two texels are neighbours, read as one 8-byte load, so the
  // columns whose left texel is the last one (clamped, weight 0) are left to the plain loop.
  int32_t paired = to;
  while (paired > from && index[paired - 1] >= last) paired--;
  // A texel * weight and their sum stay within 65280, so 16-bit products are exact.
  const __m128i zero = _mm_setzero_si128(), rgb = _mm_set1_epi32(0x00FFFFFF);
  const __m128i full = _mm_set1_epi16((int16_t)(256 >> shift)), by = _mm_cvtsi32_si128(shift);
  for (; x + 4 <= paired; x += 4) {
    const __m128i p01 = _mm_unpacklo_epi64(_mm_loadl_epi64((const __m128i*)(in + index[x])),
                                           _mm_loadl_epi64((const __m128i*)(in + index[x + 1])));
    const __m128i p23 = _mm_unpacklo_epi64(_mm_loadl_epi64((const __m128i*)(in + index[x + 2])),
                                           _mm_loadl_epi64((const __m128i*)(in + index[x + 3])));
    const __m128 f01 = _mm_castsi128_ps(p01), f23 = _mm_castsi128_ps(p23);
    const __m128i va = _mm_and_si128(_mm_castps_si128(_mm_shuffle_ps(f01, f23, _MM_SHUFFLE(2, 0, 2, 0))), rgb);
    const __m128i vb = _mm_and_si128(_mm_castps_si128(_mm_shuffle_ps(f01, f23, _MM_SHUFFLE(3, 1, 3, 1))), rgb);
    const __m128i w4 = _mm_srl_epi16(_mm_loadl_epi64((const __m128i*)(weight + x)), by);  // w0 w1 w2 w3
    const __m128i w2 = _mm_unpacklo_epi16(w4, w4);                                        // w0 w0 w1 w1 ...
    const __m128i wLo = _mm_unpacklo_epi32(w2, w2), wHi = _mm_unpackhi_epi32(w2, w2);
    const __m128i vLo = _mm_sub_epi16(full, wLo), vHi = _mm_sub_epi16(full, wHi);
    const __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(va, zero), vLo),
                                     _mm_mullo_epi16(_mm_unpacklo_epi8(vb, zero), wLo));
    const __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(va, zero), vHi),
                                     _mm_mullo_epi16(_mm_unpackhi_epi8(vb, zero), wHi));
    _mm_storeu_si128((__m128i*)(out + 4 * x), lo);
    _mm_storeu_si128((__m128i*)(out + 4 * x + 8), hi);
  }
#endif
  for (; x < to; x++) {
    int32_t i0 = index[x];
    int32_t i1 = std::min(i0 + 1, last);
    uint32_t w = (uint32_t)weight[x] >> shift, v = (256u >> shift) - w;
    uint32_t a = in[i0], b = in[i1];
    out[4 * x] = (uint16_t)((a & 0xFF) * v + (b & 0xFF) * w);
    out[4 * x + 1] = (uint16_t)(((a >> 8) & 0xFF) * v + ((b >> 8) & 0xFF) * w);
    out[4 * x + 2] = (uint16_t)(((a >> 16) & 0xFF) * v + ((b >> 16) & 0xFF) * w);
    out[4 * x + 3] = 0;
  }
}

void LinearRow(const EXPORT_Scaler* s, const uint32_t* in, int32_t shift, const ColumnRuns& runs, uint16_t* out) {
#ifdef __SSE2__
  if (runs.f) {
    LinearColumns(s, in, shift, out, 0, runs.from);
    // The runs of a whole factor: one load of the run's two texels, the weights of the run's
    // columns held in registers (two columns each), the same sums as the general form.
    const __m128i zero = _mm_setzero_si128(), rgb = _mm_set1_epi32(0x00FFFFFF);
    const uint16_t* weight = s->colWeight.data() + runs.from;
    const int32_t pairs = runs.f / 2;
    __m128i wv[4], vv[4];
    for (int32_t j = 0; j < pairs; j++) {
      const int16_t w0 = (int16_t)(weight[2 * j] >> shift), w1 = (int16_t)(weight[2 * j + 1] >> shift);
      const int16_t n = (int16_t)(256 >> shift);
      wv[j] = _mm_setr_epi16(w0, w0, w0, w0, w1, w1, w1, w1);
      vv[j] = _mm_setr_epi16(n - w0, n - w0, n - w0, n - w0, n - w1, n - w1, n - w1, n - w1);
    }
    const uint32_t* texel = in + s->colIndex[(size_t)runs.from];
    uint16_t* o = out + 4 * runs.from;
    for (int32_t x = runs.from; x < runs.to; x += runs.f, texel++) {
      const __m128i ab = _mm_unpacklo_epi8(_mm_and_si128(_mm_loadl_epi64((const __m128i*)texel), rgb), zero);
      const __m128i a = _mm_unpacklo_epi64(ab, ab), b = _mm_unpackhi_epi64(ab, ab);
      for (int32_t j = 0; j < pairs; j++, o += 8)
        _mm_storeu_si128((__m128i*)o, _mm_add_epi16(_mm_mullo_epi16(a, vv[j]), _mm_mullo_epi16(b, wv[j])));
    }
    LinearColumns(s, in, shift, out, runs.to, s->areaW);
    return;
  }
#endif
  (void)runs;
  LinearColumns(s, in, shift, out, 0, s->areaW);
}

// Two interpolated rows blended down into pixels: round(sum / 65536) of the weighted rows, per
// channel.
void BlendRows(const uint16_t* __restrict r0, const uint16_t* __restrict r1, uint32_t v, uint32_t w,
               uint32_t* __restrict o, int32_t n) {
  int32_t x = 0;
#ifdef __SSE2__
  // Four pixels (16 values) a step; the 16 x 16-bit products are formed whole in 32 bits from
  // their low and high halves, so the sums are those of the plain loop, bit for bit.
  const __m128i vv = _mm_set1_epi16((int16_t)v), ww = _mm_set1_epi16((int16_t)w);
  const __m128i half = _mm_set1_epi32(32768);
  auto blend8 = [&](const uint16_t* a, const uint16_t* b) {
    const __m128i va = _mm_loadu_si128((const __m128i*)a), vb = _mm_loadu_si128((const __m128i*)b);
    const __m128i alo = _mm_mullo_epi16(va, vv), ahi = _mm_mulhi_epu16(va, vv);
    const __m128i blo = _mm_mullo_epi16(vb, ww), bhi = _mm_mulhi_epu16(vb, ww);
    __m128i s0 = _mm_add_epi32(_mm_unpacklo_epi16(alo, ahi), _mm_unpacklo_epi16(blo, bhi));
    __m128i s1 = _mm_add_epi32(_mm_unpackhi_epi16(alo, ahi), _mm_unpackhi_epi16(blo, bhi));
    s0 = _mm_srli_epi32(_mm_add_epi32(s0, half), 16);
    s1 = _mm_srli_epi32(_mm_add_epi32(s1, half), 16);
    return _mm_packs_epi32(s0, s1);  // 0 .. 255 each
  };
  for (; x + 4 <= n; x += 4) {
    const __m128i lo = blend8(r0 + 4 * x, r1 + 4 * x), hi = blend8(r0 + 4 * x + 8, r1 + 4 * x + 8);
    _mm_storeu_si128((__m128i*)(o + x), _mm_packus_epi16(lo, hi));
  }
#endif
  for (; x < n; x++) {
    uint32_t b = (r0[4 * x] * v + r1[4 * x] * w + 32768) >> 16;
    uint32_t g = (r0[4 * x + 1] * v + r1[4 * x + 1] * w + 32768) >> 16;
    uint32_t r = (r0[4 * x + 2] * v + r1[4 * x + 2] * w + 32768) >> 16;
    o[x] = b | (g << 8) | (r << 16);
  }
}

// The blend of rows made with every weight divided by 2^shift (4 <= shift <= 8): the sums are
// the full ones divided by 2^(2 shift), at most 255 * 256 with the rounding's half, so it is
// all 16-bit lanes and the rounding is at bit 16 - 2 shift. The same bytes as BlendRows. The
// output rows that blend the same two rows (the rows of a whole factor) are made together, the
// two rows read once: a row is r0 * n + (r1 - r0) * w, which wraps in 16 bits to the true sum.
constexpr int32_t kGroupRows = 8;
void BlendCoarseRows(const uint16_t* __restrict r0, const uint16_t* __restrict r1, const uint32_t* w,
                     int32_t rows, int32_t shift, uint32_t* const* o, int32_t n) {
  const int32_t down = 16 - 2 * shift, up = 8 - shift;
  const uint32_t half = down > 0 ? 1u << (down - 1) : 0;
  int32_t done = 0;
#ifdef __SSE2__
  const __m128i hv = _mm_set1_epi16((int16_t)half), byDown = _mm_cvtsi32_si128(down), byUp = _mm_cvtsi32_si128(up);
  // Two rows at a time, four pixels a step.
  for (int32_t j = 0; j < rows; j += 2) {
    const bool two = j + 1 < rows;
    const __m128i wa = _mm_set1_epi16((int16_t)w[j]), wb = _mm_set1_epi16((int16_t)w[two ? j + 1 : j]);
    uint32_t* oa = o[j];
    uint32_t* ob = o[two ? j + 1 : j];  // an odd row: made twice
    int32_t x = 0;
    for (; x + 4 <= n; x += 4) {
      const __m128i a0 = _mm_loadu_si128((const __m128i*)(r0 + 4 * x));
      const __m128i a1 = _mm_loadu_si128((const __m128i*)(r0 + 4 * x + 8));
      const __m128i d0 = _mm_sub_epi16(_mm_loadu_si128((const __m128i*)(r1 + 4 * x)), a0);
      const __m128i d1 = _mm_sub_epi16(_mm_loadu_si128((const __m128i*)(r1 + 4 * x + 8)), a1);
      const __m128i b0 = _mm_add_epi16(_mm_sll_epi16(a0, byUp), hv), b1 = _mm_add_epi16(_mm_sll_epi16(a1, byUp), hv);
      const __m128i la = _mm_srl_epi16(_mm_add_epi16(b0, _mm_mullo_epi16(d0, wa)), byDown);
      const __m128i ha = _mm_srl_epi16(_mm_add_epi16(b1, _mm_mullo_epi16(d1, wa)), byDown);
      const __m128i lb = _mm_srl_epi16(_mm_add_epi16(b0, _mm_mullo_epi16(d0, wb)), byDown);
      const __m128i hb = _mm_srl_epi16(_mm_add_epi16(b1, _mm_mullo_epi16(d1, wb)), byDown);
      _mm_storeu_si128((__m128i*)(oa + x), _mm_packus_epi16(la, ha));  // 0 .. 255 each
      _mm_storeu_si128((__m128i*)(ob + x), _mm_packus_epi16(lb, hb));
    }
    done = x;
  }
#endif
  const uint32_t full = 256u >> shift;
  for (int32_t j = 0; j < rows; j++) {
    const uint32_t v = full - w[j];
    for (int32_t i = done; i < n; i++) {
      uint32_t b = (r0[4 * i] * v + r1[4 * i] * w[j] + half) >> down;
      uint32_t g = (r0[4 * i + 1] * v + r1[4 * i + 1] * w[j] + half) >> down;
      uint32_t r = (r0[4 * i + 2] * v + r1[4 * i + 2] * w[j] + half) >> down;
      o[j][i] = b | (g << 8) | (r << 16);
    }
  }
}

void RunLinear(const EXPORT_Scaler* s, const uint32_t* src, int32_t srcPitch, uint32_t* dst,
               int32_t dstPitch, int32_t from, int32_t to) {
  const size_t rowValues = (size_t)s->areaW * 4;
  // Two interpolated rows, kept by each thread from one frame to the next (the scaler itself
  // is shared read-only by the export's workers).
  thread_local std::vector<uint16_t> rows;
  if (rows.size() < rowValues * 2) rows.resize(rowValues * 2);
  uint16_t* cached[2] = {rows.data(), rows.data() + rowValues};
  int32_t cachedRow[2] = {-1, -1};
  const int32_t shift = s->weightShift;
  const ColumnRuns runs = FindColumnRuns(s);
  auto rowOf = [&](int32_t sy) -> const uint16_t* {
    for (int k = 0; k < 2; k++)
      if (cachedRow[k] == sy) return cached[k];
    // Replace the entry that is not the other row wanted now (rows only move down).
    int k = cachedRow[0] < cachedRow[1] ? 0 : 1;
    LinearRow(s, src + (size_t)sy * srcPitch, shift, runs, cached[k]);
    cachedRow[k] = sy;
    return cached[k];
  };
  const int32_t last = s->srcH - 1;
  for (int32_t y = from; y < to;) {
    uint32_t* out = dst + (size_t)(s->areaY + y) * dstPitch;
    int32_t y0 = s->rowIndex[(size_t)y];
    int32_t y1 = std::min(y0 + 1, last);
    const uint32_t w0 = s->rowWeight[(size_t)y];
    if (y > from && y0 == s->rowIndex[(size_t)y - 1] && w0 == s->rowWeight[(size_t)y - 1]) {
      memcpy(out, out - dstPitch, (size_t)s->dstW * 4);  // the clamped edge: the row above again
      y++;
      continue;
    }
    const uint16_t* r0 = rowOf(y0);
    const uint16_t* r1 = rowOf(y1);
    if (shift >= kCoarseShift) {
      // The following rows on the same two source rows, with weights of their own.
      uint32_t* outs[kGroupRows];
      uint32_t weights[kGroupRows];
      int32_t count = 0;
      while (count < kGroupRows && y + count < to && s->rowIndex[(size_t)(y + count)] == y0 &&
             (count == 0 || s->rowWeight[(size_t)(y + count)] != s->rowWeight[(size_t)(y + count - 1)])) {
        outs[count] = out + (size_t)count * dstPitch;
        weights[count] = s->rowWeight[(size_t)(y + count)] >> shift;
        ClearRow(outs[count], 0, s->areaX);
        ClearRow(outs[count], s->areaX + s->areaW, s->dstW);
        outs[count] += s->areaX;
        count++;
      }
      BlendCoarseRows(r0, r1, weights, count, shift, outs, s->areaW);
      y += count;
    } else {
      ClearRow(out, 0, s->areaX);
      BlendRows(r0, r1, 256 - w0, w0, out + s->areaX, s->areaW);
      ClearRow(out, s->areaX + s->areaW, s->dstW);
      y++;
    }
  }
}
}  // namespace

bool EXPORT_ScalerSetup(EXPORT_Scaler* s, int32_t srcW, int32_t srcH, int32_t dstW, int32_t dstH,
                        int32_t areaX, int32_t areaY, int32_t areaW, int32_t areaH, bool bilinear) {
  const int64_t right = (int64_t)areaX + areaW, bottom = (int64_t)areaY + areaH;
  if (srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0 || areaW <= 0 || areaH <= 0 ||
      right - dstW > INT32_MAX / 2 || bottom - dstH > INT32_MAX / 2 || areaX < -(INT32_MAX / 2) ||
      areaY < -(INT32_MAX / 2))
    return false;
  // An area that reaches past the picture (a window swelling over its old place) is cut to the
  // picture: the tables cover its visible part, sampled as the whole area samples it.
  const int32_t x0 = (int32_t)std::clamp<int64_t>(areaX, 0, dstW);
  const int32_t x1 = (int32_t)std::clamp<int64_t>(right, x0, dstW);
  const int32_t y0 = (int32_t)std::clamp<int64_t>(areaY, 0, dstH);
  const int32_t y1 = (int32_t)std::clamp<int64_t>(bottom, y0, dstH);
  s->srcW = srcW;
  s->srcH = srcH;
  s->dstW = dstW;
  s->dstH = dstH;
  s->areaX = x0;
  s->areaY = y0;
  s->areaW = x1 - x0;
  s->areaH = y1 - y0;
  s->bilinear = bilinear;
  s->cut = x0 != areaX || y0 != areaY || x1 != right || y1 != bottom;
  if (bilinear) {
    LinearMap(srcW, areaW, x0 - areaX, s->areaW, &s->colIndex, &s->colWeight);
    LinearMap(srcH, areaH, y0 - areaY, s->areaH, &s->rowIndex, &s->rowWeight);
    s->weightShift = WeightShift(s->colWeight, s->rowWeight);
  } else {
    NearestMap(srcW, areaW, x0 - areaX, s->areaW, &s->colIndex);
    NearestMap(srcH, areaH, y0 - areaY, s->areaH, &s->rowIndex);
    s->colWeight.clear();
    s->rowWeight.clear();
    s->colFull.resize((size_t)dstW);
    s->rowFull.resize((size_t)dstH);
    for (int32_t x = 0; x < dstW; x++)
      s->colFull[(size_t)x] = (x >= x0 && x < x1) ? s->colIndex[(size_t)(x - x0)] : srcW;
    for (int32_t y = 0; y < dstH; y++)
      s->rowFull[(size_t)y] = (y >= y0 && y < y1) ? s->rowIndex[(size_t)(y - y0)] : srcH;
  }
  return true;
}

void EXPORT_ScalerRun(const EXPORT_Scaler* s, const uint32_t* src, int32_t srcPitch, uint32_t* dst,
                      int32_t dstPitch) {
  for (int32_t y = 0; y < s->areaY; y++) ClearRow(dst + (size_t)y * dstPitch, 0, s->dstW);
  if (s->bilinear)
    RunLinear(s, src, srcPitch, dst, dstPitch, 0, s->areaH);
  else
    RunNearest(s, src, srcPitch, dst, dstPitch, 0, s->areaH);
  for (int32_t y = s->areaY + s->areaH; y < s->dstH; y++) ClearRow(dst + (size_t)y * dstPitch, 0, s->dstW);
}

namespace {
// The first and one past the last area position (row or column) whose value reads a source
// index from `lo` to `hi` - 1: a position reads its index and, bilinear, the next one.
void Reach(const std::vector<int32_t>& index, bool bilinear, int32_t lo, int32_t hi, int32_t* first,
           int32_t* end) {
  *first = (int32_t)(std::lower_bound(index.begin(), index.end(), bilinear ? lo - 1 : lo) - index.begin());
  *end = (int32_t)(std::lower_bound(index.begin(), index.end(), hi) - index.begin());
}

// The first and one past the last column where rows a and b differ (0, 0: they are the same).
void ChangedColumns(const uint32_t* a, const uint32_t* b, int32_t n, int32_t* lo, int32_t* hi) {
  int32_t l = 0, h = n;
  while (l < n && a[l] == b[l]) l++;
  if (l == n) {
    *lo = *hi = 0;
    return;
  }
  while (a[h - 1] == b[h - 1]) h--;
  *lo = l;
  *hi = h;
}
}  // namespace

int32_t EXPORT_ScalerRunChanged(const EXPORT_Scaler* s, const uint32_t* src, int32_t srcPitch, uint32_t* shown,
                                uint32_t* dst, int32_t dstPitch, EXPORT_Rect* rects, int32_t maxRects) {
  if (maxRects <= 0) return 0;
  if (s->areaW <= 0 || s->areaH <= 0) {
    // Nothing of the view shows: the picture is its bars, which never change.
    for (int32_t y = 0; y < s->srcH; y++)
      memcpy(shown + (size_t)y * s->srcW, src + (size_t)y * srcPitch, (size_t)s->srcW * 4);
    return 0;
  }
  // Runs of changed source rows (runs closer than kJoin rows apart taken as one, which costs a
  // few rows scaled again and saves a rectangle), each with the columns that changed in it.
  constexpr int32_t kJoin = 4;
  int32_t count = 0;
  int32_t runFrom = -1, runTo = -1, runLo = 0, runHi = 0;
  auto flush = [&]() {
    if (runFrom < 0) return;
    int32_t y0, y1, x0, x1;
    Reach(s->rowIndex, s->bilinear, runFrom, runTo, &y0, &y1);
    Reach(s->colIndex, s->bilinear, runLo, runHi, &x0, &x1);
    if (y1 <= y0 || x1 <= x0) return;  // rows or columns the area does not show (cut off)
    EXPORT_Rect r = {s->areaX + x0, s->areaY + y0, x1 - x0, y1 - y0};
    if (count > 0 && (count == maxRects || rects[count - 1].y + rects[count - 1].h > r.y)) {
      // Out of rectangles, or overlapping the last one (a bilinear row reads two source rows):
      // the two become the rectangle around both.
      EXPORT_Rect& last = rects[count - 1];
      const int32_t left = std::min(last.x, r.x), right = std::max(last.x + last.w, r.x + r.w);
      const int32_t bottom = std::max(last.y + last.h, r.y + r.h);
      r = {left, last.y, right - left, bottom - last.y};
      count--;
    }
    rects[count++] = r;
  };
  for (int32_t y = 0; y < s->srcH; y++) {
    const uint32_t* in = src + (size_t)y * srcPitch;
    uint32_t* was = shown + (size_t)y * s->srcW;
    int32_t lo, hi;
    ChangedColumns(in, was, s->srcW, &lo, &hi);
    if (hi == 0) continue;
    memcpy(was + lo, in + lo, (size_t)(hi - lo) * 4);
    if (runFrom >= 0 && y - runTo < kJoin) {
      runTo = y + 1;
      runLo = std::min(runLo, lo);
      runHi = std::max(runHi, hi);
    } else {
      flush();
      runFrom = y;
      runTo = y + 1;
      runLo = lo;
      runHi = hi;
    }
  }
  flush();
  // Whole rows of the area are made again (the columns beside the change come out as they are).
  for (int32_t i = 0; i < count; i++) {
    const int32_t from = rects[i].y - s->areaY, to = from + rects[i].h;
    if (s->bilinear)
      RunLinear(s, src, srcPitch, dst, dstPitch, from, to);
    else
      RunNearest(s, src, srcPitch, dst, dstPitch, from, to);
  }
  return count;
}

namespace {
// BT.709 limited range in 1/65536: Y from R, G, B (scaled by 219/255), and U, V (by 224/255).
struct YuvCoefficients {
  int32_t yr, yg, yb, ur, ug, ub, vr, vg, vb;
};
YuvCoefficients MakeCoefficients() {
  const double kr = 0.2126, kb = 0.0722, kg = 1.0 - kr - kb;
  const double ys = 219.0 / 255.0 * 65536.0, cs = 224.0 / 255.0 * 65536.0;
  YuvCoefficients c;
  c.yr = (int32_t)std::lround(kr * ys);
  c.yg = (int32_t)std::lround(kg * ys);
  c.yb = (int32_t)std::lround(kb * ys);
  // U = (B - Y) / (2 (1 - kb)), V = (R - Y) / (2 (1 - kr)), with Y the unscaled luma
  c.ur = (int32_t)std::lround(-kr / (2 * (1 - kb)) * cs);
  c.ug = (int32_t)std::lround(-kg / (2 * (1 - kb)) * cs);
  c.ub = (int32_t)std::lround(0.5 * cs);
  c.vr = (int32_t)std::lround(0.5 * cs);
  c.vg = (int32_t)std::lround(-kg / (2 * (1 - kr)) * cs);
  c.vb = (int32_t)std::lround(-kb / (2 * (1 - kr)) * cs);
  return c;
}
const YuvCoefficients kYuv = MakeCoefficients();

// The loops below keep the coefficients and sizes in locals: their byte stores may alias
// anything, so fields read through pointers would be loaded again on every pixel.
inline uint8_t Luma(const YuvCoefficients& k, uint32_t p) {
  int32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  return (uint8_t)((k.yr * r + k.yg * g + k.yb * b + (16 << 16) + 32768) >> 16);
}
}  // namespace

void EXPORT_ConvertYuv420(const uint32_t* src, int32_t pitch, int32_t width, int32_t height,
                          uint8_t* y, int32_t yPitch, uint8_t* u, int32_t uPitch, uint8_t* v,
                          int32_t vPitch) {
  const YuvCoefficients k = kYuv;
  for (int32_t row = 0; row + 1 < height; row += 2) {
    const uint32_t* s0 = src + (size_t)row * pitch;
    const uint32_t* s1 = s0 + pitch;
    uint8_t* y0 = y + (size_t)row * yPitch;
    uint8_t* y1 = y0 + yPitch;
    uint8_t* uo = u + (size_t)(row / 2) * uPitch;
    uint8_t* vo = v + (size_t)(row / 2) * vPitch;
    for (int32_t x = 0; x < width; x++) {
      y0[x] = Luma(k, s0[x]);
      y1[x] = Luma(k, s1[x]);
    }
    for (int32_t x = 0; x + 1 < width; x += 2) {
      uint32_t a = s0[x], b = s0[x + 1], c = s1[x], d = s1[x + 1];
      // sums of four: the mean is sum / 4, folded into the final shift
      int32_t r = (int32_t)(((a >> 16) & 0xFF) + ((b >> 16) & 0xFF) + ((c >> 16) & 0xFF) + ((d >> 16) & 0xFF));
      int32_t g = (int32_t)(((a >> 8) & 0xFF) + ((b >> 8) & 0xFF) + ((c >> 8) & 0xFF) + ((d >> 8) & 0xFF));
      int32_t bl = (int32_t)((a & 0xFF) + (b & 0xFF) + (c & 0xFF) + (d & 0xFF));
      uo[x / 2] = (uint8_t)((k.ur * r + k.ug * g + k.ub * bl + (128 << 18) + (1 << 17)) >> 18);
      vo[x / 2] = (uint8_t)((k.vr * r + k.vg * g + k.vb * bl + (128 << 18) + (1 << 17)) >> 18);
    }
  }
}

namespace {
// Nearest into YUV, at any size: the view's pixels converted once into planes one column and
// one row wider (the extra ones black, where the bars map). The column map is read as runs (a
// source column and how many picture columns show it), so a row is one fill per run, and a
// row that shows the same source row as the one above is a copy of it. A chroma sample is the
// rounded sum of its four pixels' linear parts, which is what converting the scaled picture
// gives; its columns run in pairs of source columns (two equal ones inside a source pixel, two
// neighbours where a pixel's edge falls between them).

// n bytes of v from p on, in 8-byte stores: p must have 7 bytes to spare past p + n.
inline void FillRun(uint8_t* p, uint8_t v, int32_t n) {
  const uint64_t x = 0x0101010101010101ull * v;
  for (int32_t i = 0; i < n; i += 8) memcpy(p + i, &x, 8);
}

// One source row converted: its luma bytes and its chroma linear parts, one more column (the
// black one the bars map to) than the view has.
struct ConvertedRow {
  int32_t index = -1;
  uint8_t* y;
  int32_t *u, *v;
};

#ifdef __SSE2__
// The three sums c.b * b + c.g * g + c.r * r of four pixels, exact in 32 bits: each coefficient
// (|c| < 65536) is split into a high and a low part that fit 16-bit lanes, multiplied and added
// in pairs (pmaddwd), the pairs of each pixel added, and the high part shifted back.
struct SplitCoefficients {
  __m128i high, low;
};
SplitCoefficients Split(int32_t cb, int32_t cg, int32_t cr) {
  auto hi = [](int32_t c) { return (int16_t)(c >> 8); };  // floor(c / 256): -256 .. 255
  auto lo = [](int32_t c) { return (int16_t)(c & 255); };
  return {_mm_setr_epi16(hi(cb), hi(cg), hi(cr), 0, hi(cb), hi(cg), hi(cr), 0),
          _mm_setr_epi16(lo(cb), lo(cg), lo(cr), 0, lo(cb), lo(cg), lo(cr), 0)};
}
inline __m128i PairSums(__m128i a, __m128i b) {  // [a0+a1, a2+a3, b0+b1, b2+b3]
  const __m128 fa = _mm_castsi128_ps(a), fb = _mm_castsi128_ps(b);
  return _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(fa, fb, _MM_SHUFFLE(2, 0, 2, 0))),
                       _mm_castps_si128(_mm_shuffle_ps(fa, fb, _MM_SHUFFLE(3, 1, 3, 1))));
}
inline __m128i Weigh(__m128i lo, __m128i hi, const SplitCoefficients& c) {
  const __m128i h = PairSums(_mm_madd_epi16(lo, c.high), _mm_madd_epi16(hi, c.high));
  const __m128i l = PairSums(_mm_madd_epi16(lo, c.low), _mm_madd_epi16(hi, c.low));
  return _mm_add_epi32(_mm_slli_epi32(h, 8), l);
}
#endif

void ConvertRow(const YuvCoefficients& k, const uint32_t* __restrict in, int32_t n, int32_t pw,
                uint8_t* __restrict yo, int32_t* __restrict uo, int32_t* __restrict vo) {
  int32_t x = 0;
#ifdef __SSE2__
  const SplitCoefficients cy = Split(k.yb, k.yg, k.yr), cu = Split(k.ub, k.ug, k.ur), cv = Split(k.vb, k.vg, k.vr);
  const __m128i zero = _mm_setzero_si128(), lumaBias = _mm_set1_epi32((16 << 16) + 32768);
  for (; x + 4 <= n; x += 4) {
    const __m128i px = _mm_loadu_si128((const __m128i*)(in + x));
    const __m128i lo = _mm_unpacklo_epi8(px, zero), hi = _mm_unpackhi_epi8(px, zero);
    const __m128i l = _mm_srli_epi32(_mm_add_epi32(Weigh(lo, hi, cy), lumaBias), 16);  // 16 .. 235
    const __m128i l8 = _mm_packus_epi16(_mm_packs_epi32(l, zero), zero);
    const int32_t four = _mm_cvtsi128_si32(l8);
    memcpy(yo + x, &four, 4);
    _mm_storeu_si128((__m128i*)(uo + x), Weigh(lo, hi, cu));
    _mm_storeu_si128((__m128i*)(vo + x), Weigh(lo, hi, cv));
  }
#endif
  // Restricted pointers and a loop without the edge in it: the compiler keeps the coefficients
  // in registers.
  for (; x < n; x++) {
    const int32_t r = (in[x] >> 16) & 0xFF, g = (in[x] >> 8) & 0xFF, b = in[x] & 0xFF;
    yo[x] = (uint8_t)((k.yr * r + k.yg * g + k.yb * b + (16 << 16) + 32768) >> 16);
    uo[x] = k.ur * r + k.ug * g + k.ub * b;
    vo[x] = k.vr * r + k.vg * g + k.vb * b;
  }
  for (int32_t x = n; x < pw; x++) {  // the black column (all of the black row)
    yo[x] = (uint8_t)(((16 << 16) + 32768) >> 16);
    uo[x] = vo[x] = 0;
  }
}

void NearestYuv(const EXPORT_Scaler* s, const uint32_t* src, int32_t srcPitch, uint8_t* const planes[3],
                const int32_t pitches[3], std::vector<uint32_t>* scratch) {
  const YuvCoefficients k = kYuv;
  const int32_t sw = s->srcW, sh = s->srcH, dw = s->dstW, dh = s->dstH;
  const int32_t pw = sw + 1;
  const int32_t cw = dw / 2, chh = dh / 2;
  // The full-width maps of the setup: a bar column or row points at the black column or row.
  const int32_t* cols = s->colFull.data();
  const int32_t* rows = s->rowFull.data();
  // scratch, in 32-bit words: the luma runs (column, length), the chroma runs (column, column,
  // length), two converted rows and a row of chroma sums (U and V each), then bytes: the two
  // rows' luma and three line buffers with room for the last run's spare bytes.
  const size_t lineWords = ((size_t)dw + 16) / 4 + 1, rowWords = ((size_t)pw + 3) / 4;
  const size_t words = 2 * (size_t)dw + 3 * ((size_t)cw + 1) + 6 * (size_t)pw + 2 * rowWords + 3 * lineWords;
  scratch->resize(words);
  int32_t* lr = (int32_t*)scratch->data();
  int32_t* cr = lr + 2 * (size_t)dw;
  int32_t* lin = cr + 3 * ((size_t)cw + 1);
  ConvertedRow cache[2];
  for (int i = 0; i < 2; i++) {
    cache[i].u = lin + (size_t)(2 * i) * pw;
    cache[i].v = cache[i].u + pw;
  }
  int32_t* su = lin + 4 * (size_t)pw;
  int32_t* sv = su + pw;
  uint8_t* bytes = (uint8_t*)(sv + pw);
  cache[0].y = bytes;
  cache[1].y = bytes + 4 * rowWords;
  uint8_t* line = bytes + 8 * rowWords;
  uint8_t* uline = line + 4 * lineWords;
  uint8_t* vline = uline + 4 * lineWords;

  int32_t nl = 0;
  for (int32_t x = 0; x < dw;) {
    int32_t e = x + 1;
    while (e < dw && cols[e] == cols[x]) e++;
    lr[2 * nl] = cols[x];
    lr[2 * nl + 1] = e - x;
    nl++;
    x = e;
  }
  int32_t nc = 0;
  for (int32_t cx = 0; cx < cw;) {
    const int32_t c0 = cols[2 * cx], c1 = cols[2 * cx + 1];
    int32_t e = cx + 1;
    while (e < cw && cols[2 * e] == c0 && cols[2 * e + 1] == c1) e++;
    cr[3 * nc] = c0;
    cr[3 * nc + 1] = c1;
    cr[3 * nc + 2] = e - cx;
    nc++;
    cx = e;
  }
  // The source rows come in order, a chroma row needs at most two neighbours: two slots do.
  int next = 0;
  auto row = [&](int32_t index) -> const ConvertedRow& {
    for (const ConvertedRow& c : cache)
      if (c.index == index) return c;
    ConvertedRow& c = cache[next];
    next ^= 1;
    c.index = index;
    ConvertRow(k, src + (size_t)(index < sh ? index : 0) * srcPitch, index < sh ? sw : 0, pw, c.y, c.u, c.v);
    return c;
  };

  const int32_t bias = (128 << 18) + (1 << 17);
  const int32_t yPitch = pitches[0], uPitch = pitches[1], vPitch = pitches[2];
  for (int32_t cy = 0; cy < chh; cy++) {
    const int32_t r0 = rows[2 * cy], r1 = rows[2 * cy + 1];
    for (int32_t y = 2 * cy; y < 2 * cy + 2; y++) {
      uint8_t* out = planes[0] + (size_t)y * yPitch;
      if (y > 0 && rows[y] == rows[y - 1]) {
        memcpy(out, out - yPitch, (size_t)dw);
        continue;
      }
      const uint8_t* in = row(rows[y]).y;
      uint8_t* o = line;
      for (int32_t r = 0; r < nl; r++) {
        FillRun(o, in[lr[2 * r]], lr[2 * r + 1]);
        o += lr[2 * r + 1];
      }
      memcpy(out, line, (size_t)dw);
    }
    uint8_t* uo = planes[1] + (size_t)cy * uPitch;
    uint8_t* vo = planes[2] + (size_t)cy * vPitch;
    if (cy > 0 && r0 == rows[2 * cy - 2] && r1 == rows[2 * cy - 1]) {
      memcpy(uo, uo - uPitch, (size_t)cw);
      memcpy(vo, vo - vPitch, (size_t)cw);
      continue;
    }
    const ConvertedRow& a = row(r0);
    const ConvertedRow& b = row(r1);
    for (int32_t c = 0; c < pw; c++) {
      su[c] = a.u[c] + b.u[c];
      sv[c] = a.v[c] + b.v[c];
    }
    uint8_t* ou = uline;
    uint8_t* ov = vline;
    for (int32_t r = 0; r < nc; r++) {
      const int32_t c0 = cr[3 * r], c1 = cr[3 * r + 1], n = cr[3 * r + 2];
      FillRun(ou, (uint8_t)((su[c0] + su[c1] + bias) >> 18), n);
      FillRun(ov, (uint8_t)((sv[c0] + sv[c1] + bias) >> 18), n);
      ou += n;
      ov += n;
    }
    memcpy(uo, uline, (size_t)cw);
    memcpy(vo, vline, (size_t)cw);
  }
}
}  // namespace

void EXPORT_ScalerRunYuv420(const EXPORT_Scaler* s, const uint32_t* src, int32_t srcPitch,
                            uint8_t* const planes[3], const int32_t pitches[3],
                            std::vector<uint32_t>* scratch) {
  if (!s->bilinear) {
    NearestYuv(s, src, srcPitch, planes, pitches, scratch);
    return;
  }
  scratch->resize((size_t)s->dstW * s->dstH);
  EXPORT_ScalerRun(s, src, srcPitch, scratch->data(), s->dstW);
  EXPORT_ConvertYuv420(scratch->data(), s->dstW, s->dstW, s->dstH, planes[0], pitches[0], planes[1], pitches[1],
                       planes[2], pitches[2]);
}
