#include "base/trig.h"

#include <cstdint>
#include <cstring>

// This file is compiled without contraction of multiplies and adds (the build files say so):
// every operation below rounds on its own, the same on every machine.

namespace {

// The bits of 2/pi after the binary point, 64 to a word, most significant first: word k holds
// the bits of weight 2^-(64k+1) down to 2^-(64k+64). Enough for the reduction of the largest
// double (its last bit has weight 2^971, and 192 bits are read past it).
constexpr int kTwoOverPiWords = 21;
constexpr uint64_t kTwoOverPi[kTwoOverPiWords] = {
    0xA2F9836E4E441529ULL, 0xFC2757D1F534DDC0ULL, 0xDB6295993C439041ULL, 0xFE5163ABDEBBC561ULL,
    0xB7246E3A424DD2E0ULL, 0x06492EEA09D1921CULL, 0xFE1DEB1CB129A73EULL, 0xE88235F52EBB4484ULL,
    0xE99C7026B45F7E41ULL, 0x3991D639835339F4ULL, 0x9C845F8BBDF9283BULL, 0x1FF897FFDE05980FULL,
    0xEF2F118B5A0A6D1FULL, 0x6D367ECF27CB09B7ULL, 0x4F463F669E5FEA2DULL, 0x7527BAC7EBE5F17BULL,
    0x3D0739F78A5292EAULL, 0x6BFB5FB11F8D5D08ULL, 0x56033046FC7B6BABULL, 0xF0CFBC209AF4361DULL,
    0xA9E391615EE61B08ULL};

// pi/2 in fixed point with 127 bits after the point (pi/4 times 2^128), truncated.
constexpr uint64_t kHalfPiHi = 0xC90FDAA22168C234ULL, kHalfPiLo = 0xC4C6628B80DC1CD1ULL;

// The largest double below pi/4: smaller arguments need no reduction.
constexpr double kQuarterPi = 0.78539816339744828;

// The Taylor coefficients (-1)^n / (2n+1)! and (-1)^n / (2n)!, each the double nearest to it.
// Over |r| <= pi/4 the terms left out are below 2^-60 of the result.
constexpr double kS3 = -0.16666666666666666, kS5 = 0.008333333333333333,
                 kS7 = -0.0001984126984126984, kS9 = 2.7557319223985893e-06,
                 kS11 = -2.505210838544172e-08, kS13 = 1.6059043836821613e-10,
                 kS15 = -7.647163731819816e-13, kS17 = 2.8114572543455206e-15;
constexpr double kC4 = 0.041666666666666664, kC6 = -0.001388888888888889,
                 kC8 = 2.48015873015873e-05, kC10 = -2.755731922398589e-07,
                 kC12 = 2.08767569878681e-09, kC14 = -1.1470745597729725e-11,
                 kC16 = 4.779477332387385e-14, kC18 = -1.5619206968586225e-16;

inline uint64_t Bits(double v) {
  uint64_t u;
  std::memcpy(&u, &v, sizeof u);
  return u;
}

// 2^k for -1022 <= k <= 1023, made from its bits.
inline double Pow2(int k) {
  const uint64_t u = (uint64_t)(k + 1023) << 52;
  double v;
  std::memcpy(&v, &u, sizeof v);
  return v;
}

// 64 bits of 2/pi from the bit of weight 2^-pos down; bits of weight 2^0 and above are 0.
uint64_t TwoOverPiBits(int pos) {
  if (pos < 1) {
    const int zeros = 1 - pos;
    return zeros < 64 ? TwoOverPiBits(1) >> zeros : 0;
  }
  const int j = pos - 1, word = j >> 6, shift = j & 63;
  const uint64_t hi = word < kTwoOverPiWords ? kTwoOverPi[word] : 0;
  const uint64_t lo = word + 1 < kTwoOverPiWords ? kTwoOverPi[word + 1] : 0;
  return shift ? (hi << shift) | (lo >> (64 - shift)) : hi;
}

// out = a * b over 32-bit limbs, least significant first; out has na + nb limbs.
void Multiply(const uint32_t* a, int na, const uint32_t* b, int nb, uint32_t* out) {
  for (int i = 0; i < na + nb; i++) out[i] = 0;
  for (int i = 0; i < na; i++) {
    uint64_t carry = 0;
    for (int j = 0; j < nb; j++) {
      const uint64_t t = (uint64_t)a[i] * b[j] + out[i + j] + carry;
      out[i + j] = (uint32_t)t;
      carry = t >> 32;
    }
    out[i + nb] = (uint32_t)carry;
  }
}

// 64 bits of a number held in limbs, from bit `from` up.
uint64_t Take64(const uint32_t* limbs, int count, int from) {
  uint64_t v = 0;
  for (int i = 0; i < 64; i += 32) {
    const int at = from + i, limb = at >> 5, shift = at & 31;
    uint64_t part = limb < count ? limbs[limb] >> shift : 0;
    if (shift && limb + 1 < count) part |= (uint64_t)limbs[limb + 1] << (32 - shift);
    v |= (part & 0xFFFFFFFFULL) << i;
  }
  return v;
}

void Split64(uint64_t v, uint32_t* limbs) {
  limbs[0] = (uint32_t)v;
  limbs[1] = (uint32_t)(v >> 32);
}

// The argument as r = hi + lo with |r| <= pi/4 (about) and x = r + quadrant * pi/2 modulo 2pi.
struct Reduced {
  double hi, lo;
  int quadrant;
};

// x finite, |x| >= pi/4. The exact integer method: x = m 2^e with m a 53-bit integer; the bits of
// 2/pi worth multiples of 4 after the multiplication by x are skipped, the next 192 bits
// multiplied by m give x 2/pi modulo 4 with 190 bits after the point; the nearest whole number
// is the quadrant, and the rest times pi/2 is r.
Reduced Reduce(double x) {
  const uint64_t u = Bits(x);
  const bool negative = (u >> 63) != 0;
  const int e = (int)((u >> 52) & 0x7FF) - 1075;  // x = m 2^e (x is normal here)
  const uint64_t m = (u & ((1ULL << 52) - 1)) | (1ULL << 52);

  // The bit of weight 2^-(e-1) of 2/pi is the first whose product with m 2^e is not a
  // multiple of 4.
  const int first = e - 1;
  uint32_t window[6], mant[2], product[8];
  Split64(TwoOverPiBits(first + 128), window);
  Split64(TwoOverPiBits(first + 64), window + 2);
  Split64(TwoOverPiBits(first), window + 4);
  Split64(m, mant);
  Multiply(mant, 2, window, 6, product);
  // The product is x 2/pi times 2^190 (modulo 4 2^190).
  int quadrant = (int)(product[5] >> 30) & 3;
  uint64_t fracHi = Take64(product, 8, 126), fracLo = Take64(product, 8, 62);
  bool below = false;  // the rest is taken from the next whole number down to it
  if (fracHi >> 63) {
    quadrant = (quadrant + 1) & 3;
    fracLo = ~fracLo + 1;
    fracHi = ~fracHi + (fracLo == 0 ? 1 : 0);
    below = true;
  }
  // r = fraction * pi/2: 128 bits times 128 bits, the top 128 of the 255 after the point.
  uint32_t frac[4], halfPi[4], r[8];
  Split64(fracLo, frac);
  Split64(fracHi, frac + 2);
  Split64(kHalfPiLo, halfPi);
  Split64(kHalfPiHi, halfPi + 2);
  Multiply(frac, 4, halfPi, 4, r);
  uint64_t rHi = Take64(r, 8, 191), rLo = Take64(r, 8, 127);  // r times 2^128
  Reduced out = {0.0, 0.0, quadrant};
  if (rHi == 0 && rLo == 0) return out;
  // Normalise and cut into two doubles of 53 bits each: hi is r truncated, lo the next bits.
  int shift = 0;
  while (!(rHi >> 63)) {
    rHi = (rHi << 1) | (rLo >> 63);
    rLo <<= 1;
    shift++;
  }
  const uint64_t top = rHi >> 11;
  const uint64_t next = ((rHi & 0x7FF) << 42) | (rLo >> 22);
  out.hi = (double)top * Pow2(-128 - shift + 75);
  out.lo = (double)next * Pow2(-128 - shift + 22);
  if (below != negative) {
    out.hi = -out.hi;
    out.lo = -out.lo;
  }
  if (negative) out.quadrant = (4 - quadrant) & 3;
  return out;
}

// x * x exactly as z + err (Dekker's product: each factor cut into halves of 26 bits).
inline void Square(double x, double* z, double* err) {
  const double c = 134217729.0 * x;  // 2^27 + 1
  const double h = c - (c - x), l = x - h;
  *z = x * x;
  *err = ((h * h - *z) + 2.0 * h * l) + l * l;
}

// sin(hi + lo) for |hi + lo| <= pi/4, |lo| below the last place of hi.
double SinKernel(double hi, double lo) {
  const double z = hi * hi;
  const double p =
      kS3 + z * (kS5 + z * (kS7 + z * (kS9 + z * (kS11 + z * (kS13 + z * (kS15 + z * kS17))))));
  return hi + (hi * z * p + lo * (1.0 - 0.5 * z));
}

// cos(hi + lo) likewise. 1 - hi^2/2 is summed with its rounding errors kept apart.
double CosKernel(double hi, double lo) {
  double z, zErr;
  Square(hi, &z, &zErr);
  const double half = 0.5 * z;
  const double w = 1.0 - half;
  const double wErr = (1.0 - w) - half;  // exact: 1 - half rounded to w loses this
  const double p = kC4 + z * (kC6 + z * (kC8 + z * (kC10 + z * (kC12 + z * (kC14 + z * (kC16 + z * kC18))))));
  return w + ((wErr - 0.5 * zErr) + (z * z * p - hi * lo));
}

inline bool Finite(double x) { return ((Bits(x) >> 52) & 0x7FF) != 0x7FF; }
inline double Abs(double x) { return x < 0 ? -x : x; }

}  // namespace

