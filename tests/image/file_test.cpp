// The loaders through the file layer: pictures on disk below the show directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "files/file.h"
#include "helpers.h"
#include "image/image.h"

namespace {

// Runs the picture loaders against real files, so that name lookup, reading and decoding are
// tested together. Each test gets a directory with a data folder below it, made the show directory
// before the test body runs. Write puts encoded pictures there under slash paths, and the loaders
// then ask for them by backslash names. Every path written is remembered, because the directories
// can be removed only once they are empty.
class ImageFiles : public ::testing::Test {
 protected:
  // The parent must exist before data can be made in it. The process id in the name keeps test
  // programs running at the same time out of each other's files.
  void SetUp() override {
    dir_ = std::string(PRISMAR_TEST_BINARY_DIR) + "/image-files-" + std::to_string(getpid());
    mkdir(dir_.c_str(), 0755);
    mkdir((dir_ + "/data").c_str(), 0755);
    FILE_SetShowDir(dir_.c_str());
  }
  // rmdir refuses a directory that still has entries, so the order is files, data, then the
  // parent. The show directory is a process-wide setting and goes back to "." for the tests that
  // follow.
  void TearDown() override {
    for (const std::string& f : written_) remove(f.c_str());
    rmdir((dir_ + "/data").c_str());
    rmdir(dir_.c_str());
    FILE_SetShowDir(".");
  }
  // Opening with "wb" creates the file even when data is empty, which is how the zero-length cases
  // are made. A failed ASSERT_NE leaves only this helper, not the calling test.
  void Write(const std::string& name, const Bytes& data) {
    std::string path = dir_ + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!data.empty()) fwrite(data.data(), 1, data.size(), f);
    fclose(f);
    written_.push_back(path);
  }
  std::string dir_;
  std::vector<std::string> written_;
};

TEST_F(ImageFiles, LoadsEachKindByItsShowName) {
  const GiflibFile f = OneImageGif(9, 7, RandomBytes(63, 2, 16), RandomMap(16, 1));
  const GiflibImage& im = f.images[0];
  Write("data/partr.gif", GiflibWrite(f));
  Bytes tgaPixels = RandomBytes(2 * 2 * 4, 3);
  Write("data/flare.tga", MakeTga(2, 2, 32, tgaPixels));
  // Two 24-bit pixels take 6 bytes, stored in a row of 8; the loader must hand back the 6 without
  // the 2 padding bytes.
  Bytes row = {1, 2, 3, 4, 5, 6};
  Write("data/pic.bmp", MakeBmp(2, 1, 24, {row}, 8));

  // Names are matched without regard to case, and the extension compare ignores case too.
  TImage* gif = IMAGE_Load("DATA\\PARTR.GIF", 8);
  ASSERT_NE(gif, nullptr);
  EXPECT_EQ(gif->Width, 9);
  EXPECT_EQ(Bytes(gif->Bits, gif->Bits + 63), im.pixels);
  TImage* gif32 = IMAGE_Load("data\\partr.gif", 32);
  ASSERT_NE(gif32, nullptr);
  EXPECT_EQ(gif32->Bpp, 32);

  TImage* tga = IMAGE_Load("data\\flare.tga", 32);
  ASSERT_NE(tga, nullptr);
  EXPECT_EQ(Bytes(tga->Bits, tga->Bits + 16), tgaPixels);
  TImage* bmp = BMP_Load("data\\pic.bmp");
  ASSERT_NE(bmp, nullptr);
  EXPECT_EQ(Bytes(bmp->Bits, bmp->Bits + 6), row);
}

TEST_F(ImageFiles, MissingAndEmptyFilesGiveTheLoadersMessages) {
  ErrorLog log;
  EXPECT_EQ(GIF_Load("data\\none.gif"), nullptr);
  EXPECT_TRUE(log.Has("Opening a GIF file data\\none.gif"));
  EXPECT_EQ(TGA_Load("data\\none.tga"), nullptr);
  EXPECT_TRUE(log.Has("Opening a TGA file data\\none.tga"));
  EXPECT_EQ(BMP_Load("data\\none.bmp"), nullptr);
  EXPECT_TRUE(log.Has("Opening a BMP file data\\none.bmp"));

  Write("data/empty.gif", {});
  Write("data/empty.tga", {});
  Write("data/empty.bmp", {});
  log.Clear();
  EXPECT_EQ(IMAGE_Load("data\\empty.gif", 8), nullptr);
  EXPECT_TRUE(log.Has("Reading header from GIF file data\\empty.gif"));
  EXPECT_EQ(IMAGE_Load("data\\empty.tga", 32), nullptr);
  EXPECT_TRUE(log.Has("Getting header info in TGA load of file data\\empty.tga"));
  EXPECT_EQ(IMAGE_Load("data\\empty.bmp", 32), nullptr);
  EXPECT_TRUE(log.Has("Not a valid BMP file data\\empty.bmp"));
}

}  // namespace
