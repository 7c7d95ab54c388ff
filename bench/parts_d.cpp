// Frames of the metaball, Bezier and ray-cast parts: every public function at the progress
// values 0.1, 0.5 and 0.9, on pictures written to a temporary show directory at start. One
// iteration is one call, as the timeline makes it once per frame. The metaball scene is timed
// in each of its six looks (on the cube-to-ring morph of Action 3); MIREO_Play3 and _Play4 draw
// the mesh MIREO_Play2 kept; each Runeando runs after its own Prepare. Single-threaded.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/memory.h"
#include "engine3d/engine3d.h"
#include "files/file.h"
#include "parts/blobs.h"
#include "parts/ecpmc.h"
#include "parts/mireo.h"
#include "show_files.h"
#include "video/view.h"

namespace {

std::string g_dir;

uint32_t Rgb(int r, int g, int b) {
  auto c = [](int v) { return (uint32_t)(v < 0 ? 0 : v > 255 ? 255 : v); };
  return 0xFF000000u | (c(r) << 16) | (c(g) << 8) | c(b);
}

void Tga32(const char* name, int w, int h, const std::function<uint32_t(int, int)>& f) {
  SaveBytes(g_dir + "/data/" + name, Tga32Bytes(w, h, PixelGrid(w, h, f)));
}

uint32_t Light(int x, int y, int size) {
  double dx = (x - size / 2.0) / (size / 2.0), dy = (y - size / 2.0) / (size / 2.0);
  double k = 1.0 - std::sqrt(dx * dx + dy * dy);
  if (k < 0) k = 0;
  return Rgb((int)(255 * k), (int)(230 * k), (int)(200 * k));
}

// The driver's start-up services and the three parts' load steps, once.
bool Start() {
  static bool ok = [] {
    char tmpl[] = "/tmp/prismar-bench-parts-d-XXXXXX";
    if (!mkdtemp(tmpl)) return false;
    g_dir = tmpl;
    std::filesystem::create_directories(g_dir + "/data");
    auto checker = [](int x, int y) {
      return ((x / 16 + y / 16) & 1) ? Rgb(200, 90, 30) : Rgb(40, 160, 90);
    };
    Tga32("blob2.tga", 128, 128, checker);
    Tga32("blob4.tga", 128, 128, checker);
    Tga32("text5.tga", 128, 128, checker);
    Tga32("bloblgt1.tga", 256, 256, [](int x, int y) { return Light(x, y, 256); });
    Tga32("bloblgt2.tga", 256, 256, [](int x, int y) { return Light(x, y, 256); });
    Tga32("flar2.tga", 64, 64, [](int x, int y) { return Light(x, y, 64); });
    Tga32("abel.tga", 320, 240, [](int x, int y) { return Rgb(60 + x / 2, 40 + y / 2, 200); });
    FILE_SetShowDir(g_dir.c_str());
    SYSWIN_SetErrorsQuiet(true);

    GBL_MainView = VIEW_Create(320, 240, 160, 120, 320, nullptr);
    VIEW_Set(GBL_MainView);
    TW3D_Camera* camera = CAMERA_New(318, 200, 160.0f, 120.0f, 10.0f, 10000.0f, 60.0f, 1.0f);
    CAMERA_SetDefault(camera);
    CAMERA_Select(camera);
    TW3D_SetStartupInstances(new TW3D_TriangleClipper(nullptr, nullptr, nullptr, nullptr),
                             DRAWLIST_New(10000, 1000000));
    TW3D_SelectStartupInstances();
    TEXTURE_Init(10);
    bool loaded = orvaleBLOBS_Init() && MIREO_Init() && ECPMC_Init();
    std::filesystem::remove_all(g_dir);
    return loaded;
  }();
  return ok;
}

struct Case {
  std::string name;
  void (*function)(float);
  void (*before)(float);  // run once with the same progress before timing, or null
};

void Run(benchmark::State& state, const Case& c, float x) {
  if (!Start()) {
    state.SkipWithError("the parts could not be loaded");
    return;
  }
  if (c.before) c.before(x);
  for (auto _ : state) {
    c.function(x);
    benchmark::ClobberMemory();
  }
}

template <void (*Type)(float)>
void BlobsLook(float) {
  orvaleBLOBS_Action3(0);
  Type(0);
}
void MireoPlay2(float x) { MIREO_Play2(x); }
void BlobsScene(float x) { orvaleBLOBS_Scene1(x); }

const int kRegistered = [] {
  const Case cases[] = {
      {"orvaleBLOBS_Scene1/type1", orvaleBLOBS_Scene1, BlobsLook<orvaleBLOBS_ActionType1>},
      {"orvaleBLOBS_Scene1/type2", orvaleBLOBS_Scene1, BlobsLook<orvaleBLOBS_ActionType2>},
      {"orvaleBLOBS_Scene1/type3", orvaleBLOBS_Scene1, BlobsLook<orvaleBLOBS_ActionType3>},
      {"orvaleBLOBS_Scene1/type4", orvaleBLOBS_Scene1, BlobsLook<orvaleBLOBS_ActionType4>},
      {"orvaleBLOBS_Scene1/type5", orvaleBLOBS_Scene1, BlobsLook<orvaleBLOBS_ActionType5>},
      {"orvaleBLOBS_Scene1/type6", orvaleBLOBS_Scene1, BlobsLook<orvaleBLOBS_ActionType6>},
      {"orvaleBLOBS_Action1", orvaleBLOBS_Action1, nullptr},
      {"orvaleBLOBS_Layer1", orvaleBLOBS_Layer1, nullptr},
      {"orvaleBLOBS_ActionType1", orvaleBLOBS_ActionType1, nullptr},
      {"orvaleBLOBS_StarBlobs1", orvaleBLOBS_StarBlobs1, BlobsScene},
      {"orvaleBLOBS_StarBlobs2", orvaleBLOBS_StarBlobs2, BlobsScene},
      {"orvaleBLOBS_ScaleLayer1", orvaleBLOBS_ScaleLayer1, nullptr},
      {"MIREO_Play", MIREO_Play, nullptr},
      {"MIREO_Play2", MIREO_Play2, nullptr},
      {"MIREO_Play3", MIREO_Play3, MireoPlay2},
      {"MIREO_Play4", MIREO_Play4, MireoPlay2},
      {"MIREO_Layer1", MIREO_Layer1, nullptr},
      {"ECPMC_Runeando1", ECPMC_Runeando1, ECPMC_Prepare1},
      {"ECPMC_Runeando2", ECPMC_Runeando2, ECPMC_Prepare2},
      {"ECPMC_Runeando4", ECPMC_Runeando4, ECPMC_Prepare4},
      {"ECPMC_Runeando5", ECPMC_Runeando5, ECPMC_Prepare5},
      {"ECPMC_Prepare1", ECPMC_Prepare1, nullptr},
      {"ECPMC_Prepare2", ECPMC_Prepare2, nullptr},
      {"ECPMC_Prepare4", ECPMC_Prepare4, nullptr},
      {"ECPMC_Prepare5", ECPMC_Prepare5, nullptr},
      {"ECPMC_VTo3", ECPMC_VTo3, nullptr},
  };
  for (const Case& c : cases)
    for (float x : {0.1f, 0.5f, 0.9f}) {
      std::string name = c.name + "/x:" + std::to_string(x).substr(0, 3);
      auto* b = benchmark::RegisterBenchmark(name.c_str(),
                                             [c, x](benchmark::State& s) { Run(s, c, x); });
      b->Unit(benchmark::kMicrosecond);
      // Every Prepare rebuilds the noise tables, and the raytracer takes a new 8 KB block for
      // them each time: a bounded count keeps the run's memory small.
      if (c.name.rfind("ECPMC_Prepare", 0) == 0) b->Iterations(500);
    }
  return 0;
}();

}  // namespace
