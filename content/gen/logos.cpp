// The group's logos: the intro logo, the closing logo's shadow and light layers, the wide
// scrolling strip and the text picture.
#include "pictures.h"
#include "text.h"

namespace art {

std::vector<Pt> PrismTriangle(float cx, float cy, float s, float rot) {
  // Centroid at (cx, cy): corners at distance s / sqrt(3).
  return Regular(cx, cy, s / std::sqrt(3.0f), 3, rot - kPi / 2);
}

namespace {

// The prism emblem into a gray picture: three facets of different light meeting at the
// centre, bright edges, a beam entering from the left and a fan of rays leaving on the right.
// Levels are chosen for the intro logo's palette, where brightness also turns the hue.
void Emblem(Gray& g, float cx, float cy, float s, bool beams) {
  std::vector<Pt> t = PrismTriangle(cx, cy, s);
  const Pt c{cx, cy};
  const float facet[3] = {0.50f, 0.74f, 0.36f};
  for (int i = 0; i < 3; ++i) {
    std::vector<Pt> f = {t[i], t[(i + 1) % 3], c};
    FillPolygon(g, f, facet[i]);
  }
  for (int y = 0; y < g.h; ++y)
    for (int x = 0; x < g.w; ++x) {
      float px = (float)x + 0.5f, py = (float)y + 0.5f;
      float d = 1e9f, inner = 1e9f;
      for (int i = 0; i < 3; ++i) {
        d = std::min(d, SegmentDistance(t[i], t[(i + 1) % 3], px, py));
        inner = std::min(inner, SegmentDistance(t[i], c, px, py));
      }
      g.Max(x, y, 0.97f * (1 - Smooth(0.6f, 1.8f, d)));
      g.Max(x, y, 0.85f * (1 - Smooth(0.3f, 1.2f, inner)) * (PolygonCoverage(t, px, py) > 0.5f));
    }
  if (!beams) return;
  // The entering beam hits the left face at its middle.
  Pt hit{(t[0].x + t[2].x) / 2, (t[0].y + t[2].y) / 2};
  Pt from{hit.x - s * 1.2f, hit.y + s * 0.35f};
  for (int y = 0; y < g.h; ++y)
    for (int x = 0; x < g.w; ++x) {
      float px = (float)x + 0.5f, py = (float)y + 0.5f;
      if (PolygonCoverage(t, px, py) > 0.5f) continue;
      float d = SegmentDistance(from, hit, px, py);
      float along = Clamp01((px - from.x) / (hit.x - from.x));
      g.Max(x, y, 0.9f * along * (1 - Smooth(0.4f, 1.6f, d)));
    }
  // The fan: six rays from the right face, each at its own level (its own hue).
  Pt exit{(t[0].x + t[1].x) / 2, (t[0].y + t[1].y) / 2};
  for (int r = 0; r < 6; ++r) {
    float a = -0.05f + 0.09f * (float)r;
    Pt end{exit.x + std::cos(a) * s * 1.3f, exit.y + std::sin(a) * s * 1.3f};
    float level = 0.30f + 0.12f * (float)r;
    for (int y = (int)std::min(exit.y, end.y) - 3; y <= (int)std::max(exit.y, end.y) + 3; ++y)
      for (int x = (int)exit.x; x <= (int)end.x + 2; ++x) {
        float px = (float)x + 0.5f, py = (float)y + 0.5f;
        if (PolygonCoverage(t, px, py) > 0.5f) continue;
        float d = SegmentDistance(exit, end, px, py);
        float fade = 1 - Clamp01((px - exit.x) / (end.x - exit.x));
        g.Max(x, y, level * (0.5f + 0.5f * fade) * (1 - Smooth(0.5f, 2.2f, d)));
      }
  }
}

// Lettering with a top-lit bevel: brighter towards the top of each letter.
void Lettering(Gray& g, const std::string& text, float cx, float baseline, float size, float a) {
  Gray t(g.w, g.h);
  TextStyle st;
  st.size = size;
  st.spacing = size * 0.06f;
  DrawTextCentred(t, text, cx, baseline, st, 1.0f);
  for (int y = 0; y < g.h; ++y)
    for (int x = 0; x < g.w; ++x) {
      float cover = t.at(x, y);
      if (cover <= 0) continue;
      float lit = 0.75f + 0.25f * Clamp01((baseline - (float)y) / (size * 0.75f));
      g.Max(x, y, a * cover * lit);
    }
}

}  // namespace

bool MakeLogos(Show& show) {
  // --- the intro logo: index = brightness (the silhouette mask), colour from a ramp that
  // runs from indigo through violet and cyan to a warm white ---
  {
    Gray logo(320, 240);
    Emblem(logo, 160, 98, 104, true);
    Lettering(logo, "TESSARIN", 160, 188, 40, 0.93f);
    TextStyle small;
    small.size = 13;
    small.spacing = 5;
    DrawTextCentred(logo, "presents  orvale", 160, 210, small, 0.55f);
    std::vector<Rgb> ramp = {Hex(0x000000), Hex(0x140a3c), Hex(0x3a1c8c), Hex(0x6a3cd8),
                             Hex(0x2aa8e8), Hex(0x7ee8f0), Hex(0xf4e6a8), Hex(0xffffff)};
    if (!show.GifGray("data\\tes_logo.gif", logo, RampPalette(ramp))) return false;
  }
  // --- the closing logo: light layer (lightens the view to white) and shadow layer (a soft,
  // offset halo that darkens what is behind, so the light reads on any picture) ---
  {
    Gray light(320, 240);
    Emblem(light, 160, 78, 70, false);
    Lettering(light, "TESSARIN", 160, 158, 44, 1.0f);
    TextStyle small;
    small.size = 16;
    small.spacing = 6;
    DrawTextCentred(light, "orvale", 160, 190, small, 0.85f);
    DrawTextCentred(light, "light  water  crystal", 160, 210, TextStyle{11, 1, 3}, 0.6f);
    Gray shadow(320, 240);
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x) {
        float v = light.Clamped(x - 3, y - 3);
        shadow.at(x, y) = std::max(v, light.at(x, y));
      }
    Blur(shadow, 3, 3);
    for (float& v : shadow.v) v = Clamp01(v * 2.2f) * 0.92f;
    if (!show.GifGray("data\\tesfin.gif", light)) return false;
    if (!show.GifGray("data\\tesfin1.gif", shadow)) return false;
  }
  // --- the scrolling strip: a period of 1344 columns (the scroll wraps there), extended by
  // the 336 columns a 320-wide view plus its jitter can reach past the wrap ---
  {
    const int period = 1344, width = period + 336, height = 190;
    Gray wide(period * 2, height);
    TextStyle st;
    st.size = 70;
    // The part shows the strip twice, up to 18 columns apart: the letters stand well apart so
    // the copies read as a trembling ghost, not as one bar. The words shrink until each has a
    // gap of a fifth of a view before the next.
    st.spacing = 16;
    const char* words[] = {"ORVALE", "TESSARIN", "LIGHT", "WATER", "CRYSTAL"};
    float total = 0;
    for (;;) {
      total = 0;
      for (const char* w : words) total += TextWidth(w, st);
      if ((float)period - total >= 5 * 64.0f || st.size < 20) break;
      st.size -= 2;
    }
    const float gap = ((float)period - total) / 5.0f;
    float x = gap / 2;
    for (const char* w : words) {
      float wW = TextWidth(w, st);
      DrawText(wide, w, x, 122, st, 0.92f);
      // A small prism between the words, standing on the baseline.
      FillPolygon(wide, PrismTriangle(x + wW + gap / 2, 104, 30), 0.55f);
      x += wW + gap;
    }
    // A faint waterline under everything, rippling.
    for (int xx = 0; xx < period; ++xx) {
      float y = 136 + 2.0f * std::sin((float)xx * 2 * kPi / 96.0f);
      for (int yy = (int)y - 2; yy <= (int)y + 2; ++yy)
        wide.Max(xx, yy, 0.35f * (1 - Smooth(0.0f, 2.0f, std::fabs((float)yy - y))));
    }
    Gray strip(width, height);
    for (int yy = 0; yy < height; ++yy)
      for (int xx = 0; xx < width; ++xx) {
        int p = xx % period;
        strip.at(xx, yy) = std::max(wide.at(p, yy), wide.at(p + period, yy));
      }
    if (!show.GifGray("data\\logscrll.gif", strip)) return false;
  }
  // --- the text picture (loaded by BRUJA, not shown) ---
  {
    Gray words(320, 240);
    TextStyle st;
    st.size = 30;
    DrawTextCentred(words, "OrVaLe", 160, 110, st);
    st.size = 18;
    DrawTextCentred(words, "by Tessarin", 160, 140, st);
    Color c(320, 240);
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x) {
        Rgb bg = Mix(Hex(0x060a20), Hex(0x102848), (float)y / 240.f);
        c.at(x, y) = Mix(bg, Spectrum((float)x / 320.f) * 0.4f + Rgb(0.6f, 0.6f, 0.6f), words.at(x, y));
      }
    if (!show.GifColor("data\\txt1.gif", c)) return false;
  }
  return true;
}

}  // namespace art
