// The music player driven through its mixer (no device), its sound-off rules and the device.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "music/it_builder.h"
#include "music/music_fixture.h"
#include "music/render.h"

using namespace musictest;

namespace {
const size_t kBuffer = 512;  // frames per mix, as the device uses at 44.1 kHz

struct Played {
  std::vector<uint32_t> positions;  // MUSIC_GetPosition after every buffer
  size_t frames = 0;                // frames mixed until the music finished
  float peak = 0;
};

// Mixes until the music finishes (or limit frames) and records what was heard.
Played MixToEnd(size_t limit) {
  Played p;
  std::vector<float> out(kBuffer * 2);
  while (p.frames < limit && !MUSIC_Finished()) {
    EXPECT_EQ(kBuffer, MUSIC_Mix(out.data(), kBuffer));
    for (size_t i = 0; i < kBuffer * size_t(MUSIC_GetChannels()); ++i) p.peak = std::max(p.peak, std::fabs(out[i]));
    p.positions.push_back(MUSIC_GetPosition());
    p.frames += kBuffer;
  }
  return p;
}

void ToggleMute() {  // what F9 does
  MUSIC_SetVolume(MUSIC_GetVolume() == 0 ? 255 : 0);
}

std::vector<uint8_t> Song() { return ittest::BuildIt(ittest::TwoOrderSong()); }
}  // namespace

TEST_F(MusicTest, MixingWalksThroughEveryOrderAndRow) {
  ASSERT_TRUE(MUSIC_InitOffline(44100, 4));
  std::vector<uint8_t> it = Song();
  ASSERT_TRUE(MUSIC_LoadMemory(it.data(), it.size(), "two.it"));
  EXPECT_TRUE(Traced("Loading module two.it"));
  EXPECT_TRUE(Traced("Module two.it loaded OK!"));
  EXPECT_EQ(0u, MUSIC_GetPosition());
  MUSIC_PlayFrom(0);
  Played p = MixToEnd(44100 * 10);
  ASSERT_TRUE(MUSIC_Finished());
  // 3.2 s of music: the end is found within one buffer.
  EXPECT_NEAR(3.2 * 44100, double(p.frames), double(kBuffer));
  EXPECT_GT(p.peak, 0.1f);
  std::vector<bool> seen(64, false);
  for (size_t i = 0; i < p.positions.size(); ++i) {
    uint32_t pos = p.positions[i];
    ASSERT_LT(OrderOf(pos), 2u);
    ASSERT_LT(RowOf(pos), 32u);
    seen[OrderOf(pos) * 32 + RowOf(pos)] = true;
    if (i) {
      EXPECT_LE(SongOrder(p.positions[i - 1]), SongOrder(pos)) << "buffer " << i;
    }
  }
  // A row lasts 50 ms, a buffer 11.6 ms: every row is heard.
  for (size_t k = 0; k < seen.size(); ++k) EXPECT_TRUE(seen[k]) << "order " << k / 32 << " row " << k % 32;
  // Buffer 87 starts at 1.010 s: row 20 of order 0 is heard.
  EXPECT_EQ(20u << 16, p.positions[87]);
}

TEST_F(MusicTest, PlayFromARecordedPositionStartsThere) {
  std::vector<uint8_t> it = Song();
  MUSIC_Render* r = MUSIC_RenderOpenMemory(it.data(), it.size(), "two.it");
  ASSERT_NE(nullptr, r);
  std::vector<uint32_t> table(5000);
  int32_t n = MUSIC_RenderPositions(r, 44100, table.data(), 5000);
  MUSIC_RenderClose(r);
  ASSERT_GT(n, 2500);
  uint32_t recorded = table[2500];  // order 1, row 18
  ASSERT_EQ(1u, OrderOf(recorded));
  ASSERT_EQ(18u, RowOf(recorded));

  ASSERT_TRUE(MUSIC_InitOffline(44100, 4));
  ASSERT_TRUE(MUSIC_LoadMemory(it.data(), it.size(), "two.it"));
  MUSIC_PlayFrom(recorded);
  EXPECT_EQ(recorded, MUSIC_GetPosition());
  Played p = MixToEnd(44100 * 10);
  ASSERT_FALSE(p.positions.empty());
  EXPECT_EQ(recorded, p.positions[0]);
  // Rows 18..31 of the last order remain: 14 rows of 50 ms.
  EXPECT_NEAR(0.7 * 44100, double(p.frames), double(kBuffer));

  // A finished song starts again from a new position.
  MUSIC_PlayFrom(0);
  EXPECT_FALSE(MUSIC_Finished());
  EXPECT_NEAR(3.2 * 44100, double(MixToEnd(44100 * 10).frames), double(kBuffer));
}

