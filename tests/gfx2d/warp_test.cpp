// Warp tables: the generators' entries and clamping, the bilinear fetch at the edges, the
// in-place visiting orders of the appliers and the combines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "gfx2d/warp.h"
#include "gfx2d/warp_simd.h"
#include "guarded.h"

namespace {

const int W = 320, H = 240;

class Gfx2dWarp : public ::testing::Test {
 protected:
  void SetUp() override {
    view = MakeCurrentView(W, H);
    ASSERT_TRUE(WARP_Init());
  }
  void TearDown() override {
    WARP_Free();
    VIEW_Free(view);
  }
  static const WARP_Entry& At(const WARP_Entry* table, int x, int y) {
    return table[(y - 1) * (W - 2) + (x - 1)];
  }
  View* view = nullptr;
};

TEST_F(Gfx2dWarp, InitFillsTheZoomTableAroundTheLensCentre) {
  // c = 10, centre (160, 130): (170 + 1 - 1) * 256.
  EXPECT_EQ(At(WARP_ZoomTable, 170, 130).X, 43520u);
  EXPECT_EQ(At(WARP_ZoomTable, 170, 130).Y, 130u * 256);
  // The centre itself uses r = 0.01: no division by zero, the pixel samples itself.
  EXPECT_EQ(At(WARP_ZoomTable, 160, 130).X, 160u * 256);
  EXPECT_EQ(At(WARP_ZoomTable, 160, 130).Y, 130u * 256);
  // (100, 130): dx = -60, r = 60: 100 - 1 + 6 = 105.
  EXPECT_EQ(At(WARP_ZoomTable, 100, 130).X, 105u * 256);
}

TEST_F(Gfx2dWarp, SourcesOutsideTheViewAreClampedToTheLastColumnOrRow) {
  WARP_MakePush(160, 120, 10);
  EXPECT_EQ(At(WARP_PushTable, 5, 120).X, 319u * 256) << "x = -5 is a huge unsigned number";
  EXPECT_EQ(At(WARP_PushTable, 5, 120).Y, 120u * 256);
  EXPECT_EQ(At(WARP_PushTable, 310, 120).X, 319u * 256) << "x = 320";
  EXPECT_EQ(At(WARP_PushTable, 309, 120).X, 319u * 256);
  EXPECT_EQ(At(WARP_PushTable, 308, 120).X, 318u * 256);
  EXPECT_EQ(At(WARP_PushTable, 160, 235).Y, 239u * 256);
  // Pull: c pixels closer to the centre; the centre itself stays put.
  WARP_MakePull(160, 120, 2.5f);
  EXPECT_EQ(At(WARP_PullTable, 200, 120).X, (uint32_t)(197.5 * 256));
  EXPECT_EQ(At(WARP_PullTable, 160, 150).Y, (uint32_t)(147.5 * 256));
  EXPECT_EQ(At(WARP_PullTable, 160, 120).X, 160u * 256);
  // Wave: the half-pixel shift puts r = 0 at (160, 120) for the centre (160.5, 120.5).
  WARP_MakeWave(160.5f, 120.5f, 80, 0);
  EXPECT_EQ(At(WARP_ZoomTable, 160, 120).X, 160u * 256);
  EXPECT_EQ(At(WARP_ZoomTable, 160, 120).Y, 120u * 256);
  // Centre (160, 120), pixel (170, 120): dx = 10.5, dy = 0.5.
  WARP_MakeWave(160, 120, 80, 0);
  const WARP_Entry e = At(WARP_ZoomTable, 170, 120);
  const double r = std::sqrt(10.5 * 10.5 + 0.25);
  EXPECT_EQ(e.X, (uint32_t)(int64_t)((170 + std::cos(0.1) * 10.5 / r - 10.5 / 80) * 256));
  EXPECT_EQ(e.Y, (uint32_t)(int64_t)((120 + std::sin(2.1) * 0.5 / r - 0.5 / 80) * 256));
}

TEST_F(Gfx2dWarp, FetchInterpolatesAndRepeatsTheEdgePixel) {
  Guarded<uint32_t> src(W * H);
  src[10 * W + 20] = 0x00000064u;  // blue 100
  src[10 * W + 21] = 0x000000C8u;  // blue 200
  src[11 * W + 20] = 0x00FF0000u;  // red 255
  src[11 * W + 21] = 0x1100FF00u;  // green 255 (the fourth byte never reaches the result)
  // fx = fy = 128: blue top 100 + 50 = 150, bottom 0 -> 150 - 75 = 75; red top 0, bottom 127
  // -> 63; green top 0, bottom 127 -> 63.
  EXPECT_EQ(WARP_Fetch(src.data(), 20 * 256 + 128, 10 * 256 + 128), 0x003F3F4Bu);
  // Negative differences shift arithmetically: 200 + (255 * -200 >> 8) = 200 - 200 = 0.
  EXPECT_EQ(WARP_Fetch(src.data(), 21 * 256 + 255, 10 * 256), 0u);
  // The last column and row: the pixel stands in for its missing neighbours.
  src[W * H - 1] = 0x00123456u;
  src[W * H - 2] = 0x00FFFFFFu;
  EXPECT_EQ(WARP_Fetch(src.data(), 319 * 256 + 255, 239 * 256 + 255), 0x00123456u);
  src[(H - 1) * W + 5] = 0x00000010u;
  src[(H - 1) * W + 6] = 0x00000030u;
  EXPECT_EQ(WARP_Fetch(src.data(), 5 * 256 + 128, 239 * 256 + 200), 0x00000020u);
  EXPECT_TRUE(src.GuardsIntact());
}

TEST_F(Gfx2dWarp, ApplyVisitsRowsInOrderSoInPlaceSeesEarlierResults) {
  // Every interior pixel samples its left neighbour.
  for (int y = 1; y < H - 1; y++)
    for (int x = 1; x < W - 1; x++) {
      WARP_Entry& e = WARP_ZoomTable[(y - 1) * (W - 2) + (x - 1)];
      e.X = (uint32_t)(x - 1) * 256;
      e.Y = (uint32_t)y * 256;
    }
  Guarded<uint32_t> src(W * H);
  for (int i = 0; i < W * H; i++) src[i] = (uint32_t)(i % 250);
  // From another buffer: a shift by one pixel.
  WARP_Apply(src.data());
  EXPECT_EQ(GBL_Bits[5 * W + 7], src[5 * W + 6]);
  EXPECT_EQ(GBL_Bits[5 * W], 0u) << "the border is not written";
  // In place: each pixel copies the already copied left neighbour, so the row takes column 0.
  for (int i = 0; i < W * H; i++) GBL_Bits[i] = src[i];
  WARP_Apply(GBL_Bits);
  for (int x = 0; x < W - 1; x++) ASSERT_EQ(GBL_Bits[5 * W + x], src[5 * W]) << x;
  EXPECT_EQ(GBL_Bits[5 * W + W - 1], src[5 * W + W - 1]);
}

TEST_F(Gfx2dWarp, PullSmearsOutwardAndPushInward) {
  // Pull by one pixel: along the centre row each pixel samples its neighbour towards the centre.
  WARP_MakePull(160, 120, 1);
  std::fill(GBL_Bits, GBL_Bits + W * H, 0u);
  GBL_Bits[120 * W + 161] = 200;        // right of the centre (upper-right quadrant)
  GBL_Bits[121 * W + 160] = 0x00C80000;  // below it (lower-left quadrant), red 200
  WARP_PullAdd(GBL_Bits, 160, 120, 10);
  for (int k = 0; k < 30; k++) {
    const uint32_t want = 200 - 10 * k > 0 ? 200 - 10 * k : 0;
    ASSERT_EQ(GBL_Bits[120 * W + 161 + k], want) << k;
    ASSERT_EQ(GBL_Bits[(121 + k) * W + 160], want << 16) << k;
  }
  EXPECT_EQ(GBL_Bits[120 * W + 160], 0u) << "nothing runs towards the centre";
  // Push by one pixel: each pixel samples its neighbour away from the centre.
  WARP_MakePush(160, 120, 1);
  std::fill(GBL_Bits, GBL_Bits + W * H, 0u);
  GBL_Bits[120 * W + 300] = 200;
  WARP_PushAdd(GBL_Bits, 160, 120, 10);
  for (int k = 0; k < 30; k++) ASSERT_EQ(GBL_Bits[120 * W + 300 - k], 200 - 10 * k > 0 ? 200 - 10u * k : 0u);
  EXPECT_EQ(GBL_Bits[120 * W + 301], 0u);
}

TEST_F(Gfx2dWarp, FadeAndCombinesOnlyInsideThePictureArea) {
  std::mt19937 rng(3);
  WARP_MakePull(150, 110, 3);
  Guarded<uint32_t> src(W * H);
  src.Randomize(rng);
  for (int i = 0; i < W * H; i++) GBL_Bits[i] = src[i];
  // A fade of 255 leaves the additive combine nothing to add.
  WARP_PullAdd(src.data(), 150, 110, 255);
  for (int i = 0; i < W * H; i++) ASSERT_EQ(GBL_Bits[i], src[i]);
  // ... and halves under the averaging combine, whose fourth byte is 0.
  WARP_PullAverage(src.data(), 150, 110, 255);
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) {
      const uint32_t s = src[y * W + x];
      const bool area = y >= 20 && y <= H - 21 && x >= 1 && x <= W - 2;
      ASSERT_EQ(GBL_Bits[y * W + x], area ? (s >> 1) & 0x007F7F7Fu : s) << x << "," << y;
    }
  EXPECT_TRUE(src.GuardsIntact());
}

