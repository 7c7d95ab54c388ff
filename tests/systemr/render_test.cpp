// Camera, frame render with its splats, and the grid interpolation.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "base/syswin.h"
#include "sysr_test_util.h"

using namespace sysr_test;

namespace {

constexpr int kW = SYSR_FRAME_WIDTH, kH = SYSR_FRAME_HEIGHT, kSize = kW * kH;

// Every hit of the floor gets the next colour 1, 2, 3, ... (samples are cast in raster
// order, so sample k of a fully covered grid gets colour k + 1).
uint32_t g_calls = 0;
void CountingColor(TRColor* out, const TRVector*) {
  g_calls++;
  *out = TRColor{(uint8_t)g_calls, (uint8_t)(g_calls >> 8), (uint8_t)(g_calls >> 16), 0};
}

// A camera above the floor y = 0 looking down: every ray of the grid hits the floor.
TRCamera* FloorScene(int32_t w, int32_t h) {
  FreshWorld();
  TRCamera* cam = SYSR_NewCamera();
  SYSR_ActivateCamera(cam);
  float dist = 256.0f, fov = 70.0f;
  SYSR_SetCamera(0, 5, 0, 0, 0, 0, 0, 0, 1, dist, fov);
  SYSR_UpdateCamera(w, h);
  TRObject* floor = SYSR_NewPlane();
  AddAndSelect(floor);
  SYSR_SetPlane(0, 0, 0, 0, 1, 0, 1, 1);
  floor->Ops.SurfaceColor = CountingColor;
  g_calls = 0;
  return cam;
}

TEST(SysrCamera, SetCameraAndGridCorners) {
  FreshWorld();
  TRCamera* cam = SYSR_NewCamera();
  SYSR_ActivateCamera(cam);
  float dist = 256.0f, fov = 70.0f;
  SYSR_SetCamera(0, 0, 0, 0, 0, 10, 0, 1, 0, dist, fov);
  EXPECT_FLOAT_EQ(cam->Fov, 70.0f * 3.14159265f / 180.0f);
  EXPECT_NEAR(cam->HalfWidth, std::tan(35.0 * 3.141592653589793 / 180.0) * 256.0, 1e-3);
  SYSR_UpdateCamera(320, 240);
  const TRVector& c = cam->Corner;
  EXPECT_NEAR(c.x * c.x + c.y * c.y + c.z * c.z, 1.0f, 1e-5f);
  // Row 0 runs from +right (here -x: right = dir x up) to -right; rows from up to down.
  EXPECT_LT(c.x, 0.0f);
  EXPECT_GT(c.y, 0.0f);
  EXPECT_NEAR(c.y / c.x, -0.75f, 1e-4f);  // the vertical axis is scaled by h / w
  TRVector rowEnd{c.x + 320 * cam->Step[0], c.y + 320 * cam->Step[2], c.z + 320 * cam->Step[4]};
  TRVector colEnd{c.x + 240 * cam->Step[1], c.y + 240 * cam->Step[3], c.z + 240 * cam->Step[5]};
  EXPECT_NEAR(rowEnd.x, -c.x, 1e-5f);
  EXPECT_NEAR(rowEnd.y, c.y, 1e-5f);
  EXPECT_NEAR(colEnd.x, c.x, 1e-5f);
  EXPECT_NEAR(colEnd.y, -c.y, 1e-5f);
  SYSR_SetFov(90.0f);
  EXPECT_NEAR(cam->HalfWidth, 256.0f, 1e-3f);
}

TEST(SysrRender, StepOneCastsEveryPixelAndTheLastSplatWins) {
  // Interior pixel (x, y) is touched last by the sample at p + vertical offset.
  struct Case {
    int32_t mode, dx;
  };
  const Case cases[] = {{0, -1}, {1, 0}, {2, 1}};
  for (const Case& c : cases) {
    TRCamera* cam = FloorScene(100, 100);
    SYSR_SetSplatMode(c.mode);
    std::vector<uint32_t> frame(kSize, 0);
    SYSR_Render(cam, 100, 100, 1, 1, 1, frame.data());
    ASSERT_EQ(g_calls, 10000u);
    for (int y = 0; y < 99; y++)
      for (int x = 1; x < 99; x++) {
        uint32_t sample = (uint32_t)((y + 1) * 100 + (x + c.dx)) + 1;
        ASSERT_EQ(frame[y * kW + x], sample) << "mode " << c.mode << " at " << x << "," << y;
      }
    // Beyond the grid only the splat border is written.
    EXPECT_NE(frame[50 * kW + 100], 0u);
    EXPECT_EQ(frame[50 * kW + 102], 0u);
    EXPECT_EQ(frame[102 * kW + 50], 0u);
  }
  SYSR_SetSplatMode(7);  // refused
  EXPECT_EQ(SYSR_GetSplatMode(), 2);
  SYSR_SetSplatMode(0);
}

TEST(SysrRender, CoarseGridSamplesEveryStep) {
  TRCamera* cam = FloorScene(320, 240);
  std::vector<uint32_t> frame(kSize, 0);
  SYSR_Render(cam, 320, 240, 1, 2, 4, frame.data());
  EXPECT_EQ(g_calls, 160u * 60u);
  EXPECT_EQ(frame[4 * kW + 2], 160u + 1 + 1);  // sample (1, 1) sits at pixel (2, 4)
  EXPECT_EQ(frame[2 * kW + 5], 0u);            // between the splats of rows 0 and 4
  // The camera keeps its per-pixel steps: a second render gives the same samples.
  std::vector<uint32_t> again(kSize, 0);
  g_calls = 0;
  SYSR_Render(cam, 320, 240, 1, 2, 4, again.data());
  EXPECT_EQ(frame, again);
}

TEST(SysrRender, SplatsAtTheFirstAndLastRowsStayInTheFrame) {
  // The buffer is exactly one frame: under AddressSanitizer a write past either end fails.
  for (int32_t mode = 0; mode < 3; mode++) {
    TRCamera* cam = FloorScene(320, 240);
    SYSR_SetSplatMode(mode);
    std::vector<uint32_t> frame(kSize, 0);
    SYSR_Render(cam, 320, 240, 1, 1, 1, frame.data());
    // Pixel 0 is written last by the sample at p = 319, 320 or 321 (offset p - vertical).
    EXPECT_EQ(frame[0], 320u + (uint32_t)mode);
    EXPECT_NE(frame[kSize - 1], 0u);
    // Taller and wider than the frame: the extra samples land nowhere.
    SYSR_Render(cam, 400, 300, 1, 1, 1, frame.data());
  }
  SYSR_SetSplatMode(0);
}

TEST(SysrRender, EqualTiesKeepTheLowerIdAndNearerWins) {
  FreshWorld();
  TRCamera* cam = SYSR_NewCamera();
  SYSR_ActivateCamera(cam);
  float dist = 256.0f, fov = 70.0f;
  SYSR_SetCamera(0, 0, -5, 0, 0, 0, 0, 1, 0, dist, fov);
  SYSR_UpdateCamera(100, 100);
  const int32_t colours[3][3] = {{255, 0, 0}, {0, 0, 255}, {0, 255, 0}};
  const float centres[3] = {0.0f, 0.0f, -3.0f};
  const float radii[3] = {1.0f, 1.0f, 0.2f};
  for (int i = 0; i < 3; i++) {
    AddAndSelect(SYSR_NewSphere());
    SYSR_SetSphere(0, 0, centres[i], radii[i], 1, 1);
    SYSR_SetColor(colours[i][0], colours[i][1], colours[i][2]);
  }
  std::vector<uint32_t> frame(kSize, 0);
  SYSR_Render(cam, 100, 100, 1, 1, 1, frame.data());
  int red = 0, blue = 0;
  for (uint32_t p : frame) {
    red += p == 0xFF0000u;
    blue += p == 0x0000FFu;
  }
  EXPECT_GT(red, 100);
  EXPECT_EQ(blue, 0);
  EXPECT_EQ(frame[50 * kW + 50], 0x00FF00u);  // the small sphere in front
}

TEST(SysrRender, MissesAndEmptyWorldsLeaveTheView) {
  std::vector<uint32_t> frame(kSize);
  for (int i = 0; i < kSize; i++) frame[i] = (uint32_t)i * 2654435761u;
  const std::vector<uint32_t> before = frame;
  TRCamera* cam = FloorScene(320, 240);
  TRWorld* empty = SYSR_NewWorld();
  SYSR_ActivateWorld(empty);
  SYSR_Render(cam, 320, 240, 1, 1, 1, frame.data());
  EXPECT_EQ(frame, before);
  AddAndSelect(SYSR_NewSphere());
  SYSR_SetSphere(0, 20, 0, 1, 1, 1);  // behind the camera
  AddAndSelect(SYSR_NewEllipse());
  SYSR_SetEllipse(0, 0, 0, 1, 1, 1, 1, 1);
  SYSR_GetObject()->Flags &= ~VISIBLE;  // hidden
  SYSR_Render(cam, 320, 240, 1, 2, 2, frame.data());
  EXPECT_EQ(frame, before);
  EXPECT_EQ(g_calls, 0u);
}

// Worlds of spheres alone are cast four rays at a time in the SIMD form. Both forms give the
// same frame and leave the same state (every sphere's Inside, the selected object) over random
// clouds of spheres: some hidden, two coincident (ties keep the lower id), one behind the
// camera, one around it or touching it, one textured and one marbled; grids whose rows are not
// a multiple of four samples; one thread and several.
TEST(SysrRender, SphereWorldsCastFourRaysAtOnceAsOneByOne) {
  const uint8_t mmxBefore = SYSWIN_UseMMX;
  const int32_t threadsBefore = SYSR_GetRenderThreads();
  static uint32_t texture[128 * 128];
  for (int i = 0; i < 128 * 128; i++) texture[i] = (uint32_t)i * 2654435761u;
  static TRTextureLayer marble = {};
  marble.Kind = SYSR_LAYER_STRIPES;
  marble.RampCount = 2;
  marble.Ramp[0] = {0.0f, 1.0f, 0.2f, 0.1f, 1.0f};
  marble.Ramp[1] = {1.0f, 0.1f, 0.3f, 0.9f, 1.0f};
  marble.Size = 0.7f;
  marble.Noise = {0.5f, 1.3f, 2};
  marble.Turbulence[0] = marble.Turbulence[1] = marble.Turbulence[2] = 1.2f;
  std::mt19937 rng(5);
  auto uniform = [&](float lo, float hi) {
    return lo + (hi - lo) * (float)(rng() % 100000) / 100000.0f;
  };
  struct Grid {
    int32_t w, h, step, threads;
  } grids[] = {{320, 240, 2, 1}, {320, 240, 2, 4}, {317, 220, 3, 1}, {100, 100, 1, 3}, {13, 9, 1, 1}};
  for (int world = 0; world < 6; world++) {
    FreshWorld();
    TRCamera* cam = SYSR_NewCamera();
    SYSR_ActivateCamera(cam);
    const float dist = 256.0f, fov = 70.0f;
    const float camX = uniform(-2, 2), camY = uniform(-2, 2);
    const float camZ = world == 0 ? 500.0f : uniform(-12, -6);
    SYSR_SetCamera(camX, camY, camZ, 0, 0, 0, 0, 1, 0, dist, fov);
    const int count = 8 + (int)(rng() % 12);
    for (int k = 0; k < count; k++) {
      TRObject* o = SYSR_NewSphere();
      AddAndSelect(o);
      float x = uniform(-4, 4), y = uniform(-3, 3), z = uniform(-2, 4), r = uniform(0.3f, 1.5f);
      // Around the camera (rays start inside), or with the camera on its surface (the near
      // root about 0, inside or not ray by ray).
      if (k == 1 && world % 2) x = camX, y = camY, z = camZ, r = 30.0f;
      if (k == 1 && !(world % 2)) x = camX + 0.75f, y = camY, z = camZ, r = 0.75f;
      if (k == 2) z = camZ - 4;                    // behind it
      if (k == 4) {                                // the same sphere as number 3
        const TRObject* twin = SYSR_GetWorld()->Objects[3];
        x = twin->Position.x, y = twin->Position.y, z = twin->Position.z, r = twin->Sphere.Radius;
      }
      SYSR_SetSphere(x, y, z, r, 1, 1);
      SYSR_SetColor((int32_t)(rng() % 255), (int32_t)(rng() % 255), (int32_t)(rng() % 255));
      if (k % 5 == 2 && k > 2) o->Flags &= ~VISIBLE;
      if (k == 5) SYSR_SetTexture(texture);
      if (k == 6) SYSR_SetLayers(&marble);
    }
    SYSR_AllocNoiseTables();
    for (const Grid& g : grids) {
      SYSR_UpdateCamera(g.w, g.h);
      SYSR_SetRenderThreads(g.threads);
      std::vector<uint32_t> frames[2];
      std::vector<int32_t> insides[2];
      TRObject* selected[2];
      for (int form = 0; form < 2; form++) {
        SYSWIN_UseMMX = (uint8_t)form;
        for (int k = 0; k < count; k++) SYSR_GetWorld()->Objects[k]->Inside = 7;
        frames[form].assign(kSize, 0x12345678u);
        SYSR_Render(cam, g.w, g.h, 1, g.step, g.step, frames[form].data());
        for (int k = 0; k < count; k++) insides[form].push_back(SYSR_GetWorld()->Objects[k]->Inside);
        selected[form] = SYSR_GetObject();
      }
      const std::string what = "world " + std::to_string(world) + ", " + std::to_string(g.w) +
                               "x" + std::to_string(g.h) + " step " + std::to_string(g.step) +
                               ", " + std::to_string(g.threads) + " threads";
      ASSERT_EQ(frames[0], frames[1]) << what;
      EXPECT_EQ(insides[0], insides[1]) << what;
      EXPECT_EQ(selected[0], selected[1]) << what;
      EXPECT_NE(frames[0], std::vector<uint32_t>(kSize, 0x12345678u)) << what;
    }
  }
  // One packet of four rays from a camera on a sphere's surface: the two rays turned into the
  // sphere start inside it and hit its far side, the two turned away meet its quadric only
  // behind the camera. The state afterwards is the last ray's: that sphere's Inside 0 and no
  // hit, so the selection is the last object.
  FreshWorld();
  TRCamera* cam = SYSR_NewCamera();
  SYSR_ActivateCamera(cam);
  const float dist = 256.0f, fov = 70.0f;
  SYSR_SetCamera(0, 0, 0, 0, 0, 10, 0, 1, 0, dist, fov);
  SYSR_UpdateCamera(4, 1);
  SYSR_SetRenderThreads(1);
  TRObject* touching = SYSR_NewSphere();
  AddAndSelect(touching);
  SYSR_SetSphere(0.5f, 0, 0, 0.5f, 1, 1);
  SYSR_SetColor(200, 100, 50);
  AddAndSelect(SYSR_NewSphere());
  SYSR_SetSphere(0, 50, 0, 1, 1, 1);  // out of sight
  std::vector<uint32_t> frames[2];
  int32_t insides[2];
  TRObject* selected[2];
  for (int form = 0; form < 2; form++) {
    SYSWIN_UseMMX = (uint8_t)form;
    touching->Inside = 7;
    frames[form].assign(kSize, 0);
    SYSR_Render(cam, 4, 1, 1, 1, 1, frames[form].data());
    insides[form] = touching->Inside;
    selected[form] = SYSR_GetObject();
  }
  EXPECT_EQ(frames[0], frames[1]);
  EXPECT_EQ(insides[0], insides[1]);
  EXPECT_EQ(selected[0], selected[1]);
  int lit = 0;
  for (int x = 0; x < 4; x++) lit += frames[0][x] != 0;
  EXPECT_EQ(lit, 2) << "two rays into the sphere";
  SYSWIN_UseMMX = mmxBefore;
  SYSR_SetRenderThreads(threadsBefore);
}

// --- interpolation ---

struct InterpCase {
  int32_t cell;
  bool useSse2;
};

void Interpolate(bool sse2, const uint32_t* src, uint32_t* dst) {
  if (sse2)
    SYSR_InterpolateGridSse2(src, dst);
  else
    SYSR_InterpolateGridPlain(src, dst);
}

class SysrInterp : public ::testing::TestWithParam<bool> {};

TEST_P(SysrInterp, CellOneCopies) {
  std::mt19937 rng(1);
  std::vector<uint32_t> src(kSize), dst(kSize, 0xDEADBEEF);
  for (uint32_t& p : src) p = rng();
  SYSR_SetCellSize(1);
  Interpolate(GetParam(), src.data(), dst.data());
  for (int i = 0; i < (kH - 1) * kW; i++) ASSERT_EQ(dst[i], src[i]) << i;
  // Block rows stop before row 239, so a separate destination keeps its last row.
  for (int i = (kH - 1) * kW; i < kSize; i++) ASSERT_EQ(dst[i], 0xDEADBEEFu);
  std::vector<uint32_t> same = src;
  Interpolate(GetParam(), same.data(), same.data());
  EXPECT_EQ(same, src);
}

TEST_P(SysrInterp, FixedPointValues) {
  std::vector<uint32_t> f(kSize, 0);
  f[0] = 0x10203040u;
  f[2] = 0x30405060u;
  f[2 * kW] = 0x50607080u;
  f[2 * kW + 2] = 0x708090A0u;
  SYSR_SetCellSize(2);
  Interpolate(GetParam(), f.data(), f.data());
  EXPECT_EQ(f[0], 0x10203040u);
  EXPECT_EQ(f[1], 0x20304050u);
  EXPECT_EQ(f[kW], 0x30405060u);
  EXPECT_EQ(f[kW + 1], 0x40506070u);
  // Cell 4: s = 64, so a 0 -> 255 edge gives 0, 63, 127, 191 (the high byte of i * 64 * 255).
  std::vector<uint32_t> g(kSize, 0);
  g[4] = 0x000000FFu;
  g[4 * kW + 4] = 0x000000FFu;
  SYSR_SetCellSize(4);
  Interpolate(GetParam(), g.data(), g.data());
  const uint32_t expect[4] = {0, 63, 127, 191};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(g[i], expect[i]);
    EXPECT_EQ(g[2 * kW + i], expect[i]);
  }
  EXPECT_EQ(g[2 * kW], 0u);
  EXPECT_EQ(g[4], 0x000000FFu);  // the next block's own corner
}

