// The show's module as a whole: deterministic, loads cleanly, lasts as long as the show, is
// arranged in sections, keeps a steady tempo, plays its orders at the times the timing says
// and never clips.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "compose.h"
#include "render.h"
#include "score.h"
#include "synth.h"

namespace {

class ShowModule : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    ASSERT_TRUE(COMPOSE_Build(&module_, &timing_, &error)) << error;
    ASSERT_TRUE(ITW_Write(module_, &bytes_, &error)) << error;
    RENDER_Options o;
    o.rate = 48000;
    ASSERT_TRUE(RENDER_Module(bytes_, o, &render_, &error)) << error;
  }
  static ITW_Module module_;
  static COMPOSE_Timing timing_;
  static std::vector<uint8_t> bytes_;
  static RENDER_Result render_;
};
ITW_Module ShowModule::module_;
COMPOSE_Timing ShowModule::timing_;
std::vector<uint8_t> ShowModule::bytes_;
RENDER_Result ShowModule::render_;

TEST_F(ShowModule, SameBytesEveryBuild) {
  ITW_Module again;
  COMPOSE_Timing timing;
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(COMPOSE_Build(&again, &timing, &error)) << error;
  ASSERT_TRUE(ITW_Write(again, &bytes, &error)) << error;
  EXPECT_TRUE(bytes == bytes_);
  EXPECT_EQ(COMPOSE_TimingJson(timing, "orvale.it"), COMPOSE_TimingJson(timing_, "orvale.it"));
}

TEST_F(ShowModule, LoadsWithoutWarningsAndHasTheShape) {
  for (const std::string& m : render_.log) ADD_FAILURE() << "libopenmpt: " << m;
  EXPECT_EQ(render_.type, "it");
  EXPECT_GE(render_.channels, 8);
  EXPECT_GE(render_.patterns, 16);
  EXPECT_EQ(render_.orders, int(timing_.orders.size()));
  EXPECT_EQ(render_.patterns, timing_.patterns);
  EXPECT_GE(render_.durationSeconds, 210.0);
  EXPECT_LE(render_.durationSeconds, 290.0);
  EXPECT_NEAR(render_.durationSeconds * 1000.0, timing_.lengthMs, 1.0);
  // Every sample is our own synthesis, every instrument plays one of them.
  EXPECT_GE(render_.samples, 12);
  EXPECT_EQ(render_.instruments, render_.samples);
}

TEST_F(ShowModule, RendersLoudButWithoutClipping) {
  EXPECT_LT(render_.peak, 1.0);
  EXPECT_GT(render_.peak, 0.5);
  EXPECT_GT(20.0 * std::log10(render_.rms), -24.0);
}

// What a mastering check measures on the whole render (EBU R 128): no DC offset on either
// channel, a true peak with a decibel of headroom, and the loudness of released music.
TEST_F(ShowModule, MastersCleanly) {
  EXPECT_LT(std::fabs(render_.meanLeft), 0.0005);
  EXPECT_LT(std::fabs(render_.meanRight), 0.0005);
  EXPECT_LT(20.0 * std::log10(render_.truePeak), -1.0);
  EXPECT_NEAR(render_.loudnessLufs, -14.0, 1.0);
}

// Levelling the whole mix must not flatten it: the drops stand well above the breakdown and
// the intro, the builds in between.
TEST_F(ShowModule, SectionsKeepTheirLevels) {
  ASSERT_EQ(render_.orderFrames.size(), timing_.orders.size());
  std::map<std::string, double> db;
  for (const COMPOSE_Section& s : timing_.sections) {
    double sum = 0.0, frames = 0.0;
    for (int o = s.firstOrder; o < s.firstOrder + s.orderCount; ++o) {
      sum += render_.orderSumSquares[size_t(o)];
      frames += render_.orderFrames[size_t(o)];
    }
    ASSERT_GT(frames, 0.0) << s.name;
    db[s.name] = 10.0 * std::log10(sum / (2.0 * frames) + 1e-12);
  }
  for (const char* drop : {"drop 1", "drop 2"}) {
    EXPECT_GT(db[drop], db["breakdown"] + 4.0) << drop;
    EXPECT_GT(db[drop], db["intro"] + 4.0) << drop;
    EXPECT_GT(db[drop], db["build 1"]) << drop;
  }
  EXPECT_GT(db["build 1"], db["intro"]);
}

