// Bitmap fonts cut from a picture of 26 x 4 equal cells, drawn into 8-bit planes by maximum.
//
// Cells: row 0 columns 0..9 are glyphs 0..9 ("/", "0" .. "8"); rows 1..3 columns 0..25 are
// glyphs 10 + 26 * (row - 1) + column ("A".."Z", "a".."z", punctuation).
#pragma once
#include <cstdint>

struct TImage;

// One block from GetMem: the size, then Width * Height palette indices row by row.
struct FONT_Glyph {
  int32_t Width;
  int32_t Height;
  uint8_t* Pixels() { return (uint8_t*)(this + 1); }
  const uint8_t* Pixels() const { return (const uint8_t*)(this + 1); }
};

const int32_t FONT_GlyphCount = 88;

struct FONT_Font {
  FONT_Glyph* Glyphs[FONT_GlyphCount];
  int32_t CellWidth;
  int32_t CellHeight;
};

// Loads the picture at 8 bits per pixel and cuts it; nullptr (reported) when the picture cannot
// be had or is too small for 26 x 4 cells.
FONT_Font* FONT_Load(const char* path);
// Cuts a font from an 8-bit picture without changing it; index 1 is taken as 0. nullptr
// (reported) when the picture is not 8-bit, too small or memory runs out.
FONT_Font* FONT_FromImage(const TImage* image, const char* name);
// Releases the 88 glyphs and then the font.
void FONT_Free(FONT_Font* font);
// The glyph of one text byte: "/" 0, "0".."8" 1..9, "A".."Z" 10..35, "a".."z" 36..61, then
// . 62  , 63  ( 66  ) 67  { 68  } 69  ? 70  : 71  @ 72  < 73  > 74  + 75  - 76  ! 77  " 78;
// every other byte (the space and "9" too) gives 80.
int32_t FONT_CharIndex(uint8_t c);
// Draws a zero-terminated text with its first glyph's top-left corner at (x, y) of an 8-bit target
// whose rows are GBL_Width bytes apart and which has GBL_Height rows; each further character
// starts advance columns on (0: the cell width). A target byte becomes the glyph byte when that is
// larger. Glyphs are clipped on all four sides. Nothing is drawn when enable is false.
void FONT_DrawText(int32_t x, int32_t y, const char* text, const FONT_Font* font, uint8_t* target,
                   int32_t advance, bool enable);
