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

// Every channel operation is x + or - r with r = (m * y) >> k, y = x or 255 - x and k = 8, 9 or
// 10: L, L2, L4 add r for y = 255 - x (the sum never passes 255); D subtracts r for y = x; ID
// subtracts r for y = 255 - x, stopping at 0; B adds r for y = x and turns a sum past 255 into 0.
// r is worked out in 16-bit lanes (m * y fits 16 bits, so mullo is exact) and packed back to
// bytes; the additions and subtractions then run on bytes.
constexpr bool Flips(int op) { return op == OP_L || op == OP_L2 || op == OP_L4 || op == OP_ID; }
constexpr bool Adds(int op) { return op == OP_L || op == OP_L2 || op == OP_L4 || op == OP_B; }
constexpr int Shift(int op) { return op == OP_L2 ? 9 : op == OP_L4 ? 10 : 8; }

// Bytes b g r a of each pixel: lane value for blue (and the fourth byte), green, red.
inline __m128i Bytes(uint8_t b, uint8_t g, uint8_t r) {
  return _mm_set1_epi32((int)((uint32_t)b << 24 | (uint32_t)r << 16 | (uint32_t)g << 8 | b));
}
// 16-bit lanes b g r a b g r a.
inline __m128i Lanes(int16_t b, int16_t g, int16_t r) { return _mm_set_epi16(b, r, g, b, b, r, g, b); }

template <int opB, int opG, int opR>
struct MaskConsts {
  static constexpr bool anyFlip = Flips(opB) || Flips(opG) || Flips(opR);
  static constexpr bool allAdd = Adds(opB) && Adds(opG) && Adds(opR);
  static constexpr bool allSub = !Adds(opB) && !Adds(opG) && !Adds(opR);
  static constexpr bool sameShift = Shift(opB) == 8 && Shift(opG) == 8 && Shift(opR) == 8;
  static constexpr bool anyWrap = opB == OP_B || opG == OP_B || opR == OP_B;
  // Darkening and lightening only: lightening is darkening of the complement,
  // L(x) = 255 - D(255 - x), so one saturating subtraction of y serves every lane.
  static constexpr bool onlyDL = (opB == OP_D || opB == OP_L) && (opG == OP_D || opG == OP_L) &&
                                 (opR == OP_D || opR == OP_L);
  // The fourth byte follows blue; its mask byte is 0, so every operation leaves it as it is.
  __m128i flip = Bytes(Flips(opB) ? 255 : 0, Flips(opG) ? 255 : 0, Flips(opR) ? 255 : 0);
  __m128i adds = Bytes(Adds(opB) ? 255 : 0, Adds(opG) ? 255 : 0, Adds(opR) ? 255 : 0);
  __m128i notWrap = Bytes(opB == OP_B ? 0 : 255, opG == OP_B ? 0 : 255, opR == OP_B ? 0 : 255);
  // (p * 2^(16 - k)) >> 16 = p >> k for the 16-bit product p.
  __m128i scale = Lanes((int16_t)(1 << (16 - Shift(opB))), (int16_t)(1 << (16 - Shift(opG))),
                        (int16_t)(1 << (16 - Shift(opR))));
};

// Four pixels px with their mask bytes in 16-bit lanes (mLo: pixels 0 and 1, mHi: 2 and 3; 0 in
// the fourth lane).
template <int opB, int opG, int opR>
inline __m128i MaskFour(__m128i px, __m128i mLo, __m128i mHi, const MaskConsts<opB, opG, opR>& k) {
  using K = MaskConsts<opB, opG, opR>;
  const __m128i zero = _mm_setzero_si128();
  const __m128i y = K::anyFlip ? _mm_xor_si128(px, k.flip) : px;
  __m128i lo = _mm_mullo_epi16(mLo, _mm_unpacklo_epi8(y, zero));
  __m128i hi = _mm_mullo_epi16(mHi, _mm_unpackhi_epi8(y, zero));
  if (K::sameShift) {
    lo = _mm_srli_epi16(lo, 8);
    hi = _mm_srli_epi16(hi, 8);
  } else {
    lo = _mm_mulhi_epu16(lo, k.scale);
    hi = _mm_mulhi_epu16(hi, k.scale);
  }
  const __m128i r = _mm_packus_epi16(lo, hi);  // every r is at most 254
  if (K::allAdd && !K::anyWrap) return _mm_add_epi8(px, r);
  if (K::allSub) return _mm_subs_epu8(px, r);
  if (K::onlyDL) return _mm_xor_si128(_mm_subs_epu8(y, r), k.flip);
  const __m128i sub = _mm_subs_epu8(px, r);
  __m128i add = _mm_add_epi8(px, r);
  // A sum that wrapped differs from the saturated one; those become 0.
  if (K::anyWrap) add = _mm_and_si128(add, _mm_or_si128(_mm_cmpeq_epi8(add, _mm_adds_epu8(px, r)), k.notWrap));
  return _mm_or_si128(_mm_and_si128(k.adds, add), _mm_andnot_si128(k.adds, sub));
}

template <int opB, int opG, int opR>
void MaskSse2(uint32_t* dst, const uint32_t* src, const uint8_t* mask, int32_t count,
              void (*plain)(uint32_t*, const uint32_t*, const uint8_t*, int32_t)) {
  const MaskConsts<opB, opG, opR> k;
  const __m128i zero = _mm_setzero_si128();
  const __m128i colourOnly = _mm_set1_epi32(0x00FFFFFF);
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    // Eight mask bytes, each spread over the three colour bytes of its pixel.
    const __m128i m8 = _mm_loadl_epi64((const __m128i*)(mask + i));
    const __m128i m2 = _mm_unpacklo_epi8(m8, m8);  // m0 m0 m1 m1 ... m7 m7
    const __m128i mA = _mm_and_si128(_mm_unpacklo_epi16(m2, m2), colourOnly);
    const __m128i mB = _mm_and_si128(_mm_unpackhi_epi16(m2, m2), colourOnly);
    const __m128i a = MaskFour(Load(src + i), _mm_unpacklo_epi8(mA, zero), _mm_unpackhi_epi8(mA, zero), k);
    const __m128i b =
        MaskFour(Load(src + i + 4), _mm_unpacklo_epi8(mB, zero), _mm_unpackhi_epi8(mB, zero), k);
    Store(dst + i, a);
    Store(dst + i + 4, b);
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
  int32_t i = 0;
  for (; i + 16 <= bytes; i += 16) {
    const __m128i va = Load(pa + i), vb = Load(pb + i);
    const __m128i dl = _mm_sub_epi16(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero));
    const __m128i dh = _mm_sub_epi16(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero));
    // Bits 8..15 of each product, packed back to bytes, then added modulo 256.
    const __m128i ql = _mm_srli_epi16(_mm_mullo_epi16(dl, f), 8);
    const __m128i qh = _mm_srli_epi16(_mm_mullo_epi16(dh, f), 8);
    Store(d + i, _mm_add_epi8(vb, _mm_packus_epi16(ql, qh)));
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

#endif  // GFX_HAVE_SSE2
