// Sprite clouds: the rotation, the generators with the program's pi, the transform and the
// projected draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>

#include "gfx2d/cloud.h"
#include "guarded.h"

namespace {

// The draw tests allocate their buffers as kW x kH and LitBox indexes by row with kW, so both must
// agree with the size the draws project to: a point at x = y = 0 lands on (160, 120), half of
// each.
const int kW = 320, kH = 240;

// The lit rectangle of a buffer: x0, y0, x1, y1 (exclusive), or all 0 when nothing is lit.
template <typename T>
std::array<int, 4> LitBox(const Guarded<T>& buf) {
  // The box starts inside out, so the first lit pixel replaces all four sides: (5, 7) gives {5, 7,
  // 6, 8}.
  std::array<int, 4> box{kW, kH, 0, 0};
  bool any = false;
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++)
      if (buf[y * kW + x]) {
        any = true;
        box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x + 1),
               std::max(box[3], y + 1)};
      }
  // Without the flag an empty buffer would give {320, 240, 0, 0}, which the cases for skipped
  // points would not match.
  return any ? box : std::array<int, 4>{0, 0, 0, 0};
}

// A cloud with both sprites lit in every pixel, so the box of a draw shows its full extent. The
// cloud holds raw pointers into the two buffers beside it, which must live as long as it is drawn.
struct TestCloud {
  CLOUD_Cloud cloud;
  Guarded<uint32_t> sprite32{64 * 64};
  Guarded<uint8_t> sprite8{64 * 64};
  TestCloud() {
    // Must come before the sprites are attached: CLOUD_Init sets both pointers to null.
    CLOUD_Init(&cloud);
    sprite32.Fill(0x00000001u);
    sprite8.Fill(1);
    cloud.Sprite32Bits = sprite32.data();
    cloud.Sprite8Bits = sprite8.data();
  }
  void OnePoint(float x, float y, float z) {
    CLOUD_SetCount(&cloud, 1);
    cloud.Points[0] = CLOUD_Point{x, y, z};
  }
};

TEST(Gfx2dCloud, InitAndSetCount) {
  CLOUD_Cloud c;
  // Filled with junk first, so the zeros and defaults checked below can only come from CLOUD_Init.
  std::memset(&c, 0x5A, sizeof c);
  CLOUD_Init(&c);
  EXPECT_EQ(c.Count, 300);
  EXPECT_EQ(c.Radius, 50.0f);
  EXPECT_EQ(c.Speed, 500.0f);
  EXPECT_EQ(c.Sprite8Bits, nullptr);
  EXPECT_EQ(c.Sprite32Bits, nullptr);
  for (const CLOUD_Point& p : c.Points) ASSERT_TRUE(p.x == 0 && p.y == 0 && p.z == 0);
  // Twenty points: the generators leave the others as they were.
  CLOUD_SetCount(&c, 20);
  for (int i = 20; i < 300; i++) c.Points[i] = CLOUD_Point{1, 2, 3};
  CLOUD_MakeRing(&c, 0.3f);
  CLOUD_MakeKnot(&c, 0.3f);
  EXPECT_NE(c.Points[19].x, 0.0f);
  for (int i = 20; i < 300; i++) ASSERT_TRUE(c.Points[i].x == 1 && c.Points[i].z == 3);
  // A count above the 300 entries of Points is cut to 300.
  CLOUD_SetCount(&c, 5000);
  EXPECT_EQ(c.Count, 300);
}

TEST(Gfx2dCloud, RotationIsOrthonormalAndTurnsAboutTheAxes) {
  float m[9];
  CLOUD_Rotation(0, 0, 0, m);
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int i = 0; i < 9; i++) EXPECT_FLOAT_EQ(m[i], identity[i]);
  // a alone: (vx, ca vy + sa vz, -sa vy + ca vz).
  CLOUD_Rotation(0.5f, 0, 0, m);
  EXPECT_FLOAT_EQ(m[4], std::cos(0.5f));
  // m[7] takes the old z into the new y and m[5] the old y into the new z, so a vector is a row
  // multiplied from the left: new y = m[1] x + m[4] y + m[7] z.
  EXPECT_FLOAT_EQ(m[7], std::sin(0.5f));
  EXPECT_FLOAT_EQ(m[5], -std::sin(0.5f));
  std::mt19937 rng(2);
  std::uniform_real_distribution<float> angle(-7, 7);
  for (int k = 0; k < 50; k++) {
    CLOUD_Rotation(angle(rng), angle(rng), angle(rng), m);
    for (int i = 0; i < 3; i++)
      for (int j = 0; j < 3; j++) {
        // The dot product of rows i and j: 1 for a row with itself, 0 for two different rows,
        // within float rounding.
        const float dot = m[3 * i] * m[3 * j] + m[3 * i + 1] * m[3 * j + 1] + m[3 * i + 2] * m[3 * j + 2];
        ASSERT_NEAR(dot, i == j ? 1.0f : 0.0f, 1e-5f);
      }
  }
}

