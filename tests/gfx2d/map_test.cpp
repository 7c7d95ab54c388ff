// Texture mappers, blits, scaled sprites and light rays: placement, clipping and staying inside
// every buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

#include "gfx2d/gfx.h"
#include "gfx2d/gfx_simd.h"
#include "guarded.h"
#include "image/image.h"

namespace {

const int kW = 320, kH = 240;

// A texture whose texel says where it is: low byte the column, next byte the row.
void PositionTexture(Guarded<uint32_t>& tex) {
  for (int v = 0; v < 256; v++)
    for (int u = 0; u < 256; u++) tex[v * 256 + u] = (uint32_t)(v << 8 | u);
}

TEST(Gfx2dRotoZoom, UnscaledUnrotatedShowsTheTextureFromItsCentreOffset) {
  Guarded<uint32_t> tex(65536);
  PositionTexture(tex);
  Guarded<uint32_t> dst(kW * kH);
  dst.Fill(0xDEADBEEFu);
  GFX_RotoZoom32(dst.data(), tex.data(), 0.0f, 1.0f, 30.0f, -10.0f);
  // Destination (x, y) of the area shows texel (128 - cx + x, 128 - cy + y), wrapping.
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < kW; x++) {
      const uint32_t u = (98 + x) & 255, v = (138 + y + (98 + x) / 256) & 255;
      ASSERT_EQ(dst[(20 + y) * kW + x], v << 8 | u) << x << "," << y;
    }
  for (int i = 0; i < 20 * kW; i++) ASSERT_EQ(dst[i], 0xDEADBEEFu);
  for (int i = 220 * kW; i < kH * kW; i++) ASSERT_EQ(dst[i], 0xDEADBEEFu);
  EXPECT_TRUE(dst.GuardsIntact());
}

TEST(Gfx2dRotoZoom, EightBitFormsAtAQuarterTurnAndHalfZoom) {
  Guarded<uint8_t> tex(65536);
  for (int i = 0; i < 65536; i++) tex[i] = (uint8_t)(i * 7 + (i >> 8) * 3);
  Guarded<uint8_t> nearest(kW * kH), smooth(kW * kH);
  const float a = 1.5707964f, z = 0.5f, cx = 17.0f, cy = 5.0f;
  GFX_RotoZoom8(nearest.data(), tex.data(), a, z, cx, cy);
  GFX_RotoZoom8Smooth(smooth.data(), tex.data(), a, z, cx, cy);
  // The fixed-point walk as the mapper's contract states it.
  const double C = std::cos((double)a), S = std::sin((double)a);
  const int32_t U0 = (int32_t)std::floor((128 - (C * cx - S * cy) * z) * 65536);
  const int32_t V0 = (int32_t)std::floor((128 - (S * cx + C * cy) * z) * 65536);
  const int32_t dU = (int32_t)std::floor(C * z * 65536), dV = (int32_t)std::floor(S * z * 65536);
  for (int y = 0; y < 200; y += 7)
    for (int x = 0; x < kW; x += 3) {
      const int32_t u = (int32_t)((uint32_t)U0 + (uint32_t)x * dU - (uint32_t)y * dV);
      const int32_t v = (int32_t)((uint32_t)V0 + (uint32_t)x * dV + (uint32_t)y * dU);
      const int idx = (((v >> 16) * 256 + (u >> 16)) % 65536 + 65536) % 65536;
      ASSERT_EQ(nearest[(20 + y) * kW + x], tex[idx]);
      const int fu = u & 0xFFFF, fv = v & 0xFFFF;
      const int t00 = tex[idx] >> 1, t10 = tex[(idx + 1) % 65536] >> 1;
      const int t01 = tex[(idx + 256) % 65536] >> 1, t11 = tex[(idx + 257) % 65536] >> 1;
      const int top = t00 + ((t10 - t00) * fu >> 16), bottom = t01 + ((t11 - t01) * fu >> 16);
      ASSERT_EQ(smooth[(20 + y) * kW + x], 2 * (top + ((bottom - top) * fv >> 16)));
    }
  for (int i = 0; i < kW * kH; i++) ASSERT_EQ(smooth[i] % 2, 0);
  EXPECT_TRUE(nearest.GuardsIntact() && smooth.GuardsIntact() && tex.GuardsIntact());
}

