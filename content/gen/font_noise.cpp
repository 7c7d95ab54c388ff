// The caption font "data\fontzm01.gif" and the film grain "data\ruido1.gif".
#include <algorithm>
#include <cstdio>

#include "pictures.h"
#include "text.h"

namespace art {

namespace {

// The font grid: 26 x 4 cells of 20 x 30 pixels, drawn for text laid out with one advance of
// 16 (or more) pixels. Every glyph comes from the monospaced face, with its ink centred on the
// advance's middle and at most kInk columns wide, so two letters keep three empty columns
// between them and still two when a shaken copy lands a column off. The baseline sits on row
// 22 of a cell, leaving room for descenders.
constexpr int kCellW = 20, kCellH = 30, kBaseline = 22, kInk = 13, kAdvance = 16;
constexpr float kSize = 22;
// The captions shake their copies by up to four rows: the dot of "i" and "j" sits this many
// empty rows above the stem, so the two still fall apart and "i" never reads as "l".
constexpr int kDotGap = 6;

// Coverage to ink: the faint fringe goes (it only smears the copies into each other), the
// rest rises to full intensity over a short ramp so the strokes keep one weight.
float Ink(uint8_t coverage) { return Clamp01(((float)coverage / 255.0f - 0.22f) / 0.5f); }

void PutGlyph(Gray& g, int col, int row, unsigned long ch) {
  Glyph gl = RenderMonoGlyph(ch, kSize, 1.0f);
  // The ink's columns (the bitmap can carry empty ones at its edges).
  auto inkColumns = [](const Glyph& gl, int& first, int& last) {
    first = gl.w, last = -1;
    for (int j = 0; j < gl.h; ++j)
      for (int i = 0; i < gl.w; ++i)
        if (Ink(gl.coverage[(size_t)j * gl.w + i]) > 0) first = std::min(first, i), last = std::max(last, i);
  };
  int first, last;
  inkColumns(gl, first, last);
  for (float condense = 0.98f; last - first + 1 > kInk && condense > 0.5f; condense -= 0.04f) {
    gl = RenderMonoGlyph(ch, kSize, condense);
    inkColumns(gl, first, last);
  }
  if (last < first) return;
  Gray cell(kCellW, kCellH);
  const int x0 = (kAdvance - (last - first + 1)) / 2 - first, y0 = kBaseline - gl.top;
  for (int j = 0; j < gl.h; ++j)
    for (int i = 0; i < gl.w; ++i) cell.Max(x0 + i, y0 + j, Ink(gl.coverage[(size_t)j * gl.w + i]));
  if (ch == 'i' || ch == 'j') {
    // Rows from the top: the dot, then empty rows, then the stem. Lift the dot to kDotGap.
    auto rowInk = [&](int y) {
      for (int x = 0; x < kCellW; ++x)
        if (cell.at(x, y) > 0) return true;
      return false;
    };
    int top = 0;
    while (top < kCellH && !rowInk(top)) ++top;
    int dotEnd = top;
    while (dotEnd < kCellH && rowInk(dotEnd)) ++dotEnd;
    int stem = dotEnd;
    while (stem < kCellH && !rowInk(stem)) ++stem;
    const int lift = std::min(top - 1, kDotGap - (stem - dotEnd));
    if (lift > 0)
      for (int y = top; y < dotEnd; ++y)
        for (int x = 0; x < kCellW; ++x) {
          cell.at(x, y - lift) = cell.at(x, y);
          cell.at(x, y) = 0;
        }
  }
  for (int y = 0; y < kCellH; ++y)
    for (int x = 0; x < kCellW; ++x) g.Max(col * kCellW + x, row * kCellH + y, cell.at(x, y));
}

}  // namespace

bool MakeFontAndNoise(Show& show) {
  Gray font(26 * kCellW, 4 * kCellH);
  const char* digits = "/012345678";
  for (int c = 0; c < 10; ++c) PutGlyph(font, c, 0, (unsigned char)digits[c]);
  for (int c = 0; c < 26; ++c) {
    PutGlyph(font, c, 1, (unsigned long)('A' + c));
    PutGlyph(font, c, 2, (unsigned long)('a' + c));
  }
  // Row 3: glyphs 62 .. 87. Cells 64, 65, 79 and 81 .. 87 are never selected; 80 stands for
  // the space and every character without a glyph, so it stays empty.
  const struct {
    int glyph;
    char ch;
  } punctuation[] = {{62, '.'}, {63, ','}, {66, '('}, {67, ')'}, {68, '{'}, {69, '}'},
                     {70, '?'}, {71, ':'}, {72, '@'}, {73, '<'}, {74, '>'}, {75, '+'},
                     {76, '-'}, {77, '!'}, {78, '"'}};
  for (const auto& p : punctuation) PutGlyph(font, p.glyph - 62, 3, (unsigned char)p.ch);
  if (!show.GifGray("data\\fontzm01.gif", font)) return false;

  // Film grain 360 x 240 (the parts scroll it by up to 34 columns): fine grain around a dim
  // grey, slow blotches of flicker, a few vertical scratches and specks of dust.
  Gray noise(360, 240);
  Rng rng(1201);
  for (int y = 0; y < noise.h; ++y)
    for (int x = 0; x < noise.w; ++x) {
      float g = (rng.Unit() + rng.Unit() + rng.Unit()) / 3.0f;  // a bell around 0.5
      float blotch = Fbm((float)x / 40.0f, (float)y / 30.0f, 77, 3);
      noise.at(x, y) = 0.05f + 0.22f * g * g * 2.0f * (0.6f + 0.8f * blotch);
    }
  for (int s = 0; s < 9; ++s) {
    int x = rng.Int(noise.w), y0 = rng.Int(noise.h), len = 40 + rng.Int(180);
    float a = rng.Range(0.30f, 0.55f);
    for (int y = y0; y < y0 + len && y < noise.h; ++y) {
      x += rng.Int(9) == 0 ? rng.Int(3) - 1 : 0;
      noise.Max(x, y, a * (0.7f + 0.3f * rng.Unit()));
    }
  }
  for (int d = 0; d < 70; ++d) {
    float cx = rng.Range(0, (float)noise.w), cy = rng.Range(0, (float)noise.h);
    float r = rng.Range(0.8f, 2.6f), a = rng.Range(0.35f, 0.8f);
    for (int y = (int)(cy - 3); y <= (int)(cy + 3); ++y)
      for (int x = (int)(cx - 3); x <= (int)(cx + 3); ++x)
        noise.Max(x, y, a * Glow((float)x - cx, (float)y - cy, r + 1, 1.0f));
  }
  return show.GifGray("data\\ruido1.gif", noise);
}

}  // namespace art
