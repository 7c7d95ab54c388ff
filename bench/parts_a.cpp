// The opening parts' public functions, one call per iteration (time per iteration = the part's
// share of a frame), each at three progress values. The show comes from the generated data
// when it exists (PRISMAR_SHOW overrides it), else from the tests' small fixture pictures. The
// virtual clock moves 20 ms per call, so every part's 8 ms / 16 ms timer steps each time: the
// costliest path.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "files/concat.h"
#include "files/file.h"
#include "gfx2d/warp.h"
#include "guio/guio.h"
#include "parts/creedz.h"
#include "parts/gbl.h"
#include "parts/logoini.h"
#include "parts/particles.h"
#include "parts/scena.h"
#include "parts/start.h"
#include "parts/txt2.h"
#include "platform/clock.h"
#include "show_fixture.h"
#include "video/view.h"

namespace {

// Removed by an exit handler registered once main runs, so before the file layer's statics go.
TempShow* g_fixture = nullptr;
std::string g_source;

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Loads every opening part once, as the driver would, into a 320 x 240 main view.
bool Setup() {
  static int state = 0;  // 0 not tried, 1 ready, 2 failed
  if (state) return state == 1;
  state = 2;
  View* view = VIEW_Create(320, 240, 160, 120, 320, nullptr);
  VIEW_Set(view);
  std::string show = getenv("PRISMAR_SHOW") ? getenv("PRISMAR_SHOW") : PRISMAR_BENCH_SHOW_DIR;
  if (Exists(show + "/orvale.tdf")) {
    FILE_SetShowDir(show.c_str());
    CONCAT_Init("orvale.tdf", true);
    g_source = "show " + show;
  } else {
    g_fixture = new TempShow;
    std::atexit([] { delete g_fixture; });
    g_fixture->WriteOpeningPictures();
    g_source = "fixture pictures";
  }
  PLATFORM_SetVirtualMicros(0);
  if (!GBL_Init() || !WARP_Init() || !START_Init() || !LOGOINI_Init() || !SCENA_Init() ||
      !TXT2_Init() || !CREEDZ_Init() || !Particles_Init())
    return false;
  LOGOINI_Action1(0.0f);
  CREEDZ_ActionFex(0.0f);
  SCENA_ActionInit(0.0f);
  state = 1;
  return true;
}

void Run(benchmark::State& state, PublicFunction f, float t) {
  if (!Setup()) {
    state.SkipWithError("the opening parts did not load");
    return;
  }
  int64_t micros = 0;
  for (auto _ : state) {
    micros += 20000;
    PLATFORM_SetVirtualMicros(micros);
    f(t);
    benchmark::DoNotOptimize(GBL_Bits[160 * 320 + 160]);
  }
  state.SetLabel(g_source);
}

struct Entry {
  const char* name;
  PublicFunction function;
};

const Entry kFunctions[] = {
    {"START_Scene1", START_Scene1},
    {"GBL_Marge", GBL_Marge},
    {"LOGOINI_IN", LOGOINI_IN},
    {"LOGOINI_LUZ", LOGOINI_LUZ},
    {"LOGOINI_OUT", LOGOINI_OUT},
    {"LOGOINI_Action1", LOGOINI_Action1},
    {"LOGOINI_Action2", LOGOINI_Action2},
    {"LOGOINI_SpritesGrow", LOGOINI_SpritesGrow},
    {"SCENA_PLASMAIN", SCENA_PLASMAIN},
    {"SCENA_PLASMAINSTOP", SCENA_PLASMAINSTOP},
    {"SCENA_SCROLLLEFT", SCENA_SCROLLLEFT},
    {"SCENA_SCROLLUP", SCENA_SCROLLUP},
    {"SCENA_SCROLLOUT", SCENA_SCROLLOUT},
    {"SCENA_ActionInit", SCENA_ActionInit},
    {"TXT2_Caption1", TXT2_Caption1},
    {"TXT2_Caption2", TXT2_Caption2},
    {"TXT2_Caption3", TXT2_Caption3},
    {"TXT2_Caption4", TXT2_Caption4},
    {"TXT2_PRISM1", TXT2_PRISM1},
    {"TXT2_PRISM2", TXT2_PRISM2},
    {"TXT2_PRISM3", TXT2_PRISM3},
    {"TXT2_TODO", TXT2_TODO},
    {"CREEDZ_Play", CREEDZ_Play},
    {"CREEDZ_ActionFex", CREEDZ_ActionFex},
    {"Particles_Scene", Particles_Scene},
    {"Particles_OnOf", Particles_OnOf},
    {"Particles_Zas", Particles_Zas},
};

// Registered before main runs; the parts load on the first measured call.
const int kRegistered = [] {
  for (const Entry& e : kFunctions)
    for (float t : {0.1f, 0.5f, 0.9f}) {
      const std::string name = std::string(e.name) + "/t=" + std::to_string(t).substr(0, 3);
      benchmark::RegisterBenchmark(name.c_str(), Run, e.function, t)->Unit(benchmark::kMicrosecond);
    }
  return 0;
}();

}  // namespace
