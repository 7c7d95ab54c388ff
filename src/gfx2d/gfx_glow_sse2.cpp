// SSE2 forms of the glows. A row's passes are a chain from pixel to pixel, but rows are
// independent: a block of rows is transposed so that one register holds one column of 16 rows
// (8-bit) or 4 rows (32-bit), both passes run over the columns with saturating byte operations,
// and the block is transposed back. The byte operations are exactly the plain form's:
// max(0, v - c) is a saturating subtraction, min(255, v + k) a saturating addition.
#include "gfx2d/gfx_simd.h"

#if GFX_HAVE_SSE2
#include <emmintrin.h>

namespace {

const int32_t kMaxWidth = 1024;  // columns the stack block holds; wider rows take the plain form

inline __m128i Load(const void* p) { return _mm_loadu_si128((const __m128i*)p); }
inline void Store(void* p, __m128i v) { _mm_storeu_si128((__m128i*)p, v); }

// Byte c of register r becomes byte r of register c. Each stage rotates the 8-bit index
// (register, byte) left by one bit; four stages swap its halves.
inline void Transpose(__m128i (&r)[16]) {
  for (int stage = 0; stage < 4; stage++) {
    __m128i t[16];
    for (int i = 0; i < 8; i++) {
      t[2 * i] = _mm_unpacklo_epi8(r[i], r[i + 8]);
      t[2 * i + 1] = _mm_unpackhi_epi8(r[i], r[i + 8]);
    }
    for (int i = 0; i < 16; i++) r[i] = t[i];
  }
}

// The same for four registers of four 32-bit pixels.
inline void Transpose(__m128i (&r)[4]) {
  for (int stage = 0; stage < 2; stage++) {
    const __m128i t0 = _mm_unpacklo_epi32(r[0], r[2]), t1 = _mm_unpackhi_epi32(r[0], r[2]);
    const __m128i t2 = _mm_unpacklo_epi32(r[1], r[3]), t3 = _mm_unpackhi_epi32(r[1], r[3]);
    r[0] = t0;
    r[1] = t1;
    r[2] = t2;
    r[3] = t3;
  }
}

// One step of a pass on a column register. Bright: v = max(v - cut, 0), v = max(v, carry),
// carry = max(0, v - c) with the kept lanes cleared; dark: v = min(v, carry),
// carry = min(255, v + k) with the kept lanes set. A cleared bright carry and a set dark carry
// leave a lane as it is (the fourth byte of 32-bit pixels).
struct Bright {
  __m128i c, cut, clear;
  bool useCut;
  __m128i Start(bool) const { return _mm_setzero_si128(); }
  __m128i Step(__m128i v, __m128i& carry) const {
    if (useCut) v = _mm_subs_epu8(v, cut);
    v = _mm_max_epu8(v, carry);
    carry = _mm_and_si128(_mm_subs_epu8(v, c), clear);
    return v;
  }
};

struct Dark {
  __m128i k, keep;
  bool rampRight;  // the 8-bit glow's right-to-left pass starts with carry 0
  __m128i Start(bool backwards) const {
    return backwards && rampRight ? _mm_setzero_si128() : _mm_set1_epi8(-1);
  }
  __m128i Step(__m128i v, __m128i& carry) const {
    v = _mm_min_epu8(v, carry);
    carry = _mm_or_si128(_mm_adds_epu8(v, k), keep);
    return v;
  }
};

// A block of rows (16 of bytes or 4 of pixels; rows past `rows` read as 0 and are not stored):
// the left-to-right pass runs on the columns as they come out of the transposition, the
// right-to-left pass on the way back, so each column is stored and loaded only once between.
template <typename Pixel, int N, typename Op>
void GlowBlock(Pixel* base, int32_t width, int32_t rows, const Op& op, __m128i* cols) {
  const __m128i zero = _mm_setzero_si128();
  __m128i carry = op.Start(false);
  int32_t x = 0;
  for (; x + N <= width; x += N) {
    __m128i r[N];
    for (int i = 0; i < N; i++) r[i] = i < rows ? Load(base + (int64_t)i * width + x) : zero;
    Transpose(r);
    for (int i = 0; i < N; i++) cols[x + i] = op.Step(r[i], carry);
  }
  for (; x < width; x++) {
    alignas(16) Pixel column[N] = {};
    for (int i = 0; i < rows; i++) column[i] = base[(int64_t)i * width + x];
    cols[x] = op.Step(_mm_load_si128((const __m128i*)column), carry);
  }
  carry = op.Start(true);
  const int32_t whole = width - width % N;
  for (x = width - 1; x >= whole; x--) {
    alignas(16) Pixel column[N];
    _mm_store_si128((__m128i*)column, op.Step(cols[x], carry));
    for (int i = 0; i < rows; i++) base[(int64_t)i * width + x] = column[i];
  }
  for (x = whole - N; x >= 0; x -= N) {
    __m128i r[N];
    for (int i = N - 1; i >= 0; i--) r[i] = op.Step(cols[x + i], carry);
    Transpose(r);
    for (int i = 0; i < rows; i++) Store(base + (int64_t)i * width + x, r[i]);
  }
}

}  // namespace

void GFX_Glow8Sse2(uint8_t* buffer, int32_t width, int32_t y0, int32_t y1, int32_t c, int32_t cut) {
  if (width < 16 || width > kMaxWidth || c == 0) {
    GFX_Glow8Plain(buffer, width, y0, y1, c, cut);
    return;
  }
  alignas(16) __m128i cols[kMaxWidth];
  const __m128i cv = _mm_set1_epi8((char)(c > 0 ? c : -c));
  const Bright bright{cv, _mm_set1_epi8((char)cut), _mm_set1_epi8(-1), cut != 0};
  const Dark dark{cv, _mm_setzero_si128(), true};
  for (int32_t y = y0; y <= y1; y += 16) {
    const int32_t rows = y1 - y + 1 < 16 ? y1 - y + 1 : 16;
    uint8_t* base = buffer + (int64_t)y * width;
    if (c > 0)
      GlowBlock<uint8_t, 16>(base, width, rows, bright, cols);
    else
      GlowBlock<uint8_t, 16>(base, width, rows, dark, cols);
  }
}

void GFX_Glow32Sse2(uint32_t* buffer, int32_t width, int32_t y0, int32_t y1, int32_t c) {
  if (width < 4 || width > kMaxWidth || c == 0) {
    GFX_Glow32Plain(buffer, width, y0, y1, c);
    return;
  }
  alignas(16) __m128i cols[kMaxWidth];
  const __m128i step = _mm_set1_epi32((int)(0x010101u * (uint32_t)(c > 0 ? c : -c)));
  // Bright carries keep the fourth byte at 0 and dark carries at 255: it comes through unchanged.
  const Bright bright{step, step, _mm_set1_epi32(0x00FFFFFF), false};
  const Dark dark{step, _mm_set1_epi32((int)0xFF000000u), false};
  for (int32_t y = y0; y <= y1; y += 4) {
    const int32_t rows = y1 - y + 1 < 4 ? y1 - y + 1 : 4;
    uint32_t* base = buffer + (int64_t)y * width;
    if (c > 0)
      GlowBlock<uint32_t, 4>(base, width, rows, bright, cols);
    else
      GlowBlock<uint32_t, 4>(base, width, rows, dark, cols);
  }
}

#endif  // GFX_HAVE_SSE2
