// SSE2 form of the scaled additive sprite, four pixels at a time. The sum is one saturating byte
// addition once the destination's fourth byte is cleared: every colour byte becomes
// min(255, dst + texel) and the fourth byte 0 + texel, exactly the plain form's bytes.
//
// SSE2 has no gather, but the sprite columns a drawn row reads are the same for every row: their
// offsets are worked out once per sprite and a row's texels are fetched one by one into the
// registers. A sprite drawn larger than 64 pixels reads each sprite row for several drawn rows in
// a row; such a row is fetched once into a line that the rows repeating it add straight from.
// Only the texels and destination pixels the plain form touches are read or written.
#include "gfx2d/gfx_simd.h"

#if GFX_HAVE_SSE2
#include <emmintrin.h>

namespace {

const int32_t kViewW = 320;
const int32_t kSpriteW = 64;
const int32_t kMaxSize = 200;  // the largest drawn width

inline __m128i Load(const void* p) { return _mm_loadu_si128((const __m128i*)p); }
inline void Store(void* p, __m128i v) { _mm_storeu_si128((__m128i*)p, v); }
inline __m128i Load2(const void* p) { return _mm_loadl_epi64((const __m128i*)p); }
inline void Store2(void* p, __m128i v) { _mm_storel_epi64((__m128i*)p, v); }
inline __m128i Load1(const uint32_t* p) { return _mm_cvtsi32_si128((int)*p); }
inline void Store1(uint32_t* p, __m128i v) { *p = (uint32_t)_mm_cvtsi128_si32(v); }

// The texels at four column offsets, in order.
inline __m128i Fetch4(const uint32_t* texels, const int32_t* column) {
  const __m128i a = Load1(texels + column[0]), b = Load1(texels + column[1]);
  const __m128i c = Load1(texels + column[2]), d = Load1(texels + column[3]);
  return _mm_unpacklo_epi64(_mm_unpacklo_epi32(a, b), _mm_unpacklo_epi32(c, d));
}

inline __m128i Fetch2(const uint32_t* texels, const int32_t* column) {
  return _mm_unpacklo_epi32(Load1(texels + column[0]), Load1(texels + column[1]));
}

// Pixels with their fourth byte cleared, plus texels with saturation.
inline __m128i Add(__m128i d, __m128i t, __m128i colour) {
  return _mm_adds_epu8(_mm_and_si128(d, colour), t);
}

// Adds w texels to out: texel c is texels[column[c]], or texels[c] when the row is a fetched line.
template <bool kLine>
inline void AddRow(uint32_t* out, const uint32_t* texels, const int32_t* column, int32_t w,
                   __m128i colour) {
  int32_t c = 0;
  for (; c + 4 <= w; c += 4) {
    const __m128i t = kLine ? Load(texels + c) : Fetch4(texels, column + c);
    Store(out + c, Add(Load(out + c), t, colour));
  }
  if (c + 2 <= w) {
    const __m128i t = kLine ? Load2(texels + c) : Fetch2(texels, column + c);
    Store2(out + c, Add(Load2(out + c), t, colour));
    c += 2;
  }
  if (c < w) {
    const __m128i t = Load1(texels + (kLine ? c : column[c]));
    Store1(out + c, Add(Load1(out + c), t, colour));
  }
}

// Two drawn rows that read different sprite rows through the same columns: the column offsets
// are read once for both.
inline void AddTwoRows(uint32_t* out, const uint32_t* upper, const uint32_t* lower,
                       const int32_t* column, int32_t w, __m128i colour) {
  int32_t c = 0;
  for (; c + 4 <= w; c += 4) {
    const int32_t c0 = column[c], c1 = column[c + 1], c2 = column[c + 2], c3 = column[c + 3];
    const __m128i t = _mm_unpacklo_epi64(
        _mm_unpacklo_epi32(Load1(upper + c0), Load1(upper + c1)),
        _mm_unpacklo_epi32(Load1(upper + c2), Load1(upper + c3)));
    const __m128i u = _mm_unpacklo_epi64(
        _mm_unpacklo_epi32(Load1(lower + c0), Load1(lower + c1)),
        _mm_unpacklo_epi32(Load1(lower + c2), Load1(lower + c3)));
    Store(out + c, Add(Load(out + c), t, colour));
    Store(out + kViewW + c, Add(Load(out + kViewW + c), u, colour));
  }
  if (c < w) {
    AddRow<false>(out + c, upper, column + c, w - c, colour);
    AddRow<false>(out + kViewW + c, lower, column + c, w - c, colour);
  }
}

}  // namespace

void GFX_SpriteAdd32Sse2(uint32_t* dst, const uint32_t* sprite, int32_t cx, int32_t cy,
                         int32_t size) {
  GFX_SpriteClip k;
  if (!GFX_ClipSprite(cx, cy, size, &k)) return;
  int32_t column[kMaxSize];
  for (int32_t c = 0, colPos = 0; c < k.w; c++, colPos += k.step)
    column[c] = k.firstColumn + (colPos >> 8);
  const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
  uint32_t* out = dst + k.y0 * kViewW + k.x0;
  int32_t rowPos = k.rowPos;
  if (k.step >= 256) {
    // Every drawn row reads another sprite row.
    int32_t r = 0;
    for (; r + 2 <= k.h; r += 2, rowPos += 2 * k.step, out += 2 * kViewW)
      AddTwoRows(out, sprite + (rowPos >> 8) * kSpriteW,
                 sprite + ((rowPos + k.step) >> 8) * kSpriteW, column, k.w, colour);
    if (r < k.h) AddRow<false>(out, sprite + (rowPos >> 8) * kSpriteW, column, k.w, colour);
    return;
  }
  alignas(16) uint32_t line[kMaxSize];
  int32_t lineRow = -1;
  for (int32_t r = 0; r < k.h; r++, rowPos += k.step, out += kViewW) {
    if (rowPos >> 8 != lineRow) {
      lineRow = rowPos >> 8;
      const uint32_t* texels = sprite + lineRow * kSpriteW;
      for (int32_t c = 0; c < k.w; c++) line[c] = texels[column[c]];
    }
    AddRow<true>(out, line, column, k.w, colour);
  }
}

#endif  // GFX_HAVE_SSE2
