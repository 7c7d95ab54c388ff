// The TImage record: extension rules, dispatch by extension, the depth conversions and FlipV.
#include <gtest/gtest.h>

#include <cstring>

#include "helpers.h"
#include "image/image.h"

namespace {

// Checks the TImage functions on data in memory, without touching the disk. The load tests build
// tiny encoded pictures, pass them to IMAGE_LoadMem with a name and a wanted depth, and compare
// the resulting pixels, often as 32-bit words. The conversion and flip tests skip decoding and use
// records on the stack that point at local arrays. Refusals are checked twice, by the return value
// and by the exact text caught in an ErrorLog.
TEST(Extension, IsWhatFollowsTheLastDotWithinThreeCharacters) {
  // Exactly one of want and message is set in each row. "name." yields an empty string rather than
  // null, as its dot was found. Backslashes get no special treatment: in "dir.d\\longname" the
  // last dot belongs to the directory, and the 10 characters after it are too many.
  struct Case {
    const char* path;
    const char* want;  // nullptr: no extension
    const char* message;
  } cases[] = {
      {"DATA\\PARTR.GIF", "GIF", nullptr},
      {"data\\ruido1.gif", "gif", nullptr},
      {"a.c", "c", nullptr},
      {"name.", "", nullptr},
      {"dir.x\\pic.tga", "tga", nullptr},
      {".gif", nullptr, "Not . found in IMAGE_FileExtension"},  // index 0 is never examined
      {"noext", nullptr, "Not . found in IMAGE_FileExtension"},
      {"", nullptr, "Not . found in IMAGE_FileExtension"},
      {"photo.jpeg", nullptr, "Extension too long in IMAGE_FileExtension: photo.jpeg"},
      {"dir.d\\longname", nullptr, "Extension too long in IMAGE_FileExtension: dir.d\\longname"},
      {nullptr, nullptr, "Get file extension from empty Path?"},
  };
  for (const Case& c : cases) {
    // A new log for each case, since a report left over from an earlier one would break the check
    // that successful calls report nothing.
    ErrorLog log;
    const char* got = IMAGE_FileExtension(c.path);
    const char* label = c.path ? c.path : "(null)";
    if (c.want) {
      ASSERT_NE(got, nullptr) << label;
      EXPECT_STREQ(got, c.want) << label;
      EXPECT_TRUE(log.Messages().empty()) << label;
    } else {
      EXPECT_EQ(got, nullptr) << label;
      EXPECT_TRUE(log.Has(c.message)) << label;
    }
  }
}

// Packed byte 0x81 announces a global table of 4 entries, which matches the 12 bytes given. The
// encoder's code size must equal the one written in the file; g.minCodeSize is left at its default
// of 2, so o.minCodeSize is 2 as well.
Bytes SmallGif() {
  RawGif g;
  g.screenPacked = 0x81;
  g.globalMap = {252, 0, 124, 0, 4, 8, 255, 255, 255, 12, 16, 20};  // entry 0 = (63, 0, 31)
  g.width = 3;
  g.height = 2;
  LzwOptions o;
  o.minCodeSize = 2;
  g.codes = LzwEncode({0, 1, 2, 3, 0, 1}, o);
  return BuildGif(g);
}

// Reads pixel i counted from the start of Bits, without using Pitch, so it suits 32-bit records
// whose rows have no gaps. The expected words assume a little-endian machine: bytes 1, 2, 3, 4
// read as 0x04030201.
uint32_t Word(const TImage* image, int i) {
  uint32_t w;
  memcpy(&w, image->Bits + 4 * i, 4);
  return w;
}

TEST(ImageLoad, DispatchesByExtensionIgnoringCase) {
  Bytes gif = SmallGif();
  TImage* image = IMAGE_LoadMem(gif.data(), (uint32_t)gif.size(), "DATA\\PARTR.GIF", 8);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Bpp, 8);  // as decoded: indices and palette
  EXPECT_NE(image->Paleta, nullptr);
  EXPECT_EQ(Bytes(image->Bits, image->Bits + 6), (Bytes{0, 1, 2, 3, 0, 1}));

  Bytes tga = MakeTga(1, 1, 24, {1, 2, 3});
  image = IMAGE_LoadMem(tga.data(), (uint32_t)tga.size(), "x.TgA", 24);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Bpp, 24);
  Bytes bmp = MakeBmp(1, 1, 32, {{1, 2, 3, 4}}, 4);
  image = IMAGE_LoadMem(bmp.data(), (uint32_t)bmp.size(), "x.Bmp", 32);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(Word(image, 0), 0x04030201u);

  ErrorLog log;
  // The two names fail for different reasons: "png" is a valid extension that no loader handles,
  // while ".gif" has no extension at all because its dot is at index 0.
  EXPECT_EQ(IMAGE_LoadMem(gif.data(), (uint32_t)gif.size(), "x.png", 8), nullptr);
  EXPECT_EQ(IMAGE_LoadMem(gif.data(), (uint32_t)gif.size(), ".gif", 8), nullptr);
  EXPECT_TRUE(log.Has("Bad extension returned from IMAGE_FileExtension in IMAGE_Load"));
  EXPECT_EQ(IMAGE_Load(nullptr, 8), nullptr);
  EXPECT_TRUE(log.Has("Loading a NULL filename image?"));
}

