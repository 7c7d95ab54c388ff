// ROTOALPHA, BRUJA, ESTEL, ELITE, Cristall and CELULA per frame: every public function at three
// progress values over the 320 x 240 view (time per iteration = time per frame), the alpha blend
// in its two forms side by side, and CELULA's cell drawing alone.
//
// The pictures come from the generated show when PRISMAR_BENCH_SHOW names its folder (the one
// holding orvale.tdf), otherwise they are written into a temporary show folder first.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "base/syswin.h"
#include "files/concat.h"
#include "files/file.h"
#include "gfx2d/warp.h"
#include "giflib/gif8.h"
#include "parts/bruja.h"
#include "parts/celula.h"
#include "parts/creedz.h"
#include "parts/cristall.h"
#include "parts/elite.h"
#include "parts/estel.h"
#include "parts/gbl.h"
#include "parts/rotoalpha.h"
#include "parts/transitions.h"
#include "parts/videos.h"
#include "platform/clock.h"
#include "show_files.h"
#include "video/view.h"

namespace {

// An 8-bit GIF with a grey palette (index i is grey i).
void Gif(const std::string& path, int w, int h, const std::function<uint8_t(int, int)>& index) {
  SaveGif8(path, w, h, IndexGrid(w, h, index));
}

void Tga(const std::string& path, int w, int h, const std::function<uint32_t(int, int)>& pixel) {
  SaveBytes(path, Tga32Bytes(w, h, PixelGrid(w, h, pixel)));
}

uint8_t Glow(int x, int y) {
  const double d = std::hypot(x - 31.5, y - 31.5) / 32.0;
  return d >= 1 ? 0 : (uint8_t)(255 * (1 - d));
}

uint8_t Hash(int x, int y) {
  uint32_t h = (uint32_t)x * 73856093u ^ (uint32_t)y * 19349663u;
  h ^= h >> 13;
  return (uint8_t)(h * 0x5bd1e995u >> 24);
}

// The pictures of every part measured here (and of the parts they read from), at the show's sizes.
void WriteShow(const std::string& d) {
  std::filesystem::create_directories(d);
  auto plane = [](int x, int y) { return (uint8_t)((x / 24 + y / 24) % 2 ? 200 : 20); };
  Gif(d + "/ruido1.gif", 400, 240, Hash);
  Gif(d + "/fontzm01.gif", 416, 64, [](int x, int y) { return (uint8_t)((x ^ y) & 8 ? 255 : 0); });
  Gif(d + "/partra.gif", 64, 64, Glow);
  Gif(d + "/partr.gif", 64, 64, Glow);
  Gif(d + "/part.gif", 64, 64, Glow);
  Tga(d + "/prova1.tga", 256, 256, [](int x, int y) { return (uint32_t)(x << 16 | y << 8 | (x ^ y)); });
  Tga(d + "/fons1.tga", 256, 256, [](int x, int y) { return (uint32_t)(Hash(x, y) << 8 | x); });
  Tga(d + "/fons2.tga", 256, 256, [](int x, int y) { return (uint32_t)((x ^ y) << 16 | y); });
  Gif(d + "/alpha1.gif", 320, 240, [](int x, int y) { return (uint8_t)(x * 255 / 319 ^ y); });
  for (const char* s : {"flare.tga", "sol1.tga", "sol2.tga", "flar2.tga"})
    Tga(d + "/" + s, 64, 64, [](int x, int y) { return 0x00010101u * Glow(x, y); });
  Tga(d + "/bruja.tga", 320, 240, [](int x, int y) { return 0x00010101u * Hash(x, y); });
  Gif(d + "/txt1.gif", 320, 240, plane);
  Gif(d + "/elite1.gif", 320, 240, plane);
  Gif(d + "/elite2.gif", 320, 240, Hash);
  Gif(d + "/tesfin.gif", 320, 240, plane);
  Gif(d + "/tesfin1.gif", 320, 240, Hash);
  Gif(d + "/roto1.gif", 320, 240, [](int x, int y) { return (uint8_t)(Hash(x, y) & 3); });
  Gif(d + "/wrd1.gif", 256, 256, Hash);
  Gif(d + "/new.gif", 320, 240, Hash);
  for (const char* s : {"fex.gif", "jorvane.gif", "brectal.gif", "mireo.gif", "tobar.gif",
                        "quintar.gif", "tessarin.gif", "prismar.gif"})
    Gif(d + "/" + s, 320, 240, plane);
  for (const char* s : {"fexTrack.gif", "jorvcode.gif", "tobacode.gif", "breccode.gif",
                        "mireocod.gif", "quinface.gif", "matrix1.gif", "matrix2.gif",
                        "matrix3.gif"})
    Gif(d + "/" + s, 256, 256, plane);
  for (const char* s : {"chip1.gif", "chip1Txt.gif", "chip2.gif", "chip3.gif", "chip4.gif",
                        "chip5.gif", "chip6.gif", "chip7.gif"})
    Gif(d + "/" + s, 320, 240, plane);
}

// Loads every part once.
bool Ready() {
  static int state = 0;
  if (state) return state > 0;
  state = -1;
  static View* view = VIEW_Create(320, 240, 160, 120, 320, nullptr);
  if (!view) return false;
  VIEW_Set(view);
  std::string written;  // the temporary folder, removed once everything is loaded
  if (const char* show = getenv("PRISMAR_BENCH_SHOW")) {
    FILE_SetShowDir(show);
    CONCAT_Init("orvale.tdf", true);
  } else {
    char tmpl[] = "/tmp/prismar-bench-parts-b-XXXXXX";
    const char* dir = mkdtemp(tmpl);
    if (!dir) return false;
    written = dir;
    WriteShow(written + "/data");
    FILE_SetShowDir(dir);
  }
  const bool loaded = GBL_Init() && WARP_Init() && ADN_Init() && ROTOALPHA_Init() &&
                      ELITE_Init() && CREEDZ_Init() && CELULA_Init() && CELULA_InitChips() &&
                      BRUJA_Init() && CRISTALL_Init() && ESTEL_Init();
  if (!written.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(written, ec);
  }
  if (!loaded) return false;
  // The walk timers run on every call: a virtual clock 20 ms on per iteration.
  PLATFORM_UseVirtualClock(50);
  state = 1;
  return true;
}

void FillView() {
  std::mt19937 rng(3);
  for (int32_t i = 0; i < GBL_Size; i++) GBL_Bits[i] = rng() & 0x00FFFFFF;
}

// One public function at one progress value; `before` runs once (an action choosing a picture).
void RunPart(benchmark::State& state, void (*fn)(float), void (*before)(float)) {
  if (!Ready()) {
    state.SkipWithError("the parts could not be loaded");
    return;
  }
  FillView();
  if (before) before(0);
  const float t = (float)state.range(0) / 100.0f;
  int64_t micros = 1000000;
  for (auto _ : state) {
    PLATFORM_SetVirtualMicros(micros += 20000);
    fn(t);
    benchmark::DoNotOptimize(GBL_Bits[0]);
  }
}

void CristallNewFrame(float) { VIDEOS_NewFrame = 1; }

#define PART(fn, before)                                                              \
  void BM_##fn(benchmark::State& state) { RunPart(state, fn, before); }               \
  BENCHMARK(BM_##fn)->Arg(10)->Arg(50)->Arg(90)->Unit(benchmark::kMicrosecond)

PART(ROTOALPHA_Scene1, nullptr);
PART(ROTOALPHA_Flares1, nullptr);
PART(ROTOALPHA_Flares2, nullptr);
PART(ROTOALPHA_Flares3, nullptr);
PART(ROTOALPHA_Layer1, nullptr);
PART(ROTOALPHA_Layer2, nullptr);
PART(ROTOALPHA_Sols, nullptr);
PART(ROTOALPHA_SolsGrow, nullptr);
PART(BRUJA_IN, nullptr);
PART(BRUJA_PS, nullptr);
PART(BRUJA_Action1, nullptr);
PART(BRUJA_Layer1, nullptr);
PART(BRUJA_Layer2, nullptr);
PART(ESTEL_Scene, nullptr);
PART(ESTEL_Scene1, nullptr);
PART(ESTEL_Scene2, nullptr);
PART(ESTEL_SceneRGB, nullptr);
PART(ESTEL_Scene1RGB, nullptr);
PART(ESTEL_Logo, nullptr);
PART(ELITE_Scene1, nullptr);
PART(ELITE_Scene2, nullptr);
PART(ELITE_Scene3, nullptr);
PART(Cristall_Scene1, CristallNewFrame);
PART(CELULA_Play, CELULA_ActionFex);
PART(CELULA_PlayMtx, CELULA_ActionTessarin);
PART(CELULA_PlayQuin, CELULA_ActionQuintaris);
PART(CELULA_RTZI, CELULA_RTZI_Action1);

// The actions, which capture the view or rebuild the glow sprite.
void BM_CELULA_ActionFex(benchmark::State& state) { RunPart(state, CELULA_ActionFex, nullptr); }
BENCHMARK(BM_CELULA_ActionFex)->Arg(0)->Unit(benchmark::kMicrosecond);
void BM_CELULA_RTZI_Action1(benchmark::State& state) {
  RunPart(state, CELULA_RTZI_Action1, nullptr);
}
BENCHMARK(BM_CELULA_RTZI_Action1)->Arg(0)->Unit(benchmark::kMicrosecond);

// BRUJA_IN's two library steps apart: the pull table is refilled every frame (a square root and
// two divisions per pixel), then applied.
void BM_BRUJA_IN_MakePull(benchmark::State& state) {
  if (!Ready()) {
    state.SkipWithError("the parts could not be loaded");
    return;
  }
  for (auto _ : state) WARP_MakePull(160, 100, 50);
}
BENCHMARK(BM_BRUJA_IN_MakePull)->Unit(benchmark::kMicrosecond);
void BM_BRUJA_IN_PullAverage(benchmark::State& state) {
  if (!Ready()) {
    state.SkipWithError("the parts could not be loaded");
    return;
  }
  FillView();
  WARP_MakePull(160, 100, 50);
  for (auto _ : state) WARP_PullAverage(GBL_Bits, 160, 100, 0);
}
BENCHMARK(BM_BRUJA_IN_PullAverage)->Unit(benchmark::kMicrosecond);

// The nine cells alone (the largest share of the CELULA sequences).
void BM_CELULA_DrawCells(benchmark::State& state) {
  if (!Ready()) {
    state.SkipWithError("the parts could not be loaded");
    return;
  }
  std::vector<uint32_t> buffer(320 * 240);
  for (auto _ : state) {
    CELULA_DrawCells(buffer.data());
    benchmark::DoNotOptimize(buffer[6000]);
  }
}
BENCHMARK(BM_CELULA_DrawCells)->Unit(benchmark::kMicrosecond);

// The alpha blend over a whole view, MMX form against the plain form.
void RunBlend(benchmark::State& state, void (*blend)(TAlphaBlender*)) {
  std::mt19937 rng(9);
  std::vector<uint32_t> a(76800), b(76800), out(76800);
  std::vector<uint8_t> alpha(76800);
  for (int i = 0; i < 76800; i++) a[i] = rng(), b[i] = rng(), alpha[i] = (uint8_t)rng();
  TAlphaBlender blender{76800, a.data(), b.data(), out.data(), alpha.data()};
  for (auto _ : state) {
    blend(&blender);
    benchmark::DoNotOptimize(out[0]);
  }
  state.SetItemsProcessed(state.iterations() * 76800);
}
void BM_ALPHA_BlendMmx(benchmark::State& state) { RunBlend(state, ALPHA_BlendMmx); }
void BM_ALPHA_BlendPlain(benchmark::State& state) { RunBlend(state, ALPHA_BlendPlain); }
BENCHMARK(BM_ALPHA_BlendMmx)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ALPHA_BlendPlain)->Unit(benchmark::kMicrosecond);

}  // namespace
