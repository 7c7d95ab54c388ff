/*
 * Prepares what the part tests run on: small pictures computed from pixel formulas and saved in a
 * temporary show directory, and an engine started once per process. A suite calls StartEngine,
 * makes a ShowDir and fills it with WritePartPictures before its part loads them. Later
 * StartEngine calls only select the shared objects again, and two helpers measure the heap and
 * save frames.
 */
#include "fixtures.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's own count of the bytes its allocator has handed out.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <cmath>

#include "engine3d/engine3d.h"
#include "export/png.h"
#include "video/view.h"

ShowDir::ShowDir() : TempShowDir("prismar-parts-d-") { EXPECT_TRUE(Made()); }

void ShowDir::Tga32(const std::string& name, int w, int h,
                    const std::function<uint32_t(int, int)>& f) {
  ASSERT_TRUE(Save("data/" + name, Tga32Bytes(w, h, PixelGrid(w, h, f), 8))) << name;
}

namespace {

uint32_t Rgb(int r, int g, int b) {
  auto c = [](int v) { return (uint32_t)(v < 0 ? 0 : v > 255 ? 255 : v); };
  return 0xFF000000u | (c(r) << 16) | (c(g) << 8) | c(b);
}

// A light map: bright in the middle, dark at the rim.
uint32_t Light(int x, int y, int size, int r, int g, int b) {
  // Distances are in half-sizes, so k falls from 1 at the centre to 0 at the middle of an edge:
  // for size 64, (32, 32) gets the full colour and (0, 32) black. Beyond that k would be negative
  // and is held at 0.
  double dx = (x - size / 2.0) / (size / 2.0), dy = (y - size / 2.0) / (size / 2.0);
  double k = 1.0 - std::sqrt(dx * dx + dy * dy);
  if (k < 0) k = 0;
  return Rgb((int)(r * k), (int)(g * k), (int)(b * k));
}

}  // namespace

void WritePartPictures(ShowDir& dir) {
  dir.Tga32("blob2.tga", 128, 128, [](int x, int y) {
    return ((x / 16 + y / 16) & 1) ? Rgb(200, 90, 30) : Rgb(40, 160, 90);
  });
  dir.Tga32("blob4.tga", 128, 128, [](int x, int y) { return Rgb(2 * x, 2 * y, 120); });
  dir.Tga32("text5.tga", 128, 128,
            [](int x, int y) { return ((x ^ y) & 32) ? Rgb(220, 200, 60) : Rgb(60, 40, 140); });
  dir.Tga32("bloblgt1.tga", 256, 256, [](int x, int y) { return Light(x, y, 256, 255, 255, 255); });
  dir.Tga32("bloblgt2.tga", 256, 256, [](int x, int y) { return Light(x, y, 256, 120, 200, 255); });
  dir.Tga32("flar2.tga", 64, 64, [](int x, int y) { return Light(x, y, 64, 255, 220, 160); });
  // The MIREO_Play2 test computes its expected background from this same formula, blue 200
  // included, so the two must change together.
  dir.Tga32("abel.tga", 320, 240, [](int x, int y) { return Rgb(60 + x / 2, 40 + y / 2, 200); });
}

void StartEngine() {
  static bool started = false;
  // Only the creation is guarded. The selections below run on every call, because a test may have
  // left something else current.
  if (!started) {
    started = true;
    GBL_MainView = VIEW_Create(320, 240, 160, 120, 320, nullptr);
    TEXTURE_Init(10);
    auto* clipper = new TW3D_TriangleClipper(nullptr, nullptr, nullptr, nullptr);
    TW3D_DrawList* list = DRAWLIST_New(10000, 1000000);
    TW3D_SetStartupInstances(clipper, list);
    TW3D_Camera* camera = CAMERA_New(318, 200, 160.0f, 120.0f, 10.0f, 10000.0f, 60.0f, 1.0f);
    CAMERA_SetDefault(camera);
  }
  VIEW_Set(GBL_MainView);
  TW3D_SelectStartupInstances();
  CAMERA_SelectDefault();
}

int64_t HeapBytes() {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer's allocator stands in for the C library's, whose counters then stay at 0.
  return (int64_t)__sanitizer_get_current_allocated_bytes();
#else
  struct mallinfo2 m = mallinfo2();
  // Large blocks that malloc maps separately are counted in hblkhd and not in uordblks, hence the
  // sum.
  return (int64_t)m.uordblks + (int64_t)m.hblkhd;
#endif
}

void MaybeSavePng(const std::string& name) {
  const char* dir = getenv("PARTS_D_PNG_DIR");
  if (!dir || !*dir) return;
  std::string path = std::string(dir) + "/" + name + ".png";
  EXPORT_WritePngBgrx(path.c_str(), GBL_Bits, 320, 240, 320);
}
