// The transitions (FADE, HDIST, ADN), SPHERE and GREETZ per frame: every public function at
// three progress values over the 320 x 240 view (time per iteration = time per frame), plus the
// sphere map's grid and draw. The pictures are written into a temporary show folder first.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "files/file.h"
#include "gfx2d/warp.h"
#include "giflib/gif8.h"
#include "image/image.h"
#include "parts/gbl.h"
#include "parts/greetz.h"
#include "parts/sphere.h"
#include "parts/transitions.h"
#include "platform/clock.h"
#include "show_files.h"
#include "video/view.h"

namespace {

// An 8-bit GIF whose palette entry i is (i, 255 - i, i).
void Gif(const std::string& path, int w, int h, const std::function<uint8_t(int, int)>& index) {
  SaveGif8(path, w, h, IndexGrid(w, h, index),
           [](int i) { return (uint32_t)i << 16 | (uint32_t)(255 - i) << 8 | (uint32_t)i; });
}

void Tga(const std::string& path, int w, int h, const std::function<uint32_t(int, int)>& pixel) {
  SaveBytes(path, Tga32Bytes(w, h, PixelGrid(w, h, pixel)));
}

uint8_t Glow(int x, int y) {
  const double d = std::hypot(x - 31.5, y - 31.5) / 32.0;
  return d >= 1 ? 0 : (uint8_t)(255 * (1 - d));
}

// Loads every part once, from pictures of the show's sizes.
bool Ready() {
  static int state = 0;
  if (state) return state > 0;
  char pattern[] = "/tmp/prismar-bench-parts-c-XXXXXX";
  const char* made = mkdtemp(pattern);
  if (!made) return (state = -1) > 0;
  const std::string dir = made, data = dir + "/data/";
  std::filesystem::create_directories(data);
  Gif(data + "PARTRA.GIF", 64, 64, Glow);
  Gif(data + "partr.gif", 64, 64, [](int x, int y) { return (uint8_t)(Glow(x, y) / 2); });
  Tga(data + "prova1.tga", 256, 256, [](int x, int y) { return (uint32_t)(x * 65536 + y * 256 + (x ^ y)); });
  Tga(data + "flar1.tga", 64, 64, [](int x, int y) { return 0x00010101u * Glow(x, y); });
  Gif(data + "wrd1.gif", 256, 256, [](int x, int y) { return (uint8_t)(x ^ y); });
  Gif(data + "new.gif", 320, 240, [](int, int) { return (uint8_t)0; });
  Gif(data + "ruido1.gif", 354, 240, [](int x, int y) { return (uint8_t)((x * 31 + y * 17) & 63); });
  Gif(data + "fontzm01.gif", 416, 64, [](int x, int y) { return (uint8_t)(((x % 16) > 3 && (y % 16) > 3) ? 255 : 0); });
  FILE_SetShowDir(dir.c_str());
  VIEW_Set(VIEW_Create(320, 240, 160, 120, 320, nullptr));
  PLATFORM_UseVirtualClock(50);
  const bool ok = GBL_Init() && WARP_Init() && ADN_Init() && SPHERE_Init() && GREETZ_Init();
  std::filesystem::remove_all(dir);
  if (ok) {
    ADN_Action1(0);
    GREETZ_Action1(0);
  }
  return (state = ok ? 1 : -1) > 0;
}

const float kProgress[3] = {0.1f, 0.5f, 0.9f};

// One frame of a public function per iteration; the virtual clock moves 20 ms per frame.
void RunPart(benchmark::State& state, void (*f)(float)) {
  if (!Ready()) {
    state.SkipWithError("the parts could not be loaded");
    return;
  }
  const float t = kProgress[state.range(0)];
  for (auto _ : state) {
    PLATFORM_AdvanceFrame();
    f(t);
    benchmark::DoNotOptimize(GBL_Bits[GBL_Size / 2]);
  }
  state.SetLabel("t=" + std::to_string(t).substr(0, 3));
}

#define PART(fn) BENCHMARK_CAPTURE(RunPart, fn, fn)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond)

PART(HDIST_Action);
PART(HDISTOUT_Action);
PART(HDISTIOUT_Action);
PART(FADE_ABlanco);
PART(FADE_ANegro);
PART(FADE_AInverso);
PART(FADE_DesdeBlanco);
PART(FADE_DesdeNegro);
PART(FADE_DesdeInverso);
PART(ADN_IN);
PART(ADN_2);
PART(ADN_2F);
PART(ADN_OUT);
PART(ADN_Action1);
PART(FADE_ABlancoAll);
PART(FADE_DesdeBlancoAll);
PART(SPHERE_Scene1);
PART(SPHERE_Layer1);
PART(SPHERE_Layer2);
PART(SPHERE_Layer3);
PART(GREETZ_Play);
PART(GREETZ_Action1);

void SphereMapGrid(benchmark::State& state) {
  float a = 0;
  for (auto _ : state) {
    SPHEREMAP_Grid(a, a + 1.5708106f, a * 2);
    a += 0.01f;
  }
}
BENCHMARK(SphereMapGrid)->Unit(benchmark::kMicrosecond);

void SphereMapDraw(benchmark::State& state) {
  if (!Ready()) {
    state.SkipWithError("the parts could not be loaded");
    return;
  }
  SPHEREMAP_Grid(0.4f, 1.9f, 0.7f);
  const uint32_t* texture = (const uint32_t*)ADN_Prova1()->Bits;
  for (auto _ : state) {
    SPHEREMAP_Draw(GBL_Bits + 20 * 320, texture);
    benchmark::DoNotOptimize(GBL_Bits[GBL_Size / 2]);
  }
}
BENCHMARK(SphereMapDraw)->Unit(benchmark::kMicrosecond);

}  // namespace
