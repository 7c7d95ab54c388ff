// Whole-buffer blends, masks, byte additions, grey expansion and the letterbox: the plain forms.
#include <cstring>

#include "gfx2d/gfx.h"
#include "gfx2d/gfx_simd.h"

namespace {

// Channel operations of the mask blends; x and m are 0..255.
enum ChanOp { OP_L, OP_D, OP_ID, OP_B, OP_L2, OP_L4 };

template <int op>
inline uint32_t Chan(uint32_t x, uint32_t m) {
  if (op == OP_L) return x + ((m * (255 - x)) >> 8);
  if (op == OP_L2) return x + (((m * (255 - x)) >> 8) >> 1);
  if (op == OP_L4) return x + (((m * (255 - x)) >> 8) >> 2);
  if (op == OP_D) return x - ((m * x) >> 8);
  if (op == OP_ID) {
    int32_t v = (int32_t)x - (int32_t)((m * (255 - x)) >> 8);
    return v < 0 ? 0 : (uint32_t)v;
  }
  uint32_t v = x + ((m * x) >> 8);  // OP_B: an overflow past 255 gives 0
  return v > 255 ? 0 : v;
}

// The fourth byte always comes from src.
template <int opB, int opG, int opR>
void MaskPlain(uint32_t* dst, const uint32_t* src, const uint8_t* mask, int32_t count) {
  for (int32_t i = 0; i < count; i++) {
    uint32_t p = src[i];
    uint32_t m = mask[i];
    dst[i] = (p & 0xFF000000u) | Chan<opR>((p >> 16) & 255, m) << 16 |
             Chan<opG>((p >> 8) & 255, m) << 8 | Chan<opB>(p & 255, m);
  }
}

}  // namespace

// --- plain forms ---

void GFX_CrossFadePlain(void* dst, const void* a, const void* b, int32_t t, int32_t bytes) {
  uint8_t* d = (uint8_t*)dst;
  const uint8_t* pa = (const uint8_t*)a;
  const uint8_t* pb = (const uint8_t*)b;
  // Only bits 8..15 of the product reach the result, so t modulo 65536 gives the same bytes
  // and keeps the product inside 32 bits.
  const int32_t f = t & 0xFFFF;
  for (int32_t i = 0; i < bytes; i++) {
    int32_t x = pb[i];
    d[i] = (uint8_t)(x + (((int32_t)pa[i] - x) * f >> 8));
  }
}

void GFX_AveragePlain(void* dst, const void* src, int32_t words) {
  uint32_t* d = (uint32_t*)dst;
  const uint32_t* s = (const uint32_t*)src;
  for (int32_t i = 0; i < words; i++)
    d[i] = ((d[i] >> 1) & 0x7F7F7F7Fu) + ((s[i] >> 1) & 0x7F7F7F7Fu);
}

void GFX_LightenMaskPlain(uint32_t* dst, const uint32_t* src, const uint8_t* mask, int32_t count) {
  MaskPlain<OP_L, OP_L, OP_L>(dst, src, mask, count);
}
void GFX_LightenMaskBluePlain(uint32_t* dst, const uint32_t* src, const uint8_t* mask,
                              int32_t count) {
  MaskPlain<OP_L, OP_L2, OP_L4>(dst, src, mask, count);
}
void GFX_DarkenMaskPlain(uint32_t* dst, const uint32_t* src, const uint8_t* mask, int32_t count) {
  MaskPlain<OP_D, OP_D, OP_D>(dst, src, mask, count);
}
void GFX_MaskGreenPlain(uint32_t* dst, const uint32_t* src, const uint8_t* mask, int32_t count) {
  MaskPlain<OP_D, OP_L, OP_D>(dst, src, mask, count);
}
void GFX_MaskRedBoostPlain(uint32_t* dst, const uint32_t* src, const uint8_t* mask, int32_t count) {
  MaskPlain<OP_ID, OP_D, OP_B>(dst, src, mask, count);
}
void GFX_MaskRedPlain(uint32_t* dst, const uint32_t* src, const uint8_t* mask, int32_t count) {
  MaskPlain<OP_D, OP_D, OP_L>(dst, src, mask, count);
}

void GFX_AddBytesPlain(void* dst, const void* a, const void* b, int32_t count) {
  uint8_t* d = (uint8_t*)dst;
  const uint8_t* pa = (const uint8_t*)a;
  const uint8_t* pb = (const uint8_t*)b;
  for (int32_t i = 0; i < count; i++) {
    uint32_t v = (uint32_t)pa[i] + pb[i];
    d[i] = (uint8_t)(v > 255 ? 255 : v);
  }
}

void GFX_GrayTo32Plain(uint32_t* dst, const uint8_t* src, int32_t count) {
  for (int32_t i = 0; i < count; i++) dst[i] = (uint32_t)src[i] * 0x010101u;
}

namespace {
const int32_t kBandPixels = 20 * 320;  // 6,400 pixels above and below the picture area
const int32_t kLowerBand = 220 * 320;
}  // namespace

void GFX_LetterboxEdges(uint32_t* buffer, int32_t width, int32_t height) {
  if (width <= 0) return;
  const int32_t boxPixels = 320 * 240;
  int32_t rows = height;
  if (rows > boxPixels / width) rows = boxPixels / width;
  for (int32_t y = 0; y < rows; y++) {
    buffer[y * width] = 0;
    buffer[y * width + width - 1] = 0;
  }
}

void GFX_LetterboxPlain(uint32_t* buffer, int32_t width, int32_t height) {
  // Two plain block clears: the C library's clear beats any hand-written store loop here.
  memset(buffer, 0, kBandPixels * sizeof(uint32_t));
  memset(buffer + kLowerBand, 0, kBandPixels * sizeof(uint32_t));
  GFX_LetterboxEdges(buffer, width, height);
}
