// Full pictures: the spray scene of SCENA, the two crystal caverns of ELITE, the witch, the
// background of MIREO, the crystal face, the dim backdrop, the alpha map and the frosted-glass
// displacement of Cristall.
#include <algorithm>

#include "pictures.h"
#include "text.h"

namespace art {

namespace {

// A six-sided crystal standing on (x, base), leaning by lean, with its top at height h.
// Faces are shaded by light coming from the left; lit adds a spectral glow at the tip.
void Crystal(Color& c, float x, float base, float w, float h, float lean, Rgb tint, float lit) {
  const float topX = x + lean, topY = base - h, shoulder = h * 0.18f;
  std::vector<Pt> left = {{x - w, base}, {x, base + w * 0.15f}, {topX, topY}, {topX - w, topY + shoulder}};
  std::vector<Pt> right = {{x, base + w * 0.15f}, {x + w, base}, {topX + w, topY + shoulder}, {topX, topY}};
  std::vector<Pt> tipL = {{topX - w, topY + shoulder}, {topX, topY}, {topX - w * 0.1f, topY - shoulder * 1.4f}};
  std::vector<Pt> tipR = {{topX, topY}, {topX + w, topY + shoulder}, {topX - w * 0.1f, topY - shoulder * 1.4f}};
  FillPolygon(c, left, tint * (0.75f + 0.3f * lit), 1.0f);
  FillPolygon(c, right, tint * (0.35f + 0.25f * lit), 1.0f);
  FillPolygon(c, tipL, Mix(tint, Hex(0xffffff), 0.5f) * (0.9f + 0.1f * lit), 1.0f);
  FillPolygon(c, tipR, tint * (0.55f + 0.3f * lit), 1.0f);
  if (lit > 0)
    for (int y = (int)(topY - 40); y < (int)(topY + 40); ++y)
      for (int xx = (int)(topX - 40); xx < (int)(topX + 40); ++xx)
        c.Add(xx, y, Spectrum((float)(y - topY) / 60.0f + 0.3f) *
                         (0.35f * lit * Glow((float)xx - topX, (float)y - topY, 40, 2.0f)));
}

void Stars(Color& c, int count, int maxY, uint32_t seed) {
  Rng rng(seed);
  for (int i = 0; i < count; ++i) {
    float x = rng.Range(0, (float)c.w), y = rng.Range(0, (float)maxY), a = rng.Range(0.2f, 1.0f);
    for (int yy = (int)y - 2; yy <= (int)y + 2; ++yy)
      for (int xx = (int)x - 2; xx <= (int)x + 2; ++xx)
        c.Add(xx, yy, Hex(0xe0e8ff) * (a * Glow((float)xx - x, (float)yy - y, 2.2f, 2.0f)));
  }
}

Color Cavern(bool lit) {
  Color c(320, 240);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      float rock = Fbm((float)x / 50, (float)y / 50, 1001, 4);
      Rgb top = lit ? Hex(0x2a2460) : Hex(0x040818), bottom = lit ? Hex(0x10304a) : Hex(0x020410);
      c.at(x, y) = Mix(top, bottom, (float)y / 240) * (0.6f + 0.8f * rock);
    }
  if (lit) {  // a shaft of white light from above, split into colours where it lands
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x) {
        float centre = 150 + (float)y * 0.25f, d = std::fabs((float)x - centre);
        float shaft = std::exp(-d * d / 900.0f) * (0.25f + 0.5f * (float)y / 240);
        c.at(x, y) += Mix(Hex(0xffffff), Spectrum(((float)x - centre) / 120 + 0.5f), (float)y / 240) * shaft;
      }
  }
  Rng rng(lit ? 1002 : 1002);  // the same crystals in both pictures
  struct Spec {
    float x, w, h, lean;
    uint32_t tint;
  };
  std::vector<Spec> crystals;
  for (int i = 0; i < 11; ++i)
    crystals.push_back({rng.Range(10, 310), rng.Range(8, 20), rng.Range(50, 170), rng.Range(-25, 25),
                        i % 3 == 0 ? 0x80c0ffu : (i % 3 == 1 ? 0xb090ffu : 0x70f0e0u)});
  std::sort(crystals.begin(), crystals.end(), [](const Spec& a, const Spec& b) { return a.h > b.h; });
  for (const Spec& s : crystals)
    Crystal(c, s.x, 236, s.w, s.h, s.lean, Hex(s.tint) * (lit ? 1.0f : 0.55f), lit ? 1.0f : 0.0f);
  if (!lit) Stars(c, 40, 120, 1003);  // glints in the cavern roof
  return c;
}

