// Paced playback: presents on the refresh grid, a late frame shown late without a burst after
// it, no drift over many frames, and the check of whether the swap really waits.
#include <gtest/gtest.h>

#include <vector>

#include "video/pace.h"

namespace {

// Runs frames that take draw[i] ticks each on a counter of 1000 ticks a second at 50 Hz (a
// period of 20 ticks): each frame is drawn, presented, then the loop sleeps as the pacer says.
// Returns the present times.
std::vector<int64_t> Play(PACE_State* s, const std::vector<int64_t>& draw, int64_t swap = 0) {
  std::vector<int64_t> presents;
  int64_t now = 1000;
  for (int64_t d : draw) {
    now += d;
    now += swap;  // a swap that waits takes its time here
    presents.push_back(now);
    int64_t wake = PACE_AfterPresent(s, now);
    if (wake > now) now = wake;
  }
  return presents;
}

TEST(Pace, SleepingKeepsOnePresentPerPeriod) {
  PACE_State s;
  PACE_Init(&s, 50.0, 1000, false);
  std::vector<int64_t> p = Play(&s, std::vector<int64_t>(200, 3));
  // The first frame's drawing time is not known yet: the grid settles from the second.
  EXPECT_EQ(p[1] - p[0], 23);
  for (size_t i = 2; i < p.size(); i++) ASSERT_EQ(p[i] - p[i - 1], 20) << i;
  // No drift: frame n is presented exactly n - 1 periods after the second.
  EXPECT_EQ(p.back() - p[1], 198 * 20);
  EXPECT_EQ(s.presents, 200);
  EXPECT_EQ(s.late, 0);  // the first interval (23 ticks) still showed every refresh a new picture
}

TEST(Pace, ASlowFrameIsShownLateAndNoBurstFollows) {
  PACE_State s;
  PACE_Init(&s, 50.0, 1000, false);
  std::vector<int64_t> draw(20, 3);
  draw[10] = 47;  // one frame takes more than two periods
  std::vector<int64_t> p = Play(&s, draw);
  EXPECT_EQ(p[10] - p[9], 47 + 17);  // started on the grid and drew for 47 ticks: late
  for (size_t i = 11; i < p.size(); i++) EXPECT_EQ(p[i] - p[i - 1], 20) << i;  // never sooner
  EXPECT_EQ(s.late, 1);  // that one present, counted once however many refreshes it missed
}

TEST(Pace, UnknownOrSillyRatesMeanSixtyHertz) {
  for (double hz : {0.0, -5.0, 1e9}) {
    PACE_State s;
    PACE_Init(&s, hz, 600000, false);
    EXPECT_EQ(s.period, 10000) << hz;
  }
  PACE_State s;
  PACE_Init(&s, 144.0, 1440000, false);
  EXPECT_EQ(s.period, 10000);
}

// A swap that waits for the refresh is trusted after a few presents and the loop then never
// sleeps; a swap that was accepted but returns at once is found out and the loop sleeps.
TEST(Pace, AWaitingSwapIsTrustedOnlyWhenItWaits) {
  PACE_State waits;
  PACE_Init(&waits, 50.0, 1000, true);
  std::vector<int64_t> p = Play(&waits, std::vector<int64_t>(100, 2), 18);
  EXPECT_TRUE(waits.decided);
  EXPECT_TRUE(waits.swapWaits);
  EXPECT_FALSE(PACE_Sleeps(&waits));
  for (size_t i = 1; i < p.size(); i++) ASSERT_EQ(p[i] - p[i - 1], 20) << i;

  PACE_State lies;
  PACE_Init(&lies, 50.0, 1000, true);
  p = Play(&lies, std::vector<int64_t>(100, 2), 0);
  EXPECT_TRUE(lies.decided);
  EXPECT_FALSE(lies.swapWaits);
  EXPECT_TRUE(PACE_Sleeps(&lies));
  for (size_t i = 40; i < p.size(); i++) ASSERT_EQ(p[i] - p[i - 1], 20) << i;
}

}  // namespace
