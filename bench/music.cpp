// The music player's costs, on a 3-minute module written here with 8 or 32 voices:
//  - pos record: the position table in 1 ms steps against one plain render of the same music
//    (the ratio of music seconds to wall seconds is the "x real time" counter);
//  - the mixer: 512-frame buffers at 44.1 kHz stereo, as the device callback mixes them (its
//    CPU share of one core is 1 / x_realtime).
#include <benchmark/benchmark.h>

#include <vector>

#include "../tests/music/it_builder.h"
#include "music/mixer.h"
#include "music/music.h"
#include "music/render.h"

namespace {
// 24 orders of 64 rows at 120 ms a row: 184 s; every voice plays a note every other row.
const std::vector<uint8_t>& Module(int64_t voices) {
  static std::vector<uint8_t> eight = ittest::BuildIt(ittest::LongSong(24, 8));
  static std::vector<uint8_t> many = ittest::BuildIt(ittest::LongSong(24, 32));
  return voices > 8 ? many : eight;
}

void BM_PosRecord(benchmark::State& state) {
  const int32_t rate = int32_t(state.range(0));
  const std::vector<uint8_t>& m = Module(state.range(1));
  std::vector<uint32_t> table(300000);
  double music = 0;
  for (auto _ : state) {
    MUSIC_Render* r = MUSIC_RenderOpenMemory(m.data(), m.size(), "long.it");
    int32_t n = MUSIC_RenderPositions(r, rate, table.data(), int32_t(table.size()));
    benchmark::DoNotOptimize(table.data());
    music += n / 1000.0;
    MUSIC_RenderClose(r);
  }
  state.counters["x_realtime"] = benchmark::Counter(music, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PosRecord)->Args({44100, 8})->Args({11000, 8})->Args({44100, 32})->Unit(benchmark::kMillisecond)->UseRealTime();

// The same music rendered in 4096-frame blocks, mono: what 1 ms steps cost on top.
void BM_RenderBlocks(benchmark::State& state) {
  const std::vector<uint8_t>& m = Module(state.range(0));
  std::vector<float> block(4096);
  double music = 0;
  for (auto _ : state) {
    MUSIC_Render* r = MUSIC_RenderOpenMemory(m.data(), m.size(), "long.it");
    size_t frames = 0, n;
    while ((n = MUSIC_RenderRead(r, 44100, 1, block.data(), block.size())) > 0) frames += n;
    music += double(frames) / 44100;
    MUSIC_RenderClose(r);
  }
  state.counters["x_realtime"] = benchmark::Counter(music, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderBlocks)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Mixer(benchmark::State& state) {
  const size_t frames = 512;
  MUSIC_InitOffline(44100, 4);
  MUSIC_LoadMemory(Module(state.range(0)).data(), Module(state.range(0)).size(), "long.it");
  MUSIC_PlayFrom(0);
  std::vector<float> out(frames * 2);
  double music = 0;
  for (auto _ : state) {
    if (MUSIC_Finished()) MUSIC_PlayFrom(0);
    MUSIC_Mix(out.data(), frames);
    benchmark::DoNotOptimize(out.data());
    music += double(frames) / 44100;
  }
  MUSIC_Free();
  state.counters["x_realtime"] = benchmark::Counter(music, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Mixer)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond)->UseRealTime();
}  // namespace