// The timeline cuts on rows: no order may change tempo or speed or jump, and each order
// starts exactly where the rows before it end.
TEST_F(ShowModule, SteadyTempoAndOrderTimes) {
  EXPECT_DOUBLE_EQ(timing_.rowMs, timing_.speed * 2500.0 / timing_.tempo);
  for (const ITW_Pattern& p : module_.patterns)
    for (const ITW_Cell& c : p.cells) {
      EXPECT_NE(c.command, ITW_FxSpeed);
      EXPECT_NE(c.command, ITW_FxTempo);
      EXPECT_NE(c.command, ITW_FxJump);
      EXPECT_NE(c.command, ITW_FxBreak);
      if (c.command == ITW_FxSpecial) {
        EXPECT_NE(c.param >> 4, 0xE) << "pattern delay";
      }
    }
  int row = 0;
  for (const COMPOSE_Order& o : timing_.orders) {
    EXPECT_EQ(o.startRow, row);
    EXPECT_DOUBLE_EQ(o.startMs, row * timing_.rowMs);
    row += o.rows;
  }
  // And libopenmpt plays each order when the timing says (reads are 1 ms blocks).
  ASSERT_EQ(render_.orderStartMs.size(), timing_.orders.size());
  for (size_t i = 0; i < timing_.orders.size(); ++i)
    EXPECT_NEAR(render_.orderStartMs[i], timing_.orders[i].startMs, 1.5) << "order " << i;
}

TEST_F(ShowModule, LoopedSamplesHaveSeamlessLoops) {
  int looped = 0;
  for (const ITW_Sample& s : module_.samples) {
    if (!s.loop) continue;
    ++looped;
    int maxStep = 0;
    for (size_t i = s.loopBegin + 1; i < s.loopEnd; ++i) maxStep = std::max(maxStep, std::abs(s.data[i] - s.data[i - 1]));
    const int seam = std::abs(s.data[s.loopBegin] - s.data[s.loopEnd - 1]);
    EXPECT_LE(seam, maxStep) << s.name;
  }
  EXPECT_GE(looped, 3);
}

TEST_F(ShowModule, TimingJsonListsEveryOrder) {
  const std::string json = COMPOSE_TimingJson(timing_, "orvale.it");
  for (size_t i = 0; i < timing_.orders.size(); ++i) {
    const std::string entry = "{\"order\": " + std::to_string(i) + ", \"pattern\": " +
                              std::to_string(timing_.orders[i].pattern) + ", \"start_row\": " +
                              std::to_string(timing_.orders[i].startRow) + ", \"start_ms\": ";
    EXPECT_NE(json.find(entry), std::string::npos) << entry;
  }
  EXPECT_NE(json.find("\"row_ms\": 120,"), std::string::npos);
  const COMPOSE_Timing cheap = COMPOSE_GetTiming();
  EXPECT_EQ(COMPOSE_TimingJson(cheap, "orvale.it"), json);
}

TEST(ScoreParseBar, ReadsNotesRestsAndLengths) {
  std::vector<SCORE_Event> ev;
  ASSERT_TRUE(SCORE_ParseBar("E5:3 -:1 G#5:4 Bb3:8", &ev));
  ASSERT_EQ(ev.size(), 4u);
  EXPECT_EQ(ev[0].row, 0);
  EXPECT_EQ(ev[0].note, 76);
  EXPECT_EQ(ev[1].note, -1);
  EXPECT_EQ(ev[2].row, 4);
  EXPECT_EQ(ev[2].note, 80);
  EXPECT_EQ(ev[3].note, 58);
  EXPECT_EQ(ev[3].length, 8);
  for (const char* bad : {"E5:3 A5:12", "E5:17", "H5:16", "E:16", "E5 16", "E5:0 A5:16", "E5:8 A5:9"})
    EXPECT_FALSE(SCORE_ParseBar(bad, &ev)) << bad;
}

TEST(ScoreParseBar, EveryMelodyOfTheScoreFillsItsBars) {
  std::string error;
  EXPECT_TRUE(SCORE_Check(&error)) << error;
}

TEST(Synth, PitchedSoundsSitAtTheirRoot) {
  // Count rising zero crossings of the sub bass around its loop: 8 cycles of a 802-sample period.
  const SYNTH_Sound sub = SYNTH_SubBass();
  int crossings = 0;
  const size_t n = sub.data.size();
  for (size_t i = 0; i < n; ++i) crossings += sub.data[(i + n - 1) % n] < 0.0f && sub.data[i] >= 0.0f;
  EXPECT_EQ(crossings, 8);
  EXPECT_NEAR(sub.rootHz, SYNTH_Rate / 802.0, 1e-9);
  EXPECT_NEAR(SYNTH_NoteHz(69), 440.0, 1e-9);
  EXPECT_NEAR(SYNTH_NoteHz(60), 261.6256, 1e-4);
}

}  // namespace
