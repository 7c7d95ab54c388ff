// The two forms of the hot whole-buffer loops. The GFX_ operations of gfx.h call the form that
// was picked once at start-up (SSE2 when the processor has it); each form gives the same bytes as
// its plain form for every input, which the tests hold over random buffers.
//
// The kernels take explicit sizes; the GFX_ wrappers pass the current-view sizes.
#pragma once
#include <cstdint>

#if defined(__SSE2__)
#define GFX_HAVE_SSE2 1
#endif

void GFX_CrossFadePlain(void* dst, const void* a, const void* b, int32_t t, int32_t bytes);
void GFX_AveragePlain(void* dst, const void* src, int32_t words);
void GFX_LightenMaskPlain(uint32_t* dst, const uint32_t* src, const uint8_t* mask, int32_t count);
void GFX_LightenMaskBluePlain(uint32_t* dst, const uint32_t* src, const uint8_t* mask, int32_t count);
void GFX_DarkenMaskPlain(uint32_t* dst, const uint32_t* src, const uint8_t* mask, int32_t count);
void GFX_MaskGreenPlain(uint32_t* dst, const uint32_t* src, const uint8_t* mask, int32_t count);
void GFX_MaskRedBoostPlain(uint32_t* dst, const uint32_t* src, const uint8_t* mask, int32_t count);
void GFX_MaskRedPlain(uint32_t* dst, const uint32_t* src, const uint8_t* mask, int32_t count);
void GFX_AddBytesPlain(void* dst, const void* a, const void* b, int32_t count);
void GFX_GrayTo32Plain(uint32_t* dst, const uint8_t* src, int32_t count);
// Rows 0..19 and 220..239 of a 320 x 240 buffer, then the first and last pixel of each of the
// height rows, width apart, as far as the buffer goes. One form serves both choices: a
// hand-written SSE2 loop was slower than the library's block clear.
void GFX_LetterboxPlain(uint32_t* buffer, int32_t width, int32_t height);
// The edge part of the letterbox, shared by both forms.
void GFX_LetterboxEdges(uint32_t* buffer, int32_t width, int32_t height);
// Glows over rows y0..y1 (already inside the buffer) of rows width elements long; c is -128..127
// and not 0. The 8-bit form lowers each value by cut in every bright pass (GFX_GlowCut8; 0 for
// GFX_Glow8).
void GFX_Glow8Plain(uint8_t* buffer, int32_t width, int32_t y0, int32_t y1, int32_t c, int32_t cut);
void GFX_Glow32Plain(uint32_t* buffer, int32_t width, int32_t y0, int32_t y1, int32_t c);

// The part of a scaled sprite (size clamped to 3..200, corner at centre - size / 2) that lies on
// the 320 x 240 view: w x h pixels from (x0, y0), the 8.8 texel step, the whole sprite columns
// the left clip skips and the 8.8 sprite row of the first drawn row. False when nothing is left.
// Shared by both forms of the sprite, so they clip alike.
struct GFX_SpriteClip {
  int32_t x0, y0, w, h, step, firstColumn, rowPos;
};
bool GFX_ClipSprite(int32_t cx, int32_t cy, int32_t size, GFX_SpriteClip* clip);
void GFX_SpriteAdd32Plain(uint32_t* dst, const uint32_t* sprite, int32_t cx, int32_t cy,
                          int32_t size);

// The steps of one light ray (GFX_Ray): n steps of (sx, sy) from (x, y), all 16.16. False for a
// ray of no steps. Shared by both forms, so they walk the same pixels.
struct GFX_RaySteps {
  int64_t n, sx, sy, x, y;
};
bool GFX_PlanRay(int32_t x0, int32_t y0, int32_t x1, int32_t y1, GFX_RaySteps* steps);
// The steps i of a planned ray whose pixel lies on a width x height view: first .. last (empty
// when first > last). Each coordinate moves one way, so they are one run; the walks visit only
// it, however far off the view the light is.
void GFX_ClipRay(const GFX_RaySteps& steps, int32_t width, int32_t height, int64_t* first,
                 int64_t* last);
// Casts ray(x1, y1) from the light to every border pixel of a width x height view, in the order
// both forms of GFX_Rays draw them: the top and bottom pixel of each column, then the left and
// right pixel of each row.
template <typename RayTo>
inline void GFX_EachBorderRay(int32_t width, int32_t height, RayTo ray) {
  for (int32_t x = 0; x < width; x++) {
    ray(x, 0);
    ray(x, height - 1);
  }
  for (int32_t y = 0; y < height; y++) {
    ray(0, y);
    ray(width - 1, y);
  }
}
// GFX_Rays over a view of width x height (rows 320 pixels apart), the accumulators starting at
// seed.
void GFX_RaysPlain(int32_t lightX, int32_t lightY, uint32_t* dst, const uint32_t* src,
                   int32_t width, int32_t height, uint8_t seed);

#if GFX_HAVE_SSE2
void GFX_CrossFadeSse2(void* dst, const void* a, const void* b, int32_t t, int32_t bytes);
void GFX_AverageSse2(void* dst, const void* src, int32_t words);
void GFX_LightenMaskSse2(uint32_t* dst, const uint32_t* src, const uint8_t* mask, int32_t count);
void GFX_LightenMaskBlueSse2(uint32_t* dst, const uint32_t* src, const uint8_t* mask, int32_t count);
void GFX_DarkenMaskSse2(uint32_t* dst, const uint32_t* src, const uint8_t* mask, int32_t count);
void GFX_MaskGreenSse2(uint32_t* dst, const uint32_t* src, const uint8_t* mask, int32_t count);
void GFX_MaskRedBoostSse2(uint32_t* dst, const uint32_t* src, const uint8_t* mask, int32_t count);
void GFX_MaskRedSse2(uint32_t* dst, const uint32_t* src, const uint8_t* mask, int32_t count);
void GFX_AddBytesSse2(void* dst, const void* a, const void* b, int32_t count);
void GFX_GrayTo32Sse2(uint32_t* dst, const uint8_t* src, int32_t count);
// Blocks of sixteen rows (8-bit) or four rows (32-bit), transposed so that a register holds a
// column of 16 or 4 rows.
void GFX_Glow8Sse2(uint8_t* buffer, int32_t width, int32_t y0, int32_t y1, int32_t c, int32_t cut);
void GFX_Glow32Sse2(uint32_t* buffer, int32_t width, int32_t y0, int32_t y1, int32_t c);
// Four pixels at a time; the texels of a drawn row are fetched one by one (the same texels the
// plain form reads), a row wider than the sprite is fetched once for all the rows that repeat it.
void GFX_SpriteAdd32Sse2(uint32_t* dst, const uint32_t* sprite, int32_t cx, int32_t cy,
                         int32_t size);
// A ray's step at a time, its colour bytes in 16-bit lanes.
void GFX_RaysSse2(int32_t lightX, int32_t lightY, uint32_t* dst, const uint32_t* src,
                  int32_t width, int32_t height, uint8_t seed);
#endif

// Picks the forms the GFX_ operations use: the SIMD forms when wanted and the processor has
// them, else the plain forms (the warp appliers follow the same choice). Returns whether the
// SIMD forms are now in use. The start-up choice is GFX_SelectSimd(true); benchmarks and tests
// switch with it. Not to be called while another thread draws.
bool GFX_SelectSimd(bool wanted);
bool GFX_SimdInUse();
