// Rotating and zooming texture mappers: a 256 x 256 texture stepped through in 16.16 fixed
// point into the 320 x 200 picture area of a 320-wide destination.
#include <cmath>

#include "gfx2d/gfx.h"

namespace {

const int32_t kWidth = 320;
const int32_t kRows = 200;
const int32_t kFirstRow = 20;

// floor(v) as a 32-bit integer; values the integer cannot hold (and NaN) give INT32_MIN, as the
// processor's conversion does.
int32_t FloorToFixed(double v) {
  double f = std::floor(v);
  if (!(f >= -2147483648.0 && f <= 2147483647.0)) return INT32_MIN;
  return (int32_t)f;
}

struct Steps {
  uint32_t u0, v0, du, dv;  // 16.16, wrapping 32-bit arithmetic
};

Steps MakeSteps(float a, float z, float cx, float cy) {
  const double c = std::cos((double)a), s = std::sin((double)a);
  Steps st;
  st.u0 = (uint32_t)FloorToFixed((128.0 - (c * cx - s * cy) * z) * 65536.0);
  st.v0 = (uint32_t)FloorToFixed((128.0 - (s * cx + c * cy) * z) * 65536.0);
  st.du = (uint32_t)FloorToFixed(c * z * 65536.0);
  st.dv = (uint32_t)FloorToFixed(s * z * 65536.0);
  return st;
}

// ((v >> 16) * 256 + (u >> 16)) mod 65536 with arithmetic shifts: only the low byte of v's
// integer part and the low 16 bits of u's integer part survive the modulo.
inline uint32_t TexelIndex(uint32_t u, uint32_t v) {
  return (((v >> 8) & 0xFF00u) + (u >> 16)) & 0xFFFFu;
}

template <typename T>
void RotoNearest(T* dst, const T* texture, float a, float z, float cx, float cy) {
  if (!dst || !texture) return;
  const Steps st = MakeSteps(a, z, cx, cy);
  T* out = dst + kFirstRow * kWidth;
  for (int32_t y = 0; y < kRows; y++) {
    uint32_t u = st.u0 - (uint32_t)y * st.dv;
    uint32_t v = st.v0 + (uint32_t)y * st.du;
    for (int32_t x = 0; x < kWidth; x++) {
      out[x] = texture[TexelIndex(u, v)];
      u += st.du;
      v += st.dv;
    }
    out += kWidth;
  }
}

}  // namespace

void GFX_RotoZoom32(uint32_t* dst, const uint32_t* texture, float a, float z, float cx, float cy) {
  RotoNearest(dst, texture, a, z, cx, cy);
}

void GFX_RotoZoom8(uint8_t* dst, const uint8_t* texture, float a, float z, float cx, float cy) {
  RotoNearest(dst, texture, a, z, cx, cy);
}

void GFX_RotoZoom8Smooth(uint8_t* dst, const uint8_t* texture, float a, float z, float cx,
                         float cy) {
  if (!dst || !texture) return;
  const Steps st = MakeSteps(a, z, cx, cy);
  uint8_t* out = dst + kFirstRow * kWidth;
  for (int32_t y = 0; y < kRows; y++) {
    uint32_t u = st.u0 - (uint32_t)y * st.dv;
    uint32_t v = st.v0 + (uint32_t)y * st.du;
    for (int32_t x = 0; x < kWidth; x++) {
      // The right and lower neighbours are one and 256 bytes on, wrapping at the end of the
      // texture so that no read leaves it.
      const uint32_t i = TexelIndex(u, v);
      const int32_t t00 = texture[i] >> 1;
      const int32_t t10 = texture[(i + 1) & 0xFFFFu] >> 1;
      const int32_t t01 = texture[(i + 256) & 0xFFFFu] >> 1;
      const int32_t t11 = texture[(i + 257) & 0xFFFFu] >> 1;
      const int32_t fu = (int32_t)(u & 0xFFFFu), fv = (int32_t)(v & 0xFFFFu);
      // (signed 8-bit difference * 16-bit fraction) >> 16, arithmetic.
      const int32_t top = t00 + (((t10 - t00) * fu) >> 16);
      const int32_t bottom = t01 + (((t11 - t01) * fu) >> 16);
      out[x] = (uint8_t)(2 * (top + (((bottom - top) * fv) >> 16)));
      u += st.du;
      v += st.dv;
    }
    out += kWidth;
  }
}