// The witch: a silhouette on a broom across a large moon over water.
Color Witch() {
  Color c(320, 240);
  const float mx = 200, my = 95, mr = 62;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      Rgb sky = Ramp({Hex(0x060418), Hex(0x1c0e4a), Hex(0x3a2070), Hex(0x603a80)}, (float)y / 170);
      float dx = (float)x - mx, dy = (float)y - my, d = std::sqrt(dx * dx + dy * dy);
      sky += Hex(0x806090) * (0.5f * Glow(dx, dy, mr * 2.4f, 2.0f));
      float moon = 1 - Smooth(mr - 1, mr + 1, d);
      float crater = Fbm((float)x / 18, (float)y / 18, 1101, 3);
      Rgb m = Mix(Hex(0xfff4d8), Hex(0xd8c8b0), crater);
      c.at(x, y) = Mix(sky, m, moon);
    }
  Stars(c, 60, 160, 1102);
  // Water from row 172: the sky mirrored, darkened and broken by ripples.
  for (int y = 172; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      float ripple = 3.0f * std::sin((float)y * 0.9f + (float)x * 0.05f) * ((float)(y - 172) / 68);
      int sy = 2 * 172 - y - 1, sx = std::min(319, std::max(0, x + (int)ripple));
      c.at(x, y) = c.at(sx, std::max(0, sy)) * 0.55f + Hex(0x02040c);
    }
  // A crystal island on the horizon.
  FillPolygon(c, {{20, 174}, {48, 120}, {62, 138}, {80, 100}, {104, 174}}, Hex(0x0a0616));
  FillPolygon(c, {{230, 174}, {262, 150}, {282, 162}, {310, 174}}, Hex(0x0a0616));
  // The witch, flying left across the moon.
  const Rgb ink = Hex(0x05030c);
  const float bx = 170, by = 100;
  FillPolygon(c, {{bx - 60, by + 22}, {bx + 70, by + 8}, {bx + 70, by + 11}, {bx - 60, by + 25}}, ink);  // broom
  FillPolygon(c, {{bx + 62, by + 4}, {bx + 96, by - 6}, {bx + 100, by + 14}, {bx + 96, by + 30},
                  {bx + 62, by + 18}}, ink);                                                      // bristles
  FillPolygon(c, {{bx - 8, by - 18}, {bx + 14, by - 22}, {bx + 30, by + 12}, {bx + 58, by + 30},
                  {bx + 20, by + 26}, {bx - 4, by + 20}}, ink);                                   // cloak
  FillPolygon(c, Regular(bx - 6, by - 27, 8, 12, 0), ink);                                        // head
  FillPolygon(c, {{bx - 22, by - 30}, {bx + 12, by - 32}, {bx + 2, by - 36}, {bx + 10, by - 66},
                  {bx - 10, by - 38}}, ink);                                                      // hat
  FillPolygon(c, {{bx - 14, by - 20}, {bx - 30, by + 8}, {bx - 26, by + 10}, {bx - 8, by - 12}}, ink);  // arm
  return c;
}

// MIREO's backdrop: a luminous sea of light under prism mountains.
Color Backdrop() {
  Color c(320, 240);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      Rgb sky = Ramp({Hex(0x10204a), Hex(0x30508a), Hex(0x9a6aa8), Hex(0xf0b0a0)}, (float)y / 150);
      float haze = Fbm((float)x / 80, (float)y / 30, 1201, 4);
      c.at(x, y) = sky * (0.8f + 0.4f * haze);
    }
  Rng rng(1202);
  for (int m = 0; m < 7; ++m) {
    float x = 20 + 46 * (float)m + rng.Range(-10, 10), h = rng.Range(40, 90), w = rng.Range(30, 55);
    Rgb tint = Mix(Hex(0x283868), Hex(0x6a5a9a), rng.Unit());
    FillPolygon(c, {{x - w, 150}, {x, 150 - h}, {x + w * 0.2f, 150}}, tint * 1.1f);
    FillPolygon(c, {{x, 150 - h}, {x + w, 150}, {x + w * 0.2f, 150}}, tint * 0.6f);
  }
  for (int y = 150; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      int sy = 2 * 150 - y - 1;
      float wave = Fbm((float)x / 40, (float)y / 6, 1203, 3);
      c.at(x, y) = c.at(x, std::max(0, sy)) * (0.45f + 0.3f * wave) +
                   Hex(0xffe0c0) * (0.25f * std::exp(-((float)x - 200) * ((float)x - 200) / 800.0f) * wave);
    }
  return c;
}

