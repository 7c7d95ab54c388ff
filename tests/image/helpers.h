// Fixtures for the image tests: an error-report recorder, GIFs written by giflib, a small LZW
// encoder for streams giflib never writes, and TGA/BMP builders.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/memory.h"

typedef std::vector<uint8_t> Bytes;

// Records every error report while alive (and keeps stderr quiet).
class ErrorLog {
 public:
  ErrorLog();
  ~ErrorLog();
  const std::vector<std::string>& Messages() const;
  bool Has(const std::string& message) const;  // exact text of one report
  void Clear();
};

// --- GIF ---

struct GiflibImage {
  int left = 0, top = 0, width = 0, height = 0;
  Bytes pixels;               // width * height indices, rows top first
  bool interlace = false;
  std::vector<uint8_t> localMap;  // 3 bytes per entry (a power of two entries), empty = none
};

struct GiflibFile {
  int screenWidth = 0, screenHeight = 0;  // 0 = the first image's size
  std::vector<uint8_t> globalMap;         // 3 bytes per entry, empty = none
  bool comment = false;                   // a comment and a graphic control block first
  std::vector<GiflibImage> images;
};

// Writes the file with giflib's encoder into memory (rows of interlaced images are handed to
// giflib in pass order, as it expects).
Bytes GiflibWrite(const GiflibFile& file);
// A file of one image of width x height at (0, 0) holding the pixels, under the global table.
GiflibFile OneImageGif(int width, int height, const Bytes& pixels,
                       const std::vector<uint8_t>& globalMap);
// A random colour table of count entries.
std::vector<uint8_t> RandomMap(int count, uint32_t seed);

// A plain LZW encoder for the tests' own streams. Codes go out at the width the decoder will
// be reading, least significant bit first. clearAfter lists pixel counts after which a clear
// code is sent; with noClearWhenFull the table freezes at 4096 entries instead of being
// cleared. The stream starts with a clear code unless startWithClear is false.
struct LzwOptions {
  int minCodeSize = 8;
  std::vector<size_t> clearAfter;
  bool startWithClear = true;
  bool endCode = true;
};
Bytes LzwEncode(const Bytes& pixels, const LzwOptions& options);
// Packs codes of the given widths into bytes.
Bytes PackCodes(const std::vector<std::pair<uint32_t, int>>& codes);

// A GIF assembled by hand: header text, screen descriptor with the packed byte, the global
// table (entries * 3 bytes), an image descriptor, the minimum code size and the code bytes
// split into sub-blocks, then the terminator and trailer.
struct RawGif {
  std::string version = "GIF89a";
  uint8_t screenPacked = 0x80;  // global table present, N = 0 (2 entries)
  std::vector<uint8_t> globalMap = {0, 0, 0, 255, 255, 255};
  Bytes beforeImage;            // extension blocks or anything else
  int width = 1, height = 1;
  uint8_t imagePacked = 0;
  std::vector<uint8_t> localMap;
  int minCodeSize = 2;
  Bytes codes;                  // the LZW bytes
  size_t subBlock = 255;
  bool terminator = true;
};
Bytes BuildGif(const RawGif& gif);
// A RawGif of width x height whose codes are the pixels LZW-coded at minCodeSize (the options'
// code size is set to it; the rest of the options as given).
RawGif CodedGif(int width, int height, int minCodeSize, const Bytes& pixels,
                LzwOptions options = LzwOptions());

// --- TGA and BMP ---

// An 18-byte TGA header (no ID, no colour map) followed by the pixel bytes.
Bytes MakeTga(int width, int height, int bpp, const Bytes& pixels, uint8_t type = 2,
              uint8_t idLength = 0);
// A BMP with a 40-byte info header; rows are written as given (rowBytes each, padded with
// zeros to stride bytes).
Bytes MakeBmp(int32_t width, int32_t height, int bpp, const std::vector<Bytes>& rows,
              size_t stride);

Bytes RandomBytes(size_t n, uint32_t seed, int below = 256);
