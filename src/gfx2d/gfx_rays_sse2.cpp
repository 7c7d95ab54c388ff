// SSE2 form of the light rays: a step's three colour bytes in 16-bit lanes, the fade a
// saturating subtraction (q - 2i when q > 2i, else 0, then >> 6 is what the plain form adds)
// and the clamp to 255 the saturating pack. From step 96 on q - 2i is below 64 for every byte,
// so the accumulators no longer change and the steps only write.
#include "gfx2d/gfx_simd.h"

#if GFX_HAVE_SSE2
#include <emmintrin.h>

namespace {

const int32_t kRowPixels = 320;
const int64_t kGrowingSteps = 96;

void RaySse2(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t* dst, const uint32_t* src,
             int32_t width, int32_t height, uint8_t seed) {
  GFX_RaySteps steps;
  if (!GFX_PlanRay(x0, y0, x1, y1, &steps)) return;
  int64_t x = steps.x, y = steps.y;
  const __m128i zero = _mm_setzero_si128(), two = _mm_set1_epi16(2);
  __m128i acc = _mm_set1_epi16(seed), fade = zero;
  const int64_t growing = steps.n < kGrowingSteps ? steps.n : kGrowingSteps;
  int64_t i = 0;
  for (; i < growing; i++, x += steps.sx, y += steps.sy, fade = _mm_add_epi16(fade, two)) {
    const int64_t px = x >> 16, py = y >> 16;
    if (px < 0 || px >= width || py < 0 || py >= height) continue;
    uint32_t* out = dst + py * kRowPixels + px;
    const __m128i q = _mm_unpacklo_epi8(_mm_cvtsi32_si128((int)src[py * kRowPixels + px]), zero);
    acc = _mm_add_epi16(acc, _mm_srli_epi16(_mm_subs_epu16(q, fade), 6));
    const uint32_t v = (uint32_t)_mm_cvtsi128_si32(_mm_packus_epi16(_mm_add_epi16(q, acc), zero));
    *out = (*out & 0xFF000000u) | (v & 0x00FFFFFFu);
  }
  for (; i < steps.n; i++, x += steps.sx, y += steps.sy) {
    const int64_t px = x >> 16, py = y >> 16;
    if (px < 0 || px >= width || py < 0 || py >= height) continue;
    uint32_t* out = dst + py * kRowPixels + px;
    const __m128i q = _mm_unpacklo_epi8(_mm_cvtsi32_si128((int)src[py * kRowPixels + px]), zero);
    const uint32_t v = (uint32_t)_mm_cvtsi128_si32(_mm_packus_epi16(_mm_add_epi16(q, acc), zero));
    *out = (*out & 0xFF000000u) | (v & 0x00FFFFFFu);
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
