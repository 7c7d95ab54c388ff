// Horizontal glows: two passes per row that let bright (c > 0) or dark (c < 0) values spread
// sideways, losing or gaining c per pixel.
#include "gfx2d/gfx.h"
#include "video/view.h"

namespace {

// Rows y0..y1 clipped to the current view; false when nothing is left.
bool ClipRows(int32_t* y0, int32_t* y1) {
  if (*y0 < 0) *y0 = 0;
  if (*y1 > GBL_Height - 1) *y1 = GBL_Height - 1;
  return GBL_Width > 0 && *y0 <= *y1;
}

// One pass over n values of a row, step apart, forwards or backwards.
// Bright: v = max(v - cut, 0), v = max(v, carry), carry = max(0, v - c).
// Dark: v = min(v, carry), carry = min(255, v + k).
template <typename T>
inline void BrightPass(T* p, int32_t n, int32_t step, bool backwards, int32_t c, int32_t cut) {
  int32_t carry = 0;
  for (int32_t i = 0; i < n; i++) {
    T* q = p + (int64_t)(backwards ? n - 1 - i : i) * step;
    int32_t v = *q;
    if (cut) v = v > cut ? v - cut : 0;
    if (v < carry) v = carry;
    *q = (T)v;
    carry = v > c ? v - c : 0;
  }
}

template <typename T>
inline void DarkPass(T* p, int32_t n, int32_t step, bool backwards, int32_t k, int32_t carry) {
  for (int32_t i = 0; i < n; i++) {
    T* q = p + (int64_t)(backwards ? n - 1 - i : i) * step;
    int32_t v = *q;
    if (v > carry) v = carry;
    *q = (T)v;
    carry = v + k < 255 ? v + k : 255;
  }
}

void Glow8Rows(uint8_t* buffer, int32_t y0, int32_t y1, int32_t c, int32_t cut) {
  if (!buffer || c == 0 || !ClipRows(&y0, &y1)) return;
  const int32_t w = GBL_Width;
  for (int32_t y = y0; y <= y1; y++) {
    uint8_t* row = buffer + (int64_t)y * w;
    if (c > 0) {
      BrightPass(row, w, 1, false, c, cut);
      BrightPass(row, w, 1, true, c, cut);
    } else {
      DarkPass(row, w, 1, false, -c, 255);
      DarkPass(row, w, 1, true, -c, 0);
    }
  }
}

}  // namespace

void GFX_Glow8(uint8_t* buffer, int32_t y0, int32_t y1, int8_t c) {
  Glow8Rows(buffer, y0, y1, c, 0);
}

void GFX_GlowCut8(uint8_t* buffer, int32_t y0, int32_t y1, int8_t c) {
  int32_t cut = 0;
  if (c > 0) {
    // Worked out in eight bits: large c wraps round, and a result with the top bit set means 0.
    uint8_t t = (uint8_t)(2 * (34 - c));
    cut = (t & 0x80) ? 0 : t;
  }
  Glow8Rows(buffer, y0, y1, c, cut);
}

void GFX_Glow32(uint32_t* buffer, int32_t y0, int32_t y1, int8_t c) {
  if (!buffer || c == 0 || !ClipRows(&y0, &y1)) return;
  const int32_t w = GBL_Width;
  for (int32_t y = y0; y <= y1; y++) {
    // Each colour byte is its own channel, four bytes apart; the fourth byte is never touched.
    uint8_t* row = (uint8_t*)(buffer + (int64_t)y * w);
    for (int32_t ch = 0; ch < 3; ch++) {
      uint8_t* channel = row + ch;
      if (c > 0) {
        BrightPass(channel, w, 4, false, c, 0);
        BrightPass(channel, w, 4, true, c, 0);
      } else {
        DarkPass(channel, w, 4, false, -c, 255);
        DarkPass(channel, w, 4, true, -c, 255);
      }
    }
  }
}
