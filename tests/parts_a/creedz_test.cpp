// CREEDZ: nothing before an action, the flicker level held for 16 ms, the noise moving every
// call, and the pictures CELULA takes from it.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "capture.h"
#include "image/image.h"
#include "parts/creedz.h"
#include "parts/gbl.h"
#include "platform/clock.h"
#include "show_fixture.h"

namespace {

class Creedz : public ::testing::Test {
 protected:
  void SetUp() override { show.WriteOpeningPictures(); }
  void Load() {
    ASSERT_TRUE(GBL_Init());
    ASSERT_TRUE(CREEDZ_Init());
  }
  void TearDown() override {
    CREEDZ_Free();
    GBL_Free();
    PLATFORM_UseVirtualClock(0);
  }
  TempShow show;
  MainView view;
};

TEST_F(Creedz, PlayBeforeAnyActionDrawsNothing) {
  Load();
  view.Fill(0x00203040u);
  CREEDZ_Play(0.3f);
  EXPECT_EQ(Differing(view.Copy(), std::vector<uint32_t>(320 * 240, 0x00203040u)), 0);
  CREEDZ_ActionFex(0.0f);
  EXPECT_EQ(CountLit(view.Copy(), 0, 239), 0) << "an action clears the view";
  CREEDZ_Play(0.3f);
  EXPECT_GT(CountLit(view.Copy()), 1000);
}

TEST_F(Creedz, FlickerLevelHoldsForSixteenMilliseconds) {
  show.WriteFlatGif("data/ruido1.gif", 354, 240, 0);  // no grain: only the flicker changes
  Load();
  CREEDZ_ActionMireo(0.0f);
  PLATFORM_SetVirtualMicros(5000000);
  CREEDZ_Play(0.0f);
  const std::vector<uint32_t> first = view.Copy();
  PLATFORM_SetVirtualMicros(5016000);
  CREEDZ_Play(0.0f);
  EXPECT_EQ(view.Copy(), first);
  // Each later step past 16 ms draws a new level; over a few steps the picture changes.
  bool changed = false;
  for (int step = 1; step <= 6; step++) {
    PLATFORM_SetVirtualMicros(5016000 + step * 17000);
    CREEDZ_Play(0.0f);
    changed |= view.Copy() != first;
  }
  EXPECT_TRUE(changed);
}

TEST_F(Creedz, GrainMovesOnEveryCall) {
  // A black picture and a noise of column ramps: each frame row shows the noise from some
  // offset 0 .. 34.
  Bytes noise(354 * 240);
  for (int y = 0; y < 240; y++)
    for (int x = 0; x < 354; x++) noise[y * 354 + x] = (uint8_t)x;
  show.Save("data/ruido1.gif", MakeGif(354, 240, noise));
  show.WriteFlatGif("data/tobar.gif", 320, 240, 0);
  Load();
  CREEDZ_ActionTobar(0.0f);
  PLATFORM_SetVirtualMicros(0);
  std::set<int> offsets;
  for (int call = 0; call < 8; call++) {
    CREEDZ_Play(0.0f);
    // Column 10 of row 100 is grey (10 + offset) * 255 / 256.
    const int v = (int)(view.At(10, 100) & 255);
    const int offset = (v * 256 + 254) / 255 - 10;
    ASSERT_GE(offset, 0);
    ASSERT_LE(offset, 34);
    EXPECT_EQ(view.At(11, 100) & 255, (uint32_t)((11 + offset) * 255 / 256));
    offsets.insert(offset);
  }
  EXPECT_GE(offsets.size(), 3u);
}

TEST_F(Creedz, GivesCelulaItsPicturesAndFailsAtTheFirstMissingOne) {
  Load();
  for (int i = 0; i < CREEDZ_PictureCount; i++)
    EXPECT_NE(CREEDZ_Image((CREEDZ_Picture)i), nullptr) << i;
  EXPECT_EQ(CREEDZ_Image(CREEDZ_QuintarisFace)->Bpp, 32);
  EXPECT_EQ(CREEDZ_Image(CREEDZ_Matrix2)->Bpp, 8);
  CREEDZ_Free();
  EXPECT_EQ(CREEDZ_Image(CREEDZ_PlaneA), nullptr);

  ErrorCapture errors;
  show.Remove("data/tobar.gif");
  EXPECT_FALSE(CREEDZ_Init());
  EXPECT_NE(CREEDZ_Image(CREEDZ_Mireo), nullptr);
  EXPECT_EQ(CREEDZ_Image(CREEDZ_Tobar), nullptr);
  EXPECT_EQ(CREEDZ_Image(CREEDZ_Quintaris), nullptr) << "the rest stay unloaded";
  EXPECT_FALSE(errors.messages().empty());
}

}  // namespace
