// Fixtures for the opening parts: a temporary show directory holding small pictures written in
// the show's formats (GIF through a plain-code LZW stream, 32-bit TGA), the 320 x 240 main view,
// and helpers to look at frames.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "show_files.h"
#include "view_frames.h"

struct View;

typedef std::vector<uint8_t> Bytes;

// An 8-bit GIF of the given indices with a grey palette (entry i is i, i, i; index 255 is
// white once widened to 32 bits).
Bytes MakeGif(int width, int height, const Bytes& pixels);
// The TGA descriptor of the pictures written here: 8 alpha bits, rows top first as the loader
// keeps them.
const uint8_t kTgaTopFirst = 0x28;

// Pictures made for the tests.
Bytes FontPicture();  // 416 x 64: 16 x 16 cells, every glyph a solid block but glyph 80 (blank)
Bytes RadialFlare();  // 64 x 64 32-bit: a white glow fading out towards the corners

// A temporary show directory, set as the file layer's show directory while it lives. Names are
// like "data/ruido1.gif" (lower case; the file layer matches without regard to case).
class TempShow : public TempShowDir {
 public:
  TempShow() : TempShowDir("prismar_parts_a_") {}

  // Every picture the opening parts load, small and patterned so that each effect shows.
  void WriteOpeningPictures();
  // Variants: a plane of one value, a GIF of w x h of one value.
  void WriteFlatGif(const std::string& name, int width, int height, uint8_t value);
  void WriteFlatTga(const std::string& name, int width, int height, uint32_t value);
};

// Makes a 320 x 240 view current (the show's main view) and frees it at the end.
class MainView {
 public:
  MainView();
  ~MainView();
  uint32_t* Bits() const;
  void Fill(uint32_t value) const;
  std::vector<uint32_t> Copy() const;
  uint32_t At(int x, int y) const;

 private:
  View* view_;
};

// Pixels of rows y0..y1 whose colour bytes are not all 0; by default the rows between the
// letterbox bars.
inline int CountLit(const std::vector<uint32_t>& frame, int y0 = 20, int y1 = 219) {
  return LitPixels(frame, y0, y1);
}
