// SSE2 forms of the whole-buffer blends. Each one works 16 bytes at a time and leaves the tail
// to its plain form, and gives exactly the plain form's bytes.
#include "gfx2d/gfx_simd.h"

#if GFX_HAVE_SSE2
#include <emmintrin.h>

#include <cstring>

namespace {

inline __m128i Load(const void* p) { return _mm_loadu_si128((const __m128i*)p); }
inline void Store(void* p, __m128i v) { _mm_storeu_si128((__m128i*)p, v); }

enum ChanOp { OP_L, OP_D, OP_ID, OP_B, OP_L2, OP_L4 };

// One channel operation on eight 16-bit lanes: x the colour bytes, p = m * x >> 8 and
// q = m * (255 - x) >> 8 (products of bytes fit 16 bits, so mullo is exact).
template <int op>
inline __m128i Chan(__m128i x, __m128i p, __m128i q) {
  if (op == OP_L) return _mm_add_epi16(x, q);
  if (op == OP_L2) return _mm_add_epi16(x, _mm_srli_epi16(q, 1));
  if (op == OP_L4) return _mm_add_epi16(x, _mm_srli_epi16(q, 2));
  if (op == OP_D) return _mm_sub_epi16(x, p);
  if (op == OP_ID) return _mm_max_epi16(_mm_sub_epi16(x, q), _mm_setzero_si128());
  __m128i v = _mm_add_epi16(x, p);  // OP_B: a sum past 255 becomes 0
  return _mm_andnot_si128(_mm_cmpgt_epi16(v, _mm_set1_epi16(255)), v);
}

// Two pixels as 16-bit lanes b g r a b g r a, with the mask byte of each pixel in its three
// colour lanes and 0 in the fourth: every operation gives x there, so the fourth byte is src's.
template <int opB, int opG, int opR>
inline __m128i MaskHalf(__m128i x, __m128i m) {
  const __m128i p = _mm_srli_epi16(_mm_mullo_epi16(m, x), 8);
  const __m128i q = _mm_srli_epi16(_mm_mullo_epi16(m, _mm_sub_epi16(_mm_set1_epi16(255), x)), 8);
  if (opB == opG && opG == opR) return Chan<opB>(x, p, q);
  // Lane selection; the fourth lane follows blue (m is 0 there).
  const __m128i laneB = _mm_set_epi16(-1, 0, 0, -1, -1, 0, 0, -1);
  const __m128i laneG = _mm_set_epi16(0, 0, -1, 0, 0, 0, -1, 0);
  const __m128i laneR = _mm_set_epi16(0, -1, 0, 0, 0, -1, 0, 0);
  __m128i r = _mm_and_si128(laneB, Chan<opB>(x, p, q));
  r = _mm_or_si128(r, _mm_and_si128(laneG, Chan<opG>(x, p, q)));
  return _mm_or_si128(r, _mm_and_si128(laneR, Chan<opR>(x, p, q)));
}

template <int opB, int opG, int opR>
void MaskSse2(uint32_t* dst, const uint32_t* src, const uint8_t* mask, int32_t count,
              void (*plain)(uint32_t*, const uint32_t*, const uint8_t*, int32_t)) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i colourOnly = _mm_set1_epi32(0x00FFFFFF);
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    uint32_t m4;
    std::memcpy(&m4, mask + i, 4);
    __m128i m = _mm_cvtsi32_si128((int)m4);
    m = _mm_unpacklo_epi8(m, m);                            // m0 m0 m1 m1 m2 m2 m3 m3
    m = _mm_and_si128(_mm_unpacklo_epi16(m, m), colourOnly);  // m0 m0 m0 0 m1 m1 m1 0 ...
    const __m128i px = Load(src + i);
    __m128i lo = MaskHalf<opB, opG, opR>(_mm_unpacklo_epi8(px, zero), _mm_unpacklo_epi8(m, zero));
    __m128i hi = MaskHalf<opB, opG, opR>(_mm_unpackhi_epi8(px, zero), _mm_unpackhi_epi8(m, zero));
    Store(dst + i, _mm_packus_epi16(lo, hi));
  }
  if (i < count) plain(dst + i, src + i, mask + i, count - i);
}

}  // namespace

void GFX_CrossFadeSse2(void* dst, const void* a, const void* b, int32_t t, int32_t bytes) {
  uint8_t* d = (uint8_t*)dst;
  const uint8_t* pa = (const uint8_t*)a;
  const uint8_t* pb = (const uint8_t*)b;
  // Bits 8..15 of (a - b) * t are all the result needs, and mullo gives them for any t.
  const __m128i f = _mm_set1_epi16((int16_t)(t & 0xFFFF));
  const __m128i zero = _mm_setzero_si128();
  const __m128i low8 = _mm_set1_epi16(255);
  int32_t i = 0;
  for (; i + 16 <= bytes; i += 16) {
    const __m128i va = Load(pa + i), vb = Load(pb + i);
    __m128i bl = _mm_unpacklo_epi8(vb, zero), bh = _mm_unpackhi_epi8(vb, zero);
    __m128i dl = _mm_sub_epi16(_mm_unpacklo_epi8(va, zero), bl);
    __m128i dh = _mm_sub_epi16(_mm_unpackhi_epi8(va, zero), bh);
    dl = _mm_and_si128(_mm_add_epi16(bl, _mm_srli_epi16(_mm_mullo_epi16(dl, f), 8)), low8);
    dh = _mm_and_si128(_mm_add_epi16(bh, _mm_srli_epi16(_mm_mullo_epi16(dh, f), 8)), low8);
    Store(d + i, _mm_packus_epi16(dl, dh));
  }
  if (i < bytes) GFX_CrossFadePlain(d + i, pa + i, pb + i, t, bytes - i);
}

