/*
 * Turns characters into coverage bitmaps with FreeType and lays strings out from them. TextInit
 * must succeed before glyphs are requested, and TextDone releases everything. The library, both
 * faces and the glyph cache are globals shared by all calls, so keep those calls on one thread.
 * Measuring and drawing fetch glyphs through the same cached renderer, so they use the same
 * advances.
 */
#include "text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <map>
#include <utility>

namespace art {

namespace {
FT_Library g_library = nullptr;
FT_Face g_face = nullptr;
FT_Face g_mono = nullptr;  // the caption font's glyphs: one advance for every character

// Size and condense are held as rounded integers, so a lookup does not depend on float equality:
// size 15 becomes 960.
struct Key {
  unsigned long code;
  int size64, condense1000;
  bool mono;
  bool operator<(const Key& o) const {
    if (mono != o.mono) return mono < o.mono;
    if (code != o.code) return code < o.code;
    if (size64 != o.size64) return size64 < o.size64;
    return condense1000 < o.condense1000;
  }
};
std::map<Key, Glyph> g_cache;
}  // namespace

bool TextInit(const char* fontPath, const char* monoPath) {
  if (FT_Init_FreeType(&g_library) != 0) {
    fprintf(stderr, "prismar-content: FreeType does not start\n");
    return false;
  }
  for (auto [path, face] : {std::pair{fontPath, &g_face}, std::pair{monoPath, &g_mono}})
    if (FT_New_Face(g_library, path, 0, face) != 0) {
      fprintf(stderr, "prismar-content: cannot open the font %s (package fonts-dejavu-core)\n",
              path);
      return false;
    }
  return true;
}

void TextDone() {
  g_cache.clear();
  // Faces must go before the library that owns them. Clearing the pointers afterwards makes a
  // second call harmless.
  if (g_face) FT_Done_Face(g_face);
  if (g_mono) FT_Done_Face(g_mono);
  if (g_library) FT_Done_FreeType(g_library);
  g_face = nullptr;
  g_mono = nullptr;
  g_library = nullptr;
}

namespace {
Glyph Render(FT_Face face, bool mono, unsigned long charCode, float size, float condense) {
  Key key{charCode, (int)(size * 64 + 0.5f), (int)(condense * 1000 + 0.5f), mono};
  auto it = g_cache.find(key);
  if (it != g_cache.end()) return it->second;
  Glyph out;
  // Returned without caching, so a request made before TextInit leaves no empty glyph behind.
  if (!face) return out;
  FT_Set_Char_Size(face, 0, key.size64, 72, 72);  // 72 dpi: points are pixels
  FT_Matrix m;
  m.xx = (FT_Fixed)(condense * 65536.0f);
  m.xy = 0;
  m.yx = 0;
  m.yy = 0x10000;
  FT_Set_Transform(face, &m, nullptr);
  if (FT_Load_Char(face, charCode, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) == 0) {
    FT_GlyphSlot s = face->glyph;
    out.w = (int)s->bitmap.width;
    out.h = (int)s->bitmap.rows;
    out.left = s->bitmap_left;
    out.top = s->bitmap_top;
    out.advance = (float)s->advance.x / 64.0f;
    out.coverage.resize((size_t)out.w * out.h);
    // Bitmap rows are pitch bytes apart, which can exceed the width; the copy packs them tightly.
    for (int y = 0; y < out.h; ++y)
      for (int x = 0; x < out.w; ++x)
        out.coverage[(size_t)y * out.w + x] = s->bitmap.buffer[y * s->bitmap.pitch + x];
  }
  // A character that fails to load is cached too, as an empty glyph with zero advance.
  g_cache[key] = out;
  return out;
}
}  // namespace

Glyph RenderGlyph(unsigned long charCode, float size, float condense) {
  return Render(g_face, false, charCode, size, condense);
}

Glyph RenderMonoGlyph(unsigned long charCode, float size, float condense) {
  return Render(g_mono, true, charCode, size, condense);
}

float TextWidth(const std::string& text, const TextStyle& style) {
  float w = 0;
  for (unsigned char c : text) w += RenderGlyph(c, style.size, style.condense).advance + style.spacing;
  // The loop adds one spacing too many: two advances of 10 with spacing 2 sum to 24, but the line
  // is 22 wide.
  return text.empty() ? 0 : w - style.spacing;
}

void DrawText(Gray& g, const std::string& text, float x, float y, const TextStyle& style, float a) {
  float pen = x;
  for (unsigned char c : text) {
    Glyph gl = RenderGlyph(c, style.size, style.condense);
    // Only the glyph's position is rounded; pen keeps its fraction, so rounding errors do not add
    // up along the line.
    int ox = (int)std::lround(pen) + gl.left, oy = (int)std::lround(y) - gl.top;
    for (int j = 0; j < gl.h; ++j)
      for (int i = 0; i < gl.w; ++i)
        g.Max(ox + i, oy + j, a * (float)gl.coverage[(size_t)j * gl.w + i] / 255.0f);
    pen += gl.advance + style.spacing;
  }
}

void DrawTextCentred(Gray& g, const std::string& text, float cx, float y, const TextStyle& style,
                     float a) {
  DrawText(g, text, cx - TextWidth(text, style) / 2, y, style, a);
}

}  // namespace art