TEST(Gfx2dCloud, TransformTurnsAboutTheCentreAfterTheOffset) {
  CLOUD_Cloud c;
  CLOUD_Init(&c);
  CLOUD_SetCount(&c, 2);
  c.Points[0] = CLOUD_Point{10, 1, 0};
  c.Points[1] = CLOUD_Point{0, 0, 0};
  c.Points[2] = CLOUD_Point{7, 7, 7};
  float m[9];
  CLOUD_Rotation(1.5707963f, 0, 0, m);  // (x, y, z) -> (x, z, -y)
  // The first triple is the centre, the last the offset. Point 0 lies at (0, 1, 0) from the
  // centre, turns to (0, 0, -1) and comes back to (10, 0, -1).
  CLOUD_Transform(&c, 10, 0, 0, m, 0, 0, 0);
  EXPECT_NEAR(c.Points[0].x, 10, 1e-5);
  EXPECT_NEAR(c.Points[0].y, 0, 1e-5);
  EXPECT_NEAR(c.Points[0].z, -1, 1e-5);
  CLOUD_Rotation(0, 0, 0, m);
  // Works on what the first call left: point 1 is still at the origin. With no turn the centre
  // cancels out and only the offset remains; a centre not added back would give x = -155.
  CLOUD_Transform(&c, 5, 5, 5, m, -150, 0, 8);
  EXPECT_NEAR(c.Points[1].x, -150, 1e-4);
  EXPECT_NEAR(c.Points[1].z, 8, 1e-4);
  EXPECT_EQ(c.Points[2].x, 7.0f) << "beyond the count";
}

TEST(Gfx2dCloud, GeneratorsAtTimeZeroAndThePhaseOfTheProgramsPi) {
  CLOUD_Cloud c;
  CLOUD_Init(&c);
  // t = 0: no phase, no rotation.
  CLOUD_MakeRing(&c, 0);
  EXPECT_EQ(c.Radius, 70.0f);
  EXPECT_NEAR(c.Points[0].x, 70, 1e-4);
  EXPECT_NEAR(c.Points[0].z, 10, 1e-4);
  for (int i = 0; i < 300; i++) {
    const CLOUD_Point& p = c.Points[i];
    ASSERT_EQ(p.y, 0.0f);
    // z holds (50 + depth) / 5, so 5z - 50 recovers the depth, and every point lies on a circle of
    // radius 70: 70 * 70 = 4900.
    ASSERT_NEAR(p.x * p.x + (5 * p.z - 50) * (5 * p.z - 50), 4900, 0.05);
  }
  CLOUD_MakeKnot(&c, 0);
  EXPECT_EQ(c.Radius, 150.0f);
  EXPECT_NEAR(c.Points[0].x, 150, 1e-4);
  EXPECT_NEAR(c.Points[0].y, 0, 1e-4);
  EXPECT_NEAR(c.Points[0].z, 25, 1e-4);
  CLOUD_MakeHelixFlat(&c, 0);
  EXPECT_EQ(c.Radius, 23.0f);
  for (int i = 0; i < 300; i++) ASSERT_EQ(c.Points[i].y, 120.0f - 4 * i);
  // Point 0 is on the even strand, a quarter turn back: (~0, 120, (50 - 23) / 5).
  EXPECT_NEAR(c.Points[0].x, 0, 1e-3);
  EXPECT_NEAR(c.Points[0].z, 5.4, 1e-4);
  // The phase uses 3.141621, not pi: fmod(6.3, 6.283242) * 2 * 3.141621 * 500.
  CLOUD_MakeRing(&c, 6.3f);
  // The remainder must start from 6.3f widened to double: the literal 6.3 would move x by about
  // 0.03, far past the tolerance of 1e-3.
  const double phi = std::fmod((double)6.3f, 6.283242) * 2 * 3.141621 * 500;
  EXPECT_NEAR(c.Points[0].x, 70 * std::cos(phi), 1e-3);
  const double truePhi = std::fmod((double)6.3f, 2 * M_PI) * 2 * M_PI * 500;
  // 6.3 is just past one period, where the two values of pi part visibly: phases of about 52.65
  // and 52.83 give x near -50.8 and -58.5.
  EXPECT_GT(std::fabs(c.Points[0].x - 70 * std::cos(truePhi)), 1.0);
}

TEST(Gfx2dCloud, HelixIsTheFlatHelixTurned) {
  CLOUD_Cloud flat, turned;
  CLOUD_Init(&flat);
  CLOUD_Init(&turned);
  CLOUD_MakeHelixFlat(&flat, 0.37f);
  CLOUD_MakeHelix(&turned, 0.37f);
  float moved = 0;
  for (int i = 0; i < 300; i++) {
    const CLOUD_Point &a = flat.Points[i], &b = turned.Points[i];
    // A turn about the origin keeps each point's distance from it. The distances pass 1000, where
    // neighbouring floats are about 0.0001 apart, hence the loose tolerance.
    ASSERT_NEAR(std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z), std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z), 1e-3);
    moved = std::max(moved, std::fabs(a.y - b.y));
  }
  // Equal distances alone would also hold for an unturned copy, so at least one point must have
  // moved in y.
  EXPECT_GT(moved, 1.0f);
}

