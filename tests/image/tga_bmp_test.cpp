// The TGA and BMP loaders: pixels as stored, what each does with files that are not plain, and
// the refusals.
#include <gtest/gtest.h>

#include "helpers.h"
#include "image/image.h"

namespace {

Bytes Bits(const TImage* image) {
  return Bytes(image->Bits, image->Bits + (size_t)image->Pitch * image->Height);
}

TImage* Tga(const Bytes& file, const char* name = "t.tga") {
  return TGA_LoadMem(file.data(), (uint32_t)file.size(), name);
}
TImage* Bmp(const Bytes& file, const char* name = "b.bmp") {
  return BMP_LoadMem(file.data(), (uint32_t)file.size(), name);
}

TEST(Tga, PixelsAreTakenAsStoredWithThePitchOfTheDepth) {
  struct Case {
    int width, height, bpp, pitch;
  } cases[] = {{2, 2, 24, 6}, {3, 2, 32, 12}, {5, 1, 8, 5}, {4, 3, 16, 8}, {1, 1, 15, 2}};
  for (const Case& c : cases) {
    Bytes pixels = RandomBytes((size_t)c.pitch * c.height, c.bpp);
    TImage* image = Tga(MakeTga(c.width, c.height, c.bpp, pixels));
    ASSERT_NE(image, nullptr) << c.bpp;
    EXPECT_EQ(image->Width, c.width);
    EXPECT_EQ(image->Height, c.height);
    EXPECT_EQ(image->Bpp, c.bpp);
    EXPECT_EQ(image->Pitch, c.pitch);
    EXPECT_EQ(image->Paleta, nullptr);
    // Bottom row first as in the file (rows are not reordered) and the fourth byte of a
    // 32-bit picture, its alpha, is kept.
    EXPECT_EQ(Bits(image), pixels) << c.bpp;
  }
}

TEST(Tga, FilesThatAreNotPlainAreReadAsUncompressedWhenTheyHoldEnoughBytes) {
  // A non-empty ID field: the pixels are still taken from offset 18, so they come out
  // shifted by the ID text, without a message.
  Bytes pixels = RandomBytes(12, 1);
  ErrorLog log;
  TImage* image = Tga(MakeTga(2, 2, 24, pixels, 2, 3));
  ASSERT_NE(image, nullptr);
  Bytes want = {'I', 'I', 'I'};
  want.insert(want.end(), pixels.begin(), pixels.begin() + 9);
  EXPECT_EQ(Bits(image), want);
  // An RLE file (type 10) long enough for the uncompressed size: read raw, wrong pixels.
  Bytes raw = RandomBytes(12, 2);
  image = Tga(MakeTga(2, 2, 24, raw, 10));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(Bits(image), raw);
  EXPECT_TRUE(log.Messages().empty());
}

TEST(Tga, AnRleFileTooShortToReadRawIsExpanded) {
  // 4 x 2 at 24 bits: a run of three blue pixels, then five stored pixels across the row end.
  Bytes packets = {0x82, 0xFF, 0x00, 0x00, 0x04};
  Bytes stored = RandomBytes(15, 3);
  packets.insert(packets.end(), stored.begin(), stored.end());
  TImage* image = Tga(MakeTga(4, 2, 24, packets, 10));
  ASSERT_NE(image, nullptr);
  Bytes want = {0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0};
  want.insert(want.end(), stored.begin(), stored.end());
  EXPECT_EQ(Bits(image), want);
  // A run longer than the picture is cut; a file that ends inside a packet is refused.
  image = Tga(MakeTga(2, 1, 32, {0xFF, 1, 2, 3, 4}, 10));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(Bits(image), (Bytes{1, 2, 3, 4, 1, 2, 3, 4}));
  ErrorLog log;
  EXPECT_EQ(Tga(MakeTga(4, 2, 24, {0x82, 0xFF, 0x00}, 10), "rle.tga"), nullptr);
  EXPECT_TRUE(log.Has("Reading in TGA load of file rle.tga"));
}

TEST(Tga, DamagedFilesAreRefusedWithAMessage) {
  struct Case {
    const char* what;
    Bytes file;
    const char* message;
  } cases[] = {
      {"short header", Bytes(10, 0), "Getting header info in TGA load of file bad.tga"},
      {"17 bytes", Bytes(17, 0), "Getting header info in TGA load of file bad.tga"},
      {"zero width", MakeTga(0, 4, 24, {}), "Bad image size 0 x 4 in TGA load of file bad.tga"},
      {"zero height", MakeTga(4, 0, 24, {}), "Bad image size 4 x 0 in TGA load of file bad.tga"},
      {"too wide", MakeTga(20000, 1, 24, {}),
       "Bad image size 20000 x 1 in TGA load of file bad.tga"},
      {"1 bit", MakeTga(8, 8, 1, Bytes(8)), "Unsupported pixel depth 1 in TGA load of file bad.tga"},
      {"64 bit", MakeTga(1, 1, 64, Bytes(8)),
       "Unsupported pixel depth 64 in TGA load of file bad.tga"},
      {"short pixels", MakeTga(2, 2, 24, Bytes(11)), "Reading in TGA load of file bad.tga"},
  };
  for (const Case& c : cases) {
    ErrorLog log;
    EXPECT_EQ(Tga(c.file, "bad.tga"), nullptr) << c.what;
    EXPECT_TRUE(log.Has(c.message)) << c.what;
  }
}

TEST(Bmp, RowsKeepTheirStoredOrderAndLoseTheirPadding) {
  // 24 bits, 3 pixels wide: 9 bytes of pixels stored in rows of 12.
  std::vector<Bytes> rows = {RandomBytes(9, 4), RandomBytes(9, 5)};
  TImage* image = Bmp(MakeBmp(3, 2, 24, rows, 12));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Width, 3);
  EXPECT_EQ(image->Height, 2);
  EXPECT_EQ(image->Bpp, 24);
  EXPECT_EQ(image->Pitch, 9);
  EXPECT_EQ(image->Paleta, nullptr);
  Bytes want = rows[0];  // the file's first row (the bottom one) stays first
  want.insert(want.end(), rows[1].begin(), rows[1].end());
  EXPECT_EQ(Bits(image), want);

