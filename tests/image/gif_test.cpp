// The GIF decoder on hand-made files: header rules, palette reduction, code-stream corner
// cases that giflib never writes, and the refusals.
#include <gtest/gtest.h>

#include "helpers.h"
#include "image/image.h"

namespace {

TImage* Load(const Bytes& file, const char* name = "test.gif") {
  return GIF_LoadMem(file.data(), (uint32_t)file.size(), name);
}

Bytes Bits(const TImage* image) {
  return Bytes(image->Bits, image->Bits + (size_t)image->Width * image->Height);
}

TEST(Gif, PaletteBytesLoseTheirLowTwoBitsAndMissingEntriesAreBlack) {
  RawGif g = CodedGif(2, 1, 2, {3, 1});
  g.screenPacked = 0x81;  // N = 1: a 4-entry table
  g.globalMap = {255, 3, 4, 7, 8, 128, 252, 253, 254, 1, 2, 255};
  TImage* image = Load(BuildGif(g));
  ASSERT_NE(image, nullptr);
  const uint8_t want[12] = {63, 0, 1, 1, 2, 32, 63, 63, 63, 0, 0, 63};
  for (int i = 0; i < 12; i++) EXPECT_EQ(image->Paleta[i], want[i]) << i;
  for (int i = 12; i < 768; i++) ASSERT_EQ(image->Paleta[i], 0) << i;
  EXPECT_EQ(Bits(image), (Bytes{3, 1}));
}

TEST(Gif, AGlobalTableIsReadWhereverOneIsStored) {
  // The flag clear but a 4-entry table in place: the table is read all the same.
  RawGif g = CodedGif(2, 1, 2, {2, 3});
  g.screenPacked = 0x01;
  g.globalMap = {8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52};
  TImage* image = Load(BuildGif(g));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(Bytes(image->Paleta, image->Paleta + 13), (Bytes{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 0}));
  EXPECT_EQ(Bits(image), (Bytes{2, 3}));
  // The table's first bytes may be those that start a block (33 an extension, 44 an image,
  // 59 the end): the file is read by what follows the table, not by its first byte.
  for (uint8_t red : {33, 44, 59}) {
    SCOPED_TRACE(red);
    g.screenPacked = 0x01;
    g.globalMap = {red, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52};
    image = Load(BuildGif(g));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Paleta[0], red >> 2);
    EXPECT_EQ(image->Paleta[1], 3);
    EXPECT_EQ(Bits(image), (Bytes{2, 3}));
  }
  // The flag clear and the image descriptor right after the screen: no table, a black palette,
  // whatever size the header gives a table that is not there.
  for (uint8_t packed : {0x00, 0x01, 0x07}) {
    SCOPED_TRACE(packed);
    g.screenPacked = packed;
    g.globalMap.clear();
    image = Load(BuildGif(g));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Bytes(image->Paleta, image->Paleta + 768), Bytes(768, 0));
    EXPECT_EQ(Bits(image), (Bytes{2, 3}));
  }
}

TEST(Gif, AnyVersionTextAfterTheLettersIsAccepted) {
  for (const char* version : {"GIF87a", "GIF89a", "GIFxyz"}) {
    RawGif g;
    g.version = version;
    LzwOptions o;
    o.minCodeSize = 2;
    g.codes = LzwEncode({1}, o);
    TImage* image = Load(BuildGif(g));
    ASSERT_NE(image, nullptr) << version;
    EXPECT_EQ(image->Bits[0], 1);
  }
}

TEST(Gif, MinimumCodeSizesOutsideTwoToNineAreRefused) {
  for (int m : {0, 1, 10, 12, 255}) {
    ErrorLog log;
    RawGif g;
    g.minCodeSize = m;
    g.codes = {0x00, 0x00};
    EXPECT_EQ(Load(BuildGif(g), "m.gif"), nullptr) << m;
    EXPECT_TRUE(log.Has("Not a GIF file m.gif")) << m;
  }
}

TEST(Gif, CodeSizeNineDecodesWithTenBitCodes) {
  Bytes pixels = RandomBytes(3000, 5);
  TImage* image = Load(BuildGif(CodedGif(60, 50, 9, pixels)));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(Bits(image), pixels);
}