TEST_F(Gfx2dWarp, ClampedEntriesAndOddCentresStayInsideTheBuffers) {
  Guarded<uint32_t> src(W * H);
  std::mt19937 rng(8);
  src.Randomize(rng);
  WARP_MakePush(160, 120, 1000);  // every source off the view: all clamped to the edges
  WARP_MakePull(-50, 400, 1e6f);
  WARP_MakeZoom(160, 120, 0);     // dx / 0: infinities and NaN
  for (auto c : {std::make_pair(160, 120), std::make_pair(-5, -5), std::make_pair(1000, 1000),
                 std::make_pair(0, 239), std::make_pair(319, 20)}) {
    WARP_PushAdd(src.data(), c.first, c.second, 0);
    WARP_PullAdd(src.data(), c.first, c.second, 7);
    WARP_PullAverage(src.data(), c.first, c.second, 7);
  }
  WARP_Apply(src.data());
  for (int i = 0; i < (W - 2) * (H - 2); i++) {
    ASSERT_LT(WARP_ZoomTable[i].X, (uint32_t)W * 256);
    ASSERT_LT(WARP_ZoomTable[i].Y, (uint32_t)H * 256);
  }
  EXPECT_TRUE(src.GuardsIntact());
}

// A table kept at load is what a fresh fill gives; a request with other values, or over a view
// of another size, is computed, not copied.
TEST_F(Gfx2dWarp, KeptTablesCopyOnlyForTheSameValues) {
  const size_t n = (size_t)(W - 2) * (H - 2);
  struct Case {
    void (*make)(float, float, float);
    void (*keep)(float, float, float);
    WARP_Entry** table;
  } cases[] = {{WARP_MakePull, WARP_KeepPull, &WARP_PullTable}, {WARP_MakePush, WARP_KeepPush, &WARP_PushTable}};
  for (const Case& c : cases) {
    c.make(150, 110, 2.5f);
    std::vector<WARP_Entry> fresh(*c.table, *c.table + n), other;
    c.make(150, 110, 1.5f);
    other.assign(*c.table, *c.table + n);
    c.keep(150, 110, 2.5f);
    memset(*c.table, 0, n * sizeof(WARP_Entry));
    c.make(150, 110, 2.5f);
    EXPECT_EQ(0, memcmp(fresh.data(), *c.table, n * sizeof(WARP_Entry)));
    c.make(150, 110, 1.5f);
    EXPECT_EQ(0, memcmp(other.data(), *c.table, n * sizeof(WARP_Entry)));
  }
  WARP_MakeWave(160, 120, 80, 0);
  std::vector<WARP_Entry> wave(WARP_ZoomTable, WARP_ZoomTable + n);
  WARP_KeepWave(160, 120, 80, 0);
  WARP_MakeWave(160, 120, 80, 0.5f);  // another phase is computed
  EXPECT_NE(0, memcmp(wave.data(), WARP_ZoomTable, n * sizeof(WARP_Entry)));
  WARP_MakeWave(160, 120, 80, 0);
  EXPECT_EQ(0, memcmp(wave.data(), WARP_ZoomTable, n * sizeof(WARP_Entry)));
  // Over a smaller view the kept table does not fit the request: the fill is computed.
  View* small = MakeCurrentView(200, 100);
  WARP_MakeWave(160, 120, 80, 0);
  EXPECT_NE(0, memcmp(wave.data(), WARP_ZoomTable, (size_t)198 * 98 * sizeof(WARP_Entry)));
  VIEW_Free(small);
  VIEW_Set(view);
}

