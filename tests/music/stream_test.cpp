// The stream path (a WAV file plays as a stream, positions are ignored) and bad music files.
#include <gtest/gtest.h>

#include <cmath>

#include "music/it_builder.h"
#include "music/music_fixture.h"
#include "music/render.h"

using namespace musictest;

namespace {
std::vector<int16_t> Sine(int rate, double hz, double seconds, double amplitude) {
  std::vector<int16_t> s(size_t(rate * seconds));
  for (size_t i = 0; i < s.size(); ++i) s[i] = int16_t(lrint(amplitude * sin(2 * M_PI * hz * double(i) / rate)));
  return s;
}

// Mixes everything the player has into one buffer.
std::vector<float> MixAll(size_t limitFrames) {
  std::vector<float> all, out(512 * 2);
  size_t frames = 0;
  while (!MUSIC_Finished() && frames < limitFrames) {
    MUSIC_Mix(out.data(), 512);
    all.insert(all.end(), out.begin(), out.begin() + 512 * MUSIC_GetChannels());
    frames += 512;
  }
  return all;
}
}  // namespace

TEST_F(MusicTest, AWavFilePlaysAsAStreamWhateverThePosition) {
  // 0.25 s of a 441 Hz sine at 22050 Hz, mono, heard through a 44.1 kHz stereo mixer.
  std::string path = WriteFile("tone.wav", ittest::BuildWav(22050, 1, Sine(22050, 441, 0.25, 16000)));
  ASSERT_TRUE(MUSIC_InitOffline(44100, 4));
  ASSERT_TRUE(MUSIC_Load(path.c_str()));
  EXPECT_TRUE(Traced("Loading module"));
  EXPECT_FALSE(Traced("loaded OK!"));  // only modules say so
  MUSIC_PlayFrom(0x00050003);
  EXPECT_EQ(0u, MUSIC_GetPosition());
  std::vector<float> all = MixAll(44100 * 2);
  ASSERT_TRUE(MUSIC_Finished());
  EXPECT_EQ(0u, MUSIC_GetPosition());
  // Length: 0.25 s at the mixer's rate, within the last buffer.
  EXPECT_NEAR(0.25 * 44100, double(all.size() / 2), 512.0);
  int crossings = 0;
  float peak = 0;
  for (size_t i = 0; i + 2 < all.size(); i += 2) {
    EXPECT_EQ(all[i], all[i + 1]);  // mono source: both sides alike
    peak = std::max(peak, std::fabs(all[i]));
    if ((all[i] < 0) != (all[i + 2] < 0)) ++crossings;
  }
  EXPECT_NEAR(2 * 441 * 0.25, crossings, 3);  // pitch kept through the resampler
  EXPECT_NEAR(16000.0 / 32768.0, peak, 0.01);
}