double TRIG_Sin(double x) {
  if (!Finite(x)) return x - x;  // NaN
  const double a = Abs(x);
  if (a < 7.450580596923828e-09) return x;  // 2^-27: x^3/6 is below half its last place
  if (a <= kQuarterPi) return SinKernel(x, 0.0);
  const Reduced r = Reduce(x);
  switch (r.quadrant) {
    case 0: return SinKernel(r.hi, r.lo);
    case 1: return CosKernel(r.hi, r.lo);
    case 2: return -SinKernel(r.hi, r.lo);
    default: return -CosKernel(r.hi, r.lo);
  }
}

double TRIG_Cos(double x) {
  if (!Finite(x)) return x - x;
  const double a = Abs(x);
  if (a < 7.450580596923828e-09) return 1.0;  // x^2/2 is below half the last place of 1
  if (a <= kQuarterPi) return CosKernel(x, 0.0);
  const Reduced r = Reduce(x);
  switch (r.quadrant) {
    case 0: return CosKernel(r.hi, r.lo);
    case 1: return -SinKernel(r.hi, r.lo);
    case 2: return -CosKernel(r.hi, r.lo);
    default: return SinKernel(r.hi, r.lo);
  }
}

float TRIG_Sinf(float x) { return (float)TRIG_Sin((double)x); }
float TRIG_Cosf(float x) { return (float)TRIG_Cos((double)x); }
