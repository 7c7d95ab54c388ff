// The offline renderer: positions in 1 ms steps, starting places, lengths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "music/it_builder.h"
#include "music/music_fixture.h"
#include "music/render.h"

using namespace musictest;

namespace {
// The two-order song plays row r of order o from (o * 32 + r) * 50 ms.
uint32_t Expected(int32_t ms) {
  uint32_t step = uint32_t(ms / 50);
  return (step / 32) | ((step % 32) << 16);
}

struct Opened {
  std::vector<uint8_t> bytes = ittest::BuildIt(ittest::TwoOrderSong());
  MUSIC_Render* r = MUSIC_RenderOpenMemory(bytes.data(), bytes.size(), "two.it");
  ~Opened() { MUSIC_RenderClose(r); }
};
}  // namespace

TEST_F(MusicTest, PositionsInMillisecondStepsFollowTheRows) {
  for (int32_t rate : {44100, 48000, 22050, 11000}) {
    Opened o;
    ASSERT_NE(nullptr, o.r);
    EXPECT_FALSE(MUSIC_RenderIsStream(o.r));
    EXPECT_NEAR(3.2, MUSIC_RenderDuration(o.r), 1e-6);
    std::vector<uint32_t> table(10000, 0xDEADBEEF);
    int32_t n = MUSIC_RenderPositions(o.r, rate, table.data(), int32_t(table.size()));
    EXPECT_EQ(0xDEADBEEFu, table[size_t(n)]);  // nothing written past N
    bool exact = rate == 44100 || rate == 48000;
    if (exact) {
      // A tick is a whole number of frames here: every row starts on its millisecond.
      ASSERT_EQ(3200, n);
      for (int32_t ms = 0; ms < n; ++ms) ASSERT_EQ(Expected(ms), table[size_t(ms)]) << rate << " Hz, " << ms << " ms";
      continue;
    }
    // Otherwise ticks are rounded to whole frames and the song runs a little fast (as it does
    // when played at that rate): each of the 64 rows still holds for 50 +- 1 ms, in order.
    EXPECT_NEAR(3200, n, 8) << rate;
    int32_t runStart = 0;
    uint32_t step = 0;
    for (int32_t ms = 1; ms <= n; ++ms) {
      if (ms < n && table[size_t(ms)] == table[size_t(ms) - 1]) continue;
      ASSERT_EQ(step / 32 | (step % 32) << 16, table[size_t(runStart)]) << rate << " Hz, " << ms << " ms";
      if (ms < n) {
        EXPECT_NEAR(50, ms - runStart, 1) << rate << " Hz, " << ms << " ms";
      }
      runStart = ms;
      ++step;
    }
    EXPECT_EQ(64u, step);
  }
}

TEST_F(MusicTest, PositionsStopAtCapacityAndStartWhereTheRenderIs) {
  Opened o;
  ASSERT_NE(nullptr, o.r);
  std::vector<uint32_t> table(5000);
  EXPECT_EQ(1000, MUSIC_RenderPositions(o.r, 44100, table.data(), 1000));
  EXPECT_EQ(Expected(999), table[999]);
  EXPECT_EQ(0, MUSIC_RenderPositions(o.r, 44100, table.data(), 0));

  MUSIC_RenderSetPosition(o.r, 1);  // order 1, row 0
  EXPECT_EQ(1u, MUSIC_RenderGetPosition(o.r));
  EXPECT_EQ(1600, MUSIC_RenderPositions(o.r, 44100, table.data(), 5000));
  EXPECT_EQ(1u, table[0]);
  EXPECT_EQ(1u | (31u << 16), table[1599]);
  EXPECT_TRUE(MUSIC_RenderEnded(o.r));
  float out[4];
  EXPECT_EQ(0u, MUSIC_RenderRead(o.r, 44100, 2, out, 2));

  MUSIC_RenderSetSeconds(o.r, 1.7);  // 1700 ms: order 1, row 2
  EXPECT_FALSE(MUSIC_RenderEnded(o.r));
  EXPECT_EQ(1u | (2u << 16), MUSIC_RenderGetPosition(o.r));
  MUSIC_RenderSetSeconds(o.r, -3);
  EXPECT_EQ(0u, MUSIC_RenderGetPosition(o.r));
}

TEST_F(MusicTest, ARenderFromAPositionSoundsLikeThePlayerFromThere) {
  // Offline render and the player's mixer from the same position give the same samples at
  // full volume: the export and the live show hear one song.
  Opened o;
  ASSERT_NE(nullptr, o.r);
  uint32_t position = 1u | (8u << 16);  // a note starts on this row
  MUSIC_RenderSetPosition(o.r, position);
  std::vector<int16_t> offline(4096 * 2);
  ASSERT_EQ(4096u, MUSIC_RenderRead16(o.r, 22050, 2, offline.data(), 4096));

  ASSERT_TRUE(MUSIC_InitOffline(22050, 4));
  ASSERT_TRUE(MUSIC_LoadMemory(o.bytes.data(), o.bytes.size(), "two.it"));
  MUSIC_PlayFrom(position);
  std::vector<float> mixed(4096 * 2);
  ASSERT_EQ(4096u, MUSIC_Mix(mixed.data(), 4096));
  long energy = 0;
  for (size_t i = 0; i < mixed.size(); ++i) {
    ASSERT_NEAR(double(offline[i]) / 32768.0, double(mixed[i]), 1.0 / 32768.0) << i;
    energy += std::labs(offline[i]);
  }
  EXPECT_GT(energy, 4096L * 100);
}

// Quiet mixing moves through the song exactly as full mixing does (position after every buffer),
// sounds otherwise while on (coarser, so not the same values), and the same again once off.
TEST_F(MusicTest, QuietMixingKeepsThePlaceAndSoundsTheSameOnceOff) {
  Opened full, quiet;
  ASSERT_NE(nullptr, full.r);
  ASSERT_NE(nullptr, quiet.r);
  const size_t kFrames = 512;
  std::vector<float> a(kFrames * 2), b(kFrames * 2);
  double differs = 0;
  MUSIC_RenderQuiet(quiet.r, true);
  for (int buffer = 0; buffer < 200; ++buffer) {
    if (buffer == 120) MUSIC_RenderQuiet(quiet.r, false);
    const size_t na = MUSIC_RenderRead(full.r, 44100, 2, a.data(), kFrames);
    const size_t nb = MUSIC_RenderRead(quiet.r, 44100, 2, b.data(), kFrames);
    ASSERT_EQ(na, nb) << "buffer " << buffer;
    ASSERT_EQ(MUSIC_RenderGetPosition(full.r), MUSIC_RenderGetPosition(quiet.r)) << "buffer " << buffer;
    if (na < kFrames) break;
    for (size_t i = 0; i < a.size(); ++i) {
      if (buffer < 120) differs = std::max(differs, (double)std::fabs(a[i] - b[i]));
      // Past the first buffer after the switch (the filters' own lengths), the full sound.
      if (buffer > 120) {
        ASSERT_NEAR(a[i], b[i], 1e-5f) << "buffer " << buffer << " value " << i;
      }
    }
  }
  EXPECT_GT(differs, 1e-3) << "quiet mixing sounded no different";
}