TEST(Gfx2dRotoZoom, SmoothNeighboursWrapAtTheTextureEnd) {
  // Sampling the last texel with half fractions reads its neighbours at indices 0 (+1), 255
  // (+256) and 256 (+257) modulo 65536 instead of past the end.
  Guarded<uint8_t> tex(65536);
  tex[65535] = 200;
  tex[0] = 40;
  tex[255] = 80;
  tex[256] = 120;
  Guarded<uint8_t> dst(kW * kH);
  // Centre offset so that destination (0, 0) samples u = v = 255.5.
  GFX_RotoZoom8Smooth(dst.data(), tex.data(), 0.0f, 1.0f, -127.5f, -127.5f);
  // Halved: 100, 20, 40, 60. top = 100 + (-80 / 2) = 60, bottom = 40 + 20 / 2 = 50,
  // 60 + (-10 / 2) = 55, stored twice.
  EXPECT_EQ(dst[20 * kW], 110);
  EXPECT_TRUE(tex.GuardsIntact() && dst.GuardsIntact());
}

TEST(Gfx2dBlit, EightBitBlitScrollsThroughAWidePicture) {
  View* v = MakeCurrentView(8, 4);
  Guarded<uint8_t> bits(12 * 3);
  for (int i = 0; i < 36; i++) bits[i] = (uint8_t)(i + 1);
  TImage img{12, 3, 8, 12, nullptr, bits.data()};
  struct Case {
    int sx, y;
  } cases[] = {{0, 0}, {6, 1}, {11, 3}, {2, -2}, {12, 0}, {-1, 0}, {3, 4}};
  for (const Case& c : cases) {
    Guarded<uint8_t> dst(8 * 4);
    GFX_Blit8(dst.data(), &img, c.sx, c.y);
    for (int y = 0; y < 4; y++)
      for (int x = 0; x < 8; x++) {
        const int iy = y - c.y, ix = c.sx + x;
        const bool inside = c.sx >= 0 && c.sx < 12 && ix < 12 && iy >= 0 && iy < 3;
        ASSERT_EQ(dst[y * 8 + x], inside ? bits[iy * 12 + ix] : 0) << c.sx << "," << c.y;
      }
    EXPECT_TRUE(dst.GuardsIntact() && bits.GuardsIntact());
  }
  VIEW_Free(v);
}

TEST(Gfx2dBlit, ThirtyTwoBitBlitStartsAtImageRowSyAndNeverReadsPastTheImage) {
  View* v = MakeCurrentView(4, 6);
  Guarded<uint32_t> bits(5 * 4);
  for (int i = 0; i < 20; i++) bits[i] = 0x01000000u * (i + 1);
  TImage img{5, 4, 32, 20, nullptr, (uint8_t*)bits.data()};
  Guarded<uint32_t> dst(4 * 6);
  GFX_Blit32(dst.data(), &img, 1, 1, 2);  // image rows 2 and 3 only: the image ends there
  for (int y = 0; y < 6; y++)
    for (int x = 0; x < 4; x++) {
      const int iy = 2 + y - 1;
      const bool inside = y >= 1 && iy < 4;
      ASSERT_EQ(dst[y * 4 + x], inside ? bits[iy * 5 + 1 + x] : 0u) << x << "," << y;
    }
  EXPECT_TRUE(dst.GuardsIntact() && bits.GuardsIntact());
  GFX_Blit32(dst.data(), nullptr, 0, 0, 0);
  TImage empty{5, 4, 32, 20, nullptr, nullptr};
  GFX_Blit32(dst.data(), &empty, 0, 0, 0);
  VIEW_Free(v);
}

