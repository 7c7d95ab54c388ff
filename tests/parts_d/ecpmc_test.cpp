// ECPMC: registration, the load step's scene, the fly-in meeting the orbit, the tunnel speed
// actions, the noise-bumped normal, Runeando without a world, Prepare run many times, and smoke
// frames of the four scenes.
#include <gtest/gtest.h>

#include <cmath>

#include "fixtures.h"
#include "parts/ecpmc.h"
#include "systemr/systemr.h"
#include "video/view.h"

namespace {

constexpr double kPi = 3.141621;

class EcpmcTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    StartEngine();
    ASSERT_TRUE(ECPMC_Init());
  }
  void SetUp() override { StartEngine(); }
};

TEST_F(EcpmcTest, RegistersEveryFunctionInOrder) {
  std::vector<std::string> expected = {
      "ECPMC_Runeando1", "ECPMC_Runeando2", "ECPMC_Runeando4", "ECPMC_Runeando5",
      "ECPMC_Prepare1",  "ECPMC_Prepare2",  "ECPMC_Prepare4",  "ECPMC_Prepare5",
      "ECPMC_VTo3",      "ECPMC_VTo1",     "ECPMC_Lit",      "ECPMC_Beat"};
  EXPECT_EQ(RegisteredNames(ECPMC_Register), expected);
}

// The load step leaves scene 2 current: fifteen spheres, flags of the two sphere scenes, and
// the camera waiting at z = 500.
TEST_F(EcpmcTest, LoadPreparesTheSphereRing) {
  ECPMC_Prepare2(0);
  TRWorld* w = SYSR_GetWorld();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->ObjectCount, 15);
  EXPECT_EQ(w->LightCount, 1);
  EXPECT_EQ(w->Flags, 0x4000001Cu);
  EXPECT_EQ(w->Ambient, 120.0f);
  for (int k = 0; k < 15; k++) {
    TRObject* o = w->Objects[k];
    EXPECT_EQ(o->Kind, (uint32_t)SYSR_SPHERE);
    EXPECT_EQ(o->Flags, 0x9u);
    EXPECT_EQ(o->Sphere.RadiusSq, 1.0f);
    EXPECT_NEAR(o->Position.x, 5 * std::sin(2 * k * 3.1415 / 15), 1e-5);
    EXPECT_NEAR(o->Position.z, 3 * std::cos(8 * k * 3.1415 / 15), 1e-5);
  }
  EXPECT_EQ(SYSR_GetCamera()->Position.z, 500.0f);
}

// Up to t = 0.2 the camera flies in along z; there it reaches the orbit, and the orbit takes
// over without a jump.
TEST_F(EcpmcTest, FlyInMeetsTheOrbit) {
  ECPMC_Prepare2(0);
  TRCamera* c = SYSR_GetCamera();
  ClearView();
  ECPMC_Runeando2(0.0f);
  EXPECT_FLOAT_EQ(c->Position.z, 500.0f);
  EXPECT_LT(LitPixels(Snapshot()), 300);  // far away: tiny
  ECPMC_Runeando2(0.1f);
  EXPECT_NEAR(c->Position.z, 500 - 0.1 * ECPMC_FlyInSpeed(), 1e-3);
  ECPMC_Runeando2(0.2f);
  const TRVector end = c->Position;
  ECPMC_Runeando2(0.2001f);
  const TRVector orbit = c->Position;
  EXPECT_GT(orbit.z, 4.0f);
  EXPECT_NEAR(end.x, orbit.x, 0.01);
  EXPECT_NEAR(end.y, orbit.y, 0.01);
  EXPECT_NEAR(end.z, orbit.z, 0.01);
  // The orbit itself: (15 sin a, 10 cos a + 10, 15 cos a).
  ECPMC_Runeando2(0.5f);
  const double a = 2 * kPi * 0.5;
  EXPECT_NEAR(c->Position.x, 15 * std::sin(a), 1e-4);
  EXPECT_NEAR(c->Position.y, 10 * std::cos(a) + 10, 1e-4);
  EXPECT_NEAR(c->Position.z, 15 * std::cos(a), 1e-4);
}

