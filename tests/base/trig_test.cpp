// The program's own sine and cosine: close to the C library's over edge arguments and a sweep,
// exact where the library is not, and the same bits on every build.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

#include "base/trig.h"

namespace {

uint64_t Bits(double v) {
  uint64_t u;
  std::memcpy(&u, &v, sizeof u);
  return u;
}
uint32_t Bits(float v) {
  uint32_t u;
  std::memcpy(&u, &v, sizeof u);
  return u;
}

// How many doubles (or floats) lie between a and b: 0 for the same value, 1 for neighbours.
// Both are finite and of one sign, or one of them is zero.
int64_t UlpsApart(double a, double b) {
  const int64_t ia = (int64_t)Bits(a), ib = (int64_t)Bits(b);
  const int64_t sa = ia < 0 ? INT64_MIN - ia : ia, sb = ib < 0 ? INT64_MIN - ib : ib;
  return sa > sb ? sa - sb : sb - sa;
}
int64_t UlpsApart(float a, float b) {
  const int32_t ia = (int32_t)Bits(a), ib = (int32_t)Bits(b);
  const int64_t sa = ia < 0 ? (int64_t)INT32_MIN - ia : ia, sb = ib < 0 ? (int64_t)INT32_MIN - ib : ib;
  return sa > sb ? sa - sb : sb - sa;
}

double Pow2(int k) { return std::ldexp(1.0, k); }

// The C library's sin and cos are within a unit in the last place of the truth, and so are the
// program's: the two differ by at most one step.
TEST(Trig, EdgeArgumentsAgreeWithTheCLibraryWithinOneUlp) {
  const double pi = 3.14159265358979311600;  // the double nearest pi
  const double args[] = {
      0.0, DBL_MIN, 5e-324, 1e-300, 1e-9, 7.450580596923828e-09 /* 2^-27 */, 1e-5, 0.1, 0.5,
      0.78539816339744828 /* below pi/4 */, 0.78539816339744839 /* above it */, 1.0,
      pi / 2, pi, 3 * pi / 2, 2 * pi, 10 * pi, 100 * pi, 1e6 * pi, 1e15 * pi,
      3.141621 /* the show's own pi */, 720.0 * 3.141621 / 180.0, 1e6, 12345678.9,
      Pow2(30), Pow2(52), Pow2(53) - 1, Pow2(60), 1e22, 1e100, 1e200, 1e300, DBL_MAX,
  };
  for (double a : args)
    for (double x : {a, -a}) {
      SCOPED_TRACE(x);
      EXPECT_LE(UlpsApart(TRIG_Sin(x), std::sin(x)), 1);
      EXPECT_LE(UlpsApart(TRIG_Cos(x), std::cos(x)), 1);
      const float f = (float)x;
      if (!std::isfinite(f)) continue;  // past the floats' range
      EXPECT_LE(UlpsApart(TRIG_Sinf(f), std::sin(f)), 1);
      EXPECT_LE(UlpsApart(TRIG_Cosf(f), std::cos(f)), 1);
    }
}

TEST(Trig, ZerosTinyValuesInfinitiesAndNaN) {
  EXPECT_EQ(Bits(TRIG_Sin(0.0)), Bits(0.0));
  EXPECT_EQ(Bits(TRIG_Sin(-0.0)), Bits(-0.0));  // sin keeps the sign of zero
  EXPECT_EQ(Bits(TRIG_Sinf(-0.0f)), Bits(-0.0f));
  EXPECT_EQ(TRIG_Cos(-0.0), 1.0);
  EXPECT_EQ(TRIG_Cosf(0.0f), 1.0f);
  // Below 2^-27 sin x is x and cos x is 1 to the last bit.
  for (double x : {5e-324, -1e-300, 3e-9}) {
    EXPECT_EQ(TRIG_Sin(x), x);
    EXPECT_EQ(TRIG_Cos(x), 1.0);
  }
  for (double x : {INFINITY, -INFINITY, NAN, -NAN}) {
    EXPECT_TRUE(std::isnan(TRIG_Sin(x))) << x;
    EXPECT_TRUE(std::isnan(TRIG_Cos(x))) << x;
    EXPECT_TRUE(std::isnan(TRIG_Sinf((float)x))) << x;
    EXPECT_TRUE(std::isnan(TRIG_Cosf((float)x))) << x;
  }
}

// The double closest to a multiple of pi/2 (6381956970095103 2^797, about 2^-61 from one):
// the reduction must keep about 120 bits of 2/pi to get its cosine right. The values are the
// correctly rounded ones, worked out in exact integer arithmetic with pi from Machin's formula.
TEST(Trig, TheHardestArgumentIsReducedExactly) {
  const double x = 6381956970095103.0 * Pow2(797);
  EXPECT_EQ(TRIG_Cos(x), -0x1.14ae72e6ba22fp-61);
  EXPECT_EQ(TRIG_Sin(x), 1.0);
  EXPECT_EQ(TRIG_Cos(-x), -0x1.14ae72e6ba22fp-61);
  EXPECT_EQ(TRIG_Sin(-x), -1.0);
}

// Arguments of every size the show uses and far beyond, against the C library; with a wider
// long double also against the truth (a unit in the last place at most).
TEST(Trig, ASweepStaysWithinOneUlpOfTheCLibraryAndOfTheTruth) {
  std::mt19937_64 random(20270101);
  double worst = 0;
  for (int i = 0; i < 200000; i++) {
    // A random mantissa and sign with an exponent from 2^-30 to 2^70.
    uint64_t u = random();
    u = (u & 0x800FFFFFFFFFFFFFULL) | ((uint64_t)(1023 - 30 + (int)(random() % 101)) << 52);
    double x;
    std::memcpy(&x, &u, sizeof x);
    const double s = TRIG_Sin(x), c = TRIG_Cos(x);
    ASSERT_LE(UlpsApart(s, std::sin(x)), 1) << x;
    ASSERT_LE(UlpsApart(c, std::cos(x)), 1) << x;
    const float f = (float)x;
    ASSERT_LE(UlpsApart(TRIG_Sinf(f), std::sin(f)), 1) << f;
    ASSERT_LE(UlpsApart(TRIG_Cosf(f), std::cos(f)), 1) << f;
    ASSERT_EQ(TRIG_Sinf(f), (float)TRIG_Sin((double)f));
    if (sizeof(long double) > sizeof(double)) {
      for (int which = 0; which < 2; which++) {
        const long double truth = which ? cosl((long double)x) : sinl((long double)x);
        const double got = which ? c : s;
        const double near = (double)truth;
        const double ulp = std::nextafter(std::fabs(near), INFINITY) - std::fabs(near);
        const double error = (double)(std::fabs((long double)got - truth) / ulp);
        if (error > worst) worst = error;
      }
    }
  }
  EXPECT_LT(worst, 1.0);
}

// The same bits on every build (the browser's as the desktop's): the results over a fixed set
// of arguments hashed. The value was printed by this build and by the same code compiled with
// emscripten and run under node; the C library's sin and cos give another hash on each of them.
// A compiler that fuses the multiplies and adds of the polynomials changes it.
TEST(Trig, EveryBuildComputesTheSameBits) {
  std::mt19937_64 random(7);
  uint64_t hash = 1469598103934665603ULL;
  auto mix = [&hash](uint64_t v) { hash = (hash ^ v) * 1099511628211ULL; };
  for (int i = 0; i < 100000; i++) {
    uint64_t u = random();
    if (i % 3 == 0) u = (u & 0x800FFFFFFFFFFFFFULL) | ((uint64_t)(1023 - 40 + (int)(random() % 80)) << 52);
    double x;
    std::memcpy(&x, &u, sizeof x);
    mix(Bits(TRIG_Sin(x)));
    mix(Bits(TRIG_Cos(x)));
    mix(Bits(TRIG_Sinf((float)x)));
    mix(Bits(TRIG_Cosf((float)x)));
  }
  EXPECT_EQ(hash, 0xd456196500f0c777ULL) << std::hex << hash;
}

// Nothing is kept from call to call: the same arguments asked in the other order, and each
// twice in a row, give the same bits.
TEST(Trig, ResultsDoNotDependOnEarlierCalls) {
  const double args[] = {0.3, -2.5, 7.0, 1e9, -1e300, 0.78539816339744839, 3e-9, 123.456};
  const int n = sizeof args / sizeof args[0];
  uint64_t forward[2 * n];
  for (int i = 0; i < n; i++) {
    forward[2 * i] = Bits(TRIG_Sin(args[i]));
    forward[2 * i + 1] = Bits(TRIG_Cos(args[i]));
  }
  for (int i = n - 1; i >= 0; i--) {
    EXPECT_EQ(Bits(TRIG_Cos(args[i])), forward[2 * i + 1]) << args[i];
    EXPECT_EQ(Bits(TRIG_Sin(args[i])), forward[2 * i]) << args[i];
    EXPECT_EQ(Bits(TRIG_Sin(args[i])), forward[2 * i]) << args[i];
  }
}

}  // namespace
