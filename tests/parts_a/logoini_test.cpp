// LOGOINI: the flares' first size and place, the ray sweep, the silhouette, and the mirror
// tables its first action fills.
#include <gtest/gtest.h>

#include <vector>

#include "gfx2d/gfx.h"
#include "parts/gbl.h"
#include "parts/logoini.h"
#include "parts/water.h"
#include "show_fixture.h"

namespace {

class Logoini : public ::testing::Test {
 protected:
  void SetUp() override {
    show.WriteOpeningPictures();
    WATER_Reset();
  }
  void TearDown() override { LOGOINI_Free(); }
  TempShow show;
  MainView view;
};

TEST_F(Logoini, InAtTheStartDrawsThreeFlaresOfSizeThree) {
  show.WriteFlatGif("data/tes_logo.gif", 320, 240, 0);  // a black logo: only the flares show
  ASSERT_TRUE(LOGOINI_Init());
  LOGOINI_Action1(0.0f);
  view.Fill(0);
  LOGOINI_IN(0.0f);
  // u = 0: all three flares at (200, 180); size 0 is raised to 3, corner (199, 179).
  int lit = 0;
  for (int y = 0; y < 240; y++)
    for (int x = 0; x < 320; x++)
      if (view.At(x, y) & 0xFFFFFF) {
        EXPECT_TRUE(x >= 199 && x <= 201 && y >= 179 && y <= 181) << x << "," << y;
        lit++;
      }
  EXPECT_GT(lit, 0);
}

TEST_F(Logoini, Action1FillsTheMirrorTables) {
  ASSERT_TRUE(LOGOINI_Init());
  EXPECT_EQ(WATER_RowTab(220), 0);
  LOGOINI_Action1(0.0f);
  EXPECT_EQ(WATER_RowTab(220), 219 * 320);
  EXPECT_EQ(WATER_RowTab(10), 20 * 320);
  EXPECT_EQ(WATER_ColTab(320), 319);
}

TEST_F(Logoini, InBeforeTheTablesExistSamplesOnePixelWithoutHarm) {
  ASSERT_TRUE(LOGOINI_Init());
  view.Fill(0);
  LOGOINI_IN(0.5f);  // the logo's top-left pixel everywhere, plus the flares
  EXPECT_GT(CountLit(view.Copy()), 0);
}

TEST_F(Logoini, LightSweepsAlongRowOneTwentyWithTheSeedOfItsTime) {
  ASSERT_TRUE(LOGOINI_Init());
  view.Fill(0);
  LOGOINI_LUZ(0.0f);
  EXPECT_EQ(GFX_RaySeed, 0);
  const std::vector<uint32_t> first = view.Copy();
  // The rays' light swells as the square of the sweep's sine, to 120 at the middle: below
  // the white that would swallow the logo.
  LOGOINI_LUZ(0.25f);
  EXPECT_EQ(GFX_RaySeed, 60);
  LOGOINI_LUZ(0.5f);
  EXPECT_EQ(GFX_RaySeed, 120);
  const std::vector<uint32_t> middle = view.Copy();
  EXPECT_GT(CountLit(middle), CountLit(first) / 2);
  EXPECT_GT(Differing(first, middle), 10000);
}

TEST_F(Logoini, OutTurnsTheLogoIntoAGreySilhouetteOnBlack) {
  ASSERT_TRUE(LOGOINI_Init());
  view.Fill(0x00FF0000u);
  LOGOINI_OUT(0.0f);
  // Ring of the fixture logo (intensities 150..240) at (160 + 60, 120); stripes of 40 outside.
  const uint32_t ring = view.At(220, 100);
  EXPECT_EQ(ring & 255, (ring >> 8) & 255);
  EXPECT_EQ(ring & 255, (ring >> 16) & 255);
  EXPECT_GE(ring & 255, 140u);
  EXPECT_EQ(view.At(5, 5) & 0xFFFFFF, 0u) << "dark rows of the mask stay black";
  EXPECT_EQ(view.At(5, 10) & 0xFFFFFF, 0x272727u) << "mask 40 lights black to 40 * 255 / 256";
  // Logo B is gone: LOGOINI_IN now refracts a black picture, and only flares show.
  LOGOINI_Action1(0.0f);
  view.Fill(0);
  LOGOINI_IN(0.0f);
  EXPECT_LE(CountLit(view.Copy(), 0, 239), 9);
}

TEST_F(Logoini, SpritesGrowSwellsTheLightFlares) {
  ASSERT_TRUE(LOGOINI_Init());
  view.Fill(0);
  LOGOINI_SpritesGrow(0.0f);
  std::vector<uint32_t> small(320 * 240, 0), big(320 * 240, 0);
  LOGOINI_OUT(0.0f);
  small = view.Copy();
  LOGOINI_SpritesGrow(0.5f);  // grow 64: size 96
  view.Fill(0);
  LOGOINI_OUT(0.0f);
  big = view.Copy();
  EXPECT_GT(CountLit(big, 0, 239), CountLit(small, 0, 239) + 2000);
}

}  // namespace
