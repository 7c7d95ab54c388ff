// The generated show: every file a part loads is in the archive under the name the part asks
// for, with the size and depth its use needs, and the generator makes the same bytes twice.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "capture.h"
#include "clip/zmc.h"
#include "files/concat.h"
#include "files/file.h"
#include "generated_show.h"
#include "gfx2d/font.h"
#include "image/image.h"
#include "parts/videos.h"

namespace {

const std::string kShow = std::string(PRISMAR_TEST_BINARY_DIR) + "/show";
const std::string kGenerator = std::string(PRISMAR_TEST_BINARY_DIR) + "/content/prismar-content";

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// How a part uses a picture, which fixes what the file must be.
enum Use {
  kPlane,    // an 8-bit plane in view layout: exactly 320 x 240 (read as GBL_Size bytes)
  kView,     // a 32-bit full view: exactly 320 x 240
  kTexture,  // 256 x 256, the mappers' and texture blocs' size
  kSprite,   // 64 x 64, added to the view: black on its border
  kOther,    // checked by size only
};

struct Picture {
  const char* name;
  int32_t depth;   // as the part loads it
  int32_t width, height;
  Use use;
};

// Every picture the parts load, with the depth they ask for.
const Picture kPictures[] = {
    {"data\\ruido1.gif", 8, 360, 240, kOther},      {"data\\fontzm01.gif", 8, 520, 120, kOther},
    {"data\\tes_logo.gif", 8, 320, 240, kPlane},    {"data\\tes_logo.gif", 32, 320, 240, kView},
    {"data\\flares1.tga", 32, 64, 64, kSprite},     {"data\\flares2.tga", 32, 64, 64, kSprite},
    {"data\\flares3.tga", 32, 64, 64, kSprite},     {"DATA\\PARTRA.GIF", 32, 64, 64, kSprite},
    {"DATA\\PARTR.GIF", 32, 64, 64, kSprite},       {"data\\prova1.tga", 32, 256, 256, kTexture},
    {"data\\logscrll.gif", 8, 1680, 190, kOther},   {"data\\spray2.tga", 32, 320, 400, kOther},
    {"data\\blob2.tga", 32, 256, 256, kTexture},    {"data\\bloblgt1.tga", 32, 256, 256, kTexture},
    {"data\\flar2.tga", 32, 64, 64, kSprite},       {"data\\fons1.tga", 32, 256, 256, kTexture},
    {"data\\fons2.tga", 32, 256, 256, kTexture},    {"data\\alpha1.gif", 8, 320, 240, kPlane},
    {"data\\flare.tga", 32, 64, 64, kSprite},       {"data\\sol1.tga", 32, 64, 64, kSprite},
    {"data\\sol2.tga", 32, 64, 64, kSprite},        {"data\\elite1.gif", 32, 320, 240, kView},
    {"data\\elite2.gif", 32, 320, 240, kView},      {"DATA\\prism.gif", 8, 320, 200, kOther},
    {"DATA\\prism2.gif", 8, 320, 200, kOther},      {"DATA\\prism3.gif", 8, 320, 200, kOther},
    {"data\\wrd1.gif", 32, 256, 256, kTexture},     {"data\\new.gif", 8, 320, 240, kPlane},
    {"data\\new.gif", 32, 320, 240, kView},         {"data\\fex.gif", 8, 320, 240, kPlane},
    {"data\\jorvane.gif", 8, 320, 240, kPlane},     {"data\\brectal.gif", 8, 320, 240, kPlane},
    {"data\\mireo.gif", 8, 320, 240, kPlane},       {"data\\tobar.gif", 8, 320, 240, kPlane},
    {"data\\quintar.gif", 8, 320, 240, kPlane},     {"data\\tessarin.gif", 8, 320, 240, kPlane},
    {"data\\prismar.gif", 8, 320, 240, kPlane},     {"data\\fexTrack.gif", 8, 256, 256, kTexture},
    {"data\\jorvcode.gif", 8, 256, 256, kTexture},  {"data\\tobacode.gif", 8, 256, 256, kTexture},
    {"data\\breccode.gif", 8, 256, 256, kTexture},  {"data\\mireocod.gif", 8, 256, 256, kTexture},
    {"data\\quinface.gif", 32, 320, 240, kView},    {"data\\matrix1.gif", 8, 256, 256, kTexture},
    {"data\\matrix2.gif", 8, 256, 256, kTexture},   {"data\\matrix3.gif", 8, 256, 256, kTexture},
    {"data\\chip1.gif", 8, 320, 240, kPlane},       {"data\\chip1Txt.gif", 8, 320, 240, kPlane},
    {"data\\chip2.gif", 8, 320, 240, kPlane},       {"data\\chip3.gif", 8, 320, 240, kPlane},
    {"data\\chip4.gif", 8, 320, 240, kPlane},       {"data\\chip5.gif", 8, 320, 240, kPlane},
    {"data\\chip6.gif", 8, 320, 240, kPlane},       {"data\\chip7.gif", 8, 320, 240, kPlane},
    {"data\\bruja.tga", 32, 320, 240, kView},       {"data\\txt1.gif", 32, 320, 240, kView},
    {"data\\part.gif", 8, 64, 64, kSprite},         {"data\\tesfin1.gif", 8, 320, 240, kPlane},
    {"data\\tesfin.gif", 8, 320, 240, kPlane},      {"data\\blob4.tga", 32, 256, 256, kTexture},
    {"data\\text5.tga", 32, 256, 256, kTexture},    {"data\\bloblgt2.tga", 32, 256, 256, kTexture},
    {"data\\abel.tga", 32, 320, 240, kView},        {"data\\roto1.gif", 8, 320, 240, kPlane},
    {"data\\flar1.tga", 32, 64, 64, kSprite},       {"DATA\\flare1.tga", 32, 64, 64, kSprite},
    {"DATA\\flare2.tga", 32, 64, 64, kSprite},      {"DATA\\flare3.tga", 32, 64, 64, kSprite},
    {"DATA\\flare4.tga", 32, 64, 64, kSprite},
};
const char* kClips[] = {"data\\pelea.zmc", "data\\palo1.zmc", "data\\palo2.zmc", "data\\roto1.zmc",
                        "data\\roto2.zmc"};

class GeneratedShow : public ::testing::Test {
 protected:
  void SetUp() override { CONTENT_OpenGeneratedShow(kShow); }
  void TearDown() override {
    CONTENT_CloseGeneratedShow();
  }
};

TEST_F(GeneratedShow, EveryPictureLoadsWithTheSizeAndDepthItsPartNeeds) {
  std::vector<std::string> distinct;
  for (const Picture& p : kPictures) {
    ErrorCapture errors;
    TImage* im = IMAGE_Load(p.name, p.depth);
    ASSERT_TRUE(im && im->Bits) << p.name;
    EXPECT_TRUE(errors.messages().empty()) << p.name;
    EXPECT_EQ(im->Bpp, p.depth) << p.name;
    EXPECT_EQ(im->Width, p.width) << p.name;
    EXPECT_EQ(im->Height, p.height) << p.name;
    if (p.use == kSprite) {  // added to the view: nothing on the outermost ring
      const int bytes = p.depth / 8;
      uint32_t edge = 0;
      for (int i = 0; i < 64; ++i)
        for (int c = 0; c < (p.depth == 32 ? 3 : 1); ++c) {
          edge = std::max<uint32_t>(edge, im->Bits[(size_t)i * bytes + c]);
          edge = std::max<uint32_t>(edge, im->Bits[(size_t)(63 * 64 + i) * bytes + c]);
          edge = std::max<uint32_t>(edge, im->Bits[(size_t)(i * 64) * bytes + c]);
          edge = std::max<uint32_t>(edge, im->Bits[(size_t)(i * 64 + 63) * bytes + c]);
        }
      EXPECT_LE(edge, 2u) << p.name;
    }
    if (p.depth == 8) {
      EXPECT_TRUE(im->Paleta) << p.name;
    }
    IMAGE_Free(im);
    if (std::find(distinct.begin(), distinct.end(), p.name) == distinct.end())
      distinct.push_back(p.name);
  }
  // With the five clips and the palette these are the 73 files of the show.
  EXPECT_EQ(distinct.size() + 6, 73u);
}

TEST_F(GeneratedShow, PicturesFitTheEffectsThatShowThem) {
  // The noise scrolls by up to 34 columns and still covers the view.
  TImage* noise = IMAGE_Load("data\\ruido1.gif", 8);
  ASSERT_TRUE(noise);
  EXPECT_GE(noise->Width, 320 + 34);
  // The strip scrolls with a wrap at column 1344 plus a jitter of up to 9: the columns past
  // the wrap repeat the first ones, and a view's width is there after the last wrap position.
  TImage* strip = IMAGE_Load("data\\logscrll.gif", 8);
  ASSERT_TRUE(strip);
  ASSERT_GE(strip->Width, 1343 + 9 + 320);
  for (int y = 0; y < strip->Height; ++y)
    for (int x = 0; x + 1344 < strip->Width; ++x)
      ASSERT_EQ(strip->Bits[y * strip->Width + x], strip->Bits[y * strip->Width + x + 1344]) << x;
  // Cristall gives pixel k the colour of pixel k + 6 d[k]: that pixel lies at most 4 rows
  // down and 6 columns aside on the picture (never across its left or right edge, which would
  // drag the other edge's colours in), the letterbox rows read themselves, and the glass
  // frosts a good part of the picture while leaving some of it clear.
  TImage* glass = IMAGE_Load("data\\roto1.gif", 8);
  ASSERT_TRUE(glass);
  int frosted = 0;
  for (int k = 0; k < 63680; ++k) {
    const int x = k % 320, y = k / 320, to = k + 6 * glass->Bits[k];
    const int tx = to % 320, ty = to / 320;
    ASSERT_LE(ty - y, 4) << x << "," << y;
    ASSERT_LE(std::abs(tx - x), 6) << x << "," << y;
    if (y < 20) {
      ASSERT_EQ(glass->Bits[k], 0) << x << "," << y;
    }
    frosted += to != k;
  }
  EXPECT_GT(frosted, 63680 / 4);
  EXPECT_LT(frosted, 63680 * 9 / 10);
  // The alpha blend's map has no hard steps between neighbours.
  TImage* alpha = IMAGE_Load("data\\alpha1.gif", 8);
  ASSERT_TRUE(alpha);
  int step = 0, low = 255, high = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 1; x < 320; ++x) {
      int a = alpha->Bits[y * 320 + x], b = alpha->Bits[y * 320 + x - 1];
      step = std::max(step, std::abs(a - b));
      low = std::min(low, a);
      high = std::max(high, a);
    }
  EXPECT_LE(step, 24);
  EXPECT_GT(high - low, 150);
  // The prism pictures carry their caption in rows 120..199 (the part's mask).
  for (const char* name : {"DATA\\prism.gif", "DATA\\prism2.gif", "DATA\\prism3.gif"}) {
    TImage* p = IMAGE_Load(name, 8);
    ASSERT_TRUE(p);
    int lit = 0;
    for (int i = 120 * 320; i < 200 * 320; ++i) lit += p->Bits[i] > 200;
    EXPECT_GT(lit, 300) << name;
  }
}