TEST_F(MusicTest, PositionOutsideTheSongPlaysFromWhereItIs) {
  ASSERT_TRUE(MUSIC_InitOffline(44100, 4));
  std::vector<uint8_t> it = Song();
  ASSERT_TRUE(MUSIC_LoadMemory(it.data(), it.size(), "two.it"));
  MUSIC_PlayFrom(5);                 // order 5 does not exist
  EXPECT_EQ(0u, MUSIC_GetPosition());
  MUSIC_PlayFrom(1u | (200u << 16));  // row 200 of a 32-row pattern
  EXPECT_EQ(0u, MUSIC_GetPosition());
  EXPECT_NEAR(3.2 * 44100, double(MixToEnd(44100 * 10).frames), double(kBuffer));
}

TEST_F(MusicTest, VolumeIsAGainAndF9TogglesBetween0And255) {
  ASSERT_TRUE(MUSIC_InitOffline(44100, 4));
  std::vector<uint8_t> it = Song();
  ASSERT_TRUE(MUSIC_LoadMemory(it.data(), it.size(), "two.it"));
  EXPECT_EQ(255, MUSIC_GetVolume());
  MUSIC_SetVolume(100);
  ToggleMute();
  EXPECT_EQ(0, MUSIC_GetVolume());
  ToggleMute();
  EXPECT_EQ(255, MUSIC_GetVolume());  // not back to 100
  MUSIC_SetVolume(300);
  EXPECT_EQ(255, MUSIC_GetVolume());
  MUSIC_SetVolume(-4);
  EXPECT_EQ(0, MUSIC_GetVolume());

  // The mixer's output against the renderer's: silent at 0 (the song goes on, mixed quiet, as
  // the renderer is here), scaled at 128.
  MUSIC_Render* r = MUSIC_RenderOpenMemory(it.data(), it.size(), "two.it");
  ASSERT_NE(nullptr, r);
  std::vector<float> ref(kBuffer * 2), out(kBuffer * 2);
  MUSIC_RenderSetPosition(r, 0);
  MUSIC_PlayFrom(0);
  for (int volume : {0, 128, 255}) {
    MUSIC_SetVolume(volume);
    MUSIC_RenderQuiet(r, volume == 0);
    for (int b = 0; b < 20; ++b) {
      uint32_t before = MUSIC_RenderGetPosition(r);
      ASSERT_EQ(kBuffer, MUSIC_RenderRead(r, 44100, 2, ref.data(), kBuffer));
      MUSIC_Mix(out.data(), kBuffer);
      EXPECT_EQ(before, MUSIC_GetPosition());
      for (size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR(std::max(-1.0f, std::min(1.0f, ref[i] * float(volume) / 255.0f)), out[i], 1e-6f)
            << "volume " << volume;
    }
  }
  MUSIC_RenderClose(r);
}

TEST_F(MusicTest, WhileTheSoundIsOffEveryCallIsANoOp) {
  // Never initialised, then a failed start, then after MUSIC_Free: the same rules.
  for (int stage = 0; stage < 3; ++stage) {
    if (stage == 1) {
      EXPECT_FALSE(MUSIC_Init(0, 4));
    }
    if (stage == 2) {
      ASSERT_TRUE(MUSIC_InitOffline(44100, 4));
      MUSIC_Free();
    }
    Errors().clear();
    EXPECT_TRUE(MUSIC_Load("/no/such/dir/orvale.it")) << "stage " << stage;
    std::vector<uint8_t> junk(100, 7);
    EXPECT_TRUE(MUSIC_LoadMemory(junk.data(), junk.size(), "junk"));
    EXPECT_TRUE(Errors().empty());
    MUSIC_PlayFrom(0x00030001);
    EXPECT_EQ(0u, MUSIC_GetPosition());
    EXPECT_EQ(0, MUSIC_GetVolume());
    ToggleMute();
    EXPECT_EQ(0, MUSIC_GetVolume());
    EXPECT_FALSE(MUSIC_Finished());
    float out[8];
    EXPECT_EQ(0u, MUSIC_Mix(out, 4));
    MUSIC_Free();
  }
}

TEST_F(MusicTest, ADeviceThatCannotStartIsReported) {
  const char* saved = getenv("SDL_AUDIODRIVER");
  std::string keep = saved ? saved : "";
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  EXPECT_FALSE(MUSIC_Init(44100, 4));
  if (saved)
    setenv("SDL_AUDIODRIVER", keep.c_str(), 1);
  else
    unsetenv("SDL_AUDIODRIVER");
  EXPECT_TRUE(Reported("Could not initialize the sound device ("));
  EXPECT_TRUE(Reported("): the show goes on silent"));
  EXPECT_EQ(0, MUSIC_GetVolume());
  Errors().clear();
  EXPECT_FALSE(MUSIC_Init(1000, 4));  // no rate a device takes
  EXPECT_TRUE(Reported("Could not initialize the sound device (no device runs at 1000 Hz): the show goes on silent"));
}

TEST_F(MusicTest, RatesAndChannelsFollowTheSoundChoices) {
  struct Case {
    int32_t frequency, flags, channels;
  } cases[] = {{44100, 4, 2}, {22050, 0, 2}, {11000, 2, 1}, {44100, 2 | 4, 1}};
  std::vector<uint8_t> it = Song();
  for (const Case& c : cases) {
    ASSERT_TRUE(MUSIC_InitOffline(c.frequency, c.flags));
    EXPECT_EQ(c.frequency, MUSIC_GetFrequency());
    EXPECT_EQ(c.channels, MUSIC_GetChannels());
    ASSERT_TRUE(MUSIC_LoadMemory(it.data(), it.size(), "two.it"));
    MUSIC_PlayFrom(0);
    Played p = MixToEnd(size_t(c.frequency) * 10);
    EXPECT_NEAR(3.2 * c.frequency, double(p.frames), double(kBuffer)) << c.frequency << " Hz";
    EXPECT_GT(p.peak, 0.1f);
    MUSIC_Free();
  }
}

TEST_F(MusicTest, LoadingAgainReplacesTheMusic) {
  ASSERT_TRUE(MUSIC_InitOffline(44100, 4));
  std::vector<uint8_t> it = Song();
  ASSERT_TRUE(MUSIC_LoadMemory(it.data(), it.size(), "two.it"));
  MUSIC_PlayFrom(0x00100001);
  std::vector<float> out(kBuffer * 2);
  MUSIC_Mix(out.data(), kBuffer);
  EXPECT_NE(0u, MUSIC_GetPosition());
  ASSERT_TRUE(MUSIC_LoadMemory(it.data(), it.size(), "two.it"));
  EXPECT_EQ(0u, MUSIC_GetPosition());
  MUSIC_Mix(out.data(), kBuffer);  // nothing plays until MUSIC_PlayFrom
  for (float v : out) ASSERT_EQ(0.0f, v);
}

// With SDL's dummy driver (the headless runs) the device opens and its callback plays the
// music in real time; without any driver the test is skipped.
TEST_F(MusicTest, TheDevicePlaysTheMusicInRealTime) {
  std::vector<uint8_t> it = Song();
  std::string path = WriteFile("device.it", it);
  if (!MUSIC_Init(44100, 4)) GTEST_SKIP() << "no audio driver here";
  EXPECT_EQ(2, MUSIC_GetChannels());
  ASSERT_TRUE(MUSIC_Load(path.c_str()));
  float out[4];
  EXPECT_EQ(0u, MUSIC_Mix(out, 2));  // the device owns the mixer
  MUSIC_PlayFrom(0x00040000);        // order 0, row 4
  auto start = std::chrono::steady_clock::now();
  uint32_t pos = 0;
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(3)) {
    pos = MUSIC_GetPosition();
    if (RowOf(pos) >= 8) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(RowOf(pos), 8u);
  // Four rows of 50 ms: not much sooner than real time.
  EXPECT_GT(elapsed, 0.15);
  ToggleMute();
  EXPECT_EQ(0, MUSIC_GetVolume());
  MUSIC_Free();
  EXPECT_EQ(0, MUSIC_GetVolume());
}

// Muted, the music is mixed quiet: silent (every value +0), at the place the heard music would
// be, and once F9 brings it in it sounds as music never muted does from there.
TEST_F(MusicTest, MutedMusicGoesOnInPlaceAndComesInAsNeverMuted) {
  ASSERT_TRUE(MUSIC_InitOffline(44100, 4));
  std::vector<uint8_t> it = Song();
  ASSERT_TRUE(MUSIC_LoadMemory(it.data(), it.size(), "two.it"));
  MUSIC_Render* r = MUSIC_RenderOpenMemory(it.data(), it.size(), "two.it");
  ASSERT_NE(nullptr, r);
  std::vector<float> ref(kBuffer * 2), out(kBuffer * 2);
  MUSIC_RenderSetPosition(r, 0);
  MUSIC_PlayFrom(0);
  ToggleMute();
  for (int b = 0; b < 200 && !MUSIC_Finished(); ++b) {
    if (b == 100) ToggleMute();
    const uint32_t before = MUSIC_RenderGetPosition(r);
    ASSERT_EQ(kBuffer, MUSIC_RenderRead(r, 44100, 2, ref.data(), kBuffer));
    MUSIC_Mix(out.data(), kBuffer);
    ASSERT_EQ(before, MUSIC_GetPosition()) << "buffer " << b;
    for (size_t i = 0; i < out.size(); ++i) {
      if (b < 100) {
        ASSERT_EQ(0.0f, out[i]) << "buffer " << b;
        ASSERT_FALSE(std::signbit(out[i])) << "buffer " << b;
      } else if (b > 100) {
        ASSERT_NEAR(std::max(-1.0f, std::min(1.0f, ref[i])), out[i], 1e-5f) << "buffer " << b << " value " << i;
      }
    }
  }
  MUSIC_RenderClose(r);
}
