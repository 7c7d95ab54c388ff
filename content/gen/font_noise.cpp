// The caption font "data\fontzm01.gif" and the film grain "data\ruido1.gif".
#include <cstdio>

#include "pictures.h"
#include "text.h"

namespace art {

namespace {

// The font grid: 26 x 4 cells of 20 x 30 pixels. Letters keep their ink within 15 columns so
// that captions drawn with an advance of 16 do not run into each other; wider letters are
// condensed. The baseline sits on row 22 of a cell, leaving room for descenders.
constexpr int kCellW = 20, kCellH = 30, kBaseline = 22, kInk = 15;
constexpr float kSize = 23;

void PutGlyph(Gray& g, int col, int row, unsigned long ch) {
  Glyph gl = RenderGlyph(ch, kSize, 1.0f);
  if (gl.w > kInk) gl = RenderGlyph(ch, kSize, (float)kInk / (float)gl.w * 0.98f);
  const int x0 = col * kCellW + 1 + (gl.w < kInk ? (kInk - gl.w) / 4 : 0);
  const int y0 = row * kCellH + kBaseline - gl.top;
  for (int j = 0; j < gl.h; ++j)
    for (int i = 0; i < gl.w && i < kCellW - 1; ++i) {
      int y = y0 + j;
      if (y < row * kCellH || y >= (row + 1) * kCellH) continue;
      g.Max(x0 + i, y, (float)gl.coverage[(size_t)j * gl.w + i] / 255.0f);
    }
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
  // Full intensity for the letters' bodies: coverage straight, with a touch of gain so thin
  // strokes survive the glow cuts of the captions.
  for (float& v : font.v) v = Clamp01(v * 1.08f);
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