  // A writer that packs its rows: not enough bytes for padded rows, read as one run.
  image = Bmp(MakeBmp(3, 2, 24, {want}, 18));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(Bits(image), want);

  // Top-down (negative height): the rows as stored, top first; the height is the row count.
  image = Bmp(MakeBmp(3, -2, 24, rows, 12));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Height, 2);
  EXPECT_EQ(Bits(image), want);

  // 32 bits never needs padding.
  std::vector<Bytes> wide = {RandomBytes(12, 6)};
  image = Bmp(MakeBmp(3, 1, 32, wide, 12));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(Bits(image), wide[0]);
}

TEST(Bmp, DamagedFilesAreRefusedWithAMessage) {
  std::vector<Bytes> rows = {RandomBytes(6, 7), RandomBytes(6, 8)};
  Bytes good = MakeBmp(2, 2, 24, rows, 8);
  Bytes swapped = good;
  std::swap(swapped[0], swapped[1]);
  // Padded rows cut short where the packed size would still fit: refused, not shifted.
  Bytes padded = MakeBmp(5, 3, 24, {RandomBytes(15, 9), RandomBytes(15, 10), RandomBytes(15, 11)}, 16);
  padded.resize(padded.size() - 3);
  Bytes farOffset = good;
  farOffset[10] = 0xF0;
  farOffset[13] = 0x7F;
  struct Case {
    const char* what;
    Bytes file;
    const char* message;
  } cases[] = {
      {"swapped signature", swapped, "Not a valid BMP file bad.bmp"},
      {"one byte", Bytes{'B'}, "Not a valid BMP file bad.bmp"},
      {"short header", Bytes(good.begin(), good.begin() + 20), "Reading header of BMP file bad.bmp"},
      {"zero width", MakeBmp(0, 2, 24, {}, 0), "Bad image size 0 x 2 in BMP file bad.bmp"},
      {"negative width", MakeBmp(-3, 2, 24, {}, 0), "Bad image size -3 x 2 in BMP file bad.bmp"},
      {"huge height", MakeBmp(2, -2147483647 - 1, 24, {}, 0),
       "Bad image size 2 x -2147483648 in BMP file bad.bmp"},
      {"4 bits", MakeBmp(2, 2, 4, {}, 0), "Unsupported bit count 4 in BMP file bad.bmp"},
      {"truncated pixels", Bytes(good.begin(), good.end() - 5),
       "Reading pixel data in BMP loading of bad.bmp"},
      {"cut padded rows", padded, "Reading pixel data in BMP loading of bad.bmp"},
      {"offset past the end", farOffset, "Reading pixel data in BMP loading of bad.bmp"},
  };
  for (const Case& c : cases) {
    ErrorLog log;
    EXPECT_EQ(Bmp(c.file, "bad.bmp"), nullptr) << c.what;
    EXPECT_TRUE(log.Has(c.message)) << c.what;
  }
}

TEST(TgaBmp, NullPathsAreReported) {
  ErrorLog log;
  EXPECT_EQ(TGA_Load(nullptr), nullptr);
  EXPECT_TRUE(log.Has("Opening a TGA with NULL filename"));
  EXPECT_EQ(BMP_Load(nullptr), nullptr);
  EXPECT_TRUE(log.Has("Opening a BMP with NULL filename"));
}

}  // namespace
