// The credits' pictures (one per member, the group and the production), the members' "code"
// textures and the three "matrix" textures of CELULA, the chip pictures of RTZI and the
// captions of TXT2's prism pictures. All are 8-bit intensity planes.
#include <algorithm>
#include <cstdio>

#include "pictures.h"
#include "text.h"

namespace art {

namespace {

// Draws text so that it fits maxWidth, condensing it when it is wider.
void FitText(Gray& g, const std::string& text, float cx, float baseline, float size, float maxWidth,
             float a = 1.0f, float spacing = 0) {
  TextStyle st;
  st.size = size;
  st.spacing = spacing;
  float w = TextWidth(text, st);
  if (w > maxWidth) {
    // Condensing narrows the glyphs, not the spacing between them: solve for the glyphs' share,
    // then narrow further while rounding of the advances still leaves the line too wide.
    const float gaps = st.spacing * (float)(text.size() > 0 ? text.size() - 1 : 0);
    st.condense = std::max(0.3f, (maxWidth - gaps) / std::max(1.0f, w - gaps));
    for (int i = 0; i < 20 && TextWidth(text, st) > maxWidth; i++) st.condense *= 0.98f;
  }
  DrawTextCentred(g, text, cx, baseline, st, a);
}

void Sparkles(Gray& g, int count, uint32_t seed, float level) {
  Rng rng(seed);
  for (int i = 0; i < count; ++i) {
    float x = rng.Range(0, (float)g.w), y = rng.Range(20, (float)g.h - 20);
    float r = rng.Range(2, 6), a = level * rng.Range(0.4f, 1.0f);
    for (int yy = (int)(y - r); yy <= (int)(y + r); ++yy)
      for (int xx = (int)(x - r); xx <= (int)(x + r); ++xx) {
        float dx = (float)xx - x, dy = (float)yy - y;
        float cross = std::max(std::exp(-dx * dx * 2) * Glow(0, dy, r, 1), std::exp(-dy * dy * 2) * Glow(dx, 0, r, 1));
        g.Max(xx, yy, a * cross);
      }
  }
}

Gray MemberPicture(const std::string& name, const std::string& role, uint32_t seed) {
  Gray g(320, 240);
  // A faint prism behind the name, its edges a little brighter than its faces.
  std::vector<Pt> t = PrismTriangle(160, 112, 150);
  FillPolygon(g, t, 0.12f, 2.0f);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      float d = 1e9f;
      for (int i = 0; i < 3; ++i)
        d = std::min(d, SegmentDistance(t[i], t[(i + 1) % 3], (float)x + 0.5f, (float)y + 0.5f));
      g.Max(x, y, 0.3f * (1 - Smooth(0.5f, 1.8f, d)));
    }
  FitText(g, name, 160, 132, 52, 290, 1.0f, 2);
  FitText(g, role, 160, 168, 17, 280, 0.7f, 3);
  Sparkles(g, 6, seed, 0.8f);
  return g;
}

// Lines of text in a small size, one intensity per line (a hint of syntax colours).
Gray CodeTexture(const std::vector<std::string>& lines, uint32_t seed) {
  Gray g(256, 256);
  TextStyle st;
  st.size = 10;
  Rng rng(seed);
  for (int row = 0; row < 19; ++row) {
    const std::string& line = lines[(size_t)row % lines.size()];
    float level = line.find("//") == 0 ? 0.45f : (line.find('(') != std::string::npos ? 0.95f : 0.75f);
    DrawText(g, line, 4 + (float)(row % 3) * 2, 12 + (float)row * 13, st, level);
  }
  // A cursor block and a scan line, as on a screen.
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) g.at(x, y) *= 0.85f + 0.15f * (float)((y & 1) == 0);
  int cy = 12 + 13 * rng.Int(18);
  for (int y = cy - 9; y < cy + 2; ++y)
    for (int x = 200; x < 207; ++x) g.Max(x, y, 0.9f);
  return g;
}

// The member's name across a cleared band of a code texture. The overlay shows the texture
// scrolling up by 80 rows, and rows 128..207 stay in the picture all the while: the name
// sits there, so it can be read over the code while the overlay's glow burns the picture
// under it to white.
Gray WithName(Gray g, const std::string& name) {
  for (int y = 140; y < 198; ++y)
    for (int x = 0; x < 256; ++x) g.at(x, y) = 0;
  FitText(g, name, 128, 186, 44, 236, 1.0f, 2);
  return g;
}

