// Every scene of the show, 600 frames each, in one run: the whole show is loaded as the driver
// loads it, then for each base sequence of the script (the first of each name) the timeline is
// rebuilt, started at the sequence's start (every earlier action fires first, outside the
// timing) and stepped through 600 frames spread over the sequence, with its layers and
// actions. Four forms of each: SIMD or plain code paths, ray casting on one thread or on
// the worker threads. The fps counter is frames per second of wall time; compare the rows of
// one scene. The show comes from the build (PRISMAR_SHOW overrides it).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/memory.h"
#include "base/syswin.h"
#include "files/file.h"
#include "gfx2d/gfx_simd.h"
#include "guio/guio.h"
#include "guio/timeline.h"
#include "platform/clock.h"
#include "shell/driver.h"
#include "base/options.h"
#include "systemr/systemr.h"
#include "video/display.h"
#include "video/view.h"

namespace {

constexpr int kFrames = 600;

struct Timeline {
  std::vector<GUIO_Entry> actions, bases;
  std::vector<GUIO_LayerEntry> layers;
};
Timeline g_script;

template <typename T>
std::vector<T> Copy(const GUIO_List& list) {
  std::vector<T> out;
  for (GUIO_Node* n = list.head; n; n = n->next) out.push_back(*(const T*)n->Payload());
  return out;
}

template <typename T>
void Refill(GUIO_List* list, const std::vector<T>& entries) {
  GUIO_ListClear(list);
  for (const T& e : entries) GUIO_ListAppend(list, GUIO_NewNode(&e, sizeof e));
}

bool Load() {
  static int state = 0;  // 0 not tried, 1 loaded, 2 failed
  if (state) return state == 1;
  state = 2;
  const char* show = getenv("PRISMAR_SHOW") ? getenv("PRISMAR_SHOW") : PRISMAR_BENCH_SHOW_DIR;
  FILE_SetShowDir(show);
  SYSWIN_SetReportMode(SYSWIN_REPORT_STDERR);
  SYSWIN_Options.headless = true;
  SetupChoices.Windowed = 1;
  PLATFORM_UseVirtualClock(60.0);
  if (!DEMO_Load()) return false;
  g_script.actions = Copy<GUIO_Entry>(GUIO_ActionList);
  g_script.bases = Copy<GUIO_Entry>(GUIO_BaseList);
  g_script.layers = Copy<GUIO_LayerEntry>(GUIO_LayerList);
  state = g_script.bases.empty() ? 2 : 1;
  return state == 1;
}

void Scene(benchmark::State& state, GUIO_Entry scene, bool simd, bool threaded) {
  if (!Load()) {
    state.SkipWithError("the show did not load");
    return;
  }
  GFX_SelectSimd(simd);
  SYSWIN_UseMMX = simd ? 1 : 0;
  SYSR_SetRenderThreads(threaded ? 0 : 1);
  const int64_t span = scene.End - scene.Start;
  for (auto _ : state) {
    state.PauseTiming();
    Refill(&GUIO_ActionList, g_script.actions);
    Refill(&GUIO_BaseList, g_script.bases);
    Refill(&GUIO_LayerList, g_script.layers);
    PLATFORM_SetVirtualMicros((int64_t)scene.Start * 1000);
    GUIO_Clock = scene.Start;
    GUIO_Step(scene.Start);  // the actions due by the scene's start, the scene's first frame
    state.ResumeTiming();
    for (int k = 1; k <= kFrames; k++) {
      const int32_t t = scene.Start + (int32_t)(span * k / (kFrames + 1));
      PLATFORM_SetVirtualMicros((int64_t)t * 1000);
      GUIO_Clock = t;
      GUIO_Step(t);
    }
    benchmark::DoNotOptimize(GBL_Bits);
  }
  state.counters["fps"] = benchmark::Counter((double)kFrames * state.iterations(), benchmark::Counter::kIsRate);
  GFX_SelectSimd(true);
  SYSWIN_UseMMX = 1;
  SYSR_SetRenderThreads(0);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!Load()) {
    fprintf(stderr, "bench_scenes: the show did not load\n");
    return 1;
  }
  std::vector<std::string> seen;
  for (const GUIO_Entry& e : g_script.bases) {
    std::string name = GUIO_NameOf(e.Function);
    bool again = false;
    for (const std::string& s : seen) again = again || s == name;
    if (again || e.End <= e.Start) continue;
    seen.push_back(name);
    const bool ray = name.rfind("ECPMC_", 0) == 0;
    for (int form = 0; form < 4; form++) {
      const bool simd = form & 1, threaded = form & 2;
      // Only the ray-cast scenes have rows to spread; the others run one thread twice over.
      if (threaded && !ray) continue;
      std::string label = name + (simd ? "/simd" : "/plain") + (threaded ? "/threads" : "/one_thread");
      benchmark::RegisterBenchmark(label.c_str(), Scene, e, simd, threaded)
          ->Iterations(1)
          ->UseRealTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  DEMO_Release();
  return 0;
}
