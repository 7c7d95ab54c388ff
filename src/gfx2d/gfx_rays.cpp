// Light rays: bright source pixels near the light smear outward along a line to every border
// pixel, fading with distance. Plain form; the SSE2 form is in gfx_rays_sse2.cpp.
#include "gfx2d/gfx.h"
#include "gfx2d/gfx_simd.h"
#include "video/view.h"

uint8_t GFX_RaySeed = 0;

namespace {
const int32_t kRowPixels = 320;

// One ray over a view width x height pixels (rows kRowPixels apart).
void RayPlain(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t* dst, const uint32_t* src,
              int32_t width, int32_t height, uint8_t seed) {
  GFX_RaySteps steps;
  if (!GFX_PlanRay(x0, y0, x1, y1, &steps)) return;
  // Pixels off the view are neither read nor written (the light may sit outside it, as far as
  // a 32-bit position goes): only the steps on it are walked.
  int64_t first, last;
  GFX_ClipRay(steps, width, height, &first, &last);
  int64_t x = steps.x + first * steps.sx, y = steps.y + first * steps.sy;
  int32_t accR = seed, accG = seed, accB = seed;
  for (int64_t i = first; i <= last; i++, x += steps.sx, y += steps.sy) {
    const int64_t at = (y >> 16) * kRowPixels + (x >> 16);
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
}  // namespace

namespace {

// a / b rounded down, b > 0.
inline int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
inline int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// Narrows [first, last] to the steps i with lo <= at + i * step <= hi.
void Within(int64_t at, int64_t step, int64_t lo, int64_t hi, int64_t* first, int64_t* last) {
  if (step == 0) {
    if (at < lo || at > hi) *last = *first - 1;
    return;
  }
  int64_t from, to;
  if (step > 0) {
    from = CeilDiv(lo - at, step);
    to = FloorDiv(hi - at, step);
  } else {
    from = CeilDiv(at - hi, -step);
    to = FloorDiv(at - lo, -step);
  }
  if (from > *first) *first = from;
  if (to < *last) *last = to;
}

}  // namespace

void GFX_ClipRay(const GFX_RaySteps& steps, int32_t width, int32_t height, int64_t* first,
                 int64_t* last) {
  *first = 0;
  *last = steps.n - 1;
  if (width <= 0 || height <= 0) {
    *last = -1;
    return;
  }
  Within(steps.x, steps.sx, 0, (int64_t)width * 65536 - 1, first, last);
  Within(steps.y, steps.sy, 0, (int64_t)height * 65536 - 1, first, last);
}

bool GFX_PlanRay(int32_t x0, int32_t y0, int32_t x1, int32_t y1, GFX_RaySteps* steps) {
  const int64_t dx = (int64_t)x1 - x0, dy = (int64_t)y1 - y0;
  const int64_t ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
  const int64_t n = ax > ay ? ax : ay;
  if (n == 0) return false;
  // 16.16 position and steps (integer division truncates toward zero).
  steps->n = n;
  steps->sx = dx * 65536 / n;
  steps->sy = dy * 65536 / n;
  steps->x = (int64_t)x0 * 65536;
  steps->y = (int64_t)y0 * 65536;
  return true;
}

void GFX_Ray(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t* dst, const uint32_t* src) {
  if (!dst || !src) return;
  RayPlain(x0, y0, x1, y1, dst, src, GBL_Width < kRowPixels ? GBL_Width : kRowPixels, GBL_Height,
           GFX_RaySeed);
}

void GFX_RaysPlain(int32_t lightX, int32_t lightY, uint32_t* dst, const uint32_t* src,
                   int32_t width, int32_t height, uint8_t seed) {
  const int32_t w = width < kRowPixels ? width : kRowPixels;
  GFX_EachBorderRay(width, height, [&](int32_t x1, int32_t y1) {
    RayPlain(lightX, lightY, x1, y1, dst, src, w, height, seed);
  });
}
