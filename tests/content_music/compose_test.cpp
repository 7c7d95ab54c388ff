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
  EXPECT_GE(render_.loudnessRange, 6.0);
  EXPECT_LE(render_.loudnessRange, 10.0);
}

// What a listener hears of the arrangement. The second drop is its own music, not the first
// played again: order by order, what differs carries at least half the energy of the first
// drop (a rerun with a layer on top measured -13 dB). The bass range is shared among the
// chords' roots rather than one note booming through the show. Both drops are wide without
// falling apart in mono, and each lands well above the build that leads into it.
TEST_F(ShowModule, ArrangementFigures) {
  RENDER_Options o;
  o.rate = 48000;
  o.keepAudio = true;
  RENDER_Result render;
  std::string error;
  ASSERT_TRUE(RENDER_Module(bytes_, o, &render, &error)) << error;
  std::vector<RENDER_Span> drops;
  for (const COMPOSE_Section& s : timing_.sections)
    if (s.name == "drop 1" || s.name == "drop 2") drops.push_back({s.startMs, s.endMs});
  ASSERT_EQ(drops.size(), 2u);
  RENDER_Figures figures;
  ASSERT_TRUE(RENDER_Measure(render, o.rate, drops, timing_.rowsPerPattern * timing_.rowMs, &figures, &error))
      << error;
  EXPECT_GT(figures.dropResidualMinDb, -3.0);
  EXPECT_LE(figures.bassSpreadDb, 6.0) << "strongest bass note " << RENDER_NoteName(figures.bassStrongestNote);
  ASSERT_EQ(figures.correlation.size(), 2u);
  ASSERT_EQ(figures.contrastDb.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_GE(figures.correlation[i], 0.5) << "drop " << i + 1;
    EXPECT_LE(figures.correlation[i], 0.85) << "drop " << i + 1;
    EXPECT_GE(figures.contrastDb[i], 3.0) << "drop " << i + 1;
  }
  EXPECT_GE(figures.monoLossDb, -0.1);  // a mono sum cannot be louder than its stereo
  EXPECT_LE(figures.monoLossDb, 1.5);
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

// The show cuts on the music's rows: the sections, the orders and the tempo are where the
// timeline was written for. This map is the arrangement the running order was laid on.
TEST(ShowTiming, SectionsStartOnTheRowsTheShowCutsOn) {
  struct Expected {
    const char* name;
    int firstOrder, orderCount, startRow;
  };
  static const Expected kMap[] = {
      {"intro", 0, 4, 0},       {"build 1", 4, 4, 256},  {"drop 1", 8, 8, 512}, {"breakdown", 16, 4, 1024},
      {"build 2", 20, 2, 1280}, {"drop 2", 22, 8, 1408}, {"outro", 30, 4, 1920},
  };
  const COMPOSE_Timing t = COMPOSE_GetTiming();
  EXPECT_EQ(t.tempo, 125);
  EXPECT_EQ(t.speed, 6);
  EXPECT_EQ(t.rowMs, 120.0);
  EXPECT_EQ(t.lengthMs, 2176 * 120.0);
  ASSERT_EQ(t.orders.size(), 34u);
  for (size_t i = 0; i < t.orders.size(); ++i) {
    EXPECT_EQ(t.orders[i].startRow, int(i) * 64) << "order " << i;
    EXPECT_EQ(t.orders[i].rows, 64) << "order " << i;
  }
  ASSERT_EQ(t.sections.size(), sizeof kMap / sizeof kMap[0]);
  for (size_t i = 0; i < t.sections.size(); ++i) {
    const COMPOSE_Section& s = t.sections[i];
    EXPECT_EQ(s.name, kMap[i].name);
    EXPECT_EQ(s.firstOrder, kMap[i].firstOrder) << s.name;
    EXPECT_EQ(s.orderCount, kMap[i].orderCount) << s.name;
    EXPECT_EQ(s.startMs, kMap[i].startRow * 120.0) << s.name;
    EXPECT_EQ(t.orders[size_t(s.firstOrder)].section, s.name);
  }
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

// The figures on signals whose answers are known: a second "drop" equal to the first, its
// opposite or silence; mono, unrelated and opposed channels; one bass note or two.
TEST(RenderMeasure, FiguresOfKnownSignals) {
  constexpr int kRate = 8000;
  const double kPi = 3.14159265358979323846;
  // 6 s of lead-in, a 2 s "drop", 5 s, a 2 s "drop" and 1 s of tail, in orders of 1 s.
  auto make = [&](auto left, auto right) {
    RENDER_Result r;
    for (int i = 0; i < 16 * kRate; ++i) {
      const double t = double(i) / kRate;
      r.audio.push_back(float(left(t)));
      r.audio.push_back(float(right(t)));
    }
    return r;
  };
  const std::vector<RENDER_Span> drops = {{6000.0, 8000.0}, {13000.0, 15000.0}};
  auto tone = [&](double hz) { return [=](double t) { return 0.25 * std::sin(2.0 * kPi * hz * t); }; };
  auto loudInDrops = [&](auto f) {
    return [=](double t) { return (t >= 6.0 && t < 8.0) || (t >= 13.0 && t < 15.0) ? 2.0 * f(t) : 0.5 * f(t); };
  };
  std::string error;
  RENDER_Figures f;

  // The same tone in both drops, mono: no residual, correlation 1, drops 12 dB up.
  RENDER_Result same = make(loudInDrops(tone(110.0)), loudInDrops(tone(110.0)));
  ASSERT_TRUE(RENDER_Measure(same, kRate, drops, 1000.0, &f, &error)) << error;
  EXPECT_LT(f.dropResidualMaxDb, -60.0);
  EXPECT_NEAR(f.correlation[0], 1.0, 1e-6);
  EXPECT_NEAR(f.contrastDb[0], 12.04, 0.05);
  EXPECT_NEAR(f.contrastDb[1], 12.04, 0.05);
  EXPECT_EQ(RENDER_NoteName(f.bassStrongestNote), "A2");
  EXPECT_GT(f.bassSpreadDb, 20.0);

  // Drop 2 is drop 1 upside down: the residual is four times the energy (+6 dB).
  auto flipped = [&](double t) { return t >= 13.0 && t < 15.0 ? -tone(110.0)(t) : tone(110.0)(t); };
  RENDER_Result opposite = make(flipped, flipped);
  ASSERT_TRUE(RENDER_Measure(opposite, kRate, drops, 1000.0, &f, &error)) << error;
  EXPECT_NEAR(f.dropResidualMinDb, 6.02, 0.05);
  EXPECT_NEAR(f.dropResidualMaxDb, 6.02, 0.05);

  // Left and right opposed, then unrelated tones; two bass notes of equal level.
  RENDER_Result opposed = make(tone(110.0), [&](double t) { return -tone(110.0)(t); });
  ASSERT_TRUE(RENDER_Measure(opposed, kRate, drops, 1000.0, &f, &error)) << error;
  EXPECT_NEAR(f.correlation[1], -1.0, 1e-6);
  RENDER_Result apart = make(tone(55.0), tone(82.41));
  ASSERT_TRUE(RENDER_Measure(apart, kRate, drops, 1000.0, &f, &error)) << error;
  EXPECT_NEAR(f.correlation[0], 0.0, 0.01);
  const std::string strongest = RENDER_NoteName(f.bassStrongestNote);
  EXPECT_TRUE(strongest == "A1" || strongest == "E2") << strongest;
  // The other 19 bands share one band's energy: 10 log10(19) dB.
  EXPECT_NEAR(f.bassSpreadDb, 12.79, 0.3);

  // What it cannot measure it says.
  RENDER_Result empty;
  EXPECT_FALSE(RENDER_Measure(empty, kRate, drops, 1000.0, &f, &error));
  EXPECT_FALSE(RENDER_Measure(same, kRate, {{8000.0, 17000.0}}, 1000.0, &f, &error));
  EXPECT_FALSE(RENDER_Measure(same, kRate, {{3000.0, 5000.0}}, 1000.0, &f, &error));
  EXPECT_NE(error, "");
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