// VTo3 speeds the camera wobble threefold: at t it stands where it stood at 3t with VTo1. The
// radii and the turbulence keep their own speed.
TEST_F(EcpmcTest, VTo3TriplesTheCameraWobbleOnly) {
  ECPMC_Prepare4(0);
  EXPECT_EQ(ECPMC_TunnelSpeed(), 1.0f);
  TRCamera* c = SYSR_GetCamera();
  TRObject* tunnel = ECPMC_SceneObject(4, 0);
  ASSERT_NE(tunnel, nullptr);
  struct Frame {
    TRVector camera, radii;
    float turbulence[3];
  };
  auto run = [&](float t) {
    ECPMC_Runeando4(t);
    Frame f = {c->Position, tunnel->Ellipse.InvRadiusSq, {}};
    for (int i = 0; i < 3; i++) f.turbulence[i] = ECPMC_Layer(3)->Turbulence[i];
    return f;
  };
  for (float t : {0.05f, 0.17f, 0.3f}) {
    ECPMC_VTo1(0);
    Frame slow = run(t), slow3 = run(3 * t);
    ECPMC_VTo3(0);
    EXPECT_EQ(ECPMC_TunnelSpeed(), 3.0f);
    Frame fast = run(t);
    EXPECT_NEAR(fast.camera.x, slow3.camera.x, 1e-4) << t;
    EXPECT_NEAR(fast.camera.y, slow3.camera.y, 1e-4) << t;
    EXPECT_NEAR(fast.camera.z, slow3.camera.z, 1e-4) << t;
    EXPECT_GT(std::fabs(fast.camera.x - slow.camera.x) + std::fabs(fast.camera.y - slow.camera.y),
              1e-3) << t;
    EXPECT_EQ(fast.radii.x, slow.radii.x);
    EXPECT_EQ(fast.radii.y, slow.radii.y);
    EXPECT_EQ(fast.radii.z, slow.radii.z);
    for (int i = 0; i < 3; i++) EXPECT_EQ(fast.turbulence[i], slow.turbulence[i]);
  }
  // Preparing the plane scene sets the factor back to 1.
  ECPMC_VTo3(0);
  ECPMC_Prepare5(0);
  EXPECT_EQ(ECPMC_TunnelSpeed(), 1.0f);
}

TEST_F(EcpmcTest, EllipsoidsOfSceneOneHaveTheNoiseBumpedNormal) {
  ECPMC_Prepare1(0);
  TRWorld* w = SYSR_GetWorld();
  ASSERT_EQ(w->ObjectCount, 3);
  const TRNoiseParams bump = {0.5f, 2.0f, 1};
  for (int k = 0; k < 3; k++) {
    TRObject* o = w->Objects[k];
    EXPECT_EQ(o->Kind, (uint32_t)SYSR_ELLIPSE);
    EXPECT_EQ(o->Flags, 0xEu);
    EXPECT_EQ(o->Layers, ECPMC_Layer(1));
    SYSR_SelectObject((uint16_t)(k + 1));
    ASSERT_EQ(o->Ops.Normal, ECPMC_BumpedNormal);
    for (TRVector p : {TRVector{1.5f, 0.25f, -0.5f}, TRVector{-0.3f, 4.0f, 0.7f}}) {
      const float e = SYSR_FractalNoise(p.x, p.y, p.z, &bump);
      double x = p.x + e, y = p.y + e, z = p.z + (double)e * e;  // the centre is the origin
      const double len = std::sqrt(x * x + y * y + z * z);
      TRVector n = {0, 0, 0};
      float word = 7;
      o->Inside = 0;
      o->Ops.Normal(&p, &n, &word, 0);
      EXPECT_NEAR(n.x, x / len, 1e-5);
      EXPECT_NEAR(n.y, y / len, 1e-5);
      EXPECT_NEAR(n.z, z / len, 1e-5);
      TRVector m;
      o->Ops.Normal(&p, &m, &word, 1);  // mode 1: negated
      EXPECT_NEAR(m.x, -n.x, 1e-6);
      o->Inside = 1;
      o->Ops.Normal(&p, &m, &word, 0);  // inside: negated
      EXPECT_NEAR(m.z, -n.z, 1e-6);
      o->Inside = 0;
    }
  }
}