TEST_P(SysrInterp, LastBlockRowUsesTheLastFrameRow) {
  // Exactly one frame on the heap: any read below row 239 would be caught.
  std::vector<uint32_t> f(kSize, 0);
  for (int x = 0; x < kW; x++) f[(kH - 1) * kW + x] = 0x00F0F0F0u;
  SYSR_SetCellSize(8);
  Interpolate(GetParam(), f.data(), f.data());
  // Block row 232: lower corners from row 239, so row 236 is half way: 4 * 32 * 240 >> 8.
  EXPECT_EQ(f[236 * kW + 3], 0x00787878u);
  EXPECT_EQ(f[232 * kW + 3], 0u);
  for (int32_t cell : {2, 3, 4, 7, 16, 239, 240, 1000}) {
    SYSR_SetCellSize(cell);
    Interpolate(GetParam(), f.data(), f.data());
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, SysrInterp, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) {
                           return i.param ? "Sse2" : "Plain";
                         });

TEST(SysrInterpForms, PlainAndSse2AgreeBitForBit) {
  std::mt19937 rng(7);
  for (int32_t cell : {1, 2, 3, 4, 5, 7, 8, 9, 16, 33, 120, 239, 300}) {
    std::vector<uint32_t> src(kSize);
    for (uint32_t& p : src) p = rng();
    std::vector<uint32_t> a(kSize, 0), b(kSize, 0);
    SYSR_SetCellSize(cell);
    SYSR_InterpolateGridPlain(src.data(), a.data());
    SYSR_InterpolateGridSse2(src.data(), b.data());
    ASSERT_EQ(a, b) << "cell " << cell;
    std::vector<uint32_t> ia = src, ib = src;  // in place, as the scenes call it
    SYSR_InterpolateGridPlain(ia.data(), ia.data());
    SYSR_InterpolateGridSse2(ib.data(), ib.data());
    ASSERT_EQ(ia, ib) << "cell " << cell << " in place";
  }
  SYSR_SetCellSize(0);  // refused
  EXPECT_EQ(SYSR_GetCellSize(), 300);
  SYSR_SetCellSize(1);
}

}  // namespace