TEST(Gfx2dSprite, SpriteAdd8IsDrawnOnlyWhollyInside) {
  Guarded<uint8_t> sprite(64 * 64);
  sprite.Fill(10);
  struct Case {
    int cx, cy, size;
    bool drawn;
  } cases[] = {
      {160, 120, 20, true},
      {310, 120, 20, false},  // corner 300: 300 + 20 = 320 touches the last column
      {309, 120, 20, true},   // 299 + 20 = 319
      {10, 120, 20, true},    // corner 0
      {9, 120, 20, false},    // corner -1
      {160, 229, 20, true},   // 219 + 20 = 239
      {160, 230, 20, false},
      {160, 120, 1000, false},  // corner 160 - 500, although the size is clamped to 63
      {100, 100, 0, true},      // size 0 places the corner at (100, 100), then draws 4 x 4
  };
  for (const Case& c : cases) {
    Guarded<uint8_t> dst(kW * kH);
    GFX_SpriteAdd8(dst.data(), sprite.data(), c.cx, c.cy, c.size);
    int lit = 0;
    for (int i = 0; i < kW * kH; i++) lit += dst[i] != 0;
    const int size = c.size < 4 ? 4 : c.size > 63 ? 63 : c.size;
    EXPECT_EQ(lit, c.drawn ? size * size : 0) << c.cx << "," << c.cy << " size " << c.size;
    EXPECT_TRUE(dst.GuardsIntact());
  }
  // Saturation and the 8.8 texel walk: size 32 reads every second texel.
  for (int i = 0; i < 64 * 64; i++) sprite[i] = (uint8_t)(i % 64 + (i / 64) * 2);
  Guarded<uint8_t> dst(kW * kH);
  dst.Fill(200);
  GFX_SpriteAdd8(dst.data(), sprite.data(), 100, 100, 32);
  for (int r = 0; r < 32; r++)
    for (int c = 0; c < 32; c++) {
      const int want = 200 + sprite[(r * 2) * 64 + c * 2];
      ASSERT_EQ(dst[(84 + r) * kW + 84 + c], want > 255 ? 255 : want);
    }
}

TEST(Gfx2dSprite, SpriteAdd32ClipsOnEveryEdgeAndSkipsWholeColumnsOnTheLeft) {
  Guarded<uint32_t> sprite(64 * 64);
  for (int i = 0; i < 64 * 64; i++) sprite[i] = 0x7F000000u | (uint32_t)((i / 64) << 8 | (i % 64));
  // Both forms, through the public operation.
  for (bool simd : {false, true})
    for (int cy : {-150, -10, 0, 120, 235, 400})
      for (int cx : {-150, -10, 0, 160, 315, 500})
        for (int size : {1, 3, 37, 64, 200, 5000}) {
          GFX_SelectSimd(simd);
          Guarded<uint32_t> dst(kW * kH);
          GFX_SpriteAdd32(dst.data(), sprite.data(), cx, cy, size);
          GFX_SelectSimd(true);
          ASSERT_TRUE(dst.GuardsIntact() && sprite.GuardsIntact()) << cx << "," << cy << " " << size;
          const int sz = size < 3 ? 3 : size > 200 ? 200 : size, s = 16384 / sz;
          const int x0 = cx - sz / 2, y0 = cy - sz / 2;
          for (int y = 0; y < kH; y += 3)
            for (int x = 0; x < kW; x += 3) {
              uint32_t want = 0;
              if (x >= x0 && x < x0 + sz && y >= y0 && y < y0 + sz) {
                // Left clip: whole sprite columns (skipped * s) >> 8, then the walk restarts.
                const int skipX = x0 < 0 ? -x0 : 0, skipY = y0 < 0 ? -y0 : 0;
                const int col = ((skipX * s) >> 8) + (((x - x0 - skipX) * s) >> 8);
                const int row = (skipY * s + (y - y0 - skipY) * s) >> 8;
                want = sprite[row * 64 + col];
              }
              ASSERT_EQ(dst[y * kW + x], want) << x << "," << y << " sprite " << cx << "," << cy
                                               << " simd " << simd;
            }
        }
  // Adding saturates each colour byte; the fourth byte becomes the texel's.
  Guarded<uint32_t> dst(kW * kH);
  dst.Fill(0x01F0F0F0u);
  Guarded<uint32_t> flat(64 * 64);
  flat.Fill(0x80201005u);
  GFX_SpriteAdd32(dst.data(), flat.data(), 50, 50, 10);
  EXPECT_EQ(dst[50 * kW + 50], 0x80FFFFF5u);
  EXPECT_EQ(dst[0], 0x01F0F0F0u);
}