struct P3 {
  float x, y, z;
};

// Quintaris: a face cut from crystal, a low-polygon mask lit from the upper left.
Color Face() {
  Color c(320, 240);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x)
      c.at(x, y) = Mix(Hex(0x081826), Hex(0x020608), (float)y / 240) *
                   (0.7f + 0.6f * Fbm((float)x / 60, (float)y / 60, 1301, 3));
  Rng rng(1302);
  for (int i = 0; i < 14; ++i) {  // out-of-focus lights behind
    float x = rng.Range(0, 320), y = rng.Range(0, 240), r = rng.Range(8, 22);
    Rgb tint = Spectrum(rng.Unit()) * 0.25f;
    for (int yy = (int)(y - r); yy <= (int)(y + r); ++yy)
      for (int xx = (int)(x - r); xx <= (int)(x + r); ++xx)
        c.Add(xx, yy, tint * (1 - Smooth(r - 2, r, std::sqrt(((float)xx - x) * ((float)xx - x) + ((float)yy - y) * ((float)yy - y)))));
  }
  // Right half of the face: offsets from the centre line x = 160, rows, and depth.
  const P3 half[] = {{0, 34, 20},  {42, 44, 12}, {72, 74, 0},   {0, 80, 28},  {30, 84, 22},
                     {58, 88, 14}, {20, 102, 12}, {40, 97, 9},  {58, 104, 8}, {40, 111, 10},
                     {0, 110, 30}, {0, 142, 44}, {15, 143, 31}, {76, 122, 0}, {46, 132, 22},
                     {0, 160, 30}, {24, 165, 22}, {0, 172, 28}, {66, 162, 2}, {40, 192, 12},
                     {0, 204, 22}, {28, 151, 25}};
  const int tris[][3] = {{0, 1, 3},   {1, 4, 3},    {1, 5, 4},    {1, 2, 5},    {3, 4, 10},
                         {4, 6, 10},  {4, 7, 6},    {4, 5, 7},    {5, 8, 7},    {5, 2, 8},
                         {2, 13, 8},  {8, 13, 9},   {6, 9, 10},   {9, 14, 10},  {9, 13, 14},
                         {10, 14, 12}, {10, 12, 11}, {14, 21, 12}, {12, 21, 15}, {12, 15, 11},
                         {14, 13, 18}, {14, 18, 21}, {21, 16, 15}, {21, 18, 16}, {16, 18, 19},
                         {16, 19, 17}, {17, 19, 20}, {6, 7, 9},    {7, 8, 9},    {15, 16, 17}};
  const float L[3] = {-0.45f, -0.55f, 0.70f};
  for (int side = -1; side <= 1; side += 2)
    for (size_t t = 0; t < sizeof tris / sizeof tris[0]; ++t) {
      P3 p[3];
      std::vector<Pt> poly;
      for (int k = 0; k < 3; ++k) {
        p[k] = half[tris[t][k]];
        p[k].x = 160 + (float)side * p[k].x;
        poly.push_back({p[k].x, p[k].y});
      }
      float ux = p[1].x - p[0].x, uy = p[1].y - p[0].y, uz = p[1].z - p[0].z;
      float vx = p[2].x - p[0].x, vy = p[2].y - p[0].y, vz = p[2].z - p[0].z;
      float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
      float len = std::sqrt(nx * nx + ny * ny + nz * nz);
      if (nz < 0) {
        nx = -nx;
        ny = -ny;
        nz = -nz;
      }
      float lambert = Clamp01((nx * L[0] + ny * L[1] + nz * L[2]) / len);
      Rgb tone = Ramp({Hex(0x1a1040), Hex(0x4a50a0), Hex(0x90c8e8), Hex(0xf0fbff)}, lambert);
      if (t >= 27 && t <= 28) tone = Hex(0x0a0c20) + Hex(0x3070c0) * (0.3f * lambert);  // eyes
      if (t == 29) tone = Mix(tone, Hex(0xb04070), 0.5f);                              // lips
      FillPolygon(c, poly, tone, 1.0f, 1.2f);
    }
  // Bright facet edges, as light catching on cut crystal, and a glint in each eye.
  for (int side = -1; side <= 1; side += 2)
    for (size_t t = 0; t < sizeof tris / sizeof tris[0]; ++t)
      for (int k = 0; k < 3; ++k) {
        P3 a = half[tris[t][k]], b = half[tris[t][(k + 1) % 3]];
        Pt pa{160 + (float)side * a.x, a.y}, pb{160 + (float)side * b.x, b.y};
        for (int y = (int)std::min(pa.y, pb.y) - 1; y <= (int)std::max(pa.y, pb.y) + 1; ++y)
          for (int x = (int)std::min(pa.x, pb.x) - 1; x <= (int)std::max(pa.x, pb.x) + 1; ++x) {
            float d = SegmentDistance(pa, pb, (float)x + 0.5f, (float)y + 0.5f);
            c.Add(x, y, Hex(0x406080) * (0.35f * (1 - Smooth(0.0f, 0.9f, d))));
          }
      }
  for (int side = -1; side <= 1; side += 2)
    for (int y = 96; y < 110; ++y)
      for (int x = 0; x < 320; ++x)
        c.Add(x, y, Hex(0xc0f0ff) * Glow((float)x - (160 + (float)side * 38), (float)y - 103, 4, 2));
  // A crown of small prisms on the brow.
  for (int k = -2; k <= 2; ++k)
    FillPolygon(c, PrismTriangle(160 + 22 * (float)k, 30 - 6 * (2 - (float)std::abs(k)), 18),
                Mix(Spectrum(0.5f + 0.1f * (float)k), Hex(0xffffff), 0.4f), 0.9f);
  return c;
}

}  // namespace

