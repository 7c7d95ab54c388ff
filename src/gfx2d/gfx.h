// Pixel, blend, sprite and blit operations on views and 8-bit planes.
//
// 32-bit buffers hold view pixels (bytes blue, green, red, fourth byte); 8-bit buffers (planes)
// hold one intensity byte per view pixel with the view's row stride. Only the three colour bytes
// take part in arithmetic unless a function says otherwise. Extents come from an explicit count,
// from the current-view globals (GBL_Width, GBL_Height, GBL_Size, GBL_SizeBytes) or from the fixed
// show format: rows of 320 pixels, 240 rows, the picture area being rows 20..219.
//
// Channel formulas, per colour byte x with mask byte m (all 0..255, "/ 256" is ">> 8"):
//   L  (lighten)          x + m * (255 - x) / 256
//   D  (darken)           x - m * x / 256
//   ID (inverse darken)   x - m * (255 - x) / 256, not below 0
//   B  (boost)            x + m * x / 256; a result above 255 becomes 0
//
// Whole-buffer blends accept dst equal to a source (each pixel is read before it is written);
// partly overlapping buffers are not supported. The hot whole-buffer loops have an SSE2 form
// beside the plain one (gfx2d/gfx_simd.h); both give the same bytes.
#pragma once
#include <cstdint>

struct TImage;

// Starting glow of the light rays; set by the caller before GFX_Rays.
extern uint8_t GFX_RaySeed;

// Stores blue, green and red into the pixel's first three bytes; the fourth byte is kept.
inline void GFX_SetColor(uint32_t* pixel, uint8_t red, uint8_t green, uint8_t blue) {
  *pixel = (*pixel & 0xFF000000u) | ((uint32_t)red << 16) | ((uint32_t)green << 8) | blue;
}

// --- whole-buffer blends ---
// GBL_SizeBytes bytes, every byte (all four of each pixel): b + ((a - b) * t >> 8) modulo 256,
// the shift arithmetic. t is meant to be 0..255 (0 gives b); it is taken modulo 65536.
void GFX_CrossFade(void* dst, const void* a, const void* b, int32_t t);
// GBL_SizeBytes bytes: each byte becomes dst / 2 + src / 2 (each halved first).
void GFX_Average(void* dst, const void* src);
// count pixels: blue L, green L, red L; fourth byte from src.
void GFX_LightenMask(uint32_t* dst, const uint32_t* src, const uint8_t* mask, int32_t count);
// GBL_Size pixels: blue L; green x + (m * (255 - x) / 256) / 2; red x + (m * (255 - x) / 256) / 4;
// fourth byte from src.
void GFX_LightenMaskBlue(uint32_t* dst, const uint32_t* src, const uint8_t* mask);
// count pixels: blue D, green D, red D; fourth byte from src.
void GFX_DarkenMask(uint32_t* dst, const uint32_t* src, const uint8_t* mask, int32_t count);
// count pixels: blue D, green L, red D; fourth byte from src.
void GFX_MaskGreen(uint32_t* dst, const uint32_t* src, const uint8_t* mask, int32_t count);
// count pixels: blue ID, green D, red B; fourth byte from src.
void GFX_MaskRedBoost(uint32_t* dst, const uint32_t* src, const uint8_t* mask, int32_t count);
// count pixels: blue D, green D, red L; fourth byte from src.
void GFX_MaskRed(uint32_t* dst, const uint32_t* src, const uint8_t* mask, int32_t count);
// count bytes: min(255, a + b).
void GFX_AddBytes(void* dst, const void* a, const void* b, int32_t count);
// count pixels (the show passes even counts): blue, green and red all become the source byte;
// the fourth byte is 0.
void GFX_GrayTo32(uint32_t* dst, const uint8_t* src, int32_t count);

