// The plasma module: mirror tables, blob drift and drawing, and the samplers staying inside
// their source.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "base/rand.h"
#include "parts/water.h"
#include "show_fixture.h"

namespace {

class Water : public ::testing::Test {
 protected:
  void SetUp() override { WATER_Reset(); }
  MainView view;
};

TEST_F(Water, MirrorTablesForTheShowsPictureArea) {
  WATER_MakeMirror(20, 220);
  struct Case {
    int index, row, column;
  };
  const Case cases[] = {
      {-256, 20, 256}, {-1, 20, 1}, {0, 20, 0},    {10, 20, 10},    {19, 20, 19},
      {20, 20, 20},    {219, 219, 219}, {220, 219, 220}, {221, 218, 221}, {319, 120, 319},
      {320, 119, 319}, {321, 118, 318}, {419, 20, 220},
      // Past the mirrored area the rows bounce off its top and come down again.
      {420, 20, 219},  {573, 173, 66}, {767, 72, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WATER_RowTab(c.index), c.row * 320) << "row at " << c.index;
    EXPECT_EQ(WATER_ColTab(c.index), c.column) << "column at " << c.index;
  }
}

TEST_F(Water, MoveBlobsKeepsVelocitiesWithinThree) {
  RAND_Seed(7);
  bool reachedBound = false;
  for (int step = 0; step < 3000; step++) {
    WATER_BlobState before[WATER_BlobCount];
    for (int b = 0; b < WATER_BlobCount; b++) before[b] = WATER.Blobs[b];
    WATER_MoveBlobs();
    for (int b = 0; b < WATER_BlobCount; b++) {
      const WATER_BlobState& s = WATER.Blobs[b];
      ASSERT_LE(std::abs(s.vx), 3);
      ASSERT_LE(std::abs(s.vy), 3);
      ASSERT_LE(std::abs(s.vx - before[b].vx), 1);
      ASSERT_EQ(s.x, before[b].x + s.vx);
      ASSERT_EQ(s.y, before[b].y + s.vy);
      reachedBound |= std::abs(s.vx) == 3 || std::abs(s.vy) == 3;
    }
  }
  EXPECT_TRUE(reachedBound) << "the random walk presses against the bound";
}

TEST_F(Water, DrawBlobsAddsEveryBlobFoldingTheSumAndWrapsInTheSixteenBitWindow) {
  std::vector<uint8_t> height(320 * 240, 77);
  for (WATER_BlobState& b : WATER.Blobs) b = {0, 190, 0, 0};
  WATER.Blob[30 * 256 + 5] = 7;
  WATER.Blob[0] = 30;  // ten blobs at one place: 300 folds back to 211
  WATER.Blob[1] = 60;  // 600 is 88 into the next rise
  WATER.Blob[2] = 25;  // 250 stays
  WATER_DrawBlobs(height.data());
  const int window = 6400;
  EXPECT_EQ(height[window + 190 * 320], 211);
  EXPECT_EQ(height[window + 190 * 320 + 1], 88);
  EXPECT_EQ(height[window + 190 * 320 + 2], 250);
  // Row 190 + 30 of the window lies past 65,536 bytes and wraps to its top.
  EXPECT_EQ(height[window + (((190 + 30) * 320 + 5) & 0xFFFF)], 70);
  // Rows 0 .. 19 are never touched; rows 20 .. 219 were cleared first.
  EXPECT_EQ(height[0], 77);
  EXPECT_EQ(height[6399], 77);
  EXPECT_EQ(height[window + 1], 0);
}

TEST_F(Water, SineAndBlobFollowTheAmplitude) {
  WATER_MakeSine(240.0f);
  EXPECT_EQ(WATER.Sin[0], 128);
  EXPECT_EQ(WATER.Cos[0], 368);
  EXPECT_EQ(WATER.Sin[64], 367);  // sin(1.570...) * 240 is just below 240
  WATER_MakeBlob();
  EXPECT_EQ(WATER.Blob[0], 0);
  EXPECT_EQ(WATER.Blob[128 * 256 + 128], (239 * 239) >> 8);
  WATER_MakeSine(0.0f);
  WATER_MakeBlob();
  for (int i = 0; i < 256 * 256; i++) ASSERT_EQ(WATER.Blob[i], 0);
}

TEST_F(Water, BlobRisesEveryPixelWithoutPairSteps) {
  // Heights held over pixel pairs make the displaced picture a weave of doubled samples: each
  // odd pixel of the blob lies between its neighbours, not on a step with the one before.
  WATER_MakeSine(240.0f);
  WATER_MakeBlob();
  for (int r : {64, 128, 200})
    for (int c = 1; c < 255; c += 2) {
      const int before = WATER.Blob[r * 256 + c - 1], at = WATER.Blob[r * 256 + c],
                after = WATER.Blob[r * 256 + c + 1];
      ASSERT_GE(at, std::min(before, after)) << r << "," << c;
      ASSERT_LE(at, std::max(before, after)) << r << "," << c;
      if (std::abs(after - before) >= 3) {
        ASSERT_NE(at, before) << r << "," << c;
      }
    }
}

// A source whose rows outside 20 .. 219 are marked: no sample may come from them.
std::vector<uint32_t> MarkedSource() {
  std::vector<uint32_t> src(320 * 240);
  for (int y = 0; y < 240; y++)
    for (int x = 0; x < 320; x++)
      src[y * 320 + x] = (y < 20 || y >= 220) ? 0xFFFF00FFu : (uint32_t)(y << 8 | x % 256);
  return src;
}

TEST_F(Water, SamplersReadOnlyThePictureAreaForPlasmaHeights) {
  WATER_MakeMirror(20, 220);
  std::mt19937 rng(3);
  // Heights over the whole byte (a row pushed 255 on from row 219 mirrors past the top of
  // the area), and differences up to +-255: the mirror keeps every sample in rows 20 .. 219
  // and columns 0 .. 319.
  std::vector<uint8_t> height(320 * 240);
  for (uint8_t& h : height) h = (uint8_t)(rng() % 256);
  const std::vector<uint32_t> src = MarkedSource();
  std::vector<uint32_t> displaced(320 * 240, 1), refracted(320 * 240, 1);
  WATER_Displace(displaced.data(), height.data(), src.data());
  WATER_Refract(refracted.data(), height.data(), src.data());
  int differences = 0;
  for (int y = 1; y <= 219; y++)
    for (int x = 1; x <= 318; x++) {
      ASSERT_NE(displaced[y * 320 + x], 0xFFFF00FFu) << x << "," << y;
      ASSERT_NE(refracted[y * 320 + x], 0xFFFF00FFu) << x << "," << y;
      differences += displaced[y * 320 + x] != refracted[y * 320 + x];
    }
  EXPECT_GT(differences, 1000);
  // Row 0, row 220 and the edge columns are not written.
  EXPECT_EQ(displaced[0], 1u);
  EXPECT_EQ(displaced[100 * 320 + 319], 1u);
  EXPECT_EQ(displaced[220 * 320 + 5], 1u);
}

TEST_F(Water, FlatHeightsShowThePictureAndEmptyTablesTheTopLeftPixel) {
  std::vector<uint8_t> height(320 * 240, 0);
  const std::vector<uint32_t> src = MarkedSource();
  std::vector<uint32_t> dst(320 * 240, 1);
  // Before the tables are made every pixel samples the first source pixel.
  WATER_Refract(dst.data(), height.data(), src.data());
  EXPECT_EQ(dst[100 * 320 + 100], src[0]);
  WATER_MakeMirror(20, 220);
  WATER_Refract(dst.data(), height.data(), src.data());
  for (int y = 20; y <= 219; y++)
    for (int x = 1; x <= 318; x++) ASSERT_EQ(dst[y * 320 + x], src[y * 320 + x]);
  // Rows above the picture area mirror onto its first row.
  EXPECT_EQ(dst[5 * 320 + 40], src[20 * 320 + 40]);
}

TEST_F(Water, RingsAreConcentricRipples) {
  WATER_MakeSine(20.0f);
  std::vector<uint8_t> plane(320 * 240, 0);
  WATER_Rings(plane.data(), 160, 120, 0);
  // Mirror symmetry about the centre row, and a plane that is not flat.
  int distinct = 0;
  for (int x = 0; x < 320; x++) {
    ASSERT_EQ(plane[(120 - 30) * 320 + x], plane[(120 + 30) * 320 + x]) << x;
    distinct += plane[120 * 320 + x] != plane[120 * 320 + 160];
  }
  EXPECT_GT(distinct, 50);
  // Moving the phase by 256 gives the same picture; by 64 a different one.
  std::vector<uint8_t> again(320 * 240), shifted(320 * 240);
  WATER_Rings(again.data(), 160, 120, 256);
  WATER_Rings(shifted.data(), 160, 120, 64);
  EXPECT_EQ(again, plane);
  EXPECT_NE(shifted, plane);
}

}  // namespace