namespace {
// A grey sphere of radius 1 at the origin seen from z = -4 with a light at (lightX, 0, -4).
// The grid runs from +right to -right and right = dir x up is -x here: -x is the left of the
// picture.
TRCamera* LitSphere(float lightX, bool light = true) {
  FreshWorld();
  TRCamera* cam = SYSR_NewCamera();
  SYSR_ActivateCamera(cam);
  const float dist = 256.0f, fov = 40.0f;
  SYSR_SetCamera(0, 0, -4, 0, 0, 0, 0, 1, 0, dist, fov);
  SYSR_UpdateCamera(100, 100);
  if (light) {
    SYSR_ActivateLight(SYSR_AddLight(SYSR_NewLight()));
    SYSR_SetLight(lightX, 0, -4, 255, 255, 255);
  }
  AddAndSelect(SYSR_NewSphere());
  SYSR_SetSphere(0, 0, 0, 1, 1, 1);
  SYSR_SetColor(200, 200, 200);
  return cam;
}

int Red(uint32_t p) { return (int)((p >> 16) & 255); }
}  // namespace

// With shading on, the side facing the light is bright and the far side dark, the highlight
// adds white, the fog takes distant hits to its colour; with shading off the renderer writes
// the bare surface colour again. A fog whose far end is its near end is a step, not a NaN.
TEST(SysrShading, LightHighlightAndFog) {
  const TRShading lit = {0.1f, 0.9f, 0.0f, 1.0f, 100.0f, 200.0f, 0, 0, 0};
  struct Case {
    const char* what;
    float lightX;
  } cases[] = {{"light on +x", 6.0f}, {"light on -x", -6.0f}};
  for (const Case& c : cases) {
    TRCamera* cam = LitSphere(c.lightX);
    std::vector<uint32_t> frame(kSize, 0);
    SYSR_SetShading(&lit);
    SYSR_Render(cam, 100, 100, 1, 1, 1, frame.data());
    SYSR_SetShading(nullptr);
    // Columns 25 and 75 of row 50 lie on the sphere's two sides.
    const int minusX = Red(frame[50 * kW + 25]), plusX = Red(frame[50 * kW + 75]);
    const int toLight = c.lightX > 0 ? plusX : minusX, away = c.lightX > 0 ? minusX : plusX;
    EXPECT_GT(toLight, 120) << c.what;
    EXPECT_LT(away, 60) << c.what;
    EXPECT_GT(toLight, away + 80) << c.what;
    // Light off: the surface colour itself everywhere on the sphere.
    SYSR_Render(cam, 100, 100, 1, 1, 1, frame.data());
    EXPECT_EQ(frame[50 * kW + 25], 0x00C8C8C8u) << c.what;
    EXPECT_EQ(frame[50 * kW + 75], 0x00C8C8C8u) << c.what;
  }
  // A light at the eye with a highlight: the centre saturates to white, the rim keeps colour.
  TRCamera* cam = LitSphere(0);
  const TRShading shiny = {0.0f, 0.5f, 1.0f, 20.0f, 100.0f, 200.0f, 0, 0, 0};
  std::vector<uint32_t> frame(kSize, 0);
  SYSR_SetShading(&shiny);
  SYSR_Render(cam, 100, 100, 1, 1, 1, frame.data());
  EXPECT_EQ(frame[50 * kW + 50] & 0xFFFFFFu, 0xFFFFFFu);
  EXPECT_LT(Red(frame[50 * kW + 24]), 200);
  // Fog from 1 to 2 units: the sphere, 3 away, is all fog colour; a step fog (near = far)
  // gives the fog colour past it too.
  const TRShading fogs[] = {{1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 2.0f, 10, 20, 30},
                            {1.0f, 0.0f, 0.0f, 1.0f, 2.5f, 2.5f, 10, 20, 30}};
  for (const TRShading& fog : fogs) {
    SYSR_SetShading(&fog);
    frame.assign(kSize, 0);
    SYSR_Render(cam, 100, 100, 1, 1, 1, frame.data());
    EXPECT_EQ(frame[50 * kW + 50] & 0xFFFFFFu, 0x0A141Eu) << fog.FogNear;
    EXPECT_EQ(frame[5 * kW + 5], 0u);  // a miss writes nothing
  }
  // No light in the world: the light sits at the eye, the centre faces it.
  cam = LitSphere(0, false);
  SYSR_SetShading(&lit);
  frame.assign(kSize, 0);
  SYSR_Render(cam, 100, 100, 1, 1, 1, frame.data());
  EXPECT_GT(Red(frame[50 * kW + 50]), Red(frame[50 * kW + 22]) + 40);
  SYSR_SetShading(nullptr);
}