// Without a current world (or camera) a Runeando draws nothing.
TEST_F(EcpmcTest, RuneandoWithoutAWorldDrawsNothing) {
  SYSR_SetErrorHandler([](const char*) {});
  SYSR_ActivateWorld(nullptr);
  void (*runs[4])(float) = {ECPMC_Runeando1, ECPMC_Runeando2, ECPMC_Runeando4, ECPMC_Runeando5};
  for (auto run : runs) {
    ClearView(0x00345678);
    run(0.3f);
    std::vector<uint32_t> frame = Snapshot();
    for (uint32_t p : frame) ASSERT_EQ(p, 0x00345678u);
  }
  ECPMC_Prepare2(0);
}

// A script may run the Prepare actions again and again: the scenes' records are built anew in
// place, so memory does not grow with the count (a new world alone holds 20000 pointers).
TEST_F(EcpmcTest, PrepareManyTimesStaysBounded) {
  void (*prepares[4])(float) = {ECPMC_Prepare1, ECPMC_Prepare2, ECPMC_Prepare4, ECPMC_Prepare5};
  for (auto p : prepares) p(0);  // every scene's records exist
  const int64_t before = HeapBytes();
  ASSERT_GT(before, 0);
  for (int i = 0; i < 300; i++)
    for (auto p : prepares) p(0);
  const int64_t grown = HeapBytes() - before;
  // 1200 new worlds would take some 190 MB; the noise tables' 8 KB per Prepare stay.
  EXPECT_LT(grown, 24 * 1024 * 1024);
  EXPECT_EQ(SYSR_GetWorld()->ObjectCount, 1);  // scene 5: one plane
  ECPMC_Prepare1(0);
  EXPECT_EQ(SYSR_GetWorld()->ObjectCount, 3);
  ECPMC_Prepare2(0);
  EXPECT_EQ(SYSR_GetWorld()->ObjectCount, 15);
}

// Smoke: each scene draws where it should and moves with t.
TEST_F(EcpmcTest, ScenesRenderAndMove) {
  struct Scene {
    const char* name;
    void (*prepare)(float);
    void (*run)(float);
    int minLit;
  } scenes[] = {
      {"scene1", ECPMC_Prepare1, ECPMC_Runeando1, 500},
      {"scene2", ECPMC_Prepare2, ECPMC_Runeando2, 3000},
      {"scene4", ECPMC_Prepare4, ECPMC_Runeando4, 60000},
      {"scene5", ECPMC_Prepare5, ECPMC_Runeando5, 30000},
  };
  for (const Scene& s : scenes) {
    s.prepare(0);
    std::vector<uint32_t> previous;
    for (float t : {0.3f, 0.55f, 0.8f}) {
      ClearView();
      s.run(t);
      std::vector<uint32_t> frame = Snapshot();
      MaybeSavePng(std::string("ecpmc_") + s.name + "_" + std::to_string((int)(t * 100)));
      EXPECT_GT(LitPixels(frame), s.minLit) << s.name << " t " << t;
      if (s.run == ECPMC_Runeando1) {
        for (int y = 0; y < 240; y++)
          for (int x = 0; x < 320; x++)
            if (x > 101 || y > 101) {
              ASSERT_EQ(frame[y * 320 + x], 0u) << x << "," << y;
            }
      }
      if (s.run == ECPMC_Runeando4) {
        for (int y = 20; y < 220; y++)
          for (int x = 317; x < 320; x++) ASSERT_EQ(frame[y * 320 + x], 0u) << x << "," << y;
      }
      if (!previous.empty()) {
        EXPECT_GT(Differing(frame, previous, kColour), s.minLit / 4) << s.name << " t " << t;
      }
      previous = frame;
    }
  }
  ECPMC_Prepare2(0);
}

