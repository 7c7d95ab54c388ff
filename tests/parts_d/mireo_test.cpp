// MIREO: registration, the negative layer's channel rotation and swap, the fixed outer control
// points, the play functions before and after MIREO_Play2, and smoke frames.
#include <gtest/gtest.h>

#include <cmath>

#include "engine3d/engine3d.h"
#include "fixtures.h"
#include "parts/mireo.h"
#include "video/view.h"

namespace {

class MireoTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    StartEngine();
    dir_ = new ShowDir;
    WritePartPictures(*dir_);
    // The load step makes the start-up clipper and draw list current, whatever was before.
    TW3D_SetClipper(nullptr);
    TW3D_SetDrawList(nullptr);
    ASSERT_TRUE(MIREO_Init());
  }
  static void TearDownTestSuite() {
    MIREO_Free();
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override { StartEngine(); }
  static ShowDir* dir_;
};
ShowDir* MireoTest::dir_ = nullptr;

uint32_t Px(int r, int g, int b) { return ((uint32_t)r << 16) | ((uint32_t)g << 8) | (uint32_t)b; }

TEST_F(MireoTest, RegistersEveryFunctionInOrder) {
  std::vector<std::string> expected = {"MIREO_Play", "MIREO_Play2", "MIREO_Play3", "MIREO_Play4",
                                       "MIREO_Layer1"};
  EXPECT_EQ(RegisteredNames(MIREO_Register), expected);
}

TEST_F(MireoTest, LoadPointsTheEngineAtTheStartupInstances) {
  const TW3D_State* s = TW3D_GetState();
  EXPECT_NE(s->clipper, nullptr);
  EXPECT_NE(s->drawList, nullptr);
}

// The first test of this suite that draws: MIREO_Play3 and MIREO_Play4 before any MIREO_Play2
// have no mesh and leave the view alone. (It stays the suite's first drawing test.)
TEST_F(MireoTest, Play3AndPlay4BeforePlay2DrawNothing) {
  if (MIREO_KeptMesh()) GTEST_SKIP() << "MIREO_Play2 already ran in this process";
  ClearView(0x00123456);
  MIREO_Play3(0.4f);
  MIREO_Play4(0.4f);
  std::vector<uint32_t> frame = Snapshot();
  for (uint32_t p : frame) ASSERT_EQ(p, 0x00123456u);
}

// Layer1 at 0 (c = 0) rotates the channels and keeps their values; at 0.5 (c = 255) each
// channel v becomes about 255 - v, with black going to 254.
TEST_F(MireoTest, NegativeLayer) {
  struct Case {
    float x;
    uint32_t in, out;
  } cases[] = {
      {0.0f, Px(255, 0, 0), Px(0, 0, 255)},          // red becomes blue
      {0.0f, Px(10, 20, 30), Px(20, 30, 10)},        // red from green, green from blue, ...
      {0.0f, 0xAB000000u | Px(1, 2, 3), 0xAB000000u | Px(2, 3, 1)},  // fourth byte kept
      {0.5f, Px(255, 255, 255), Px(0, 0, 0)},
      {0.5f, Px(0, 0, 0), Px(254, 254, 254)},
      {0.5f, Px(200, 100, 0), Px(154, 254, 55)},     // f(v) = v + ((255 - 2v) * 255 >> 8)
  };
  for (const Case& c : cases) {
    ClearView(c.in);
    MIREO_Layer1(c.x);
    EXPECT_EQ(GBL_Bits[0], c.out) << std::hex << c.in << " at " << c.x;
    EXPECT_EQ(GBL_Bits[GBL_Size - 1], c.out);
  }
  // Values outside 0..1 are held: the negative at full strength.
  ClearView(Px(255, 255, 255));
  MIREO_Negative(GBL_Bits, 7.0f);
  EXPECT_EQ(GBL_Bits[5], Px(0, 0, 0));
}

