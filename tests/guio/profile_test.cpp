// The show profile: the figures of a series, the run loop's timing of every call, frame and
// base sequence (whole run and one second at a time), and the overlay's wish taken up between
// frames.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "base/profile.h"
#include "base/syswin.h"
#include "guio/guio.h"
#include "guio/timeline.h"
#include "platform/clock.h"

namespace {

void Spin(int64_t ns) {
  const int64_t until = PROFILE_Now() + ns;
  while (PROFILE_Now() < until) {
  }
}
void Slow(float) { Spin(300000); }   // 0.3 ms
void Quick(float) { Spin(20000); }   // 0.02 ms
void Once(float) { Spin(1000000); }  // 1 ms, an action

void Step() { PLATFORM_SetVirtualMicros((int64_t)(PLATFORM_GetTicks() + 100) * 1000); }

const PROFILE_Row* Find(const std::vector<PROFILE_Row>& rows, const char* name) {
  for (const PROFILE_Row& r : rows)
    if (!strcmp(r.name, name)) return &r;
  return nullptr;
}

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GUIO_Close();
    GUIO_Init();
    GUIO_AddPublicFunction(Slow, "SLOW");
    GUIO_AddPublicFunction(Quick, "QUICK");
    GUIO_AddPublicFunction(Once, "ONCE");
    SYSWIN_Quit = 0;
    PLATFORM_SetVirtualMicros(0);
    GUIO_SetFrameHook(Step);
    GUIO_SetMusicStart(false);
  }
  void TearDown() override {
    PROFILE_Stop();
    PROFILE_Request(false);
    GUIO_SetFrameHook(nullptr);
    GUIO_SetMusicStart(true);
    PLATFORM_UseVirtualClock(0);
    GUIO_Close();
  }
};

TEST(ProfileFigures, NearestRankMedianAndPercentile) {
  struct Case {
    std::vector<float> samples;
    double mean, median, p99, max;
  } cases[] = {
      {{5}, 5, 5, 5, 5},
      {{4, 1, 3, 2}, 2.5, 2, 4, 4},
      {{10, 20, 30}, 20, 20, 30, 30},
  };
  for (Case& c : cases) {
    PROFILE_Figures f = PROFILE_Summarise(c.samples.data(), c.samples.size());
    EXPECT_EQ(f.calls, c.samples.size());
    EXPECT_DOUBLE_EQ(f.mean, c.mean);
    EXPECT_DOUBLE_EQ(f.median, c.median);
    EXPECT_DOUBLE_EQ(f.p99, c.p99);
    EXPECT_DOUBLE_EQ(f.max, c.max);
  }
  // 200 samples 1..200: the 99th percentile is the 198th value, the median the 100th.
  std::vector<float> s;
  for (int i = 200; i >= 1; i--) s.push_back((float)i);
  PROFILE_Figures f = PROFILE_Summarise(s.data(), s.size());
  EXPECT_EQ(f.median, 100);
  EXPECT_EQ(f.p99, 198);
  EXPECT_EQ(PROFILE_Summarise(nullptr, 0).calls, 0u);
}

// Frames of 100 ms: the base sequences take five frames each, the layer runs in all ten, the
// action (placed after the second base sequence, so at 700 ms) fires once; the loop's last
// iteration, at 1000 ms, draws nothing and still counts as a frame.
TEST_F(ProfileTest, TheRunLoopTimesEveryCallFrameAndBaseSequence) {
  GUIO_AppendSequence(GUIO_FindPublicFunction("SLOW")->function, 0.5f, 0, 0);
  GUIO_InsertLayerSequence(GUIO_FindPublicFunction("QUICK")->function, 1, 0, 1.0f, 0, 0);
  GUIO_AppendSequence(GUIO_FindPublicFunction("QUICK")->function, 0.5f, 0, 0);
  GUIO_InsertAction(GUIO_FindPublicFunction("ONCE")->function, 0.2f);
  PROFILE_Start(PROFILE_KEEP_ALL);
  GUIO_Run(0);
  PROFILE_Stop();

  std::vector<PROFILE_Row> rows(16);
  rows.resize(PROFILE_Functions(rows.data(), rows.size()));
  ASSERT_EQ(rows.size(), 3u);
  const PROFILE_Row* slow = Find(rows, "SLOW");
  const PROFILE_Row* quick = Find(rows, "QUICK");
  const PROFILE_Row* once = Find(rows, "ONCE");
  ASSERT_TRUE(slow && quick && once);
  EXPECT_EQ(slow->figures.calls, 5u);
  EXPECT_EQ(quick->figures.calls, 15u);  // five as the base, ten as the layer
  EXPECT_EQ(once->figures.calls, 1u);
  EXPECT_GE(slow->figures.median, 300.0);
  EXPECT_GE(once->figures.max, 1000.0);

  PROFILE_Figures frames = PROFILE_Frames();
  EXPECT_EQ(frames.calls, 11u);
  EXPECT_GE(frames.max, 20.0 + 20.0 + 1000.0);  // the frame with the action

  std::vector<PROFILE_Row> bases(8);
  bases.resize(PROFILE_BaseSequences(bases.data(), bases.size()));
  ASSERT_EQ(bases.size(), 2u);
  EXPECT_STREQ(bases[0].name, "SLOW");
  EXPECT_EQ(bases[0].start, 0);
  EXPECT_EQ(bases[0].figures.calls, 5u);
  EXPECT_STREQ(bases[1].name, "QUICK");
  EXPECT_EQ(bases[1].start, 500);
  EXPECT_EQ(bases[1].figures.calls, 5u);
}

