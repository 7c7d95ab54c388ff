// The export's scaler and colour conversion: the presenter's geometry, the two filters, and the
// direct YUV path held bit for bit against scaling then converting.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "export/scale.h"
#include "video/present.h"

namespace {

std::vector<uint32_t> RandomView(int w, int h, uint32_t seed) {
  std::vector<uint32_t> v((size_t)w * h);
  for (auto& p : v) {
    seed = seed * 1664525u + 1013904223u;
    p = (seed >> 8) | 0xFF000000u;  // the top byte is junk the scaler must drop
  }
  return v;
}

struct Picture {
  int w, h;
  std::vector<uint32_t> px;
};

Picture Scale(const std::vector<uint32_t>& src, int w, int h, bool bilinear) {
  int32_t x, y, aw, ah;
  VIDEO_Viewport(w, h, true, &x, &y, &aw, &ah);
  EXPORT_Scaler s;
  EXPORT_ScalerSetup(&s, 320, 240, w, h, x, y, aw, ah, bilinear);
  Picture p{w, h, std::vector<uint32_t>((size_t)w * h, 0xDEADBEEFu)};
  EXPORT_ScalerRun(&s, src.data(), 320, p.px.data(), w);
  return p;
}

TEST(ExportScale, NearestPlacesTheViewAsTheOriginalRatioViewportDoes) {
  const std::vector<uint32_t> view = RandomView(320, 240, 7);
  struct {
    int w, h;
  } sizes[] = {{1280, 960}, {1920, 1080}, {640, 600}, {1280, 800}, {322, 240}, {160, 120}};
  for (auto& c : sizes) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    Picture p = Scale(view, c.w, c.h, false);
    int32_t ax, ay, aw, ah;
    VIDEO_Viewport(c.w, c.h, true, &ax, &ay, &aw, &ah);
    for (int y = 0; y < c.h; y++)
      for (int x = 0; x < c.w; x++) {
        uint32_t got = p.px[(size_t)y * c.w + x];
        if (x < ax || x >= ax + aw || y < ay || y >= ay + ah) {
          ASSERT_EQ(got, 0u) << "bar pixel " << x << "," << y;
          continue;
        }
        // The texel whose footprint holds the output pixel's centre.
        int sx = (int)std::floor((x - ax + 0.5) * 320.0 / aw);
        int sy = (int)std::floor((y - ay + 0.5) * 240.0 / ah);
        ASSERT_EQ(got, view[(size_t)sy * 320 + sx] & 0xFFFFFFu) << x << "," << y;
      }
  }
}

TEST(ExportScale, BilinearKeepsFlatAreasAndRampsBetweenTexels) {
  // A flat picture stays exactly flat (the weights always add up).
  std::vector<uint32_t> flat(320 * 240, 0x00C08040u);
  Picture p = Scale(flat, 1000, 750, true);
  for (uint32_t px : p.px) ASSERT_EQ(px, 0x00C08040u);

  // Columns of 0 and 255 alternating: at 4x, the output ramps between them, symmetric about
  // the midpoint of two texels, and the edge columns are clamped, not wrapped.
  std::vector<uint32_t> stripes(320 * 240);
  for (int y = 0; y < 240; y++)
    for (int x = 0; x < 320; x++) stripes[(size_t)y * 320 + x] = (x & 1) ? 0x00FFFFFFu : 0;
  p = Scale(stripes, 1280, 960, true);
  auto blue = [&](int x) { return (int)(p.px[(size_t)480 * 1280 + x] & 0xFF); };
  EXPECT_EQ(blue(0), 0);  // left of the first texel's centre: the edge value
  EXPECT_EQ(blue(1), 0);
  EXPECT_EQ(blue(1279), 255);
  // Texel 0 centre at 1.5, texel 1 at 5.5: pixels 2..5 climb 1/8, 3/8, 5/8, 7/8 of the way.
  EXPECT_EQ(blue(2), 32);
  EXPECT_EQ(blue(3), 96);
  EXPECT_EQ(blue(4), 159);
  EXPECT_EQ(blue(5), 223);
  for (int x = 2; x + 4 < 1278; x++) ASSERT_EQ(blue(x) + blue(x + 4), 255) << x;
}

