// The program's own sine and cosine beside the C library's, over the show's kind of arguments
// (a few turns either way) and over large ones (the reduction's slow end).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "base/trig.h"

namespace {

std::vector<double> Arguments(double range) {
  std::vector<double> args(4096);
  uint64_t s = 12345;
  for (double& a : args) {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    a = ((double)(s >> 11) / 9007199254740992.0 * 2 - 1) * range;
  }
  return args;
}

// Arg 0: the program's; 1: the C library's. Arg 1: the arguments' range (a power of ten).
void BM_SinCos(benchmark::State& state) {
  const std::vector<double> args = Arguments(std::pow(10.0, (double)state.range(1)));
  const bool own = state.range(0) == 0;
  for (auto _ : state) {
    double sum = 0;
    if (own)
      for (double a : args) sum += TRIG_Sin(a) + TRIG_Cos(a);
    else
      for (double a : args) sum += std::sin(a) + std::cos(a);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * (int64_t)args.size() * 2);
  state.SetLabel(own ? "own" : "C library");
}
BENCHMARK(BM_SinCos)->ArgsProduct({{0, 1}, {1, 6, 100}})->Unit(benchmark::kMicrosecond);

void BM_SinCosFloat(benchmark::State& state) {
  const std::vector<double> wide = Arguments(20.0);
  std::vector<float> args(wide.begin(), wide.end());
  const bool own = state.range(0) == 0;
  for (auto _ : state) {
    float sum = 0;
    if (own)
      for (float a : args) sum += TRIG_Sinf(a) + TRIG_Cosf(a);
    else
      for (float a : args) sum += std::sin(a) + std::cos(a);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * (int64_t)args.size() * 2);
  state.SetLabel(own ? "own" : "C library");
}
BENCHMARK(BM_SinCosFloat)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
