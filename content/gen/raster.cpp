/*
 * Computes the pixels behind the pictures: colour ramps, seeded noise, soft-edged polygons, blurs,
 * and the step from float pictures to 8-bit indices with 256-entry palettes. Fills go through one
 * coverage test that combines an inside check with the distance to the nearest edge. Noise is a
 * pure function of position and seed, so no generator state is carried between calls and the
 * drawing order cannot change it. Float pictures are drawn and blurred first; quantizing comes
 * last, because it picks its palette from the finished pixels.
 */
#include "raster.h"

#include <algorithm>

namespace art {

Rgb Spectrum(float hue) {
  static const Rgb stops[] = {Hex(0xFF3030), Hex(0xFFB020), Hex(0xF0F040), Hex(0x40E060),
                              Hex(0x30D0F0), Hex(0x3060FF), Hex(0x9040FF), Hex(0xFF3030)};
  // Keeps only the fraction, so -0.25 and 0.75 give the same colour; the last stop repeats the
  // first to hide the seam.
  hue -= std::floor(hue);
  float p = hue * 7.0f;
  int i = (int)p;
  return Mix(stops[i], stops[i + 1], p - (float)i);
}

Rgb Ramp(const std::vector<Rgb>& stops, float t) {
  t = Clamp01(t) * (float)(stops.size() - 1);
  int i = (int)t;
  // At t = 1 the index lands on the last stop, which has no successor to mix with.
  if (i >= (int)stops.size() - 1) return stops.back();
  return Mix(stops[i], stops[i + 1], t - (float)i);
}

float Hash2(int x, int y, uint32_t seed) {
  uint32_t h = (uint32_t)x * 0x8DA6B343u ^ (uint32_t)y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
  h ^= h >> 13;
  h *= 0x85EBCA6Bu;
  h ^= h >> 16;
  h *= 0xC2B2AE35u;
  h ^= h >> 15;
  // Keeps the top 24 bits, which a float holds exactly, so the result can reach 0 but stays below
  // 1.
  return (float)(h >> 8) * (1.0f / 16777216.0f);
}

float ValueNoise(float x, float y, uint32_t seed, int period) {
  int x0 = (int)std::floor(x), y0 = (int)std::floor(y);
  float fx = x - (float)x0, fy = y - (float)y0;
  auto lattice = [&](int i, int j) {
    if (period > 0) {
      // The second modulo brings negative cells into range: with period 8, -1 becomes 7.
      i = ((i % period) + period) % period;
      j = ((j % period) + period) % period;
    }
    return Hash2(i, j, seed);
  };
  // Smoothstep weights have zero slope at the lattice points, which hides the grid lines that
  // linear blending would show.
  float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  float a = lattice(x0, y0), b = lattice(x0 + 1, y0);
  float c = lattice(x0, y0 + 1), d = lattice(x0 + 1, y0 + 1);
  return a + (b - a) * sx + (c - a) * sy + (a - b - c + d) * sx * sy;
}

// Sums octaves of doubled frequency and divides by the total amplitude, so the result stays in the
// range of one layer. At least one octave is needed, or that total is 0.
float Fbm(float x, float y, uint32_t seed, int octaves, int period, float gain) {
  float sum = 0, amp = 1, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * ValueNoise(x, y, seed + (uint32_t)o * 101u, period);
    norm += amp;
    amp *= gain;
    x *= 2;
    y *= 2;
    // The period doubles along with the coordinates, so each octave still repeats over the same
    // span of the caller's x and y.
    if (period > 0) period *= 2;
  }
  return sum / norm;
}

Cell Voronoi(float x, float y, int cells, uint32_t seed) {
  int cx = (int)std::floor(x), cy = (int)std::floor(y);
  Cell best{1e9f, 1e9f, 0, 0, 0};
  for (int j = -1; j <= 1; ++j)
    for (int i = -1; i <= 1; ++i) {
      int gx = cx + i, gy = cy + j;
      // Wrapped cell numbers feed the hash while the position below uses the unwrapped ones, so
      // the pattern repeats every "cells" units and distances stay continuous across the seam.
      int wx = ((gx % cells) + cells) % cells, wy = ((gy % cells) + cells) % cells;
      float px = (float)gx + 0.15f + 0.7f * Hash2(wx, wy, seed);
      float py = (float)gy + 0.15f + 0.7f * Hash2(wx, wy, seed + 7u);
      float d = std::sqrt((px - x) * (px - x) + (py - y) * (py - y));
      if (d < best.f1) {
        // The former nearest point becomes the second nearest, so f2 - f1 shrinks to 0 on the
        // border between two cells.
        best.f2 = best.f1;
        best.f1 = d;
        best.id = (uint32_t)(wy * cells + wx) * 2654435761u ^ seed;
        best.cx = px;
        best.cy = py;
      } else if (d < best.f2) {
        best.f2 = d;
      }
    }
  return best;
}

