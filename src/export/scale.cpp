#include "export/scale.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {
// floor(a / b) for b > 0 and any a.
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Nearest: floor((i + 0.5) * src / area), which the integer form (2i + 1) * src / (2 area) is,
// for the count area positions from first on (the part of the area that lies in the picture).
void NearestMap(int32_t src, int32_t area, int32_t first, int32_t count, std::vector<int32_t>* index) {
  index->resize((size_t)count);
  for (int32_t k = 0; k < count; k++) {
    const int64_t i = first + k;
    int64_t at = ((2 * i + 1) * src) / (2 * (int64_t)area);
    (*index)[(size_t)k] = (int32_t)std::min<int64_t>(at, src - 1);
  }
}

// Bilinear: the sample point (i + 0.5) * src / area - 0.5 in 1/256, floored; split into the
// left index and the next one's weight, clamped to the edges; positions first .. first + count.
void LinearMap(int32_t src, int32_t area, int32_t first, int32_t count, std::vector<int32_t>* index,
               std::vector<uint16_t>* weight) {
  index->resize((size_t)count);
  weight->resize((size_t)count);
  for (int32_t k = 0; k < count; k++) {
    const int64_t i = first + k;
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
    (*index)[(size_t)k] = (int32_t)at;
    (*weight)[(size_t)k] = (uint16_t)w;
  }
}

void ClearRow(uint32_t* row, int32_t from, int32_t to) {
  if (to > from) memset(row + from, 0, (size_t)(to - from) * 4);
}

void RunNearest(const EXPORT_Scaler* s, const uint32_t* src, int32_t srcPitch, uint32_t* dst,
                int32_t dstPitch) {
  const int32_t* cols = s->colIndex.data();
  const int32_t areaW = s->areaW;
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
    for (int32_t x = 0; x < areaW; x++) o[x] = in[cols[x]] & 0xFFFFFFu;
    ClearRow(out, s->areaX + s->areaW, s->dstW);
  }
}

// One source row interpolated across: each channel value * 256 (exact, at most 65280).
void LinearRow(const EXPORT_Scaler* s, const uint32_t* in, uint16_t* out) {
  const int32_t last = s->srcW - 1, areaW = s->areaW;
  const int32_t* index = s->colIndex.data();
  const uint16_t* weight = s->colWeight.data();
  for (int32_t x = 0; x < areaW; x++) {
    int32_t i0 = index[x];
    int32_t i1 = std::min(i0 + 1, last);
    uint32_t w = weight[x], v = 256 - w;
    uint32_t a = in[i0], b = in[i1];
    out[3 * x] = (uint16_t)((a & 0xFF) * v + (b & 0xFF) * w);
    out[3 * x + 1] = (uint16_t)(((a >> 8) & 0xFF) * v + ((b >> 8) & 0xFF) * w);
    out[3 * x + 2] = (uint16_t)(((a >> 16) & 0xFF) * v + ((b >> 16) & 0xFF) * w);
  }
}

