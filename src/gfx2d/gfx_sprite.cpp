// Picture blits and scaled additive sprites: the operations that place a small picture
// somewhere on the view.
#include <cstring>

#include "gfx2d/gfx.h"
#include "gfx2d/gfx_simd.h"
#include "image/image.h"
#include "video/view.h"

namespace {

const int32_t kViewW = 320;
const int32_t kViewH = 240;
const int32_t kSpriteW = 64;  // sprites are read with rows of 64 texels

inline uint8_t AddSat(uint32_t a, uint32_t b) {
  uint32_t v = a + b;
  return (uint8_t)(v > 255 ? 255 : v);
}

// Copies rows of an image into dst (rows GBL_Width elements apart) starting at dst row y and
// image row sy, columns sx .. sx + w - 1; rows outside either buffer are skipped.
void BlitRows(uint8_t* dst, const TImage* image, int32_t sx, int32_t y, int32_t sy,
              int32_t bytesPerPixel) {
  if (!dst || !image || !image->Bits) return;
  const int32_t width = image->Width, height = image->Height;
  if (width <= 0 || height <= 0 || image->Pitch < width * bytesPerPixel) return;
  if (sx < 0 || sx >= width || GBL_Width <= 0) return;
  const int32_t w = width - sx < GBL_Width ? width - sx : GBL_Width;
  const int64_t rows = (int64_t)GBL_Height - y < height ? (int64_t)GBL_Height - y : height;
  const size_t rowBytes = (size_t)w * bytesPerPixel;
  for (int64_t r = 0; r < rows; r++) {
    const int64_t dr = y + r, ir = (int64_t)sy + r;
    if (dr < 0 || ir < 0 || ir >= height) continue;
    std::memcpy(dst + dr * GBL_Width * bytesPerPixel,
                image->Bits + ir * image->Pitch + (int64_t)sx * bytesPerPixel, rowBytes);
  }
}

}  // namespace

void GFX_Blit8(uint8_t* dst, const TImage* image, int32_t sx, int32_t y) {
  BlitRows(dst, image, sx, y, 0, 1);
}

void GFX_Blit32(uint32_t* dst, const TImage* image, int32_t sx, int32_t y, int32_t sy) {
  BlitRows((uint8_t*)dst, image, sx, y, sy, 4);
}

bool GFX_ClipSprite(int32_t cx, int32_t cy, int32_t size, GFX_SpriteClip* clip) {
  if (size < 3) size = 3;
  if (size > 200) size = 200;
  const int32_t s = 16384 / size;  // 8.8 step through the 64 texels
  int64_t x0 = (int64_t)cx - size / 2, y0 = (int64_t)cy - size / 2;
  if (x0 >= kViewW || y0 >= kViewH || x0 + size <= 0 || y0 + size <= 0) return false;
  int32_t w = size, h = size;
  int32_t firstColumn = 0;  // whole sprite columns skipped by the left clip
  int32_t rowPos = 0;       // 8.8 sprite row of the first drawn row
  if (x0 < 0) {
    const int32_t skipped = (int32_t)-x0;
    firstColumn = (skipped * s) >> 8;
    w -= skipped;
    x0 = 0;
  }
  if (y0 < 0) {
    const int32_t skipped = (int32_t)-y0;
    rowPos = skipped * s;
    h -= skipped;
    y0 = 0;
  }
  if (x0 + w > kViewW) w = (int32_t)(kViewW - x0);
  if (y0 + h > kViewH) h = (int32_t)(kViewH - y0);
  clip->x0 = (int32_t)x0;
  clip->y0 = (int32_t)y0;
  clip->w = w;
  clip->h = h;
  clip->step = s;
  clip->firstColumn = firstColumn;
  clip->rowPos = rowPos;
  return true;
}

void GFX_SpriteAdd32Plain(uint32_t* dst, const uint32_t* sprite, int32_t cx, int32_t cy,
                          int32_t size) {
  GFX_SpriteClip k;
  if (!GFX_ClipSprite(cx, cy, size, &k)) return;
  int32_t rowPos = k.rowPos;
  for (int32_t r = 0; r < k.h; r++, rowPos += k.step) {
    const uint32_t* texels = sprite + (rowPos >> 8) * kSpriteW + k.firstColumn;
    uint32_t* out = dst + (k.y0 + r) * kViewW + k.x0;
    int32_t colPos = 0;
    for (int32_t c = 0; c < k.w; c++, colPos += k.step) {
      const uint32_t t = texels[colPos >> 8];
      const uint32_t d = out[c];
      out[c] = (t & 0xFF000000u) | (uint32_t)AddSat((d >> 16) & 255, (t >> 16) & 255) << 16 |
               (uint32_t)AddSat((d >> 8) & 255, (t >> 8) & 255) << 8 | AddSat(d & 255, t & 255);
    }
  }
}

void GFX_SpriteAdd8(uint8_t* dst, const uint8_t* sprite, int32_t cx, int32_t cy, int32_t size) {
  if (!dst || !sprite) return;
  // The corner is placed with the size asked for; the clamp comes after.
  const int64_t x0 = (int64_t)cx - size / 2, y0 = (int64_t)cy - size / 2;
  if (size < 4) size = 4;
  if (size > 63) size = 63;
  if (x0 < 0 || y0 < 0 || x0 + size >= kViewW || y0 + size >= kViewH) return;
  const int32_t s = 16384 / size;
  for (int32_t r = 0; r < size; r++) {
    const uint8_t* texels = sprite + ((r * s) >> 8) * kSpriteW;
    uint8_t* out = dst + (y0 + r) * kViewW + x0;
    for (int32_t c = 0; c < size; c++) out[c] = AddSat(out[c], texels[(c * s) >> 8]);
  }
}
