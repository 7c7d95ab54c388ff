/*
 * Builds GIF, TGA and BMP files in memory for the image tests and records the error reports the
 * loaders make. GIFs come by two routes: giflib's encoder writes through a callback into a byte
 * vector, or the tests' own LZW encoder yields pairs of code and width, which are packed into
 * bytes and wrapped in headers and sub-blocks. The hand-made route stores its header fields
 * unchecked, so a test can describe a file that contradicts itself. The recorder keeps its
 * messages in one file-wide list, so only one recorder should be alive at a time.
 */
#include "helpers.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

namespace {
// Shared by every ErrorLog, because the sink is a plain function that receives only the text. A
// nested recorder would empty the outer one's list and, when destroyed, unhook the sink for both.
std::vector<std::string> g_messages;
void Sink(const char* message) { g_messages.push_back(message); }

// giflib hands over each piece of output here. UserData is the vector given to EGifOpen, and
// returning the full length tells giflib that the write succeeded.
int WriteToVector(GifFileType* gif, const GifByteType* data, int length) {
  Bytes* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

// An empty table gives nullptr, which giflib takes as "no colour table". GifMakeMapObject copies
// the colours, so the local vector may go, but the caller must free the returned map.
ColorMapObject* MakeMap(const std::vector<uint8_t>& table) {
  if (table.empty()) return nullptr;
  int count = (int)table.size() / 3;
  std::vector<GifColorType> colours(count);
  for (int i = 0; i < count; i++) colours[i] = {table[3 * i], table[3 * i + 1], table[3 * i + 2]};
  return GifMakeMapObject(count, colours.data());
}

// Low byte first, as GIF, TGA and BMP all store their numbers. Bits above the sixteenth are
// dropped.
void Put16(Bytes& b, uint32_t v) {
  b.push_back((uint8_t)v);
  b.push_back((uint8_t)(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
}  // namespace

// The list is emptied first so that reports from before this recorder cannot satisfy its checks.
ErrorLog::ErrorLog() {
  g_messages.clear();
  SYSWIN_SetErrorSink(Sink);
  SYSWIN_SetErrorsQuiet(true);
}
ErrorLog::~ErrorLog() {
  SYSWIN_SetErrorSink(nullptr);
  SYSWIN_SetErrorsQuiet(false);
}
const std::vector<std::string>& ErrorLog::Messages() const { return g_messages; }
bool ErrorLog::Has(const std::string& message) const {
  return std::find(g_messages.begin(), g_messages.end(), message) != g_messages.end();
}
void ErrorLog::Clear() { g_messages.clear(); }

Bytes GiflibWrite(const GiflibFile& file) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, WriteToVector, &error);
  // EXPECT_NE only records the failure and carries on, so the return below is still needed to keep
  // a null handle out of the later calls.
  EXPECT_NE(gif, nullptr) << GifErrorString(error);
  if (!gif) return out;
  EGifSetGifVersion(gif, true);
  ColorMapObject* global = MakeMap(file.globalMap);
  // at() throws when the file lists no image, so at least one is required.
  const GiflibImage& first = file.images.at(0);
  int sw = file.screenWidth ? file.screenWidth : first.width;
  int sh = file.screenHeight ? file.screenHeight : first.height;
  EXPECT_EQ(EGifPutScreenDesc(gif, sw, sh, 8, 0, global), GIF_OK);
  if (file.comment) {
    static const char kComment[] = "made by the image tests";
    unsigned char control[4] = {0x04, 10, 0, 0};
    EXPECT_EQ(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control), GIF_OK);
    EXPECT_EQ(EGifPutExtension(gif, COMMENT_EXT_FUNC_CODE, (int)strlen(kComment), kComment),
              GIF_OK);
  }
  for (const GiflibImage& image : file.images) {
    ColorMapObject* local = MakeMap(image.localMap);
    EXPECT_EQ(EGifPutImageDesc(gif, image.left, image.top, image.width, image.height,
                               image.interlace, local),
              GIF_OK);
    std::vector<int> order;
    if (image.interlace) {
      // The four GIF interlace passes. For a height of 10 the order is 0, 8, then 4, then 2, 6,
      // then 1, 3, 5, 7, 9.
      static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; pass++)
        for (int y = kStart[pass]; y < image.height; y += kStep[pass]) order.push_back(y);
    } else {
      for (int y = 0; y < image.height; y++) order.push_back(y);
    }
    for (int y : order) {
      // A copy of the row, since EGifPutLine takes a non-const pointer and the image is const
      // here.
      Bytes row(image.pixels.begin() + (size_t)y * image.width,
                image.pixels.begin() + (size_t)(y + 1) * image.width);
      EXPECT_EQ(EGifPutLine(gif, row.data(), image.width), GIF_OK);
    }
    if (local) GifFreeMapObject(local);
  }
  // Closing writes the trailer and frees the handle, so the bytes are complete only after this
  // call.
  EXPECT_EQ(EGifCloseFile(gif, &error), GIF_OK);
  if (global) GifFreeMapObject(global);
  return out;
}

