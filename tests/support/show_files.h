// Pictures and show folders made by the tests and benchmarks: a temporary show directory that
// the file layer reads from while it lives, and uncompressed 32-bit TGA files. Plain C++ (no
// test framework), so a benchmark can use it too.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A temporary directory /tmp/<prefix>XXXXXX with a "data" folder, the file layer's show
// directory while it lives; "." is the show directory again afterwards.
class TempShowDir {
 public:
  explicit TempShowDir(const char* prefix);
  ~TempShowDir();
  TempShowDir(const TempShowDir&) = delete;
  TempShowDir& operator=(const TempShowDir&) = delete;

  // False when no temporary directory could be made; /tmp/<prefix> stands in then.
  bool Made() const { return made_; }
  const std::string& Dir() const { return dir_; }
  // Writes or removes a file below the directory, name like "data/ruido1.gif".
  bool Save(const std::string& name, const std::vector<uint8_t>& bytes) const;
  void Remove(const std::string& name) const;

 private:
  std::string dir_;
  bool made_ = false;
};

// Writes a whole file; false when it cannot be opened or written.
bool SaveBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// The values f(x, y) of a w x h picture, rows top first.
std::vector<uint8_t> IndexGrid(int w, int h, const std::function<uint8_t(int, int)>& f);
std::vector<uint32_t> PixelGrid(int w, int h, const std::function<uint32_t(int, int)>& f);

// An uncompressed 32-bit TGA: the 18-byte header (no ID, no colour map) whose last byte is
// `descriptor` (alpha bits and origin), then the pixels in the order given, blue byte first.
std::vector<uint8_t> Tga32Bytes(int w, int h, const std::vector<uint32_t>& pixels,
                                uint8_t descriptor = 0);
