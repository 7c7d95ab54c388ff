// GREETZ: the greeting windows, the text plane with its jitter, the push table and the turning
// backdrop.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include "capture.h"
#include "fixtures.h"
#include "gfx2d/warp.h"
#include "parts/gbl.h"
#include "parts/greetz.h"
#include "video/view.h"

namespace {

class Greetz : public ::testing::Test {
 protected:
  void SetUp() override {
    UseMainView();
    show_.WriteAll();
    ASSERT_TRUE(GBL_Init());
    ASSERT_TRUE(WARP_Init());
    ASSERT_TRUE(GREETZ_Init());
  }
  void TearDown() override {
    GREETZ_Free();
    WARP_Free();
    GBL_Free();
  }
  TempShow show_;
};

// A progress whose 14t is exactly u in single precision.
float ProgressFor(float u) {
  float t = u / 14.0f;
  while (14.0f * t < u) t = std::nextafter(t, 1.0f);
  while (14.0f * t > u) t = std::nextafter(t, 0.0f);
  return t;
}

TEST_F(Greetz, TableNamesAndPlaces) {
  const GREETZ_Entry* e = GREETZ_Entries();
  std::set<std::string> names;
  for (int i = 0; i < GREETZ_EntryCount; i++) {
    const size_t len = std::strlen(e[i].Text);
    EXPECT_GE(len, 3u);
    EXPECT_LE(len, 11u);
    names.insert(e[i].Text);
    EXPECT_EQ(e[i].X, i % 2 == 0 ? 20 : 120);
    EXPECT_EQ(e[i].Y, 40 + 50 * (i % 3));
    EXPECT_EQ(e[i].Start, (float)(i + 1));
    EXPECT_EQ(e[i].End, (float)(i + 3));
    // Each name fits the view with its jitter (16 columns per character).
    EXPECT_LE(e[i].X + 16 * (int)len + 1, 319);
  }
  EXPECT_EQ(names.size(), 12u);
  EXPECT_EQ(RegisteredNames(GREETZ_Register), (std::vector<std::string>{"GREETZ_Play", "GREETZ_Action1"}));
}

struct Window {
  const char* name;
  float u;                // 14t
  std::set<int> entries;  // 1-based entries whose text is in the plane
};

TEST_F(Greetz, WindowsDecideWhichNamesAreInThePlane) {
  const Window windows[] = {
      {"t = 0: the first window starts at 1/14", 0.0f, {}},
      {"14t = 1.5: only the first", 1.5f, {1}},
      {"14t = 3 exactly: entries 1, 2 and 3", 3.0f, {1, 2, 3}},
      {"14t = 13.9: the last alone (14.5t is past its end)", 13.9f, {12}},
  };
  const GREETZ_Entry* e = GREETZ_Entries();
  for (const Window& w : windows) {
    SCOPED_TRACE(w.name);
    const float t = ProgressFor(w.u);
    ASSERT_EQ(14.0f * t, w.u);
    GREETZ_Play(t);
    const uint8_t* plane = GREETZ_TextPlane();
    ASSERT_NE(plane, nullptr);
    // The glyphs are solid: every jittered copy covers columns x + 1 .. x + 15, rows y + 4 ..
    // y + 15 of its first character.
    for (int i : w.entries) {
      const GREETZ_Entry& g = e[i - 1];
      for (int y = g.Y + 4; y <= g.Y + 15; y++)
        for (int x = g.X + 1; x <= g.X + 15; x++) ASSERT_EQ(plane[y * 320 + x], 255) << i;
    }
    // Nothing lies outside the boxes of those entries (the noise picture is black).
    for (int y = 0; y < 240; y++)
      for (int x = 0; x < 320; x++) {
        bool inside = false;
        for (int i : w.entries) {
          const GREETZ_Entry& g = e[i - 1];
          const int len = (int)std::strlen(g.Text);
          inside |= x >= g.X && x < g.X + 16 * len + 1 && y >= g.Y && y < g.Y + 20;
        }
        if (!inside) {
          ASSERT_EQ(plane[y * 320 + x], 0) << x << "," << y;
        }
      }
  }
}

TEST_F(Greetz, NamesAreWhiteWithAShadowOverTheBackdrop) {
  SetTicks(0);
  GREETZ_Play(ProgressFor(1.5f));
  const std::vector<uint32_t> f = Snapshot();
  // Inside the first glyph of the first name the view is lightened to white by 255.
  for (int y = 44; y <= 55; y++)
    for (int x = 22; x <= 34; x++) {
      const uint32_t p = f[y * 320 + x];
      ASSERT_GE(p & 255, 254u);
      ASSERT_GE((p >> 8) & 255, 254u);
      ASSERT_GE((p >> 16) & 255, 254u);
    }
  // Away from the names the textured backdrop fills the picture area; the letterbox is black.
  EXPECT_GT(LitPixels(f, 160, 219), 15000);
  EXPECT_EQ(LitPixels(f, 0, 19) + LitPixels(f, 220, 239), 0);
}

TEST_F(Greetz, BackdropTurnsWithWallClockTimeNotProgress) {
  // The start time is taken at the first call; the same t at later ticks gives another frame,
  // and the same ticks with another t (no names in either) the same backdrop.
  SetTicks(10000);
  GREETZ_Play(0.0f);
  const std::vector<uint32_t> first = Snapshot();
  SetTicks(10800);
  GREETZ_Play(0.0f);
  const std::vector<uint32_t> later = Snapshot();
  EXPECT_GT(Differing(first, later), 20000);
  UseMainView();
  GREETZ_Play(0.0f);
  const std::vector<uint32_t> again = Snapshot();
  UseMainView();
  GREETZ_Play(0.01f);
  EXPECT_EQ(Snapshot(), again);
}

TEST_F(Greetz, ActionFillsThePushTable) {
  GREETZ_Action1(0.0f);
  // (170, 120) samples 1.5 pixels further from the centre (160, 120).
  const WARP_Entry& e = WARP_PushTable[(120 - 1) * 318 + (170 - 1)];
  EXPECT_EQ(e.X, (uint32_t)(171.5 * 256));
  EXPECT_EQ(e.Y, 120u * 256u);
}

TEST_F(Greetz, LoadFailsAtTheFirstMissingPicture) {
  ErrorCapture errors;
  GREETZ_Free();
  for (const char* missing : {"wrd1.gif", "new.gif"}) {
    SCOPED_TRACE(missing);
    show_.WriteAll();
    std::remove((show_.Dir() + "/data/" + missing).c_str());
    EXPECT_FALSE(GREETZ_Init());
    GREETZ_Free();
    EXPECT_EQ(GREETZ_TextPlane(), nullptr);
    GREETZ_Play(0.2f);  // draws what it can without crashing
  }
  show_.WriteAll();
}

}  // namespace