GiflibFile OneImageGif(int width, int height, const Bytes& pixels,
                       const std::vector<uint8_t>& globalMap) {
  GiflibFile f;
  f.globalMap = globalMap;
  GiflibImage im;
  im.width = width;
  im.height = height;
  im.pixels = pixels;
  f.images.push_back(im);
  return f;
}

std::vector<uint8_t> RandomMap(int count, uint32_t seed) { return RandomBytes(3 * count, seed); }

// New codes enter above the bits still waiting, and whole bytes leave from the bottom. Codes 1, 6
// and 5 at 3, 3 and 4 bits add up to 0x171 and give the bytes 0x71, 0x01. Each code must fit its
// width, or it spills into the next one.
Bytes PackCodes(const std::vector<std::pair<uint32_t, int>>& codes) {
  Bytes out;
  uint64_t acc = 0;
  int bits = 0;
  for (auto& c : codes) {
    acc |= (uint64_t)c.first << bits;
    bits += c.second;
    while (bits >= 8) {
      out.push_back((uint8_t)acc);
      acc >>= 8;
      bits -= 8;
    }
  }
  if (bits > 0) out.push_back((uint8_t)acc);
  return out;
}

// Extends the current string while the table knows it, otherwise sends its code and adds the
// longer string. No pixels leaves just the clear and end codes, where the options ask for them.
Bytes LzwEncode(const Bytes& pixels, const LzwOptions& o) {
  const uint32_t clear = 1u << o.minCodeSize, end = clear + 1;
  std::vector<std::pair<uint32_t, int>> codes;
  std::map<std::pair<uint32_t, uint8_t>, uint32_t> table;
  int size = o.minCodeSize + 1;
  uint32_t next = clear + 2;
  auto reset = [&] {
    table.clear();
    size = o.minCodeSize + 1;
    next = clear + 2;
  };
  // The decoder defines the entry of a code when it reads the following one and widens its
  // codes when its next free code reaches 2^size, so the encoder widens after sending a code
  // at whose time the entry being added is 2^size.
  auto send = [&](uint32_t code) {
    codes.push_back({code, size});
    // With minCodeSize 2, next is 6, 7 and 8 at the first three codes after a clear, so those take
    // 3 bits and the fourth takes 4. Widths stop at 12.
    if (next >= (1u << size) && size < 12 && next < 4096) size++;
  };
  if (o.startWithClear) codes.push_back({clear, size});
  size_t cut = 0;
  if (!pixels.empty()) {
    uint32_t prefix = pixels[0];
    for (size_t i = 1; i < pixels.size(); i++) {
      uint8_t k = pixels[i];
      // clearAfter has to be ascending, with values from 1 to one less than the pixel count: an
      // entry that never equals i blocks those behind it.
      bool forced = cut < o.clearAfter.size() && o.clearAfter[cut] == i;
      auto it = table.find({prefix, k});
      if (!forced && it != table.end()) {
        prefix = it->second;
        continue;
      }
      send(prefix);
      if (forced) {
        cut++;
        // The clear goes out at the width in force before the reset, because the decoder narrows
        // its codes only after reading it.
        codes.push_back({clear, size});
        reset();
      } else if (next < 4096) {
        table[{prefix, k}] = next++;
      }
      prefix = k;
    }
    send(prefix);
  }
  if (o.endCode) codes.push_back({end, size});
  return PackCodes(codes);
}

