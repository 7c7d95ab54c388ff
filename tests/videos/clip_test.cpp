// The ".zmc" decoder and the clip player: clips made by our encoder, hand-made streams for the
// codes the encoder does not use, damaged files, the image build and the noisy draws.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "capture.h"
#include "clip/clip.h"
#include "clip/zmc.h"
#include "files/file.h"
#include "parts/videos.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Frames of samples that move in every way the delta table must follow: a bright bar
// sliding right, a slow ramp, a jump of +40 and noise-like changes.
Bytes MovingFrames(uint32_t count) {
  Bytes f((size_t)count * ZMC_Samples);
  for (uint32_t n = 0; n < count; ++n) {
    uint8_t* s = f.data() + (size_t)n * ZMC_Samples;
    for (int y = 0; y < ZMC_SampleHeight; ++y)
      for (int x = 0; x < ZMC_SampleWidth; ++x) {
        int v = (x + 3 * (int)n) % 40 < 6 ? 60 : (x / 3 + y) % 30;
        if (y > 40) v = (n % 2) ? 50 : 10;                  // a jump of 40 every frame
        if (y < 5) v = (x * 7 + y * 13 + (int)n * 29) % 64;  // scattered changes
        s[y * ZMC_SampleWidth + x] = (uint8_t)v;
      }
  }
  return f;
}

// A stream written code by code.
struct Stream {
  Bytes bytes;
  bool half = false;
  explicit Stream(uint16_t frames) { bytes = {(uint8_t)frames, (uint8_t)(frames >> 8)}; }
  Stream& Code(uint8_t c) {
    if (half)
      bytes.back() |= (uint8_t)(c << 4);
    else
      bytes.push_back(c);
    half = !half;
    return *this;
  }
  // A key frame of all-equal samples v: 6000 bytes of the repeated pattern.
  Stream& Key(uint8_t v) {
    Code(15).Code(15);
    const uint8_t b[3] = {(uint8_t)(v << 2 | v >> 4), (uint8_t)(v << 4 | v >> 2),
                          (uint8_t)(v << 6 | v)};
    for (int i = 0; i < 6000; ++i) Code(b[i % 3] & 15).Code(b[i % 3] >> 4);
    return *this;
  }
  Stream& ZeroRuns(int nibbles) {
    for (; nibbles >= 15; nibbles -= 15) Code(14).Code(15);
    if (nibbles) Code(14).Code((uint8_t)nibbles);
    return *this;
  }
};

class ClipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CLIP_Init(&clip_));
    CLIP_ResetState();
  }
  bool Open(const Bytes& file) {
    return CLIP_OpenMem(&clip_, file.data(), (uint32_t)file.size(), "test.zmc");
  }
  TVideoClip clip_;
};

TEST_F(ClipTest, RoundTripOfKeyFrameAndDeltasMatchesTheEncodersReconstruction) {
  const uint32_t kFrames = 12;
  Bytes frames = MovingFrames(kFrames), file, decoded;
  ZMC_EncodeStats stats;
  ASSERT_TRUE(ZMC_Encode(frames.data(), kFrames, ZMC_EncodeOptions(), &file, &decoded, &stats));
  EXPECT_GT(stats.zeroRuns, 0u);
  EXPECT_GT(stats.literals, 0u);
  ASSERT_TRUE(Open(file));
  EXPECT_EQ(clip_.frameCount, (int32_t)kFrames);
  // The key frame is exact; the slide, ramp and the jump of 40 are reached by the table.
  EXPECT_EQ(0, memcmp(decoded.data(), frames.data(), ZMC_Samples));
  for (int pass = 0; pass < 2; ++pass) {  // the second pass runs after the loop restarted
    for (uint32_t n = 0; n + 1 < kFrames; ++n) {
      EXPECT_EQ(clip_.frameIndex, (int32_t)n);
      CLIP_Advance(&clip_);
      ASSERT_EQ(0, memcmp(clip_.samples, decoded.data() + (size_t)n * ZMC_Samples, ZMC_Samples))
          << "pass " << pass << " frame " << n;
    }
    CLIP_Advance(&clip_);  // the last frame: the clip loops and clears its samples
    EXPECT_EQ(clip_.frameIndex, 0);
    EXPECT_EQ(clip_.framePosition, clip_.frameData);
    for (int k = 0; k < ZMC_Samples; ++k) ASSERT_EQ(clip_.samples[k], 0);
  }
  // Rows that only jump by 40 or move by table steps are followed exactly.
  const uint8_t* last = decoded.data() + (size_t)(kFrames - 1) * ZMC_Samples;
  const uint8_t* want = frames.data() + (size_t)(kFrames - 1) * ZMC_Samples;
  EXPECT_EQ(0, memcmp(last + 45 * ZMC_SampleWidth, want + 45 * ZMC_SampleWidth, ZMC_SampleWidth));
}