// Shaded frames are the same on one thread and several, in the plain and the SIMD forms.
TEST(SysrShading, FormsAndThreadsAgree) {
  const uint8_t mmxBefore = SYSWIN_UseMMX;
  const int32_t threadsBefore = SYSR_GetRenderThreads();
  FreshWorld();
  TRCamera* cam = SYSR_NewCamera();
  SYSR_ActivateCamera(cam);
  const float dist = 256.0f, fov = 70.0f;
  SYSR_SetCamera(1, 2, -9, 0, 0, 0, 0, 1, 0, dist, fov);
  SYSR_UpdateCamera(320, 240);
  SYSR_ActivateLight(SYSR_AddLight(SYSR_NewLight()));
  SYSR_SetLight(-5, 6, -6, 255, 255, 255);
  for (int k = 0; k < 12; k++) {
    AddAndSelect(SYSR_NewSphere());
    SYSR_SetSphere((float)(k % 4) * 2 - 3, (float)(k / 4) * 2 - 2, (float)(k % 3), 0.9f, 1, 1);
    SYSR_SetColor(40 + 17 * k, 200 - 13 * k, 90 + 7 * k);
  }
  const TRShading shade = {0.2f, 0.8f, 0.6f, 30.0f, 6.0f, 14.0f, 5, 10, 40};
  std::vector<uint32_t> first;
  for (int form = 0; form < 2; form++)
    for (int threads : {1, 4}) {
      SYSWIN_UseMMX = (uint8_t)form;
      SYSR_SetRenderThreads(threads);
      std::vector<uint32_t> frame(kSize, 0);
      SYSR_SetShading(&shade);
      SYSR_Render(cam, 320, 240, 1, 2, 2, frame.data());
      SYSR_SetShading(nullptr);
      if (first.empty()) first = frame;
      EXPECT_EQ(frame, first) << "form " << form << ", " << threads << " threads";
    }
  SYSWIN_UseMMX = mmxBefore;
  SYSR_SetRenderThreads(threadsBefore);
}