// Every bilinear pixel is the documented sum: the two texels of its row weighed across in 1/256
// (exact), the two rows weighed down, each channel rounded to nearest. Widths that are no
// multiple of the four-pixel steps and bars on either side included; whole factors of 2, 4 and
// 8, 1:1 and a half (whose weights are all multiples of 2^weightShift, weighed in 16 bits, the
// columns of a whole factor in runs) with bars, cut at an odd place and on a checkerboard of 0
// and 255 (the largest steps between rows and columns).
TEST(ExportScale, BilinearPixelsAreTheRoundedWeightedSums) {
  std::vector<uint32_t> checker(320 * 240);
  for (int y = 0; y < 240; y++)
    for (int x = 0; x < 320; x++) checker[(size_t)y * 320 + x] = ((x ^ y) & 1) ? 0xFFFFFFFFu : 0xFF000000u;
  const std::vector<uint32_t> random = RandomView(320, 240, 11);
  const int kViewport = INT32_MIN;  // the area: the Original Ratio viewport of the picture
  struct {
    int w, h, ax, ay, aw, ah, shift;
  } cases[] = {
      {1000, 700, kViewport, 0, 0, 0, 0},      {641, 479, kViewport, 0, 0, 0, 0},
      {323, 241, kViewport, 0, 0, 0, 0},       {163, 200, kViewport, 0, 0, 0, 0},
      {1280, 960, kViewport, 0, 0, 0, 5},      {640, 480, kViewport, 0, 0, 0, 6},
      {2560, 1920, kViewport, 0, 0, 0, 4},     {320, 240, kViewport, 0, 0, 0, 8},
      {160, 120, kViewport, 0, 0, 0, 7},       {1280, 1024, kViewport, 0, 0, 0, 5},
      {1606, 960, kViewport, 0, 0, 0, 5},      {1203, 901, -3, -5, 1280, 960, 5},
      {700, 500, 37, 11, 640, 480, 6},         {1280, 960, 0, 0, 3840, 2880, 0},
  };
  const std::vector<uint32_t>* views[] = {&random, &checker};
  for (const std::vector<uint32_t>* view : views) {
    for (auto& c : cases) {
      int32_t ax = c.ax, ay = c.ay, aw = c.aw, ah = c.ah;
      if (c.ax == kViewport) VIDEO_Viewport(c.w, c.h, true, &ax, &ay, &aw, &ah);
      SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " area " << ax << "," << ay << " " << aw << "x" << ah
                                      << (view == &checker ? " checkerboard" : " random"));
      EXPORT_Scaler s;
      ASSERT_TRUE(EXPORT_ScalerSetup(&s, 320, 240, c.w, c.h, ax, ay, aw, ah, true));
      EXPECT_EQ(s.weightShift, c.shift);
      std::vector<uint32_t> got((size_t)c.w * c.h, 0xDEADBEEFu);
      EXPORT_ScalerRun(&s, view->data(), 320, got.data(), c.w);
      for (int y = 0; y < c.h; y++)
        for (int x = 0; x < c.w; x++) {
          const uint32_t px = got[(size_t)y * c.w + x];
          if (x < s.areaX || x >= s.areaX + s.areaW || y < s.areaY || y >= s.areaY + s.areaH) {
            ASSERT_EQ(px, 0u) << "bar pixel " << x << "," << y;
            continue;
          }
          const int sx = s.colIndex[(size_t)(x - s.areaX)], sy = s.rowIndex[(size_t)(y - s.areaY)];
          const uint32_t wx = s.colWeight[(size_t)(x - s.areaX)], wy = s.rowWeight[(size_t)(y - s.areaY)];
          uint32_t want = 0;
          for (int ch = 0; ch < 3; ch++) {
            auto texel = [&](int tx, int ty) {
              return ((*view)[(size_t)std::min(ty, 239) * 320 + std::min(tx, 319)] >> (8 * ch)) & 0xFF;
            };
            const uint32_t top = texel(sx, sy) * (256 - wx) + texel(sx + 1, sy) * wx;
            const uint32_t bottom = texel(sx, sy + 1) * (256 - wx) + texel(sx + 1, sy + 1) * wx;
            want |= ((top * (256 - wy) + bottom * wy + 32768) >> 16) << (8 * ch);
          }
          ASSERT_EQ(px, want) << x << "," << y;
        }
    }
  }
}