TEST(Gif, ClearCodesMidStreamResetTheWidthAndTheTable) {
  // Clears after the code width has grown to 12 and at odd places in between.
  Bytes pixels = RandomBytes(200 * 100, 8, 200);
  for (int m : {8, 3}) {
    Bytes p = pixels;
    for (auto& v : p) v = v % (1 << m);
    LzwOptions o;
    o.clearAfter = {1, 2, 3, 500, 9000, 9001, 15000};
    TImage* image = Load(BuildGif(CodedGif(200, 100, m, p, o)));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Bits(image), p) << "code size " << m;
  }
}

TEST(Gif, AFullTableWithoutAClearFreezesAndKeepsDecodingAtTwelveBits) {
  // Noise makes a new string almost every code: the 4096 entries are used up after a few
  // thousand codes and the rest of the picture is coded with the frozen table.
  Bytes pixels = RandomBytes(256 * 256, 9, 64);
  TImage* image = Load(BuildGif(CodedGif(256, 256, 6, pixels)));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(Bits(image), pixels);
}

TEST(Gif, AStreamWithoutAClearStartsFromTheRootZero) {
  // m = 2: clear 4, end 5, first free 6, 3-bit codes.
  struct Case {
    std::vector<std::pair<uint32_t, int>> codes;
    Bytes want;
  } cases[] = {
      // root 1 defines 6 = "0 1" (the previous string is the root 0), then 6 is used; the
      // entry 7 it defines widens the codes to 4 bits.
      {{{1, 3}, {6, 3}, {5, 4}}, {1, 0, 1, 0}},
      // the first code is the one being defined: the root 0 and its own first byte.
      {{{6, 3}, {6, 3}, {5, 4}}, {0, 0, 0, 0}},
      // a code after a clear that is not yet defined counts as 0.
      {{{4, 3}, {7, 3}, {2, 3}, {5, 3}}, {0, 2, 0, 0}},
  };
  for (const Case& c : cases) {
    RawGif g;
    g.width = 4;
    g.height = 1;
    g.codes = PackCodes(c.codes);
    TImage* image = Load(BuildGif(g));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Bits(image), c.want);
  }
}

TEST(Gif, DataForMorePixelsThanThePictureIsCutAtTheLastPixel) {
  Bytes pixels = RandomBytes(40 * 40, 10, 16);
  // The descriptor says 10 x 10, the codes hold 1600 pixels.
  TImage* image = Load(BuildGif(CodedGif(10, 10, 4, pixels)));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(Bits(image), Bytes(pixels.begin(), pixels.begin() + 100));
}

TEST(Gif, DataThatStopsEarlyLeavesTheRestBlack) {
  // The end code comes after 30 of 100 pixels (well-formed blocks): no error, zero fill.
  Bytes pixels = RandomBytes(30, 11, 4);
  LzwOptions o;
  o.minCodeSize = 2;
  RawGif g;
  g.width = 10;
  g.height = 10;
  g.codes = LzwEncode(pixels, o);
  TImage* image = Load(BuildGif(g));
  ASSERT_NE(image, nullptr);
  Bytes want = pixels;
  want.resize(100, 0);
  EXPECT_EQ(Bits(image), want);

  // Without an end code and with the block terminator right after the data: the same.
  o.endCode = false;
  g.codes = LzwEncode(pixels, o);
  image = Load(BuildGif(g));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(Bits(image), want);
}

TEST(Gif, SubBlocksOfAnyLengthJoinIntoOneCodeStream) {
  Bytes pixels = RandomBytes(5000, 12, 32);
  for (size_t block : {1, 2, 7, 254, 255}) {
    RawGif g = CodedGif(100, 50, 5, pixels);
    g.subBlock = block;
    TImage* image = Load(BuildGif(g));
    ASSERT_NE(image, nullptr) << block;
    EXPECT_EQ(Bits(image), pixels) << block;
  }
}

