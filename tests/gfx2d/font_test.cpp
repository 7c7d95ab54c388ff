// Bitmap fonts: cutting the 26 x 4 cell picture, the character map and the clipped maximum draw.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/memory.h"
#include "gfx2d/font.h"
#include "guarded.h"
#include "image/image.h"

namespace {

std::vector<std::string> g_traces, g_errors;
void TraceSink(const char* m) { g_traces.push_back(m); }
void ErrorSink(const char* m) { g_errors.push_back(m); }

// A font picture of 26 x 4 cells of cw x ch plus some leftover columns and rows. Each pixel
// tells its cell and place: 10 + cell number in row 0 of each cell, else 2 + (x + y) % 50; the
// last pixel of each cell is index 1.
struct FontPicture {
  std::vector<uint8_t> bits;
  TImage image{};
  FontPicture(int cw, int ch, int extraW = 0, int extraH = 0) {
    const int w = 26 * cw + extraW, h = 4 * ch + extraH;
    bits.assign((size_t)w * h, 0);
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        const int cell = (y / ch) * 26 + x / cw, cx = x % cw, cy = y % ch;
        uint8_t v = cy == 0 ? (uint8_t)(10 + cell) : (uint8_t)(2 + (cx + cy) % 50);
        if (cx == cw - 1 && cy == ch - 1) v = 1;
        bits[(size_t)y * w + x] = v;
      }
    image = TImage{w, h, 8, w, nullptr, bits.data()};
  }
};

class Gfx2dFont : public ::testing::Test {
 protected:
  void SetUp() override {
    g_traces.clear();
    g_errors.clear();
    SYSWIN_SetTraceSink(TraceSink);
    SYSWIN_SetErrorSink(ErrorSink);
    SYSWIN_SetErrorsQuiet(true);
    view = MakeCurrentView(40, 20);
  }
  void TearDown() override {
    SYSWIN_SetTraceSink(nullptr);
    SYSWIN_SetErrorSink(nullptr);
    SYSWIN_SetErrorsQuiet(false);
    VIEW_Free(view);
  }
  View* view = nullptr;
};

TEST_F(Gfx2dFont, CutsEightyEightGlyphsFromTheCells) {
  FontPicture pic(16, 16);  // 416 x 64
  FONT_Font* font = FONT_FromImage(&pic.image, "data\\fontzm01.gif");
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->CellWidth, 16);
  EXPECT_EQ(font->CellHeight, 16);
  ASSERT_FALSE(g_traces.empty());
  EXPECT_EQ(g_traces.back(), "Cargando fuente data\\fontzm01.gif (16,16)");
  for (int g = 0; g < FONT_GlyphCount; g++) {
    ASSERT_NE(font->Glyphs[g], nullptr);
    EXPECT_EQ(font->Glyphs[g]->Width, 16);
    EXPECT_EQ(font->Glyphs[g]->Height, 16);
    // Glyphs 0..9 are row 0, columns 0..9; then rows 1..3 in full.
    const int cell = g < 10 ? g : 26 + (g - 10);
    EXPECT_EQ(font->Glyphs[g]->Pixels()[0], 10 + cell) << g;
    EXPECT_EQ(font->Glyphs[g]->Pixels()[16 + 3], 2 + 4) << g;
    EXPECT_EQ(font->Glyphs[g]->Pixels()[16 * 16 - 1], 0) << "index 1 is dropped";
  }
  FONT_Free(font);
}

TEST_F(Gfx2dFont, LeftoverColumnsAndRowsAreIgnoredAndSmallPicturesRefused) {
  FontPicture pic(3, 5, 25, 3);  // 103 x 23: cells 3 x 5
  FONT_Font* font = FONT_FromImage(&pic.image, "odd");
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->CellWidth, 3);
  EXPECT_EQ(font->CellHeight, 5);
  EXPECT_EQ(font->Glyphs[87]->Pixels()[0], 10 + 103);  // the last cell of row 3
  FONT_Free(font);

  std::vector<uint8_t> few(25 * 3, 0);
  TImage narrow{25, 3, 8, 25, nullptr, few.data()};
  EXPECT_EQ(FONT_FromImage(&narrow, "narrow"), nullptr);
  TImage deep{26, 4, 32, 104, nullptr, few.data()};
  EXPECT_EQ(FONT_FromImage(&deep, "deep"), nullptr);
  EXPECT_EQ(FONT_FromImage(nullptr, "none"), nullptr);
  EXPECT_EQ(g_errors.size(), 3u);
}

