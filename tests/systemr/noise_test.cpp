// Noise tables, lattice and fractal noise, procedural layers and the surface colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "systemr/sysr_internal.h"
#include "sysr_test_util.h"

using namespace sysr_test;

namespace {

TRTextureLayer StripeLayer(float r0, float g0, float b0, float a0, float r1, float g1, float b1,
                           float a1) {
  TRTextureLayer l{};
  l.Kind = SYSR_LAYER_STRIPES;
  l.RampCount = 2;
  l.Ramp[0] = TRRampEntry{0.0f, r0, g0, b0, a0};
  l.Ramp[1] = TRRampEntry{1.0f, r1, g1, b1, a1};
  l.Size = 0.5f;
  l.Noise = TRNoiseParams{0.5f, 1.3f, 2};
  return l;
}

struct Rgba {
  float c[4];
};

Rgba Eval(const TRTextureLayer& l, TRVector p, float scale, float inverse) {
  Rgba out{{-1, -1, -1, -1}};
  SYSR_EvalLayer(&l, &p, scale, inverse, out.c);
  return out;
}

TEST(SysrNoise, TablesArePermutationAndGradientsFromSeedZero) {
  FreshWorld();
  Traces().clear();
  SYSR_AllocNoiseTables();
  ASSERT_EQ(Traces().size(), 1u);
  EXPECT_EQ(Traces()[0], "SystemR-Alloc Procedural textures Noise Tables");
  ASSERT_NE(SYSR_State.Perm, nullptr);
  std::vector<int16_t> first(SYSR_State.Perm, SYSR_State.Perm + SYSR_PERM_SIZE);
  std::vector<int16_t> sorted = first;
  std::sort(sorted.begin(), sorted.end());
  for (int i = 0; i < SYSR_PERM_SIZE; i++) ASSERT_EQ(sorted[i], i);
  // The shuffle starts from seed 0 every time: the same permutation again.
  SYSR_AllocNoiseTables();
  EXPECT_TRUE(std::equal(first.begin(), first.end(), SYSR_State.Perm));
  // The shuffle's recurrence, worked independently: seed = seed * 1812433253 + 12345,
  // j = (seed >> 16) & 0xFFF, entries i = 4095 .. 0 swapped with j.
  std::vector<int16_t> expect(SYSR_PERM_SIZE);
  for (int i = 0; i < SYSR_PERM_SIZE; i++) expect[i] = (int16_t)i;
  uint32_t seed = 0;
  for (int i = SYSR_PERM_SIZE - 1; i >= 0; i--) {
    seed = seed * 1812433253u + 12345u;
    std::swap(expect[i], expect[(seed >> 16) & 0xFFF]);
  }
  EXPECT_EQ(first, expect);
  bool varied = false;
  for (int i = 0; i < SYSR_GRAD_SIZE; i++) {
    EXPECT_GE(SYSR_State.Grad[i], -1.0f);
    EXPECT_LE(SYSR_State.Grad[i], 1.0f);
    if (SYSR_State.Grad[i] != SYSR_State.Grad[0]) varied = true;
  }
  EXPECT_TRUE(varied);
}

TEST(SysrNoise, RangeAndContinuity) {
  FreshWorld();
  SYSR_AllocNoiseTables();
  float lo = 1, hi = 0, maxJump = 0;
  for (int i = 0; i < 20000; i++) {
    float x = (float)((i * 7919) % 1000) * 0.0731f - 36.0f;
    float y = (float)((i * 104729) % 997) * 0.0593f - 29.0f;
    float z = (float)(i % 211) * 0.337f - 35.0f;
    float n = SYSR_Noise(x, y, z);
    ASSERT_GE(n, 0.0f);
    ASSERT_LE(n, 1.0f);
    lo = std::min(lo, n);
    hi = std::max(hi, n);
    maxJump = std::max(maxJump, std::fabs(SYSR_Noise(x + 0.001f, y, z) - n));
  }
  EXPECT_LT(lo, 0.25f);  // a real field, not a constant
  EXPECT_GT(hi, 0.75f);
  EXPECT_LT(maxJump, 0.02f);  // smooth across lattice cells

  // Two octaves with amplitude factor 1.3 stay within 1 + 1.3 and go past 1.
  TRNoiseParams params{0.5f, 1.3f, 2};
  float fmax = 0;
  for (int i = 0; i < 20000; i++) {
    float x = (float)(i % 137) * 0.21f, y = (float)(i / 137) * 0.19f;
    float f = SYSR_FractalNoise(x, y, 1.7f, &params);
    ASSERT_LE(f, 2.3f + 1e-6f);
    fmax = std::max(fmax, f);
  }
  EXPECT_GT(fmax, 1.2f);
  TRNoiseParams one{0.5f, 1.3f, 1};
  EXPECT_EQ(SYSR_FractalNoise(3.3f, 1.1f, 0.2f, &one), SYSR_Noise(3.3f, 1.1f, 0.2f));
  TRNoiseParams three{0.5f, 2.0f, 3};
  float p = 0.8f;
  EXPECT_FLOAT_EQ(SYSR_FractalNoise(p, p, p, &three),
                  SYSR_Noise(p, p, p) + 2.0f * SYSR_Noise(0.5f * p, 0.5f * p, 0.5f * p) +
                      4.0f * SYSR_Noise(0.25f * p, 0.25f * p, 0.25f * p));
}

TEST(SysrLayer, StripesWithoutTurbulenceAreStraightBands) {
  FreshWorld();
  SYSR_AllocNoiseTables();
  TRTextureLayer l = StripeLayer(0, 0, 0, 0, 1, 1, 1, 1);
  const float scale = 2.0f;
  for (float x = 0.1f; x < 4.0f; x += 0.3f) {
    Rgba a = Eval(l, TRVector{x, 0, 0}, scale, 1 / scale);
    Rgba b = Eval(l, TRVector{x, 5.5f, -3.25f}, scale, 1 / scale);  // other y and z
    Rgba c = Eval(l, TRVector{x + scale, 1, 1}, scale, 1 / scale);  // one period on
    EXPECT_FLOAT_EQ(a.c[0], b.c[0]) << x;
    EXPECT_NEAR(a.c[0], c.c[0], 1e-3f) << x;
    EXPECT_NEAR(a.c[0], std::fmod(x + 10000.0f, scale) / scale, 1e-3f) << x;
  }
  // With turbulence the bands bend: the same x gives different colours across y.
  l.Turbulence[0] = 1.25f;
  float spread = 0;
  Rgba base = Eval(l, TRVector{0.7f, 0, 0}, scale, 1 / scale);
  for (float y = 0.2f; y < 5; y += 0.2f)
    spread = std::max(spread, std::fabs(Eval(l, TRVector{0.7f, y, 0}, scale, 1 / scale).c[0] -
                                         base.c[0]));
  EXPECT_GT(spread, 0.05f);
}

TEST(SysrLayer, RampEndsAndABARamp) {
  FreshWorld();
  TRTextureLayer l = StripeLayer(0.1f, 0.2f, 0.3f, 0.4f, 0.9f, 0.8f, 0.7f, 0.6f);
  // v = fmod(x + 10000, scale) * inverse: scale 4 with inverse 0.5 reaches v = 1 exactly.
  Rgba first = Eval(l, TRVector{0, 0, 0}, 4, 0.5f);
  Rgba last = Eval(l, TRVector{2, 0, 0}, 4, 0.5f);
  Rgba wrapped = Eval(l, TRVector{3, 0, 0}, 4, 0.5f);  // v = 1.5 -> 0.5
  const float f[4] = {0.1f, 0.2f, 0.3f, 0.4f}, e[4] = {0.9f, 0.8f, 0.7f, 0.6f};
  for (int k = 0; k < 4; k++) {
    EXPECT_EQ(first.c[k], f[k]);
    EXPECT_EQ(last.c[k], e[k]);
    EXPECT_FLOAT_EQ(wrapped.c[k], (f[k] + e[k]) / 2);
  }
  // A, B, A: bands fade A -> B -> A across each period.
  l.RampCount = 3;
  l.Ramp[0] = TRRampEntry{0.0f, 1, 0, 0, 0};
  l.Ramp[1] = TRRampEntry{0.5f, 0, 0, 1, 1};
  l.Ramp[2] = TRRampEntry{1.0f, 1, 0, 0, 0};
  EXPECT_EQ(Eval(l, TRVector{0, 0, 0}, 1, 1).c[0], 1.0f);
  EXPECT_EQ(Eval(l, TRVector{0.5f, 0, 0}, 1, 1).c[2], 1.0f);
  for (float x = 0.05f; x < 0.5f; x += 0.05f) {
    Rgba up = Eval(l, TRVector{x, 0, 0}, 1, 1), down = Eval(l, TRVector{1 - x, 0, 0}, 1, 1);
    EXPECT_NEAR(up.c[0], 1 - 2 * x, 2e-3f) << x;
    EXPECT_NEAR(up.c[2], down.c[2], 3e-3f) << x;
    EXPECT_NEAR(up.c[0], down.c[0], 3e-3f) << x;
  }
}

TEST(SysrLayer, RingsAroundTheZAxis) {
  FreshWorld();
  TRTextureLayer l = StripeLayer(0, 0, 0, 0, 1, 1, 1, 1);
  l.Kind = SYSR_LAYER_RINGS;
  Rgba a = Eval(l, TRVector{0.6f, 0.8f, 0}, 3, 1.0f / 3);
  Rgba b = Eval(l, TRVector{1.0f, 0, 7}, 3, 1.0f / 3);
  Rgba c = Eval(l, TRVector{0, -1.0f, -2}, 3, 1.0f / 3);
  EXPECT_NEAR(a.c[0], 1.0f / 3, 1e-5f);
  EXPECT_FLOAT_EQ(a.c[0], b.c[0]);
  EXPECT_FLOAT_EQ(a.c[0], c.c[0]);
}

TEST(SysrLayer, CheckerPicksTheChainByCellParity) {
  FreshWorld();
  TRTextureLayer red = StripeLayer(1, 0, 0, 0.3f, 1, 0, 0, 0.3f);
  TRTextureLayer blue = StripeLayer(0, 0, 1, 1, 0, 0, 1, 1);
  TRTextureLayer half = StripeLayer(0, 1, 0, 0.5f, 0, 1, 0, 0.5f);
  TRTextureLayer checker{};
  checker.Kind = SYSR_LAYER_CHECKER;
  checker.Size = 1.0f;
  checker.Even = &red;
  checker.Odd = &blue;
  struct Case {
    TRVector p;
    bool even;
  };
  const Case cases[] = {{{0.25f, 0.25f, 0.25f}, true},  {{0.75f, 0.25f, 0.25f}, false},
                        {{0.75f, 0.75f, 0.25f}, true},  {{0.75f, 0.75f, 0.75f}, false},
                        {{1.25f, 0.25f, 0.25f}, true},  {{-0.25f, 0.25f, 0.25f}, false}};
  for (const Case& c : cases) {
    Rgba out{{0.5f, 0.5f, 0.5f, 0.7f}};
    SYSR_EvalLayer(&checker, &c.p, 1, 1, out.c);
    // The chain's first layer weighs 1 with its alpha forced to 1: it replaces the colour.
    EXPECT_EQ(out.c[0], c.even ? 1.0f : 0.0f) << c.p.x;
    EXPECT_EQ(out.c[2], c.even ? 0.0f : 1.0f) << c.p.x;
    EXPECT_EQ(out.c[3], 0.7f);  // the incoming alpha stays
  }
  // A second layer of alpha 0.5 blends half over the first; the accumulated alpha is
  // 0.5 * 0.5 + 0.5 * 1 = 0.75, the weight of the chain over the incoming colour.
  red.Next = &half;
  Rgba out{{0, 0, 0, 0}};
  TRVector p{0.25f, 0.25f, 0.25f};
  SYSR_EvalLayer(&checker, &p, 1, 1, out.c);
  EXPECT_FLOAT_EQ(out.c[0], 0.75f * 0.5f);
  EXPECT_FLOAT_EQ(out.c[1], 0.75f * 0.5f);
  // A checker that contains itself stops instead of recursing for ever.
  checker.Even = &checker;
  SYSR_EvalLayer(&checker, &p, 1, 1, out.c);
}

TEST(SysrSurface, ChainBlendBytesAndTransparentText) {
  FreshWorld();
  SYSR_AllocNoiseTables();
  TRObject* s = SYSR_NewSphere();
  AddAndSelect(s);
  SYSR_SetSphere(0, 0, 0, 1, 1, 1);
  TRTextureLayer first = StripeLayer(1, 0, 0, 0.25f, 1, 0, 0, 0.25f);
  TRTextureLayer second = StripeLayer(0, 0, 1, 0.5f, 0, 0, 1, 0.5f);
  first.Next = &second;
  SYSR_SetLayers(&first);
  s->Flags |= TRANSPARENT_TEXT;
  TRVector p{0, 0, -1};
  TRColor c{};
  SYSR_SurfaceColor(&c, &p);
  EXPECT_EQ(c.R, 127);  // trunc(0.5 * 255)
  EXPECT_EQ(c.G, 0);
  EXPECT_EQ(c.B, 127);
  EXPECT_EQ(c.A, 63);   // the first layer's alpha
  EXPECT_EQ(s->Alpha, 63);
  EXPECT_TRUE(s->Flags & TRANSPARENT);
  first.Ramp[0].A = first.Ramp[1].A = 0;
  SYSR_SurfaceColor(&c, &p);
  EXPECT_EQ(c.A, 0);
  EXPECT_FALSE(s->Flags & TRANSPARENT);
  // Without a chain the kind's own colour comes back.
  SYSR_SetLayers(nullptr);
  SYSR_SetColor(9, 8, 7);
  SYSR_SurfaceColor(&c, &p);
  EXPECT_EQ(Pixel(c) & 0xFFFFFF, 0x090807u);
}

}  // namespace
