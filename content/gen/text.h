// Text from DejaVu Sans Bold through FreeType, as coverage in gray pictures; the caption font's
// glyphs come from DejaVu Sans Mono Bold, drawn for one advance.
#pragma once
#include <string>

#include "raster.h"

namespace art {

// Opens both fonts once; false (with a message on stderr) when one is missing.
bool TextInit(const char* fontPath, const char* monoPath);
void TextDone();

struct TextStyle {
  float size = 24;      // pixel size (em)
  float condense = 1;   // horizontal scale of every glyph
  float spacing = 0;    // extra pixels between letters
};

// Width of a line in pixels (advances, with kerning left out so it matches drawing).
float TextWidth(const std::string& text, const TextStyle& style);
// Draws a line with its baseline at y, starting at x, combining by maximum with value a.
void DrawText(Gray& g, const std::string& text, float x, float y, const TextStyle& style,
              float a = 1.0f);
// The same, centred on cx.
void DrawTextCentred(Gray& g, const std::string& text, float cx, float y, const TextStyle& style,
                     float a = 1.0f);

// One glyph rendered alone: its coverage (w x h), the offset of its top-left corner from the
// pen position on the baseline (left, top above the baseline) and its advance.
struct Glyph {
  int w = 0, h = 0, left = 0, top = 0;
  float advance = 0;
  std::vector<uint8_t> coverage;
};
Glyph RenderGlyph(unsigned long charCode, float size, float condense);
// The same from the monospaced face.
Glyph RenderMonoGlyph(unsigned long charCode, float size, float condense);

}  // namespace art
