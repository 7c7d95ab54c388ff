// The 64 x 64 sprites: lens flares, particles, stars and suns. They are added to the view,
// so every one falls to black well inside its square (no visible edges at any size).
#include "pictures.h"

namespace art {

namespace {

constexpr int kS = 64;
constexpr float kC = 31.5f;  // the centre, between pixels 31 and 32

struct FlareLook {
  Rgb core, halo;
  float coreR, haloR;   // radii in pixels
  int spikes;           // 0, 4 or 6
  float spikeLevel;
  float ringR, ringLevel;
};

Color Flare(const FlareLook& f) {
  Color c(kS, kS);
  for (int y = 0; y < kS; ++y)
    for (int x = 0; x < kS; ++x) {
      float dx = (float)x - kC, dy = (float)y - kC;
      float d = std::sqrt(dx * dx + dy * dy);
      // Everything is faded by a window that reaches zero at radius 31.
      float window = 1 - Smooth(24.0f, 31.0f, d);
      Rgb v = f.core * Glow(dx, dy, f.coreR, 2.2f) + f.halo * Glow(dx, dy, f.haloR, 1.6f) * 0.6f;
      if (f.spikes) {
        float a = std::atan2(dy, dx);
        float arms = std::pow(std::fabs(std::cos(a * (float)f.spikes / 2)), 60.0f);
        v += (f.core * 0.5f + f.halo * 0.5f) * (arms * f.spikeLevel * Glow(dx, dy, 30.0f, 1.2f));
      }
      if (f.ringLevel > 0) {
        float ring = std::exp(-(d - f.ringR) * (d - f.ringR) / 3.0f);
        v += f.halo * (ring * f.ringLevel);
      }
      c.at(x, y) = v * window;
    }
  return c;
}

Gray AlphaOf(const Color& c) {
  Gray a(c.w, c.h);
  for (size_t i = 0; i < c.v.size(); ++i)
    a.v[i] = std::max(c.v[i].r, std::max(c.v[i].g, c.v[i].b));
  return a;
}

void TgaSprite(Show& show, const char* name, const Color& c) {
  Gray a = AlphaOf(c);
  show.Tga(name, c, 32, false, &a);
}

// A sun: a disc with a bright rim of light, a corona and soft rays.
Color Sun(Rgb inner, Rgb outer, float radius, uint32_t seed) {
  Color c(kS, kS);
  for (int y = 0; y < kS; ++y)
    for (int x = 0; x < kS; ++x) {
      float dx = (float)x - kC, dy = (float)y - kC;
      float d = std::sqrt(dx * dx + dy * dy);
      float window = 1 - Smooth(25.0f, 31.0f, d);
      float disc = 1 - Smooth(radius - 1.0f, radius + 1.0f, d);
      float a = std::atan2(dy, dx);
      float rays = 0.5f + 0.5f * ValueNoise(a * 6.0f / kPi + 12, 0.5f, seed, 12);
      float corona = Glow(dx, dy, 30.0f, 2.5f) * (0.6f + 0.6f * rays);
      Rgb v = Mix(outer, inner, 1 - Clamp01(d / radius)) * disc + outer * corona * 0.8f;
      c.at(x, y) = v * window;
    }
  return c;
}

}  // namespace

bool MakeSprites(Show& show) {
  // The intro's three orbiting flares: gold, cyan and violet, each with its own ring.
  TgaSprite(show, "data\\flares1.tga",
            Flare({Hex(0xfff4d0), Hex(0xffa030), 6, 22, 4, 0.8f, 16, 0.25f}));
  TgaSprite(show, "data\\flares2.tga",
            Flare({Hex(0xe0ffff), Hex(0x20b0ff), 5, 20, 6, 0.6f, 12, 0.35f}));
  TgaSprite(show, "data\\flares3.tga",
            Flare({Hex(0xfff0ff), Hex(0x9040ff), 5, 24, 0, 0, 19, 0.3f}));
  // ROTOALPHA's flare: a cool hexagonal glint.
  TgaSprite(show, "data\\flare.tga",
            Flare({Hex(0xffffff), Hex(0x40e0d0), 7, 26, 6, 0.9f, 22, 0.2f}));
  // The star sphere's stars and the knot's and metaballs' flare.
  // The stars fly over black: each carries a wide blue glow, so the swarm lights the
  // sky around it and overlapping stars pool into a nebula.
  Color star = Flare({Hex(0xffffff), Hex(0x6090ff), 4, 18, 4, 1.0f, 0, 0});
  for (int y = 0; y < kS; ++y)
    for (int x = 0; x < kS; ++x) {
      float dx = (float)x - kC, dy = (float)y - kC;
      float window = 1 - Smooth(24.0f, 31.0f, std::sqrt(dx * dx + dy * dy));
      star.at(x, y) += Hex(0x3050e0) * (Glow(dx, dy, 30.0f, 1.2f) * 0.7f * window);
    }
  TgaSprite(show, "data\\flar1.tga", star);
  TgaSprite(show, "data\\flar2.tga", Flare({Hex(0xffe0ff), Hex(0xd040c0), 6, 24, 0, 0, 0, 0}));
  // The particles' four kinds, round sparks around the spectrum.
  const uint32_t sparks[4][2] = {{0xffe0e8, 0xff4070}, {0xfff0c0, 0xffb020},
                                 {0xd0fff8, 0x20e0c0}, {0xe8e0ff, 0x7050ff}};
  for (int k = 0; k < 4; ++k) {
    char name[32];
    snprintf(name, sizeof name, "DATA\\flare%d.tga", k + 1);
    // Drawn a dozen pixels wide, so the spark fills most of its square: a broad core in a
    // halo that reaches the window.
    TgaSprite(show, name, Flare({Hex(sparks[k][0]), Hex(sparks[k][1]), 13, 30, 0, 0, 0, 0}));
  }
  // The two suns of ROTOALPHA: a golden one and a deep red one.
  TgaSprite(show, "data\\sol1.tga", Sun(Hex(0xfffbe0), Hex(0xffb030), 11, 31));
  TgaSprite(show, "data\\sol2.tga", Sun(Hex(0xffe0c0), Hex(0xff4020), 9, 32));

  // The clouds' particles, stored as palette GIFs: index = brightness, colour from a ramp.
  Gray dot(kS, kS);
  for (int y = 0; y < kS; ++y)
    for (int x = 0; x < kS; ++x) {
      float dx = (float)x - kC, dy = (float)y - kC;
      dot.at(x, y) = Glow(dx, dy, 10, 1.8f) * 0.85f + Glow(dx, dy, 28, 3.0f) * 0.35f;
    }
  if (!show.GifGray("DATA\\PARTRA.GIF", dot,
                    RampPalette({Hex(0x000000), Hex(0x102080), Hex(0x3a90ff), Hex(0xd0f4ff),
                                 Hex(0xffffff)})))
    return false;
  if (!show.GifGray("DATA\\PARTR.GIF", dot,
                    RampPalette({Hex(0x000000), Hex(0x601000), Hex(0xff7a20), Hex(0xffe8a0),
                                 Hex(0xffffff)})))
    return false;
  // ESTEL's grey knot particle, drawn into an 8-bit plane.
  Gray grey(kS, kS);
  for (int y = 0; y < kS; ++y)
    for (int x = 0; x < kS; ++x)
      grey.at(x, y) = Glow((float)x - kC, (float)y - kC, 26, 2.4f) * 0.9f;
  return show.GifGray("data\\part.gif", grey);
}

}  // namespace art