// The mean of one colour byte (8: green) over a rectangle of the view.
double Mean(const std::vector<uint32_t>& f, int x0, int y0, int x1, int y1, int shift = 8) {
  double sum = 0;
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++) sum += (f[y * 320 + x] >> shift) & 255;
  return sum / ((x1 - x0) * (y1 - y0));
}

// The lit forms fill the whole view, whatever it held; they move with t; the tunnel is dark at
// its far end (the fog) and bright at its walls, the plane's sky lies above its ground, and a
// beat lights the picture up.
TEST_F(EcpmcTest, LitScenesFillTheView) {
  struct Scene {
    const char* name;
    void (*prepare)(float);
    void (*run)(float);
    int minLit;  // lit pixels in the picture that are not the backdrop's
  } scenes[] = {
      {"lit1", ECPMC_Prepare1, ECPMC_Runeando1, 3000},
      {"lit2", ECPMC_Prepare2, ECPMC_Runeando2, 3000},
      {"lit4", ECPMC_Prepare4, ECPMC_Runeando4, 50000},
      {"lit5", ECPMC_Prepare5, ECPMC_Runeando5, 20000},
  };
  ECPMC_Lit(0);
  for (const Scene& s : scenes) {
    s.prepare(0);
    std::vector<uint32_t> previous;
    for (float t : {0.3f, 0.31f, 0.7f}) {
      ClearView(0x00FFFFFF);
      s.run(t);
      std::vector<uint32_t> frame = Snapshot();
      MaybeSavePng(std::string("ecpmc_") + s.name + "_" + std::to_string((int)(t * 100)));
      // Nothing of the white the view held is left.
      int white = 0, objects = 0;
      for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++) {
          const uint32_t p = frame[y * 320 + x] & 0xFFFFFFu;
          white += p == 0xFFFFFFu;
          // Not the backdrop: the backdrop is the same across a row.
          objects += p != (frame[y * 320] & 0xFFFFFFu) || p != (frame[y * 320 + 319] & 0xFFFFFFu);
        }
      EXPECT_LT(white, 200) << s.name << " t " << t;
      EXPECT_GT(objects, s.minLit) << s.name << " t " << t;
      if (!previous.empty()) {
        EXPECT_GT(Differing(frame, previous, kColour), 1000) << s.name << " t " << t;
      }
      previous = frame;
      if (s.run == ECPMC_Runeando4) {
        EXPECT_LT(Mean(frame, 140, 100, 180, 140), 0.3 * Mean(frame, 0, 0, 320, 40)) << t;
      }
      if (s.run == ECPMC_Runeando5) {
        // The sky above, darker than the marbled ground below (whose green runs from the red
        // marble's to the white veins').
        auto spread = [&](int y) {
          int lo = 255, hi = 0;
          for (int x = 0; x < 320; x++) {
            const int v = (int)((frame[y * 320 + x] >> 8) & 255);
            lo = std::min(lo, v), hi = std::max(hi, v);
          }
          return hi - lo;
        };
        EXPECT_GT(spread(235), 48) << t;
        EXPECT_LT(Mean(frame, 0, 0, 320, 10), Mean(frame, 0, 220, 320, 240) - 30) << t;
      }
    }
    // A beat: the picture is brighter on the beat than at its end, and the light is back to
    // rest once the layer is over.
    ECPMC_Beat(0);
    s.run(0.5f);
    const double onBeat = Mean(Snapshot(), 0, 0, 320, 240);
    ECPMC_Beat(0.999f);
    s.run(0.5f);
    const double after = Mean(Snapshot(), 0, 0, 320, 240);
    EXPECT_GT(onBeat, after + 3) << s.name;
    ECPMC_Beat(1.0f);
    s.run(0.5f);
    EXPECT_NEAR(Mean(Snapshot(), 0, 0, 320, 240), after, 0.5) << s.name;
  }
  ECPMC_SetLit(false);
  ECPMC_Prepare2(0);
}

