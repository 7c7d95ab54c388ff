// The frames of a span: a table of spans and rates against the rule (the frames n with
// from + n / fps < to), the count against the virtual clock the runs step on, the frames left
// from any frame of a run, the samples of the music export, and the seconds of the options.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/options.h"
#include "base/span.h"
#include "platform/clock.h"

namespace {

struct SpanCase {
  const char* what;
  int32_t start, from, end;
  double fps;
  int64_t first, count;
};

TEST(Span, TheFramesOfASpanAreThoseBeforeItsEnd) {
  const SpanCase cases[] = {
      // The show is 261.120 s: at 60 fps frame 15667 is at 261.1167 s, frame 15668 at 261.1333.
      {"whole show at 60", 0, 0, 261120, 60, 0, 15668},
      {"whole show at 5", 0, 0, 261120, 5, 0, 1306},
      {"whole show at 1", 0, 0, 261120, 1, 0, 262},
      {"whole show at 1000", 0, 0, 261120, 1000, 0, 261120},
      {"an end on a frame: 100 ms at 60", 0, 0, 100, 60, 0, 6},
      {"just past it: 101 ms at 60", 0, 0, 101, 60, 0, 7},
      {"two seconds from 30 s at 60", 30000, 30000, 32000, 60, 0, 120},
      {"one second at 24", 100000, 100000, 101000, 24, 0, 24},
      {"a millisecond more at 25", 100000, 100000, 101001, 25, 0, 26},
      {"a tenth at 30", 30000, 30000, 30100, 30, 0, 3},
      {"a tenth and a millisecond at 30", 30000, 30000, 30101, 30, 0, 4},
      {"five ms at 1000", 0, 5, 10, 1000, 5, 5},
      {"from near the end at 60", 261100, 261100, 261120, 60, 0, 2},
      {"from near the end at 1000", 261100, 261100, 261120, 1000, 0, 20},
      {"from the end", 261120, 261120, 261120, 60, 0, 0},
      {"an end before the start", 5000, 5000, 4000, 60, 0, 0},
      {"started before --from", 10000, 20000, 21000, 60, 600, 60},
      {"started before --from at 7", 0, 1000, 2000, 7, 7, 7},
      {"one second at 29.97", 0, 0, 1000, 29.97, 0, 30},
      {"ten seconds and 10 ms at 29.97 (frame 300 falls on the end)", 0, 0, 10010, 29.97, 0, 300},
      {"one second at 23.976", 0, 0, 1000, 23.976, 0, 24},
      {"five seconds at 0.5", 0, 0, 5000, 0.5, 0, 3},
      {"four seconds at 0.5 (frame 2 falls on the end)", 0, 0, 4000, 0.5, 0, 2},
      {"no rate", 0, 0, 1000, 0, 0, 0},
  };
  for (const SpanCase& c : cases) {
    SCOPED_TRACE(c.what);
    int64_t first = -1, count = -1;
    SPAN_Frames(c.start, c.from, c.end, c.fps, &first, &count);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(count, c.count);
  }
}

// For whole rates the count is the rule itself: n >= 0 with n * 1000 < fps * ms.
TEST(Span, WholeRatesCountExactlyTheFramesBeforeTheEnd) {
  for (int fps : {1, 7, 24, 25, 30, 50, 60, 144, 999, 1000})
    for (int64_t ms = 0; ms <= 5000; ms++) {
      int64_t want = ms <= 0 ? 0 : (fps * ms + 999) / 1000;  // ceil(fps * ms / 1000)
      ASSERT_EQ(SPAN_FramesBefore(ms, fps), want) << fps << " fps, " << ms << " ms";
    }
}

// The count is what the virtual clock shows: stepping the clock frame by frame, as a run
// does, gives as many frames before the end as the span says, from every start.
TEST(Span, TheCountIsWhatTheVirtualClockShows) {
  for (double fps : {1.0, 5.0, 24.0, 25.0, 29.97, 30.0, 59.94, 60.0, 23.976, 7.5, 0.3333333, 1000.0}) {
    SCOPED_TRACE(fps);
    PLATFORM_UseVirtualClock(fps);
    std::vector<int64_t> clock;  // ms of frame k
    for (int k = 0; k < 20000 && PLATFORM_GetTicks() <= 60000; k++) {
      clock.push_back(PLATFORM_GetTicks());
      EXPECT_EQ(PLATFORM_VirtualFrames(), k);
      PLATFORM_AdvanceFrame();
    }
    for (int32_t end : {0, 1, 16, 17, 100, 999, 1000, 1001, 3337, 10010, 33367, 60000}) {
      int64_t shown = 0;
      while (shown < (int64_t)clock.size() && clock[(size_t)shown] < end) shown++;
      if (shown == (int64_t)clock.size()) continue;  // past what was stepped
      EXPECT_EQ(SPAN_FramesBefore(end, fps), shown) << end << " ms";
      // From any frame before the end, the frames left are the rest of them.
      for (int64_t k : {(int64_t)0, shown / 3, shown - 1}) {
        if (k < 0 || k >= shown) continue;
        EXPECT_EQ(SPAN_FramesLeft(k, 5000 + (int32_t)clock[(size_t)k], 5000 + end, fps), shown - k) << k;
      }
    }
  }
  PLATFORM_UseVirtualClock(0);
}

TEST(Span, SamplesOfAFrameAreCountedFromItsNumber) {
  struct {
    int64_t k;
    int32_t rate;
    double fps;
    int64_t sample;
  } cases[] = {
      {0, 48000, 60, 0},          {1, 48000, 60, 800},         {15668, 48000, 60, 12534400},
      {30, 44100, 60, 22050},     {1, 44100, 60, 735},         {1, 44100, 29.97, 1471},  // 1471.47
      {1000, 44100, 29.97, 1471471}, {3, 8000, 7, 3429},       // 3428.57
      {1, 96000, 1000, 96},       {7, 48000, 0.5, 672000},     {5, 0, 60, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(SPAN_Sample(c.k, c.rate, c.fps), c.sample) << c.k << " at " << c.fps;
  // A run of frames holds the samples of its frames, whatever the rate: nothing lost or doubled.
  for (double fps : {60.0, 29.97, 24.0, 7.0}) {
    int64_t sum = 0;
    for (int64_t k = 0; k < 1000; k++) sum += SPAN_Sample(k + 1, 44100, fps) - SPAN_Sample(k, 44100, fps);
    EXPECT_EQ(sum, SPAN_Sample(1000, 44100, fps)) << fps;
  }
}

TEST(Span, SecondsOfTheOptionsAreRoundedToMilliseconds) {
  struct {
    double seconds;
    int32_t ms;
  } cases[] = {{0, 0}, {4.35, 4350}, {0.1, 100}, {261.1329, 261133}, {0.0004, 0}, {30.0006, 30001},
               {2000000, 2000000000}, {1e300, INT32_MAX}, {-1e300, INT32_MIN}};
  for (const auto& c : cases) EXPECT_EQ(SPAN_Ms(c.seconds), c.ms) << c.seconds;
  SYSWIN_RunOptions saved = SYSWIN_Options;
  SYSWIN_Options.from = 4.35;
  SYSWIN_Options.to = -1;
  EXPECT_EQ(SPAN_FromMs(), 4350);
  EXPECT_EQ(SPAN_EndMs(261120), 261120);  // no --to: the show's end
  SYSWIN_Options.to = 10.001;
  EXPECT_EQ(SPAN_EndMs(261120), 10001);
  EXPECT_EQ(SPAN_EndMs(5000), 5000);  // --to past the show's end: the end
  SYSWIN_Options = saved;
}

}  // namespace