TEST(ImageLoad, ConvertsTo32BitsWhenAsked) {
  Bytes gif = SmallGif();
  TImage* image = IMAGE_LoadMem(gif.data(), (uint32_t)gif.size(), "p.gif", 32);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Bpp, 32);
  EXPECT_EQ(image->Pitch, 12);
  EXPECT_EQ(image->Paleta, nullptr);
  EXPECT_EQ(Word(image, 0), 0x00FC007Cu);  // (63, 0, 31) times four
  EXPECT_EQ(Word(image, 1), 0x00000408u);
  // Entry 2 is stored as 255, 255, 255. Dropping the low two bits gives 63, and times four that is
  // 252, so white comes out as 0xFC and not 0xFF.
  EXPECT_EQ(Word(image, 2), 0x00FCFCFCu);
  EXPECT_EQ(Word(image, 3), 0x000C1014u);

  // A 24-bit TGA: the fourth byte is 0. A 32-bit TGA: returned as stored, alpha kept.
  Bytes tga24 = MakeTga(2, 1, 24, {1, 2, 3, 4, 5, 6});
  image = IMAGE_LoadMem(tga24.data(), (uint32_t)tga24.size(), "f.tga", 32);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Bpp, 32);
  EXPECT_EQ(Word(image, 0), 0x00030201u);
  EXPECT_EQ(Word(image, 1), 0x00060504u);
  Bytes tga32 = MakeTga(1, 1, 32, {1, 2, 3, 0x80});
  image = IMAGE_LoadMem(tga32.data(), (uint32_t)tga32.size(), "f.tga", 32);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(Word(image, 0), 0x80030201u);
}

// A non-null result does not prove there is a picture: for these depths the caller gets a record
// whose Bits is null and whose sizes are 0.
TEST(ImageLoad, ADepthNoConversionMakesGivesAnAllZeroRecord) {
  Bytes gif = SmallGif();
  Bytes tga32 = MakeTga(1, 1, 32, {1, 2, 3, 4});
  struct Case {
    const Bytes* file;
    const char* name;
    int bpp;
  } cases[] = {{&gif, "p.gif", 24}, {&gif, "p.gif", 16}, {&tga32, "p.tga", 8}};
  for (const Case& c : cases) {
    TImage* image = IMAGE_LoadMem(c.file->data(), (uint32_t)c.file->size(), c.name, c.bpp);
    ASSERT_NE(image, nullptr) << c.name << " " << c.bpp;
    TImage zero;
    memset(&zero, 0, sizeof zero);
    EXPECT_EQ(memcmp(image, &zero, sizeof zero), 0) << c.name << " " << c.bpp;
  }
}

TEST(Conversions, RefuseMissingOrWrongSources) {
  uint8_t bits[4] = {0, 1, 2, 3};
  uint8_t palette[768] = {};
  TImage eight = {2, 2, 8, 2, palette, bits};
  // Still marked as 8 bpp, so when IMAGE_24To32 gets it, the expected "NULL source bits" message
  // also fixes the order of the checks: bits before depth.
  TImage noBits = eight;
  noBits.Bits = nullptr;
  TImage twentyFour = {1, 1, 24, 3, nullptr, bits};
  TImage noPalette = eight;
  noPalette.Paleta = nullptr;
  TImage dst;
  struct Case {
    bool (*convert)(TImage*, TImage*);
    TImage* dst;
    TImage* src;
    const char* message;
  } cases[] = {
      {IMAGE_8To32, nullptr, &eight, "IMAGE_8To32 NULL destination"},
      {IMAGE_8To32, &dst, nullptr, "IMAGE_8To32 NULL source"},
      {IMAGE_8To32, &dst, &noBits, "IMAGE_8To32 NULL source bits"},
      {IMAGE_8To32, &dst, &twentyFour, "IMAGE_8To32 source is not 8bpp"},
      {IMAGE_8To32, &dst, &noPalette, "IMAGE_8To32 source has no palette"},
      {IMAGE_24To32, nullptr, &twentyFour, "IMAGE_24To32 NULL destination"},
      {IMAGE_24To32, &dst, nullptr, "IMAGE_24To32 NULL source"},
      {IMAGE_24To32, &dst, &noBits, "IMAGE_24To32 NULL source bits"},
      {IMAGE_24To32, &dst, &eight, "IMAGE_24To32 source is not 24bpp"},
  };
  for (const Case& c : cases) {
    ErrorLog log;
    EXPECT_FALSE(c.convert(c.dst, c.src)) << c.message;
    EXPECT_TRUE(log.Has(c.message)) << c.message;
  }
}

// Heights 1 to 4 cover a single row, which stays as it is, odd counts, where the middle row keeps
// its place, and even counts, where every row changes places.
TEST(FlipV, ReversesTheRowsInPlace) {
  struct Case {
    int height;
    Bytes before, after;
  } cases[] = {
      {1, {1, 2, 3}, {1, 2, 3}},
      {2, {1, 2, 3, 4, 5, 6}, {4, 5, 6, 1, 2, 3}},
      {3, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {7, 8, 9, 4, 5, 6, 1, 2, 3}},
      {4, {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4}, {4, 4, 4, 3, 3, 3, 2, 2, 2, 1, 1, 1}},
  };
  // The reference is not const because Bits points into c.before and the flip writes there. After
  // the call, before holds the result, which is why it is compared with after.
  for (Case& c : cases) {
    TImage image = {3, c.height, 8, 3, nullptr, c.before.data()};
    EXPECT_TRUE(IMAGE_FlipV(&image));
    EXPECT_EQ(c.before, c.after) << c.height;
  }
  ErrorLog log;
  EXPECT_FALSE(IMAGE_FlipV(nullptr));
  EXPECT_TRUE(log.Has("IMAGE_FlipV NULL source"));
  TImage empty = {3, 3, 8, 3, nullptr, nullptr};
  EXPECT_FALSE(IMAGE_FlipV(&empty));
  EXPECT_TRUE(log.Has("IMAGE_FlipV NULL source bits"));
}

}  // namespace