TEST_F(ClipTest, DeadZoneMakesSmallerFilesWithinItsError) {
  const uint32_t kFrames = 8;
  Bytes frames = MovingFrames(kFrames);
  for (uint8_t& v : frames) v = (uint8_t)(v ^ ((&v - frames.data()) % 3 == 0));  // +-1 jitter
  Bytes exact, loose, decoded;
  ZMC_EncodeOptions options;
  ASSERT_TRUE(ZMC_Encode(frames.data(), kFrames, options, &exact));
  options.deadZone = 1;
  ZMC_EncodeStats stats;
  ASSERT_TRUE(ZMC_Encode(frames.data(), kFrames, options, &loose, &decoded, &stats));
  EXPECT_LT(loose.size(), exact.size());
  ASSERT_TRUE(Open(loose));
  for (uint32_t n = 0; n + 1 < kFrames; ++n) CLIP_Advance(&clip_);
  EXPECT_EQ(0, memcmp(clip_.samples, decoded.data() + (kFrames - 2) * ZMC_Samples, ZMC_Samples));
  for (size_t i = 0; i < decoded.size(); ++i) {
    int error = (int)decoded[i] - (int)frames[i];
    ASSERT_LE(error < 0 ? -error : error, (int)stats.maxError);
  }
}

TEST_F(ClipTest, OneFrameClipShowsItsKeyFrameEveryTimeWithNewNoise) {
  Bytes key(ZMC_Samples, 40), file;
  ASSERT_TRUE(ZMC_Encode(key.data(), 1, ZMC_EncodeOptions(), &file));
  ASSERT_TRUE(Open(file));
  std::vector<uint32_t> a(320 * 240, 0xDEADBEEF), b(320 * 240, 0xDEADBEEF);
  CLIP_DrawGrey(&clip_, a.data());
  EXPECT_EQ(clip_.frameIndex, 0);  // the loop restarts on every advance
  std::vector<uint8_t> first(clip_.image, clip_.image + 64000);
  CLIP_DrawGrey(&clip_, b.data());
  for (int r = 0; r < 50; ++r)  // the sample rows show the same key frame
    ASSERT_EQ(0, memcmp(clip_.image + 4 * r * 320, first.data() + 4 * r * 320, 320)) << r;
  EXPECT_NE(0, memcmp(a.data() + 6400, b.data() + 6400, 64000 * 4));  // the noise moved
  // Row 4 (image row 4 = sample row 1) is 40 everywhere but column 319: grey 160 .. 163.
  for (int x = 0; x < 318; ++x) {
    uint32_t p = a[6400 + 4 * 320 + x] & 0xFFFFFF;
    uint32_t g = p & 0xFF;
    EXPECT_EQ(p, g * 0x010101u);
    EXPECT_GE(g, 160u);
    EXPECT_LE(g, 163u);
  }
  // Rows 0..19 and 220..239 are not touched.
  for (int i = 0; i < 6400; ++i) ASSERT_EQ(a[i], 0xDEADBEEFu);
  for (int i = 70400; i < 76800; ++i) ASSERT_EQ(a[i], 0xDEADBEEFu);
}

TEST_F(ClipTest, NoiseMaskFifteenWrapsBrightPixelsAndCarriesIntoTheHighOne) {
  Bytes key(ZMC_Samples, 63), file;
  ASSERT_TRUE(ZMC_Encode(key.data(), 1, ZMC_EncodeOptions(), &file));
  ASSERT_TRUE(Open(file));
  clip_.noiseMask = 15;
  std::vector<uint32_t> view(320 * 240, 0);
  CLIP_ResetState();
  CLIP_DrawGrey(&clip_, view.data());
  // The generator from its definition, to know each pair's noise.
  uint32_t A = 0x1234, B = 0x9876;
  int wrapped = 0;
  for (int i = 0; i < 32000; ++i) {
    uint64_t p = (uint64_t)A * (uint32_t)(A + B);
    B = (uint32_t)p;
    A = (uint32_t)(p >> 32 ^ (uint32_t)p) + 0xE46C;
    int x = (2 * i) % 320, y = (2 * i) / 320;
    if (y % 4 != 0 || x >= 316) continue;  // sample rows, away from the unwritten column
    uint32_t lo = view[6400 + 2 * i] & 0xFF, hi = view[6400 + 2 * i + 1] & 0xFF;
    uint32_t noiseLo = A & 15, noiseHi = (A >> 8) & 15;
    ASSERT_EQ(lo, (252 + noiseLo) & 0xFF);
    ASSERT_EQ(hi, (252 + noiseHi + (252 + noiseLo > 255)) & 0xFF);
    wrapped += lo < 252;
  }
  EXPECT_GT(wrapped, 0);
}

