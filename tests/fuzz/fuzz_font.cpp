// The font loader: the picture (its format chosen by the input's first byte) cut into the
// 26 x 4 glyph cells and the font released. Cutting visits every pixel: pictures above
// kSmallPixels are skipped, as in the image harness.
#include <cstdint>

#include "fuzz_common.h"
#include "fuzz_picture.h"
#include "gfx2d/font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  fuzz::Setup();
  static const char* const kNames[] = {"data\\font.gif", "data\\font.tga", "data\\font.bmp", "data\\font.gif"};
  const char* name = kNames[data[0] & 3];
  if (fuzz::DeclaredPixels(name, data + 1, size - 1) > fuzz::kSmallPixels) return 0;
  fuzz::Serve(name, data + 1, size - 1);
  FONT_Font* font = FONT_Load(name);
  if (!font) return 0;
  for (int32_t i = 0; i < FONT_GlyphCount; ++i)
    if (!font->Glyphs[i]) fuzz::Fail("a loaded font without a glyph");
  FONT_Free(font);
  return 0;
}
