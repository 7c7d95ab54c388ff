/*
 * Supplies the pictures, clock settings and colour counts the tests share. Pixels come from
 * functions of x and y, so repeated runs write the same pictures. WriteAll writes the full set
 * again on each call, which puts back a picture that a test removed or replaced.
 */
#include "fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "giflib/gif8.h"
#include "platform/clock.h"

namespace {

// A round glow, brightest in the middle, as the sprites of the show look.
uint8_t Glow(int x, int y) {
  const double d = std::hypot(x - 31.5, y - 31.5) / 32.0;
  // In the corners d is about 1.39, so 1 - d is negative and must not reach the unsigned cast.
  return d >= 1 ? 0 : (uint8_t)(255 * (1 - d));
}

}  // namespace

TempShow::TempShow() : TempShowDir("prismar-parts-c-") { EXPECT_TRUE(Made()); }

void TempShow::Gif(const std::string& name, int w, int h,
                   const std::function<uint8_t(int, int)>& index) {
  ASSERT_EQ(SaveGif8(Dir() + "/data/" + name, w, h, IndexGrid(w, h, index)), "");
}

void TempShow::Tga(const std::string& name, int w, int h,
                   const std::function<uint32_t(int, int)>& pixel) {
  ASSERT_TRUE(Save("data/" + name, Tga32Bytes(w, h, PixelGrid(w, h, pixel)))) << name;
}

void TempShow::WriteAll() {
  Gif("PARTRA.GIF", 64, 64, Glow);
  Gif("partr.gif", 64, 64, [](int x, int y) { return (uint8_t)(Glow(x, y) / 2); });
  Tga("prova1.tga", 256, 256, TextureTexel);
  Tga("flar1.tga", 64, 64, [](int x, int y) { return 0x00010101u * Glow(x, y); });
  // Setting bit 0 keeps index 0 out, even on the diagonal where x ^ y is 0.
  Gif("wrd1.gif", 256, 256, [](int x, int y) { return (uint8_t)((x ^ y) | 1); });
  Gif("new.gif", 320, 240, [](int, int) { return (uint8_t)0; });
  Gif("ruido1.gif", 354, 240, [](int, int) { return (uint8_t)0; });
  Gif("fontzm01.gif", 416, 64, [](int, int) { return (uint8_t)255; });
}

void SetTicks(uint32_t ms) {
  if (!PLATFORM_VirtualClock()) PLATFORM_UseVirtualClock(50);
  // Widening comes first because a 32-bit product would wrap from 4294968 ms on.
  PLATFORM_SetVirtualMicros((int64_t)ms * 1000);
}

int Colours(const std::vector<uint32_t>& frame, int y0, int y1) {
  std::set<uint32_t> seen;
  // Row y1 is included: 20 to 219 covers 200 rows.
  for (int y = y0; y <= y1; y++)
    for (int x = 0; x < 320; x++) seen.insert(frame[(size_t)y * 320 + x] & 0xFFFFFFu);
  return (int)seen.size();
}

uint32_t TextureTexel(int x, int y) {
  // The low byte wraps: at (255, 255) the sum 5100 gives 236.
  return ((uint32_t)x << 16) | ((uint32_t)y << 8) | (uint32_t)((x * 7 + y * 13) & 255);
}
