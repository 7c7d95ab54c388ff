// The review's measures on frames made here: flashes against the three-a-second limit, dark
// stretches and the fades they forgive, the picture change at a moment, the letterbox and the
// last frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "review_measure.h"

namespace {

using Frame = std::vector<uint32_t>;
uint32_t Grey(int v) { return (uint32_t)v * 0x010101u; }

Frame Filled(uint32_t colour) { return Frame(320 * 240, colour); }
void FillRows(Frame* f, int y0, int y1, uint32_t colour) {
  for (int y = y0; y < y1; y++)
    for (int x = 0; x < 320; x++) (*f)[(size_t)y * 320 + x] = colour;
}

// Plays `seconds` of frames at 60 a second made by make(frame number, time in ms).
REVIEW_Measures Play(double seconds, const std::function<Frame(int, int32_t)>& make,
                     std::vector<REVIEW_Moment> moments = {},
                     const std::function<bool(int32_t)>& inFade = nullptr) {
  REVIEW_Meter meter(60.0, std::move(moments));
  const int frames = (int)(seconds * 60.0 + 0.5);
  for (int n = 0; n < frames; n++) {
    const int32_t t = (int32_t)(n * 1000 / 60);
    Frame f = make(n, t);
    meter.Frame(f.data(), 320, t, 0, inFade ? inFade(t) : false);
  }
  return meter.Finish();
}

TEST(ReviewFlashes, OverThreeASecondOnAQuarterOfThePictureIsFound) {
  struct {
    const char* what;
    int rows;       // rows 0 .. rows-1 of the frame flash
    int period;     // frames from one bright phase to the next
    int dark, bright;
    bool over;
  } cases[] = {
      {"a quarter at 5 a second", 60, 12, 60, 175, true},
      {"the whole frame at 10 a second", 240, 6, 0, 255, true},
      {"a quarter at 2 a second", 60, 30, 60, 175, false},
      {"a quarter at 3 a second", 60, 20, 0, 255, false},
      {"a fifth at 10 a second", 40, 6, 0, 255, false},
      {"a small swing at 10 a second", 240, 6, 100, 112, false},
      {"bright on brighter at 10 a second", 240, 6, 240, 255, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    REVIEW_Measures m = Play(4.0, [&](int n, int32_t) {
      Frame f = Filled(Grey(30));
      FillRows(&f, 0, c.rows, Grey(n % c.period < c.period / 2 ? c.bright : c.dark));
      return f;
    });
    EXPECT_EQ(!m.flashStretches.empty(), c.over) << "peak " << m.flashPeak;
    if (c.over) {
      EXPECT_GT(m.flashPeak, 3.0);
      // One stretch, from the first second on, up to the end of the run.
      EXPECT_EQ(m.flashStretches.size(), 1u);
      EXPECT_LE(m.flashStretches[0].start, 100);
      EXPECT_GE(m.flashStretches.back().end, 3900);
    }
  }
}

// Flashes are the picture going bright and dark in step; a pattern that moves fast changes every
// cell too, but out of step, and is not a flash.
TEST(ReviewFlashes, ATexturePulsingIsAFlashAMovingPatternIsNot) {
  // Bright blobs on dark, strewn at random over a strip wider than the frame.
  std::vector<std::pair<int, int>> centres;
  uint32_t seed = 5;
  for (int i = 0; i < 260; i++) {
    seed = seed * 1664525u + 1013904223u;
    const int x = (int)(seed >> 8) % 960;
    seed = seed * 1664525u + 1013904223u;
    centres.push_back({x, (int)(seed >> 8) % 240});
  }
  auto blobs = [&](int dx, int scale) {
    Frame f = Filled(Grey(20 * scale / 4));
    for (const auto& c : centres)
      for (int y = c.second - 9; y <= c.second + 9; y++)
        for (int x = c.first - 9; x <= c.first + 9; x++) {
          const int px = ((x - dx) % 960 + 960) % 960;
          if (px >= 320 || y < 0 || y >= 240) continue;
          if ((x - c.first) * (x - c.first) + (y - c.second) * (y - c.second) < 81)
            f[(size_t)y * 320 + px] = Grey(255 * scale / 4);
        }
    return f;
  };
  REVIEW_Measures moving = Play(4.0, [&](int n, int32_t) { return blobs(n * 5, 4); });  // 300 px/s
  EXPECT_TRUE(moving.flashStretches.empty()) << "peak " << moving.flashPeak;
  EXPECT_LE(moving.flashPeak, 1.0);
  // The same picture going from a quarter of its brightness to all of it five times a second.
  REVIEW_Measures pulsing = Play(4.0, [&](int n, int32_t) { return blobs(0, n % 12 < 6 ? 4 : 1); });
  EXPECT_FALSE(pulsing.flashStretches.empty()) << "peak " << pulsing.flashPeak;
}

TEST(ReviewFlashes, OneHitIsNotAStrobe) {
  // One white frame on the drop and back: a single flash.
  REVIEW_Measures m = Play(3.0, [](int n, int32_t) { return Filled(Grey(n == 60 ? 255 : 20)); });
  EXPECT_TRUE(m.flashStretches.empty());
  EXPECT_DOUBLE_EQ(m.flashPeak, 1.0);
}

TEST(ReviewDark, StretchesLongerThanTwoSecondsCountOutsideShortFades) {
  struct {
    const char* what;
    double darkFrom, darkTo, fadeFrom, fadeTo;  // seconds
    int stretches;
  } cases[] = {
      {"three seconds dark", 1.0, 4.0, 0, 0, 1},
      {"under two seconds dark", 1.0, 2.9, 0, 0, 0},
      {"three seconds, a bar of it a fade", 1.0, 4.0, 1.0, 2.5, 0},
      {"five seconds, a bar of it a fade", 1.0, 6.0, 1.0, 2.5, 1},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    REVIEW_Measures m = Play(
        7.0,
        [&](int, int32_t t) {
          const bool dark = t >= c.darkFrom * 1000 && t < c.darkTo * 1000;
          return Filled(Grey(dark ? 8 : 90));
        },
        {}, [&](int32_t t) { return t >= c.fadeFrom * 1000 && t < c.fadeTo * 1000; });
    ASSERT_EQ((int)m.darkStretches.size(), c.stretches) << "longest " << m.darkLongest;
    if (c.stretches) {
      EXPECT_NEAR(m.darkStretches[0].start, c.darkFrom * 1000, 17);
      EXPECT_NEAR(m.darkStretches[0].peak, 8.0, 0.01);
    }
  }
}

TEST(ReviewMoments, ChangeIsMeasuredAgainstTheFrameBeforeWithinAHundredMilliseconds) {
  std::vector<REVIEW_Moment> moments(3);
  moments[0].name = "a cut";
  moments[0].at = 1000;  // grey 50 to grey 200 at once
  moments[1].name = "late";
  moments[1].at = 2000;  // the picture only changes 200 ms after it
  moments[2].name = "never";
  moments[2].at = 9000;
  REVIEW_Measures m = Play(3.0, [](int, int32_t t) {
    if (t < 1000) return Filled(Grey(50));
    if (t < 2200) return Filled(Grey(200));
    return Filled(Grey(0));
  }, moments);
  EXPECT_NEAR(m.moments[0].change, 150.0, 0.01);
  EXPECT_NEAR(m.moments[1].change, 0.0, 0.01);
  EXPECT_EQ(m.moments[2].change, -1.0);
}

TEST(ReviewLetterbox, BandsAreToldApart) {
  struct {
    const char* what;
    uint32_t band, picture;
    REVIEW_Letterbox want;
  } cases[] = {
      {"black bands beside a picture", 0, Grey(120), REVIEW_LB_ON},
      {"black bands with a value of 8", Grey(8), Grey(120), REVIEW_LB_ON},
      {"grey bands beside a picture", Grey(200), Grey(60), REVIEW_LB_GREY},
      {"all black", 0, 0, REVIEW_LB_UNKNOWN},
      {"all one grey", Grey(90), Grey(90), REVIEW_LB_UNKNOWN},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    Frame f = Filled(c.picture);
    FillRows(&f, 0, 20, c.band);
    FillRows(&f, 220, 240, c.band);
    EXPECT_EQ(REVIEW_ClassifyLetterbox(f.data(), 320), c.want);
  }
  // Picture reaching into the bands: off.
  Frame f = Filled(Grey(10));
  for (int y = 0; y < 240; y++)
    for (int x = 0; x < 320; x += 7) f[(size_t)y * 320 + x] = Grey(220);
  EXPECT_EQ(REVIEW_ClassifyLetterbox(f.data(), 320), REVIEW_LB_OFF);
}

TEST(ReviewLastFrame, RowsAboveEightAreListed) {
  REVIEW_Measures m = Play(0.5, [](int, int32_t) {
    Frame f = Filled(Grey(3));
    FillRows(&f, 0, 2, Grey(9));
    f[(size_t)230 * 320 + 17] = 0x00FF0000u;
    return f;
  });
  EXPECT_EQ(m.lastMax, 255);
  EXPECT_EQ(m.lastRowsAbove, (std::vector<int>{0, 1, 230}));
  REVIEW_Measures black = Play(0.5, [](int, int32_t) { return Filled(Grey(8)); });
  EXPECT_EQ(black.lastMax, 8);
  EXPECT_TRUE(black.lastRowsAbove.empty());
}

}  // namespace