TEST_F(MusicTest, StreamsReachTheMixerUnchangedOrResampledLinearly) {
  struct Case {
    int fileRate, fileChannels;
    int16_t left, right;
    int mixRate, flags;
    float expectLeft, expectRight;  // every output frame
  } cases[] = {
      {44100, 2, 8192, -16384, 44100, 0, 0.25f, -0.5f},  // same rate: the samples as they are
      {8000, 1, 10000, 0, 44100, 0, 10000 / 32768.0f, 10000 / 32768.0f},  // up, mono to both
      {48000, 2, 16384, -8192, 22050, 0, 0.5f, -0.25f},  // down
      {22050, 2, 16384, -8192, 11000, 2, 0.125f, 0.125f},  // to mono: the mean of both
  };
  for (const Case& c : cases) {
    size_t frames = size_t(c.fileRate) / 10;  // 0.1 s
    std::vector<int16_t> samples;
    for (size_t i = 0; i < frames; ++i) {
      samples.push_back(c.left);
      if (c.fileChannels == 2) samples.push_back(c.right);
    }
    std::vector<uint8_t> wav = ittest::BuildWav(c.fileRate, c.fileChannels, samples);
    ASSERT_TRUE(MUSIC_InitOffline(c.mixRate, c.flags));
    ASSERT_TRUE(MUSIC_LoadMemory(wav.data(), wav.size(), "dc.wav"));
    MUSIC_PlayFrom(0);
    std::vector<float> out(size_t(c.mixRate) * 2);
    size_t got = MUSIC_Mix(out.data(), size_t(c.mixRate) / 5);  // 0.2 s: the stream ends within
    ASSERT_EQ(size_t(c.mixRate) / 5, got);
    EXPECT_TRUE(MUSIC_Finished());
    int ch = MUSIC_GetChannels();
    size_t heard = 0;
    for (size_t i = 0; i < got; ++i) {
      if (out[i * size_t(ch)] == 0.0f && (ch == 1 || out[i * 2 + 1] == 0.0f)) break;
      ASSERT_NEAR(c.expectLeft, out[i * size_t(ch)], 1e-6f) << c.fileRate << " -> " << c.mixRate;
      if (ch == 2) {
        ASSERT_NEAR(c.expectRight, out[i * 2 + 1], 1e-6f);
      }
      ++heard;
    }
    EXPECT_NEAR(double(c.mixRate) / 10, double(heard), 2.0) << c.fileRate << " -> " << c.mixRate;
    MUSIC_Free();
  }
}

TEST_F(MusicTest, SixteenBitStreamsRenderBackToTheirSamples) {
  std::vector<int16_t> samples = {0, 1, -1, 32767, -32768, 12345, -23456, 7};
  std::vector<uint8_t> wav = ittest::BuildWav(44100, 2, samples);
  MUSIC_Render* r = MUSIC_RenderOpenMemory(wav.data(), wav.size(), "ramp.wav");
  ASSERT_NE(nullptr, r);
  EXPECT_TRUE(MUSIC_RenderIsStream(r));
  EXPECT_NEAR(4.0 / 44100, MUSIC_RenderDuration(r), 1e-9);
  int16_t out[16] = {};
  EXPECT_EQ(4u, MUSIC_RenderRead16(r, 44100, 2, out, 8));
  for (size_t i = 0; i < samples.size(); ++i) EXPECT_EQ(samples[i], out[i]) << i;
  EXPECT_TRUE(MUSIC_RenderEnded(r));
  EXPECT_EQ(0u, MUSIC_RenderRead16(r, 44100, 2, out, 8));
  MUSIC_RenderSetPosition(r, 0x00010002);  // a stream rewinds
  EXPECT_EQ(4u, MUSIC_RenderRead16(r, 44100, 2, out, 8));
  EXPECT_EQ(0u, MUSIC_RenderRead16(r, 44100, 3, out, 1));  // no such channel count
  MUSIC_RenderClose(r);
}

TEST_F(MusicTest, FilesThatAreNeitherStreamNorModuleAreRefused) {
  std::vector<uint8_t> headerOnly = ittest::BuildIt(ittest::TwoOrderSong());
  headerOnly.resize(0x30);
  std::vector<uint8_t> wav = ittest::BuildWav(22050, 1, Sine(22050, 441, 0.01, 1000));
  std::vector<uint8_t> badFmt = wav;
  badFmt[22] = 0;  // no channels
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty.it", {}},
      {"text.it", std::vector<uint8_t>({'n', 'o', 't', ' ', 'm', 'u', 's', 'i', 'c', '\n'})},
      {"header.it", headerOnly},
      {"badfmt.wav", badFmt},
  };
  ASSERT_TRUE(MUSIC_InitOffline(44100, 4));
  for (const Case& c : cases) {
    Errors().clear();
    std::string path = WriteFile(c.name, c.bytes);
    EXPECT_FALSE(MUSIC_Load(path.c_str())) << c.name;
    EXPECT_TRUE(Reported("Could not load module " + path)) << c.name;
    EXPECT_FALSE(MUSIC_LoadMemory(c.bytes.data(), c.bytes.size(), c.name)) << c.name;
  }
  Errors().clear();
  EXPECT_FALSE(MUSIC_Load("/no/such/dir/orvale.it"));
  EXPECT_TRUE(Reported("Could not load module /no/such/dir/orvale.it"));
  EXPECT_FALSE(MUSIC_Load(TempDir().c_str()));  // a directory
  // The player stays usable: nothing loaded, nothing plays.
  MUSIC_PlayFrom(0);
  EXPECT_EQ(0u, MUSIC_GetPosition());
  EXPECT_FALSE(MUSIC_Finished());
}