// Functions come most total time first, names breaking ties.
TEST_F(ProfileTest, MostTotalTimeFirst) {
  PROFILE_Start(PROFILE_KEEP_ALL);
  PROFILE_Call((const void*)Quick, 100000);
  for (int i = 0; i < 4; i++) PROFILE_Call((const void*)Once, 50000);  // 200 us in all
  PROFILE_Call((const void*)Slow, 150000);
  PROFILE_Call((const void*)Slow, 50000);  // 200 us too
  std::vector<PROFILE_Row> rows(8);
  rows.resize(PROFILE_Functions(rows.data(), rows.size()));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_STREQ(rows[0].name, "ONCE");
  EXPECT_STREQ(rows[1].name, "SLOW");
  EXPECT_STREQ(rows[2].name, "QUICK");
  EXPECT_DOUBLE_EQ(rows[1].figures.mean, 100.0);
  EXPECT_DOUBLE_EQ(rows[1].figures.max, 150.0);
}

// Without the profile nothing is recorded; the overlay's wish starts a one-second profile at
// the next iteration and its end stops it.
TEST_F(ProfileTest, OffRecordsNothingAndTheOverlayWishIsTakenUpBetweenFrames) {
  GUIO_AppendSequence(GUIO_FindPublicFunction("QUICK")->function, 0.3f, 0, 0);
  PROFILE_Reset();
  GUIO_Run(0);
  PROFILE_Row row;
  EXPECT_EQ(PROFILE_Functions(&row, 1), 0u);
  EXPECT_FALSE(PROFILE_Active);

  PROFILE_Request(true);
  GUIO_AppendSequence(GUIO_FindPublicFunction("QUICK")->function, 0.3f, 0, 0);
  GUIO_Run(GUIO_Clock);
  EXPECT_TRUE(PROFILE_Active);
  EXPECT_EQ(PROFILE_Keeping(), PROFILE_KEEP_SECOND);
  // Within the first second only the current second holds samples: nothing to show yet.
  EXPECT_EQ(PROFILE_Functions(&row, 1), 0u);
  PROFILE_Request(false);
  PROFILE_Apply();
  EXPECT_FALSE(PROFILE_Active);
}

// A whole second later the overlay shows the second that ended, and the next second starts
// empty in the same storage.
TEST_F(ProfileTest, OneSecondAtATime) {
  PROFILE_Start(PROFILE_KEEP_SECOND);
  for (int i = 0; i < 3; i++) PROFILE_Call((const void*)Slow, 300000);
  PROFILE_Frame(400000, nullptr, -1);
  Spin(1000000000);
  PROFILE_Tick();
  PROFILE_Row row;
  ASSERT_EQ(PROFILE_Functions(&row, 1), 1u);
  EXPECT_STREQ(row.name, "SLOW");
  EXPECT_EQ(row.figures.calls, 3u);
  EXPECT_DOUBLE_EQ(row.figures.median, 300.0);
  EXPECT_EQ(PROFILE_Frames().calls, 1u);
  PROFILE_Call((const void*)Quick, 20000);
  Spin(1000000000);
  PROFILE_Tick();
  ASSERT_EQ(PROFILE_Functions(&row, 1), 1u);
  EXPECT_STREQ(row.name, "QUICK");
  EXPECT_EQ(PROFILE_Frames().calls, 0u);
}

}  // namespace