// The tracker screen of the musician: rows of note, instrument and effect columns.
Gray TrackerTexture() {
  Gray g(256, 256);
  TextStyle st;
  st.size = 9;
  const char* notes[] = {"C-5", "D#5", "G-5", "A#4", "F-5", "C-6", "...", "..."};
  Rng rng(1701);
  for (int row = 0; row < 21; ++row) {
    char num[8];
    snprintf(num, sizeof num, "%02X", row * 2);
    float y = 11 + (float)row * 12;
    DrawText(g, num, 2, y, st, 0.5f);
    for (int ch = 0; ch < 4; ++ch) {
      const char* n = notes[rng.Int(8)];
      bool empty = n[0] == '.';
      float x = 22 + (float)ch * 58;
      DrawText(g, n, x, y, st, empty ? 0.35f : 0.95f);
      char ins[8];
      snprintf(ins, sizeof ins, empty ? ".." : "%02d", 1 + rng.Int(12));
      DrawText(g, ins, x + 22, y, st, 0.6f);
      if (rng.Int(4) == 0) DrawText(g, "A0F", x + 36, y, st, 0.45f);
    }
    if (row == 8)  // the play position
      for (int x = 0; x < 256; ++x)
        for (int yy = (int)y - 9; yy <= (int)y + 2; ++yy) g.Max(x, yy, 0.3f);
  }
  for (int y = 0; y < 256; ++y)
    for (int ch = 0; ch <= 4; ++ch) g.Max(19 + ch * 58, y, 0.4f);
  return g;
}

// Falling glyphs: columns of signs with a bright head and a fading trail; the trails wrap
// at the bottom, so the texture tiles vertically.
Gray MatrixTexture(float size, int columnWidth, uint32_t seed) {
  Gray g(256, 256);
  Rng rng(seed);
  TextStyle st;
  st.size = size;
  const char* signs = "0123456789ABCDEF<>+-:";
  for (int col = 0; col * columnWidth < 256; ++col) {
    int head = rng.Int(256), trail = 60 + rng.Int(160);
    for (int y = 0; y < 256 + (int)size; y += (int)size + 2) {
      int behind = ((head - y) % 256 + 256) % 256;
      if (behind > trail) continue;
      float level = behind < (int)size ? 1.0f : 0.85f * (1.0f - (float)behind / (float)trail) + 0.1f;
      std::string s(1, signs[rng.Int(21)]);
      DrawText(g, s, (float)(col * columnWidth + 1), (float)(y % 256) + size, st, level);
    }
  }
  return g;
}

void Pins(Gray& g, float x0, float y0, float x1, float y1, int n, float len, bool horizontal) {
  for (int i = 0; i < n; ++i) {
    float t = ((float)i + 0.5f) / (float)n;
    if (horizontal) {
      float x = x0 + (x1 - x0) * t;
      FillPolygon(g, {{x - 2, y0}, {x + 2, y0}, {x + 2, y0 + len}, {x - 2, y0 + len}}, 0.85f);
    } else {
      float y = y0 + (y1 - y0) * t;
      FillPolygon(g, {{x0, y - 2}, {x0 + len, y - 2}, {x0 + len, y + 2}, {x0, y + 2}}, 0.85f);
    }
  }
}

void Rect(Gray& g, float x0, float y0, float x1, float y1, float a) {
  FillPolygon(g, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, a);
}

void Outline(Gray& g, float x0, float y0, float x1, float y1, float a) {
  Rect(g, x0, y0, x1, y0 + 2, a);
  Rect(g, x0, y1 - 2, x1, y1, a);
  Rect(g, x0, y0, x0 + 2, y1, a);
  Rect(g, x1 - 2, y0, x1, y1, a);
}

// Manhattan traces from a die edge outwards, as on a micrograph.
void Traces(Gray& g, float x0, float y0, float x1, float y1, int count, uint32_t seed, float a) {
  Rng rng(seed);
  for (int i = 0; i < count; ++i) {
    float x = rng.Range(x0, x1), y = rng.Range(y0, y1);
    for (int step = 0; step < 6; ++step) {
      bool across = rng.Int(2) == 0;
      float len = rng.Range(6, 30) * (rng.Int(2) ? 1.0f : -1.0f);
      float nx = across ? std::min(x1, std::max(x0, x + len)) : x;
      float ny = across ? y : std::min(y1, std::max(y0, y + len));
      Rect(g, std::min(x, nx) - 0.8f, std::min(y, ny) - 0.8f, std::max(x, nx) + 0.8f, std::max(y, ny) + 0.8f, a);
      x = nx;
      y = ny;
    }
    FillPolygon(g, Regular(x, y, 2.2f, 8, 0), a + 0.15f);
  }
}

