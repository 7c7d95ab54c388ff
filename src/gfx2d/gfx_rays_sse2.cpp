// SSE2 form of the light rays: a step's three colour bytes in 16-bit lanes, the fade a
// saturating subtraction (q - 2i when q > 2i, else 0, then >> 6 is what the plain form adds)
// and the clamp to 255 the saturating pack. From step 96 on q - 2i is below 64 for every byte,
// so the accumulators no longer change and the steps only write: four steps at a time, the
// accumulators as bytes added with saturation (q + min(255, acc) saturates where q + acc
// does). A ray never visits a pixel twice (its longer axis moves one pixel a step), so the four
// read before they write as the plain walk does even when the source is the destination.
// Only the steps on the view are walked (GFX_ClipRay).
#include "gfx2d/gfx_simd.h"

#if GFX_HAVE_SSE2
#include <emmintrin.h>

namespace {

const int32_t kRowPixels = 320;
const int64_t kGrowingSteps = 96;

inline __m128i Four(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  return _mm_unpacklo_epi64(_mm_unpacklo_epi32(_mm_cvtsi32_si128((int)a), _mm_cvtsi32_si128((int)b)),
                            _mm_unpacklo_epi32(_mm_cvtsi32_si128((int)c), _mm_cvtsi32_si128((int)d)));
}

// The pixels of the next four steps, the walk moved past them.
struct Pixels4 {
  int64_t a0, a1, a2, a3;
};
inline Pixels4 NextFour(const GFX_RaySteps& steps, int64_t& x, int64_t& y) {
  Pixels4 p;
  p.a0 = (y >> 16) * kRowPixels + (x >> 16);
  x += steps.sx, y += steps.sy;
  p.a1 = (y >> 16) * kRowPixels + (x >> 16);
  x += steps.sx, y += steps.sy;
  p.a2 = (y >> 16) * kRowPixels + (x >> 16);
  x += steps.sx, y += steps.sy;
  p.a3 = (y >> 16) * kRowPixels + (x >> 16);
  x += steps.sx, y += steps.sy;
  return p;
}

inline void StoreFour(uint32_t* dst, const Pixels4& p, __m128i v) {
  dst[p.a0] = (uint32_t)_mm_cvtsi128_si32(v);
  dst[p.a1] = (uint32_t)_mm_cvtsi128_si32(_mm_shuffle_epi32(v, 1));
  dst[p.a2] = (uint32_t)_mm_cvtsi128_si32(_mm_shuffle_epi32(v, 2));
  dst[p.a3] = (uint32_t)_mm_cvtsi128_si32(_mm_shuffle_epi32(v, 3));
}

void RaySse2(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t* dst, const uint32_t* src,
             int32_t width, int32_t height, uint8_t seed) {
  GFX_RaySteps steps;
  if (!GFX_PlanRay(x0, y0, x1, y1, &steps)) return;
  int64_t first, last;
  GFX_ClipRay(steps, width, height, &first, &last);
  if (first > last) return;
  int64_t x = steps.x + first * steps.sx, y = steps.y + first * steps.sy;
  const __m128i zero = _mm_setzero_si128(), two = _mm_set1_epi16(2);
  __m128i acc = _mm_set1_epi16(seed), fade = _mm_set1_epi16((int16_t)(2 * first));
  const int64_t growing = last + 1 < kGrowingSteps ? last + 1 : kGrowingSteps;
  int64_t i = first;
  // Four growing steps at a time: their additions summed along the steps (each step adds its
  // own and all before it), two steps to a register, the accumulators in both halves.
  const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
  __m128i fadeLow = _mm_add_epi16(fade, _mm_set_epi16(2, 2, 2, 2, 0, 0, 0, 0));
  __m128i fadeHigh = _mm_add_epi16(fade, _mm_set_epi16(6, 6, 6, 6, 4, 4, 4, 4));
  const __m128i eight = _mm_set1_epi16(8);
  for (; i + 4 <= growing; i += 4) {
    const Pixels4 p = NextFour(steps, x, y);
    const __m128i q = Four(src[p.a0], src[p.a1], src[p.a2], src[p.a3]);
    const __m128i t = Four(dst[p.a0], dst[p.a1], dst[p.a2], dst[p.a3]);
    const __m128i qLow = _mm_unpacklo_epi8(q, zero), qHigh = _mm_unpackhi_epi8(q, zero);
    __m128i dLow = _mm_srli_epi16(_mm_subs_epu16(qLow, fadeLow), 6);
    __m128i dHigh = _mm_srli_epi16(_mm_subs_epu16(qHigh, fadeHigh), 6);
    dLow = _mm_add_epi16(dLow, _mm_slli_si128(dLow, 8));
    dHigh = _mm_add_epi16(_mm_add_epi16(dHigh, _mm_slli_si128(dHigh, 8)),
                          _mm_shuffle_epi32(dLow, _MM_SHUFFLE(3, 2, 3, 2)));
    const __m128i accLow = _mm_add_epi16(acc, dLow), accHigh = _mm_add_epi16(acc, dHigh);
    acc = _mm_shuffle_epi32(accHigh, _MM_SHUFFLE(3, 2, 3, 2));
    const __m128i v = _mm_packus_epi16(_mm_add_epi16(qLow, accLow), _mm_add_epi16(qHigh, accHigh));
    const __m128i out = _mm_or_si128(_mm_and_si128(colour, v), _mm_andnot_si128(colour, t));
    StoreFour(dst, p, out);
    fadeLow = _mm_add_epi16(fadeLow, eight);
    fadeHigh = _mm_add_epi16(fadeHigh, eight);
  }
  fade = _mm_set1_epi16((int16_t)(2 * i));
  for (; i < growing; i++, x += steps.sx, y += steps.sy, fade = _mm_add_epi16(fade, two)) {
    const int64_t at = (y >> 16) * kRowPixels + (x >> 16);
    const __m128i q = _mm_unpacklo_epi8(_mm_cvtsi32_si128((int)src[at]), zero);
    acc = _mm_add_epi16(acc, _mm_srli_epi16(_mm_subs_epu16(q, fade), 6));
    const uint32_t v = (uint32_t)_mm_cvtsi128_si32(_mm_packus_epi16(_mm_add_epi16(q, acc), zero));
    dst[at] = (dst[at] & 0xFF000000u) | (v & 0x00FFFFFFu);
  }
  const __m128i add = _mm_shuffle_epi32(_mm_packus_epi16(acc, zero), 0);
  for (; i + 4 <= last + 1; i += 4) {
    const Pixels4 p = NextFour(steps, x, y);
    const __m128i q = Four(src[p.a0], src[p.a1], src[p.a2], src[p.a3]);
    const __m128i t = Four(dst[p.a0], dst[p.a1], dst[p.a2], dst[p.a3]);
    const __m128i v = _mm_or_si128(_mm_and_si128(colour, _mm_adds_epu8(q, add)),
                                   _mm_andnot_si128(colour, t));
    StoreFour(dst, p, v);
  }
  for (; i <= last; i++, x += steps.sx, y += steps.sy) {
    const int64_t at = (y >> 16) * kRowPixels + (x >> 16);
    const __m128i v = _mm_adds_epu8(_mm_cvtsi32_si128((int)src[at]), add);
    dst[at] = (dst[at] & 0xFF000000u) | ((uint32_t)_mm_cvtsi128_si32(v) & 0x00FFFFFFu);
  }
}

}  // namespace

void GFX_RaysSse2(int32_t lightX, int32_t lightY, uint32_t* dst, const uint32_t* src,
                  int32_t width, int32_t height, uint8_t seed) {
  const int32_t w = width < kRowPixels ? width : kRowPixels;
  GFX_EachBorderRay(width, height, [&](int32_t x1, int32_t y1) {
    RaySse2(lightX, lightY, x1, y1, dst, src, w, height, seed);
  });
}

#endif  // GFX_HAVE_SSE2
