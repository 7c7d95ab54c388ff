#include "setup/setup_art.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ostrel {

namespace {

struct Rgb {
  double r, g, b;
};

inline uint8_t Byte(double v) { return (uint8_t)std::clamp((int)std::lround(v), 0, 255); }
inline void Put(uint8_t* rgb, int w, int x, int y, Rgb c) {
  uint8_t* p = rgb + ((size_t)y * w + x) * 3;
  p[0] = Byte(c.r);
  p[1] = Byte(c.g);
  p[2] = Byte(c.b);
}
inline Rgb Mix(Rgb a, Rgb b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
// A spectrum hue 0..1 (red .. violet), as light leaving a prism.
Rgb Spectrum(double h) {
  h = h - std::floor(h);
  double r = std::clamp(std::fabs(h * 6.0 - 3.0) - 1.0, 0.0, 1.0);
  double g = std::clamp(2.0 - std::fabs(h * 6.0 - 2.0), 0.0, 1.0);
  double b = std::clamp(2.0 - std::fabs(h * 6.0 - 4.0), 0.0, 1.0);
  return {r * 255, g * 255, b * 255};
}

// Which side of the line a-b the point p lies on.
inline double Side(double ax, double ay, double bx, double by, double px, double py) {
  return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

// 5 x 7 letters of the title, one row per string, '#' set.
const char* const kLetters[6][7] = {
    {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."},  // O
    {".####", "#....", "#....", ".###.", "....#", "....#", "####."},  // S
    {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."},  // T
    {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"},  // R
    {"#####", "#....", "#....", "####.", "#....", "#....", "#####"},  // E
    {"#....", "#....", "#....", "#....", "#....", "#....", "#####"},  // L
};

}  // namespace

void DrawTitlePicture(uint8_t* rgb) {
  const int w = kTitleW, h = kTitleH;
  // A dark band with a thin spectrum line along its foot.
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      double t = (double)y / (h - 1);
      Rgb c = Mix({10, 6, 40}, {60, 20, 90}, t);
      if (y == h - 1) c = Spectrum((double)x / w * 0.85);
      Put(rgb, w, x, y, c);
    }
  // Letters of 5 x 7 cells, each cell 3 x 2 pixels, in chrome from white to violet.
  const int cellW = 3, cellH = 2, gap = 5;
  const int glyphW = 5 * cellW, total = 6 * glyphW + 5 * gap;
  const int left = (w - total) / 2, top = (h - 1 - 7 * cellH) / 2;
  for (int l = 0; l < 6; l++)
    for (int row = 0; row < 7; row++)
      for (int col = 0; col < 5; col++) {
        if (kLetters[l][row][col] != '#') continue;
        for (int yy = 0; yy < cellH; yy++)
          for (int xx = 0; xx < cellW; xx++) {
            int x = left + l * (glyphW + gap) + col * cellW + xx;
            int y = top + row * cellH + yy;
            double t = (double)(y - top) / (7 * cellH);
            Rgb c = t < 0.5 ? Mix({255, 255, 255}, {170, 190, 255}, t * 2)
                            : Mix({120, 60, 200}, {255, 170, 80}, (t - 0.5) * 2);
            Put(rgb, w, x, y, c);
            if (x + 1 < w && y + 1 < h - 1) {  // a one-pixel drop shadow
              uint8_t* s = rgb + ((size_t)(y + 1) * w + x + 1) * 3;
              if (s[0] < 80 && s[2] < 120) s[0] = s[1] = s[2] = 0;
            }
          }
      }
}

void DrawArtworkPicture(uint8_t* rgb) {
  const int w = kArtworkW, h = kArtworkH;
  const double cx = w * 0.5, cy = h * 0.5;
  // The prism: a triangle left of the centre; a white beam comes in from the left edge and
  // leaves its right face fanned into a spectrum.
  const double ax = cx - 20, ay = cy - 70;  // apex
  const double bx = cx - 80, by = cy + 45;  // lower left
  const double qx = cx + 40, qy = cy + 45;  // lower right
  const double inX = (ax + bx) / 2, inY = (ay + by) / 2;  // where the beam enters
  const double outX = (ax + qx) / 2, outY = (ay + qy) / 2;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      double u = (x - cx) / cx, v = (y - cy) / cy;
      double d = std::sqrt(u * u + v * v);
      // Deep blue plasma, brighter towards the middle.
      double p = std::sin(x * 0.045) + std::sin(y * 0.061 + 1.3) + std::sin((x + y) * 0.033) +
                 std::sin(std::sqrt((x - 60.0) * (x - 60.0) + (y - 170.0) * (y - 170.0)) * 0.07);
      double glow = std::max(0.0, 1.0 - d) * 0.8;
      Rgb c = {20 + 30 * (p + 4) / 8 + 60 * glow, 10 + 20 * glow,
               60 + 90 * (p + 4) / 8 + 80 * glow};
      double px = x + 0.5, py = y + 0.5;
      // Incoming white beam, from the left edge to the entry point.
      if (px < inX) {
        double t = (px - 0.0) / inX, ly = (cy + 10) + (inY - (cy + 10)) * t;
        double k = std::max(0.0, 1.0 - std::fabs(py - ly) / 2.5);
        c = Mix(c, {255, 255, 255}, k);
      }
      // Outgoing fan: the spectrum spreads with the distance from the exit point.
      if (px > outX) {
        double ang = std::atan2(py - outY, px - outX);
        double lo = 0.05, hi = 0.55;  // radians below the horizontal
        if (ang > lo && ang < hi) {
          double k = std::min(1.0, (px - outX) / 30.0);
          c = Mix(c, Spectrum((ang - lo) / (hi - lo) * 0.8), 0.85 * k);
        }
      }
      // The glass: a pale violet body with bright edges.
      double s1 = Side(ax, ay, bx, by, px, py), s2 = Side(bx, by, qx, qy, px, py),
             s3 = Side(qx, qy, ax, ay, px, py);
      bool inside = (s1 <= 0 && s2 <= 0 && s3 <= 0) || (s1 >= 0 && s2 >= 0 && s3 >= 0);
      if (inside) {
        double shade = 0.35 + 0.3 * (py - ay) / (by - ay);
        c = Mix(c, {200, 190, 255}, shade);
        double e1 = std::fabs(s1) / std::hypot(bx - ax, by - ay);
        double e2 = std::fabs(s2) / std::hypot(qx - bx, qy - by);
        double e3 = std::fabs(s3) / std::hypot(ax - qx, ay - qy);
        double edge = std::min(e1, std::min(e2, e3));
        if (edge < 1.5) c = Mix(c, {255, 255, 255}, 1.0 - edge / 1.5);
      }
      // Stars.
      unsigned hsh = (unsigned)(x * 73856093u) ^ (unsigned)(y * 19349663u);
      hsh = (hsh ^ (hsh >> 13)) * 1274126177u;
      if ((hsh & 1023u) == 7u && !inside) c = Mix(c, {255, 255, 230}, 0.9);
      Put(rgb, w, x, y, c);
    }
}

void DrawEmblemPicture(uint8_t* rgb) {
  const int w = kEmblemW, h = kEmblemH;
  // A cut gem: a diamond outline with four facets lit from the upper left.
  const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      double u = (x - cx) / (w / 2.0), v = (y - cy) / (h / 2.0);
      double m = std::fabs(u) + std::fabs(v);
      Rgb c = {0xCC, 0xCC, 0xCC};  // the dialog's background
      if (m <= 1.0) {
        double facet = (u < 0 ? 0.0 : 1.0) + (v < 0 ? 0.0 : 2.0);
        double light[4] = {1.0, 0.75, 0.55, 0.3};
        Rgb base = Mix({60, 20, 140}, {170, 140, 255}, light[(int)facet]);
        if (m > 0.85) base = Mix(base, {20, 10, 50}, 0.6);
        if (std::fabs(u) < 0.06 || std::fabs(v) < 0.04) base = Mix(base, {255, 255, 255}, 0.5);
        c = base;
      }
      Put(rgb, w, x, y, c);
    }
}

}  // namespace ostrel
