// Horizontal glows: bright and dark spreading, the cut of GFX_GlowCut8 and the per-channel glow.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "gfx2d/gfx.h"
#include "gfx2d/gfx_simd.h"
#include "guarded.h"

namespace {

const int W = 24;

struct GlowView {
  View* view = MakeCurrentView(W, 3);
  ~GlowView() { VIEW_Free(view); }
};

TEST(Gfx2dGlow, BrightSpreadsSymmetricallyLosingCPerPixel) {
  GlowView gv;
  Guarded<uint8_t> plane(W * 3);
  plane[W + 12] = 255;  // middle row only
  GFX_Glow8(plane.data(), 1, 1, 10);
  for (int x = 0; x < W; x++) {
    const int d = x < 12 ? 12 - x : x - 12;
    const int want = 255 - 10 * d > 0 ? 255 - 10 * d : 0;  // 255, 245 ... down to 5, then 0
    EXPECT_EQ(plane[W + x], want) << x;
    EXPECT_EQ(plane[x], 0);
    EXPECT_EQ(plane[2 * W + x], 0);
  }
  EXPECT_TRUE(plane.GuardsIntact());
}

TEST(Gfx2dGlow, DarkSpreadsAndEndsEachRowInARamp) {
  GlowView gv;
  Guarded<uint8_t> plane(W * 3);
  plane.Fill(200);
  plane[W + 5] = 0;
  GFX_Glow8(plane.data(), 0, 2, -30);
  // Left-to-right from the hole: 0, 30, 60 ... capped by the value; the right-to-left pass starts
  // with carry 0, so the right edge falls to 0, 30, 60 ... as well.
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < W; x++) {
      int want = 200;
      const int fromRight = W - 1 - x;
      if (30 * fromRight < want) want = 30 * fromRight;
      if (y == 1) {
        const int d = x < 5 ? 5 - x : x - 5;
        if (30 * d < want) want = 30 * d;
      }
      EXPECT_EQ(plane[y * W + x], want) << x << "," << y;
    }
}

TEST(Gfx2dGlow, CutLowersEveryValueByAThresholdWorkedInEightBits) {
  GlowView gv;
  struct Case {
    int8_t c;
    int cut;  // t = 2 * (34 - c) in eight bits, 0 when its top bit is set
  } cases[] = {{1, 66}, {20, 28}, {34, 0}, {35, 0}, {100, 124}, {127, 70}};
  for (const Case& k : cases) {
    Guarded<uint8_t> plane(W * 3);
    plane.Fill(150);
    GFX_GlowCut8(plane.data(), 1, 1, k.c);
    // A flat row: each pass lowers by the cut and the carry never exceeds the value.
    const int once = 150 - k.cut > 0 ? 150 - k.cut : 0;
    const int twice = once - k.cut > 0 ? once - k.cut : 0;
    for (int x = 1; x < W - 1; x++) EXPECT_EQ(plane[W + x], twice) << (int)k.c << " x " << x;
    EXPECT_EQ(plane[0], 150);
  }
  // Below zero the cut plays no part: the same as GFX_Glow8.
  Guarded<uint8_t> a(W * 3), b(W * 3);
  for (int i = 0; i < W * 3; i++) a[i] = b[i] = (uint8_t)(i * 37);
  GFX_GlowCut8(a.data(), 0, 2, -20);
  GFX_Glow8(b.data(), 0, 2, -20);
  EXPECT_EQ(a.Copy(), b.Copy());
}

