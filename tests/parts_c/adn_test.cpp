// ADN: loading, the registry order, the freeze-frame store, the growing helix over the fading
// store, the rings and the sphere-mapped endings.
#include <gtest/gtest.h>

#include <cstring>

#include "capture.h"
#include "fixtures.h"
#include "gfx2d/cloud.h"
#include "gfx2d/gfx.h"
#include "gfx2d/warp.h"
#include "image/image.h"
#include "parts/gbl.h"
#include "parts/transitions.h"
#include "video/view.h"

namespace {

class Adn : public ::testing::Test {
 protected:
  void SetUp() override {
    UseMainView();
    show_.WriteAll();
    ASSERT_TRUE(WARP_Init());
    ASSERT_TRUE(ADN_Init());
  }
  void TearDown() override {
    ADN_Free();
    WARP_Free();
  }
  // The helix the part draws at slow time d, its first n points, into a black view.
  std::vector<uint32_t> HelixAlone(uint32_t ms, int32_t n, const std::vector<uint32_t>& under) {
    CLOUD_Cloud c;
    CLOUD_Init(&c);
    EXPECT_TRUE(CLOUD_LoadSprite32(&c, "DATA\\PARTRA.GIF"));
    std::vector<uint32_t> out = under;
    CLOUD_MakeHelix(&c, (float)(ms / 1000000.0 + 0.3));
    CLOUD_DrawGrow32(&c, out.data(), n);
    GFX_Letterbox(out.data());
    CLOUD_Free(&c);
    return out;
  }
  TempShow show_;
};

TEST_F(Adn, RegistersSixteenFunctionsInOrder) {
  const std::vector<std::string> want = {
      "HDIST_Action",     "HDISTOUT_Action", "HDISTIOUT_Action",  "FADE_ABlanco",
      "FADE_ANegro",      "FADE_AInverso",   "FADE_DesdeBlanco",  "FADE_DesdeNegro",
      "FADE_DesdeInverso", "ADN_IN",         "ADN_2",             "ADN_2F",
      "ADN_OUT",          "ADN_Action1",     "FADE_ABlancoAll",   "FADE_DesdeBlancoAll"};
  EXPECT_EQ(RegisteredNames(ADN_Register), want);
}

TEST_F(Adn, SharesTheBackgroundTextureUntilFreed) {
  TImage* t = ADN_Prova1();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Width, 256);
  EXPECT_EQ(t->Height, 256);
  EXPECT_EQ(t->Bpp, 32);
  ADN_Free();
  EXPECT_EQ(ADN_Prova1(), nullptr);
  // After the release step the functions draw without their pictures and do not crash.
  for (void (*f)(float) : {ADN_IN, ADN_2, ADN_2F, ADN_OUT, ADN_Action1}) f(0.5f);
  ASSERT_TRUE(ADN_Init());
}

TEST_F(Adn, LoadFailsWithoutASpriteOrTheTexture) {
  ErrorCapture errors;
  ADN_Free();
  for (const char* missing : {"PARTRA.GIF", "partr.gif", "prova1.tga"}) {
    SCOPED_TRACE(missing);
    show_.WriteAll();
    std::remove((show_.Dir() + "/data/" + missing).c_str());
    EXPECT_FALSE(ADN_Init());
    ADN_Free();
  }
  // A texture of the wrong size is refused rather than read past its end.
  show_.WriteAll();
  show_.Tga("prova1.tga", 128, 128, TextureTexel);
  EXPECT_FALSE(ADN_Init());
  EXPECT_FALSE(errors.messages().empty());
  show_.WriteAll();
}

TEST_F(Adn, InBeforeTheFreezeFrameShowsABlackStore) {
  // The script's order is ADN_Action1 first; without it the store is the zeroed block.
  SetTicks(5000);
  UseMainView(0x00FFFFFFu);
  ADN_IN(0.0f);  // no helix point yet: the view is the black store
  EXPECT_EQ(LitPixels(Snapshot()), 0);
  ADN_IN(0.5f);
  const std::vector<uint32_t> f = Snapshot();
  EXPECT_GT(LitPixels(f, 20, 219), 0);  // the helix, over black
  EXPECT_EQ(LitPixels(f, 0, 19) + LitPixels(f, 220, 239), 0);
}

