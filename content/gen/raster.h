// The content generator's drawing kit: float pictures, deterministic noise, shapes with soft
// edges, colour ramps and the reduction of a colour picture to a 256-colour palette.
#pragma once
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace art {

constexpr float kPi = 3.14159265358979f;

// A deterministic generator (xorshift64*); every picture seeds its own.
class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {}
  uint32_t Next() {
    s_ ^= s_ >> 12;
    s_ ^= s_ << 25;
    s_ ^= s_ >> 27;
    return (uint32_t)((s_ * 0x2545F4914F6CDD1Dull) >> 32);
  }
  float Unit() { return (float)(Next() >> 8) * (1.0f / 16777216.0f); }  // [0, 1)
  float Range(float a, float b) { return a + (b - a) * Unit(); }
  int Int(int n) { return (int)(Next() % (uint32_t)n); }

 private:
  uint64_t s_;
};

struct Rgb {
  float r = 0, g = 0, b = 0;
  Rgb() = default;
  Rgb(float r_, float g_, float b_) : r(r_), g(g_), b(b_) {}
  Rgb operator+(const Rgb& o) const { return {r + o.r, g + o.g, b + o.b}; }
  Rgb operator-(const Rgb& o) const { return {r - o.r, g - o.g, b - o.b}; }
  Rgb operator*(float k) const { return {r * k, g * k, b * k}; }
  Rgb operator*(const Rgb& o) const { return {r * o.r, g * o.g, b * o.b}; }
  Rgb& operator+=(const Rgb& o) { r += o.r; g += o.g; b += o.b; return *this; }
};
inline Rgb Mix(const Rgb& a, const Rgb& b, float t) { return a + (b - a) * t; }
inline float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
inline float Smooth(float e0, float e1, float x) {
  float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}
// Hue 0..1 around the spectrum of a prism (red, yellow, green, cyan, blue, violet).
Rgb Spectrum(float hue);
// A colour from 0..255 components.
inline Rgb Hex(uint32_t rgb) {
  return {(float)(rgb >> 16 & 255) / 255.f, (float)(rgb >> 8 & 255) / 255.f, (float)(rgb & 255) / 255.f};
}
// A ramp through evenly spaced stops, t in 0..1.
Rgb Ramp(const std::vector<Rgb>& stops, float t);

// A single-channel picture of floats (0..1 is the useful range).
struct Gray {
  int w = 0, h = 0;
  std::vector<float> v;
  Gray() = default;
  Gray(int w_, int h_, float fill = 0) : w(w_), h(h_), v((size_t)w_ * h_, fill) {}
  float& at(int x, int y) { return v[(size_t)y * w + x]; }
  float at(int x, int y) const { return v[(size_t)y * w + x]; }
  float Wrap(int x, int y) const { return at(((x % w) + w) % w, ((y % h) + h) % h); }
  float Clamped(int x, int y) const {
    return at(x < 0 ? 0 : (x >= w ? w - 1 : x), y < 0 ? 0 : (y >= h ? h - 1 : y));
  }
  void Max(int x, int y, float a) {
    if (x >= 0 && y >= 0 && x < w && y < h && a > at(x, y)) at(x, y) = a;
  }
  void Add(int x, int y, float a) {
    if (x >= 0 && y >= 0 && x < w && y < h) at(x, y) += a;
  }
};

struct Color {
  int w = 0, h = 0;
  std::vector<Rgb> v;
  Color() = default;
  Color(int w_, int h_, Rgb fill = Rgb()) : w(w_), h(h_), v((size_t)w_ * h_, fill) {}
  Rgb& at(int x, int y) { return v[(size_t)y * w + x]; }
  const Rgb& at(int x, int y) const { return v[(size_t)y * w + x]; }
  void Blend(int x, int y, const Rgb& c, float a) {
    if (x >= 0 && y >= 0 && x < w && y < h) at(x, y) = Mix(at(x, y), c, Clamp01(a));
  }
  void Add(int x, int y, const Rgb& c) {
    if (x >= 0 && y >= 0 && x < w && y < h) at(x, y) += c;
  }
};

// --- noise: value noise on a lattice hashed from the seed; period > 0 makes it tile ---
float Hash2(int x, int y, uint32_t seed);  // 0..1
float ValueNoise(float x, float y, uint32_t seed, int period = 0);
// Sum of octaves, each twice the frequency and `gain` the amplitude; result about 0..1.
float Fbm(float x, float y, uint32_t seed, int octaves, int period = 0, float gain = 0.5f);

// Cellular noise over jittered points on a grid of cells x cells (tiling with the grid).
// f1, f2: distances to the nearest and second nearest point (in cell units); id: a hash of
// the nearest point's cell.
struct Cell {
  float f1, f2;
  uint32_t id;
  float cx, cy;  // the nearest point, in cell units (not wrapped)
};
Cell Voronoi(float x, float y, int cells, uint32_t seed);

// --- shapes: coverage in 0..1 with an antialiased edge of `soft` pixels ---
struct Pt {
  float x, y;
};
// Coverage of pixel centre (px, py) by a convex or concave polygon (even-odd), with an edge
// ramp of soft pixels measured to the nearest edge.
float PolygonCoverage(const std::vector<Pt>& poly, float px, float py, float soft = 1.0f);
float SegmentDistance(Pt a, Pt b, float px, float py);
// Fills a polygon into a gray picture with max combine, value a.
void FillPolygon(Gray& g, const std::vector<Pt>& poly, float a, float soft = 1.0f);
void FillPolygon(Color& c, const std::vector<Pt>& poly, const Rgb& colour, float alpha = 1.0f,
                 float soft = 1.0f);
// A regular polygon's corners.
std::vector<Pt> Regular(float cx, float cy, float r, int n, float rotation);

// Separable box blur, repeated passes approximate a gaussian (edges clamped).
void Blur(Gray& g, int radius, int passes = 2, bool wrap = false);
void Blur(Color& c, int radius, int passes = 2, bool wrap = false);

// --- conversion to files' pixels ---
inline uint8_t Byte(float v) {
  v = Clamp01(v) * 255.0f + 0.5f;
  return (uint8_t)v;
}
// 8-bit values of a gray picture (0..1 -> 0..255).
std::vector<uint8_t> Bytes8(const Gray& g);

// Reduces a colour picture to at most 256 colours (median cut in six bits per channel, as
// the GIF decoder keeps them) with error diffusion; palette is 768 bytes of 0..255 values
// whose low two bits copy the top two (so 63 -> 255).
void Quantize(const Color& c, std::vector<uint8_t>* indices, std::vector<uint8_t>* palette,
              bool dither = true);
// A palette of 256 entries from a ramp, entry k = Ramp(k / 255).
std::vector<uint8_t> RampPalette(const std::vector<Rgb>& stops);
// Grey palette 0..255.
std::vector<uint8_t> GreyPalette();

}  // namespace art