TEST(Gfx2dRays, OneRayAccumulatesBrightBytesAndFadesWithDistance) {
  View* v = MakeCurrentView(kW, kH);
  Guarded<uint32_t> src(kW * kH), dst(kW * kH);
  dst.Fill(0xEE000000u);
  // A row of blue 200, green 100, red 10 pixels from (10, 5) to the right.
  for (int x = 10; x < 20; x++) src[5 * kW + x] = 0x000A64C8u;
  GFX_RaySeed = 3;
  GFX_Ray(10, 5, 16, 5, dst.data(), src.data());
  // Step i: blue adds (200 - 2i) >> 6 = 3, 3, 3, 3, 3, 2 (190 >> 6); green (100 - 2i) >> 6 = 1
  // each; red 10 - 2i stays below 64 and adds nothing. The accumulators start at 3.
  const uint32_t blue[6] = {206, 209, 212, 215, 218, 220};
  for (int i = 0; i < 6; i++) {
    const uint32_t g = 100 + 3 + (i + 1), r = 10 + 3;
    EXPECT_EQ(dst[5 * kW + 10 + i], 0xEE000000u | r << 16 | g << 8 | blue[i]) << i;
  }
  EXPECT_EQ(dst[5 * kW + 16], 0xEE000000u) << "n steps, the end point is not reached";
  // A light outside the view: only the view's pixels are touched.
  GFX_RaySeed = 0;
  GFX_Rays(320, 120, dst.data(), src.data());
  GFX_Rays(-1000, 5000, dst.data(), src.data());
  EXPECT_TRUE(dst.GuardsIntact() && src.GuardsIntact());
  VIEW_Free(v);
}

TEST(Gfx2dRays, RaysStopOneStepShortOfTheBorder) {
  View* v = MakeCurrentView(kW, kH);
  Guarded<uint32_t> src(kW * kH), dst(kW * kH);
  GFX_RaySeed = 40;  // every visited pixel gets at least 40 in each colour byte
  GFX_Rays(100, 60, dst.data(), src.data());
  EXPECT_EQ(dst[60 * kW + 100] & 0xFFFFFF, 0x282828u) << "the light itself";
  // The ray to (100, 0) takes 60 steps of one row: rows 60 .. 1.
  EXPECT_EQ(dst[1 * kW + 100] & 0xFFFFFF, 0x282828u);
  EXPECT_EQ(dst[0 * kW + 100] & 0xFFFFFF, 0u);
  // The ray to (0, 0): 100 steps with a y step truncated towards zero; its last step lands on
  // (1, 0).
  EXPECT_EQ(dst[0 * kW + 1] & 0xFFFFFF, 0x282828u);
  GFX_RaySeed = 0;
  VIEW_Free(v);
}

// A light as far off the view as a 32-bit position goes: each ray is billions of steps long but
// only its steps on the view are walked, in both forms. From (-2^31, 120) every ray that reaches
// the view runs along row 120 (its y step truncates to 0) and arrives faded past adding anything,
// so row 120 gets source + seed up to column 318 and nothing else changes.
TEST(Gfx2dRays, ALightFarOffTheViewWalksOnlyTheStepsOnIt) {
  View* v = MakeCurrentView(kW, kH);
  Guarded<uint32_t> src(kW * kH), dst(kW * kH);
  std::mt19937 rng(5);
  src.Randomize(rng);
  for (bool simd : {false, true}) {
    GFX_SelectSimd(simd);
    dst.Fill(0x7F102030u);
    GFX_RaySeed = 20;
    GFX_Rays(INT32_MIN, 120, dst.data(), src.data());
    for (int y = 0; y < kH; y++)
      for (int x = 0; x < kW; x++) {
        uint32_t want = 0x7F102030u;
        if (y == 120 && x < kW - 1) {
          const uint32_t q = src[y * kW + x];
          want = 0x7F000000u;
          for (int shift = 0; shift < 24; shift += 8) {
            const uint32_t c = ((q >> shift) & 255) + 20;
            want |= (c > 255 ? 255 : c) << shift;
          }
        }
        ASSERT_EQ(dst[y * kW + x], want) << x << "," << y << (simd ? " simd" : " plain");
      }
    // The far corners and a light just inside the range: whatever they draw stays on the view.
    GFX_Rays(INT32_MAX, INT32_MIN, dst.data(), src.data());
    GFX_Rays(INT32_MIN, INT32_MAX, dst.data(), dst.data());
    GFX_Ray(INT32_MAX, INT32_MAX, 5, 5, dst.data(), src.data());
    EXPECT_TRUE(dst.GuardsIntact() && src.GuardsIntact());
  }
  GFX_RaySeed = 0;
  GFX_SelectSimd(true);
  VIEW_Free(v);
}