TEST(ExportScale, ConversionGivesTheBt709LimitedRangeColours) {
  struct {
    uint32_t rgb;
    int y, u, v;
  } cases[] = {
      {0x000000, 16, 128, 128},  {0xFFFFFF, 235, 128, 128}, {0xFF0000, 63, 102, 240},
      {0x00FF00, 173, 42, 26},   {0x0000FF, 32, 240, 118},  {0x808080, 126, 128, 128},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.rgb);
    std::vector<uint32_t> px(4, c.rgb);
    uint8_t y[4], u, v;
    EXPORT_ConvertYuv420(px.data(), 2, 2, 2, y, 2, &u, 1, &v, 1);
    for (uint8_t l : y) EXPECT_EQ(l, c.y);
    EXPECT_EQ(u, c.u);
    EXPECT_EQ(v, c.v);
  }
  // Chroma is the mean of the block: black and white halves give grey's chroma.
  std::vector<uint32_t> half = {0x000000, 0xFFFFFF, 0xFFFFFF, 0x000000};
  uint8_t y[4], u, v;
  EXPORT_ConvertYuv420(half.data(), 2, 2, 2, y, 2, &u, 1, &v, 1);
  EXPECT_EQ(y[0], 16);
  EXPECT_EQ(y[1], 235);
  EXPECT_EQ(u, 128);
  EXPECT_EQ(v, 128);
}

TEST(ExportScale, DirectYuvPathEqualsScalingThenConverting) {
  const std::vector<uint32_t> view = RandomView(320, 240, 99);
  struct {
    int w, h;
    bool bilinear;
  } cases[] = {{1280, 960, false}, {640, 480, false},  {960, 720, false},  {800, 600, false},
               {2560, 1920, false}, {1920, 960, false}, {640, 720, false},
               {1920, 1080, false}, {1280, 800, false}, {650, 486, false},  {320, 240, false},
               {1280, 960, true},   {1280, 800, true}};
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << (c.bilinear ? " bilinear" : " nearest"));
    Picture p = Scale(view, c.w, c.h, c.bilinear);
    std::vector<uint8_t> want((size_t)c.w * c.h * 3 / 2), got(want.size(), 0x55);
    uint8_t* wp[3] = {want.data(), want.data() + c.w * c.h, want.data() + c.w * c.h * 5 / 4};
    uint8_t* gp[3] = {got.data(), got.data() + c.w * c.h, got.data() + c.w * c.h * 5 / 4};
    const int32_t pitches[3] = {c.w, c.w / 2, c.w / 2};
    EXPORT_ConvertYuv420(p.px.data(), c.w, c.w, c.h, wp[0], pitches[0], wp[1], pitches[1], wp[2], pitches[2]);
    int32_t ax, ay, aw, ah;
    VIDEO_Viewport(c.w, c.h, true, &ax, &ay, &aw, &ah);
    EXPORT_Scaler s;
    ASSERT_TRUE(EXPORT_ScalerSetup(&s, 320, 240, c.w, c.h, ax, ay, aw, ah, c.bilinear));
    std::vector<uint32_t> scratch;
    EXPORT_ScalerRunYuv420(&s, view.data(), 320, gp, pitches, &scratch);
    ASSERT_EQ(got, want);
  }
}

