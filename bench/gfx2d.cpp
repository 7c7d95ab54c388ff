// The 2D library's per-frame loops over a full 320 x 240 view: each whole-buffer operation in
// its plain and its SIMD form side by side (time per iteration = time per frame), the same for
// a frame of 1000 scaled sprites, and the mappers and warp appliers in pixels per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "gfx2d/gfx.h"
#include "gfx2d/gfx_simd.h"
#include "gfx2d/warp.h"
#include "gfx2d/warp_simd.h"
#include "video/view.h"

namespace {

// Times the 2D library's loops through small runners that take the function under test as a
// parameter. The macros register each runner with the plain function and, where GFX_HAVE_SSE2 is
// set, with the SSE2 one under a matching name. The runners draw their data from one shared random
// frame; those that work in place copy the plane they change. The warp runners first call
// WarpReady, then build the table they apply or fill it in the timed loop.
const int32_t kW = 320, kH = 240, kPixels = kW * kH;

// Filled from a fixed seed, so each run sees the same values. The runners write to dst and do not
// refill it; a, b and mask serve as sources.
struct Frame {
  std::vector<uint32_t> dst, a, b;
  std::vector<uint8_t> mask;
  Frame() : dst(kPixels), a(kPixels), b(kPixels), mask(kPixels) {
    std::mt19937 rng(7);
    for (int32_t i = 0; i < kPixels; i++) {
      dst[i] = rng();
      a[i] = rng();
      b[i] = rng();
      mask[i] = (uint8_t)rng();
    }
  }
};

Frame& TheFrame() {
  // Created on first use and kept until the program ends.
  static Frame* f = new Frame;
  return *f;
}

// Creates the view once and makes it current on each call, for library calls that take no view
// size, such as GFX_Rays.
void MakeView() {
  static View* v = nullptr;
  if (!v) v = VIEW_Create(kW, kH, 160, 120, kW, nullptr);
  VIEW_Set(v);
}

using MaskFn = void (*)(uint32_t*, const uint32_t*, const uint8_t*, int32_t);

// Serves the six mask operations, which share one signature; the length is in pixels.
void RunMask(benchmark::State& state, MaskFn fn) {
  Frame& f = TheFrame();
  for (auto _ : state) {
    fn(f.dst.data(), f.a.data(), f.mask.data(), kPixels);
    benchmark::ClobberMemory();
  }
}

void CrossFade(benchmark::State& state, void (*fn)(void*, const void*, const void*, int32_t, int32_t)) {
  Frame& f = TheFrame();
  for (auto _ : state) {
    // The last argument is a length in bytes, 307,200 for the frame, where RunMask and Average
    // pass pixels. The fade value stays at 100.
    fn(f.dst.data(), f.a.data(), f.b.data(), 100, kPixels * 4);
    benchmark::ClobberMemory();
  }
}

void Average(benchmark::State& state, void (*fn)(void*, const void*, int32_t)) {
  Frame& f = TheFrame();
  for (auto _ : state) {
    fn(f.dst.data(), f.a.data(), kPixels);
    benchmark::ClobberMemory();
  }
}

void AddBytes(benchmark::State& state, void (*fn)(void*, const void*, const void*, int32_t)) {
  Frame& f = TheFrame();
  for (auto _ : state) {
    // Bytes again, since the operation works on single channels.
    fn(f.dst.data(), f.a.data(), f.b.data(), kPixels * 4);
    benchmark::ClobberMemory();
  }
}

void GrayTo32(benchmark::State& state, void (*fn)(uint32_t*, const uint8_t*, int32_t)) {
  Frame& f = TheFrame();
  for (auto _ : state) {
    // The mask plane is the grey source: one byte in for each 32-bit pixel out.
    fn(f.dst.data(), f.mask.data(), kPixels);
    benchmark::ClobberMemory();
  }
}

void Letterbox(benchmark::State& state, void (*fn)(uint32_t*, int32_t, int32_t)) {
  Frame& f = TheFrame();
  for (auto _ : state) {
    fn(f.dst.data(), kW, kH);
    benchmark::ClobberMemory();
  }
}

#if GFX_HAVE_SSE2
// The name argument forms both the identifier and the shown name, as in CrossFade/Plain and
// CrossFade/Sse2. The last statement has no semicolon because the place of use supplies it.
#define PAIR(name, runner, plain, simd)                       \
  BENCHMARK_CAPTURE(runner, name##_Plain, plain)->Name(#name "/Plain"); \
  BENCHMARK_CAPTURE(runner, name##_Sse2, simd)->Name(#name "/Sse2")
#else
// Drops the simd argument unexpanded, so the lists below need no SSE2 functions in such a build.
#define PAIR(name, runner, plain, simd) BENCHMARK_CAPTURE(runner, name##_Plain, plain)->Name(#name "/Plain")
#endif

PAIR(CrossFade, CrossFade, GFX_CrossFadePlain, GFX_CrossFadeSse2);
PAIR(Average, Average, GFX_AveragePlain, GFX_AverageSse2);
PAIR(LightenMask, RunMask, GFX_LightenMaskPlain, GFX_LightenMaskSse2);
PAIR(LightenMaskBlue, RunMask, GFX_LightenMaskBluePlain, GFX_LightenMaskBlueSse2);
PAIR(DarkenMask, RunMask, GFX_DarkenMaskPlain, GFX_DarkenMaskSse2);
PAIR(MaskGreen, RunMask, GFX_MaskGreenPlain, GFX_MaskGreenSse2);
PAIR(MaskRedBoost, RunMask, GFX_MaskRedBoostPlain, GFX_MaskRedBoostSse2);
PAIR(MaskRed, RunMask, GFX_MaskRedPlain, GFX_MaskRedSse2);
PAIR(AddBytes, AddBytes, GFX_AddBytesPlain, GFX_AddBytesSse2);
PAIR(GrayTo32, GrayTo32, GFX_GrayTo32Plain, GFX_GrayTo32Sse2);
// Letterbox is registered in its plain form alone, so it does not go through PAIR.
BENCHMARK_CAPTURE(Letterbox, Letterbox_Plain, GFX_LetterboxPlain)->Name("Letterbox/Plain");

// 1000 sprites of one size at fixed random centres over the view and around it, so some cross
// its edges, as the particle scene draws them. The view is not cleared between iterations: the
// sums saturate, which costs either form the same.
void SpriteAdd32(benchmark::State& state,
                 void (*fn)(uint32_t*, const uint32_t*, int32_t, int32_t, int32_t), int32_t size) {
  Frame& f = TheFrame();
  // The first 4096 random pixels serve as a 64 x 64 sprite.
  std::vector<uint32_t> sprite(f.b.begin(), f.b.begin() + 64 * 64);
  std::vector<int32_t> cx(1000), cy(1000);
  std::mt19937 rng(11);
  for (int32_t i = 0; i < 1000; i++) {
    // Centres run from -size to kW + size - 1: for size 12, from -12 to 331. The fixed seed gives
    // both forms the same places.
    cx[i] = (int32_t)(rng() % (kW + 2 * size)) - size;
    cy[i] = (int32_t)(rng() % (kH + 2 * size)) - size;
  }
  for (auto _ : state) {
    for (int32_t i = 0; i < 1000; i++) fn(f.dst.data(), sprite.data(), cx[i], cy[i], size);
    benchmark::ClobberMemory();
  }
}

#if GFX_HAVE_SSE2
// The size is pasted into an identifier and a string, so it must be a plain number, not an
// expression.
#define SPRITE_PAIR(size)                                                                       \
  BENCHMARK_CAPTURE(SpriteAdd32, Plain##size, GFX_SpriteAdd32Plain, size)                       \
      ->Name("SpriteAdd32_x1000_size" #size "/Plain");                                          \
  BENCHMARK_CAPTURE(SpriteAdd32, Sse2##size, GFX_SpriteAdd32Sse2, size)                         \
      ->Name("SpriteAdd32_x1000_size" #size "/Sse2")
#else
#define SPRITE_PAIR(size)                                                 \
  BENCHMARK_CAPTURE(SpriteAdd32, Plain##size, GFX_SpriteAdd32Plain, size) \
      ->Name("SpriteAdd32_x1000_size" #size "/Plain")
#endif

SPRITE_PAIR(12);
SPRITE_PAIR(40);
SPRITE_PAIR(100);  // wider than the sprite: drawn rows repeat sprite rows

// --- single-form operations ---

// The glows over the picture area, rows 20..219.
void Glow8(benchmark::State& state, void (*fn)(uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t),
           int32_t c, int32_t cut) {
  // A copy, because the glow works in place and the shared mask must stay as it was for the other
  // runners. Each iteration carries on from the last one's result.
  std::vector<uint8_t> plane(TheFrame().mask);
  for (auto _ : state) {
    fn(plane.data(), kW, 20, 219, c, cut);
    benchmark::ClobberMemory();
  }
}

void Glow32(benchmark::State& state, void (*fn)(uint32_t*, int32_t, int32_t, int32_t, int32_t),
            int32_t c) {
  std::vector<uint32_t> view(TheFrame().a);
  for (auto _ : state) {
    fn(view.data(), kW, 20, 219, c);
    benchmark::ClobberMemory();
  }
}

#if GFX_HAVE_SSE2
// The name is given apart from c because a value such as -10 cannot be part of an identifier.
#define GLOW8(name, c, cut)                                                              \
  BENCHMARK_CAPTURE(Glow8, name##_Plain, GFX_Glow8Plain, c, cut)->Name(#name "/Plain"); \
  BENCHMARK_CAPTURE(Glow8, name##_Sse2, GFX_Glow8Sse2, c, cut)->Name(#name "/Sse2")
#define GLOW32(name, c)                                                              \
  BENCHMARK_CAPTURE(Glow32, name##_Plain, GFX_Glow32Plain, c)->Name(#name "/Plain"); \
  BENCHMARK_CAPTURE(Glow32, name##_Sse2, GFX_Glow32Sse2, c)->Name(#name "/Sse2")
#else
#define GLOW8(name, c, cut) BENCHMARK_CAPTURE(Glow8, name##_Plain, GFX_Glow8Plain, c, cut)->Name(#name "/Plain")
#define GLOW32(name, c) BENCHMARK_CAPTURE(Glow32, name##_Plain, GFX_Glow32Plain, c)->Name(#name "/Plain")
#endif

GLOW8(Glow8_Bright, 10, 0);
GLOW8(Glow8_Dark, -10, 0);
GLOW8(GlowCut8, 20, 28);
GLOW32(Glow32_Bright, 40);
GLOW32(Glow32_Dark, -40);

// Call it after the timed loop, when the iteration count is final; kIsRate divides the total by
// the elapsed time.
void Pixels(benchmark::State& state, int64_t perIteration) {
  state.counters["pixels/s"] =
      benchmark::Counter((double)perIteration * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_RotoZoom32(benchmark::State& state) {
  std::vector<uint32_t> tex(65536), dst(kPixels);
  for (int i = 0; i < 65536; i++) tex[i] = (uint32_t)i * 2654435761u;
  float a = 0;
  for (auto _ : state) {
    // The changing third argument spreads the timing over many texture access patterns instead of
    // one.
    GFX_RotoZoom32(dst.data(), tex.data(), a += 0.01f, 1.3f, 20, 30);
    benchmark::ClobberMemory();
  }
  // Counts 64,000 pixels per call, not the 76,800 the buffer holds.
  Pixels(state, 320 * 200);
}
BENCHMARK(BM_RotoZoom32)->Name("RotoZoom32");

void BM_RotoZoom8(benchmark::State& state) {
  std::vector<uint8_t> tex(65536), dst(kPixels);
  for (int i = 0; i < 65536; i++) tex[i] = (uint8_t)(i * 7);
  float a = 0;
  for (auto _ : state) {
    // The argument chooses between the smooth and the plain mapper; the two registrations below
    // give each its own name.
    if (state.range(0))
      GFX_RotoZoom8Smooth(dst.data(), tex.data(), a += 0.01f, 1.3f, 20, 30);
    else
      GFX_RotoZoom8(dst.data(), tex.data(), a += 0.01f, 1.3f, 20, 30);
    benchmark::ClobberMemory();
  }
  Pixels(state, 320 * 200);
}
BENCHMARK(BM_RotoZoom8)->Arg(0)->Name("RotoZoom8");
BENCHMARK(BM_RotoZoom8)->Arg(1)->Name("RotoZoom8Smooth");

// The floor the per-pixel effects are measured against: a plain copy of the view (300 KB, in
// the cache after the first run).
void BM_ViewCopy(benchmark::State& state) {
  Frame& f = TheFrame();
  for (auto _ : state) {
    std::memcpy(f.dst.data(), f.a.data(), (size_t)kPixels * 4);
    benchmark::ClobberMemory();
  }
  Pixels(state, kPixels);
}
BENCHMARK(BM_ViewCopy)->Name("ViewCopy");

// WARP_Init runs once, after a view is current, and its result is kept, so a failure makes each
// later warp benchmark skip too.
bool WarpReady() {
  MakeView();
  static bool ready = WARP_Init();
  return ready;
}

void WarpApply(benchmark::State& state,
               void (*fn)(const WARP_Entry*, const uint32_t*, uint32_t*, int32_t, int32_t)) {
  if (!WarpReady()) return state.SkipWithError("no warp tables");
  // Built once before the loop, so only applying the table is timed.
  WARP_MakeWave(160, 120, 80, 0.3f);
  // In place, as the parts use it.
  std::vector<uint32_t> picture(TheFrame().a);
  for (auto _ : state) {
    fn(WARP_ZoomTable, picture.data(), picture.data(), kW, kH);
    benchmark::ClobberMemory();
  }
  // Counts the picture without its one-pixel border: 318 x 238 = 75,684.
  Pixels(state, (kW - 2) * (kH - 2));
}

// In place, as the parts use it: the streaks run through the picture itself. The strengths are
// the show's (a pull of 2, a push of 1.5), or a pull of 50 as the witch's streaks have half way.
void WarpStreak(benchmark::State& state,
                void (*fn)(const WARP_Entry*, const uint32_t*, uint32_t*, int32_t, int32_t, int32_t,
                           int32_t, uint8_t, WARP_StreakMode),
                WARP_StreakMode mode, float pull = 2) {
  if (!WarpReady()) return state.SkipWithError("no warp tables");
  WARP_MakePull(160, 120, pull);
  WARP_MakePush(160, 120, 1.5f);
  const WARP_Entry* table = mode == WARP_PUSH_ADD ? WARP_PushTable : WARP_PullTable;
  std::vector<uint32_t> picture(TheFrame().a);
  for (auto _ : state) {
    fn(table, picture.data(), picture.data(), kW, kH, 160, 120, 110, mode);
    benchmark::ClobberMemory();
  }
  Pixels(state, (kW - 2) * 200);
}

#if GFX_HAVE_SSE2
#define WARP_PAIR(name, runner, plain, simd, ...)                                         \
  BENCHMARK_CAPTURE(runner, name##_Plain, plain, ##__VA_ARGS__)->Name(#name "/Plain"); \
  BENCHMARK_CAPTURE(runner, name##_Sse2, simd, ##__VA_ARGS__)->Name(#name "/Sse2")
#else
#define WARP_PAIR(name, runner, plain, simd, ...) \
  BENCHMARK_CAPTURE(runner, name##_Plain, plain, ##__VA_ARGS__)->Name(#name "/Plain")
#endif

WARP_PAIR(WARP_Apply, WarpApply, WARP_ApplyPlain, WARP_ApplySse2);
WARP_PAIR(WARP_PullAdd, WarpStreak, WARP_StreakPlain, WARP_StreakSse2, WARP_PULL_ADD);
WARP_PAIR(WARP_PullAverage, WarpStreak, WARP_StreakPlain, WARP_StreakSse2, WARP_PULL_AVERAGE);
WARP_PAIR(WARP_PushAdd, WarpStreak, WARP_StreakPlain, WARP_StreakSse2, WARP_PUSH_ADD);
WARP_PAIR(WARP_PullAverage_Far, WarpStreak, WARP_StreakPlain, WARP_StreakSse2, WARP_PULL_AVERAGE, 50.0f);

// The pull table BRUJA_IN fills every frame (a whole-pixel centre, the strength changing), and
// the same strength about a centre between pixels (the fill without the mirrored rows).
void WarpFill(benchmark::State& state,
              void (*fn)(WARP_Entry*, int32_t, int32_t, WARP_Generator, double, double, double, double),
              double cx) {
  if (!WarpReady()) return state.SkipWithError("no warp tables");
  float c = 100;
  for (auto _ : state) {
    fn(WARP_PullTable, kW, kH, WARP_GEN_PULL, cx, 100, c, 0);
    // The strength falls from 100 in steps of 0.577 until it is no longer above 1, then starts
    // again: a cycle of 173 fills, in which it stays positive.
    c = c > 1 ? c - 0.577f : 100;
    benchmark::ClobberMemory();
  }
  Pixels(state, (kW - 2) * (kH - 2));
}
// The two registrations differ only in the centre: 160.0 is a whole pixel, 160.5 lies halfway
// between two.
WARP_PAIR(WARP_FillPull, WarpFill, WARP_FillPlain, WARP_FillSse2, 160.0);
WARP_PAIR(WARP_FillPullOffCentre, WarpFill, WARP_FillPlain, WARP_FillSse2, 160.5);

// Goes through the public call, which takes no width or height, so MakeView must come first; the
// forms below get the size as arguments.
void BM_Rays(benchmark::State& state) {
  MakeView();
  Frame& f = TheFrame();
  for (auto _ : state) {
    GFX_Rays(160, 120, f.dst.data(), f.a.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Rays)->Name("GFX_Rays");

// Both forms of the rays over the random frame, the light where LOGOINI_LUZ sweeps it.
void Rays(benchmark::State& state,
          void (*fn)(int32_t, int32_t, uint32_t*, const uint32_t*, int32_t, int32_t, uint8_t)) {
  Frame& f = TheFrame();
  int32_t x = 0;
  for (auto _ : state) {
    fn(x, 120, f.dst.data(), f.a.data(), kW, kH, 100);
    // 7 and 321 share no factor, so the light visits each x from 0 to 320 once before the sweep
    // repeats.
    x = (x + 7) % 321;
    benchmark::ClobberMemory();
  }
}
WARP_PAIR(GFX_RaysForms, Rays, GFX_RaysPlain, GFX_RaysSse2);

}  // namespace