TEST(Gfx2dCloud, ProjectionAndSpriteSizes) {
  // The boxes follow from c = 1 / (100 + z): the centre is 160 + floor(100 x c), 120 + floor(100 y
  // c), and the box starts size / 2, truncated, before it. For the 8-bit case the centre is (209,
  // 70), less 25 gives (184, 45).
  struct Case {
    const char* what;
    float x, y, z;
    int draw;  // 0 shrink, 1 grow, 2 8-bit
    std::array<int, 4> box;
  } cases[] = {
      // z = 0: the centre is (160 + x, 120 + y); shrink size 25.
      {"z 0", 10, -5, 0, 0, {170 - 12, 115 - 12, 170 - 12 + 25, 115 - 12 + 25}},
      {"z 40", 0, 0, 40, 0, {158, 118, 163, 123}},  // size 25 - 20 = 5
      {"z -50", 0, 0, -50, 0, {135, 95, 185, 145}},  // size 50, c = 1 / 50
      {"z -100", 0, 0, -100, 0, {0, 0, 0, 0}},        // skipped
      {"z -100 grow", 0, 0, -100, 1, {0, 0, 0, 0}},
      {"grow 40", 0, 0, 40, 1, {144, 104, 176, 136}},  // trunc(40 * 0.8) = 32
      {"grow 10.9", 0, 0, 10.9f, 1, {156, 116, 164, 124}},  // trunc(trunc(10.9) * 0.8) = 8
      // c = 1 / 150.5: floor(7500 / 150.5) = 49, floor(-49.8) = -50; 8-bit size trunc(50.5) = 50.
      {"8-bit", 75, -75, 50.5f, 2, {184, 45, 234, 95}},
      {"far", 0, 0, 1e6f, 0, {0, 0, 0, 0}},  // |c| below 0.0001
  };
  // Each case gets new buffers, since pixels left by an earlier one would widen its box.
  for (const Case& k : cases) {
    TestCloud tc;
    tc.OnePoint(k.x, k.y, k.z);
    Guarded<uint32_t> view(kW * kH);
    Guarded<uint8_t> plane(kW * kH);
    if (k.draw == 0) CLOUD_DrawShrink32(&tc.cloud, view.data(), -1);
    if (k.draw == 1) CLOUD_DrawGrow32(&tc.cloud, view.data(), -1);
    if (k.draw == 2) CLOUD_Draw8(&tc.cloud, plane.data());
    EXPECT_EQ(k.draw == 2 ? LitBox(plane) : LitBox(view), k.box) << k.what;
    EXPECT_TRUE(view.GuardsIntact() && plane.GuardsIntact());
  }
}

TEST(Gfx2dCloud, DrawsNPointsOrTheCountAndStaysInside) {
  TestCloud tc;
  CLOUD_MakeKnot(&tc.cloud, 0.1f);
  Guarded<uint32_t> all(kW * kH), one(kW * kH);
  // -1 draws as many points as the cloud's Count; a positive number, as in the next call, limits
  // the draw to that many.
  CLOUD_DrawShrink32(&tc.cloud, all.data(), -1);
  CLOUD_DrawShrink32(&tc.cloud, one.data(), 1);
  int litAll = 0, litOne = 0;
  for (int i = 0; i < kW * kH; i++) {
    litAll += all[i] != 0;
    litOne += one[i] != 0;
  }
  EXPECT_GT(litAll, litOne);
  EXPECT_GT(litOne, 0);
  // Wild points: huge, tiny, NaN and infinite coordinates.
  const float wild[] = {1e30f, -1e30f, NAN, INFINITY, -INFINITY, -99.99995f, -100.0f, 0.0f};
  std::mt19937 rng(4);
  // Coordinates are mixed at random from a fixed seed, so a failure repeats. At z = -99.99995,
  // right beside the skipped -100, c is about 20000.
  for (int i = 0; i < 300; i++)
    tc.cloud.Points[i] = CLOUD_Point{wild[rng() % 8], wild[rng() % 8], wild[rng() % 8]};
  // 1000 asks for more points than the 300 that Points holds.
  CLOUD_DrawShrink32(&tc.cloud, all.data(), 1000);
  CLOUD_DrawGrow32(&tc.cloud, all.data(), -1);
  Guarded<uint8_t> plane(kW * kH);
  CLOUD_Draw8(&tc.cloud, plane.data());
  EXPECT_TRUE(all.GuardsIntact() && plane.GuardsIntact());
  // No sprite: nothing.
  CLOUD_Cloud bare;
  // Both sprite pointers stay null after CLOUD_Init, so the test here is that the draws return
  // without reading them.
  CLOUD_Init(&bare);
  CLOUD_DrawShrink32(&bare, all.data(), -1);
  CLOUD_Draw8(&bare, plane.data());
}

}  // namespace