Gray Chip(int kind) {
  Gray g(320, 240);
  switch (kind) {
    case 1: {  // a square package with a window onto a prism die
      Rect(g, 100, 60, 220, 180, 0.45f);
      Outline(g, 100, 60, 220, 180, 0.9f);
      Pins(g, 104, 40, 216, 60, 14, 20, true);
      Pins(g, 104, 180, 216, 200, 14, 20, true);
      Pins(g, 80, 64, 100, 176, 14, 20, false);
      Pins(g, 220, 64, 240, 176, 14, 20, false);
      Rect(g, 130, 90, 190, 150, 0.15f);
      FillPolygon(g, PrismTriangle(160, 124, 50), 0.95f);
      break;
    }
    case 2: {  // a long dual-in-line package
      Rect(g, 60, 95, 260, 145, 0.5f);
      Outline(g, 60, 95, 260, 145, 0.9f);
      FillPolygon(g, Regular(72, 120, 6, 16, 0), 0.1f);
      Pins(g, 66, 75, 254, 95, 16, 20, true);
      Pins(g, 66, 145, 254, 165, 16, 20, true);
      FitText(g, "ORV 2026", 165, 127, 16, 150, 0.9f);
      break;
    }
    case 3: {  // a ball grid, seen from below
      Rect(g, 90, 50, 230, 190, 0.3f);
      Outline(g, 90, 50, 230, 190, 0.8f);
      for (int j = 0; j < 10; ++j)
        for (int i = 0; i < 10; ++i)
          if (!(i > 3 && i < 6 && j > 3 && j < 6))
            FillPolygon(g, Regular(101 + 13 * (float)i, 61 + 13 * (float)j, 4.5f, 12, 0), 0.95f);
      break;
    }
    case 4: {  // the die itself, traces running out to the pads
      Rect(g, 70, 40, 250, 200, 0.18f);
      Outline(g, 70, 40, 250, 200, 0.9f);
      Traces(g, 80, 50, 240, 190, 60, 1801, 0.7f);
      for (int i = 0; i < 12; ++i) {
        Rect(g, 76 + 14.5f * (float)i, 44, 84 + 14.5f * (float)i, 50, 0.95f);
        Rect(g, 76 + 14.5f * (float)i, 190, 84 + 14.5f * (float)i, 196, 0.95f);
      }
      break;
    }
    case 5: {  // a crystal oscillator: a rounded can with its frequency
      std::vector<Pt> can;
      for (int i = 0; i < 40; ++i) {
        float a = 2 * kPi * (float)i / 40, c = std::cos(a), s = std::sin(a);
        can.push_back({160 + 90 * (c > 0 ? 1 : -1) * std::pow(std::fabs(c), 0.4f),
                       120 + 40 * (s > 0 ? 1 : -1) * std::pow(std::fabs(s), 0.4f)});
      }
      FillPolygon(g, can, 0.55f, 2.0f);
      FitText(g, "32.768", 160, 128, 26, 150, 1.0f);
      Pins(g, 110, 160, 210, 200, 2, 40, true);
      break;
    }
    case 6: {  // an optical chip: a prism on a substrate, light guided through it
      Rect(g, 60, 70, 260, 170, 0.25f);
      Outline(g, 60, 70, 260, 170, 0.8f);
      FillPolygon(g, PrismTriangle(160, 124, 70), 0.9f);
      Rect(g, 62, 128, 132, 131, 1.0f);
      for (int r = 0; r < 5; ++r) {
        float a = -0.2f + 0.1f * (float)r;
        Pt from{182, 122}, to{258, 122 + 76 * std::tan(a)};
        for (int y = 70; y < 170; ++y)
          for (int x = 182; x < 258; ++x)
            g.Max(x, y, (0.5f + 0.1f * (float)r) * (1 - Smooth(0.3f, 1.5f, SegmentDistance(from, to, (float)x + 0.5f, (float)y + 0.5f))));
      }
      break;
    }
    default: {  // two small outline packages (loaded, never shown)
      for (int k = 0; k < 2; ++k) {
        float x = 80 + 110 * (float)k;
        Rect(g, x, 100, x + 60, 140, 0.5f);
        Pins(g, x + 4, 86, x + 56, 100, 6, 14, true);
        Pins(g, x + 4, 140, x + 56, 154, 6, 14, true);
      }
    }
  }
  return g;
}