void RunLinear(const EXPORT_Scaler* s, const uint32_t* src, int32_t srcPitch, uint32_t* dst,
               int32_t dstPitch) {
  const size_t rowValues = (size_t)s->areaW * 3;
  // Two interpolated rows, kept by each thread from one frame to the next (the scaler itself
  // is shared read-only by the export's workers).
  thread_local std::vector<uint16_t> rows;
  if (rows.size() < rowValues * 2) rows.resize(rowValues * 2);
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
    const int32_t areaW = s->areaW;
    for (int32_t x = 0; x < areaW; x++) {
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
  const int64_t right = (int64_t)areaX + areaW, bottom = (int64_t)areaY + areaH;
  if (srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0 || areaW <= 0 || areaH <= 0 ||
      right - dstW > INT32_MAX / 2 || bottom - dstH > INT32_MAX / 2 || areaX < -(INT32_MAX / 2) ||
      areaY < -(INT32_MAX / 2))
    return false;
  // An area that reaches past the picture (a window swelling over its old place) is cut to the
  // picture: the tables cover its visible part, sampled as the whole area samples it.
  const int32_t x0 = (int32_t)std::clamp<int64_t>(areaX, 0, dstW);
  const int32_t x1 = (int32_t)std::clamp<int64_t>(right, x0, dstW);
  const int32_t y0 = (int32_t)std::clamp<int64_t>(areaY, 0, dstH);
  const int32_t y1 = (int32_t)std::clamp<int64_t>(bottom, y0, dstH);
  s->srcW = srcW;
  s->srcH = srcH;
  s->dstW = dstW;
  s->dstH = dstH;
  s->areaX = x0;
  s->areaY = y0;
  s->areaW = x1 - x0;
  s->areaH = y1 - y0;
  s->bilinear = bilinear;
  s->cut = x0 != areaX || y0 != areaY || x1 != right || y1 != bottom;
  if (bilinear) {
    LinearMap(srcW, areaW, x0 - areaX, s->areaW, &s->colIndex, &s->colWeight);
    LinearMap(srcH, areaH, y0 - areaY, s->areaH, &s->rowIndex, &s->rowWeight);
  } else {
    NearestMap(srcW, areaW, x0 - areaX, s->areaW, &s->colIndex);
    NearestMap(srcH, areaH, y0 - areaY, s->areaH, &s->rowIndex);
    s->colWeight.clear();
    s->rowWeight.clear();
    s->colFull.resize((size_t)dstW);
    s->rowFull.resize((size_t)dstH);
    for (int32_t x = 0; x < dstW; x++)
      s->colFull[(size_t)x] = (x >= x0 && x < x1) ? s->colIndex[(size_t)(x - x0)] : srcW;
    for (int32_t y = 0; y < dstH; y++)
      s->rowFull[(size_t)y] = (y >= y0 && y < y1) ? s->rowIndex[(size_t)(y - y0)] : srcH;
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

namespace {
// BT.709 limited range in 1/65536: Y from R, G, B (scaled by 219/255), and U, V (by 224/255).
struct YuvCoefficients {
  int32_t yr, yg, yb, ur, ug, ub, vr, vg, vb;
};
YuvCoefficients MakeCoefficients() {
  const double kr = 0.2126, kb = 0.0722, kg = 1.0 - kr - kb;
  const double ys = 219.0 / 255.0 * 65536.0, cs = 224.0 / 255.0 * 65536.0;
  YuvCoefficients c;
  c.yr = (int32_t)std::lround(kr * ys);
  c.yg = (int32_t)std::lround(kg * ys);
  c.yb = (int32_t)std::lround(kb * ys);
  // U = (B - Y) / (2 (1 - kb)), V = (R - Y) / (2 (1 - kr)), with Y the unscaled luma
  c.ur = (int32_t)std::lround(-kr / (2 * (1 - kb)) * cs);
  c.ug = (int32_t)std::lround(-kg / (2 * (1 - kb)) * cs);
  c.ub = (int32_t)std::lround(0.5 * cs);
  c.vr = (int32_t)std::lround(0.5 * cs);
  c.vg = (int32_t)std::lround(-kg / (2 * (1 - kr)) * cs);
  c.vb = (int32_t)std::lround(-kb / (2 * (1 - kr)) * cs);
  return c;
}
const YuvCoefficients kYuv = MakeCoefficients();

// The loops below keep the coefficients and sizes in locals: their byte stores may alias
// anything, so fields read through pointers would be loaded again on every pixel.
inline uint8_t Luma(const YuvCoefficients& k, uint32_t p) {
  int32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  return (uint8_t)((k.yr * r + k.yg * g + k.yb * b + (16 << 16) + 32768) >> 16);
}
}  // namespace

void EXPORT_ConvertYuv420(const uint32_t* src, int32_t pitch, int32_t width, int32_t height,
                          uint8_t* y, int32_t yPitch, uint8_t* u, int32_t uPitch, uint8_t* v,
                          int32_t vPitch) {
  const YuvCoefficients k = kYuv;
  for (int32_t row = 0; row + 1 < height; row += 2) {
    const uint32_t* s0 = src + (size_t)row * pitch;
    const uint32_t* s1 = s0 + pitch;
    uint8_t* y0 = y + (size_t)row * yPitch;
    uint8_t* y1 = y0 + yPitch;
    uint8_t* uo = u + (size_t)(row / 2) * uPitch;
    uint8_t* vo = v + (size_t)(row / 2) * vPitch;
    for (int32_t x = 0; x < width; x++) {
      y0[x] = Luma(k, s0[x]);
      y1[x] = Luma(k, s1[x]);
    }
    for (int32_t x = 0; x + 1 < width; x += 2) {
      uint32_t a = s0[x], b = s0[x + 1], c = s1[x], d = s1[x + 1];
      // sums of four: the mean is sum / 4, folded into the final shift
      int32_t r = (int32_t)(((a >> 16) & 0xFF) + ((b >> 16) & 0xFF) + ((c >> 16) & 0xFF) + ((d >> 16) & 0xFF));
      int32_t g = (int32_t)(((a >> 8) & 0xFF) + ((b >> 8) & 0xFF) + ((c >> 8) & 0xFF) + ((d >> 8) & 0xFF));
      int32_t bl = (int32_t)((a & 0xFF) + (b & 0xFF) + (c & 0xFF) + (d & 0xFF));
      uo[x / 2] = (uint8_t)((k.ur * r + k.ug * g + k.ub * bl + (128 << 18) + (1 << 17)) >> 18);
      vo[x / 2] = (uint8_t)((k.vr * r + k.vg * g + k.vb * bl + (128 << 18) + (1 << 17)) >> 18);
    }
  }
}

namespace {
inline int32_t ChromaU(const YuvCoefficients& k, uint32_t p) {
  return k.ur * (int32_t)((p >> 16) & 0xFF) + k.ug * (int32_t)((p >> 8) & 0xFF) + k.ub * (int32_t)(p & 0xFF);
}
inline int32_t ChromaV(const YuvCoefficients& k, uint32_t p) {
  return k.vr * (int32_t)((p >> 16) & 0xFF) + k.vg * (int32_t)((p >> 8) & 0xFF) + k.vb * (int32_t)(p & 0xFF);
}

// Nearest into YUV: the view's pixels converted once into planes one column and one row wider
// (the extra ones black, where the bars map), then gathered. A chroma sample is the rounded
// sum of its four pixels' linear parts, which is what converting the scaled picture gives.
// Nearest at an even whole factor f with the area on even coordinates (1280 x 960 is f = 4):
// every source pixel covers f x f luma and (f/2) x (f/2) whole chroma samples, so each value is
// worked out once and repeated. The same values as the general path (a chroma sample of four
// equal pixels is their linear part times four, rounded).
bool NearestYuvWhole(const EXPORT_Scaler* s, const uint32_t* src, int32_t srcPitch, uint8_t* const planes[3],
                     const int32_t pitches[3]) {
  const int32_t sw = s->srcW, sh = s->srcH, dw = s->dstW, dh = s->dstH;
  const int32_t f = s->areaW / sw;
  if (s->cut || f < 2 || (f & 1) || s->areaW != f * sw || s->areaH != f * sh || (s->areaX & 1) || (s->areaY & 1)) return false;
  const YuvCoefficients k = kYuv;
  const int32_t bias = (128 << 18) + (1 << 17), half = f / 2;
  const int32_t ax = s->areaX, ay = s->areaY, cax = ax / 2, cay = ay / 2, cw = dw / 2;
  for (int32_t y = 0; y < ay; y++) memset(planes[0] + (size_t)y * pitches[0], 16, (size_t)dw);
  for (int32_t y = ay + s->areaH; y < dh; y++) memset(planes[0] + (size_t)y * pitches[0], 16, (size_t)dw);
  for (int p = 1; p < 3; p++) {
    for (int32_t y = 0; y < cay; y++) memset(planes[p] + (size_t)y * pitches[p], 128, (size_t)cw);
    for (int32_t y = cay + s->areaH / 2; y < dh / 2; y++) memset(planes[p] + (size_t)y * pitches[p], 128, (size_t)cw);
  }
  for (int32_t sy = 0; sy < sh; sy++) {
    const uint32_t* in = src + (size_t)sy * srcPitch;
    uint8_t* yrow = planes[0] + (size_t)(ay + sy * f) * pitches[0];
    uint8_t* urow = planes[1] + (size_t)(cay + sy * half) * pitches[1];
    uint8_t* vrow = planes[2] + (size_t)(cay + sy * half) * pitches[2];
    memset(yrow, 16, (size_t)ax);
    memset(yrow + ax + s->areaW, 16, (size_t)(dw - ax - s->areaW));
    memset(urow, 128, (size_t)cax);
    memset(urow + cax + s->areaW / 2, 128, (size_t)(cw - cax - s->areaW / 2));
    memset(vrow, 128, (size_t)cax);
    memset(vrow + cax + s->areaW / 2, 128, (size_t)(cw - cax - s->areaW / 2));
    uint8_t* yo = yrow + ax;
    uint8_t* uo = urow + cax;
    uint8_t* vo = vrow + cax;
    for (int32_t sx = 0; sx < sw; sx++) {
      uint32_t p = in[sx];
      uint8_t l = Luma(k, p);
      uint8_t u = (uint8_t)((4 * ChromaU(k, p) + bias) >> 18);
      uint8_t v = (uint8_t)((4 * ChromaV(k, p) + bias) >> 18);
      if (f == 4) {  // fixed-size stores: a loop of variable length becomes a memset call
        uint32_t ll = 0x01010101u * l;
        uint16_t uu = (uint16_t)(0x0101u * u), vv = (uint16_t)(0x0101u * v);
        memcpy(yo + sx * 4, &ll, 4);
        memcpy(uo + sx * 2, &uu, 2);
        memcpy(vo + sx * 2, &vv, 2);
        continue;
      }
      for (int32_t i = 0; i < f; i++) yo[sx * f + i] = l;
      for (int32_t i = 0; i < half; i++) {
        uo[sx * half + i] = u;
        vo[sx * half + i] = v;
      }
    }
    for (int32_t i = 1; i < f; i++) memcpy(yrow + (size_t)i * pitches[0], yrow, (size_t)dw);
    for (int32_t i = 1; i < half; i++) {
      memcpy(urow + (size_t)i * pitches[1], urow, (size_t)cw);
      memcpy(vrow + (size_t)i * pitches[2], vrow, (size_t)cw);
    }
  }
  return true;
}

void NearestYuv(const EXPORT_Scaler* s, const uint32_t* src, int32_t srcPitch, uint8_t* const planes[3],
                const int32_t pitches[3], std::vector<uint32_t>* scratch) {
  if (NearestYuvWhole(s, src, srcPitch, planes, pitches)) return;
  const YuvCoefficients k = kYuv;
  const int32_t sw = s->srcW, sh = s->srcH, dw = s->dstW, dh = s->dstH;
  const int32_t pw = sw + 1, ph = sh + 1;
  const size_t count = (size_t)pw * ph;
  // scratch: luma bytes (packed 4 a word), then U and V linear parts
  scratch->resize((count + 3) / 4 + 2 * count);
  uint8_t* ys = (uint8_t*)scratch->data();
  int32_t* us = (int32_t*)(scratch->data() + (count + 3) / 4);
  int32_t* vs = us + count;
  for (int32_t y = 0; y < ph; y++)
    for (int32_t x = 0; x < pw; x++) {
      uint32_t p = (y < sh && x < sw) ? src[(size_t)y * srcPitch + x] : 0;
      size_t i = (size_t)y * pw + x;
      ys[i] = Luma(k, p);
      us[i] = ChromaU(k, p);
      vs[i] = ChromaV(k, p);
    }
  // The full-width maps of the setup: a bar column or row points at the black column or row.
  const int32_t* cols = s->colFull.data();
  const int32_t* rows = s->rowFull.data();

  uint8_t* yp = planes[0];
  const int32_t yPitch = pitches[0];
  for (int32_t y = 0; y < dh; y++) {
    uint8_t* out = yp + (size_t)y * yPitch;
    if (y > 0 && rows[y] == rows[y - 1]) {
      memcpy(out, out - yPitch, (size_t)dw);
      continue;
    }
    const uint8_t* in = ys + (size_t)rows[y] * pw;
    for (int32_t x = 0; x < dw; x++) out[x] = in[cols[x]];
  }
  const int32_t cw = dw / 2, chh = dh / 2;
  const int32_t bias = (128 << 18) + (1 << 17);
  const int32_t uPitch = pitches[1], vPitch = pitches[2];
  for (int32_t cy = 0; cy < chh; cy++) {
    uint8_t* uo = planes[1] + (size_t)cy * uPitch;
    uint8_t* vo = planes[2] + (size_t)cy * vPitch;
    int32_t r0 = rows[2 * cy], r1 = rows[2 * cy + 1];
    if (cy > 0 && r0 == rows[2 * cy - 2] && r1 == rows[2 * cy - 1]) {
      memcpy(uo, uo - uPitch, (size_t)cw);
      memcpy(vo, vo - vPitch, (size_t)cw);
      continue;
    }
    const int32_t* u0 = us + (size_t)r0 * pw;
    const int32_t* u1 = us + (size_t)r1 * pw;
    const int32_t* v0 = vs + (size_t)r0 * pw;
    const int32_t* v1 = vs + (size_t)r1 * pw;
    for (int32_t cx = 0; cx < cw; cx++) {
      int32_t c0 = cols[2 * cx], c1 = cols[2 * cx + 1];
      uo[cx] = (uint8_t)((u0[c0] + u0[c1] + u1[c0] + u1[c1] + bias) >> 18);
      vo[cx] = (uint8_t)((v0[c0] + v0[c1] + v1[c0] + v1[c1] + bias) >> 18);
    }
  }
}
}  // namespace

void EXPORT_ScalerRunYuv420(const EXPORT_Scaler* s, const uint32_t* src, int32_t srcPitch,
                            uint8_t* const planes[3], const int32_t pitches[3],
                            std::vector<uint32_t>* scratch) {
  if (!s->bilinear) {
    NearestYuv(s, src, srcPitch, planes, pitches, scratch);
    return;
  }
  scratch->resize((size_t)s->dstW * s->dstH);
  EXPORT_ScalerRun(s, src, srcPitch, scratch->data(), s->dstW);
  EXPORT_ConvertYuv420(scratch->data(), s->dstW, s->dstW, s->dstH, planes[0], pitches[0], planes[1], pitches[1],
                       planes[2], pitches[2]);
}