TEST(Gfx2dWarpViews, GeneratorsAndAppliersRefuseViewsTheTablesCannotHold) {
  View* big = MakeCurrentView(400, 300);
  ASSERT_TRUE(WARP_Init());  // the fill is refused: the interior does not fit a table
  Guarded<uint32_t> src(400 * 300);
  WARP_Apply(src.data());
  WARP_PullAdd(src.data(), 200, 150, 0);
  EXPECT_TRUE(src.GuardsIntact());
  View* flat = MakeCurrentView(320, 2);
  WARP_MakeZoom(160, 1, 10);
  WARP_Free();
  WARP_Apply(src.data());  // no tables: nothing
  VIEW_Free(big);
  VIEW_Free(flat);
}

#if GFX_HAVE_SSE2
// Both forms of the appliers over random pictures and random tables that reach every edge and
// beyond, in place and from another buffer, for every visiting order; over views narrow, wide (rows longer
// than the SSE2 form walks four at a time, and wider than its 16-bit row products) and tall.
TEST(Gfx2dWarpSimd, FormsGiveThePlainPixels) {
  std::mt19937 rng(17);
  struct Shape {
    int w, h;
  } shapes[] = {{320, 240}, {37, 61}, {3, 3}, {50, 41}, {600, 100}, {40000, 3}, {5, 900}};
  for (const Shape& sh : shapes) {
    const int n = sh.w * sh.h, entries = (sh.w - 2) * (sh.h - 2);
    std::vector<WARP_Entry> table(entries);
    for (WARP_Entry& e : table) {
      e.X = rng() % (uint32_t)(sh.w * 256);
      e.Y = rng() % (uint32_t)(sh.h * 256);
      if (rng() % 8 == 0) e.X = (uint32_t)(sh.w - 1) * 256 + rng() % 256;
      if (rng() % 8 == 0) e.Y = (uint32_t)(sh.h - 1) * 256 + rng() % 256;
      // Entries no generator stores, past the view: the fetch holds them to its last column
      // and row.
      const uint32_t past[4] = {(uint32_t)sh.w * 256, 0x80000000u, 0xFFFFFFFFu, (uint32_t)rng()};
      if (rng() % 16 == 0) e.X = past[rng() % 4];
      if (rng() % 16 == 0) e.Y = past[rng() % 4];
    }
    Guarded<uint32_t> src(n), a(n), b(n);
    src.Randomize(rng);
    for (int i = 0; i < n; i += 3) src[i] = rng() % 2 ? 0 : 0xFFFFFFFFu;
    for (bool inPlace : {false, true}) {
      a.Randomize(rng);
      std::memcpy(b.data(), a.data(), a.bytes());
      WARP_ApplyPlain(table.data(), inPlace ? a.data() : src.data(), a.data(), sh.w, sh.h);
      WARP_ApplySse2(table.data(), inPlace ? b.data() : src.data(), b.data(), sh.w, sh.h);
      ASSERT_EQ(a.Copy(), b.Copy()) << sh.w << "x" << sh.h << " apply";
      for (WARP_StreakMode mode : {WARP_PULL_ADD, WARP_PULL_AVERAGE, WARP_PUSH_ADD})
        for (int fade : {0, 37, 255}) {
          const int cx = (int)(rng() % (uint32_t)(sh.w + 20)) - 10;
          const int cy = (int)(rng() % (uint32_t)(sh.h + 20)) - 10;
          WARP_StreakPlain(table.data(), inPlace ? a.data() : src.data(), a.data(), sh.w, sh.h, cx,
                           cy, (uint8_t)fade, mode);
          WARP_StreakSse2(table.data(), inPlace ? b.data() : src.data(), b.data(), sh.w, sh.h, cx,
                          cy, (uint8_t)fade, mode);
          ASSERT_EQ(a.Copy(), b.Copy()) << sh.w << "x" << sh.h << " mode " << mode << " fade " << fade;
        }
    }
    ASSERT_TRUE(src.GuardsIntact() && a.GuardsIntact() && b.GuardsIntact());
  }
}