// Views of any width (the conversion goes four pixels at a time, the rest one by one) with a
// pitch wider than the view, into whole, odd and fractional factors and pictures with bars.
TEST(ExportScale, DirectYuvPathHoldsForViewsOfAnySize) {
  struct {
    int sw, sh, w, h, ax, ay, aw, ah;
  } cases[] = {
      {37, 23, 74, 46, 0, 0, 74, 46},     {37, 23, 112, 70, 0, 0, 111, 69}, {5, 3, 64, 40, 6, 4, 50, 30},
      {322, 242, 966, 726, 0, 0, 966, 726}, {3, 2, 2, 2, 0, 0, 2, 2},      {41, 9, 100, 24, 10, 2, 80, 18},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " into " << c.w << "x" << c.h);
    const int pitch = c.sw + 3;
    const std::vector<uint32_t> view = RandomView(pitch, c.sh, (uint32_t)(c.sw * 31 + c.w));
    EXPORT_Scaler s;
    ASSERT_TRUE(EXPORT_ScalerSetup(&s, c.sw, c.sh, c.w, c.h, c.ax, c.ay, c.aw, c.ah, false));
    std::vector<uint32_t> scaled((size_t)c.w * c.h);
    EXPORT_ScalerRun(&s, view.data(), pitch, scaled.data(), c.w);
    std::vector<uint8_t> want((size_t)c.w * c.h * 3 / 2), got(want.size(), 0x55);
    uint8_t* wp[3] = {want.data(), want.data() + c.w * c.h, want.data() + c.w * c.h * 5 / 4};
    uint8_t* gp[3] = {got.data(), got.data() + c.w * c.h, got.data() + c.w * c.h * 5 / 4};
    const int32_t pitches[3] = {c.w, c.w / 2, c.w / 2};
    EXPORT_ConvertYuv420(scaled.data(), c.w, c.w, c.h, wp[0], pitches[0], wp[1], pitches[1], wp[2], pitches[2]);
    std::vector<uint32_t> scratch;
    EXPORT_ScalerRunYuv420(&s, view.data(), pitch, gp, pitches, &scratch);
    ASSERT_EQ(got, want);
  }
}

TEST(ExportScale, SetupRefusesSizesThatMakeNoPicture) {
  EXPORT_Scaler s;
  EXPECT_FALSE(EXPORT_ScalerSetup(&s, 320, 240, 640, 480, 0, 0, 0, 480, false));
  EXPECT_FALSE(EXPORT_ScalerSetup(&s, 0, 240, 640, 480, 0, 0, 640, 480, true));
  EXPECT_FALSE(EXPORT_ScalerSetup(&s, 320, 240, 0, 480, 0, 0, 640, 480, true));
  EXPECT_FALSE(EXPORT_ScalerSetup(&s, 320, 240, 640, 480, INT32_MIN, 0, 640, 480, false));
  EXPECT_TRUE(EXPORT_ScalerSetup(&s, 320, 240, 640, 480, 0, 0, 640, 480, true));
}