TEST_F(GeneratedShow, FontHasEveryMappedCharacterAndRoomForTheAdvances) {
  FONT_Font* font = FONT_Load("data\\fontzm01.gif");
  ASSERT_TRUE(font);
  EXPECT_GE(font->CellWidth, 16);
  EXPECT_LE(font->CellHeight, 30);  // two caption lines 30 rows apart do not overlap
  const std::string mapped =
      "/012345678ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz.,(){}?:@<>+-!\"";
  for (char c : mapped) {
    const FONT_Glyph* g = font->Glyphs[FONT_CharIndex((uint8_t)c)];
    ASSERT_TRUE(g) << c;
    int ink = 0, right = -1;
    for (int y = 0; y < g->Height; ++y)
      for (int x = 0; x < g->Width; ++x)
        if (g->Pixels()[y * g->Width + x]) {
          ink++;
          right = std::max(right, x);
        }
    EXPECT_GT(ink, 3) << c;
    EXPECT_LT(right, 17) << c;  // within the advance of 16 (plus its edge)
  }
  // Glyph 80, the space (and every unmapped character), is empty.
  const FONT_Glyph* space = font->Glyphs[FONT_CharIndex(' ')];
  ASSERT_TRUE(space);
  for (int i = 0; i < space->Width * space->Height; ++i) ASSERT_EQ(space->Pixels()[i], 0);
}