bool MakeScenes(Show& show) {
  // SCENA's spray picture, 320 x 400: a dusk sky over a crystal spire, the sea below with a
  // wave breaking into spray. Rows 180..399 show first; the scroll then climbs to the sky.
  {
    Color c(320, 400);
    for (int y = 0; y < 400; ++y)
      for (int x = 0; x < 320; ++x) {
        Rgb sky = Ramp({Hex(0x100828), Hex(0x3a1c68), Hex(0xa04a80), Hex(0xffb070)}, (float)y / 215);
        float dx = (float)x - 230, dy = (float)y - 190;
        sky += Hex(0xfff0c0) * (0.8f * Glow(dx, dy, 90, 2.5f));
        c.at(x, y) = sky;
      }
    Stars(c, 50, 110, 1401);
    Crystal(c, 70, 216, 22, 180, 8, Hex(0x7080d0), 0.8f);
    Crystal(c, 110, 216, 12, 90, -6, Hex(0x9070d0), 0.6f);
    for (int y = 216; y < 400; ++y)
      for (int x = 0; x < 320; ++x) {
        float depth = (float)(y - 216) / 184;
        float wave = Fbm((float)x / 30, (float)y / (6 + 20 * depth), 1402, 4);
        Rgb sea = Mix(Hex(0x203a70), Hex(0x031424), depth) * (0.6f + 0.7f * wave);
        float glitter = std::exp(-((float)x - 230) * ((float)x - 230) / (400 + 4000 * depth));
        sea += Hex(0xffd8a0) * (glitter * std::pow(wave, 3.0f) * 1.4f);
        c.at(x, y) = sea;
      }
    // The breaking wave and its spray: a crest line with foam and droplets thrown up.
    Gray foam(320, 400);
    Rng rng(1403);
    for (int x = 0; x < 320; ++x) {
      float crest = 300 - 26 * std::sin((float)x * 0.018f + 0.6f) - 10 * Fbm((float)x / 20, 0, 1404, 3);
      for (int y = (int)crest - 4; y < (int)crest + 24 && y < 400; ++y)
        foam.Max(x, y, (1 - Smooth(0, 24, (float)y - crest)) * Fbm((float)x / 6, (float)y / 4, 1405, 3) * 1.4f);
    }
    for (int d = 0; d < 900; ++d) {
      float x = rng.Range(0, 320), base = 300 - 26 * std::sin(x * 0.018f + 0.6f);
      float y = base - rng.Range(0, 1) * rng.Range(0, 110), r = rng.Range(0.6f, 2.2f);
      for (int yy = (int)(y - 3); yy <= (int)(y + 3); ++yy)
        for (int xx = (int)(x - 3); xx <= (int)(x + 3); ++xx)
          foam.Max(xx, yy, Glow((float)xx - x, (float)yy - y, r + 0.8f, 1.5f) * rng.Range(0.5f, 1.0f));
    }
    Gray mist = foam;
    Blur(mist, 6, 2);
    for (size_t i = 0; i < c.v.size(); ++i)
      c.v[i] = Mix(c.v[i], Hex(0xf4f8ff), Clamp01(foam.v[i])) + Hex(0x8090b0) * (0.6f * mist.v[i]);
    show.Tga("data\\spray2.tga", c, 32);
  }
  if (!show.GifColor("data\\elite2.gif", Cavern(false))) return false;
  if (!show.GifColor("data\\elite1.gif", Cavern(true))) return false;
  show.Tga("data\\bruja.tga", Witch(), 24, true);
  show.Tga("data\\abel.tga", Backdrop(), 24, true);
  if (!show.GifColor("data\\quinface.gif", Face())) return false;

  // The dim backdrop (CELULA's screen copy before the first capture, the work planes of
  // CREEDZ and GREETZ before they are drawn over): faint crystal cells.
  {
    Gray g(320, 240);
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x) {
        Cell cell = Voronoi((float)x / 40, (float)y / 40, 64, 1501);
        g.at(x, y) = 0.04f + 0.10f * Hash2((int)(cell.id & 4095), 0, 1502) +
                     0.12f * std::exp(-(cell.f2 - cell.f1) * (cell.f2 - cell.f1) * 200.0f);
      }
    if (!show.GifGray("data\\new.gif", g,
                      RampPalette({Hex(0x000000), Hex(0x0c1840), Hex(0x3060a0), Hex(0xa0d0ff)})))
      return false;
  }
  // ROTOALPHA's alpha map: a soft-edged prism holding the first plane, gentle waves of the
  // second around it; smooth everywhere, so the blend has no hard seams.
  {
    Gray a(320, 240);
    FillPolygon(a, PrismTriangle(160, 132, 250), 1.0f, 2.0f);
    Blur(a, 14, 3);
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x) {
        float wave = 0.5f + 0.5f * std::sin((float)y / 240 * 4 * kPi + (float)x / 50);
        a.at(x, y) = Clamp01(0.85f * a.at(x, y) + 0.3f * wave * (1 - a.at(x, y)));
      }
    if (!show.GifGray("data\\alpha1.gif", a)) return false;
  }
  // Cristall's frosted glass. The part reads pixel k from pixel k + 6 d[k] of the view; the
  // bytes below make that reach land a few pixels away in both directions (6 x 53 = 318 is one
  // row down and two columns left), so each pixel takes a neighbour's colour: a fine frost,
  // with no ramps to tear the picture into steps. The frost thins out to a clear prism in the
  // middle and a clear strip along the bottom of the picture (the part's last rows are left as
  // they are), and a reach never crosses the picture's left or right edge nor reads the edge
  // columns, which the clips draw dimmer. The letterbox rows
  // 0..19 read themselves and stay black.
  {
    struct Reach {
      uint8_t d;
      int dx, dy;
    };
    static const Reach kReach[] = {{1, 6, 0},    {53, -2, 1},  {54, 4, 1},   {106, -4, 2},
                                   {107, 2, 2},  {159, -6, 3}, {160, 0, 3},  {161, 6, 3},
                                   {213, -2, 4}, {214, 4, 4}};
    const int kinds = (int)(sizeof kReach / sizeof kReach[0]);
    Gray clear(320, 240);
    FillPolygon(clear, PrismTriangle(160, 112, 92), 1.0f, 2.0f);
    Blur(clear, 4, 2);
    std::vector<uint8_t> d(320 * 240, 0);
    for (int y = 20; y < 240; ++y)
      for (int x = 0; x < 320; ++x) {
        const float bottom = Smooth(176, 194, (float)y);
        const float frost = Clamp01(1 - clear.at(x, y)) * (1 - bottom);
        // A pebbled frost: the wanted shift wanders smoothly over a few pixels, and each pixel
        // takes the nearest reach the part can make.
        const float wx = frost * 7 * (2 * Fbm((float)x / 5, (float)y / 5, 1603, 2) - 1);
        const float wy = frost * 4.5f * Fbm((float)x / 5 + 17, (float)y / 5, 1604, 2);
        int best = -1;
        float bestD = (wx * wx + wy * wy);  // staying put
        for (int i = 0; i < kinds; ++i) {
          const Reach& r = kReach[i];
          if (x + r.dx < 1 || x + r.dx > 317) continue;  // the clips' edge columns are dim
          const float e = (r.dx - wx) * (r.dx - wx) + (r.dy - wy) * (r.dy - wy);
          if (e < bestD) best = i, bestD = e;
        }
        if (best >= 0) d[(size_t)y * 320 + x] = kReach[best].d;
      }
    std::vector<uint8_t> palette(768, 0);
    for (int k = 0; k < 256; ++k) palette[3 * k] = palette[3 * k + 1] = palette[3 * k + 2] = (uint8_t)k;
    if (!show.Gif("data\\roto1.gif", 320, 240, d, palette)) return false;
  }
  return true;
}

}  // namespace art