Gray PrismCaption(const std::string& caption, float hue) {
  Gray g(320, 200);
  // Above the caption row, the light path through a prism (rows 0..119, for the eye only).
  FillPolygon(g, PrismTriangle(160, 66, 80), 0.35f);
  for (int r = 0; r < 6; ++r) {
    Pt from{183, 60}, to{300, 40 + 12 * (float)r + 20 * hue};
    for (int y = 0; y < 118; ++y)
      for (int x = 183; x < 300; ++x)
        g.Max(x, y, (0.25f + 0.05f * (float)r) * (1 - Smooth(0.3f, 1.4f, SegmentDistance(from, to, (float)x + 0.5f, (float)y + 0.5f))));
  }
  for (int y = 0; y < 118; ++y)
    for (int x = 20; x < 138; ++x)
      g.Max(x, y, 0.4f * (1 - Smooth(0.3f, 1.4f, SegmentDistance({20, 80}, {138, 66}, (float)x + 0.5f, (float)y + 0.5f))));
  // The caption: white, in rows 120..199, low enough (rows ~166..197) to run under a two-line
  // shaking caption, whose lower line ends near row 157.
  FitText(g, caption, 160, 188, 30, 300, 1.0f, 1);
  return g;
}

}  // namespace

bool MakeCredits(Show& show) {
  const struct {
    const char* file;
    const char* name;
    const char* role;
  } members[] = {{"data\\fex.gif", "Fex", "music"},
                 {"data\\jorvane.gif", "Jorvane", "code"},
                 {"data\\brectal.gif", "Brec-Tal", "code  raytracing"},
                 {"data\\mireo.gif", "Mireo", "code  engine"},
                 {"data\\tobar.gif", "Tobar", "code  3d"},
                 {"data\\quintar.gif", "Quintaris", "graphics"},
                 {"data\\tessarin.gif", "TESSARIN", "fex  jorvane  brec-tal  mireo  tobar  quintaris"},
                 {"data\\prismar.gif", "ORVALE", "a prismar production"}};
  uint32_t seed = 1900;
  for (const auto& m : members)
    if (!show.GifGray(m.file, MemberPicture(m.name, m.role, seed++))) return false;

  if (!show.GifGray("data\\fexTrack.gif", WithName(TrackerTexture(), "Fex"))) return false;
  if (!show.GifGray("data\\jorvcode.gif",
                    WithName(CodeTexture({"// sample plane to image", "for (k = 0; k < 159; k++) {",
                                 "  I[2k] = S[k];", "  I[2k+1] = (S[k] + S[k+1]) >> 1;", "}",
                                 "v = (v << 2 & 0xFCFC) + (r & m);", "pixels[j] = grey(v);"},
                                1711), "Jorvane")))
    return false;
  if (!show.GifGray("data\\tobacode.gif",
                    WithName(CodeTexture({"// one face of the mesh", "m = MATRIX_Rotate(a, b, c);",
                                 "p = MATRIX_Transform(v, m);", "z = 1.0 / p.z;",
                                 "x = p.x * z * 160 + 160;", "RASTER_Triangle(t);", "uv += duv;"},
                                1712), "Tobar")))
    return false;
  if (!show.GifGray("data\\breccode.gif",
                    WithName(CodeTexture({"// ray against sphere", "b = dot(o - c, d);",
                                 "t = b * b - dot(o - c, o - c) + r2;", "if (t > 0) {",
                                 "  t = -b - sqrt(t);", "  hit = o + d * t;", "}"},
                                1713), "Brec-Tal")))
    return false;
  if (!show.GifGray("data\\mireocod.gif",
                    WithName(CodeTexture({"// the window runs on", "w[p] = c; p = (p + 1) & 511;",
                                 "if (GetBit()) {", "  c = GetBits(8);", "} else {",
                                 "  pos = GetBits(9);", "  len = GetBits(4) + 2;", "}"},
                                1714), "Mireo")))
    return false;
  if (!show.GifGray("data\\matrix1.gif", MatrixTexture(11, 12, 1721))) return false;
  if (!show.GifGray("data\\matrix2.gif", MatrixTexture(8, 9, 1722))) return false;
  if (!show.GifGray("data\\matrix3.gif", MatrixTexture(15, 17, 1723))) return false;

  const char* chips[] = {"data\\chip1.gif", "data\\chip2.gif", "data\\chip3.gif", "data\\chip4.gif",
                         "data\\chip5.gif", "data\\chip6.gif", "data\\chip7.gif"};
  for (int k = 0; k < 7; ++k)
    if (!show.GifGray(chips[k], Chip(k + 1))) return false;
  {
    Gray g(320, 240);
    FitText(g, "PRISMAR CORE", 160, 110, 34, 280, 1.0f, 2);
    FitText(g, "light in, colours out", 160, 144, 18, 260, 0.8f, 1);
    if (!show.GifGray("data\\chip1Txt.gif", g)) return false;
  }
  if (!show.GifGray("DATA\\prism.gif", PrismCaption("light bends", 0.0f))) return false;
  if (!show.GifGray("DATA\\prism2.gif", PrismCaption("water remembers", 0.5f))) return false;
  return show.GifGray("DATA\\prism3.gif", PrismCaption("crystal keeps", 1.0f));
}

}  // namespace art