Bytes BuildGif(const RawGif& g) {
  Bytes b(g.version.begin(), g.version.end());
  Put16(b, g.width);
  Put16(b, g.height);
  b.push_back(g.screenPacked);
  b.push_back(0);
  b.push_back(0);
  b.insert(b.end(), g.globalMap.begin(), g.globalMap.end());
  b.insert(b.end(), g.beforeImage.begin(), g.beforeImage.end());
  b.push_back(0x2C);
  Put16(b, 0);
  Put16(b, 0);
  Put16(b, g.width);
  Put16(b, g.height);
  b.push_back(g.imagePacked);
  b.insert(b.end(), g.localMap.begin(), g.localMap.end());
  b.push_back((uint8_t)g.minCodeSize);
  // subBlock must be 1 to 255: zero would never advance, and a larger count would not fit the
  // length byte. 300 code bytes at 255 become blocks of 255 and 45.
  for (size_t at = 0; at < g.codes.size(); at += g.subBlock) {
    size_t n = std::min(g.subBlock, g.codes.size() - at);
    b.push_back((uint8_t)n);
    b.insert(b.end(), g.codes.begin() + at, g.codes.begin() + at + n);
  }
  if (g.terminator) {
    b.push_back(0);
    b.push_back(0x3B);
  }
  return b;
}

// Twelve bytes, two 16-bit sizes, the depth and a descriptor byte make the 18-byte header. ID text
// goes between it and the pixels.
Bytes MakeTga(int width, int height, int bpp, const Bytes& pixels, uint8_t type,
              uint8_t idLength) {
  Bytes b(12, 0);
  b[0] = idLength;
  b[2] = type;
  Put16(b, width);
  Put16(b, height);
  b.push_back((uint8_t)bpp);
  b.push_back(0);
  for (int i = 0; i < idLength; i++) b.push_back('I');
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

Bytes MakeBmp(int32_t width, int32_t height, int bpp, const std::vector<Bytes>& rows,
              size_t stride) {
  Bytes b = {'B', 'M'};
  // Counted from the rows given, not from height, so a bad size can be tested with no pixel data
  // at all.
  size_t dataBytes = rows.size() * stride;
  Put32(b, (uint32_t)(54 + dataBytes));
  Put32(b, 0);
  Put32(b, 54);
  Put32(b, 40);
  Put32(b, (uint32_t)width);
  Put32(b, (uint32_t)height);
  Put16(b, 1);
  Put16(b, (uint32_t)bpp);
  Put32(b, 0);  // no compression
  Put32(b, (uint32_t)dataBytes);
  Put32(b, 2835);
  Put32(b, 2835);
  Put32(b, 0);
  Put32(b, 0);
  for (const Bytes& row : rows) {
    Bytes padded = row;
    padded.resize(stride, 0);
    b.insert(b.end(), padded.begin(), padded.end());
  }
  return b;
}

// The standard fixes the mt19937 sequence, so a seed gives the same bytes on each platform. Values
// run from 0 to below - 1, and below must be 1 to 256.
Bytes RandomBytes(size_t n, uint32_t seed, int below) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& v : b) v = (uint8_t)(rng() % (uint32_t)below);
  return b;
}

RawGif CodedGif(int width, int height, int minCodeSize, const Bytes& pixels, LzwOptions options) {
  // Set in both places so that the encoder and the header byte agree. The pixel count is not
  // compared with width x height, which lets tests store too many or too few.
  options.minCodeSize = minCodeSize;
  RawGif g;
  g.width = width;
  g.height = height;
  g.minCodeSize = minCodeSize;
  g.codes = LzwEncode(pixels, options);
  return g;
}
