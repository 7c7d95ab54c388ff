// The warp appliers, SSE2 forms: one pixel's four neighbours in 16-bit lanes, the two
// horizontal steps in one register and the vertical step in the next, then the streak combine
// with saturating byte operations. The products are exactly the plain form's:
// (d << 7) * (f << 1) >> 16 = (d * f) >> 8, floored, for |d| <= 255 and f <= 255.
#include "gfx2d/warp_simd.h"

#if GFX_HAVE_SSE2
#include <emmintrin.h>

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

}  // namespace

void WARP_ApplySse2(const WARP_Entry* table, const uint32_t* src, uint32_t* dst, int32_t w,
                    int32_t h) {
  warp_detail::VisitRows(table, dst, w, h, Copy{src, w, h});
}

void WARP_StreakSse2(const WARP_Entry* table, const uint32_t* src, uint32_t* dst, int32_t w,
                     int32_t h, int32_t cx, int32_t cy, uint8_t fade, WARP_StreakMode mode) {
  const __m128i f = _mm_set1_epi8((char)fade);
  const bool outward = mode != WARP_PUSH_ADD;
  if (mode == WARP_PULL_AVERAGE)
    warp_detail::VisitQuadrants(table, dst, w, h, cx, cy, outward, Average{src, w, h, f});
  else
    warp_detail::VisitQuadrants(table, dst, w, h, cx, cy, outward, Add{src, w, h, f});
}

#endif  // GFX_HAVE_SSE2
