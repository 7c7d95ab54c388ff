// The GIF decoder held against giflib's encoder: whatever giflib writes decodes to exactly the
// indices it was given, with the palette reduced to six bits.
#include <gtest/gtest.h>

#include <random>

#include "helpers.h"
#include "image/image.h"

namespace {

// Picture content of three kinds: noise (short strings, the table fills and giflib clears it
// again and again), long runs (long strings, large code widths reached slowly) and a mix.
Bytes MakePixels(int width, int height, int colours, int kind, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes p((size_t)width * height);
  if (kind == 0) {
    for (auto& v : p) v = (uint8_t)(rng() % colours);
  } else if (kind == 1) {
    size_t i = 0;
    while (i < p.size()) {
      size_t run = 1 + rng() % 400;
      uint8_t v = (uint8_t)(rng() % colours);
      for (size_t j = 0; j < run && i < p.size(); j++) p[i++] = v;
    }
  } else {
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++)
        p[(size_t)y * width + x] =
            (uint8_t)(((x / 3) ^ (y / 5)) % colours + (rng() % 8 == 0)) % colours;
  }
  return p;
}

void ExpectDecodesTo(const Bytes& file, const GiflibImage& image, const std::vector<uint8_t>& map,
                     const std::string& what) {
  TImage* decoded = GIF_LoadMem(file.data(), (uint32_t)file.size(), "oracle.gif");
  ASSERT_NE(decoded, nullptr) << what;
  EXPECT_EQ(decoded->Width, image.width) << what;
  EXPECT_EQ(decoded->Height, image.height) << what;
  EXPECT_EQ(decoded->Bpp, 8) << what;
  EXPECT_EQ(decoded->Pitch, image.width) << what;
  ASSERT_NE(decoded->Paleta, nullptr);
  size_t firstBad = image.pixels.size();
  for (size_t i = 0; i < image.pixels.size(); i++)
    if (decoded->Bits[i] != image.pixels[i]) {
      firstBad = i;
      break;
    }
  EXPECT_EQ(firstBad, image.pixels.size()) << what << ": first differing pixel";
  for (size_t i = 0; i < 768; i++) {
    uint8_t want = i < map.size() ? map[i] >> 2 : 0;
    if (decoded->Paleta[i] != want) {
      ADD_FAILURE() << what << ": palette byte " << i;
      break;
    }
  }
}

TEST(GifOracle, RandomPicturesOfEveryCodeSizeDecodeToTheIndicesGiflibWrote) {
  std::mt19937 rng(2024);
  for (int bits = 1; bits <= 8; bits++) {  // 2..256 colours: minimum code sizes 2..8
    const int colours = 1 << bits;
    for (int kind = 0; kind < 3; kind++) {
      const std::vector<uint8_t> map = RandomMap(colours, rng());
      const int width = 1 + rng() % 300, height = 1 + rng() % 200;
      GiflibFile f = OneImageGif(width, height, MakePixels(width, height, colours, kind, rng()), map);
      const GiflibImage& im = f.images[0];
      Bytes file = GiflibWrite(f);
      ASSERT_EQ(file[10] & 7, bits - 1);
      const int minCodeSize = bits < 2 ? 2 : bits;
      std::string what = std::to_string(colours) + " colours, kind " + std::to_string(kind) +
                         ", " + std::to_string(im.width) + "x" + std::to_string(im.height) +
                         ", code size " + std::to_string(minCodeSize);
      ExpectDecodesTo(file, im, f.globalMap, what);
    }
  }
}

TEST(GifOracle, LargeNoiseFillsTheTableAndCrossesManyClearCodes) {
  // 256-colour noise of 512 x 512 fills the 4096-entry table dozens of times; giflib sends a
  // clear code each time, mid-stream, and widths 9..12 are crossed again after every one.
  for (int colours : {256, 16, 4}) {
    GiflibFile f =
        OneImageGif(512, 512, MakePixels(512, 512, colours, 0, 99 + colours), RandomMap(colours, 7));
    ExpectDecodesTo(GiflibWrite(f), f.images[0], f.globalMap, std::to_string(colours) + " colour noise");
  }
}

TEST(GifOracle, SingleColourPicturesMakeTheLongestStrings) {
  for (int side : {1, 2, 64, 1000}) {
    GiflibFile f = OneImageGif(side, side, Bytes((size_t)side * side, 1), RandomMap(2, 1));
    ExpectDecodesTo(GiflibWrite(f), f.images[0], f.globalMap, "flat " + std::to_string(side));
  }
}

TEST(GifOracle, InterlacedPicturesComeOutTopRowFirst) {
  for (int height : {1, 2, 3, 5, 8, 9, 17, 100}) {
    GiflibFile f = OneImageGif(13, height, MakePixels(13, height, 16, 2, height), RandomMap(16, 3));
    f.images[0].interlace = true;
    ExpectDecodesTo(GiflibWrite(f), f.images[0], f.globalMap, "interlaced " + std::to_string(height));
  }
}

TEST(GifOracle, ExtensionsAreSkippedAndALocalTableReplacesTheGlobalOne) {
  GiflibFile f = OneImageGif(40, 30, MakePixels(40, 30, 8, 0, 13), RandomMap(256, 11));
  f.comment = true;
  GiflibImage& im = f.images[0];
  im.localMap = RandomMap(8, 12);
  // The local table has 8 entries: entries 8..255 are black, not the global ones.
  ExpectDecodesTo(GiflibWrite(f), im, im.localMap, "local table after extensions");

  // No global table at all (the flag is clear and the size bits are set).
  f.globalMap.clear();
  Bytes file = GiflibWrite(f);
  EXPECT_EQ(file[10] & 0x80, 0);
  ExpectDecodesTo(file, im, im.localMap, "local table only");
}

TEST(GifOracle, AnAnimationGivesItsFirstFrame) {
  GiflibFile f;
  f.screenWidth = 64;
  f.screenHeight = 48;
  f.globalMap = RandomMap(32, 21);
  f.comment = true;
  GiflibImage first, second;
  first.left = 3;
  first.top = 4;
  first.width = 20;
  first.height = 10;
  first.pixels = MakePixels(20, 10, 32, 1, 22);
  second.width = 64;
  second.height = 48;
  second.pixels = MakePixels(64, 48, 32, 0, 23);
  f.images = {first, second};
  // The record has the first image's size, not the logical screen's.
  ExpectDecodesTo(GiflibWrite(f), first, f.globalMap, "first frame");
}

TEST(GifOracle, TwoStepDecodeIntoCallerBuffersMatchesTheRecord) {
  const GiflibFile f = OneImageGif(77, 55, MakePixels(77, 55, 64, 2, 32), RandomMap(64, 31));
  Bytes file = GiflibWrite(f);
  GIF_Info info;
  uint8_t palette[768];
  ASSERT_TRUE(GIF_ReadInfo(file.data(), (uint32_t)file.size(), "two.gif", &info, palette));
  EXPECT_EQ(info.Width, 77);
  EXPECT_EQ(info.Height, 55);
  EXPECT_EQ(info.MinCodeSize, 6);
  EXPECT_FALSE(info.Interlaced);
  Bytes bits(77 * 55, 0xEE);  // garbage in: every byte must be written
  ASSERT_TRUE(GIF_DecodeInto(file.data(), (uint32_t)file.size(), "two.gif", &info, bits.data()));
  EXPECT_EQ(bits, f.images[0].pixels);
}

}  // namespace
