// SCENA: the caption windows, the plasma's first frame and blob timer, the upward scroll's last
// caption, and the public functions before the part has loaded.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "base/rand.h"
#include "gfx2d/font.h"
#include "parts/gbl.h"
#include "parts/scena.h"
#include "parts/water.h"
#include "platform/clock.h"
#include "show_fixture.h"

namespace {

// Checks the scene functions by drawing into a 320 x 240 view over a temporary show directory and
// comparing pixels or blob states. SetUp writes the pictures and resets the shared WATER state but
// loads nothing, so a test can replace a picture before calling Load, or call the scenes with
// nothing loaded. Load brings up GBL before SCENA, and TearDown frees them in the opposite order.
// Tests that depend on elapsed time drive the virtual clock themselves.
class Scena : public ::testing::Test {
 protected:
  void SetUp() override {
    show.WriteOpeningPictures();
    WATER_Reset();
  }
  void Load() {
    ASSERT_TRUE(GBL_Init());
    ASSERT_TRUE(SCENA_Init());
  }
  void TearDown() override {
    SCENA_Free();
    GBL_Free();
    PLATFORM_UseVirtualClock(0);
  }
  TempShow show;
  MainView view;
};

TEST_F(Scena, CaptionWindowsAreOpenAtBothEnds) {
  Load();
  struct Case {
    int counter;
    const char* text;  // nullptr: no caption
    int x;
  };
  // The values sit on both sides of a limit: 2000 draws nothing, 2001 and 5999 draw "no water",
  // and 6000 draws nothing again.
  const Case cases[] = {
      {0, nullptr, 0},          {2000, nullptr, 0},         {2001, "no water", 90},
      {5999, "no water", 90},   {6000, nullptr, 0},         {6001, "no wind", 70},
      {10001, "no sand", 100},  {14001, "no fire", 90},     {18001, "just...", 70},
      {22000, nullptr, 0},      {22001, "some sunshine", 30}, {27999, "some sunshine", 30},
      {28000, nullptr, 0},      {30000, nullptr, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> plane(320 * 240, 0), expected(320 * 240, 0);
    SCENA_DrawCaptions(plane.data(), c.counter);
    // With no caption the expected plane stays all 0, so a single stray pixel fails the
    // comparison.
    if (c.text) FONT_DrawText(c.x, 185, c.text, GBL_Font(), expected.data(), 16, true);
    EXPECT_EQ(plane, expected) << "counter " << c.counter;
    // Two blank planes would also compare equal, so this makes sure the text really left marks.
    if (c.text) {
      EXPECT_NE(plane, std::vector<uint8_t>(320 * 240, 0));
    }
  }
}

TEST_F(Scena, SomeSunshineShowsInTheUpwardScrollUntilFourThousand) {
  // Black picture and logo: only the caption lights the frame.
  show.WriteFlatGif("data/logscrll.gif", 1664, 120, 0);
  show.WriteFlatTga("data/spray2.tga", 320, 420, 0xFF000000u);
  Load();
  // After the reset in SetUp the mirror tables hold only zeros, and sampling through them would
  // give the source's first pixel everywhere.
  WATER_MakeMirror(20, 220);
  const float before = 0.3999f, at = 0.4f;
  // Guards against float rounding: the two times must truncate to 3999 and 4000, on either side of
  // the caption's end.
  ASSERT_EQ((int)(10000.0f * before), 3999);
  ASSERT_EQ((int)(10000.0f * at), 4000);
  view.Fill(0);
  SCENA_SCROLLUP(before);
  const std::vector<uint32_t> shown = view.Copy();
  EXPECT_GT(CountLit(shown, 160, 219), 500);
  EXPECT_EQ(CountLit(shown, 20, 150), 0) << "the caption stays near row 185";
  view.Fill(0);
  SCENA_SCROLLUP(at);
  EXPECT_EQ(CountLit(view.Copy(), 0, 239), 0);
}

TEST_F(Scena, PlasmaInStartsFromTheViewUnchangedButTheLetterbox) {
  Load();
  WATER_MakeMirror(20, 220);
  // The channels differ (A0, 60, 30), so swapped channels would break the tolerance of 1 below.
  const uint32_t grey = 0x00A06030u;
  view.Fill(grey);
  SCENA_PLASMAIN(0.0f);
  for (int y = 0; y < 240; y++)
    for (int x = 0; x < 320; x++) {
      const uint32_t p = view.At(x, y);
      if (y < 20 || y >= 220 || x == 0 || x == 319) {
        ASSERT_EQ(p & 0xFFFFFFu, 0u) << x << "," << y;
        continue;
      }
      for (int shift = 0; shift < 24; shift += 8) {
        const int d = (int)((p >> shift) & 255) - (int)((grey >> shift) & 255);
        ASSERT_LE(std::abs(d), 1) << x << "," << y;
      }
    }
  // Later in the sequence the plasma takes over.
  view.Fill(grey);
  SCENA_PLASMAIN(0.9f);
  // Black bars and edge columns account for 13,200 differing pixels at most, so over 26,800 must
  // change inside the picture.
  EXPECT_GT(Differing(view.Copy(), std::vector<uint32_t>(320 * 240, grey)), 40000);
}

TEST_F(Scena, BlobsStepOnlyAfterSixteenMilliseconds) {
  Load();
  WATER_MakeMirror(20, 220);
  // Velocities are included because a step can change them while a blob stays in place.
  auto positions = [] {
    std::vector<int> p;
    for (const WATER_BlobState& b : WATER.Blobs) p.insert(p.end(), {b.x, b.y, b.vx, b.vy});
    return p;
  };
  PLATFORM_SetVirtualMicros(1000000);
  SCENA_PLASMAIN(0.1f);  // starts the clock only
  const std::vector<int> start = positions();
  PLATFORM_SetVirtualMicros(1016000);
  SCENA_PLASMAIN(0.1f);
  EXPECT_EQ(positions(), start) << "16 ms is not more than 16 ms";
  PLATFORM_SetVirtualMicros(1017000);
  SCENA_PLASMAIN(0.1f);
  const std::vector<int> moved = positions();
  EXPECT_NE(moved, start);
  // This is 20 ms after the first call but only 3 ms after the step, so a clock still counting
  // from the start would move the blobs again.
  PLATFORM_SetVirtualMicros(1020000);
  SCENA_PLASMAIN(0.1f);
  EXPECT_EQ(positions(), moved) << "the clock restarted at the step";
}

TEST_F(Scena, PublicFunctionsBeforeLoadingDrawNothing) {
  view.Fill(0x00123456u);
  for (auto f : {SCENA_PLASMAIN, SCENA_PLASMAINSTOP, SCENA_SCROLLLEFT, SCENA_SCROLLUP,
                 SCENA_ActionInit})
    f(0.5f);
  EXPECT_EQ(Differing(view.Copy(), std::vector<uint32_t>(320 * 240, 0x00123456u)), 0);
}

TEST_F(Scena, ScrollLeftMovesTheLogoAcrossThePicture) {
  Load();
  std::vector<std::vector<uint32_t>> frames;
  for (float t : {0.1f, 0.2f, 0.3f}) {
    RAND_Seed(1);  // the same jitter each time: only the scroll moves
    view.Fill(0);
    SCENA_SCROLLLEFT(t);
    frames.push_back(view.Copy());
  }
  EXPECT_GT(Differing(frames[0], frames[1]), 5000);
  EXPECT_GT(Differing(frames[1], frames[2]), 5000);
  // Rows 20 to 219 hold 64,000 pixels; nearly half must be lit, so the differences above cannot
  // come from an almost empty frame.
  EXPECT_GT(CountLit(frames[1]), 30000);
}

}  // namespace