TEST_F(GeneratedShow, ClipsAndPaletteLoadAsThePlayerReadsThem) {
  for (const char* name : kClips) {
    TVideoClip clip;
    ASSERT_TRUE(CLIP_Init(&clip));
    ErrorCapture errors;
    ASSERT_TRUE(CLIP_Open(&clip, name)) << name;
    EXPECT_GE(clip.frameCount, 40) << name;
    EXPECT_LE(clip.frameCount, 200) << name;
    // The frames move: the image changes over a second of frames.
    std::vector<uint8_t> first(CLIP_Advance(&clip), clip.image + 64000);
    for (int n = 1; n < 20; ++n) CLIP_Advance(&clip);
    EXPECT_NE(0, memcmp(first.data(), clip.image, 64000)) << name;
    // The player draws 4 x (a 6-bit sample) plus up to 15 of noise in eight bits: a sample
    // over 60 would wrap to black specks in the highlights.
    for (int n = 20; n < clip.frameCount; ++n) {
      const uint8_t* image = CLIP_Advance(&clip);
      ASSERT_LE(*std::max_element(image, image + 64000), 60) << name << " frame " << n;
    }
    EXPECT_TRUE(errors.messages().empty()) << name;
  }
  FileHandle h = nullptr;
  ASSERT_TRUE(FILE_Open(&h, "data\\video.col", "rb"));
  EXPECT_EQ(FILE_Size(h), 768);
  uint8_t rgb[768];
  ASSERT_TRUE(FILE_Read(rgb, 768, 1, h));
  FILE_Close(h);
  for (uint8_t v : rgb) ASSERT_LE(v, 63);
  // The load step of VIDEOS over the archive finds all five clips.
  ASSERT_TRUE(VIDEOS_Init());
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(VIDEOS_Clip(i)->loaded) << i;
}

