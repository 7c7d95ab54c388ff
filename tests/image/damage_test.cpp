// Truncated and corrupted pictures: every decoder either gives a record of the header's size
// or reports and gives null; it never reads or writes outside its buffers (this suite is also
// run under AddressSanitizer).
#include <gtest/gtest.h>

#include <random>

#include "helpers.h"
#include "image/image.h"

namespace {

typedef TImage* (*MemLoader)(const uint8_t*, uint32_t, const char*);

// Loads from an exact-size heap copy, so that ASan sees any read past the end.
TImage* LoadExact(MemLoader load, const Bytes& file, ErrorLog& log, const std::string& what) {
  log.Clear();
  uint8_t* copy = new uint8_t[file.size() + 1];
  std::copy(file.begin(), file.end(), copy);
  TImage* image = load(copy, (uint32_t)file.size(), "damaged");
  delete[] copy;
  if (!image)
    EXPECT_FALSE(log.Messages().empty()) << what << ": null without a message";
  else
    EXPECT_TRUE(image->Bits != nullptr && image->Width > 0 && image->Height > 0) << what;
  return image;
}

Bytes SampleGif(bool interlace) {
  GiflibFile f = OneImageGif(37, 23, RandomBytes(37 * 23, 2, 64), RandomMap(64, 1));
  f.comment = true;
  f.images[0].interlace = interlace;
  return GiflibWrite(f);
}

struct Sample {
  const char* name;
  MemLoader load;
  Bytes file;
};

std::vector<Sample> Samples() {
  std::vector<Bytes> rows = {RandomBytes(15, 5), RandomBytes(15, 6), RandomBytes(15, 7)};
  return {
      {"gif", GIF_LoadMem, SampleGif(false)},
      {"interlaced gif", GIF_LoadMem, SampleGif(true)},
      {"tga", TGA_LoadMem, MakeTga(5, 3, 24, RandomBytes(45, 3))},
      {"rle tga", TGA_LoadMem, MakeTga(6, 2, 32, {0x83, 1, 2, 3, 4, 0x07, 1, 2, 3, 4, 5, 6, 7, 8,
                                                  9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                                                  21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32},
                                         10)},
      {"bmp", BMP_LoadMem, MakeBmp(5, 3, 24, rows, 16)},
  };
}

TEST(Damage, EveryTruncationIsRefusedOrDecodedWithinBounds) {
  for (const Sample& s : Samples()) {
    ErrorLog log;
    TImage* whole = LoadExact(s.load, s.file, log, s.name);
    ASSERT_NE(whole, nullptr) << s.name;
    for (size_t n = 0; n < s.file.size(); n++) {
      Bytes cut(s.file.begin(), s.file.begin() + n);
      TImage* image = LoadExact(s.load, cut, log, std::string(s.name) + " cut at " + std::to_string(n));
      // A cut file loads only when it lost nothing the picture needs (the GIF terminator and
      // trailer, the last bits after the end code, the padding of the last BMP row), and then
      // it is the whole picture.
      if (image) {
        EXPECT_EQ(Bytes(image->Bits, image->Bits + image->Pitch * image->Height),
                  Bytes(whole->Bits, whole->Bits + whole->Pitch * whole->Height))
            << s.name << " cut at " << n;
      }
    }
  }
}

TEST(Damage, CorruptedBytesNeverLeaveTheBuffers) {
  std::mt19937 rng(77);
  for (const Sample& s : Samples()) {
    ErrorLog log;
    for (int round = 0; round < 3000; round++) {
      Bytes file = s.file;
      int changes = 1 + rng() % 4;
      for (int i = 0; i < changes; i++) {
        // Mostly the header and the first data bytes, where sizes and code widths live.
        size_t at = (rng() % 2) ? rng() % std::min<size_t>(file.size(), 48) : rng() % file.size();
        file[at] = (rng() % 3 == 0) ? (uint8_t)(rng() % 256) : (uint8_t)(file[at] ^ (1u << (rng() % 8)));
      }
      TImage* image = LoadExact(s.load, file, log, s.name);
      if (image) {
        // The record never claims more than the side limit allows.
        EXPECT_LE(image->Width, IMAGE_MaxSide);
        EXPECT_LE(image->Height, IMAGE_MaxSide);
      }
    }
  }
}

TEST(Damage, GifCodeStreamsOfRandomBytesDecodeWithinBounds) {
  // Random code bytes behind a valid header: every code is legal input for the decoder
  // (undefined codes, clears everywhere, no end code), none may take it outside Bits.
  std::mt19937 rng(5);
  for (int round = 0; round < 400; round++) {
    RawGif g;
    g.width = 1 + rng() % 64;
    g.height = 1 + rng() % 64;
    g.minCodeSize = 2 + rng() % 8;
    g.codes = RandomBytes(1 + rng() % 3000, rng());
    ErrorLog log;
    Bytes file = BuildGif(g);
    TImage* image = LoadExact(GIF_LoadMem, file, log, "random codes");
    EXPECT_NE(image, nullptr);  // the blocks are well-formed: short data is zero-filled
  }
}

}  // namespace