// Damaged copies of a good module and stream: each is refused with the message or plays to
// its end; none may crash or read outside its buffers (the sanitizer build watches).
TEST_F(MusicTest, DamagedFilesNeverCrashThePlayer) {
  std::vector<uint8_t> it = ittest::BuildIt(ittest::TwoOrderSong());
  std::vector<std::vector<uint8_t>> damaged;
  for (size_t cut = 1; cut < it.size(); cut += 97) damaged.emplace_back(it.begin(), it.begin() + long(cut));
  uint32_t seed = 12345;
  for (int k = 0; k < 120; ++k) {
    std::vector<uint8_t> d = it;
    for (int j = 0; j < 4; ++j) {
      seed = seed * 1103515245u + 12345u;
      size_t at = (seed >> 8) % std::min<size_t>(d.size(), 0x400);  // headers and offsets
      seed = seed * 1103515245u + 12345u;
      d[at] = uint8_t(seed >> 16);
    }
    damaged.push_back(d);
  }
  // Sizes and offsets that point far outside the file.
  auto get32 = [&](size_t at) { return uint32_t(it[at]) | uint32_t(it[at + 1]) << 8 | uint32_t(it[at + 2]) << 16 | uint32_t(it[at + 3]) << 24; };
  size_t smpPtr = 0xC0 + (size_t(it[0x20]) | size_t(it[0x21]) << 8);
  size_t smpHeader = get32(smpPtr), pattern = get32(smpPtr + 4);
  struct Poke {
    size_t at;
    uint32_t value;
    int bytes;
  } pokes[] = {{smpHeader + 0x30, 0x7FFFFFFF, 4}, {smpHeader + 0x48, 0xFFFFFFF0, 4},
               {smpPtr + 4, 0xFFFFFF00, 4},     {pattern, 0xFFFF, 2},
               {pattern + 2, 0xFFFF, 2},         {0x20, 0xFFFF, 2}};
  for (const Poke& p : pokes) {
    std::vector<uint8_t> d = it;
    if (p.bytes == 4)
      ittest::Put32(d, p.at, p.value);
    else
      ittest::Put16(d, p.at, p.value);
    damaged.push_back(d);
  }
  std::vector<uint8_t> wav = ittest::BuildWav(22050, 1, Sine(22050, 441, 0.05, 8000));
  std::vector<uint8_t> longData = wav;
  ittest::Put32(longData, 40, 100000000);  // the data chunk claims far more than is there
  damaged.push_back(longData);
  std::vector<uint8_t> cutWav(wav.begin(), wav.begin() + 50);
  damaged.push_back(cutWav);

  ASSERT_TRUE(MUSIC_InitOffline(11000, 4));
  size_t refused = 0;
  for (size_t i = 0; i < damaged.size(); ++i) {
    Errors().clear();
    if (!MUSIC_LoadMemory(damaged[i].data(), damaged[i].size(), "damaged")) {
      EXPECT_TRUE(Reported("Could not load module damaged")) << "case " << i;
      ++refused;
      continue;
    }
    MUSIC_PlayFrom(0);
    MixAll(11000 * 8);
  }
  EXPECT_GT(refused, 0u);
}