// An area that reaches past the picture (the window swelling around its old place) is the cut-out
// of the same area in a picture big enough to hold it: in 32-bit pixels and in YUV, both filters.
TEST(ExportScale, AreaPastThePictureIsCutFromTheWholeArea) {
  const std::vector<uint32_t> view = RandomView(320, 240, 7);
  struct {
    int w, h, ax, ay, aw, ah;
    bool bilinear;
  } cases[] = {
      {640, 480, -32, -24, 704, 528, false}, {640, 480, -32, -24, 704, 528, true},
      {640, 480, 40, 30, 560, 420, false},   {1280, 960, -32, -32, 1344, 1024, false},
      {1280, 960, -32, -32, 1344, 1024, true}, {320, 240, -30, -20, 380, 285, false},
      {640, 480, 600, -10, 300, 200, false},  {640, 480, 700, 500, 64, 48, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " area " << c.ax << "," << c.ay << " " << c.aw
                                    << "x" << c.ah << (c.bilinear ? " bilinear" : " nearest"));
    // The whole area in a picture with a margin of 1000 on every side, then cut.
    const int M = 1000, bw = c.w + 2 * M, bh = c.h + 2 * M;
    EXPORT_Scaler big;
    ASSERT_TRUE(EXPORT_ScalerSetup(&big, 320, 240, bw, bh, c.ax + M, c.ay + M, c.aw, c.ah, c.bilinear));
    std::vector<uint32_t> whole((size_t)bw * bh);
    EXPORT_ScalerRun(&big, view.data(), 320, whole.data(), bw);
    std::vector<uint32_t> want((size_t)c.w * c.h);
    for (int y = 0; y < c.h; y++)
      for (int x = 0; x < c.w; x++) want[(size_t)y * c.w + x] = whole[(size_t)(y + M) * bw + x + M];

    EXPORT_Scaler s;
    ASSERT_TRUE(EXPORT_ScalerSetup(&s, 320, 240, c.w, c.h, c.ax, c.ay, c.aw, c.ah, c.bilinear));
    std::vector<uint32_t> got((size_t)c.w * c.h, 0xDEADBEEFu);
    EXPORT_ScalerRun(&s, view.data(), 320, got.data(), c.w);
    ASSERT_EQ(got, want);

    std::vector<uint8_t> yuvWant((size_t)c.w * c.h * 3 / 2), yuvGot(yuvWant.size(), 0x55);
    const int32_t pitches[3] = {c.w, c.w / 2, c.w / 2};
    uint8_t* wp[3] = {yuvWant.data(), yuvWant.data() + c.w * c.h, yuvWant.data() + c.w * c.h * 5 / 4};
    uint8_t* gp[3] = {yuvGot.data(), yuvGot.data() + c.w * c.h, yuvGot.data() + c.w * c.h * 5 / 4};
    EXPORT_ConvertYuv420(want.data(), c.w, c.w, c.h, wp[0], pitches[0], wp[1], pitches[1], wp[2], pitches[2]);
    std::vector<uint32_t> scratch;
    EXPORT_ScalerRunYuv420(&s, view.data(), 320, gp, pitches, &scratch);
    ASSERT_EQ(yuvGot, yuvWant);
  }
}