TEST_F(Gfx2dFont, CharacterMap) {
  struct {
    char c;
    int glyph;
  } map[] = {{'/', 0}, {'0', 1},  {'8', 9},  {'9', 80}, {'A', 10}, {'Z', 35}, {'a', 36},
             {'z', 61}, {'.', 62}, {',', 63}, {'(', 66}, {')', 67}, {'{', 68}, {'}', 69},
             {'?', 70}, {':', 71}, {'@', 72}, {'<', 73}, {'>', 74}, {'+', 75}, {'-', 76},
             {'!', 77}, {'"', 78}, {' ', 80}, {'#', 80}, {'\'', 80}};
  for (const auto& m : map) EXPECT_EQ(FONT_CharIndex((uint8_t)m.c), m.glyph) << m.c;
  EXPECT_EQ(FONT_CharIndex(0xE9), 80);
}

// A font whose glyph g is filled with the value g + 1 (glyph sizes 3 x 4).
FONT_Font* NumberedFont() {
  FONT_Font* font = (FONT_Font*)GetMem(sizeof(FONT_Font));
  font->CellWidth = 3;
  font->CellHeight = 4;
  for (int g = 0; g < FONT_GlyphCount; g++) {
    FONT_Glyph* glyph = (FONT_Glyph*)GetMem(sizeof(FONT_Glyph) + 12);
    glyph->Width = 3;
    glyph->Height = 4;
    for (int i = 0; i < 12; i++) glyph->Pixels()[i] = (uint8_t)(g + 1);
    font->Glyphs[g] = glyph;
  }
  return font;
}

TEST_F(Gfx2dFont, DrawsEachCharacterAdvanceColumnsOnByMaximum) {
  FONT_Font* font = NumberedFont();
  Guarded<uint8_t> target(40 * 20);
  target[2 * 40 + 1] = 200;  // larger than the glyph: stays
  FONT_DrawText(1, 2, "A9a", font, target.data(), 5, true);
  for (int y = 0; y < 20; y++)
    for (int x = 0; x < 40; x++) {
      int want = 0;
      if (y >= 2 && y < 6) {
        if (x >= 1 && x < 4) want = 11;    // glyph 10
        if (x >= 6 && x < 9) want = 81;    // glyph 80
        if (x >= 11 && x < 14) want = 37;  // glyph 36
      }
      if (x == 1 && y == 2) want = 200;
      ASSERT_EQ(target[y * 40 + x], want) << x << "," << y;
    }
  // The same text again at the same place changes nothing.
  std::vector<uint8_t> once = target.Copy();
  FONT_DrawText(1, 2, "A9a", font, target.data(), 5, true);
  EXPECT_EQ(target.Copy(), once);
  // Advance 0 is the cell width; disabled draws nothing.
  FONT_DrawText(0, 10, "//", font, target.data(), 0, true);
  EXPECT_EQ(target[10 * 40 + 3], 1);
  EXPECT_EQ(target[10 * 40 + 6], 0);
  FONT_DrawText(0, 15, "AAAA", font, target.data(), 0, false);
  EXPECT_EQ(target[15 * 40], 0);
  EXPECT_TRUE(target.GuardsIntact());
  FONT_Free(font);
}

TEST_F(Gfx2dFont, ClipsOnAllFourEdges) {
  FONT_Font* font = NumberedFont();
  struct {
    int x, y;
    int rows, cols;  // of the glyph that stay inside
  } cases[] = {
      {5, 20 - 2, 2, 3},    // the top row lies two rows above the bottom: two rows drawn
      {5, 20, 0, 0},        // at the bottom edge: nothing
      {-2, 3, 4, 1},        // left
      {5, -3, 1, 3},        // top
      {38, 3, 4, 2},        // right
      {-100, -100, 0, 0},
      {1000, 1000, 0, 0},
  };
  for (const auto& c : cases) {
    Guarded<uint8_t> target(40 * 20);
    FONT_DrawText(c.x, c.y, "A", font, target.data(), 0, true);
    int lit = 0;
    for (int i = 0; i < 40 * 20; i++) lit += target[i] != 0;
    EXPECT_EQ(lit, c.rows * c.cols) << c.x << "," << c.y;
    EXPECT_TRUE(target.GuardsIntact()) << c.x << "," << c.y;
  }
  // A long text running far past the right edge.
  Guarded<uint8_t> target(40 * 20);
  std::string longText(5000, 'W');
  FONT_DrawText(-30, 0, longText.c_str(), font, target.data(), 2147483647, true);
  FONT_DrawText(0, 0, longText.c_str(), font, target.data(), -7, true);
  EXPECT_TRUE(target.GuardsIntact());
  FONT_Free(font);
}

}  // namespace
