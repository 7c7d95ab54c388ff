// Fixtures for the metaball, Bezier and ray-cast part tests: a temporary show directory with
// TGA pictures written in the test, the 320 x 240 main view, the 3D engine's start-up services
// (default camera, clipper, draw list, texture blocs) and frame checks.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A temporary show directory with a "data" folder, the file layer's show directory while alive.
class ShowDir {
 public:
  ShowDir();
  ~ShowDir();
  ShowDir(const ShowDir&) = delete;
  ShowDir& operator=(const ShowDir&) = delete;
  const std::string& path() const { return dir_; }
  // An uncompressed 32-bit TGA "data/<name>"; f gives the pixel of (x, y) in file row order.
  void Tga32(const std::string& name, int w, int h, const std::function<uint32_t(int, int)>& f);

 private:
  std::string dir_;
};

// The pictures the three parts load, made small: textures of 128 x 128 and 256 x 256 light maps,
// a 64 x 64 flare and a 320 x 240 background.
void WritePartPictures(ShowDir& dir);

// The driver's start-up services, made once per process: the 320 x 240 main view (current), the
// default camera (selected), the clipper and draw list (start-up instances, current) and ten
// texture blocs.
void StartEngine();
void ClearView(uint32_t value = 0);
std::vector<uint32_t> Snapshot();
// Pixels of rows y0..y1 (inclusive) whose colour bytes are not all 0.
int LitPixels(const std::vector<uint32_t>& frame, int y0 = 0, int y1 = 239);
int Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b);
// The names a registration step adds after NOTHING, in order.
std::vector<std::string> RegisteredNames(void (*registerStep)());
// Bytes the C heap has handed out and not taken back (small blocks and mapped ones alike,
// touched or not).
int64_t HeapBytes();
// Writes the current view as a PNG when PARTS_D_PNG_DIR is set (for looking at frames).
void MaybeSavePng(const std::string& name);
