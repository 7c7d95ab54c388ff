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

// Every channel operation is x + or - ((m * y) >> k) with y = x or 255 - x, k = 8, 9 or 10,
// then a clamp: ID stops at 0, B turns a sum past 255 into 0.
constexpr bool Flips(int op) { return op == OP_L || op == OP_L2 || op == OP_L4 || op == OP_ID; }
constexpr bool Subtracts(int op) { return op == OP_D || op == OP_ID; }
constexpr int Shift(int op) { return op == OP_L2 ? 9 : op == OP_L4 ? 10 : 8; }

// 16-bit lanes b g r a b g r a: lane value for blue (and the fourth byte), green, red.
inline __m128i Lanes(int16_t b, int16_t g, int16_t r) { return _mm_set_epi16(b, r, g, b, b, r, g, b); }

template <int opB, int opG, int opR>
struct MaskConsts {
  static constexpr bool anyFlip = Flips(opB) || Flips(opG) || Flips(opR);
  static constexpr bool anySub = Subtracts(opB) || Subtracts(opG) || Subtracts(opR);
  static constexpr bool allSub = Subtracts(opB) && Subtracts(opG) && Subtracts(opR);
  static constexpr bool sameShift = Shift(opB) == 8 && Shift(opG) == 8 && Shift(opR) == 8;
  // Only darkening and lightening, mixed: lighten is darkening of the complement,
  // L(x) = 255 - D(255 - x), so one subtraction serves every lane.
  static constexpr bool mixedDL = (opB == OP_D || opB == OP_L) && (opG == OP_D || opG == OP_L) &&
                                  (opR == OP_D || opR == OP_L) && !(opB == opG && opG == opR);
  static constexpr bool anyWrap = opB == OP_B || opG == OP_B || opR == OP_B;
  __m128i flip = Lanes(Flips(opB) ? 255 : 0, Flips(opG) ? 255 : 0, Flips(opR) ? 255 : 0);
  __m128i negate = Lanes(Subtracts(opB) ? -1 : 0, Subtracts(opG) ? -1 : 0, Subtracts(opR) ? -1 : 0);
  // (p * 2^(16 - k)) >> 16 = p >> k for the 16-bit product p.
  __m128i scale = Lanes((int16_t)(1 << (16 - Shift(opB))), (int16_t)(1 << (16 - Shift(opG))),
                        (int16_t)(1 << (16 - Shift(opR))));
};

// Two pixels as 16-bit lanes x, with the mask byte of each pixel in its three colour lanes and 0
// in the fourth lane, which therefore keeps src's byte. m * y fits 16 bits, so mullo is exact.
// The result may be below 0 only in ID lanes, which the saturating pack then turns into 0.
template <int opB, int opG, int opR>
inline __m128i MaskHalf(__m128i x, __m128i m, const MaskConsts<opB, opG, opR>& k) {
  using K = MaskConsts<opB, opG, opR>;
  const __m128i y = K::anyFlip ? _mm_xor_si128(x, k.flip) : x;
  const __m128i p = _mm_mullo_epi16(m, y);
  __m128i r = K::sameShift ? _mm_srli_epi16(p, 8) : _mm_mulhi_epu16(p, k.scale);
  if (K::mixedDL) return _mm_xor_si128(_mm_sub_epi16(y, r), k.flip);
  __m128i v;
  if (K::allSub) {
    v = _mm_sub_epi16(x, r);
  } else {
    if (K::anySub) r = _mm_sub_epi16(_mm_xor_si128(r, k.negate), k.negate);
    v = _mm_add_epi16(x, r);
  }
  if (K::anyWrap) v = _mm_andnot_si128(_mm_cmpgt_epi16(v, _mm_set1_epi16(255)), v);
  return v;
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
    const __m128i pA = Load(src + i), pB = Load(src + i + 4);
    const __m128i a0 = MaskHalf(_mm_unpacklo_epi8(pA, zero), _mm_unpacklo_epi8(mA, zero), k);
    const __m128i a1 = MaskHalf(_mm_unpackhi_epi8(pA, zero), _mm_unpackhi_epi8(mA, zero), k);
    const __m128i b0 = MaskHalf(_mm_unpacklo_epi8(pB, zero), _mm_unpacklo_epi8(mB, zero), k);
    const __m128i b1 = MaskHalf(_mm_unpackhi_epi8(pB, zero), _mm_unpackhi_epi8(mB, zero), k);
    Store(dst + i, _mm_packus_epi16(a0, a1));
    Store(dst + i + 4, _mm_packus_epi16(b0, b1));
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