// Scaling only what changed: the picture comes out as scaling the new view whole does, bit for
// bit, and the rectangles hold every pixel that differs from the picture before (in order, apart,
// within the picture and no more of them than asked for), at whole factors, fractions, shrinking,
// bars and a cut area, both filters.
TEST(ExportScale, ScalingWhatChangedGivesTheWholePictureAndRectanglesAroundTheChange) {
  const int kViewport = INT32_MIN;
  struct {
    int w, h, ax, ay, aw, ah;
    bool bilinear;
  } sizes[] = {
      {1280, 960, kViewport, 0, 0, 0, true}, {1280, 960, kViewport, 0, 0, 0, false},
      {1000, 700, kViewport, 0, 0, 0, true}, {641, 479, kViewport, 0, 0, 0, false},
      {641, 479, kViewport, 0, 0, 0, true},  {160, 120, kViewport, 0, 0, 0, true},
      {163, 200, kViewport, 0, 0, 0, false}, {2560, 1920, kViewport, 0, 0, 0, true},
      {1203, 901, -3, -5, 1280, 960, true},  {640, 480, 600, -10, 300, 200, false},
      {1, 1, kViewport, 0, 0, 0, true},      {320, 240, kViewport, 0, 0, 0, false},
  };
  const std::vector<uint32_t> before = RandomView(320, 240, 3);
  // The changes: none, one pixel (corners, middle), a band, every seventh row, all of it, and
  // only the top byte the scaler drops.
  struct Change {
    const char* name;
    void (*apply)(std::vector<uint32_t>&);
  } changes[] = {
      {"none", [](std::vector<uint32_t>&) {}},
      {"top left", [](std::vector<uint32_t>& v) { v[0] ^= 0x00FFFFFFu; }},
      {"bottom right", [](std::vector<uint32_t>& v) { v[239 * 320 + 319] ^= 0x00010203u; }},
      {"middle", [](std::vector<uint32_t>& v) { v[120 * 320 + 160] ^= 0x00800000u; }},
      {"band", [](std::vector<uint32_t>& v) {
         for (int y = 50; y < 90; y++)
           for (int x = 100; x < 180; x++) v[(size_t)y * 320 + x] ^= 0x00404040u;
       }},
      {"every seventh row", [](std::vector<uint32_t>& v) {
         for (int y = 0; y < 240; y += 7) v[(size_t)y * 320 + (y * 13) % 320] += 1;
       }},
      {"all", [](std::vector<uint32_t>& v) { v = RandomView(320, 240, 99); }},
      {"top byte only", [](std::vector<uint32_t>& v) {
         for (auto& p : v) p ^= 0x5A000000u;
       }},
  };
  const int maxRects[] = {16, 2, 1};
  for (auto& c : sizes) {
    int32_t ax = c.ax, ay = c.ay, aw = c.aw, ah = c.ah;
    if (c.ax == kViewport) VIDEO_Viewport(c.w, c.h, true, &ax, &ay, &aw, &ah);
    EXPORT_Scaler s;
    ASSERT_TRUE(EXPORT_ScalerSetup(&s, 320, 240, c.w, c.h, ax, ay, aw, ah, c.bilinear));
    std::vector<uint32_t> old((size_t)c.w * c.h);
    EXPORT_ScalerRun(&s, before.data(), 320, old.data(), c.w);
    for (auto& change : changes)
      for (int most : maxRects) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << (c.bilinear ? " bilinear" : " nearest") << ", "
                                        << change.name << ", at most " << most);
        std::vector<uint32_t> after = before;
        change.apply(after);
        std::vector<uint32_t> want((size_t)c.w * c.h);
        EXPORT_ScalerRun(&s, after.data(), 320, want.data(), c.w);
        std::vector<uint32_t> got = old, shown = before;
        EXPORT_Rect rects[16];
        const int32_t n = EXPORT_ScalerRunChanged(&s, after.data(), 320, shown.data(), got.data(), c.w, rects, most);
        ASSERT_EQ(got, want);
        ASSERT_EQ(shown, after);
        ASSERT_GE(n, 0);
        ASSERT_LE(n, most);
        std::vector<uint8_t> covered((size_t)c.w * c.h, 0);
        for (int32_t i = 0; i < n; i++) {
          const EXPORT_Rect& r = rects[i];
          ASSERT_TRUE(r.w > 0 && r.h > 0 && r.x >= 0 && r.y >= 0 && r.x + r.w <= c.w && r.y + r.h <= c.h)
              << "rectangle " << i << ": " << r.x << "," << r.y << " " << r.w << "x" << r.h;
          if (i > 0) {
            ASSERT_GE(r.y, rects[i - 1].y + rects[i - 1].h) << "rectangle " << i;
          }
          for (int y = r.y; y < r.y + r.h; y++)
            for (int x = r.x; x < r.x + r.w; x++) covered[(size_t)y * c.w + x] = 1;
        }
        for (size_t i = 0; i < want.size(); i++) {
          ASSERT_TRUE(want[i] == old[i] || covered[i]) << "pixel " << i % c.w << "," << i / c.w;
        }
        if (!strcmp(change.name, "none")) {
          EXPECT_EQ(n, 0);
        }
        // One changed texel at 4x is a few output pixels around its own 4 x 4: not the picture.
        if (c.w == 1280 && most == 16 && !strcmp(change.name, "middle")) {
          ASSERT_EQ(n, 1);
          EXPECT_LE(rects[0].w * rects[0].h, 12 * 12);
        }
      }
  }
}

}  // namespace