TEST(Gfx2dGlow, Glow32WorksPerChannelAndKeepsTheFourthByte) {
  GlowView gv;
  Guarded<uint32_t> buf(W * 3);
  buf.Fill(0xAB000000u);
  buf[W + 10] = 0xAB00FF00u;  // green 255
  buf[W + 14] = 0xAB640000u;  // red 100
  GFX_Glow32(buf.data(), 1, 1, 50);
  EXPECT_EQ(buf[W + 10], 0xAB00FF00u | 0x00000000u);
  EXPECT_EQ((buf[W + 12] >> 8) & 255, 155u);  // two steps from the green peak
  EXPECT_EQ((buf[W + 12] >> 16) & 255, 0u);   // red: 100 - 2 * 50
  EXPECT_EQ((buf[W + 13] >> 16) & 255, 50u);
  for (int x = 0; x < W; x++) EXPECT_EQ(buf[W + x] >> 24, 0xABu);
  // Dark glow: both passes start with carry 255, so no ramp at the right edge.
  Guarded<uint32_t> dark(W * 3);
  dark.Fill(0x00C8C8C8u);
  GFX_Glow32(dark.data(), 0, 2, -40);
  for (int i = 0; i < W * 3; i++) ASSERT_EQ(dark[i], 0x00C8C8C8u);
  EXPECT_TRUE(buf.GuardsIntact() && dark.GuardsIntact());
}

TEST(Gfx2dGlow, RowsAreClippedToTheViewAndZeroDoesNothing) {
  GlowView gv;
  Guarded<uint8_t> plane(W * 3);
  plane[W + 3] = 90;
  std::vector<uint8_t> before = plane.Copy();
  GFX_Glow8(plane.data(), 0, 2, 0);
  EXPECT_EQ(plane.Copy(), before);
  // Rows -5 .. 400 of a 3-row plane: only the three rows exist.
  GFX_Glow8(plane.data(), -5, 400, 10);
  GFX_GlowCut8(plane.data(), -5, 400, 10);
  GFX_Glow8(plane.data(), -5, 400, -10);
  Guarded<uint32_t> buf(W * 3);
  GFX_Glow32(buf.data(), -5, 400, 10);
  GFX_Glow32(buf.data(), -5, 400, -128);
  EXPECT_TRUE(plane.GuardsIntact() && buf.GuardsIntact());
}

#if GFX_HAVE_SSE2
// The transposed SSE2 forms against the plain forms, over random planes of several widths and row
// ranges (whole blocks of rows and leftovers), every c and the cuts GFX_GlowCut8 can produce.
TEST(Gfx2dGlowSimd, TransposedFormsGiveThePlainBytes) {
  std::mt19937 rng(21);
  struct Shape {
    int width, height, y0, y1;
  } shapes[] = {{320, 240, 20, 219}, {320, 240, 0, 239}, {17, 40, 3, 38}, {16, 16, 0, 15},
                {33, 9, 1, 7},       {5, 20, 0, 19},     {2000, 20, 0, 19}};
  for (const Shape& sh : shapes) {
    for (int c = -128; c <= 127; c += (sh.width >= 320 ? 9 : 1)) {
      if (c == 0) continue;
      const size_t n = (size_t)sh.width * sh.height;
      Guarded<uint8_t> a(n), b(n);
      Guarded<uint32_t> p(n), q(n);
      a.Randomize(rng);
      p.Randomize(rng);
      // Sparse bright and dark spots make longer ramps than noise alone.
      for (size_t i = 0; i < n; i++) {
        if (rng() % 3) a[i] = (rng() % 2) ? 0 : 255;
        if (rng() % 3) p[i] = (rng() % 2) ? 0 : 0xFFFFFFFFu;
      }
      std::memcpy(b.data(), a.data(), n);
      std::memcpy(q.data(), p.data(), n * 4);
      const uint8_t t = (uint8_t)(2 * (34 - c));
      const int cut = c > 0 && !(t & 0x80) ? t : 0;
      GFX_Glow8Plain(a.data(), sh.width, sh.y0, sh.y1, c, cut);
      GFX_Glow8Sse2(b.data(), sh.width, sh.y0, sh.y1, c, cut);
      ASSERT_EQ(a.Copy(), b.Copy()) << sh.width << " c " << c << " cut " << cut;
      GFX_Glow32Plain(p.data(), sh.width, sh.y0, sh.y1, c);
      GFX_Glow32Sse2(q.data(), sh.width, sh.y0, sh.y1, c);
      ASSERT_EQ(p.Copy(), q.Copy()) << sh.width << " c " << c;
      ASSERT_TRUE(a.GuardsIntact() && b.GuardsIntact() && p.GuardsIntact() && q.GuardsIntact());
    }
  }
}
#endif

}  // namespace
