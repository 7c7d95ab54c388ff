#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/syswin.h"
#include "capture.h"
#include "guio/guio.h"
#include "guio/timeline.h"
#include "platform/clock.h"
#include "video/view.h"

namespace {
struct Call {
  std::string who;
  int32_t t;
  float progress;
};
std::vector<Call> g_calls;
std::vector<int32_t> g_steps;  // clock advance (ms) after each frame
size_t g_frame = 0;

void Record(const char* who, float p) { g_calls.push_back({who, GUIO_Clock, p}); }
void F_A(float p) { Record("A", p); }
void F_B(float p) { Record("B", p); }
void F_Act(float p) { Record("act", p); }

// The fake frame end moves the virtual clock by the next step of the schedule.
void FakeFrame() {
  int32_t step = g_frame < g_steps.size() ? g_steps[g_frame] : 1000;
  g_frame++;
  PLATFORM_SetVirtualMicros((int64_t)(PLATFORM_GetTicks() + step) * 1000);
}

class SchedulerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GUIO_Close();
    GUIO_Init();
    g_calls.clear();
    g_steps.clear();
    g_frame = 0;
    SYSWIN_Quit = 0;
    PLATFORM_SetVirtualMicros(0);
    GUIO_SetFrameHook(FakeFrame);
    GUIO_SetMusicStart(false);
  }
  void TearDown() override {
    GUIO_SetFrameHook(nullptr);
    GUIO_SetMusicStart(true);
    PLATFORM_UseVirtualClock(0);
    GUIO_Close();
  }
};

TEST_F(SchedulerTest, SequenceProgressAndRemoval) {
  // A 2 s sequence at cursor 5000: called while 5000 <= T < 7000 with (T - 5000) / 2000.
  GUIO_AppendSequence(NOTHING, 5, 0, 0);
  GUIO_AppendSequence(F_A, 2, 0, 0);
  g_steps = {1000, 1000, 1000, 1000, 1000, 500, 700, 300, 100};
  GUIO_Run(0);
  std::vector<std::pair<int32_t, float>> got;
  for (auto& c : g_calls) got.push_back({c.t, c.progress});
  std::vector<std::pair<int32_t, float>> want = {{5000, 0.0f}, {5500, 0.25f}, {6200, 0.6f}, {6500, 0.75f}, {6600, 0.8f}};
  EXPECT_EQ(got, want);
  EXPECT_EQ(GUIO_BaseList.count, 0u);  // removed in the first iteration with T >= 7000
}

TEST_F(SchedulerTest, DelayHoldsTheFirstCall) {
  GUIO_AppendSequence(NOTHING, 5, 0, 0);
  GUIO_AppendSequence(F_A, 2, 0, 0.5f);
  g_steps = {5000, 400, 100, 100};
  GUIO_Run(0);
  ASSERT_FALSE(g_calls.empty());
  EXPECT_EQ(g_calls[0].t, 5500);
  EXPECT_FLOAT_EQ(g_calls[0].progress, 0.25f);
}

TEST_F(SchedulerTest, OrderWithinAnIteration) {
  // Actions first, then base sequences, then layers lowest first; equal layers newest first.
  GUIO_AppendSequence(F_A, 1, 0, 0);
  GUIO_InsertLayerSequence(F_B, 2, 0, 1, 0, 0);
  GUIO_InsertLayerSequence(F_Act, 1, 0, 1, 0, 0);  // lower layer: drawn before B
  GUIO_InsertAction(F_Act, 0);
  g_steps = {5000};
  GUIO_Run(0);
  std::vector<std::string> order;
  for (auto& c : g_calls) order.push_back(c.who);
  EXPECT_EQ(order, (std::vector<std::string>{"act", "A", "act", "B"}));
  EXPECT_FLOAT_EQ(g_calls[0].progress, 0.0f);
}

TEST_F(SchedulerTest, EqualLayersCallTheLastInsertedFirst) {
  GUIO_AppendSequence(NOTHING, 1, 0, 0);
  GUIO_InsertLayerSequence(F_A, 3, 0, 1, 0, 0);
  GUIO_InsertLayerSequence(F_B, 3, 0, 1, 0, 0);
  // A negative layer compares as a huge unsigned number: drawn after every other layer.
  GUIO_InsertLayerSequence(F_Act, -1, 0, 1, 0, 0);
  g_steps = {5000};
  GUIO_Run(0);
  std::vector<std::string> order;
  for (auto& c : g_calls) order.push_back(c.who);
  EXPECT_EQ(order, (std::vector<std::string>{"B", "A", "act"}));
}

