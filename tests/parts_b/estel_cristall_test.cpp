// ESTEL and Cristall: the knot in grey and colour, the noise light, the logo layers, and the
// frosted-glass displacement of new clip frames.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "capture.h"
#include "fixtures.h"
#include "parts/cristall.h"
#include "parts/estel.h"
#include "parts/gbl.h"
#include "parts/videos.h"

namespace {

struct EstelShow {
  ShowDir dir;
  EstelShow() {
    dir.Gif8("part.gif", 64, 64,
             [](int x, int y) { return (uint8_t)(SpriteTexel(x, y, 0xC0) & 0xFF); });
    dir.Tga32("flar2.tga", 64, 64, [](int x, int y) { return SpriteTexel(x, y, 0x4080C0); });
    // Shadow on the left half, light on the right half.
    dir.Gif8("tesfin1.gif", 320, 240, [](int x, int) { return (uint8_t)(x < 160 ? 255 : 0); });
    dir.Gif8("tesfin.gif", 320, 240, [](int x, int) { return (uint8_t)(x < 160 ? 0 : 255); });
    // The shared noise picture and font of GBL.
    dir.Gif8("ruido1.gif", 400, 240, [](int x, int y) { return (uint8_t)((x * 7 + y * 13) % 97); });
    dir.Gif8("fontzm01.gif", 416, 64, [](int x, int y) { return (uint8_t)((x ^ y) & 1 ? 200 : 0); });
  }
};

TEST(EstelPart, KnotInGreyAndColourMoves) {
  UseMainView();
  EstelShow show;
  ASSERT_TRUE(ESTEL_Init());
  std::vector<std::vector<uint32_t>> grey, colour;
  for (float t : {0.0f, 0.3f, 0.7f}) {
    ClearView(0x00FF00FF);
    ESTEL_Scene(t);
    grey.push_back(Snapshot());
    ESTEL_SceneRGB(t);
    colour.push_back(Snapshot());
  }
  for (size_t i = 0; i < grey.size(); i++) {
    // Grey: every pixel has equal colour bytes; the knot lights some of them.
    for (uint32_t p : grey[i]) ASSERT_TRUE((p & 0xFF) == ((p >> 8) & 0xFF) && (p & 0xFF) == ((p >> 16) & 0xFF));
    EXPECT_GT(LitPixels(grey[i]), 2000) << i;
    EXPECT_LT(LitPixels(grey[i]), 320 * 240 / 2) << i;
    EXPECT_GT(LitPixels(colour[i]), 2000) << i;
  }
  EXPECT_GT(Differing(grey[0], grey[1]), 1000);
  EXPECT_GT(Differing(grey[1], grey[2]), 1000);
  EXPECT_GT(Differing(colour[0], colour[1]), 1000);
  // Scene1RGB draws the same knot over what is there instead of clearing first.
  ClearView(0x00010101);
  ESTEL_Scene1RGB(0.3f);
  const std::vector<uint32_t> over = Snapshot();
  for (size_t i = 0; i < over.size(); i++)
    if (colour[1][i] == 0) {
      ASSERT_EQ(over[i], 0x00010101u) << i;
    }
  ESTEL_Free();
}

TEST(EstelPart, NoiseLightFlickersOverTheView) {
  UseMainView();
  EstelShow show;
  ASSERT_TRUE(GBL_Init());
  ASSERT_TRUE(ESTEL_Init());
  std::set<std::vector<uint32_t>> frames;
  for (int i = 0; i < 6; i++) {
    ClearView(0x00101010);
    (i % 2 ? ESTEL_Scene2 : ESTEL_Scene1)(0.5f);
    const std::vector<uint32_t> f = Snapshot();
    // Lighten only: nothing gets darker than the view was.
    for (uint32_t p : f) ASSERT_GE(p & 0xFF, 0x10u);
    EXPECT_GT(Differing(f, std::vector<uint32_t>(f.size(), 0x00101010)), 30000);
    frames.insert(f);
  }
  EXPECT_GE(frames.size(), 2u);  // the noise moves with rand()
  GBL_Free();
  // Without the noise picture the light does nothing.
  ClearView(0x00101010);
  ESTEL_Scene1(0.5f);
  EXPECT_EQ(Snapshot(), std::vector<uint32_t>(320 * 240, 0x00101010));
  ESTEL_Free();
}

TEST(EstelPart, LogoDarkensAndLightens) {
  UseMainView();
  EstelShow show;
  ASSERT_TRUE(ESTEL_Init());
  ClearView(0x00808080);
  ESTEL_Logo(0);
  EXPECT_EQ(GBL_Bits[100 * 320 + 10], 0x00010101u);   // 128 - 255 * 128 / 256
  EXPECT_EQ(GBL_Bits[100 * 320 + 300], 0x00FEFEFEu);  // 128 + 255 * 127 / 256
  ESTEL_Free();
}

TEST(EstelPart, MissingSpriteFailsTheLoad) {
  UseMainView();
  ErrorCapture errors;
  ShowDir dir;
  EXPECT_FALSE(ESTEL_Init());
  dir.Gif8("part.gif", 64, 64, [](int, int) { return 1; });
  dir.Tga32("flar2.tga", 64, 64, [](int, int) { return 1u; });
  dir.Gif8("tesfin1.gif", 32, 24, [](int, int) { return 1; });  // not a whole view
  EXPECT_FALSE(ESTEL_Init());
  ClearView(0x00808080);
  ESTEL_Logo(0);
  EXPECT_EQ(GBL_Bits[0], 0x00808080u);
  ESTEL_Free();
}

struct CristallShow {
  ShowDir dir;
  explicit CristallShow(const std::function<uint8_t(int, int)>& d) {
    dir.Gif8("roto1.gif", 320, 240, d);
  }
};

std::vector<uint32_t> RandomView(uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint32_t> v(320 * 240);
  for (uint32_t& p : v) p = rng();
  std::copy(v.begin(), v.end(), GBL_Bits);
  return v;
}

TEST(CristallPart, ZeroPictureLeavesTheView) {
  UseMainView();
  CristallShow show([](int, int) { return 0; });
  ASSERT_TRUE(CRISTALL_Init());
  const std::vector<uint32_t> before = RandomView(1);
  VIDEOS_NewFrame = 1;
  Cristall_Scene1(0.5f);
  EXPECT_EQ(Snapshot(), before);
  CRISTALL_Free();
}

TEST(CristallPart, EachPixelReadsOneFurtherOnOnlyOnNewFrames) {
  UseMainView();
  std::mt19937 rng(5);
  std::vector<uint8_t> d(320 * 240);
  for (uint8_t& b : d) b = (uint8_t)rng();
  for (int k = 0; k < 400; k++) d[k] = 255;                   // the longest reach
  for (int k = 63680 - 400; k < 63680; k++) d[k] = 255;       // reaching past row 198
  CristallShow show([&](int x, int y) { return d[y * 320 + x]; });
  ASSERT_TRUE(CRISTALL_Init());

  const std::vector<uint32_t> before = RandomView(2);
  VIDEOS_NewFrame = 0;  // no new clip frame: nothing happens
  Cristall_Scene1(0.5f);
  EXPECT_EQ(Snapshot(), before);

  VIDEOS_NewFrame = 1;
  Cristall_Scene1(0.5f);
  const std::vector<uint32_t> after = Snapshot();
  for (int k = 0; k < 320 * 240; k++) {
    // Pixel k reads pixel k + 6 d[k] before that one is rewritten: the old value.
    const uint32_t want = k < 63680 ? before[k + 6 * d[k]] : before[k];
    ASSERT_EQ(after[k], want) << k;
  }
  VIDEOS_NewFrame = 0;
  CRISTALL_Free();
}

TEST(CristallPart, MissingPictureFailsAndDrawsNothing) {
  UseMainView();
  ErrorCapture errors;
  ShowDir dir;
  EXPECT_FALSE(CRISTALL_Init());
  const std::vector<uint32_t> before = RandomView(3);
  VIDEOS_NewFrame = 1;
  Cristall_Scene1(0.5f);
  EXPECT_EQ(Snapshot(), before);
  VIDEOS_NewFrame = 0;
}

TEST(EstelCristall, RegisterInOrder) {
  EXPECT_EQ(RegisteredNames(ESTEL_Register),
            (std::vector<std::string>{"ESTEL_Scene", "ESTEL_Scene1", "ESTEL_Scene2",
                                      "ESTEL_SceneRGB", "ESTEL_Scene1RGB", "ESTEL_Logo"}));
  EXPECT_EQ(RegisteredNames(CRISTALL_Register), (std::vector<std::string>{"Cristall_Scene1"}));
}

}  // namespace