TEST(ClipRandom, FollowsItsDefinitionFromTheInitialState) {
  CLIP_ResetState();
  // A = 0x1234, B = 0x9876: P = A (A + B), B = low, A = (high ^ low) + 0xE46C.
  EXPECT_EQ(CLIP_Random(), 0x0C2382F4u);
  EXPECT_EQ(CLIP_Random(), 0x22EB2A0Fu);
  EXPECT_EQ(CLIP_Random(), 0xFB0649ECu);
  EXPECT_EQ(CLIP_Random(), 0x68064C3Cu);
}

TEST_F(ClipTest, RunCodesWithLengthZeroOutputAndCountNothing) {
  // A key frame of 10s, then (15, 5, 0), (14, 0), one literal 1 and 7999 zeros; a third frame
  // keeps the second from being the last (the loop would clear the samples).
  Stream s(3);
  s.Key(10).Code(15).Code(5).Code(0).Code(14).Code(0).Code(1).ZeroRuns(7999 + 8000);
  ASSERT_TRUE(Open(s.bytes));
  CLIP_Advance(&clip_);
  CLIP_Advance(&clip_);
  EXPECT_EQ(clip_.samples[0], 11);  // +1 landed on sample 0: nothing was put before it
  for (int k = 1; k < ZMC_Samples; ++k) ASSERT_EQ(clip_.samples[k], 10) << k;
}

TEST_F(ClipTest, ValueRunAndLiteralFourteenThroughARun) {
  // (15, 14, 3): three nibbles 14 (delta 0); (15, 7, 4): four +32; then zeros.
  Stream s(3);
  s.Key(1).Code(15).Code(14).Code(3).Code(15).Code(7).Code(4).ZeroRuns(8000 - 7 + 8000);
  ASSERT_TRUE(Open(s.bytes));
  CLIP_Advance(&clip_);
  CLIP_Advance(&clip_);
  const uint8_t want[8] = {1, 1, 1, 33, 33, 33, 33, 1};
  EXPECT_EQ(0, memcmp(clip_.samples, want, 8));
}

TEST_F(ClipTest, DamagedFilesAreReportedAndLeaveTheClipEmpty) {
  Bytes good;
  Bytes frames = MovingFrames(3);
  ASSERT_TRUE(ZMC_Encode(frames.data(), 3, ZMC_EncodeOptions(), &good));
  Bytes noFrames = {0, 0, 0xFF, 0xFF};
  Bytes truncatedKey(good.begin(), good.begin() + 1000);
  Bytes truncatedDelta(good.begin(), good.end() - 3);
  Stream over(2);
  over.Key(3).ZeroRuns(7995).Code(14).Code(9);  // a run that passes the count: 8004
  Bytes overshoot = over.bytes;
  Bytes twoKeys = Stream(2).Key(3).Key(4).bytes;
  Bytes noKey = Stream(2).ZeroRuns(16000).bytes;
  Bytes tooShort = {7};
  struct Case {
    const char* what;
    const Bytes* file;
  } cases[] = {{"frame count 0", &noFrames},        {"ends inside the key frame", &truncatedKey},
               {"ends inside a delta", &truncatedDelta}, {"overshoots", &overshoot},
               {"two key frames", &twoKeys},        {"no key frame", &noKey},
               {"no count", &tooShort}};
  for (const Case& c : cases) {
    ErrorCapture errors;
    EXPECT_FALSE(Open(*c.file)) << c.what;
    EXPECT_EQ(errors.messages().size(), 1u) << c.what;
    EXPECT_FALSE(clip_.loaded) << c.what;
    EXPECT_EQ(clip_.frameData, nullptr) << c.what;
    CLIP_Advance(&clip_);  // an empty clip stays black and reads nothing
    for (int i = 0; i < 64000; ++i) ASSERT_EQ(clip_.image[i], 0) << c.what;
  }
}

TEST_F(ClipTest, MutatedClipsNeverReadOrWriteOutsideTheirBuffers) {
  Bytes good, frames = MovingFrames(4);
  ASSERT_TRUE(ZMC_Encode(frames.data(), 4, ZMC_EncodeOptions(), &good));
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  ErrorCapture errors;
  int loaded = 0;
  for (int round = 0; round < 300; ++round) {
    Bytes bad = good;
    for (int k = 0; k < 1 + round % 4; ++k) bad[(next() >> 8) % bad.size()] ^= (uint8_t)(1 << (next() >> 8) % 8);
    if (round % 5 == 0) bad.resize((next() >> 8) % bad.size());
    if (Open(bad)) {  // a change the stream absorbs still plays inside its buffer
      loaded++;
      for (int n = 0; n < 10; ++n) CLIP_Advance(&clip_);
    }
  }
  EXPECT_LT(loaded, 300);
}