// Only the six inner points move; the outer rows and the ends of every curve stay, and the
// second surface stays pinched at (-1050, 30, -1000) at both ends.
TEST_F(MireoTest, OuterControlPointsNeverMove) {
  TW3D_BezierSurface* s1 = MIREO_Surface(1);
  TW3D_BezierSurface* s2 = MIREO_Surface(2);
  ASSERT_NE(s1, nullptr);
  ASSERT_NE(s2, nullptr);
  auto grab = [](TW3D_BezierSurface* s, uint32_t columns) {
    std::vector<TW3D_Vector> v;
    for (uint32_t r = 0; r < 5; r++)
      for (uint32_t c = 0; c < columns; c++) {
        TW3D_Vector p;
        BEZIER_SurfaceGet(&p, s, r, c);
        v.push_back(p);
      }
    return v;
  };
  const std::vector<TW3D_Vector> before1 = grab(s1, 4), before2 = grab(s2, 6);
  for (float x : {0.13f, 0.5f, 0.91f}) {
    MIREO_Play(x);
    MIREO_Play2(x);
  }
  const std::vector<TW3D_Vector> after1 = grab(s1, 4), after2 = grab(s2, 6);
  auto same = [](const TW3D_Vector& a, const TW3D_Vector& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
  };
  int moved1 = 0, moved2 = 0;
  for (uint32_t r = 0; r < 5; r++) {
    for (uint32_t c = 0; c < 4; c++) {
      bool inner = r >= 1 && r <= 3 && c >= 1 && c <= 2;
      if (!inner) {
        EXPECT_TRUE(same(before1[r * 4 + c], after1[r * 4 + c])) << r << "," << c;
      }
      moved1 += inner && !same(before1[r * 4 + c], after1[r * 4 + c]);
    }
    for (uint32_t c = 0; c < 6; c++) {
      bool inner = r >= 1 && r <= 3 && c >= 2 && c <= 3;
      if (!inner) {
        EXPECT_TRUE(same(before2[r * 6 + c], after2[r * 6 + c])) << r << "," << c;
      }
      moved2 += inner && !same(before2[r * 6 + c], after2[r * 6 + c]);
    }
    for (uint32_t c : {0u, 5u}) {
      EXPECT_EQ(after2[r * 6 + c].x, -1050.0f);
      EXPECT_EQ(after2[r * 6 + c].y, 30.0f);
      EXPECT_EQ(after2[r * 6 + c].z, -1000.0f);
    }
  }
  EXPECT_EQ(moved1, 6);
  EXPECT_EQ(moved2, 6);
  // Components the table leaves alone keep their values: (2, 2)'s x in S1 is the row's 0.
  TW3D_Vector p;
  BEZIER_SurfaceGet(&p, s1, 2, 2);
  EXPECT_EQ(p.x, 0.0f);
  BEZIER_SurfaceGet(&p, s1, 1, 1);
  EXPECT_EQ(p.y, 200.0f);
  EXPECT_NEAR(p.x, -350 * std::cos(30 * 0.91), 0.01);
}

TEST_F(MireoTest, PlayDrawsTheWavingSheet) {
  std::vector<uint32_t> previous;
  for (float x : {0.0f, 0.3f, 0.7f}) {
    ClearView(0xFFFFFF);
    MIREO_Play(x);
    std::vector<uint32_t> frame = Snapshot();
    MaybeSavePng("mireo_play_" + std::to_string((int)(x * 10)));
    EXPECT_GT(LitPixels(frame), 10000) << x;
    EXPECT_LT(LitPixels(frame), 320 * 240) << x;  // cleared outside the sheet
    if (!previous.empty()) {
      EXPECT_GT(Differing(frame, previous, kColour), 1000);
    }
    previous = frame;
  }
}

// Play2: the letterboxed background with the sheet's shadow halving it; Play3 and Play4 then
// draw the kept mesh over it through the part's camera and select the default camera again.
TEST_F(MireoTest, Play2ShadowThenPlay3AndPlay4) {
  const float defaultFx = CAMERA_GetDefault()->fx;
  std::vector<uint32_t> previous;
  for (float x : {0.05f, 0.4f, 0.8f}) {
    ClearView(0xFFFFFF);
    MIREO_Play2(x);
    std::vector<uint32_t> frame = Snapshot();
    MaybeSavePng("mireo_play2_" + std::to_string((int)(x * 10)));
    EXPECT_EQ(LitPixels(frame, 0, 19), 0);
    EXPECT_EQ(LitPixels(frame, 220, 239), 0);
    int halved = 0, kept = 0;
    for (int y = 20; y < 220; y++)
      for (int px = 0; px < 320; px++) {
        uint32_t bg = 0xFF000000u | Px(60 + px / 2, 40 + (239 - y) / 2, 200);  // flipped
        uint32_t p = frame[y * 320 + px];
        if (p == bg) {
          kept++;
        } else {
          // Halved once, or again where the sheet folds over itself.
          uint32_t b = p & 0xFF;
          EXPECT_TRUE(b == 100 || b == 50 || b == 25 || b == 12) << px << "," << y << ": " << b;
          halved++;
        }
      }
    EXPECT_GT(halved, 500) << x;
    EXPECT_GT(kept, 500) << x;
    ASSERT_NE(MIREO_KeptMesh(), nullptr);

    MIREO_Play3(x);
    std::vector<uint32_t> lit = Snapshot();
    MaybeSavePng("mireo_play3_" + std::to_string((int)(x * 10)));
    EXPECT_GT(Differing(lit, frame, kColour), 1000) << x;
    EXPECT_EQ(CAMERA_Current()->fx, defaultFx);
    MIREO_Play4(x);
    std::vector<uint32_t> outlined = Snapshot();
    MaybeSavePng("mireo_play4_" + std::to_string((int)(x * 10)));
    int white = 0;
    for (size_t i = 0; i < outlined.size(); i++)
      white += outlined[i] != lit[i] && (outlined[i] & 0xFFFFFF) != 0;
    EXPECT_GT(white, 200) << x;
    EXPECT_EQ(CAMERA_Current()->fx, defaultFx);
    if (!previous.empty()) {
      EXPECT_GT(Differing(outlined, previous, kColour), 1000);
    }
    previous = outlined;
  }
}

}  // namespace