TEST_F(Adn, FreezeFrameFadesUnderTheGrowingHelix) {
  // A frame to freeze: a gradient of the whole view.
  UseMainView();
  for (int i = 0; i < GBL_Size; i++) GBL_Bits[i] = 0x00010101u * (uint32_t)((i / 320) & 255);
  const std::vector<uint32_t> frozen = Snapshot();
  SetTicks(1000);
  ADN_Action1(0.0f);
  SetTicks(1000 + 2500);  // ms = 2,500 since the freeze-frame
  // t = 0: f = 255, no points: the store scaled by 255 / 256, letterboxed.
  UseMainView(0x00FF00FFu);
  ADN_IN(0.0f);
  std::vector<uint32_t> want(frozen.size(), 0);
  for (size_t i = 0; i < frozen.size(); i++) {
    const uint32_t v = frozen[i] & 255;
    want[i] = 0x00010101u * ((v * 255) >> 8);
  }
  GFX_Letterbox(want.data());
  EXPECT_EQ(Snapshot(), want);
  // t = 0.5: f = 105 and trunc(60 * 0.5) = 30 points of the helix at d = 0.0025 + 0.3.
  ADN_IN(0.5f);
  std::vector<uint32_t> scaled(frozen.size());
  for (size_t i = 0; i < frozen.size(); i++)
    scaled[i] = 0x00010101u * (((frozen[i] & 255) * 105) >> 8);
  EXPECT_EQ(Snapshot(), HelixAlone(2500, 30, scaled));
  // t >= 0.85: f = 0, a black background under 51 points (and more as t grows).
  for (float t : {0.85f, 0.95f}) {
    SCOPED_TRACE(t);
    ADN_IN(t);
    EXPECT_EQ(Snapshot(), HelixAlone(2500, (int32_t)(60 * t), std::vector<uint32_t>(frozen.size(), 0)));
  }
  // The freeze-frame also filled the pull table: the pixel right of the centre samples two
  // pixels nearer to it.
  EXPECT_EQ(WARP_PullTable[(120 - 1) * 318 + (170 - 1)].X, 168u * 256u);
}

TEST_F(Adn, RingsAndHelixMoveWithTheClock) {
  SetTicks(0);
  ADN_Action1(0.0f);
  std::vector<std::vector<uint32_t>> frames;
  for (uint32_t ms : {100u, 600u, 1400u}) {
    SetTicks(ms);
    ADN_2(0.3f);
    frames.push_back(Snapshot());
    EXPECT_GT(LitPixels(frames.back(), 20, 219), 0) << ms;
    EXPECT_EQ(LitPixels(frames.back(), 0, 19), 0);
  }
  EXPECT_GT(Differing(frames[0], frames[1]), 0);
  EXPECT_GT(Differing(frames[1], frames[2]), 0);
  // The rings are drawn over the helix: ADN_2 lights more than the helix alone.
  SetTicks(600);
  ADN_2(0.3f);
  EXPECT_GT(LitPixels(Snapshot()), LitPixels(HelixAlone(600, -1, std::vector<uint32_t>(GBL_Size, 0))));
}

TEST_F(Adn, SphereMappedEndingsTurnWithProgress) {
  SetTicks(0);
  ADN_Action1(0.0f);
  SetTicks(300);
  for (void (*f)(float) : {ADN_2F, ADN_OUT}) {
    UseMainView();
    f(0.1f);
    const std::vector<uint32_t> a = Snapshot();
    f(0.6f);
    const std::vector<uint32_t> b = Snapshot();
    // The textured background fills the picture area and turns with t.
    EXPECT_GT(LitPixels(a, 20, 219), 60000);
    EXPECT_GT(Colours(a, 20, 219), 1000);
    EXPECT_GT(Differing(a, b), 30000);
    EXPECT_EQ(LitPixels(a, 0, 19) + LitPixels(a, 220, 239), 0);
  }
}

}  // namespace