// In place, streaks whose sources lie about a pixel back (a pull or push of small strength) and
// the zoom applier over tables whose sources lie near (a wave) walk rows side by side in the
// SSE2 form where that gives every pixel the same sources as the row-by-row order. Both forms
// give the same pixels for such tables as they come from the generators, and with entries sent
// a row or a few columns the wrong way here and there (which the side-by-side walk must refuse
// for their rows) or anywhere at all.
TEST(Gfx2dWarpSimd, NearSourcesInPlaceGiveThePlainPixels) {
  std::mt19937 rng(23);
  struct Shape {
    int w, h;
  } shapes[] = {{320, 240}, {50, 61}, {37, 45}, {700, 60}};
  for (const Shape& sh : shapes) {
    const int n = sh.w * sh.h, entries = (sh.w - 2) * (sh.h - 2);
    const int cx = sh.w / 2, cy = sh.h / 2 + 3;
    Guarded<uint32_t> src(n), a(n), b(n);
    src.Randomize(rng);
    std::vector<WARP_Entry> table(entries);
    for (WARP_Generator gen : {WARP_GEN_PULL, WARP_GEN_PUSH, WARP_GEN_WAVE})
      for (double c : {0.3, 0.9, 1.7, 3.2, 80.0})
        for (int spoil = 0; spoil < 4; spoil++) {
          WARP_FillPlain(table.data(), sh.w, sh.h, gen, cx, cy, c, 0.3 * spoil);
          for (WARP_Entry& e : table) {
            const uint32_t r = rng() % 1000;
            // A row further from the centre, a few columns to the right or left, anywhere.
            if (spoil == 1 && r < 10) e.Y = e.Y / 256 > (uint32_t)cy ? e.Y + 256 : e.Y >= 256 ? e.Y - 256 : e.Y;
            if (spoil == 2 && r < 10) e.X += 256u * (1 + (uint32_t)(rng() % 4));
            if (spoil == 2 && r >= 990) e.X = e.X >= 1024 ? e.X - 1024 : e.X;
            if (spoil == 3 && r < 3)
              e = WARP_Entry{(uint32_t)(rng() % (uint32_t)(sh.w * 256)), (uint32_t)(rng() % (uint32_t)(sh.h * 256))};
          }
          for (WARP_StreakMode mode : {WARP_PULL_ADD, WARP_PULL_AVERAGE, WARP_PUSH_ADD}) {
            std::memcpy(a.data(), src.data(), src.bytes());
            std::memcpy(b.data(), src.data(), src.bytes());
            WARP_StreakPlain(table.data(), a.data(), a.data(), sh.w, sh.h, cx, cy, 5, mode);
            WARP_StreakSse2(table.data(), b.data(), b.data(), sh.w, sh.h, cx, cy, 5, mode);
            ASSERT_EQ(a.Copy(), b.Copy()) << sh.w << "x" << sh.h << " generator " << gen << " c " << c
                                          << " spoilt " << spoil << " mode " << mode;
          }
          std::memcpy(a.data(), src.data(), src.bytes());
          std::memcpy(b.data(), src.data(), src.bytes());
          WARP_ApplyPlain(table.data(), a.data(), a.data(), sh.w, sh.h);
          WARP_ApplySse2(table.data(), b.data(), b.data(), sh.w, sh.h);
          ASSERT_EQ(a.Copy(), b.Copy()) << sh.w << "x" << sh.h << " generator " << gen << " c " << c
                                        << " spoilt " << spoil << " apply";
        }
    ASSERT_TRUE(src.GuardsIntact() && a.GuardsIntact() && b.GuardsIntact());
  }
}