TEST(Gif, BadHeadersGiveTheirMessagesAndNoImage) {
  RawGif good;
  LzwOptions o;
  o.minCodeSize = 2;
  good.codes = LzwEncode({1}, o);
  Bytes file = BuildGif(good);
  struct Case {
    const char* what;
    Bytes data;
    const char* message;
  } cases[] = {
      {"empty", {}, "Reading header from GIF file bad.gif"},
      {"five bytes", Bytes(file.begin(), file.begin() + 5), "Reading header from GIF file bad.gif"},
      {"not GIF", Bytes{'G', 'I', 'X', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0},
       "Not a GIF file bad.gif"},
      {"short screen", Bytes(file.begin(), file.begin() + 12),
       "Reading header from GIF file bad.gif"},
      {"short table", Bytes(file.begin(), file.begin() + 16),
       "Reading header from GIF file bad.gif"},
      {"short descriptor", Bytes(file.begin(), file.begin() + 25),
       "Reading header from GIF file bad.gif"},
      {"trailer only", Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B},
       "No image in GIF file bad.gif"},
  };
  for (const Case& c : cases) {
    ErrorLog log;
    EXPECT_EQ(GIF_LoadMem(c.data.data(), (uint32_t)c.data.size(), "bad.gif"), nullptr) << c.what;
    EXPECT_TRUE(log.Has(c.message)) << c.what;
  }
}

TEST(Gif, ZeroAndOversizedPicturesAreRefusedBeforeAnyAllocation) {
  struct Case {
    int width, height;
  } cases[] = {{0, 10}, {10, 0}, {16385, 1}, {1, 16385}, {65535, 65535}};
  for (const Case& c : cases) {
    ErrorLog log;
    RawGif g;
    g.width = c.width;
    g.height = c.height;
    g.codes = {0x0C};
    EXPECT_EQ(Load(BuildGif(g), "size.gif"), nullptr);
    EXPECT_TRUE(log.Has("Bad image size " + std::to_string(c.width) + " x " +
                        std::to_string(c.height) + " in GIF file size.gif"));
    EXPECT_EQ(log.Messages().size(), 1u);  // no GetMem report: nothing was asked for
  }
}

// A few bytes may describe the largest picture: the pixels the data does not reach are 0.
// (The fuzzing harnesses skip such pictures for their cost; this keeps them loaded.)
TEST(Gif, AFewBytesMayDescribeTheLargestPicture) {
  RawGif g = CodedGif(3, 1, 2, {1, 2, 3});
  g.width = IMAGE_MaxSide;
  g.height = IMAGE_MaxSide;
  Bytes file = BuildGif(g);
  ASSERT_LT(file.size(), 64u);
  TImage* image = Load(file, "huge.gif");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Width, IMAGE_MaxSide);
  EXPECT_EQ(image->Height, IMAGE_MaxSide);
  const size_t pixels = (size_t)IMAGE_MaxSide * IMAGE_MaxSide;
  EXPECT_EQ(Bytes(image->Bits, image->Bits + 4), (Bytes{1, 2, 3, 0}));
  EXPECT_EQ(image->Bits[pixels / 2], 0);
  EXPECT_EQ(image->Bits[pixels - 1], 0);
  IMAGE_Free(image);
}

TEST(Gif, AFileThatEndsInsideTheImageDataIsRefused) {
  Bytes pixels = RandomBytes(64 * 64, 13, 16);
  Bytes file = BuildGif(CodedGif(64, 64, 4, pixels));
  ErrorLog log;
  Bytes cut(file.begin(), file.begin() + file.size() / 2);
  EXPECT_EQ(Load(cut, "cut.gif"), nullptr);
  EXPECT_TRUE(log.Has("Truncated image data in GIF file cut.gif"));
  // Cut after the last data byte (terminator and trailer lost): the picture is complete.
  log.Clear();
  Bytes nearlyAll(file.begin(), file.end() - 2);
  TImage* image = Load(nearlyAll);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(Bits(image), pixels);
  EXPECT_TRUE(log.Messages().empty());
}

TEST(Gif, NullArgumentsAreReported) {
  ErrorLog log;
  EXPECT_EQ(GIF_Load(nullptr), nullptr);
  EXPECT_TRUE(log.Has("Opening a GIF with NULL filename"));
  EXPECT_EQ(GIF_LoadMem(nullptr, 10, nullptr), nullptr);
  EXPECT_TRUE(log.Has("Reading header from GIF file <memory>"));
}

}  // namespace
