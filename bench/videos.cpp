// The clip player per frame: the five VIDEOS sequences at three progress values on the
// generated show's clips (a synthetic clip when the show was not generated), and the parts of
// one drawn frame (apply + rebuild, the noisy draw) on their own.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "base/memory.h"
#include "clip/zmc.h"
#include "files/concat.h"
#include "files/file.h"
#include "guio/guio.h"
#include "parts/videos.h"
#include "video/view.h"

namespace {

bool Setup() {
  static bool done = false, ok = false;
  if (done) return ok;
  done = true;
  SYSWIN_SetReportMode(SYSWIN_REPORT_STDERR);
  View* view = VIEW_Create(320, 240, 160, 120, 320, nullptr);
  if (!view) return false;
  VIEW_Set(view);
  struct stat st;
  std::string archive = std::string(PRISMAR_BENCH_SHOW_DIR) + "/orvale.tdf";
  if (stat(archive.c_str(), &st) == 0) {
    FILE_SetShowDir(PRISMAR_BENCH_SHOW_DIR);
    CONCAT_Init(archive.c_str(), true);
    VIDEOS_Init();
  }
  // Clips the show lacks become a synthetic 100-frame clip of moving gradients.
  std::vector<uint8_t> frames(100 * ZMC_Samples), file;
  for (int f = 0; f < 100; ++f)
    for (int k = 0; k < ZMC_Samples; ++k) frames[f * ZMC_Samples + k] = (uint8_t)((k % 160 + f * 3 + k / 160) & 63);
  ZMC_Encode(frames.data(), 100, ZMC_EncodeOptions(), &file);
  for (int i = 0; i < 5; ++i)
    if (!VIDEOS_Clip(i)->loaded) CLIP_OpenMem(VIDEOS_Clip(i), file.data(), (uint32_t)file.size(), "synthetic");
  GUIO_Init();
  VIDEOS_Register();
  ok = true;
  return ok;
}

const char* kNames[] = {"VIDEOS_PELEA", "VIDEOS_PALO1", "VIDEOS_PALO2", "VIDEOS_ROTO1", "VIDEOS_ROTO2"};

// One call per iteration at progress t; the clip is wound back so that every call is due.
void BM_Sequence(benchmark::State& state) {
  if (!Setup()) {
    state.SkipWithError("no view");
    return;
  }
  const int clipIndex = (int)state.range(0);
  const float t = (float)state.range(1) / 100.0f;
  PublicFunction f = GUIO_FindPublicFunction(kNames[clipIndex])->function;
  TVideoClip* clip = VIDEOS_Clip(clipIndex);
  for (auto _ : state) {
    if ((int32_t)((float)clip->frameCount * t) < clip->frameIndex) {
      clip->frameIndex = 0;
      clip->framePosition = clip->frameData;
    }
    f(t);
    benchmark::DoNotOptimize(GBL_Bits[6400]);
  }
  state.SetLabel(kNames[clipIndex]);
}
BENCHMARK(BM_Sequence)->ArgsProduct({{0, 1, 2, 3, 4}, {10, 50, 90}})->Unit(benchmark::kMicrosecond);

void BM_ApplyAndBuild(benchmark::State& state) {
  if (!Setup()) return;
  TVideoClip* clip = VIDEOS_Clip(3);
  for (auto _ : state) benchmark::DoNotOptimize(CLIP_Advance(clip));
}
BENCHMARK(BM_ApplyAndBuild)->Unit(benchmark::kMicrosecond);

}  // namespace
