// Fixtures for the demo-part tests: a temporary show directory with pictures written in the
// test (GIF through giflib, uncompressed TGA), the 320 x 240 main view, and frame checks.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "video/view.h"

// A temporary show directory with a "data" folder, made the file layer's show directory
// while alive.
class ShowDir {
 public:
  ShowDir();
  ~ShowDir();
  ShowDir(const ShowDir&) = delete;
  ShowDir& operator=(const ShowDir&) = delete;
  const std::string& path() const { return dir_; }

  // An 8-bit GIF of palette indices; the palette is 256 grey levels (index i is grey i).
  void Gif8(const std::string& name, int w, int h, const std::vector<uint8_t>& indices);
  // A GIF whose pixels are functions of (x, y): f returns the index.
  void Gif8(const std::string& name, int w, int h, const std::function<uint8_t(int, int)>& f);
  // An uncompressed 32-bit TGA; rows are written in the order given.
  void Tga32(const std::string& name, int w, int h, const std::vector<uint32_t>& pixels);
  void Tga32(const std::string& name, int w, int h, const std::function<uint32_t(int, int)>& f);

 private:
  std::string dir_;
};

// Makes a 320 x 240 main view current (once per process) and clears it.
View* MainView();
void ClearView(uint32_t value = 0);

// Copies of the current view.
std::vector<uint32_t> Snapshot();
// Pixels of rows y0..y1 (inclusive) whose colour bytes are not all 0.
int LitPixels(const std::vector<uint32_t>& frame, int y0 = 0, int y1 = 239);
// Pixels that differ between two frames.
int Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b);

// A 64 x 64 radial sprite, brightest in the middle, of the given colour (0xRRGGBB at full).
uint32_t SpriteTexel(int x, int y, uint32_t colour);
// The names registered after NOTHING, in order.
std::vector<std::string> RegisteredNames(void (*registerStep)());
