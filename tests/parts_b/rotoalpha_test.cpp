// ROTOALPHA: the packed rotozoomer's steps, the alpha blend in both forms, the sun columns and
// a few frames of the scene.
#include <gtest/gtest.h>

#include <random>

#include "base/syswin.h"
#include "capture.h"
#include "fixtures.h"
#include "parts/rotoalpha.h"

namespace {

// A texture whose texel tells where it is: blue = u, green = v.
std::vector<uint32_t> CoordinateTexture() {
  std::vector<uint32_t> tex(65536);
  for (int v = 0; v < 256; v++)
    for (int u = 0; u < 256; u++) tex[v * 256 + u] = (uint32_t)(v << 8 | u);
  return tex;
}

int U(uint32_t texel) { return texel & 0xFF; }
int V(uint32_t texel) { return (texel >> 8) & 0xFF; }

TEST(RotoAlphaRoto, StraightStepsGrowByOneFractionPerRow) {
  // a = 0, b = 512 at angle 0: a U step of two texels per pixel, no V step, and both steps
  // growing by 1/256 texel per row.
  std::vector<uint32_t> tex = CoordinateTexture(), out(320 * 240, 0xDEADBEEF);
  TRotoZoomer roto{320, 240, tex.data(), out.data()};
  ROTO_Setup(&roto, 0, 512, 0, 0);
  // Row 0 starts at U = (240 / -2) * 512, V = 0; the row start moves 2 texels in V per row
  // (one 32-bit addition, as every step).
  const uint32_t start0 = (uint32_t)(uint16_t)(-120 * 512) << 16;
  for (int y : {0, 1, 100, 239}) {
    const uint32_t start = start0 + (uint32_t)y * 512u;
    const uint32_t step = ((512u + y) << 16) + (uint32_t)y;
    for (int x = 0; x < 320; x++) {
      const uint32_t k = 320 - x;  // pixels are stepped from the right end of the row
      const uint32_t c = start + k * step;
      const uint32_t texel = out[y * 320 + x];
      ASSERT_EQ(U(texel), (int)(c >> 24)) << "row " << y << " x " << x;
      ASSERT_EQ(V(texel), (int)((c >> 8) & 0xFF)) << "row " << y << " x " << x;
    }
  }
  // Row 0: exactly two texels between neighbours, V fixed.
  for (int x = 0; x + 1 < 320; x++) {
    ASSERT_EQ((U(out[x]) - U(out[x + 1]) + 256) % 256, 2);
    ASSERT_EQ(V(out[x]), 0);
  }
}

TEST(RotoAlphaRoto, CarryOutOfVRunsIntoU) {
  // e = -1: every V step is a 0xFFFF addition whose carry raises U by 1/256 texel, so after 257
  // steps U has moved a whole texel although its own step is 0.
  std::vector<uint32_t> tex = CoordinateTexture(), out(320, 0);
  TRotoZoomer roto{320, 1, tex.data(), out.data()};
  ROTO_Setup(&roto, -1.5f, 0, 90, 0);  // e = trunc(-1.4999..) = -1, f = 0
  EXPECT_EQ(U(out[319]), 0);
  EXPECT_EQ(U(out[320 - 256]), 0);
  EXPECT_EQ(U(out[320 - 257]), 1);
  EXPECT_EQ(U(out[0]), 1);
  EXPECT_EQ(V(out[0]), 255);  // V ran below 0 after 161 steps
}

TEST(RotoAlphaRoto, MissingBuffersDrawNothing) {
  std::vector<uint32_t> out(4, 7);
  TRotoZoomer roto{2, 2, nullptr, out.data()};
  ROTO_Setup(&roto, 10, 10, 10, 10);
  ROTO_Setup(nullptr, 1, 1, 1, 1);
  EXPECT_EQ(out, std::vector<uint32_t>(4, 7));
}

struct BlendCase {
  const char* name;
  uint32_t a, b;
  uint8_t alpha;
  uint32_t mmx, plain;
};

TEST(RotoAlphaBlend, BothFormsAtTheEnds) {
  const BlendCase cases[] = {
      {"alpha 0 leaves B", 0x11FF8040, 0x22102030, 0, 0x22102030, 0x22102030},
      {"alpha 0, A darker", 0x00000000, 0x33FFFFFF, 0, 0x33FFFFFF, 0x33FFFFFF},
      // A brighter than B: both give A minus at most one step per channel.
      {"alpha 255, A brighter", 0x00FFC864, 0x44000000, 255, 0x44FEC763, 0x44FEC763},
      {"alpha 255, equal", 0x00808080, 0x00808080, 255, 0x00808080, 0x00808080},
      // A darker than B: the MMX form keeps B, the plain form goes (nearly) to A.
      {"alpha 255, A darker", 0x00000000, 0x00FFC864, 255, 0x00FFC864, 0x00010101},
      {"alpha 128, mixed", 0x00FF0080, 0x0000FF80, 128, 0x007FFF80, 0x007F8080},
  };
  for (const BlendCase& c : cases) {
    for (int form = 0; form < 2; form++) {
      uint32_t a = c.a, b = c.b, out = 0x12345678;
      uint8_t alpha = c.alpha;
      TAlphaBlender blender{1, &a, &b, &out, &alpha};
      SYSWIN_UseMMX = form == 0;
      ALPHA_Blend(&blender);
      EXPECT_EQ(out, form == 0 ? c.mmx : c.plain)
          << c.name << (form == 0 ? " (mmx)" : " (plain)") << std::hex << " got " << out;
    }
  }
  SYSWIN_UseMMX = 0;
}

// The per-channel rules, written out for random pictures; counts that are not a multiple of
// four take the wide loop and the tail.
TEST(RotoAlphaBlend, RandomPicturesFollowTheChannelRules) {
  std::mt19937 rng(10);
  for (int count : {1, 7, 64, 1001}) {
    std::vector<uint32_t> a(count), b(count), mmx(count), plain(count);
    std::vector<uint8_t> alpha(count);
    for (int i = 0; i < count; i++) {
      a[i] = rng();
      b[i] = rng();
      alpha[i] = (uint8_t)rng();
    }
    TAlphaBlender m{count, a.data(), b.data(), mmx.data(), alpha.data()};
    TAlphaBlender p{count, a.data(), b.data(), plain.data(), alpha.data()};
    ALPHA_BlendMmx(&m);
    ALPHA_BlendPlain(&p);
    for (int i = 0; i < count; i++) {
      ASSERT_EQ(mmx[i] >> 24, b[i] >> 24);
      ASSERT_EQ(plain[i] >> 24, b[i] >> 24);
      for (int s = 0; s < 24; s += 8) {
        const int ca = (a[i] >> s) & 255, cb = (b[i] >> s) & 255, al = alpha[i];
        const int wantMmx = std::min(255, cb + ((std::max(0, ca - cb) * al) >> 8));
        const int wantPlain = cb + (ca - cb) * al / 256;
        ASSERT_EQ((int)((mmx[i] >> s) & 255), wantMmx) << count << " " << i;
        ASSERT_EQ((int)((plain[i] >> s) & 255), wantPlain) << count << " " << i;
      }
    }
  }
}

TEST(RotoAlphaBlend, OutputMayBeSourceB) {
  std::vector<uint32_t> a(9, 0x00FFFFFF), b(9, 0x00000000);
  std::vector<uint8_t> alpha(9, 128);
  TAlphaBlender blender{9, a.data(), b.data(), b.data(), alpha.data()};
  ALPHA_BlendMmx(&blender);
  for (uint32_t p : b) EXPECT_EQ(p, 0x007F7F7Fu);
}

// The show's pictures for this part, made in the test.
struct RotoAlphaShow {
  ShowDir dir;
  RotoAlphaShow() {
    dir.Tga32("fons1.tga", 256, 256, [](int x, int y) { return (uint32_t)(x << 16 | y << 8); });
    dir.Tga32("fons2.tga", 256, 256,
              [](int x, int y) { return (uint32_t)(((x ^ y) & 0xFF) | (x & 0x80) << 9); });
    dir.Gif8("alpha1.gif", 320, 240, [](int x, int) { return (uint8_t)(x * 255 / 319); });
    dir.Tga32("flare.tga", 64, 64, [](int x, int y) { return SpriteTexel(x, y, 0x804020); });
    dir.Tga32("sol1.tga", 64, 64, [](int x, int) { return x >= 16 && x < 48 ? 1u : 0u; });
    dir.Tga32("sol2.tga", 64, 64, [](int x, int) { return x >= 16 && x < 48 ? 0x100u : 0u; });
  }
};

TEST(RotoAlphaPart, SunColumnsAtTheStart) {
  UseMainView();
  RotoAlphaShow show;
  ASSERT_TRUE(ROTOALPHA_Init());
  ROTOALPHA_SolsGrow(0);  // size add 0: suns of 32
  ROTOALPHA_Sols(0);
  // sol1 four times at (40, 120), sol2 four times at (280, 200): the sprite's inner half-width
  // band, added four times.
  int blueMin = 320, blueMax = -1, blueTop = 240, blueBottom = -1;
  int greenTop = 240, greenBottom = -1;
  for (int y = 0; y < 240; y++)
    for (int x = 0; x < 320; x++) {
      const uint32_t p = GBL_Bits[y * 320 + x];
      if (p & 0xFF) {
        EXPECT_EQ(p & 0xFF, 4u);
        blueMin = std::min(blueMin, x), blueMax = std::max(blueMax, x);
        blueTop = std::min(blueTop, y), blueBottom = std::max(blueBottom, y);
      }
      if (p & 0xFF00) {
        EXPECT_EQ(p & 0xFF00, 0x400u);
        greenTop = std::min(greenTop, y), greenBottom = std::max(greenBottom, y);
      }
    }
  EXPECT_EQ(blueTop, 104);  // 120 - 32 / 2
  EXPECT_EQ(blueBottom, 135);
  EXPECT_EQ(blueMin, 32);  // columns 8..23 of the 32-wide square at 24
  EXPECT_EQ(blueMax, 47);
  EXPECT_EQ(greenTop, 184);  // 200 - 16
  EXPECT_EQ(greenBottom, 215);
  ROTOALPHA_Free();
}

TEST(RotoAlphaPart, SceneFramesMoveAndStayInThePictureArea) {
  UseMainView();
  RotoAlphaShow show;
  ASSERT_TRUE(ROTOALPHA_Init());
  std::vector<std::vector<uint32_t>> frames;
  for (float t : {0.1f, 0.45f, 0.8f}) {
    ClearView();
    ROTOALPHA_Scene1(t);
    ROTOALPHA_Layer2(t);
    ROTOALPHA_Flares2(t);
    ROTOALPHA_SolsGrow(t);
    ROTOALPHA_Sols(t);
    frames.push_back(Snapshot());
    EXPECT_GT(LitPixels(frames.back(), 20, 219), 320 * 150) << t;
  }
  EXPECT_GT(Differing(frames[0], frames[1]), 20000);
  EXPECT_GT(Differing(frames[1], frames[2]), 20000);
  // The scene ends with the letterbox (the sprites are drawn after it).
  ClearView(0xFFFFFFFF);
  ROTOALPHA_Scene1(0.3f);
  const std::vector<uint32_t> f = Snapshot();
  EXPECT_EQ(LitPixels(f, 0, 19), 0);
  EXPECT_EQ(LitPixels(f, 220, 239), 0);
  ROTOALPHA_Free();
}

TEST(RotoAlphaPart, FlareSizeFollowsTheLayer) {
  UseMainView();
  RotoAlphaShow show;
  ASSERT_TRUE(ROTOALPHA_Init());
  ROTOALPHA_Layer1(0.1f);  // s = 0: no growth
  ROTOALPHA_Flares3(0);
  const int small = LitPixels(Snapshot());
  ClearView();
  ROTOALPHA_Layer1(0.5625f);  // s = 0.25: 80 more
  ROTOALPHA_Flares3(0);
  const int big = LitPixels(Snapshot());
  EXPECT_GT(small, 0);
  EXPECT_GT(big, small * 2);
  ROTOALPHA_Free();
}

TEST(RotoAlphaPart, MissingTextureFailsTheLoad) {
  UseMainView();
  ErrorCapture errors;
  ShowDir dir;
  dir.Tga32("fons1.tga", 256, 256, [](int, int) { return 1u; });
  EXPECT_FALSE(ROTOALPHA_Init());
  dir.Tga32("fons2.tga", 16, 16, [](int, int) { return 1u; });  // too small to be a texture
  EXPECT_FALSE(ROTOALPHA_Init());
  EXPECT_FALSE(errors.messages().empty());
  // The sequences do nothing with what could not be loaded.
  ClearView();
  ROTOALPHA_Scene1(0.5f);
  ROTOALPHA_Flares1(0.5f);
  EXPECT_EQ(LitPixels(Snapshot()), 0);
  ROTOALPHA_Free();
}

TEST(RotoAlphaPart, RegistersInOrder) {
  EXPECT_EQ(RegisteredNames(ROTOALPHA_Register),
            (std::vector<std::string>{"ROTOALPHA_Scene1", "ROTOALPHA_Flares1",
                                      "ROTOALPHA_Flares2", "ROTOALPHA_Flares3",
                                      "ROTOALPHA_Layer1", "ROTOALPHA_Layer2", "ROTOALPHA_Sols",
                                      "ROTOALPHA_SolsGrow"}));
}

}  // namespace
