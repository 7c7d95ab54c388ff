#include <gtest/gtest.h>

#include <cfenv>
#include <cstring>
#include <vector>

#include "base/syswin.h"
#include "e3d_helpers.h"
#include "engine3d/raster.h"
#include "engine3d/raster_spans.h"
#include "engine3d/texture.h"

namespace {

constexpr uint32_t kWhite = 0x00FFFFFFu;

struct MmxFlag {  // sets SYSWIN_UseMMX for a scope
  explicit MmxFlag(bool on) : old(SYSWIN_UseMMX.load()) { SYSWIN_UseMMX = on; }
  ~MmxFlag() { SYSWIN_UseMMX = old; }
  uint8_t old;
};

TW3D_FlatTriangle Flat(float x0, float y0, float x1, float y1, float x2, float y2, uint32_t c) {
  return TW3D_FlatTriangle{{x0, y0, x1, y1, x2, y2}, c};
}

TEST(Raster, FortyFivePixelTriangleAndFillRule) {
  for (bool mmx : {false, true}) {
    MmxFlag flag(mmx);
    GuardedView view(16, 16);
    TW3D_FlatTriangle t = Flat(0.5f, 0.5f, 10.5f, 0.5f, 0.5f, 10.5f, kWhite);
    RASTER_Flat(&t);
    for (int y = 0; y < 16; y++)
      for (int x = 0; x < 16; x++) {
        bool in = y >= 1 && y <= 9 && x >= 1 && x <= 10 - y;
        EXPECT_EQ(view.at(x, y), in ? kWhite : 0u) << x << "," << y << " mmx " << mmx;
      }
    EXPECT_EQ(view.Count(kWhite), 45);
    EXPECT_TRUE(view.GuardsIntact());

    // The same vertices in the opposite order run counter-clockwise: nothing.
    view.Clear();
    TW3D_FlatTriangle r = Flat(0.5f, 10.5f, 10.5f, 0.5f, 0.5f, 0.5f, kWhite);
    RASTER_Flat(&r);
    EXPECT_EQ(view.Count(kWhite), 0);
  }
}

TEST(Raster, FlatTopDegenerateAndZeroArea) {
  GuardedView view(16, 16);
  // Flat top: fills from its top row.
  TW3D_FlatTriangle t = Flat(1.0f, 2.0f, 11.0f, 2.0f, 6.0f, 8.0f, kWhite);
  RASTER_Flat(&t);
  EXPECT_EQ(view.at(5, 1), 0u);
  for (int x = 1; x < 11; x++) EXPECT_EQ(view.at(x, 2), kWhite) << x;
  EXPECT_EQ(view.at(11, 2), 0u);

  // All on one row, and collinear vertices: nothing, and no floating-point trap on the way.
  view.Clear();
  int old = fegetexcept();
  feenableexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
  TW3D_FlatTriangle row = Flat(1, 5, 9, 5, 4, 5, kWhite);
  TW3D_FlatTriangle line = Flat(1, 1, 7, 7, 4, 4, kWhite);
  TW3D_TextureTriangle tex = {{1, 1, 7, 7, 4, 4}, {0, 0, 1, 1, 2, 2}, nullptr};
  RASTER_Flat(&row);
  RASTER_Half(&line);
  RASTER_Outline(&line);
  static uint32_t texels[256 * 256];
  TW3D_Texture texture = {8, 8, texels};
  tex.texture = &texture;
  RASTER_Texture(&tex);
  fedisableexcept(FE_ALL_EXCEPT);
  feenableexcept(old);
  EXPECT_EQ(view.Count(0), 256);
}

TEST(Raster, HalfAndOutline) {
  GuardedView view(16, 16);
  TW3D_FlatTriangle t = Flat(0.5f, 0.5f, 10.5f, 0.5f, 0.5f, 10.5f, 0xFFFFFFFFu);
  RASTER_Half(&t);
  uint32_t p = view.at(1, 1);
  EXPECT_EQ(p & 0xFF, 127u);
  EXPECT_EQ((p >> 8) & 0xFF, 127u);
  EXPECT_EQ((p >> 16) & 0xFF, 127u);
  // Unsigned 32-bit: the carry out of the fourth byte is lost.
  view.at(1, 1) = 0xFEFEFEFFu;
  TW3D_FlatTriangle one = Flat(0.5f, 0.5f, 2.5f, 0.5f, 0.5f, 2.5f, 0xFEFEFEFFu);  // pixel (1, 1)
  RASTER_Half(&one);
  EXPECT_EQ(view.at(1, 1), (uint32_t)((0xFEFEFEFFull + 0xFEFEFEFFull) & 0xFFFFFFFFu) >> 1);

  view.Clear();
  RASTER_Outline(&t);
  for (int y = 1; y <= 9; y++) {
    int last = 10 - y;
    for (int x = 0; x < 16; x++) {
      bool on = x == 1 || x == last;
      EXPECT_EQ(view.at(x, y), on ? 0xFFFFFFFFu : 0u) << x << "," << y;
    }
  }
  EXPECT_EQ(view.Count(0xFFFFFFFFu), 8 * 2 + 1);
}

class TexturedTest : public ::testing::Test {
 protected:
  void SetUp() override { TEXTURE_Init(10); }
  void TearDown() override { TEXTURE_Free(); }
  // A texture whose texel (row, column) is 0x00RRCC00 | tag.
  TW3D_Texture* Make(uint32_t w, uint32_t h, uint32_t tag = 0) {
    std::vector<uint32_t> px(w * h);
    for (uint32_t r = 0; r < h; r++)
      for (uint32_t c = 0; c < w; c++) px[r * w + c] = (r << 16) | (c << 8) | tag;
    return TEXTURE_Alloc(w, h, px.data());
  }
};

TEST_F(TexturedTest, TextureWrapsAt64) {
  TW3D_Texture* tex = Make(64, 64);
  ASSERT_NE(tex, nullptr);
  GuardedView view(104, 104);
  // u = y - 7.5 and v = x - 7.5 at every pixel (mid-texel, so the truncated 16.16 steps do
  // not matter): rows and columns -8 .. 91 wrap at 64.
  TW3D_TextureTriangle t = {{0, 0, 100, 0, 0, 100}, {-7.5f, -7.5f, -7.5f, 92.5f, 92.5f, -7.5f}, tex};
  RASTER_Texture(&t);
  int drawn = 0;
  for (int y = 0; y < 100; y++)
    for (int x = 0; x < 100 - y; x++) {
      uint32_t want = ((uint32_t)((y - 8) & 63) << 16) | ((uint32_t)((x - 8) & 63) << 8);
      ASSERT_EQ(view.at(x, y), want) << x << "," << y;
      drawn++;
    }
  EXPECT_GT(drawn, 4000);
  EXPECT_EQ(view.at(7, 7), (63u << 16) | (63u << 8));  // coordinate -1 reads the last row/column
  EXPECT_TRUE(view.GuardsIntact());
}

TEST_F(TexturedTest, TextureAddPlainAndMmx) {
  TW3D_Texture* tex = TEXTURE_Alloc(2, 2, std::vector<uint32_t>(4, 0xF0F08010u).data());
  ASSERT_NE(tex, nullptr);
  const uint32_t colour = 0x20204080u;  // red 32, green 64, blue 128, fourth byte 0x20
  for (bool mmx : {false, true}) {
    MmxFlag flag(mmx);
    GuardedView view(8, 8);
    TW3D_TextureAddTriangle t = {{0, 0, 6, 0, 0, 6}, {0, 0, 0, 1, 1, 0}, colour, tex};
    RASTER_TextureAdd(&t);
    uint32_t p = view.at(1, 1);
    EXPECT_EQ(p & 0x00FFFFFFu, 0x00FFC090u) << "mmx " << mmx;  // 255, 192, 144
    // The fourth byte: the colour's in the plain form, saturated in the MMX form.
    EXPECT_EQ(p >> 24, mmx ? 0xFFu : 0x20u);
  }
}

// A constant coordinate of 2.99999618 texels (196607.75 in 16.16): the rounding forms read
// column 3, the truncating plain adders column 2.
TEST_F(TexturedTest, StartValueRounding) {
  TW3D_Texture* a = Make(8, 8);
  TW3D_Texture* b = Make(256, 256);
  ASSERT_TRUE(a && b);
  const float v = 196607.75f / 65536.0f;
  auto column = [](uint32_t p) { return (p >> 8) & 0xFF; };
  for (bool mmx : {false, true}) {
    MmxFlag flag(mmx);
    GuardedView view(8, 8);
    TW3D_TextureTriangle t = {{0, 0, 6, 0, 0, 6}, {0, v, 0, v, 0, v}, a};
    RASTER_Texture(&t);
    EXPECT_EQ(column(view.at(1, 1)), 3u);
    TW3D_TextureAddTriangle ta = {{0, 0, 6, 0, 0, 6}, {0, v, 0, v, 0, v}, 0, a};
    RASTER_TextureAdd(&ta);
    EXPECT_EQ(column(view.at(1, 1)), mmx ? 3u : 2u);
    TW3D_TwoTexturesTriangle tt = {{0, 0, 6, 0, 0, 6}, {0, v, 0, 0, 0, v, 0, 0, 0, v, 0, 0}, b, b};
    RASTER_TwoTextures(&tt);
    // A at (0, v) plus B at (0, 0), which is 0: the column byte is A's.
    EXPECT_EQ(column(view.at(1, 1)), mmx ? 3u : 2u);
  }
}

TEST_F(TexturedTest, TwoTexturesWrapOfB) {
  TW3D_Texture* a = Make(64, 64, 0);
  TW3D_Texture* b = Make(256, 256, 0);
  ASSERT_TRUE(a && b);
  // A at (0, 0) is 0, B at (100, 100): the MMX form wraps B at 256, the plain one with A's
  // mask, so it reads (36, 36).
  const float s = 100.25f;
  TW3D_TwoTexturesTriangle t = {{0, 0, 6, 0, 0, 6},
                                {0.25f, 0.25f, s, s, 0.25f, 0.25f, s, s, 0.25f, 0.25f, s, s},
                                a, b};
  for (bool mmx : {false, true}) {
    MmxFlag flag(mmx);
    GuardedView view(8, 8);
    RASTER_TwoTextures(&t);
    uint32_t want = mmx ? (100u << 16 | 100u << 8) : (36u << 16 | 36u << 8);
    EXPECT_EQ(view.at(1, 1), want) << "mmx " << mmx;
  }
  // With A of 256 x 256 too, both forms read B at (100, 100).
  TW3D_Texture* a256 = Make(256, 256, 0x11);
  t.textureA = a256;
  for (bool mmx : {false, true}) {
    MmxFlag flag(mmx);
    GuardedView view(8, 8);
    RASTER_TwoTextures(&t);
    EXPECT_EQ(view.at(1, 1) & 0x00FFFFFFu, (100u << 16 | 100u << 8 | 0x11u)) << "mmx " << mmx;
  }
}

// The kernels: plain and MMX forms of the flat filler agree, and the adders agree on blue,
// green and red when their start values are the same.
TEST(RasterSpans, PlainAndMmxKernelsAgree) {
  static uint32_t texA[256 * 256], texB[256 * 256];
  uint32_t seed = 12345;
  auto next = [&seed]() { return seed = seed * 1664525u + 1013904223u; };
  for (auto& t : texA) t = next();
  for (auto& t : texB) t = next();
  for (int len = 0; len < 40; len++) {
    std::vector<uint32_t> p(len + 2, 7), m(len + 2, 7);
    RASTER_SpanFlatPlain(p.data() + 1, len, 0x123456);
    RASTER_SpanFlatMmx(m.data() + 1, len, 0x123456);
    EXPECT_EQ(p, m) << len;
    TW3D_SpanCoords c = {next(), next(), next(), next(), next(), next(), next(), next()};
    const uint32_t colour = next();
    RASTER_SpanTextureAddPlain(p.data() + 1, len, c, texA, 0xFFFF, colour);
    RASTER_SpanTextureAddMmx(m.data() + 1, len, c, texA, 0xFFFF, colour);
    for (int i = 1; i <= len; i++) EXPECT_EQ(p[i] & 0xFFFFFF, m[i] & 0xFFFFFF);
    EXPECT_EQ(p[0], 7u);
    EXPECT_EQ(m[len + 1], 7u);
    RASTER_SpanTwoTexturesPlain(p.data() + 1, len, c, texA, 0x3F3F, texB, 0xFFFF);
    RASTER_SpanTwoTexturesMmx(m.data() + 1, len, c, texA, 0x3F3F, texB, 0xFFFF);
    for (int i = 1; i <= len; i++) EXPECT_EQ(p[i] & 0xFFFFFF, m[i] & 0xFFFFFF);
  }
}

}  // namespace