float SegmentDistance(Pt a, Pt b, float px, float py) {
  float dx = b.x - a.x, dy = b.y - a.y;
  float len2 = dx * dx + dy * dy;
  // A segment of zero length is treated as the point a, which avoids dividing by zero.
  float t = len2 > 0 ? ((px - a.x) * dx + (py - a.y) * dy) / len2 : 0;
  t = Clamp01(t);
  float ex = a.x + t * dx - px, ey = a.y + t * dy - py;
  return std::sqrt(ex * ex + ey * ey);
}

float PolygonCoverage(const std::vector<Pt>& poly, float px, float py, float soft) {
  bool inside = false;
  float d = 1e9f;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Pt& a = poly[i];
    const Pt& b = poly[j];
    // Even-odd crossing test. Comparing both ends with the same strict sign counts a shared corner
    // once and skips horizontal edges, so the division never sees a zero height.
    if ((a.y > py) != (b.y > py) && px < (b.x - a.x) * (py - a.y) / (b.y - a.y) + a.x)
      inside = !inside;
    d = std::min(d, SegmentDistance(a, b, px, py));
  }
  // The edge ramp is centred on the outline. With soft = 1, a point 0.25 inside gets 0.75 and one
  // 0.25 outside gets 0.25. With soft = 0 both tests below succeed at once, giving a hard edge
  // without a division.
  float half = 0.5f * soft;
  if (inside) return d >= half ? 1.0f : 0.5f + 0.5f * d / half;
  return d >= half ? 0.0f : 0.5f - 0.5f * d / half;
}

namespace {
// Clips the padded bounding box to the picture, with inclusive ends. An empty polygon, or one
// wholly outside, yields a start beyond its end, so the fill loops do nothing.
void Bounds(const std::vector<Pt>& poly, int w, int h, float pad, int* x0, int* y0, int* x1,
            int* y1) {
  float minx = 1e9f, miny = 1e9f, maxx = -1e9f, maxy = -1e9f;
  for (const Pt& p : poly) {
    minx = std::min(minx, p.x);
    miny = std::min(miny, p.y);
    maxx = std::max(maxx, p.x);
    maxy = std::max(maxy, p.y);
  }
  *x0 = std::max(0, (int)std::floor(minx - pad));
  *y0 = std::max(0, (int)std::floor(miny - pad));
  *x1 = std::min(w - 1, (int)std::ceil(maxx + pad));
  *y1 = std::min(h - 1, (int)std::ceil(maxy + pad));
}
}  // namespace

void FillPolygon(Gray& g, const std::vector<Pt>& poly, float a, float soft) {
  int x0, y0, x1, y1;
  // Coverage reaches soft / 2 beyond the outline, so this padding keeps the whole soft edge inside
  // the box.
  Bounds(poly, g.w, g.h, soft + 1, &x0, &y0, &x1, &y1);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      float c = PolygonCoverage(poly, (float)x + 0.5f, (float)y + 0.5f, soft);
      if (c > 0) g.Max(x, y, a * c);
    }
}

void FillPolygon(Color& c, const std::vector<Pt>& poly, const Rgb& colour, float alpha,
                 float soft) {
  int x0, y0, x1, y1;
  Bounds(poly, c.w, c.h, soft + 1, &x0, &y0, &x1, &y1);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      float k = PolygonCoverage(poly, (float)x + 0.5f, (float)y + 0.5f, soft);
      if (k > 0) c.Blend(x, y, colour, k * alpha);
    }
}

