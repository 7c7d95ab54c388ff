// The plasma module: sine table, blob picture, drifting blobs, ripples and the mirror tables
// through which SCENA and LOGOINI displace and refract their pictures.
#include "parts/water.h"

#include "base/memory.h"
#include "base/rand.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "video/view.h"

WATER_State WATER;
// Live mode puts this back as loading left it when it jumps.
const bool kWaterKept = MEM_KeepState(&WATER);

namespace {
// Fixed show format of the loops below.
const int32_t kStride = 320;
const int32_t kLastRow = 219;
const int32_t kLastColumn = 318;

inline int32_t Clamp3(int32_t v) { return v < -3 ? -3 : (v > 3 ? 3 : v); }
}  // namespace

void WATER_MakeSine(float amplitude) {
  if (!std::isfinite(amplitude)) amplitude = 0.0f;
  for (int32_t i = 0; i < 256; i++) {
    const double a = i * 6.283 / 256;
    WATER.Sin[i] = (int32_t)(std::sin(a) * amplitude) + 128;
    WATER.Cos[i] = (int32_t)(amplitude * std::cos(a)) + 128;
  }
}

// The blob's profile along one axis: half a period of the sine over 256 pixels, the odd
// pixels halfway between their neighbours (a profile held over pixel pairs steps the heights
// in twos, and the displaced picture shows that as a screen-door weave).
int32_t BlobProfile(int32_t i) {
  const int32_t a = WATER.Sin[i >> 1] - 128;
  return i & 1 ? (a + WATER.Sin[(i >> 1) + 1] - 128) / 2 : a;
}

void WATER_MakeBlob() {
  for (int32_t r = 0; r < 256; r++) {
    const int32_t sr = BlobProfile(r);
    uint8_t* row = WATER.Blob + r * 256;
    for (int32_t c = 0; c < 256; c++) {
      const int32_t p = BlobProfile(c) * sr;
      row[c] = (uint8_t)((p < 0 ? -p : p) >> 8);
    }
  }
}

void WATER_MoveBlobs() {
  for (WATER_BlobState& b : WATER.Blobs) {
    b.vx = Clamp3(b.vx + RAND_Next() % 3 - 1);
    b.vy = Clamp3(b.vy + RAND_Next() % 3 - 1);
    b.x += b.vx;
    b.y += b.vy;
  }
}

void WATER_ResetBlobs() { std::memset(WATER.Blobs, 0, sizeof(WATER.Blobs)); }

void WATER_DrawBlobs(uint8_t* height) {
  if (!height) return;
  uint8_t* window = height + 6400;  // rows 20 .. 219, 65,536 bytes reach into row 224
  // The blobs are summed in full, then folded into a byte: a sum past 255 turns back down
  // instead of wrapping to 0, so the heights (and the picture displaced by them) stay
  // continuous where blobs pile up, with no seam or contour of a jump.
  static uint16_t sum[65536];
  std::memset(sum, 0, sizeof sum);
  for (const WATER_BlobState& b : WATER.Blobs) {
    // The 16-bit window wraps a blob that leaves the bottom back to the top.
    const uint32_t base = (uint32_t)b.y * 320u + (uint32_t)b.x;
    for (int32_t r = 0; r < 256; r++) {
      const uint8_t* src = WATER.Blob + r * 256;
      const uint32_t rowBase = base + (uint32_t)r * 320u;
      for (int32_t c = 0; c < 256; c++) sum[(rowBase + (uint32_t)c) & 0xFFFFu] += src[c];
    }
  }
  std::memset(window, 0, 64000);
  for (uint32_t i = 0; i < 65536u; i++) {
    // Bytes past the window's 64,000 (rows 220 .. 224) are only written where a blob lands.
    if (i >= 64000u && !sum[i]) continue;
    const uint32_t v = sum[i] & 511u;
    window[i] = (uint8_t)(v > 255u ? 511u - v : v);
  }
}

void WATER_Displace(uint32_t* dst, const uint8_t* height, const uint32_t* src) {
  if (!dst || !height || !src) return;
  const int32_t* col = WATER.ColTab - WATER_TabLow;
  const int32_t* row = WATER.RowTab - WATER_TabLow;
  for (int32_t j = 1; j <= kLastRow; j++) {
    const int32_t line = j * kStride;
    for (int32_t k = 1; k <= kLastColumn; k++) {
      const int32_t i = line + k;
      dst[i] = src[col[height[i + 160] + k] + row[j + height[i]]];
    }
  }
}

void WATER_Refract(uint32_t* dst, const uint8_t* height, const uint32_t* src) {
  if (!dst || !height || !src) return;
  const int32_t* col = WATER.ColTab - WATER_TabLow;
  const int32_t* row = WATER.RowTab - WATER_TabLow;
  for (int32_t j = 1; j <= kLastRow; j++) {
    const int32_t line = j * kStride;
    for (int32_t k = 1; k <= kLastColumn; k++) {
      const int32_t i = line + k;
      const int32_t dx = (int32_t)height[i - 1] - (int32_t)height[i + 1];
      const int32_t dy = (int32_t)height[i - kStride] - (int32_t)height[i + kStride];
      dst[i] = src[col[dx + k] + row[j + dy]];
    }
  }
}

void WATER_Rings(uint8_t* buffer, int32_t cx, int32_t cy, int32_t phase) {
  if (!buffer) return;
  uint8_t* p = buffer;
  for (int32_t y = 0; y < GBL_Height; y++) {
    const int32_t dy = cy - y;
    uint16_t q = (uint16_t)((uint32_t)dy * (uint32_t)dy);
    int32_t d = -cx;
    for (int32_t x = 0; x < GBL_Width; x++) {
      const int32_t index = ((((d + (int32_t)q + 1) >> 4) - phase) & 255);
      *p++ = (uint8_t)((uint8_t)WATER.Sin[index] >> 1);
      d++;
      q = (uint16_t)(q + d);
    }
  }
}

void WATER_MakeMirror(int32_t top, int32_t bottom) {
  const int32_t w = GBL_Width;
  // Rows outside the view would send the samplers outside their source.
  if (bottom > GBL_Height) bottom = GBL_Height;
  if (bottom < 0) bottom = 0;
  if (top > bottom) top = bottom;
  if (top < 0) top = 0;
  for (int32_t i = WATER_TabLow; i <= WATER_TabHigh; i++) {
    int32_t c;
    if (i < 0)
      c = -i;
    else if (i < w)
      c = i;
    else
      c = 2 * w - i - 1;
    // Indices past twice the width cannot come from a height byte; they are kept inside the
    // row all the same.
    if (c < 0) c = 0;
    if (c > w - 1) c = w > 0 ? w - 1 : 0;
    WATER.ColTab[i - WATER_TabLow] = c;

    // Past the bottom the rows mirror back up, and bounce again off the top, so a sampler
    // pushed by a full height byte still reads a row of the picture, never the band above.
    int32_t r;
    const int32_t span = bottom - top;
    if (i < top || span <= 0) {
      r = top * w;
    } else if (i < bottom) {
      r = i * w;
    } else {
      const int32_t k = (i - top) % (2 * span);
      r = w * (k < span ? top + k : top + 2 * span - 1 - k);
    }
    if (r < 0) r = 0;
    WATER.RowTab[i - WATER_TabLow] = r;
  }
}

void WATER_Reset() { std::memset(&WATER, 0, sizeof(WATER)); }