TEST(ClipImage, BuildsRowsFromSamplesWithInterpolationAndScanlines) {
  TVideoClip clip;
  ASSERT_TRUE(CLIP_Init(&clip));
  uint8_t s[ZMC_Samples];
  for (int k = 0; k < ZMC_Samples; ++k) s[k] = (uint8_t)((k % 160) < 80 ? 20 : 60);
  for (int shift : {1, 2}) {
    memset(clip.image, 0, 64000);
    CLIP_BuildImage(s, clip.image, shift);
    const uint8_t* row4 = clip.image + 4 * 320;
    EXPECT_EQ(row4[158], 20);  // sample 79
    EXPECT_EQ(row4[159], 40);  // between samples 79 and 80
    EXPECT_EQ(row4[160], 60);
    EXPECT_EQ(row4[318], 60);  // the last sample
    EXPECT_EQ(row4[319], 0);   // never written
    EXPECT_EQ(clip.image[6 * 320 + 100], 20);  // interpolated row between equal rows
    EXPECT_EQ(clip.image[6 * 320 + 200], 60);
    EXPECT_EQ(clip.image[5 * 320 + 200], 60 * 2 >> shift);  // odd row: (a + b) >> shift
    EXPECT_EQ(clip.image[198 * 320 + 200], (60 + 2 * 60 + 60) >> 3);  // row 200 below is zero
    EXPECT_EQ(clip.image[199 * 320 + 200], 30 >> shift);             // (row 198 + 0) >> shift
  }
}

TEST_F(ClipTest, PaletteDrawUsesTheFirstPaletteOfTheProgram) {
  Bytes key(ZMC_Samples, 0), file;
  ASSERT_TRUE(ZMC_Encode(key.data(), 1, ZMC_EncodeOptions(), &file));
  ASSERT_TRUE(Open(file));
  clip_.noiseMask = 0;
  for (int k = 0; k < 256; ++k) clip_.palette[k] = 0x00FC007Cu;
  std::vector<uint32_t> view(320 * 240, 0);
  CLIP_DrawPalette(&clip_, view.data());
  EXPECT_EQ(view[6400 + 320 * 4 + 10], 0x00FC007Cu);
  for (int k = 0; k < 256; ++k) clip_.palette[k] = 0x00112233u;  // a later clip's palette
  CLIP_DrawPalette(&clip_, view.data());
  EXPECT_EQ(view[6400 + 320 * 4 + 10], 0x00FC007Cu);
}

}  // namespace

namespace {

Bytes g_palette;
bool ServePalette(const char* name, const uint8_t** bytes, uint32_t* size) {
  if (std::string(name) != "data\\video.col") return false;
  *bytes = g_palette.data();
  *size = (uint32_t)g_palette.size();
  return true;
}

// A palette file shorter than 256 colours is refused with its size: none of its colours are
// taken and nothing undefined reaches the clip's palette.
TEST(ClipPalette, ShortFilesAreRefusedWholeFilesTaken) {
  ErrorCapture errors;
  FILE_SetMemoryBackEnd(ServePalette);
  TVideoClip clip;
  for (uint32_t size : {0u, 1u, 500u, 767u, 768u, 900u}) {
    SCOPED_TRACE(size);
    ErrorCapture::Messages().clear();
    g_palette.assign(size, 0);
    for (uint32_t i = 0; i < size; ++i) g_palette[i] = (uint8_t)(i % 64);
    for (uint32_t& c : clip.palette) c = 0xABCDEFu;
    bool ok = CLIP_LoadPalette(&clip, "data\\video.col");
    if (size >= 768) {
      EXPECT_TRUE(ok);
      EXPECT_TRUE(errors.messages().empty());
      EXPECT_EQ(clip.palette[1], (3u << 18) | (4u << 10) | (5u << 2));
      EXPECT_EQ(clip.palette[255], ((765u % 64) << 18) | ((766u % 64) << 10) | ((767u % 64) << 2));
    } else {
      EXPECT_FALSE(ok);
      EXPECT_EQ(errors.messages(), std::vector<std::string>{"Reading palette file data\\video.col: " +
                                                            std::to_string(size) + " bytes, a palette needs 768"});
      for (uint32_t c : clip.palette) ASSERT_EQ(c, 0xABCDEFu);
    }
  }
  FILE_SetMemoryBackEnd(nullptr);
}

}  // namespace
