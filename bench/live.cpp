// What a jump in live mode costs, piece by piece, side by side in one run:
//  - putting the parts' kept state back: blocks adding up to the show's loaded state (28 MB
//    in 1,000 blocks, as `prismar --live --trace` reports it), against one plain copy of as
//    many bytes;
//  - building the timeline again: the show's own running order parsed into fresh lists with
//    every part's functions registered.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "base/memory.h"
#include "files/diskread.h"
#include "guio/guio.h"
#include "guio/script.h"
#include "guio/timeline.h"
#include "shell/driver.h"

namespace {
const size_t kKept = 28u << 20;
const size_t kBlocks = 1000;

void BM_RestoreKeptState(benchmark::State& state) {
  static bool made = false;
  if (!made) {
    for (size_t i = 0; i < kBlocks; i++) memset(GetMem((uint32_t)(kKept / kBlocks)), (int)i, kKept / kBlocks);
    MEM_TakeSnapshot();
    made = true;
  }
  for (auto _ : state) MEM_RestoreSnapshot();
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kKept);
}
BENCHMARK(BM_RestoreKeptState)->Unit(benchmark::kMillisecond);

void BM_PlainCopy(benchmark::State& state) {
  std::vector<uint8_t> from(kKept, 1), to(kKept);
  for (auto _ : state) {
    memcpy(to.data(), from.data(), kKept);
    benchmark::DoNotOptimize(to.data());
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kKept);
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond);

void BM_BuildShowTimeline(benchmark::State& state) {
  std::vector<uint8_t> text;
  if (FILE_ReadDisk(PRISMAR_BENCH_SCRIPT, &text) != FILE_DISK_OK) {
    state.SkipWithError("no generated running order yet");
    return;
  }
  GUIO_Init();
  DEMO_RegisterAll();
  for (auto _ : state) {
    GUIO_ListClear(&GUIO_ActionList);
    GUIO_ListClear(&GUIO_BaseList);
    GUIO_ListClear(&GUIO_LayerList);
    GUIO_Cursor = GUIO_BaseStart = 0;
    benchmark::DoNotOptimize(GUIO_LoadText((const char*)text.data(), (int)text.size()));
  }
  state.counters["entries"] = GUIO_ActionList.count + GUIO_BaseList.count + GUIO_LayerList.count;
}
BENCHMARK(BM_BuildShowTimeline)->Unit(benchmark::kMicrosecond);
}  // namespace