// --- horizontal glows on rows y0..y1 (inclusive, clipped to the view) of a buffer whose rows are
// GBL_Width pixels long; c = 0 does nothing ---
// c > 0: a left-to-right then a right-to-left pass, each starting with carry 0:
//   v = max(v, carry), carry = max(0, v - c) (bright values spread, losing c per pixel).
// c < 0, k = -c: v = min(v, carry), carry = min(255, v + k); the left-to-right pass starts with
//   carry 255, the right-to-left one with 0, so each row ends in a dark ramp 0, k, 2k...
void GFX_Glow8(uint8_t* buffer, int32_t y0, int32_t y1, int8_t c);
// As GFX_Glow8; for c > 0 each pass first lowers every value by t (not below 0), where
// t = (uint8_t)(2 * (34 - c)), taken as 0 when its top bit is set.
void GFX_GlowCut8(uint8_t* buffer, int32_t y0, int32_t y1, int8_t c);
// As GFX_Glow8 for blue, green and red with one carry each; for c < 0 both passes start with
// carry 255. The fourth byte is untouched.
void GFX_Glow32(uint32_t* buffer, int32_t y0, int32_t y1, int8_t c);

// --- rotating, zooming texture mappers: a 256 x 256 texture into rows 20..219 (320 pixels each)
// of a 320-wide destination; angle a in radians, zoom z, centre offset (cx, cy) ---
// 16.16: U0 = floor((128 - (C*cx - S*cy) * z) * 65536), V0 = floor((128 - (S*cx + C*cy) * z) * 65536),
// dU = floor(C*z*65536), dV = floor(S*z*65536); pixel (x, y) samples u = U0 + x*dU - y*dV,
// v = V0 + x*dV + y*dU (32-bit wrapping), texel ((v >> 16) * 256 + (u >> 16)) mod 65536.
void GFX_RotoZoom32(uint32_t* dst, const uint32_t* texture, float a, float z, float cx, float cy);
void GFX_RotoZoom8(uint8_t* dst, const uint8_t* texture, float a, float z, float cx, float cy);
// Bilinear: texels at index, +1, +256, +257 (modulo 65536), each halved; horizontal then vertical
// interpolation with the 16-bit fractions of u and v ((diff * frac) >> 16); stores twice the
// result, so output values are even.
void GFX_RotoZoom8Smooth(uint8_t* dst, const uint8_t* texture, float a, float z, float cx, float cy);

// --- blits and sprites ---
// Copies image columns sx .. sx + w - 1, w = min(Width - sx, GBL_Width), into dst from row y,
// column 0 (rows GBL_Width apart); min(GBL_Height - y, Height) rows. Nothing when sx < 0 or
// sx >= Width. Rows that would fall above row 0 are skipped.
void GFX_Blit8(uint8_t* dst, const TImage* image, int32_t sx, int32_t y);
// The same for 32-bit pixels, starting at image row sy; rows that would lie outside the image
// or above row 0 of dst are skipped.
void GFX_Blit32(uint32_t* dst, const TImage* image, int32_t sx, int32_t y, int32_t sy);
// size clamped to 3..200; a 64 x 64 sprite scaled to size x size (texel step 16384 / size in 8.8)
// with its corner at (centre - size / 2), added with saturation per colour byte; the fourth byte
// becomes the texel's. Clipped to the 320 x 240 area.
void GFX_SpriteAdd32(uint32_t* dst, const uint32_t* sprite, int32_t cx, int32_t cy, int32_t size);
// The corner is placed with the requested size, then size is clamped to 4..63; drawn only when the
// square lies inside: corner x >= 0, corner y >= 0, corner x + size < 320, corner y + size < 240.
void GFX_SpriteAdd8(uint8_t* dst, const uint8_t* sprite, int32_t cx, int32_t cy, int32_t size);
// Clears rows 0..19 and 220..239 of a 320 x 240 buffer and the first and last pixel of each of
// the GBL_Height rows (GBL_Width apart); pixels past the 320 x 240 buffer are never touched.
void GFX_Letterbox(uint32_t* buffer);

// --- light rays (320-wide buffers) ---
// One ray: n = max(|dx|, |dy|) steps in 16.16 from (x0, y0); accumulators start at GFX_RaySeed;
// at step i each colour byte q of src grows its accumulator by (q - 2i) >> 6 when q - 2i > 0, and
// the dst byte becomes min(255, q + accumulator). Steps off the view are neither read nor written.
void GFX_Ray(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t* dst, const uint32_t* src);
// A ray from the light to every border pixel: for each x the top and the bottom pixel, then for
// each y the left and the right pixel.
void GFX_Rays(int32_t lightX, int32_t lightY, uint32_t* dst, const uint32_t* src);
