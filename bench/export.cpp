// The export's per-frame picture work: the view scaled and converted to YUV at sizes of every kind
// 4:2:0 (nearest, the default; bilinear), and the conversion of a full 32-bit picture alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "export/scale.h"

namespace {
// Feeds a fixed pseudo-random 320 x 240 picture through the scaler, and a picture of one colour
// through the plain conversion. ScaleToYuv prepares the scaler and buffers before the timed loop,
// so only the per-frame run is measured; its two callers differ just in the bilinear flag. One
// item is one frame.
std::vector<uint32_t> View() {
  std::vector<uint32_t> v(320 * 240);
  uint32_t seed = 1;
  for (auto& p : v) p = (seed = seed * 1664525u + 1013904223u) >> 8;
  return v;
}

void ScaleToYuv(benchmark::State& state, bool bilinear) {
  const int w = (int)state.range(0), h = (int)state.range(1);
  std::vector<uint32_t> view = View(), scratch;
  std::vector<uint8_t> yuv((size_t)w * h * 3 / 2);
  uint8_t* planes[3] = {yuv.data(), yuv.data() + w * h, yuv.data() + w * h * 5 / 4};
  const int32_t pitches[3] = {w, w / 2, w / 2};
  EXPORT_Scaler s;
  // The 4:3 area centred, as the export places it.
  const int aw = std::min(w, h * 4 / 3) & ~1, ah = aw * 3 / 4;
  EXPORT_ScalerSetup(&s, 320, 240, w, h, (w - aw) / 2 & ~1, (h - ah) / 2 & ~1, aw, ah, bilinear);
  for (auto _ : state) {
    EXPORT_ScalerRunYuv420(&s, view.data(), 320, planes, pitches, &scratch);
    benchmark::DoNotOptimize(yuv.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["ns/pixel"] = benchmark::Counter((double)w * h, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert) ;
}
void BM_NearestToYuv(benchmark::State& state) { ScaleToYuv(state, false); }
void BM_BilinearToYuv(benchmark::State& state) { ScaleToYuv(state, true); }

// The window surface's presenter: the view scaled into a 32-bit picture of the window's size.
void ScaleRgb(benchmark::State& state, bool bilinear) {
  const int w = (int)state.range(0), h = (int)state.range(1);
  std::vector<uint32_t> view = View(), out((size_t)w * h);
  EXPORT_Scaler s;
  const int aw = std::min(w, (h * 4 + 1) / 3), ah = std::min(h, (aw * 3 + 2) / 4);
  EXPORT_ScalerSetup(&s, 320, 240, w, h, (w - aw) / 2, (h - ah) / 2, aw, ah, bilinear);
  for (auto _ : state) {
    EXPORT_ScalerRun(&s, view.data(), 320, out.data(), w);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
}
void BM_NearestRgb(benchmark::State& state) { ScaleRgb(state, false); }
void BM_BilinearRgb(benchmark::State& state) { ScaleRgb(state, true); }

// The floor under the two: every pixel of the picture written once (a fill).
void BM_FillRgb(benchmark::State& state) {
  const int w = (int)state.range(0), h = (int)state.range(1);
  std::vector<uint32_t> out((size_t)w * h);
  uint32_t v = 0;
  for (auto _ : state) {
    std::fill(out.begin(), out.end(), v++);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_ConvertYuv(benchmark::State& state) {
  const int w = 1280, h = 960;
  std::vector<uint32_t> picture((size_t)w * h, 0x00406080u);
  std::vector<uint8_t> yuv((size_t)w * h * 3 / 2);
  for (auto _ : state) {
    EXPORT_ConvertYuv420(picture.data(), w, w, h, yuv.data(), w, yuv.data() + w * h, w / 2,
                         yuv.data() + w * h * 5 / 4, w / 2);
    benchmark::DoNotOptimize(yuv.data());
  }
  state.SetItemsProcessed(state.iterations());
}
}  // namespace

// Whole factors even and odd, fractions, bars at the sides: every size should cost about its
// area, not only the one size that was made fast first.
#define PRISMAR_SIZES ->Args({320, 240})->Args({640, 480})->Args({960, 720})->Args({800, 600})->Args({1280, 960})->Args({1920, 1080})->Args({2560, 1920})
BENCHMARK(BM_NearestToYuv) PRISMAR_SIZES->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BilinearToYuv)->Args({1280, 960})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NearestRgb)->Args({1280, 960})->Args({1000, 700})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BilinearRgb)->Args({1280, 960})->Args({1000, 700})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillRgb)->Args({1280, 960})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConvertYuv)->Unit(benchmark::kMillisecond);
