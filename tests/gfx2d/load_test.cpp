// Fonts and cloud sprites loaded through the picture loaders from files below the show directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/memory.h"
#include "files/file.h"
#include "gfx2d/cloud.h"
#include "gfx2d/font.h"

namespace {

std::vector<std::string> g_errors;
// Copies each message into a string, so a test can look at it after the reporting call has
// returned.
void ErrorSink(const char* m) { g_errors.push_back(m); }

// An uncompressed TGA: 18-byte header, then the pixels as they lie.
std::vector<uint8_t> Tga(int w, int h, int bpp, const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> f(18 + pixels.size(), 0);
  // Image type 3 is greyscale and 2 is true colour. Sizes are stored low byte first: width 416
  // becomes 160, 1.
  f[2] = bpp == 8 ? 3 : 2;
  f[12] = (uint8_t)w;
  f[13] = (uint8_t)(w >> 8);
  f[14] = (uint8_t)h;
  f[15] = (uint8_t)(h >> 8);
  f[16] = (uint8_t)bpp;
  for (size_t i = 0; i < pixels.size(); i++) f[18 + i] = pixels[i];
  return f;
}

// Gives each test its own show directory with a data folder inside, and collects error messages in
// g_errors.
class Gfx2dLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's files.
    dir_ = std::string(PRISMAR_TEST_BINARY_DIR) + "/gfx2d-files-" + std::to_string(getpid());
    mkdir(dir_.c_str(), 0755);
    mkdir((dir_ + "/data").c_str(), 0755);
    FILE_SetShowDir(dir_.c_str());
    g_errors.clear();
    SYSWIN_SetErrorSink(ErrorSink);
    SYSWIN_SetErrorsQuiet(true);
  }
  void TearDown() override {
    // rmdir removes only empty directories, so the files go first, then data, then its parent.
    for (const std::string& f : written_) remove(f.c_str());
    rmdir((dir_ + "/data").c_str());
    rmdir(dir_.c_str());
    FILE_SetShowDir(".");
    SYSWIN_SetErrorSink(nullptr);
    SYSWIN_SetErrorsQuiet(false);
  }
  // A file is listed for removal only once written; a failed open ends Write, not the calling
  // test.
  void Write(const std::string& name, const std::vector<uint8_t>& data) {
    const std::string path = dir_ + "/data/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(data.data(), 1, data.size(), f);
    fclose(f);
    written_.push_back(path);
  }
  std::string dir_;
  std::vector<std::string> written_;
};

TEST_F(Gfx2dLoad, FontFromAPictureFile) {
  // 416 x 64: cells of 16 x 16; each cell's first pixel holds its number, index 1 elsewhere.
  std::vector<uint8_t> pixels(416 * 64, 1);
  // Numbers start at 2 to stay clear of index 1 and of 0. Cell 103 is row 3, column 25: pixel 3 *
  // 16 * 416 + 25 * 16 = 20368 holds 105.
  for (int cell = 0; cell < 104; cell++) pixels[(cell / 26) * 16 * 416 + (cell % 26) * 16] = (uint8_t)(cell + 2);
  Write("fontzm01.tga", Tga(416, 64, 8, pixels));
  FONT_Font* font = FONT_Load("data\\fontzm01.tga");
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->CellWidth, 16);
  EXPECT_EQ(font->CellHeight, 16);
  EXPECT_EQ(font->Glyphs[9]->Pixels()[0], 9 + 2);
  // Glyph 10 is the first cell of the second row, so cells 10 to 25 of the first row are passed
  // over.
  EXPECT_EQ(font->Glyphs[10]->Pixels()[0], 26 + 2);
  EXPECT_EQ(font->Glyphs[87]->Pixels()[0], 103 + 2);
  EXPECT_EQ(font->Glyphs[87]->Pixels()[1], 0) << "index 1 dropped";
  FONT_Free(font);

  EXPECT_EQ(FONT_Load("data\\missing.tga"), nullptr);
  // Too small for 26 by 4 cells: 20 / 26 and 3 / 4 are both 0.
  Write("tiny.tga", Tga(20, 3, 8, std::vector<uint8_t>(60, 5)));
  EXPECT_EQ(FONT_Load("data\\tiny.tga"), nullptr);
  Write("colour.tga", Tga(416, 64, 24, std::vector<uint8_t>(416 * 64 * 3, 5)));
  EXPECT_EQ(FONT_Load("data\\colour.tga"), nullptr) << "not an 8-bit picture";
  EXPECT_FALSE(g_errors.empty());
}

TEST_F(Gfx2dLoad, CloudSpritesAreSixtyFourWide) {
  std::vector<uint8_t> p8(64 * 64), p32(64 * 64 * 4);
  for (size_t i = 0; i < p8.size(); i++) p8[i] = (uint8_t)i;
  for (size_t i = 0; i < p32.size(); i++) p32[i] = (uint8_t)(i * 3);
  Write("part.tga", Tga(64, 64, 8, p8));
  Write("flar2.tga", Tga(64, 64, 32, p32));
  Write("wide.tga", Tga(65, 64, 32, std::vector<uint8_t>(65 * 64 * 4)));
  Write("short.tga", Tga(64, 63, 8, std::vector<uint8_t>(64 * 63)));
  CLOUD_Cloud cloud;
  CLOUD_Init(&cloud);
  ASSERT_TRUE(CLOUD_LoadSprite8(&cloud, "data\\part.tga"));
  ASSERT_TRUE(CLOUD_LoadSprite32(&cloud, "data\\flar2.tga"));
  ASSERT_NE(cloud.Sprite8Bits, nullptr);
  EXPECT_EQ(cloud.Sprite8Bits[100], 100);
  EXPECT_EQ(cloud.Sprite32.Width, 64);
  // Bytes 4 to 7 of the file's pixels are 12, 15, 18, 21, read as one little-endian value.
  EXPECT_EQ(cloud.Sprite32Bits[1], 0x15120F0Cu);
  CLOUD_Free(&cloud);
  EXPECT_EQ(cloud.Sprite8Bits, nullptr);
  EXPECT_EQ(cloud.Sprite32Bits, nullptr);

  // The freed cloud is used again without CLOUD_Init; failed loads must leave both pointers null.
  EXPECT_FALSE(CLOUD_LoadSprite32(&cloud, "data\\missing.tga"));
  EXPECT_FALSE(CLOUD_LoadSprite32(&cloud, "data\\wide.tga"));
  EXPECT_FALSE(CLOUD_LoadSprite8(&cloud, "data\\short.tga"));
  // The size is right here, so only the depth can cause the refusal.
  EXPECT_FALSE(CLOUD_LoadSprite8(&cloud, "data\\flar2.tga")) << "a 32-bit picture asked for at 8";
  EXPECT_EQ(cloud.Sprite8Bits, nullptr);
  EXPECT_EQ(cloud.Sprite32Bits, nullptr);
}

}  // namespace
