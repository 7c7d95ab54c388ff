// SystemR grid interpolation: each cell x cell block of the 320 x 240 frame is filled from
// its four corner samples, channel by channel, in 8.8 fixed point.
//
// Arithmetic contract (both forms, bit for bit), with a the cell size and s = 256 / a
// (integer division), per 8-bit channel:
//   left edge  L_j = (TL << 8) + j * s * (BL - TL), right edge R_j alike from TR and BR;
//   pixel (i, j) = (L_j + i * s * ((R_j >> 8) - (L_j >> 8))) >> 8,   0 <= i, j < a.
// Since i * s and j * s stay below 256, every value lies in 0 .. 0xFFFF: 16-bit word
// arithmetic that wraps (the SIMD form) gives the exact integers of the plain form.
//
// Corners are read at linear offsets (so the right corners of the last block column are the
// first pixels of the next row). The last block row takes its lower corners from the last row
// of the frame, and no offset is read past the frame's last pixel. Blocks are written clipped
// to the 320 x 240 frame; every corner of a block is read before the block is written, so the
// source may be the destination.
#include <cstring>

#include "base/syswin.h"
#include "systemr/sysr_internal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int32_t W = SYSR_FRAME_WIDTH;
constexpr int32_t H = SYSR_FRAME_HEIGHT;
constexpr int32_t kSize = W * H;

struct BlockCorners {
  int32_t tl, tr, bl, br;
};

inline BlockCorners Corners(int32_t x, int32_t y, int32_t a) {
  int32_t low = y + a < H ? y + a : H - 1;
  BlockCorners c;
  c.tl = y * W + x;
  c.tr = c.tl + a < kSize ? c.tl + a : kSize - 1;
  c.bl = low * W + x;
  c.br = c.bl + a < kSize ? c.bl + a : kSize - 1;
  return c;
}

inline int32_t Cell() {
  int32_t a = SYSR_State.CellSize;
  return a < 1 ? 1 : a;
}

}  // namespace

void SYSR_InterpolateGridPlain(const uint32_t* source, uint32_t* destination) {
  if (!source || !destination) return;
  const int32_t a = Cell();
  const int32_t s = 256 / a;
  for (int32_t y = 0; y < H - 1; y += a) {
    const int32_t rows = a < H - y ? a : H - y;
    for (int32_t x = 0; x < W; x += a) {
      const int32_t cols = a < W - x ? a : W - x;
      const BlockCorners c = Corners(x, y, a);
      const uint32_t tl = source[c.tl], tr = source[c.tr];
      const uint32_t bl = source[c.bl], br = source[c.br];
      int32_t L[4], R[4], dL[4], dR[4];
      for (int k = 0; k < 4; k++) {
        int32_t sh = 8 * k;
        int32_t t0 = (tl >> sh) & 0xFF, t1 = (tr >> sh) & 0xFF;
        int32_t b0 = (bl >> sh) & 0xFF, b1 = (br >> sh) & 0xFF;
        L[k] = t0 << 8;
        R[k] = t1 << 8;
        dL[k] = s * (b0 - t0);
        dR[k] = s * (b1 - t1);
      }
      uint32_t* row = destination + y * W + x;
      for (int32_t j = 0; j < rows; j++, row += W) {
        int32_t v[4], st[4];
        for (int k = 0; k < 4; k++) {
          v[k] = L[k];
          st[k] = s * ((R[k] >> 8) - (L[k] >> 8));
        }
        for (int32_t i = 0; i < cols; i++) {
          row[i] = (uint32_t)(v[0] >> 8) | ((uint32_t)(v[1] >> 8) << 8) |
                   ((uint32_t)(v[2] >> 8) << 16) | ((uint32_t)(v[3] >> 8) << 24);
          for (int k = 0; k < 4; k++) v[k] += st[k];
        }
        for (int k = 0; k < 4; k++) {
          L[k] += dL[k];
          R[k] += dR[k];
        }
      }
    }
  }
}

#if defined(__SSE2__)
void SYSR_InterpolateGridSse2(const uint32_t* source, uint32_t* destination) {
  if (!source || !destination) return;
  const int32_t a = Cell();
  const int32_t s = 256 / a;
  const __m128i zero = _mm_setzero_si128();
  const __m128i sv = _mm_set1_epi16((int16_t)s);
  for (int32_t y = 0; y < H - 1; y += a) {
    const int32_t rows = a < H - y ? a : H - y;
    for (int32_t x = 0; x < W; x += a) {
      const int32_t cols = a < W - x ? a : W - x;
      const BlockCorners c = Corners(x, y, a);
      // Words: low half the left corner's four channels, high half the right corner's.
      __m128i top = _mm_unpacklo_epi32(_mm_cvtsi32_si128((int)source[c.tl]),
                                       _mm_cvtsi32_si128((int)source[c.tr]));
      __m128i bot = _mm_unpacklo_epi32(_mm_cvtsi32_si128((int)source[c.bl]),
                                       _mm_cvtsi32_si128((int)source[c.br]));
      top = _mm_unpacklo_epi8(top, zero);
      bot = _mm_unpacklo_epi8(bot, zero);
      __m128i edge = _mm_slli_epi16(top, 8);
      const __m128i dEdge = _mm_mullo_epi16(_mm_sub_epi16(bot, top), sv);
      uint32_t* row = destination + y * W + x;
      for (int32_t j = 0; j < rows; j++, row += W) {
        __m128i hi = _mm_srli_epi16(edge, 8);
        __m128i st = _mm_mullo_epi16(_mm_sub_epi16(_mm_srli_si128(hi, 8), hi), sv);
        // Two pixels per step: [v, v + st], advancing by 2 st.
        __m128i v2 = _mm_unpacklo_epi64(edge, _mm_add_epi16(edge, st));
        __m128i st2 = _mm_add_epi16(st, st);
        st2 = _mm_unpacklo_epi64(st2, st2);
        int32_t i = 0;
        for (; i + 1 < cols; i += 2) {
          __m128i px = _mm_packus_epi16(_mm_srli_epi16(v2, 8), zero);
          _mm_storel_epi64((__m128i*)(row + i), px);
          v2 = _mm_add_epi16(v2, st2);
        }
        if (i < cols) {
          __m128i px = _mm_packus_epi16(_mm_srli_epi16(v2, 8), zero);
          row[i] = (uint32_t)_mm_cvtsi128_si32(px);
        }
        edge = _mm_add_epi16(edge, dEdge);
      }
    }
  }
}
#else
void SYSR_InterpolateGridSse2(const uint32_t* source, uint32_t* destination) {
  SYSR_InterpolateGridPlain(source, destination);
}
#endif

void SYSR_InterpolateGrid(const uint32_t* source, uint32_t* destination) {
  if (SYSWIN_UseMMX)
    SYSR_InterpolateGridSse2(source, destination);
  else
    SYSR_InterpolateGridPlain(source, destination);
}