// The flight along the tunnel goes on from where it is when the speed changes: no jump, then
// three times the pace.
TEST_F(EcpmcTest, TunnelSpeedChangesThePaceNotThePlace) {
  ECPMC_Prepare4(0);
  ECPMC_SetLit(true);
  TRCamera* c = SYSR_GetCamera();
  ECPMC_Runeando4(0.0f);
  ECPMC_Runeando4(0.4f);
  const float at = c->Position.x;
  ECPMC_Runeando4(0.41f);
  const float slow = c->Position.x - at;
  ECPMC_VTo3(0);
  ECPMC_Runeando4(0.41f);
  EXPECT_FLOAT_EQ(c->Position.x, at + slow);
  ECPMC_Runeando4(0.42f);
  EXPECT_NEAR(c->Position.x - (at + slow), 3 * slow, 0.01 * slow);
  EXPECT_GT(slow, 0.5f);
  // A progress that goes back starts the flight again, as flown from 0 at this speed: a show
  // started there is where one played through is.
  ECPMC_Runeando4(0.0f);
  EXPECT_NEAR(c->Position.x, -60.0f, 1e-3);
  ECPMC_Runeando4(0.4f);
  const float fresh = c->Position.x;
  for (int k = 1; k <= 40; k++) ECPMC_Runeando4(0.01f * k);
  EXPECT_NEAR(c->Position.x, fresh, 1e-3 * std::fabs(fresh));
  ECPMC_VTo1(0);
  ECPMC_SetLit(false);
  ECPMC_Prepare2(0);
}

}  // namespace

// The four scenes, plain and lit, with worker threads (the ring and the three ellipsoids go to
// them; the coarse plain tunnel and plane grids stay on the drawing thread) give exactly the
// pixels of one thread,
// over a view that starts with the same leftovers (scenes 2 and 5 keep the previous frame where rays miss),
// for any number of threads and at progress values that move the camera, the radii and the
// splat pattern.
TEST_F(EcpmcTest, ThreadedRowsMatchOneThreadBitForBit) {
  struct Scene {
    const char* name;
    void (*prepare)(float);
    void (*run)(float);
  } scenes[] = {
      {"scene1", ECPMC_Prepare1, ECPMC_Runeando1},
      {"scene2", ECPMC_Prepare2, ECPMC_Runeando2},
      {"scene4", ECPMC_Prepare4, ECPMC_Runeando4},
      {"scene5", ECPMC_Prepare5, ECPMC_Runeando5},
  };
  const int32_t before = SYSR_GetRenderThreads();
  std::vector<uint32_t> leftovers((size_t)320 * 240);
  for (size_t i = 0; i < leftovers.size(); i++) leftovers[i] = (uint32_t)(i * 2654435761u);
  for (bool lit : {false, true})
  for (const Scene& s : scenes) {
    ECPMC_SetLit(lit);
    s.prepare(0);
    for (float t : {0.1f, 0.25f, 0.6f, 0.93f}) {
      std::vector<uint32_t> frames[3];
      const int32_t threads[3] = {1, 3, 8};
      for (int k = 0; k < 3; k++) {
        SYSR_SetRenderThreads(threads[k]);
        std::copy(leftovers.begin(), leftovers.end(), GBL_Bits);
        s.run(t);
        frames[k] = Snapshot();
      }
      EXPECT_EQ(frames[0], frames[1]) << s.name << " t " << t << ", 3 threads";
      EXPECT_EQ(frames[0], frames[2]) << s.name << " t " << t << ", 8 threads";
      EXPECT_NE(frames[0], leftovers) << s.name << " t " << t;
    }
  }
  ECPMC_SetLit(false);
  SYSR_SetRenderThreads(before);
  ECPMC_Prepare2(0);
}