void GFX_AverageSse2(void* dst, const void* src, int32_t words) {
  uint32_t* d = (uint32_t*)dst;
  const uint32_t* s = (const uint32_t*)src;
  const __m128i half = _mm_set1_epi8(0x7F);
  int32_t i = 0;
  for (; i + 4 <= words; i += 4) {
    __m128i x = _mm_and_si128(_mm_srli_epi16(Load(d + i), 1), half);
    __m128i y = _mm_and_si128(_mm_srli_epi16(Load(s + i), 1), half);
    Store(d + i, _mm_add_epi8(x, y));
  }
  if (i < words) GFX_AveragePlain(d + i, s + i, words - i);
}

void GFX_LightenMaskSse2(uint32_t* dst, const uint32_t* src, const uint8_t* mask, int32_t count) {
  MaskSse2<OP_L, OP_L, OP_L>(dst, src, mask, count, GFX_LightenMaskPlain);
}
void GFX_LightenMaskBlueSse2(uint32_t* dst, const uint32_t* src, const uint8_t* mask,
                             int32_t count) {
  MaskSse2<OP_L, OP_L2, OP_L4>(dst, src, mask, count, GFX_LightenMaskBluePlain);
}
void GFX_DarkenMaskSse2(uint32_t* dst, const uint32_t* src, const uint8_t* mask, int32_t count) {
  MaskSse2<OP_D, OP_D, OP_D>(dst, src, mask, count, GFX_DarkenMaskPlain);
}
void GFX_MaskGreenSse2(uint32_t* dst, const uint32_t* src, const uint8_t* mask, int32_t count) {
  MaskSse2<OP_D, OP_L, OP_D>(dst, src, mask, count, GFX_MaskGreenPlain);
}
void GFX_MaskRedBoostSse2(uint32_t* dst, const uint32_t* src, const uint8_t* mask, int32_t count) {
  MaskSse2<OP_ID, OP_D, OP_B>(dst, src, mask, count, GFX_MaskRedBoostPlain);
}
void GFX_MaskRedSse2(uint32_t* dst, const uint32_t* src, const uint8_t* mask, int32_t count) {
  MaskSse2<OP_D, OP_D, OP_L>(dst, src, mask, count, GFX_MaskRedPlain);
}

void GFX_AddBytesSse2(void* dst, const void* a, const void* b, int32_t count) {
  uint8_t* d = (uint8_t*)dst;
  const uint8_t* pa = (const uint8_t*)a;
  const uint8_t* pb = (const uint8_t*)b;
  int32_t i = 0;
  for (; i + 16 <= count; i += 16) Store(d + i, _mm_adds_epu8(Load(pa + i), Load(pb + i)));
  if (i < count) GFX_AddBytesPlain(d + i, pa + i, pb + i, count - i);
}

void GFX_GrayTo32Sse2(uint32_t* dst, const uint8_t* src, int32_t count) {
  const __m128i colourOnly = _mm_set1_epi32(0x00FFFFFF);
  int32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m128i g = Load(src + i);
    const __m128i lo = _mm_unpacklo_epi8(g, g), hi = _mm_unpackhi_epi8(g, g);
    Store(dst + i, _mm_and_si128(_mm_unpacklo_epi16(lo, lo), colourOnly));
    Store(dst + i + 4, _mm_and_si128(_mm_unpackhi_epi16(lo, lo), colourOnly));
    Store(dst + i + 8, _mm_and_si128(_mm_unpacklo_epi16(hi, hi), colourOnly));
    Store(dst + i + 12, _mm_and_si128(_mm_unpackhi_epi16(hi, hi), colourOnly));
  }
  if (i < count) GFX_GrayTo32Plain(dst + i, src + i, count - i);
}

void GFX_LetterboxSse2(uint32_t* buffer, int32_t width, int32_t height) {
  const __m128i zero = _mm_setzero_si128();
  // Each band is 6,400 pixels, a whole number of 16-byte stores.
  uint32_t* upper = buffer;
  uint32_t* lower = buffer + 220 * 320;
  for (int32_t i = 0; i < 20 * 320; i += 16) {
    Store(upper + i, zero);
    Store(upper + i + 4, zero);
    Store(upper + i + 8, zero);
    Store(upper + i + 12, zero);
    Store(lower + i, zero);
    Store(lower + i + 4, zero);
    Store(lower + i + 8, zero);
    Store(lower + i + 12, zero);
  }
  GFX_LetterboxEdges(buffer, width, height);
}

#endif  // GFX_HAVE_SSE2
