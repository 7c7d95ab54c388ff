// The 256 x 256 textures: every one tiles (the mappers and the 3D modes wrap at 256), and the
// light maps of the 3D parts, bright where a normal faces the light.
#include "pictures.h"
#include "text.h"

namespace art {

namespace {

constexpr int kT = 256;

// Tiling coordinates: u, v in 0..1 over the texture.
template <typename F>
Color Paint(F f) {
  Color c(kT, kT);
  for (int y = 0; y < kT; ++y)
    for (int x = 0; x < kT; ++x) c.at(x, y) = f(((float)x + 0.5f) / kT, ((float)y + 0.5f) / kT);
  return c;
}

// Caustic network: bright thin lines where two cells meet, warped by noise; 0..1.
float Caustic(float u, float v, int cells, uint32_t seed, float warp) {
  float wu = u + warp * (Fbm(u * 4, v * 4, seed + 11, 3, 4) - 0.5f);
  float wv = v + warp * (Fbm(u * 4 + 9, v * 4 + 3, seed + 13, 3, 4) - 0.5f);
  Cell c = Voronoi(wu * (float)cells, wv * (float)cells, cells, seed);
  float edge = c.f2 - c.f1;
  return std::exp(-edge * edge * 90.0f);
}

Color LightMap(Rgb centre, Rgb edge, float sheen) {
  return Paint([&](float u, float v) {
    float dx = u - 0.5f, dy = v - 0.5f;
    float d = std::sqrt(dx * dx + dy * dy) * 2;  // 0 at the centre, 1 at the sides
    float spot = std::pow(Clamp01(1 - d), 3.0f);
    float wide = std::pow(Clamp01(1 - d * 0.8f), 1.5f) * 0.35f;
    float ring = sheen * std::exp(-(d - 0.62f) * (d - 0.62f) * 60.0f);
    return centre * spot + edge * (wide + ring);
  });
}

}  // namespace

bool MakeTextures(Show& show) {
  // Light through water: two caustic networks over deep blue (ADN's sphere and RTZI).
  show.Tga("data\\prova1.tga", Paint([](float u, float v) {
             float a = Caustic(u, v, 7, 301, 0.25f), b = Caustic(u + 0.37f, v + 0.21f, 5, 302, 0.3f);
             float depth = Fbm(u * 4, v * 4, 303, 4, 4);
             Rgb base = Mix(Hex(0x031038), Hex(0x0a3c78), depth);
             return base + Hex(0x40c8ff) * (a * 0.7f) + Hex(0xe0ffff) * (a * b * 0.8f) +
                    Hex(0x2080c0) * (b * 0.3f);
           }),
           24);
  // Warm crystal mosaic for the first rotozoom plane: facets lit from the upper left.
  show.Tga("data\\fons1.tga", Paint([](float u, float v) {
             Cell c = Voronoi(u * 6, v * 6, 6, 401);
             float hue = 0.02f + 0.12f * Hash2((int)(c.id & 1023), 3, 402);
             float slope = ((u * 6 - c.cx) * -0.7f + (v * 6 - c.cy) * -0.7f);
             float lit = 0.55f + 0.9f * slope;
             float border = std::exp(-(c.f2 - c.f1) * (c.f2 - c.f1) * 400.0f);
             Rgb facet = Mix(Spectrum(hue) * 0.8f, Hex(0xffe0b0), 0.3f) * Clamp01(lit);
             return Mix(facet, Hex(0xfff4e0), border * 0.8f);
           }),
           24);
  // Cool interference of ripples for the second plane.
  show.Tga("data\\fons2.tga", Paint([](float u, float v) {
             float a = std::sin(2 * kPi * (3 * u + 2 * v)) + std::sin(2 * kPi * (-2 * u + 5 * v)) +
                       std::sin(2 * kPi * (7 * u - 1 * v) + 2 * Fbm(u * 4, v * 4, 501, 3, 4));
             float t = 0.5f + a / 6;
             return Ramp({Hex(0x050828), Hex(0x203ca0), Hex(0x5a30c0), Hex(0x40d0f0),
                          Hex(0xf0ffff)},
                         t * t * 1.2f);
           }),
           24);
  // Iridescent film for the metaballs.
  show.Tga("data\\blob2.tga", Paint([](float u, float v) {
             float h = Fbm(u * 4, v * 4, 601, 4, 4);
             float s = Fbm(u * 8 + 5, v * 8, 602, 3, 8);
             return Mix(Spectrum(h * 1.6f + 0.55f), Hex(0xffffff), 0.35f) * (0.45f + 0.5f * s);
           }),
           24);
  // MIREO's waving sheet: green-blue water with caustic light.
  show.Tga("data\\blob4.tga", Paint([](float u, float v) {
             float a = Caustic(u, v, 6, 701, 0.3f);
             float d = Fbm(u * 4, v * 4, 702, 4, 4);
             return Mix(Hex(0x02302c), Hex(0x0a6a78), d) + Hex(0x70f0d0) * (a * 0.6f);
           }),
           24);
  // MIREO's pinched sheet: bands of the spectrum split by crystal facets.
  show.Tga("data\\text5.tga", Paint([](float u, float v) {
             Cell c = Voronoi(u * 5, v * 5, 5, 801);
             float band = v + 0.08f * std::sin(2 * kPi * u * 2) + 0.05f * Hash2((int)(c.id & 255), 1, 802);
             float border = std::exp(-(c.f2 - c.f1) * (c.f2 - c.f1) * 300.0f);
             return Mix(Spectrum(band * 2) * 0.75f, Hex(0xffffff), border * 0.7f);
           }),
           24);
  // Light maps: texture B of the two-texture mode, added to the face texture.
  show.Tga("data\\bloblgt1.tga", LightMap(Hex(0xf0f8ff), Hex(0x2050a0), 0.15f), 24);
  show.Tga("data\\bloblgt2.tga", LightMap(Hex(0xfff0d0), Hex(0x804010), 0.3f), 24);

  // GREETZ's sphere: a tiling field of words over a deep gradient.
  {
    Gray words(kT, kT);
    TextStyle st;
    st.size = 15;
    const char* lines[] = {"light  water  crystal  ", "prism  orvale  tessarin  ",
                           "greetings  to  all  ", "refraction  spectrum  "};
    for (int row = 0; row < 8; ++row) {
      const char* text = lines[row % 4];
      float w = TextWidth(text, st);
      float x = (float)(row * 37 % kT) - w * 2;
      for (; x < kT; x += w) DrawText(words, text, x, (float)(row * 32 + 22), st);
    }
    // The inward streaks add up every texel brighter than their fade, so the ground stays
    // almost black and only the letters feed the light: deep colours, well under the white of
    // the names drawn over them.
    Color c = Paint([&](float u, float v) {
      float glow = Fbm(u * 4, v * 4, 901, 3, 4);
      return Mix(Hex(0x000000), Hex(0x04060a), glow);
    });
    for (int y = 0; y < kT; ++y)
      for (int x = 0; x < kT; ++x)
        c.at(x, y) = Mix(c.at(x, y), Mix(Spectrum((float)(x + y) / 512.f), Hex(0xffffff), 0.1f) * 0.38f,
                         words.at(x, y));
    if (!show.GifColor("data\\wrd1.gif", c)) return false;
  }
  return true;
}

}  // namespace art
