#include "export/scale.h"

#include <algorithm>
#include <cstring>

namespace {
// floor(a / b) for b > 0 and any a.
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Nearest: floor((i + 0.5) * src / area), which the integer form (2i + 1) * src / (2 area) is.
void NearestMap(int32_t src, int32_t area, std::vector<int32_t>* index) {
  index->resize((size_t)area);
  for (int32_t i = 0; i < area; i++) {
    int64_t at = ((2 * (int64_t)i + 1) * src) / (2 * (int64_t)area);
    (*index)[(size_t)i] = (int32_t)std::min<int64_t>(at, src - 1);
  }
}

// Bilinear: the sample point (i + 0.5) * src / area - 0.5 in 1/256, floored; split into the
// left index and the next one's weight, clamped to the edges.
void LinearMap(int32_t src, int32_t area, std::vector<int32_t>* index, std::vector<uint16_t>* weight) {
  index->resize((size_t)area);
  weight->resize((size_t)area);
  for (int32_t i = 0; i < area; i++) {
    int64_t u = FloorDiv((2 * (int64_t)i + 1) * src * 256 - 256 * (int64_t)area, 2 * (int64_t)area);
    int64_t at = u >> 8;
    int64_t w = u & 255;
    if (at < 0) {
      at = 0;
      w = 0;
    } else if (at >= src - 1) {
      at = src - 1;
      w = 0;
    }
    (*index)[(size_t)i] = (int32_t)at;
    (*weight)[(size_t)i] = (uint16_t)w;
  }
}

void ClearRow(uint32_t* row, int32_t from, int32_t to) {
  if (to > from) memset(row + from, 0, (size_t)(to - from) * 4);
}

void RunNearest(const EXPORT_Scaler* s, const uint32_t* src, int32_t srcPitch, uint32_t* dst,
                int32_t dstPitch) {
  const int32_t* cols = s->colIndex.data();
  for (int32_t y = 0; y < s->areaH; y++) {
    uint32_t* out = dst + (size_t)(s->areaY + y) * dstPitch;
    int32_t sy = s->rowIndex[(size_t)y];
    if (y > 0 && sy == s->rowIndex[(size_t)y - 1]) {
      memcpy(out, out - dstPitch, (size_t)s->dstW * 4);  // same source row: same output row
      continue;
    }
    const uint32_t* in = src + (size_t)sy * srcPitch;
    ClearRow(out, 0, s->areaX);
    uint32_t* o = out + s->areaX;
    for (int32_t x = 0; x < s->areaW; x++) o[x] = in[cols[x]] & 0xFFFFFFu;
    ClearRow(out, s->areaX + s->areaW, s->dstW);
  }
}

// One source row interpolated across: each channel value * 256 (exact, at most 65280).
void LinearRow(const EXPORT_Scaler* s, const uint32_t* in, uint16_t* out) {
  const int32_t last = s->srcW - 1;
  for (int32_t x = 0; x < s->areaW; x++) {
    int32_t i0 = s->colIndex[(size_t)x];
    int32_t i1 = std::min(i0 + 1, last);
    uint32_t w = s->colWeight[(size_t)x], v = 256 - w;
    uint32_t a = in[i0], b = in[i1];
    out[3 * x] = (uint16_t)((a & 0xFF) * v + (b & 0xFF) * w);
    out[3 * x + 1] = (uint16_t)(((a >> 8) & 0xFF) * v + ((b >> 8) & 0xFF) * w);
    out[3 * x + 2] = (uint16_t)(((a >> 16) & 0xFF) * v + ((b >> 16) & 0xFF) * w);
  }
}

void RunLinear(const EXPORT_Scaler* s, const uint32_t* src, int32_t srcPitch, uint32_t* dst,
               int32_t dstPitch) {
  const size_t rowValues = (size_t)s->areaW * 3;
  std::vector<uint16_t> rows(rowValues * 2);
  uint16_t* cached[2] = {rows.data(), rows.data() + rowValues};
  int32_t cachedRow[2] = {-1, -1};
  auto rowOf = [&](int32_t sy) -> const uint16_t* {
    for (int k = 0; k < 2; k++)
      if (cachedRow[k] == sy) return cached[k];
    // Replace the entry that is not the other row wanted now (rows only move down).
    int k = cachedRow[0] < cachedRow[1] ? 0 : 1;
    LinearRow(s, src + (size_t)sy * srcPitch, cached[k]);
    cachedRow[k] = sy;
    return cached[k];
  };
  const int32_t last = s->srcH - 1;
  for (int32_t y = 0; y < s->areaH; y++) {
    uint32_t* out = dst + (size_t)(s->areaY + y) * dstPitch;
    int32_t y0 = s->rowIndex[(size_t)y];
    int32_t y1 = std::min(y0 + 1, last);
    uint32_t w = s->rowWeight[(size_t)y], v = 256 - w;
    const uint16_t* r0 = rowOf(y0);
    const uint16_t* r1 = rowOf(y1);
    ClearRow(out, 0, s->areaX);
    uint32_t* o = out + s->areaX;
    for (int32_t x = 0; x < s->areaW; x++) {
      // round(sum / 65536) of the two weighted rows, per channel
      uint32_t b = (r0[3 * x] * v + r1[3 * x] * w + 32768) >> 16;
      uint32_t g = (r0[3 * x + 1] * v + r1[3 * x + 1] * w + 32768) >> 16;
      uint32_t r = (r0[3 * x + 2] * v + r1[3 * x + 2] * w + 32768) >> 16;
      o[x] = b | (g << 8) | (r << 16);
    }
    ClearRow(out, s->areaX + s->areaW, s->dstW);
  }
}
}  // namespace

bool EXPORT_ScalerSetup(EXPORT_Scaler* s, int32_t srcW, int32_t srcH, int32_t dstW, int32_t dstH,
                        int32_t areaX, int32_t areaY, int32_t areaW, int32_t areaH, bool bilinear) {
  if (srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0 || areaW <= 0 || areaH <= 0 || areaX < 0 ||
      areaY < 0 || areaX > dstW - areaW || areaY > dstH - areaH)
    return false;
  s->srcW = srcW;
  s->srcH = srcH;
  s->dstW = dstW;
  s->dstH = dstH;
  s->areaX = areaX;
  s->areaY = areaY;
  s->areaW = areaW;
  s->areaH = areaH;
  s->bilinear = bilinear;
  if (bilinear) {
    LinearMap(srcW, areaW, &s->colIndex, &s->colWeight);
    LinearMap(srcH, areaH, &s->rowIndex, &s->rowWeight);
  } else {
    NearestMap(srcW, areaW, &s->colIndex);
    NearestMap(srcH, areaH, &s->rowIndex);
    s->colWeight.clear();
    s->rowWeight.clear();
  }
  return true;
}

void EXPORT_ScalerRun(const EXPORT_Scaler* s, const uint32_t* src, int32_t srcPitch, uint32_t* dst,
                      int32_t dstPitch) {
  for (int32_t y = 0; y < s->areaY; y++) ClearRow(dst + (size_t)y * dstPitch, 0, s->dstW);
  if (s->bilinear)
    RunLinear(s, src, srcPitch, dst, dstPitch);
  else
    RunNearest(s, src, srcPitch, dst, dstPitch);
  for (int32_t y = s->areaY + s->areaH; y < s->dstH; y++) ClearRow(dst + (size_t)y * dstPitch, 0, s->dstW);
}
