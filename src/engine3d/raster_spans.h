// Span fillers of the render modes: one row of pixels each, plain and MMX forms side by side.
// Texture coordinates are 16.16 fixed point; the texel read for (U, V) is
//   texels[((((U >> 16) & 255) << 8) | ((V >> 16) & 255)) & mask]
// so U selects the row (wrapping at the height) and V the column (wrapping at the width).
// Coordinates and steps wrap modulo 2^32.
#pragma once
#include <cstdint>

struct TW3D_SpanCoords {
  uint32_t u, v, s, t;     // start values, 16.16
  uint32_t du, dv, ds, dt; // steps per pixel, 16.16 (two's complement)
};

inline uint32_t RASTER_TexelIndex(uint32_t u, uint32_t v, uint32_t mask) {
  return ((((u >> 16) & 255u) << 8) | ((v >> 16) & 255u)) & mask;
}

// Every pixel = colour.
void RASTER_SpanFlatPlain(uint32_t* dst, int32_t len, uint32_t colour);
// One pixel if len is odd, then pairs with 64-bit stores. Same pixels as the plain form.
void RASTER_SpanFlatMmx(uint32_t* dst, int32_t len, uint32_t colour);
// pixel = ((colour & 0xFEFEFEFF) + (pixel & 0xFEFEFEFF)) >> 1, unsigned 32-bit.
void RASTER_SpanHalf(uint32_t* dst, int32_t len, uint32_t colour);
// colour at dst[0] and dst[len - 1]; nothing for len <= 0.
void RASTER_SpanOutline(uint32_t* dst, int32_t len, uint32_t colour);
// texel of A.
void RASTER_SpanTexture(uint32_t* dst, int32_t len, TW3D_SpanCoords c, const uint32_t* tex,
                        uint32_t mask);
// texel + colour, blue/green/red clamped to 255. Plain: fourth byte of the colour. MMX: all four
// bytes added with unsigned saturation.
void RASTER_SpanTextureAddPlain(uint32_t* dst, int32_t len, TW3D_SpanCoords c,
                                const uint32_t* tex, uint32_t mask, uint32_t colour);
void RASTER_SpanTextureAddMmx(uint32_t* dst, int32_t len, TW3D_SpanCoords c,
                              const uint32_t* tex, uint32_t mask, uint32_t colour);
// texel A at (U, V) + texel B at (S, T), blue/green/red clamped to 255. Plain: fourth byte of
// texel A. MMX: all four bytes saturated. Each form reads B with the mask it is given.
void RASTER_SpanTwoTexturesPlain(uint32_t* dst, int32_t len, TW3D_SpanCoords c,
                                 const uint32_t* texA, uint32_t maskA, const uint32_t* texB,
                                 uint32_t maskB);
void RASTER_SpanTwoTexturesMmx(uint32_t* dst, int32_t len, TW3D_SpanCoords c,
                               const uint32_t* texA, uint32_t maskA, const uint32_t* texB,
                               uint32_t maskB);
