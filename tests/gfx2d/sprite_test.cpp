// The SSE2 scaled additive sprite held against the plain one: random sprites and views, every
// size class (the clamps, sizes around multiples of four and around the sprite's own 64), and
// corners touching and crossing each edge of the view. The buffers carry guard bytes, so a
// texel fetched outside the sprite or a pixel written outside the view stops the test.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <vector>

#include "gfx2d/gfx.h"
#include "gfx2d/gfx_simd.h"
#include "guarded.h"

#if GFX_HAVE_SSE2
namespace {

const int kW = 320, kH = 240;

// Random texels with some fully bright and fully dark ones, so saturation and the untouched
// case both occur; the fourth byte is random too.
void RandomSprite(Guarded<uint32_t>& sprite, std::mt19937& rng) {
  for (size_t i = 0; i < sprite.size(); i++) {
    const uint32_t kind = rng() % 8;
    sprite[i] = kind == 0 ? 0xFFFFFFFFu : kind == 1 ? (rng() & 0xFF000000u) : (uint32_t)rng();
  }
}

// Draws the sprite with both forms on copies of the same view and compares the whole views.
struct Pair {
  Guarded<uint32_t> plain{(size_t)(kW * kH)}, sse2{(size_t)(kW * kH)};
  std::vector<uint32_t> base = std::vector<uint32_t>(kW * kH);

  ::testing::AssertionResult Draw(const Guarded<uint32_t>& sprite, int32_t cx, int32_t cy,
                                  int32_t size) {
    std::memcpy(plain.data(), base.data(), plain.bytes());
    std::memcpy(sse2.data(), base.data(), sse2.bytes());
    GFX_SpriteAdd32Plain(plain.data(), sprite.data(), cx, cy, size);
    GFX_SpriteAdd32Sse2(sse2.data(), sprite.data(), cx, cy, size);
    if (!plain.GuardsIntact() || !sse2.GuardsIntact())
      return ::testing::AssertionFailure() << "a guard byte changed";
    for (int i = 0; i < kW * kH; i++)
      if (plain[i] != sse2[i])
        return ::testing::AssertionFailure()
               << "pixel " << i % kW << "," << i / kW << ": plain " << std::hex << plain[i]
               << " sse2 " << sse2[i];
    return ::testing::AssertionSuccess();
  }
};

int32_t Clamped(int32_t size) { return size < 3 ? 3 : size > 200 ? 200 : size; }

// Corner positions along one axis of the given length for a drawn size sz: wholly before the
// edge, touching it from outside, crossing it by one pixel or by half, flush with it, just
// inside; the same at the far edge; the middle.
std::vector<int64_t> Corners(int32_t length, int32_t sz) {
  return {-sz - 1,         -sz,        -sz + 1,        -sz / 2,    -1, 0, 1,
          length / 2 - sz / 2, length - sz - 1, length - sz, length - sz + 1,
          length - sz / 2, length - 1, length,     length + 1};
}

TEST(Gfx2dSpriteSse2, MatchesPlainAtEveryEdgeForEverySizeClass) {
  std::mt19937 rng(20240611);
  Guarded<uint32_t> sprite(64 * 64);
  Pair pair;
  const int32_t sizes[] = {INT_MIN, -7, 0, 1, 2,  3,   4,   5,   6,   7,   8,   12,  13,
                           14,      15, 31, 32, 33, 40,  63,  64,  65,  66,  99,  127, 128,
                           129,     130, 197, 198, 199, 200, 201, 5000, INT_MAX};
  for (int32_t size : sizes) {
    RandomSprite(sprite, rng);
    for (uint32_t& p : pair.base) p = rng();
    const int32_t sz = Clamped(size);
    for (int64_t x0 : Corners(kW, sz))
      for (int64_t y0 : Corners(kH, sz)) {
        // The centre that puts the corner there (the corner is centre - size / 2).
        const int32_t cx = (int32_t)(x0 + sz / 2), cy = (int32_t)(y0 + sz / 2);
        ASSERT_TRUE(pair.Draw(sprite, cx, cy, size))
            << "size " << size << " at " << cx << "," << cy;
      }
    ASSERT_TRUE(sprite.GuardsIntact());
  }
}

TEST(Gfx2dSpriteSse2, MatchesPlainOverRandomSpritesAndPlaces) {
  std::mt19937 rng(77);
  Guarded<uint32_t> sprite(64 * 64);
  Pair pair;
  const int32_t extremes[] = {INT_MIN, INT_MIN + 1, -100000, 100000, INT_MAX - 1, INT_MAX};
  for (int trial = 0; trial < 600; trial++) {
    if (trial % 20 == 0) {
      RandomSprite(sprite, rng);
      for (uint32_t& p : pair.base) p = trial % 40 ? rng() : rng() & 0x0F0F0F0Fu;
    }
    const int32_t size =
        rng() % 10 == 0 ? (int32_t)(rng() % 400) - 100 : 3 + (int32_t)(rng() % 198);
    int32_t cx = (int32_t)(rng() % 760) - 220, cy = (int32_t)(rng() % 680) - 220;
    if (rng() % 25 == 0) cx = extremes[rng() % 6];
    if (rng() % 25 == 0) cy = extremes[rng() % 6];
    ASSERT_TRUE(pair.Draw(sprite, cx, cy, size)) << "size " << size << " at " << cx << "," << cy;
  }
  EXPECT_TRUE(sprite.GuardsIntact());
}

// The view as a whole: a burst of overlapping sprites, as the particle scene draws them, gives
// the same picture through either form of the public operation.
TEST(Gfx2dSpriteSse2, PublicOperationFollowsTheChosenForm) {
  std::mt19937 rng(5);
  Guarded<uint32_t> sprite(64 * 64);
  RandomSprite(sprite, rng);
  for (size_t i = 0; i < sprite.size(); i++) sprite[i] &= 0xFF3F3F3Fu;  // slow saturation
  std::vector<uint32_t> views[2];
  for (bool simd : {false, true}) {
    ASSERT_EQ(GFX_SelectSimd(simd), simd);
    Guarded<uint32_t> view(kW * kH);
    std::mt19937 places(9);
    for (int i = 0; i < 1000; i++)
      GFX_SpriteAdd32(view.data(), sprite.data(), (int32_t)(places() % 360) - 20,
                      (int32_t)(places() % 280) - 20, 4 + (int32_t)(places() % 30));
    EXPECT_TRUE(view.GuardsIntact());
    views[simd] = view.Copy();
  }
  GFX_SelectSimd(true);
  EXPECT_EQ(views[0], views[1]);
  int lit = 0;
  for (uint32_t p : views[1]) lit += (p & 0x00FFFFFFu) != 0;
  EXPECT_GT(lit, kW * kH / 2);
}

}  // namespace
#endif  // GFX_HAVE_SSE2
