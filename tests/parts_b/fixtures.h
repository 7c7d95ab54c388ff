// Fixtures for the demo-part tests: a temporary show directory with pictures written in the
// test (GIF through giflib, uncompressed TGA), the 320 x 240 main view (UseMainView) and the
// frame checks of view_frames.h.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "show_files.h"
#include "video/view.h"
#include "view_frames.h"

// A temporary show directory with a "data" folder, made the file layer's show directory
// while alive; the pictures are written into "data".
class ShowDir : public TempShowDir {
 public:
  ShowDir();

  // An 8-bit GIF of palette indices; the palette is 256 grey levels (index i is grey i).
  void Gif8(const std::string& name, int w, int h, const std::vector<uint8_t>& indices);
  // A GIF whose pixels are functions of (x, y): f returns the index.
  void Gif8(const std::string& name, int w, int h, const std::function<uint8_t(int, int)>& f);
  // An uncompressed 32-bit TGA; rows are written in the order given.
  void Tga32(const std::string& name, int w, int h, const std::vector<uint32_t>& pixels);
  void Tga32(const std::string& name, int w, int h, const std::function<uint32_t(int, int)>& f);
};

// A 64 x 64 radial sprite, brightest in the middle, of the given colour (0xRRGGBB at full).
uint32_t SpriteTexel(int x, int y, uint32_t colour);
