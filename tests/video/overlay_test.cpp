// The overlay's own font: every printable character a message can hold (a script's text, a
// parser report quoting it) has a glyph of its own; lower-case letters are the capitals.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "video/overlay.h"

namespace {
// The lit cells of one character drawn at (1, 1) of a small frame, as a string of 0 and 1.
std::string Picture(char c) {
  std::vector<uint32_t> frame(10 * 10, 0);
  const char text[2] = {c, 0};
  OVERLAY_DrawGlyphs(frame.data(), 10, 10, 10, 1, 1, text, 0xFFFFFF);
  std::string cells;
  for (uint32_t p : frame) cells += p ? '1' : '0';
  return cells;
}

TEST(OverlayFont, EveryPrintableCharacterHasAGlyphOfItsOwn) {
  std::map<std::string, char> seen;
  for (int c = 0x21; c <= 0x7E; c++) {
    const std::string picture = Picture((char)c);
    EXPECT_NE(picture.find('1'), std::string::npos) << "no glyph for '" << (char)c << "'";
    if (islower(c)) {
      EXPECT_EQ(picture, Picture((char)toupper(c))) << (char)c;
      continue;
    }
    auto [at, fresh] = seen.emplace(picture, (char)c);
    EXPECT_TRUE(fresh) << "'" << (char)c << "' looks like '" << at->second << "'";
  }
  // A space draws nothing.
  EXPECT_EQ(Picture(' ').find('1'), std::string::npos);
}
}  // namespace