#if GFX_HAVE_SSE2
// Both forms of the rays give the same bytes: lights inside, on the edges of and far outside
// views of several sizes (as far as 32 bits go), seeds from 0 to 255, over random sources with
// runs of bright and of dark pixels (the accumulators grow their most and not at all) and random
// destinations whose fourth bytes must survive. The view rows are 320 pixels apart whatever the width.
TEST(Gfx2dRaysSimd, FormsGiveThePlainBytes) {
  std::mt19937 rng(31);
  struct Shape {
    int w, h;
  } shapes[] = {{320, 240}, {200, 150}, {400, 60}, {1, 1}, {320, 2}};
  struct Light {
    int x, y;
  } lights[] = {{160, 120}, {0, 120}, {320, 120}, {319, 239}, {-40, -30}, {100, 60},
                {5000, -7000}, {-3000, 3}, {-150, 500}, {160, -1},
                {INT32_MIN, 120}, {INT32_MAX, INT32_MIN}, {-2147480000, 2147470000}, {160, INT32_MAX}};
  for (const Shape& sh : shapes) {
    const int n = 320 * sh.h;
    Guarded<uint32_t> src(n), a(n), b(n);
    src.Randomize(rng);
    for (int i = 0; i < n; i++) {
      const int run = (i / 37) % 3;  // bright, dark, random
      if (run == 0) src[i] |= 0x00F0F0F0u;
      if (run == 1) src[i] &= 0xFF0F0F0Fu;
    }
    for (const Light& l : lights)
      for (int seed : {0, 7, 255}) {
        a.Randomize(rng);
        std::memcpy(b.data(), a.data(), a.bytes());
        GFX_RaysPlain(l.x, l.y, a.data(), src.data(), sh.w, sh.h, (uint8_t)seed);
        GFX_RaysSse2(l.x, l.y, b.data(), src.data(), sh.w, sh.h, (uint8_t)seed);
        ASSERT_EQ(a.Copy(), b.Copy()) << sh.w << "x" << sh.h << " light " << l.x << ", " << l.y
                                      << " seed " << seed;
        // In place: later rays read what earlier ones wrote.
        GFX_RaysPlain(l.x, l.y, a.data(), a.data(), sh.w, sh.h, (uint8_t)seed);
        GFX_RaysSse2(l.x, l.y, b.data(), b.data(), sh.w, sh.h, (uint8_t)seed);
        ASSERT_EQ(a.Copy(), b.Copy()) << sh.w << "x" << sh.h << " light " << l.x << ", " << l.y
                                      << " seed " << seed << " in place";
      }
    EXPECT_TRUE(src.GuardsIntact() && a.GuardsIntact() && b.GuardsIntact());
  }
  // GFX_Rays takes the chosen form over the current view with GFX_RaySeed.
  View* v = MakeCurrentView(kW, kH);
  Guarded<uint32_t> a(kW * kH), b(kW * kH);
  for (int i = 0; i < kW * kH; i++) a[i] = b[i] = (uint32_t)rng();
  Guarded<uint32_t> src(kW * kH);
  src.Randomize(rng);
  GFX_RaySeed = 9;
  GFX_Rays(77, 120, a.data(), src.data());
  GFX_RaysPlain(77, 120, b.data(), src.data(), kW, kH, 9);
  EXPECT_EQ(a.Copy(), b.Copy());
  GFX_RaySeed = 0;
  VIEW_Free(v);
}
#endif

}  // namespace