TEST_F(SchedulerTest, LateActionFiresOnceAndSlowFramesSkipShortSequences) {
  GUIO_AppendSequence(NOTHING, 10, 0, 0);
  GUIO_AppendSequence(NOTHING, 5, 0, 0);  // starts at 10000
  GUIO_InsertAction(F_Act, 1.5f);         // due at 11500
  GUIO_InsertLayerSequence(F_A, 0, 2.0f, 0.5f, 0, 0);  // 12000..12500, falls between frames
  g_steps = {11000, 400, 300, 2000, 1000};
  GUIO_Run(0);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].who, "act");
  EXPECT_EQ(g_calls[0].t, 11700);
  EXPECT_EQ(GUIO_LayerList.count, 0u);
}

TEST_F(SchedulerTest, StartAboveZeroFiresPastActionsAndDropsFinishedSequences) {
  GUIO_AppendSequence(F_A, 2, 0, 0);
  GUIO_InsertAction(F_Act, 0.5f);
  GUIO_InsertAction(F_Act, 1.0f);
  GUIO_AppendSequence(F_B, 3, 0, 0);
  g_steps = {1000, 1000, 1000};
  GUIO_Run(2500);
  ASSERT_GE(g_calls.size(), 3u);
  EXPECT_EQ(g_calls[0].who, "act");
  EXPECT_EQ(g_calls[1].who, "act");
  EXPECT_EQ(g_calls[2].who, "B");
  EXPECT_EQ(g_calls[2].t, 2500);
  for (auto& c : g_calls) EXPECT_NE(c.who, "A");
}

TEST_F(SchedulerTest, ZeroDurationGivesFiniteProgress) {
  GUIO_AppendSequence(F_A, 0, 2, 0);  // stays 2 s with no span to run over
  g_steps = {0, 700, 700};
  GUIO_Run(0);
  ASSERT_FALSE(g_calls.empty());
  for (auto& c : g_calls) EXPECT_TRUE(std::isfinite(c.progress));
  EXPECT_FLOAT_EQ(g_calls.back().progress, 1.0f);
}

TEST_F(SchedulerTest, QuitFlagEndsTheLoopAndAnEmptyTimelineReturnsAtOnce) {
  GUIO_Run(0);  // nothing appended: no frame
  EXPECT_EQ(g_frame, 0u);
  GUIO_AppendSequence(F_A, 100, 0, 0);
  SYSWIN_Quit = 1;
  GUIO_Run(0);
  EXPECT_TRUE(g_calls.empty());
  SYSWIN_Quit = 0;
}

TEST_F(SchedulerTest, SecondsAreTruncated) {
  GUIO_AppendSequence(F_A, 1.9999f, 0, 0);
  EXPECT_EQ(GUIO_Cursor, 1999);
  GUIO_Init();  // a second init does nothing: NOTHING stays registered once
  int nothing = 0;
  for (GUIO_Node* n = GUIO_RegistryList.head; n; n = n->next)
    nothing += std::string(((GUIO_Registry*)n->Payload())->name) == "NOTHING";
  EXPECT_EQ(nothing, 1);
}

TEST(Registry, LookupIgnoresCaseAndFallsBackToNothing) {
  GUIO_Close();
  GUIO_Init();
  GUIO_AddPublicFunction(F_A, "SCENA_PLASMAIN");
  GUIO_AddPublicFunction(F_B, "SCENA_PLASMAIN");  // both kept: the first wins
  EXPECT_EQ(GUIO_FindPublicFunction("scena_plasmain")->function, F_A);
  EXPECT_EQ(GUIO_FindPublicFunction("nope")->function, NOTHING);
  // The first record is never matched by name: it is only the fallback.
  EXPECT_STREQ(GUIO_FindPublicFunction("nothing")->name, "NOTHING");
  GUIO_Close();
}

TEST(Nothing, DrawsAWhiteAreaGrowingDownward) {
  View* v = VIEW_Create(320, 240, 160, 120, 320, nullptr);
  ASSERT_NE(v, nullptr);
  VIEW_Set(v);
  struct {
    float t;
    int32_t white;
  } cases[] = {{0.5f, 38400}, {0.0f, 0}, {1.0f, 76800}, {-1.0f, 0}, {2.0f, 76800}, {NAN, 0}};
  for (auto& c : cases) {
    NOTHING(c.t);
    int32_t white = 0;
    for (int32_t i = 0; i < GBL_Size; i++) white += GBL_Bits[i] == 0xFFFFFFFFu;
    EXPECT_EQ(white, c.white) << c.t;
    if (c.white > 0) {
      EXPECT_EQ(GBL_Bits[c.white - 1], 0xFFFFFFFFu);
    }
    if (c.white < GBL_Size) {
      EXPECT_EQ(GBL_Bits[c.white], 0u);
    }
  }
}
}  // namespace