TEST(ContentGenerator, MakesTheSameBytesOnEveryRun) {
  if (!Exists(kGenerator)) GTEST_SKIP() << "the generator is not built (PRISMAR_CONTENT off)";
  const std::string base = std::string(PRISMAR_TEST_BINARY_DIR) + "/content-test-" + std::to_string(getpid());
  for (const char* run : {"/a", "/b"}) {
    std::string cmd = kGenerator + " --out " + base + run + " > /dev/null";
    ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
  }
  EXPECT_EQ(system(("cmp -s " + base + "/a/orvale.tdf " + base + "/b/orvale.tdf").c_str()), 0);
  EXPECT_EQ(system(("diff -r -q " + base + "/a/data " + base + "/b/data > /dev/null").c_str()), 0);
  ASSERT_EQ(system(("rm -rf " + base).c_str()), 0);
}

}  // namespace

namespace {

TEST(ImageSheet, DrawsEveryPictureOfTheShowIntoOnePng) {
  const std::string data = kShow + "/data";
  if (!Exists(data)) {
    ASSERT_FALSE(PRISMAR_TEST_SHOW_BUILT) << "no generated show in " << kShow;
    GTEST_SKIP() << "the content build is off: no generated show in " << kShow;
  }
  const std::string tool = std::string(PRISMAR_TEST_BINARY_DIR) + "/tools/prismar-tool";
  const std::string out = std::string(PRISMAR_TEST_BINARY_DIR) + "/sheet-" + std::to_string(getpid()) + ".png";
  ASSERT_EQ(system((tool + " image sheet " + data + " " + out + " > /dev/null").c_str()), 0);
  FILE* f = fopen(out.c_str(), "rb");
  ASSERT_TRUE(f);
  uint8_t header[24];
  ASSERT_EQ(fread(header, 1, 24, f), 24u);
  fclose(f);
  remove(out.c_str());
  // A PNG 6 cells of 176 pixels wide, with a row of 150 per six pictures (67 pictures: 12 rows).
  EXPECT_EQ(0, memcmp(header + 1, "PNG", 3));
  const uint32_t w = (uint32_t)header[16] << 24 | header[17] << 16 | header[18] << 8 | header[19];
  const uint32_t h = (uint32_t)header[20] << 24 | header[21] << 16 | header[22] << 8 | header[23];
  EXPECT_EQ(w, 6u * 176);
  EXPECT_EQ(h, 12u * 150);
  // A missing folder is refused.
  EXPECT_NE(system((tool + " image sheet /nonexistent " + out + " 2> /dev/null").c_str()), 0);
}

}  // namespace
