// Plain span fillers, and the MMX forms built on SSE2 (the x86-64 baseline; the same unsigned
// saturating byte adds and 64-bit stores). Without SSE2 the MMX forms fall back to plain C
// code that gives the same pixels as the SIMD code.
#include "engine3d/raster_spans.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Adds the four bytes of a and b with unsigned saturation (each byte min(255, a + b)).
inline uint32_t AddSaturate8(uint32_t a, uint32_t b) {
  // Each byte's low seven bits are summed without the top bits, so no sum can spill into the next
  // byte; bit 7 of the result is the carry into that byte's top bit.
  uint32_t lo = (a & 0x7F7F7F7Fu) + (b & 0x7F7F7F7Fu);
  // Marks the bytes where exactly one of the two top bits is set.
  uint32_t hi = (a ^ b) & 0x80808080u;
  // A byte overflows when both top bits are set, or when one is set and the low seven bits carried
  // into it.
  uint32_t carry = (a & b & 0x80808080u) | (lo & hi);
  // The shift leaves a 1 in every overflowing byte and the multiplication turns it into 0xFF. For
  // 200 + 100, lo is 0xAC, hi and carry are 0x80; lo ^ hi gives 0x2C (300 - 256), and the OR
  // raises it to 255.
  return (lo ^ hi) | ((carry >> 7) * 0xFFu);
}

}  // namespace

void RASTER_SpanFlatPlain(uint32_t* dst, int32_t len, uint32_t colour) {
  for (int32_t i = 0; i < len; i++) dst[i] = colour;
}

void RASTER_SpanFlatMmx(uint32_t* dst, int32_t len, uint32_t colour) {
  // A negative odd length would otherwise pass the test below and store a pixel.
  if (len <= 0) return;
  // After the odd pixel the length is even, so the pair loop ends exactly at zero: 7 pixels become
  // one and three pairs.
  if (len & 1) {
    *dst++ = colour;
    len--;
  }
  uint64_t pair = (uint64_t)colour << 32 | colour;
  // memcpy lets the 8-byte store go to a dst that is only 4-byte aligned.
  for (; len > 0; len -= 2, dst += 2) std::memcpy(dst, &pair, 8);
}

void RASTER_SpanHalf(uint32_t* dst, int32_t len, uint32_t colour) {
  // Bits 8, 16 and 24 are cleared so that the shift cannot push them into the byte below; they
  // also leave room for that byte's carry. For a middle byte of 255 on both sides, 0xFE + 0xFE =
  // 0x1FC, which shifts back to 0xFE.
  uint32_t c = colour & 0xFEFEFEFFu;
  for (int32_t i = 0; i < len; i++) dst[i] = (c + (dst[i] & 0xFEFEFEFFu)) >> 1;
}

void RASTER_SpanOutline(uint32_t* dst, int32_t len, uint32_t colour) {
  if (len <= 0) return;
  dst[0] = colour;
  // For a length of 1 both stores hit the same pixel; the pixels between the ends keep their
  // content.
  dst[len - 1] = colour;
}

// The coordinates are passed by value, so stepping them leaves the caller's copy alone. With u =
// 0x00020000 and v = 0x00030000 the index is 2 * 256 + 3 = 515 before the mask; a step of
// 0xFFFF0000 moves back by one texel.
void RASTER_SpanTexture(uint32_t* dst, int32_t len, TW3D_SpanCoords c, const uint32_t* tex,
                        uint32_t mask) {
  for (int32_t i = 0; i < len; i++) {
    dst[i] = tex[RASTER_TexelIndex(c.u, c.v, mask)];
    c.u += c.du;
    c.v += c.dv;
  }
}

void RASTER_SpanTextureAddPlain(uint32_t* dst, int32_t len, TW3D_SpanCoords c,
                                const uint32_t* tex, uint32_t mask, uint32_t colour) {
  uint32_t top = colour & 0xFF000000u;
  for (int32_t i = 0; i < len; i++) {
    uint32_t t = tex[RASTER_TexelIndex(c.u, c.v, mask)];
    // The saturated sum of the fourth byte is thrown away and the colour's own byte put in its
    // place.
    dst[i] = (AddSaturate8(t, colour) & 0x00FFFFFFu) | top;
    c.u += c.du;
    c.v += c.dv;
  }
}

void RASTER_SpanTwoTexturesPlain(uint32_t* dst, int32_t len, TW3D_SpanCoords c,
                                 const uint32_t* texA, uint32_t maskA, const uint32_t* texB,
                                 uint32_t maskB) {
  for (int32_t i = 0; i < len; i++) {
    uint32_t a = texA[RASTER_TexelIndex(c.u, c.v, maskA)];
    uint32_t b = texB[RASTER_TexelIndex(c.s, c.t, maskB)];
    // Here the fourth byte comes from texel A alone; texel B adds only to the lower three.
    dst[i] = (AddSaturate8(a, b) & 0x00FFFFFFu) | (a & 0xFF000000u);
    c.u += c.du;
    c.v += c.dv;
    c.s += c.ds;
    c.t += c.dt;
  }
}

#if defined(__SSE2__)

