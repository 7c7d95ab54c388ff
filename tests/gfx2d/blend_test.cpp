// Whole-buffer blends, masks, byte additions and grey expansion: the channel formulas at their
// edges, and every SIMD form held against its plain form over random buffers.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "gfx2d/gfx.h"
#include "gfx2d/gfx_simd.h"
#include "guarded.h"

namespace {

uint32_t Px(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

using MaskFn = void (*)(uint32_t*, const uint32_t*, const uint8_t*, int32_t);

struct MaskCase {
  const char* name;
  MaskFn fn;
  uint32_t src;
  uint8_t mask;
  uint32_t want;
};

// Worked by hand from the channel formulas; the fourth byte always comes from src.
TEST(Gfx2dMasks, ChannelFormulasAtTheirEdges) {
  const MaskCase cases[] = {
      // L with mask 255: 0 -> 0 + 255*255/256 = 254; 255 stays; mask 0 copies.
      {"lighten full", GFX_LightenMask, Px(0x12, 0, 255, 0), 255, Px(0x12, 254, 255, 254)},
      {"lighten none", GFX_LightenMask, Px(0x34, 10, 200, 99), 0, Px(0x34, 10, 200, 99)},
      // L 100, m 128: 100 + 128*155/256 = 100 + 77.
      {"lighten half", GFX_LightenMask, Px(0, 100, 100, 100), 128, Px(0, 177, 177, 177)},
      // D 200, m 255: 200 - 255*200/256 = 200 - 199 = 1.
      {"darken", GFX_DarkenMask, Px(0x56, 200, 200, 200), 255, Px(0x56, 1, 1, 1)},
      // green L, blue and red D.
      {"green", GFX_MaskGreen, Px(0, 200, 0, 200), 255, Px(0, 1, 254, 1)},
      // red L, blue and green D.
      {"red", GFX_MaskRed, Px(0, 0, 200, 200), 255, Px(0, 254, 1, 1)},
      // red B: 200 + 199 overflows to 0; 100 + 99 = 199. blue ID: 100 - 155*255/256 -> 0.
      {"red boost over", GFX_MaskRedBoost, Px(0x78, 200, 200, 100), 255, Px(0x78, 0, 1, 0)},
      {"red boost", GFX_MaskRedBoost, Px(0, 100, 0, 250), 255, Px(0, 199, 0, 246)},
      {"red boost none", GFX_MaskRedBoost, Px(9, 255, 255, 255), 0, Px(9, 255, 255, 255)},
  };
  for (bool simd : {false, true}) {
    GFX_SelectSimd(simd);
    for (const MaskCase& c : cases) {
      // Five pixels, so that both the four-pixel steps and the tail of the SIMD form run.
      Guarded<uint32_t> dst(5);
      Guarded<uint32_t> src(5);
      Guarded<uint8_t> mask(5);
      src.Fill(c.src);
      mask.Fill(c.mask);
      c.fn(dst.data(), src.data(), mask.data(), 5);
      for (int i = 0; i < 5; i++) EXPECT_EQ(dst[i], c.want) << c.name << " simd " << simd;
      EXPECT_TRUE(dst.GuardsIntact()) << c.name;
    }
  }
  GFX_SelectSimd(true);
}

TEST(Gfx2dMasks, LightenMaskBlueSpreadsLessIntoGreenAndRed) {
  View* v = MakeCurrentView(3, 2);  // GBL_Size = 6 pixels
  for (bool simd : {false, true}) {
    GFX_SelectSimd(simd);
    Guarded<uint32_t> dst(6), src(6);
    Guarded<uint8_t> mask(6);
    src.Fill(Px(0x42, 0, 0, 0));
    mask.Fill(255);
    GFX_LightenMaskBlue(dst.data(), src.data(), mask.data());
    // increment 254 on each: blue all of it, green half, red a quarter.
    for (int i = 0; i < 6; i++) EXPECT_EQ(dst[i], Px(0x42, 63, 127, 254));
    EXPECT_TRUE(dst.GuardsIntact());
  }
  GFX_SelectSimd(true);
  VIEW_Free(v);
}

TEST(Gfx2dBlends, CrossFadeAverageAddGrayOverTheCurrentView) {
  View* v = MakeCurrentView(5, 3);  // 15 pixels, 60 bytes
  for (bool simd : {false, true}) {
    GFX_SelectSimd(simd);
    Guarded<uint8_t> a(60), b(60), dst(60);
    a.Fill(0);
    b.Fill(255);
    GFX_CrossFade(dst.data(), a.data(), b.data(), 0);
    for (int i = 0; i < 60; i++) ASSERT_EQ(dst[i], 255) << "t = 0 copies b";
    GFX_CrossFade(dst.data(), a.data(), b.data(), 128);
    // 255 + (-255 * 128 >> 8) = 255 - 128: the midpoint rounded towards minus infinity.
    for (int i = 0; i < 60; i++) ASSERT_EQ(dst[i], 127);
    a.Fill(200);
    b.Fill(10);
    GFX_CrossFade(dst.data(), a.data(), b.data(), 255);  // 10 + (190 * 255 >> 8) = 199
    for (int i = 0; i < 60; i++) ASSERT_EQ(dst[i], 199);
    EXPECT_TRUE(dst.GuardsIntact());

    // Each byte halved first: 255/2 + 255/2 = 254, 3/2 + 1/2 = 1.
    a.Fill(255);
    b.Fill(255);
    a[0] = 3;
    b[0] = 1;
    GFX_Average(a.data(), b.data());
    EXPECT_EQ(a[0], 1);
    for (int i = 1; i < 60; i++) ASSERT_EQ(a[i], 254);
    EXPECT_TRUE(a.GuardsIntact());

    a.Fill(200);
    b.Fill(100);
    b[7] = 20;
    GFX_AddBytes(dst.data(), a.data(), b.data(), 60);
    for (int i = 0; i < 60; i++) ASSERT_EQ(dst[i], i == 7 ? 220 : 255);
    EXPECT_TRUE(dst.GuardsIntact());

    Guarded<uint32_t> grey(18);
    Guarded<uint8_t> plane(18);
    for (int i = 0; i < 18; i++) plane[i] = (uint8_t)(i * 13);
    GFX_GrayTo32(grey.data(), plane.data(), 18);
    for (int i = 0; i < 18; i++) ASSERT_EQ(grey[i], (uint32_t)(i * 13) * 0x010101u);
    EXPECT_TRUE(grey.GuardsIntact());
  }
  GFX_SelectSimd(true);
  VIEW_Free(v);
}

#if GFX_HAVE_SSE2
// Each pair of forms over random buffers of many lengths and alignments, also in place; the two
// must give the same bytes and stay inside their buffers.
struct Runner {
  const char* name;
  // Runs one form over (dst, a, b) of n elements; a and b may be byte or pixel buffers.
  std::function<void(bool simd, uint8_t* dst, const uint8_t* a, const uint8_t* b, int32_t n)> run;
  size_t dstElem, aElem, bElem;  // element sizes
};

std::vector<Runner> Runners(int32_t t) {
  auto mask = [](MaskFn plain, MaskFn simd) {
    return [plain, simd](bool s, uint8_t* d, const uint8_t* a, const uint8_t* b, int32_t n) {
      (s ? simd : plain)((uint32_t*)d, (const uint32_t*)a, b, n);
    };
  };
  return {
      {"CrossFade",
       [t](bool s, uint8_t* d, const uint8_t* a, const uint8_t* b, int32_t n) {
         (s ? GFX_CrossFadeSse2 : GFX_CrossFadePlain)(d, a, b, t, n);
       },
       1, 1, 1},
      {"Average",
       [](bool s, uint8_t* d, const uint8_t* a, const uint8_t* b, int32_t n) {
         std::memcpy(d, a, (size_t)n * 4);
         (s ? GFX_AverageSse2 : GFX_AveragePlain)(d, b, n);
       },
       4, 4, 4},
      {"AddBytes",
       [](bool s, uint8_t* d, const uint8_t* a, const uint8_t* b, int32_t n) {
         (s ? GFX_AddBytesSse2 : GFX_AddBytesPlain)(d, a, b, n);
       },
       1, 1, 1},
      {"GrayTo32",
       [](bool s, uint8_t* d, const uint8_t*, const uint8_t* b, int32_t n) {
         (s ? GFX_GrayTo32Sse2 : GFX_GrayTo32Plain)((uint32_t*)d, b, n);
       },
       4, 4, 1},
      {"LightenMask", mask(GFX_LightenMaskPlain, GFX_LightenMaskSse2), 4, 4, 1},
      {"LightenMaskBlue", mask(GFX_LightenMaskBluePlain, GFX_LightenMaskBlueSse2), 4, 4, 1},
      {"DarkenMask", mask(GFX_DarkenMaskPlain, GFX_DarkenMaskSse2), 4, 4, 1},
      {"MaskGreen", mask(GFX_MaskGreenPlain, GFX_MaskGreenSse2), 4, 4, 1},
      {"MaskRedBoost", mask(GFX_MaskRedBoostPlain, GFX_MaskRedBoostSse2), 4, 4, 1},
      {"MaskRed", mask(GFX_MaskRedPlain, GFX_MaskRedSse2), 4, 4, 1},
  };
}

TEST(Gfx2dSimd, EveryFormGivesThePlainBytesOverRandomBuffers) {
  std::mt19937 rng(1234);
  std::vector<int32_t> lengths;
  for (int32_t n = 0; n <= 40; n++) lengths.push_back(n);
  lengths.push_back(1001);
  lengths.push_back(320 * 240);
  for (int32_t t : {0, 1, 127, 128, 200, 255, 256, -3, 70000}) {
    for (const Runner& r : Runners(t)) {
      if (t != 0 && std::string(r.name) != "CrossFade") continue;  // t only matters there
      for (int32_t n : lengths) {
        const size_t offset = (size_t)(rng() % 4) * 4;  // 16-byte alignment is never assumed
        Guarded<uint8_t> a(n * r.aElem, offset), b(n * r.bElem, r.bElem == 1 ? offset + 1 : offset);
        Guarded<uint8_t> d0(n * r.dstElem, offset), d1(n * r.dstElem, 12 - offset);
        a.Randomize(rng);
        b.Randomize(rng);
        // Masks of 0 and 255 and colour bytes of 0 and 255 are where the formulas turn.
        for (size_t i = 0; i < b.size(); i += 7) b[i] = (i / 7) % 2 ? 255 : 0;
        for (size_t i = 0; i < a.size(); i += 5) a[i] = (i / 5) % 2 ? 255 : 0;
        r.run(false, d0.data(), a.data(), b.data(), n);
        r.run(true, d1.data(), a.data(), b.data(), n);
        ASSERT_EQ(0, std::memcmp(d0.data(), d1.data(), d0.bytes())) << r.name << " n=" << n;
        ASSERT_TRUE(d0.GuardsIntact() && d1.GuardsIntact() && a.GuardsIntact() && b.GuardsIntact())
            << r.name;
      }
    }
  }
}

TEST(Gfx2dSimd, InPlaceFormsMatchThePlainForms) {
  std::mt19937 rng(99);
  const int32_t n = 1003;
  Guarded<uint32_t> orig(n), mask32(n);
  Guarded<uint8_t> mask(n);
  orig.Randomize(rng);
  mask32.Randomize(rng);
  mask.Randomize(rng);
  const MaskFn pairs[][2] = {{GFX_LightenMaskPlain, GFX_LightenMaskSse2},
                             {GFX_DarkenMaskPlain, GFX_DarkenMaskSse2},
                             {GFX_MaskRedBoostPlain, GFX_MaskRedBoostSse2}};
  for (const auto& p : pairs) {
    std::vector<uint32_t> x = orig.Copy(), y = orig.Copy();
    p[0](x.data(), x.data(), mask.data(), n);
    p[1](y.data(), y.data(), mask.data(), n);
    ASSERT_EQ(x, y);
  }
  std::vector<uint32_t> x = orig.Copy(), y = orig.Copy();
  GFX_CrossFadePlain(x.data(), x.data(), mask32.data(), 77, n * 4);
  GFX_CrossFadeSse2(y.data(), y.data(), mask32.data(), 77, n * 4);
  EXPECT_EQ(x, y);
}

#endif

TEST(Gfx2dSimd, StartupPicksTheSimdFormsWhenThereAreAny) {
#if GFX_HAVE_SSE2
  EXPECT_TRUE(GFX_SimdInUse());
#endif
  EXPECT_FALSE(GFX_SelectSimd(false));
  EXPECT_FALSE(GFX_SimdInUse());
  GFX_SelectSimd(true);
}

TEST(Gfx2dLetterbox, ClearsTheBandsAndTheEdgeColumnsOnly) {
  View* v = MakeCurrentView(320, 240);
  for (bool simd : {false, true}) {
    GFX_SelectSimd(simd);
    Guarded<uint32_t> buf(320 * 240);
    buf.Fill(0xFFFFFFFFu);
    GFX_Letterbox(buf.data());
    for (int y = 0; y < 240; y++)
      for (int x = 0; x < 320; x++) {
        const bool black = y < 20 || y >= 220 || x == 0 || x == 319;
        ASSERT_EQ(buf[y * 320 + x], black ? 0u : 0xFFFFFFFFu) << x << "," << y;
      }
    EXPECT_TRUE(buf.GuardsIntact());
  }
  GFX_SelectSimd(true);
  VIEW_Free(v);
  // A view taller than the buffer: the edge loop stops at the buffer's end.
  View* tall = MakeCurrentView(320, 400);
  Guarded<uint32_t> buf(320 * 240);
  GFX_Letterbox(buf.data());
  EXPECT_TRUE(buf.GuardsIntact());
  VIEW_Free(tall);
}

}  // namespace
