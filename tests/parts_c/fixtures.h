// Test fixtures for the transitions, SPHERE and GREETZ: a temporary show directory holding every
// picture these parts (and GBL, whose font and noise GREETZ uses) load, written by the test; the
// 320 x 240 main view (UseMainView); the virtual clock; and a few frame measures beside those of
// view_frames.h.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "show_files.h"
#include "view_frames.h"

// A temporary show directory with a "data" folder; the file layer reads from it while alive.
class TempShow : public TempShowDir {
 public:
  TempShow();

  // An 8-bit GIF in "data"; palette entry i is grey i (8-bit components).
  void Gif(const std::string& name, int w, int h, const std::function<uint8_t(int, int)>& index);
  // An uncompressed 32-bit TGA in "data", stored top row first.
  void Tga(const std::string& name, int w, int h, const std::function<uint32_t(int, int)>& pixel);
  // Writes every picture the parts under test load: sprites, textures, the text plane, the
  // noise picture (all 0, so text planes hold only text) and a font whose glyphs are solid
  // blocks of 255 (index 255 of a 416 x 64 picture, cells of 16 x 16).
  void WriteAll();
};

// The virtual clock at ms milliseconds.
void SetTicks(uint32_t ms);

// Distinct colours among a frame's pixels of rows y0..y1 (a flat picture has one).
int Colours(const std::vector<uint32_t>& frame, int y0, int y1);
// Colour texel of a 256 x 256 test texture: every texel differs from its neighbours.
uint32_t TextureTexel(int x, int y);
