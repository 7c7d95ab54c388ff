// Raytracer frames: the four raytraced scenes of the show, built as their preparation actions
// build them and animated over a cycle of progress values. One iteration is one frame: the
// animation, the render and (for the coarse grids) the interpolation. The rays/s counter
// counts primary rays (samples), 100 x 100, 160 x 120, 80 x 55 and 40 x 30 per frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "base/syswin.h"
#include "systemr/systemr.h"

namespace {

// Times whole frames of four raytraced scenes, and the grid interpolation alone. RunScene joins a
// preparation function, called once before the timed loop, with a frame function that moves the
// camera, reshapes or retextures the objects for a progress value and renders into one frame
// buffer. The raytracer is driven through current state (active world, camera, light, selected
// object), so each preparation activates or selects before it sets. The layers L1 to L3 are
// globals: preparations pass their addresses on and frame functions rewrite their turbulence.
constexpr int kW = SYSR_FRAME_WIDTH, kH = SYSR_FRAME_HEIGHT;
constexpr double kPi = 3.141592653589793;

void IgnoreErrors(const char*) {}

// Builds a three-stop ramp that runs from the first colour to the second at 0.5 and back, so both
// ends of the ramp match. Fields not set here stay zero.
TRTextureLayer MakeLayer(float r0, float g0, float b0, float r1, float g1, float b1, float size,
                         float amp, int32_t octaves) {
  TRTextureLayer l{};
  l.Kind = SYSR_LAYER_STRIPES;
  l.RampCount = 3;
  l.Ramp[0] = TRRampEntry{0.0f, r0, g0, b0, 0.0f};
  l.Ramp[1] = TRRampEntry{0.5f, r1, g1, b1, 1.0f};
  l.Ramp[2] = TRRampEntry{1.0f, r0, g0, b0, 0.0f};
  l.Size = size;
  l.Noise = TRNoiseParams{0.5f, amp, octaves};
  l.Turbulence[0] = 1.25f;
  l.Turbulence[1] = 1.2f;
  l.Turbulence[2] = 1.82f;
  return l;
}

// Not const: the frame functions overwrite all three turbulence values of their layer before each
// render, so MakeLayer's values last only until the first frame.
TRTextureLayer L1 = MakeLayer(0.4f, 0.1f, 0.1f, 0.8f, 0.8f, 0.8f, 0.5f, 1.3f, 2);
TRTextureLayer L2 = MakeLayer(0.9f, 0.1f, 0.1f, 0.8f, 0.8f, 0.8f, 0.5f, 1.3f, 3);
TRTextureLayer L3 = MakeLayer(0.3f, 0.2f, 0.8f, 0.45f, 0.56f, 0.23f, 1.6f, 1.5f, 2);

// What a frame function needs to animate a scene. The order of the objects matters, since Frame1
// and Frame4 address them by index.
struct Scene {
  TRCamera* camera = nullptr;
  std::vector<TRObject*> objects;
};

// The steps every preparation shares: world, camera at (0, -3, -5) looking at the origin,
// one light.
Scene Common() {
  SYSR_SetErrorHandler(IgnoreErrors);
  Scene s;
  TRWorld* w = SYSR_NewWorld();
  SYSR_ActivateWorld(w);
  s.camera = SYSR_NewCamera();
  SYSR_ActivateCamera(s.camera);
  float dist = 256.0f, fov = 70.0f;
  SYSR_SetCamera(0, -3, -5, 0, 0, 0, 0, 1, 0, dist, fov);
  TRLight* light = SYSR_NewLight();
  SYSR_ActivateLight(SYSR_AddLight(light));
  return s;
}

// Stores 1 / r² for each axis, so a radius of 2 becomes 0.25. A radius must not reach zero; the
// callers add an offset larger than the swing of their sine.
void SetInvRadii(TRObject* e, double rx, double ry, double rz) {
  e->Ellipse.InvRadiusSq = TRVector{(float)(1.0 / (rx * rx)), (float)(1.0 / (ry * ry)),
                                    (float)(1.0 / (rz * rz))};
}

// Three ellipsoids around the origin, each long on a different axis. These radii hold only until
// Frame1 replaces them, and Frame1 also makes the camera update that the other preparations make
// here.
Scene Prepare1() {
  Scene s = Common();
  const float radii[3][3] = {{2, 6, 2}, {6, 2, 2}, {2, 2, 6}};
  for (auto& r : radii) {
    TRObject* e = SYSR_NewEllipse();
    // The setters below take no object argument, so the new object has to be added and selected
    // first.
    SYSR_SelectObject(SYSR_AddObject(e));
    SYSR_SetEllipse(0, 0, 0, r[0], r[1], r[2], 1, 1);
    SYSR_SetColor(rand() % 255, rand() % 255, rand() % 255);
    SYSR_SetLayers(&L1);
    s.objects.push_back(e);
  }
  SYSR_AllocNoiseTables();
  return s;
}

Scene Prepare2() {
  Scene s = Common();
  SYSR_UpdateCamera(320, 240);
  for (int k = 0; k < 15; k++) {
    // The spheres form a ring of radius 5 in x and y, while z swings by 3 four times as fast. For
    // k = 0 the position is (0, 5, 3).
    double i = 2 * k, j = 8 * k;
    TRObject* o = SYSR_NewSphere();
    SYSR_SelectObject(SYSR_AddObject(o));
    o->Position = TRVector{(float)(5 * std::sin(i * 3.1415 / 15)),
                           (float)(5 * std::cos(i * 3.1415 / 15)),
                           (float)(3 * std::cos(j * 3.1415 / 15))};
    // Both fields are written by hand and must agree; a new radius needs its square here too.
    o->Sphere.Radius = 1.0f;
    o->Sphere.RadiusSq = 1.0f;
    o->Flags = 0x9;
    SYSR_SetColor(rand() % 255, rand() % 255, rand() % 255);
    s.objects.push_back(o);
  }
  SYSR_AllocNoiseTables();
  return s;
}

// One large ellipsoid seen from within: Frame4 keeps the camera less than one unit from the
// centre, while the smallest radius it sets is 7.2.
Scene Prepare4() {
  Scene s = Common();
  SYSR_UpdateCamera(320, 240);
  TRObject* e = SYSR_NewEllipse();
  SYSR_SelectObject(SYSR_AddObject(e));
  SYSR_SetEllipse(0, 0, 0, 20, 60, 20, 1, 1);
  SYSR_SetTextScale(20.0f);
  SYSR_SetFlag(0x2000);
  SYSR_SetLayers(&L3);
  s.objects.push_back(e);
  SYSR_AllocNoiseTables();
  return s;
}

Scene Prepare5() {
  Scene s = Common();
  SYSR_UpdateCamera(kW, kH);
  TRObject* p = SYSR_NewPlane();
  SYSR_SelectObject(SYSR_AddObject(p));
  SYSR_SetPlane(0, 2, 0, 0, 1, 0, 0, 0);
  SYSR_SetColor(rand() % 255, rand() % 255, rand() % 255);
  SYSR_SetFlag(0x2000);
  SYSR_SetTextScale(10.0f);
  SYSR_SetLayers(&L2);
  s.objects.push_back(p);
  SYSR_AllocNoiseTables();
  return s;
}

// Renders one sample per pixel in a 100 x 100 area, so there is no interpolation and the rest of
// the buffer is cleared instead.
void Frame1(Scene& s, double t, uint32_t* frame) {
  double a = 2 * kPi * t;
  std::memset(frame, 0, kW * kH * 4);
  s.camera->Position = TRVector{(float)(10 * std::sin(2 * a)), (float)(std::cos(2 * a) + 3),
                                (float)(10 * std::cos(2 * a))};
  // The position was written straight into the camera, so the update must follow it and precede
  // the render.
  SYSR_UpdateCamera(100, 100);
  // The offset of 2.2 against a swing of 2 keeps every radius between 0.2 and 4.2. R is shared by
  // all three ellipsoids.
  double R = 2 * std::sin(4.2 * a) + 2.2;
  SetInvRadii(s.objects[0], 2 * std::sin(3 * a) + 2.2, 2 * std::cos(3.2 * a) + 2.2, R);
  SetInvRadii(s.objects[1], 2 * std::cos(2.3 * a) + 2.2, R, 2 * std::sin(3.4 * a) + 2.2);
  SetInvRadii(s.objects[2], 2 * std::cos(2.2 * a) + 2.2, 2 * std::cos(4.5 * a) + 2.2, R);
  L1.Turbulence[0] = (float)(0.6 * std::sin(2 * a) + 0.8);
  L1.Turbulence[1] = (float)(0.6 * std::cos(4 * a) + 0.8);
  L1.Turbulence[2] = (float)(0.6 * std::sin(5 * a) + 0.8);
  SYSR_Render(s.camera, 100, 100, 1, 1, 1, frame);
}

void Frame2(Scene& s, double t, uint32_t* frame) {
  double a = 2 * kPi * t;
  s.camera->Position =
      TRVector{(float)(15 * std::sin(a)), (float)(10 * std::cos(a) + 10), (float)(15 * std::cos(a))};
  SYSR_UpdateCamera(320, 240);
  SYSR_Render(s.camera, 320, 240, 1, 2, 2, frame);
  // The cell size must match the render's step of 2 before the interpolation fills the pixels
  // between samples, in place.
  SYSR_SetCellSize(2);
  SYSR_InterpolateGrid(frame, frame);
}

// Samples every fourth pixel of 317 x 220: columns 0 to 316 give 80 and rows 0 to 216 give 55, the
// 80 x 55 rays that its benchmark reports.
void Frame4(Scene& s, double t, uint32_t* frame) {
  double a = 2 * kPi * t, k = 1.0;
  s.camera->Position = TRVector{(float)(0.2 * std::sin(6 * a * k)),
                                (float)(0.5 * std::cos(5 * a * k)),
                                (float)(0.6 * std::cos(4 * a * k))};
  SYSR_UpdateCamera(320, 240);
  SetInvRadii(s.objects[0], 6 * std::sin(3 * a) + 14.2, 6 * std::cos(3.2 * a) + 14.2,
              6 * std::sin(4.2 * a) + 13.2);
  L3.Turbulence[0] = (float)(1.2 * std::cos(4.4 * a) + 2.8);
  L3.Turbulence[1] = (float)(1.2 * std::cos(6 * a) + 2.8);
  L3.Turbulence[2] = (float)(1.2 * std::sin(3.4 * a) + 2.8);
  SYSR_SetCellSize(4);
  std::memset(frame, 0, kW * kH * 4);
  // The cast binds before the remainder, so the mode steps through 0, 1 and 2 as t grows: t = 0.5
  // gives 20 % 3 = 2.
  SYSR_SetSplatMode((int32_t)(40 * t) % 3);
  SYSR_Render(s.camera, 317, 220, 1, 4, 4, frame);
  SYSR_InterpolateGrid(frame, frame);
  // Blanks the three columns right of the 317 rendered ones, on rows 20 to 219.
  for (int y = 20; y < 220; y++) std::memset(frame + y * kW + 317, 0, 3 * 4);
}

void Frame5(Scene& s, double t, uint32_t* frame) {
  double a = 2 * kPi * t;
  s.camera->Position = TRVector{(float)(2 * std::sin(6 * a)), (float)(std::cos(5 * a) + 4),
                                (float)(2 * std::cos(4 * a))};
  SYSR_UpdateCamera(kW, kH);
  L2.Turbulence[0] = (float)(1.2 * std::cos(4.4 * a) + 1.8);
  L2.Turbulence[1] = (float)(1.2 * std::cos(6 * a) + 1.8);
  L2.Turbulence[2] = (float)(1.2 * std::sin(3.4 * a) + 1.8);
  SYSR_SetCellSize(8);
  SYSR_Render(s.camera, kW, kH, 1, 8, 8, frame);
  SYSR_InterpolateGrid(frame, frame);
}

// Runs frames over 64 progress values; counts primary rays per frame.
template <Scene (*PrepareFn)(), void (*FrameFn)(Scene&, double, uint32_t*)>
void RunScene(benchmark::State& state, int64_t raysPerFrame) {
  // Set before anything is built or drawn; it picks the interpolation path for the frame functions
  // that interpolate.
  SYSWIN_UseMMX = state.range(0) ? 1 : 0;
  Scene s = PrepareFn();
  std::vector<uint32_t> frame(kW * kH, 0);
  int64_t n = 0;
  for (auto _ : state) {
    // Progress repeats every 64 frames and stays below 1: frame 70 gets 6 / 64.
    FrameFn(s, (double)(n % 64) / 64.0, frame.data());
    benchmark::DoNotOptimize(frame.data());
    n++;
  }
  // The rate flag makes the library divide the total by the elapsed time. The total is right only
  // if raysPerFrame matches the size and step in the frame function.
  state.counters["rays/s"] =
      benchmark::Counter((double)(n * raysPerFrame), benchmark::Counter::kIsRate);
  state.counters["rays/frame"] = (double)raysPerFrame;
}

void BM_Scene1_Ellipsoids_100x100_step1(benchmark::State& st) {
  RunScene<Prepare1, Frame1>(st, 100 * 100);
}
void BM_Scene2_Spheres_320x240_step2(benchmark::State& st) {
  RunScene<Prepare2, Frame2>(st, 160 * 120);
}
void BM_Scene4_Tunnel_317x220_step4(benchmark::State& st) {
  RunScene<Prepare4, Frame4>(st, 80 * 55);
}
void BM_Scene5_Plane_320x240_step8(benchmark::State& st) {
  RunScene<Prepare5, Frame5>(st, 40 * 30);
}

// The interpolation pass alone, plain against SIMD.
void BM_Interpolate(benchmark::State& state) {
  std::vector<uint32_t> frame(kW * kH);
  // The product wraps modulo 2^32, and since the multiplier is odd every pixel gets a different
  // value.
  for (int i = 0; i < kW * kH; i++) frame[i] = (uint32_t)i * 2654435761u;
  SYSR_SetCellSize((int32_t)state.range(0));
  const bool sse2 = state.range(1) != 0;
  for (auto _ : state) {
    // Calls each version directly, so the MMX switch has no say here.
    if (sse2)
      SYSR_InterpolateGridSse2(frame.data(), frame.data());
    else
      SYSR_InterpolateGridPlain(frame.data(), frame.data());
    benchmark::DoNotOptimize(frame.data());
  }
  state.counters["px/s"] =
      benchmark::Counter((double)state.iterations() * kW * kH, benchmark::Counter::kIsRate);
}

}  // namespace

// Argument: 0 plain interpolation, 1 SIMD interpolation (the MMX switch).
BENCHMARK(BM_Scene1_Ellipsoids_100x100_step1)->Arg(1)->Unit(benchmark::kMicrosecond);
// These three scenes interpolate, so they run with both settings; the first scene renders every
// pixel and needs only one.
BENCHMARK(BM_Scene2_Spheres_320x240_step2)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Scene4_Tunnel_317x220_step4)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Scene5_Plane_320x240_step8)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Interpolate)
    ->ArgsProduct({{2, 4, 8}, {0, 1}})
    ->ArgNames({"cell", "sse2"})
    ->Unit(benchmark::kMicrosecond);
