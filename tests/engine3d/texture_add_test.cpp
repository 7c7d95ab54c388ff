// TEXTURE_Add through the image loader and the file layer, with pictures written by the test.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "e3d_helpers.h"
#include "engine3d/texture.h"
#include "files/file.h"

namespace {

void Put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// A top-down 24-bit BMP of w x h (w a multiple of 4, so rows need no padding); pixel (x, y)
// has blue x, green y, red tag.
void WriteBmp(const std::string& path, uint32_t w, uint32_t h, uint8_t tag) {
  std::vector<uint8_t> b = {'B', 'M'};
  Put32(b, 54 + w * h * 3);
  Put32(b, 0);
  Put32(b, 54);
  Put32(b, 40);
  Put32(b, w);
  Put32(b, (uint32_t)-(int32_t)h);
  Put16(b, 1);
  Put16(b, 24);
  for (int i = 0; i < 6; i++) Put32(b, 0);
  for (uint32_t y = 0; y < h; y++)
    for (uint32_t x = 0; x < w; x++) {
      b.push_back((uint8_t)x);
      b.push_back((uint8_t)y);
      b.push_back(tag);
    }
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
}

class TextureAdd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char tmpl[] = "/tmp/prismar-e3d-XXXXXX";
    dir = mkdtemp(tmpl);
    mkdir((dir + "/data").c_str(), 0755);
    WriteBmp(dir + "/data/tex.bmp", 8, 4, 0x40);
    WriteBmp(dir + "/data/big.bmp", 300, 4, 0x41);
    for (int i = 0; i <= 100; i++) {
      char name[32];
      std::snprintf(name, sizeof name, "/data/t%03d.bmp", i);
      WriteBmp(dir + name, 4, 2, (uint8_t)i);
    }
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    FILE_SetShowDir(nullptr);
  }
  void SetUp() override {
    FILE_SetShowDir(dir.c_str());
    TEXTURE_Init(10);
  }
  void TearDown() override { TEXTURE_Free(); }
  static std::string dir;
};
std::string TextureAdd::dir;

TEST_F(TextureAdd, SharedByNameInAnyCase) {
  TW3D_Texture* t = TEXTURE_Add("data\\tex.bmp");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->width, 8u);
  EXPECT_EQ(t->height, 4u);
  EXPECT_EQ(t->texels[256 * 3 + 5], 0x00400305u);  // red tag, green y = 3, blue x = 5
  EXPECT_EQ(TEXTURE_Add("DATA\\TEX.BMP"), t);
  TEXTURE_Delete(t);
  EXPECT_NE(TEXTURE_GetBlocTexels(0), nullptr);  // one reference left
  TEXTURE_Delete(t);
  EXPECT_EQ(TEXTURE_GetBlocTexels(0), nullptr);  // the bloc is free again
  // Once gone, the name loads anew.
  TW3D_Texture* again = TEXTURE_Add("data\\tex.bmp");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->texels[256 * 3 + 5], 0x00400305u);
}

TEST_F(TextureAdd, RefusedPictures) {
  ErrorCapture errors;
  EXPECT_EQ(TEXTURE_Add("data\\big.bmp"), nullptr);
  EXPECT_TRUE(errors.Saw("at most 256x256"));
  EXPECT_EQ(TEXTURE_GetBlocTexels(0), nullptr);
  EXPECT_EQ(TEXTURE_Add("data\\missing.bmp"), nullptr);
  EXPECT_TRUE(errors.Saw("Adding a texture: data\\missing.bmp"));
}

TEST_F(TextureAdd, HundredNamesAtMost) {
  ErrorCapture errors;
  for (int i = 0; i < 100; i++) {
    char name[32];
    std::snprintf(name, sizeof name, "data\\t%03d.bmp", i);
    ASSERT_NE(TEXTURE_Add(name), nullptr) << name;
  }
  EXPECT_EQ(TEXTURE_Add("data\\t100.bmp"), nullptr);
  EXPECT_TRUE(errors.Saw("No more Texture slots!"));
  // A name already in the table is still shared.
  EXPECT_NE(TEXTURE_Add("data\\t007.bmp"), nullptr);
}

}  // namespace
