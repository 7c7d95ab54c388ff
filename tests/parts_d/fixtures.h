// Fixtures for the metaball, Bezier and ray-cast part tests: a temporary show directory with
// TGA pictures written in the test, the 320 x 240 main view, the 3D engine's start-up services
// (default camera, clipper, draw list, texture blocs). The frame checks are view_frames.h's;
// frames are compared in their colour bytes alone (Differing with the mask kColour).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "show_files.h"
#include "view_frames.h"

// A temporary show directory with a "data" folder, the file layer's show directory while alive.
class ShowDir : public TempShowDir {
 public:
  ShowDir();
  // An uncompressed 32-bit TGA "data/<name>"; f gives the pixel of (x, y) in file row order.
  void Tga32(const std::string& name, int w, int h, const std::function<uint32_t(int, int)>& f);
};

// The pictures the three parts load, made small: textures of 128 x 128 and 256 x 256 light maps,
// a 64 x 64 flare and a 320 x 240 background.
void WritePartPictures(ShowDir& dir);

// The driver's start-up services, made once per process: the 320 x 240 main view (current), the
// default camera (selected), the clipper and draw list (start-up instances, current) and ten
// texture blocs.
void StartEngine();
// The colour bytes of a pixel, leaving out the fourth.
const uint32_t kColour = 0xFFFFFFu;
// Bytes the C heap has handed out and not taken back (small blocks and mapped ones alike,
// touched or not).
int64_t HeapBytes();
// Writes the current view as a PNG when PARTS_D_PNG_DIR is set (for looking at frames).
void MaybeSavePng(const std::string& name);
