// The show's music: composing and synthesising the module, and rendering all of it with
// libopenmpt (what a build and a listener pay for it).
#include <benchmark/benchmark.h>

#include "compose.h"
#include "render.h"

namespace {

std::vector<uint8_t> ModuleBytes() {
  ITW_Module m;
  COMPOSE_Timing t;
  std::vector<uint8_t> bytes;
  std::string error;
  if (!COMPOSE_Build(&m, &t, &error) || !ITW_Write(m, &bytes, &error)) bytes.clear();
  return bytes;
}

void BM_ComposeModule(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ModuleBytes());
}
BENCHMARK(BM_ComposeModule)->Unit(benchmark::kMillisecond);

void BM_TimingOnly(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(COMPOSE_GetTiming());
}
BENCHMARK(BM_TimingOnly)->Unit(benchmark::kMillisecond);

// The whole 4:21 module mixed to stereo floats; the counter is seconds of music per second.
void BM_RenderWholeModule(benchmark::State& state) {
  const std::vector<uint8_t> bytes = ModuleBytes();
  RENDER_Options o;
  o.rate = int(state.range(0));
  o.blockFrames = 1024;
  double music = 0.0;
  for (auto _ : state) {
    RENDER_Result r;
    std::string error;
    if (!RENDER_Module(bytes, o, &r, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    music += r.renderedSeconds;
  }
  state.counters["realtime_x"] = benchmark::Counter(music, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderWholeModule)->Arg(44100)->Arg(48000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
