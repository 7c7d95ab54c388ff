// Light rays: bright source pixels near the light smear outward along a line to every border
// pixel, fading with distance.
#include "gfx2d/gfx.h"
#include "video/view.h"

uint8_t GFX_RaySeed = 0;

namespace {
const int32_t kRowPixels = 320;
}

void GFX_Ray(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t* dst, const uint32_t* src) {
  if (!dst || !src) return;
  const int64_t dx = (int64_t)x1 - x0, dy = (int64_t)y1 - y0;
  const int64_t ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
  const int64_t n = ax > ay ? ax : ay;
  if (n == 0) return;
  // 16.16 position and steps (integer division truncates toward zero).
  const int64_t sx = dx * 65536 / n, sy = dy * 65536 / n;
  int64_t x = (int64_t)x0 * 65536, y = (int64_t)y0 * 65536;
  int32_t accR = GFX_RaySeed, accG = GFX_RaySeed, accB = GFX_RaySeed;
  const int32_t width = GBL_Width < kRowPixels ? GBL_Width : kRowPixels;
  for (int64_t i = 0; i < n; i++, x += sx, y += sy) {
    const int64_t px = x >> 16, py = y >> 16;
    // Pixels off the view are neither read nor written (the light may sit outside it).
    if (px < 0 || px >= width || py < 0 || py >= GBL_Height) continue;
    const int64_t at = py * kRowPixels + px;
    const uint32_t q = src[at];
    const int64_t fade = 2 * i;  // a byte adds only while it is brighter than 2i
    const int32_t qr = (q >> 16) & 255, qg = (q >> 8) & 255, qb = q & 255;
    if (qr > fade) accR += (int32_t)(qr - fade) >> 6;
    if (qg > fade) accG += (int32_t)(qg - fade) >> 6;
    if (qb > fade) accB += (int32_t)(qb - fade) >> 6;
    const int32_t r = qr + accR, g = qg + accG, b = qb + accB;
    GFX_SetColor(dst + at, (uint8_t)(r > 255 ? 255 : r), (uint8_t)(g > 255 ? 255 : g),
                 (uint8_t)(b > 255 ? 255 : b));
  }
}

void GFX_Rays(int32_t lightX, int32_t lightY, uint32_t* dst, const uint32_t* src) {
  if (!dst || !src) return;
  const int32_t w = GBL_Width, h = GBL_Height;
  for (int32_t x = 0; x < w; x++) {
    GFX_Ray(lightX, lightY, x, 0, dst, src);
    GFX_Ray(lightX, lightY, x, h - 1, dst, src);
  }
  for (int32_t y = 0; y < h; y++) {
    GFX_Ray(lightX, lightY, 0, y, dst, src);
    GFX_Ray(lightX, lightY, w - 1, y, dst, src);
  }
}