// Corners start at angle rotation and advance by 2 pi / n. PrismTriangle passes -pi / 2 to put its
// first corner at the top, since y grows downwards.
std::vector<Pt> Regular(float cx, float cy, float r, int n, float rotation) {
  std::vector<Pt> p;
  for (int i = 0; i < n; ++i) {
    float a = rotation + 2 * kPi * (float)i / (float)n;
    p.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return p;
}

namespace {
// Averages 2 * radius + 1 neighbours with a running sum, so the cost per pixel does not depend on
// the radius. Past the ends it either wraps around or repeats the edge pixel.
template <typename T>
void BoxPass(std::vector<T>& v, int w, int h, int radius, bool horizontal, bool wrap) {
  std::vector<T> line(horizontal ? w : h);
  const int n = horizontal ? w : h, lines = horizontal ? h : w;
  const float k = 1.0f / (float)(2 * radius + 1);
  for (int l = 0; l < lines; ++l) {
    auto get = [&](int i) -> T& {
      if (wrap)
        i = ((i % n) + n) % n;
      else
        i = i < 0 ? 0 : (i >= n ? n - 1 : i);
      return horizontal ? v[(size_t)l * w + i] : v[(size_t)i * w + l];
    };
    T sum = T();
    for (int i = -radius; i <= radius; ++i) sum = sum + get(i);
    for (int i = 0; i < n; ++i) {
      line[i] = sum * k;
      // Slides the window: for radius 1, moving from pixel 0 to 1 adds pixel 2 and drops pixel -1.
      sum = sum + get(i + radius + 1) - get(i - radius);
    }
    // Results are copied back only after the line is finished, because the sliding sum still has
    // to subtract original values.
    for (int i = 0; i < n; ++i) get(i) = line[i];
  }
}
}  // namespace

// Repeated box passes approach a Gaussian. Radius 3 with 3 passes spreads a pixel up to 9 pixels
// along each axis.
void Blur(Gray& g, int radius, int passes, bool wrap) {
  for (int p = 0; p < passes; ++p) {
    BoxPass(g.v, g.w, g.h, radius, true, wrap);
    BoxPass(g.v, g.w, g.h, radius, false, wrap);
  }
}

void Blur(Color& c, int radius, int passes, bool wrap) {
  for (int p = 0; p < passes; ++p) {
    BoxPass(c.v, c.w, c.h, radius, true, wrap);
    BoxPass(c.v, c.w, c.h, radius, false, wrap);
  }
}

std::vector<uint8_t> Bytes8(const Gray& g) {
  std::vector<uint8_t> out(g.v.size());
  for (size_t i = 0; i < out.size(); ++i) out[i] = Byte(g.v[i]);
  return out;
}

namespace {
inline uint8_t Six(float v) { return (uint8_t)(Clamp01(v) * 63.0f + 0.5f); }
// Repeats the top bits in the low ones so the full range is reached: 0 stays 0, 32 becomes 130 and
// 63 becomes 255.
inline uint8_t Expand6(int v) { return (uint8_t)(v << 2 | v >> 4); }

struct Box {
  std::vector<uint32_t> colours;  // packed r << 12 | g << 6 | b
  uint64_t weight = 0;
};
}  // namespace

// Median cut on 6-bit channels: boxes of colours are split until there are 256 or none can be
// split, each box's weighted mean becomes a palette entry, and pixels are then matched to the
// nearest entry, optionally with error diffusion.
void Quantize(const Color& c, std::vector<uint8_t>* indices, std::vector<uint8_t>* palette,
              bool dither) {
  std::vector<uint32_t> count(64 * 64 * 64, 0);
  for (const Rgb& p : c.v) count[Six(p.r) << 12 | Six(p.g) << 6 | Six(p.b)]++;
  std::vector<Box> boxes(1);
  for (uint32_t k = 0; k < count.size(); ++k)
    if (count[k]) {
      boxes[0].colours.push_back(k);
      boxes[0].weight += count[k];
    }
  auto channel = [](uint32_t k, int ch) { return (int)(k >> (12 - 6 * ch) & 63); };
  while (boxes.size() < 256) {
    // Split the box with the widest channel range, weighted by how many pixels it holds.
    int best = -1, bestAxis = 0;
    double bestScore = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
      if (boxes[i].colours.size() < 2) continue;
      for (int ch = 0; ch < 3; ++ch) {
        int lo = 64, hi = -1;
        for (uint32_t k : boxes[i].colours) {
          lo = std::min(lo, channel(k, ch));
          hi = std::max(hi, channel(k, ch));
        }
        // The square root tempers the pixel count: a range of 10 over 400 pixels scores 200 and
        // beats a range of 30 over 25 pixels, which scores 150.
        double score = (double)(hi - lo) * std::sqrt((double)boxes[i].weight);
        if (score > bestScore) {
          bestScore = score;
          best = (int)i;
          bestAxis = ch;
        }
      }
    }
    // No box holds two different colours any more, so the palette already has them all and its
    // remaining entries stay black.
    if (best < 0) break;
    Box& b = boxes[best];
    // Ties are broken by the packed value, so the order, and with it the cut, is fully determined.
    std::sort(b.colours.begin(), b.colours.end(), [&](uint32_t x, uint32_t y) {
      int cx = channel(x, bestAxis), cy = channel(y, bestAxis);
      return cx != cy ? cx < cy : x < y;
    });
    uint64_t half = 0;
    size_t cut = 0;
    while (cut + 1 < b.colours.size() && half + count[b.colours[cut]] <= b.weight / 2)
      half += count[b.colours[cut++]];
    // A dominant first colour stops the loop at once: counts 90, 5, 5 give 90 > 50. Forcing one
    // colour across keeps both halves non-empty.
    if (cut == 0) cut = 1;
    Box second;
    second.colours.assign(b.colours.begin() + (long)cut, b.colours.end());
    b.colours.resize(cut);
    b.weight = 0;
    for (uint32_t k : b.colours) b.weight += count[k];
    for (uint32_t k : second.colours) second.weight += count[k];
    // This must follow the last use of b, since growing the vector can move the boxes it refers
    // to.
    boxes.push_back(std::move(second));
  }
  palette->assign(768, 0);
  std::vector<int> pr(boxes.size()), pg(boxes.size()), pb(boxes.size());
  for (size_t i = 0; i < boxes.size(); ++i) {
    double r = 0, g = 0, bl = 0;
    for (uint32_t k : boxes[i].colours) {
      r += (double)channel(k, 0) * count[k];
      g += (double)channel(k, 1) * count[k];
      bl += (double)channel(k, 2) * count[k];
    }
    // A picture without pixels leaves one box of weight 0; the minimum of 1 avoids dividing by
    // zero.
    double wgt = (double)std::max<uint64_t>(1, boxes[i].weight);
    pr[i] = (int)(r / wgt + 0.5);
    pg[i] = (int)(g / wgt + 0.5);
    pb[i] = (int)(bl / wgt + 0.5);
    (*palette)[3 * i] = Expand6(pr[i]);
    (*palette)[3 * i + 1] = Expand6(pg[i]);
    (*palette)[3 * i + 2] = Expand6(pb[i]);
  }
  // Caches the nearest entry per 6-bit colour, with -1 for not yet searched, so the search through
  // the boxes runs once per distinct colour.
  std::vector<int16_t> nearest(64 * 64 * 64, -1);
  auto lookup = [&](int r, int g, int b) {
    uint32_t k = (uint32_t)(r << 12 | g << 6 | b);
    if (nearest[k] < 0) {
      int bestI = 0, bestD = 1 << 30;
      for (size_t i = 0; i < boxes.size(); ++i) {
        int d = (pr[i] - r) * (pr[i] - r) * 3 + (pg[i] - g) * (pg[i] - g) * 4 +
                (pb[i] - b) * (pb[i] - b) * 2;
        if (d < bestD) {
          bestD = d;
          bestI = (int)i;
        }
      }
      nearest[k] = (int16_t)bestI;
    }
    return nearest[k];
  };
  indices->assign((size_t)c.w * c.h, 0);
  // Two rows of pending error, swapped by the parity of y. The spare cell at each end lets x - 1
  // and x + 1 be written without a border test.
  std::vector<Rgb> err((size_t)(c.w + 2) * 2);
  for (int y = 0; y < c.h; ++y) {
    Rgb* cur = err.data() + (size_t)(y & 1) * (c.w + 2) + 1;
    Rgb* next = err.data() + (size_t)((y + 1) & 1) * (c.w + 2) + 1;
    // Clears what was left from two rows back before this row adds its error; cur was filled while
    // the previous row was processed.
    for (int x = -1; x <= c.w; ++x) next[x] = Rgb();
    for (int x = 0; x < c.w; ++x) {
      Rgb want = c.at(x, y) * 63.0f + (dither ? cur[x] : Rgb());
      int r = (int)std::lround(std::min(63.f, std::max(0.f, want.r)));
      int g = (int)std::lround(std::min(63.f, std::max(0.f, want.g)));
      int b = (int)std::lround(std::min(63.f, std::max(0.f, want.b)));
      int i = lookup(r, g, b);
      (*indices)[(size_t)y * c.w + x] = (uint8_t)i;
      if (!dither) continue;
      // The error is taken from the unclamped value, in the same 0 to 63 units as the palette
      // means.
      Rgb e = want - Rgb((float)pr[i], (float)pg[i], (float)pb[i]);
      // Damped Floyd-Steinberg: three quarters of the error, so flat areas stay calm.
      e = e * 0.75f;
      cur[x + 1] += e * (7.f / 16);
      next[x - 1] += e * (3.f / 16);
      next[x] += e * (5.f / 16);
      next[x + 1] += e * (1.f / 16);
    }
  }
}

// Entry k is the ramp at k / 255, so a brightness byte used as an index picks its colour: 0 the
// first stop, 255 the last.
std::vector<uint8_t> RampPalette(const std::vector<Rgb>& stops) {
  std::vector<uint8_t> p(768);
  for (int k = 0; k < 256; ++k) {
    Rgb c = Ramp(stops, (float)k / 255.f);
    p[3 * k] = Byte(c.r);
    p[3 * k + 1] = Byte(c.g);
    p[3 * k + 2] = Byte(c.b);
  }
  return p;
}

std::vector<uint8_t> GreyPalette() {
  std::vector<uint8_t> p(768);
  for (int k = 0; k < 256; ++k) p[3 * k] = p[3 * k + 1] = p[3 * k + 2] = (uint8_t)k;
  return p;
}

}  // namespace art