// Both forms of the fills give the same entries for every generator: centres on, between and
// off the pixels, strengths that put sources inside, on the edges and far outside the view (past
// what 32 bits hold), zero, infinite and NaN values, over odd and even widths.
TEST(Gfx2dWarpSimd, FillsGiveThePlainEntries) {
  const double inf = INFINITY, nan = NAN;
  struct Values {
    double cx, cy, c;
  } values[] = {{160, 100, 100},  {160, 100, 37.25},  {160, 120, 1.5},   {150.5, 110.25, 2.5},
                {-50, 400, 1e6},  {160, 120, 1e9},    {160, 120, -3e7},  {160, 120, 0},
                {160, 120, 1e-9}, {160, 120, inf},    {160, 120, nan},   {nan, 120, 10},
                {160, inf, 10},   {0.1, 0.1, 99.99}, {319, 239, 0.001}, {1e10, -1e10, 5},
                // whole-pixel centres inside the small views too (the mirrored fill)
                {18, 30, 7.5},    {1, 1, 3},         {2, 3, -4.25},     {35, 59, 1e12},
                {1, 2, nan},      {2, 1, -inf},      {318, 1, 250},     {17, 200, 0.5}};
  struct Shape {
    int w, h;
  } shapes[] = {{320, 240}, {37, 61}, {3, 3}, {4, 5}, {3, 60000}};  // the last one too tall to mirror
  const WARP_Generator gens[] = {WARP_GEN_ZOOM, WARP_GEN_WAVE, WARP_GEN_PULL, WARP_GEN_PUSH};
  for (const Shape& sh : shapes) {
    const size_t n = (size_t)(sh.w - 2) * (sh.h - 2);
    std::vector<WARP_Entry> plain(n + 1), simd(n + 1);
    for (WARP_Generator gen : gens)
      for (const Values& v : values) {
        // A sentinel past the last entry shows that neither form writes beyond the interior.
        plain[n] = simd[n] = WARP_Entry{0xDEADBEEFu, 0xFEEDFACEu};
        WARP_FillPlain(plain.data(), sh.w, sh.h, gen, v.cx, v.cy, v.c, 0.75);
        WARP_FillSse2(simd.data(), sh.w, sh.h, gen, v.cx, v.cy, v.c, 0.75);
        ASSERT_EQ(0, memcmp(plain.data(), simd.data(), (n + 1) * sizeof(WARP_Entry)))
            << sh.w << "x" << sh.h << " generator " << gen << " centre " << v.cx << ", " << v.cy
            << " c " << v.c;
        EXPECT_EQ(simd[n].X, 0xDEADBEEFu);
      }
  }
  // The plain form is what the generators give without SIMD.
  View* view = MakeCurrentView(W, H);
  ASSERT_TRUE(WARP_Init());
  const size_t n = (size_t)(W - 2) * (H - 2);
  std::vector<WARP_Entry> plain(n);
  WARP_FillPlain(plain.data(), W, H, WARP_GEN_PULL, 160, 100, 62.5, 0);
  WARP_MakePull(160, 100, 62.5f);
  EXPECT_EQ(0, memcmp(plain.data(), WARP_PullTable, n * sizeof(WARP_Entry)));
  // One hand-checked entry: (200, 100) pulled 62.5 pixels towards (160, 100).
  EXPECT_EQ(WARP_PullTable[(100 - 1) * (W - 2) + (200 - 1)].X, (uint32_t)(137.5 * 256));
  WARP_Free();
  VIEW_Free(view);
}
#endif

}  // namespace
