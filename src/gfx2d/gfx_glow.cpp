// Horizontal glows, plain forms: two passes per row that let bright (c > 0) or dark (c < 0)
// values spread sideways, losing or gaining |c| per pixel.
#include "gfx2d/gfx_simd.h"

namespace {

// One pass over n values of a row, step bytes apart, forwards or backwards.
// Bright: v = max(v - cut, 0), v = max(v, carry), carry = max(0, v - c).
// Dark: v = min(v, carry), carry = min(255, v + k).
inline void BrightPass(uint8_t* p, int32_t n, int32_t step, bool backwards, int32_t c, int32_t cut) {
  int32_t carry = 0;
  for (int32_t i = 0; i < n; i++) {
    uint8_t* q = p + (int64_t)(backwards ? n - 1 - i : i) * step;
    int32_t v = *q;
    if (cut) v = v > cut ? v - cut : 0;
    if (v < carry) v = carry;
    *q = (uint8_t)v;
    carry = v > c ? v - c : 0;
  }
}

inline void DarkPass(uint8_t* p, int32_t n, int32_t step, bool backwards, int32_t k, int32_t carry) {
  for (int32_t i = 0; i < n; i++) {
    uint8_t* q = p + (int64_t)(backwards ? n - 1 - i : i) * step;
    int32_t v = *q;
    if (v > carry) v = carry;
    *q = (uint8_t)v;
    carry = v + k < 255 ? v + k : 255;
  }
}

}  // namespace

void GFX_Glow8Plain(uint8_t* buffer, int32_t width, int32_t y0, int32_t y1, int32_t c, int32_t cut) {
  for (int32_t y = y0; y <= y1; y++) {
    uint8_t* row = buffer + (int64_t)y * width;
    if (c > 0) {
      BrightPass(row, width, 1, false, c, cut);
      BrightPass(row, width, 1, true, c, cut);
    } else if (c < 0) {
      DarkPass(row, width, 1, false, -c, 255);
      DarkPass(row, width, 1, true, -c, 0);
    }
  }
}

void GFX_Glow32Plain(uint32_t* buffer, int32_t width, int32_t y0, int32_t y1, int32_t c) {
  for (int32_t y = y0; y <= y1; y++) {
    // Each colour byte is its own channel, four bytes apart; the fourth byte is never touched.
    uint8_t* row = (uint8_t*)(buffer + (int64_t)y * width);
    for (int32_t ch = 0; ch < 3; ch++) {
      if (c > 0) {
        BrightPass(row + ch, width, 4, false, c, 0);
        BrightPass(row + ch, width, 4, true, c, 0);
      } else if (c < 0) {
        DarkPass(row + ch, width, 4, false, -c, 255);
        DarkPass(row + ch, width, 4, true, -c, 255);
      }
    }
  }
}
