/*
 * Turns pictures computed in a test into files in the show's data folder; the function forms build
 * a full grid and pass it to the vector forms.
 */
#include "fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

#include "giflib/gif8.h"

ShowDir::ShowDir() : TempShowDir("prismar-parts-b-") { EXPECT_TRUE(Made()); }

void ShowDir::Gif8(const std::string& name, int w, int h, const std::vector<uint8_t>& indices) {
  // A failed ASSERT returns from this helper only, so the calling test goes on without the file.
  ASSERT_EQ(indices.size(), (size_t)w * h);
  ASSERT_EQ(SaveGif8(Dir() + "/data/" + name, w, h, indices), "");
}

void ShowDir::Gif8(const std::string& name, int w, int h,
                   const std::function<uint8_t(int, int)>& f) {
  Gif8(name, w, h, IndexGrid(w, h, f));
}

void ShowDir::Tga32(const std::string& name, int w, int h, const std::vector<uint32_t>& pixels) {
  ASSERT_EQ(pixels.size(), (size_t)w * h);
  ASSERT_TRUE(Save("data/" + name, Tga32Bytes(w, h, pixels))) << name;
}

void ShowDir::Tga32(const std::string& name, int w, int h,
                    const std::function<uint32_t(int, int)>& f) {
  Tga32(name, w, h, PixelGrid(w, h, f));
}

uint32_t SpriteTexel(int x, int y, uint32_t colour) {
  const double d = std::hypot(x - 31.5, y - 31.5) / 32.0;
  // At pixel (31, 31) d is about 0.022, so a channel of 0x80 becomes 125; from distance 32
  // outwards k is 0.
  const double k = d >= 1 ? 0 : 1 - d;
  uint32_t r = 0;
  for (int shift = 0; shift < 24; shift += 8)
    r |= (uint32_t)(((colour >> shift) & 0xFF) * k) << shift;
  return r;
}
