// Bitmap fonts: cutting the 26 x 4 cell picture into packed glyphs, the character map and the
// maximum-combine text drawer.
#include "gfx2d/font.h"

#include "base/memory.h"
#include "image/image.h"
#include "video/view.h"

namespace {

// Copies one cell into a new glyph; palette index 1 becomes 0.
FONT_Glyph* CutCell(const TImage* image, int32_t row, int32_t column, int32_t w, int32_t h) {
  // The product is taken in 64 bits; FONT_FromImage has limited w * h to 0x7FFFFFFF, so the sum
  // with the header still fits the 32-bit size.
  FONT_Glyph* glyph = (FONT_Glyph*)GetMem((uint32_t)(sizeof(FONT_Glyph) + (uint64_t)w * h));
  if (!glyph) return nullptr;
  glyph->Width = w;
  glyph->Height = h;
  uint8_t* out = glyph->Pixels();
  for (int32_t y = 0; y < h; y++) {
    const uint8_t* in = image->Bits + (int64_t)(row * h + y) * image->Pitch + (int64_t)column * w;
    // The drawer keeps the larger byte, so a 0 never changes the target: indices 0 and 1 both come
    // out transparent.
    for (int32_t x = 0; x < w; x++) *out++ = in[x] == 1 ? 0 : in[x];
  }
  return glyph;
}

void DrawGlyph(const FONT_Glyph* glyph, int64_t x, int64_t y, uint8_t* target) {
  const int64_t width = GBL_Width, height = GBL_Height;
  // Clips to the half-open ranges y0..y1 and x0..x1. A glyph 10 wide at x = -3 gets x0 = 0 and x1
  // = 7, and its rows are read from column 3 on. A glyph wholly outside leaves an empty range, so
  // its loops do nothing.
  int64_t y0 = y < 0 ? 0 : y, y1 = y + glyph->Height < height ? y + glyph->Height : height;
  int64_t x0 = x < 0 ? 0 : x, x1 = x + glyph->Width < width ? x + glyph->Width : width;
  for (int64_t row = y0; row < y1; row++) {
    const uint8_t* in = glyph->Pixels() + (row - y) * glyph->Width + (x0 - x);
    uint8_t* out = target + row * width + x0;
    for (int64_t i = 0; i < x1 - x0; i++)
      if (in[i] > out[i]) out[i] = in[i];
  }
}

}  // namespace

FONT_Font* FONT_FromImage(const TImage* image, const char* name) {
  // The name is only used in messages, where %s needs a real string.
  if (!name) name = "";
  if (!image || !image->Bits || image->Bpp != 8 || image->Width <= 0 || image->Height <= 0 ||
      image->Pitch < image->Width) {
    SYSWIN_Error("Font picture %s is not an 8-bit picture", name);
    return nullptr;
  }
  // Leftover columns and rows past the 26 x 4 cells are ignored.
  const int32_t cw = image->Width / 26, ch = image->Height / 4;
  SYSWIN_Trace("Cargando fuente %s (%i,%i)", name, cw, ch);
  // A picture under 26 pixels wide or 4 high gives a zero cell size here.
  if (cw <= 0 || ch <= 0 || (uint64_t)cw * ch > 0x7FFFFFFFu) {
    SYSWIN_Error("Font picture %s (%ix%i) is too small for 26 x 4 cells", name, image->Width,
                 image->Height);
    return nullptr;
  }
  FONT_Font* font = (FONT_Font*)GetMem(sizeof(FONT_Font));
  if (!font) return nullptr;
  font->CellWidth = cw;
  font->CellHeight = ch;
  bool ok = true;
  // The stored pointer doubles as the success flag, so the first failed cut ends both loops.
  // Together they fill slots 0..9 and 10..87, the whole table.
  for (int32_t c = 0; c < 10 && ok; c++) ok = (font->Glyphs[c] = CutCell(image, 0, c, cw, ch));
  for (int32_t r = 1; r < 4 && ok; r++)
    for (int32_t c = 0; c < 26 && ok; c++)
      ok = (font->Glyphs[10 + 26 * (r - 1) + c] = CutCell(image, r, c, cw, ch));
  if (!ok) {
    SYSWIN_Error("Not enough memory for the glyphs of font %s", name);
    FONT_Free(font);
    return nullptr;
  }
  return font;
}

void FONT_Free(FONT_Font* font) {
  if (!font) return;
  for (int32_t i = 0; i < FONT_GlyphCount; i++) {
    FreeMem(font->Glyphs[i]);
    font->Glyphs[i] = nullptr;
  }
  FreeMem(font);
}

// Results stay within 0..80, so FONT_DrawText can index the glyph table without a range check.
// From 10 on, an index follows the picture rows: '.' at 62 is row 3, column 0.
int32_t FONT_CharIndex(uint8_t c) {
  if (c == '/') return 0;
  if (c >= '0' && c <= '8') return 1 + (c - '0');
  if (c >= 'A' && c <= 'Z') return 10 + (c - 'A');
  if (c >= 'a' && c <= 'z') return 36 + (c - 'a');
  switch (c) {
    case '.': return 62;
    case ',': return 63;
    case '(': return 66;
    case ')': return 67;
    case '{': return 68;
    case '}': return 69;
    case '?': return 70;
    case ':': return 71;
    case '@': return 72;
    case '<': return 73;
    case '>': return 74;
    case '+': return 75;
    case '-': return 76;
    case '!': return 77;
    case '"': return 78;
    default: return 80;  // the glyph for every character without one of its own
  }
}

void FONT_DrawText(int32_t x, int32_t y, const char* text, const FONT_Font* font, uint8_t* target,
                   int32_t advance, bool enable) {
  if (!enable || !text || !font || !target || GBL_Width <= 0 || GBL_Height <= 0) return;
  if (advance == 0) advance = font->CellWidth;
  int64_t at = x;  // wide enough that a long text cannot wrap round
  // Reading the text as unsigned bytes keeps codes above 127 positive; they get the default glyph.
  for (const uint8_t* p = (const uint8_t*)text; *p; p++, at += advance) {
    const FONT_Glyph* glyph = font->Glyphs[FONT_CharIndex(*p)];
    if (glyph) DrawGlyph(glyph, at, y, target);
  }
}
