// Particles: the 8 ms step timer, the switch, the particles behind the eye, and the trail
// added over the view.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "parts/particles.h"
#include "platform/clock.h"
#include "show_fixture.h"

namespace {

class Particles : public ::testing::Test {
 protected:
  void SetUp() override {
    show.WriteOpeningPictures();
    PLATFORM_SetVirtualMicros(0);
    ASSERT_TRUE(Particles_Init());
  }
  void TearDown() override {
    Particles_Free();
    PLATFORM_UseVirtualClock(0);
  }
  // Positions and velocities: the cloud's whole state.
  static std::vector<float> Positions() {
    std::vector<float> p;
    const Particles_Point* q = Particles_Get();
    for (int i = 0; i < Particles_Count; i++)
      p.insert(p.end(), {q[i].x, q[i].y, q[i].z, q[i].vx, q[i].vy, q[i].vz});
    return p;
  }
  // The scene at a virtual time in milliseconds.
  void SceneAt(int ms, float t) {
    PLATFORM_SetVirtualMicros((int64_t)ms * 1000);
    Particles_Scene(t);
  }
  TempShow show;
  MainView view;
};

TEST_F(Particles, StartsAsASquareSlabAtRest) {
  const Particles_Point* p = Particles_Get();
  for (int i = 0; i < Particles_Count; i++) {
    ASSERT_GE(p[i].x, -49.0f);
    ASSERT_LE(p[i].x, 50.0f);
    ASSERT_EQ(p[i].z, p[i].x);
    ASSERT_EQ(p[i].vx, 0.0f);
  }
  EXPECT_TRUE(Particles_SimulationOn());
  EXPECT_FLOAT_EQ(Particles_GetAttractors()[2].sy, -2.0f);
}

TEST_F(Particles, AtMostOneStepPerCallAndNoneWithinEightMilliseconds) {
  view.Fill(0);
  SceneAt(100, 0.1f);  // starts the clock
  const std::vector<float> start = Positions();
  SceneAt(108, 0.1f);
  EXPECT_EQ(Positions(), start);
  SceneAt(109, 0.1f);
  const std::vector<float> one = Positions();
  EXPECT_NE(one, start);
  SceneAt(112, 0.1f);
  EXPECT_EQ(Positions(), one);
  SceneAt(2000, 0.1f);
  EXPECT_NE(Positions(), one);
}

TEST_F(Particles, WithTheSwitchOffTheCloudKeepsItsShapeButStillTurns) {
  view.Fill(0);
  SceneAt(0, 0.2f);
  Particles_OnOf(0.0f);
  EXPECT_FALSE(Particles_SimulationOn());
  const std::vector<float> frozen = Positions();
  std::vector<std::vector<uint32_t>> frames;
  for (int f = 1; f <= 4; f++) {
    view.Fill(0);
    SceneAt(20 * f, 0.2f + 0.01f * f);
    frames.push_back(view.Copy());
    EXPECT_EQ(Positions(), frozen);
  }
  EXPECT_GT(Differing(frames[0], frames[3]), 500) << "the rotation goes on";
  EXPECT_GT(CountLit(frames[3]), 500);
  Particles_OnOf(0.0f);
  SceneAt(200, 0.3f);
  EXPECT_NE(Positions(), frozen);
}

TEST_F(Particles, ParticlesBehindTheEyeAreNotDrawn) {
  // zoom = cos(2 * 3.1415 * 0.5) is about -1: 200 * zoom + q.z <= 0 for the whole slab.
  Particles_Zas(0.5f);
  EXPECT_LT(Particles_Zoom(), -0.99f);
  const uint32_t grey = 0x00303030u;
  view.Fill(grey);
  SceneAt(0, 0.4f);
  for (int y = 0; y < 240; y++)
    for (int x = 0; x < 320; x++) {
      const bool cleared = y >= 20 && y < 220 && x >= 317;
      ASSERT_EQ(view.At(x, y), cleared ? 0u : grey) << x << "," << y;
    }
  Particles_Zas(0.0f);
  view.Fill(grey);
  SceneAt(10, 0.4f);
  EXPECT_GT(Differing(view.Copy(), std::vector<uint32_t>(320 * 240, grey)), 1000);
}

TEST_F(Particles, TrailAddsOverTheViewAndHalvesEachFrame) {
  const uint32_t base = 0x00101010u;
  view.Fill(base);
  SceneAt(0, 0.25f);
  const std::vector<uint32_t> first = view.Copy();
  for (int i = 0; i < 320 * 240; i++) {
    if (i % 320 >= 317) continue;
    for (int s = 0; s < 24; s += 8) ASSERT_GE((first[i] >> s) & 255, (base >> s) & 255);
  }
  // Frozen and unmoved, the same sprites come again: the trail tends to them, so the second
  // frame is at least as bright as the first.
  Particles_OnOf(0.0f);
  long sum1 = 0, sum2 = 0;
  for (uint32_t p : first) sum1 += p & 255;
  view.Fill(base);
  SceneAt(5, 0.25f);
  for (uint32_t p : view.Copy()) sum2 += p & 255;
  EXPECT_GE(sum2, sum1);
}

}  // namespace