void RASTER_SpanTextureAddMmx(uint32_t* dst, int32_t len, TW3D_SpanCoords c,
                              const uint32_t* tex, uint32_t mask, uint32_t colour) {
  const __m128i col = _mm_set1_epi32((int)colour);
  // Each group works out its four positions from the group's start. Modulo 2^32 that equals adding
  // the step one pixel at a time, so the same texels are read as in the plain loop.
  for (; len >= 4; len -= 4, dst += 4) {
    uint32_t t0 = tex[RASTER_TexelIndex(c.u, c.v, mask)];
    uint32_t t1 = tex[RASTER_TexelIndex(c.u + c.du, c.v + c.dv, mask)];
    uint32_t t2 = tex[RASTER_TexelIndex(c.u + 2 * c.du, c.v + 2 * c.dv, mask)];
    uint32_t t3 = tex[RASTER_TexelIndex(c.u + 3 * c.du, c.v + 3 * c.dv, mask)];
    c.u += 4 * c.du;
    c.v += 4 * c.dv;
    // _mm_set_epi32 takes the highest lane first, so t0 goes last to land in dst[0].
    __m128i t = _mm_set_epi32((int)t3, (int)t2, (int)t1, (int)t0);
    _mm_storeu_si128((__m128i*)dst, _mm_adds_epu8(t, col));
  }
  // At most three pixels remain, and c already points at the first of them. They go through the
  // lowest lane of the register with the same saturating add.
  for (; len > 0; len--, dst++) {
    __m128i t = _mm_cvtsi32_si128((int)tex[RASTER_TexelIndex(c.u, c.v, mask)]);
    *dst = (uint32_t)_mm_cvtsi128_si32(_mm_adds_epu8(t, col));
    c.u += c.du;
    c.v += c.dv;
  }
}

void RASTER_SpanTwoTexturesMmx(uint32_t* dst, int32_t len, TW3D_SpanCoords c,
                               const uint32_t* texA, uint32_t maskA, const uint32_t* texB,
                               uint32_t maskB) {
  // The texels go straight into registers: stored to memory and loaded back as one vector,
  // they stalled on every group (the wide load cannot take the four narrow stores' data).
  for (; len >= 4; len -= 4, dst += 4) {
    const uint32_t a0 = texA[RASTER_TexelIndex(c.u, c.v, maskA)];
    const uint32_t b0 = texB[RASTER_TexelIndex(c.s, c.t, maskB)];
    const uint32_t a1 = texA[RASTER_TexelIndex(c.u + c.du, c.v + c.dv, maskA)];
    const uint32_t b1 = texB[RASTER_TexelIndex(c.s + c.ds, c.t + c.dt, maskB)];
    const uint32_t a2 = texA[RASTER_TexelIndex(c.u + 2 * c.du, c.v + 2 * c.dv, maskA)];
    const uint32_t b2 = texB[RASTER_TexelIndex(c.s + 2 * c.ds, c.t + 2 * c.dt, maskB)];
    const uint32_t a3 = texA[RASTER_TexelIndex(c.u + 3 * c.du, c.v + 3 * c.dv, maskA)];
    const uint32_t b3 = texB[RASTER_TexelIndex(c.s + 3 * c.ds, c.t + 3 * c.dt, maskB)];
    c.u += 4 * c.du;
    c.v += 4 * c.dv;
    c.s += 4 * c.ds;
    c.t += 4 * c.dt;
    // Lanes are given from high to low, so pixel 0 of both textures ends up in the lowest one and
    // is stored first.
    const __m128i va = _mm_set_epi32((int)a3, (int)a2, (int)a1, (int)a0);
    const __m128i vb = _mm_set_epi32((int)b3, (int)b2, (int)b1, (int)b0);
    _mm_storeu_si128((__m128i*)dst, _mm_adds_epu8(va, vb));
  }
  for (; len > 0; len--, dst++) {
    __m128i va = _mm_cvtsi32_si128((int)texA[RASTER_TexelIndex(c.u, c.v, maskA)]);
    __m128i vb = _mm_cvtsi32_si128((int)texB[RASTER_TexelIndex(c.s, c.t, maskB)]);
    *dst = (uint32_t)_mm_cvtsi128_si32(_mm_adds_epu8(va, vb));
    c.u += c.du;
    c.v += c.dv;
    c.s += c.ds;
    c.t += c.dt;
  }
}

#else  // no SSE2: the same pixels in plain code

void RASTER_SpanTextureAddMmx(uint32_t* dst, int32_t len, TW3D_SpanCoords c,
                              const uint32_t* tex, uint32_t mask, uint32_t colour) {
  for (int32_t i = 0; i < len; i++) {
    // All four bytes of the sum are kept, as in the SSE2 form; the plain form would replace the
    // fourth.
    dst[i] = AddSaturate8(tex[RASTER_TexelIndex(c.u, c.v, mask)], colour);
    c.u += c.du;
    c.v += c.dv;
  }
}

void RASTER_SpanTwoTexturesMmx(uint32_t* dst, int32_t len, TW3D_SpanCoords c,
                               const uint32_t* texA, uint32_t maskA, const uint32_t* texB,
                               uint32_t maskB) {
  for (int32_t i = 0; i < len; i++) {
    dst[i] = AddSaturate8(texA[RASTER_TexelIndex(c.u, c.v, maskA)],
                          texB[RASTER_TexelIndex(c.s, c.t, maskB)]);
    c.u += c.du;
    c.v += c.dv;
    c.s += c.ds;
    c.t += c.dt;
  }
}

#endif
