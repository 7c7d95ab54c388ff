// The VIDEOS part as the driver and the timeline use it: the load step over the file layer,
// the five sequences, frames drawn only when due, VIDEOS_NewFrame; and prismar-tool zmc.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "capture.h"
#include "clip/zmc.h"
#include "export/png.h"
#include "files/file.h"
#include "guio/guio.h"
#include "parts/videos.h"
#include "tool_runs.h"
#include "video/view.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A clip of count frames in which a bright column walks to the right.
Bytes WalkingClip(uint32_t count) {
  Bytes frames((size_t)count * ZMC_Samples, 8), file;
  // Frame n has its bright column at 10 + 4n: column 10 in frame 0, column 62 in frame 13, the
  // last one of the longest clip made here. The rest stays at 8.
  for (uint32_t n = 0; n < count; ++n)
    for (int y = 0; y < ZMC_SampleHeight; ++y)
      frames[n * ZMC_Samples + y * ZMC_SampleWidth + (10 + 4 * n) % 160] = 56;
  ZMC_Encode(frames.data(), count, ZMC_EncodeOptions(), &file);
  return file;
}

// The ASSERT needs a void function and on failure only leaves this helper; the calling test runs
// on, with the failure recorded.
void WriteFile(const std::string& path, const Bytes& data) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_TRUE(f) << path;
  fwrite(data.data(), 1, data.size(), f);
  fclose(f);
}

// Each test runs on a show directory of its own and on a freshly initialised registry. The show
// directory, the view and the noise generator are global state, so SetUp puts them in a known
// condition.
class VideosPart : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's files.
    dir_ = std::string(PRISMAR_TEST_BINARY_DIR) + "/videos-test-" + std::to_string(getpid());
    ASSERT_EQ(system(("mkdir -p " + dir_ + "/data").c_str()), 0);
    FILE_SetShowDir(dir_.c_str());
    view_ = VIEW_Create(320, 240, 160, 120, 320, nullptr);
    ASSERT_TRUE(view_);
    VIEW_Set(view_);
    GUIO_Init();
    VIDEOS_Register();
    // Restarts the noise generator, so the noise a test sees does not depend on the tests before
    // it.
    CLIP_ResetState();
  }
  void TearDown() override {
    GUIO_Close();
    FILE_SetShowDir(".");
    ASSERT_EQ(system(("rm -rf " + dir_).c_str()), 0);
  }
  // Clip i gets 10 + i frames, so the frame count alone tells which file landed in which slot.
  void WriteShow() {
    const char* names[] = {"pelea", "palo1", "palo2", "roto1", "roto2"};
    for (int i = 0; i < 5; ++i)
      WriteFile(dir_ + "/data/" + names[i] + ".zmc", WalkingClip(10 + (uint32_t)i));
    Bytes col(768);
    for (int k = 0; k < 256; ++k) {
      // Six bits per component: red climbs from 0 to 63 while blue falls from 63 to 0. Byte 32
      // gives red 8 and blue 55, so a drawn pixel reveals the byte behind it.
      col[3 * k] = (uint8_t)(k >> 2);
      col[3 * k + 1] = 0;
      col[3 * k + 2] = (uint8_t)(63 - (k >> 2));
    }
    WriteFile(dir_ + "/data/video.col", col);
  }
  static PublicFunction Find(const char* name) {
    GUIO_Registry* r = GUIO_FindPublicFunction(name);
    // An entry named NOTHING counts as not found, so callers get null instead of a function that
    // stands for no sequence.
    return r && strcmp(r->name, "NOTHING") ? r->function : nullptr;
  }
  std::string dir_;
  View* view_ = nullptr;
};

TEST_F(VideosPart, LoadsTheFiveClipsWithTheirSettingsAndRegistersFiveSequences) {
  WriteShow();
  ASSERT_TRUE(VIDEOS_Init());
  const int32_t noise[5] = {7, 7, 7, 15, 7}, shift[5] = {2, 2, 2, 1, 1};
  for (int i = 0; i < 5; ++i) {
    TVideoClip* c = VIDEOS_Clip(i);
    EXPECT_TRUE(c->loaded) << i;
    EXPECT_EQ(c->frameCount, 10 + i);
    EXPECT_EQ(c->noiseMask, noise[i]);
    EXPECT_EQ(c->rowShift, shift[i]);
    EXPECT_TRUE(c->loop);
  }
  // Loaded colours hold red from bit 18 and blue from bit 2. Entry 255 is full red without blue,
  // entry 0 the reverse.
  EXPECT_EQ(VIDEOS_Clip(1)->palette[255], (63u << 18) | 0u);
  EXPECT_EQ(VIDEOS_Clip(2)->palette[0], 63u << 2);
  for (const char* name :
       {"VIDEOS_PELEA", "VIDEOS_PALO1", "VIDEOS_PALO2", "VIDEOS_ROTO1", "VIDEOS_ROTO2"})
    EXPECT_TRUE(Find(name)) << name;
}

TEST_F(VideosPart, FramesAreDrawnOnlyWhenDueAndSetTheNewFrameFlag) {
  WriteShow();
  ASSERT_TRUE(VIDEOS_Init());
  PublicFunction roto1 = Find("VIDEOS_ROTO1");  // 13 frames
  TVideoClip* clip = VIDEOS_Clip(3);
  struct Step {
    float t;
    bool draws;
    int32_t indexAfter;
  } steps[] = {{0.0f, true, 1},  {0.05f, false, 1}, {0.077f, true, 2},
               {0.08f, false, 2}, {0.9f, true, 3},  {0.9f, true, 4}};  // catching up, one by one
  // Between two clip frames the view gets the last one again, exactly as it was drawn, and the
  // flag says the clip's picture is in the view.
  std::vector<uint32_t> drawn;
  for (const Step& s : steps) {
    std::fill(GBL_Bits, GBL_Bits + GBL_Size, 0x00ABCDEFu);
    VIDEOS_NewFrame = 0;
    roto1(s.t);
    EXPECT_EQ(VIDEOS_NewFrame, 1) << s.t;
    EXPECT_EQ(clip->frameIndex, s.indexAfter) << s.t;
    std::vector<uint32_t> now(GBL_Bits + 6400, GBL_Bits + 70400);
    EXPECT_NE(now[320 * 100 + 100], 0x00ABCDEFu) << s.t;
    if (s.draws) {
      EXPECT_NE(now, drawn) << s.t;
      drawn = now;
    } else {
      EXPECT_EQ(now, drawn) << s.t;
    }
    EXPECT_EQ(GBL_Bits[6399], 0x00ABCDEFu);   // row 19 is never drawn
    EXPECT_EQ(GBL_Bits[70400], 0x00ABCDEFu);  // nor row 220
  }
  // A fade over the clip works on the clip's picture on every frame: a frame with no new clip
  // frame (ROTO2's frame 1 is due at t = 1/14) is faded as much as the one that drew it, not a
  // second time; before, each such frame came out darker than the last.
  PublicFunction roto2 = Find("VIDEOS_ROTO2");
  for (float t : {0.0f, 0.02f, 0.04f}) {
    roto2(t);
    for (int32_t i = 6400; i < 70400; ++i) GBL_Bits[i] = (GBL_Bits[i] >> 1) & 0x7F7F7Fu;
    if (t == 0.0f) drawn.assign(GBL_Bits + 6400, GBL_Bits + 70400);
    EXPECT_EQ(std::vector<uint32_t>(GBL_Bits + 6400, GBL_Bits + 70400), drawn) << t;
  }
  EXPECT_EQ(VIDEOS_Clip(4)->frameIndex, 1);
  // PELEA draws but leaves the flag as it was.
  PublicFunction pelea = Find("VIDEOS_PELEA");
  for (uint8_t flag : {0, 1}) {
    VIDEOS_NewFrame = flag;
    int32_t before = VIDEOS_Clip(0)->frameIndex;
    pelea(0.99f);
    EXPECT_EQ(VIDEOS_Clip(0)->frameIndex, before + 1);
    EXPECT_EQ(VIDEOS_NewFrame, flag);
  }
  // The palette clips draw through video.col: the background (sample 8, byte 32 plus noise
  // 0..7) is red 8..9 and blue 55..54 in six bits.
  Find("VIDEOS_PALO1")(0.0f);
  uint32_t p = GBL_Bits[6400 + 320 * 100 + 200];
  EXPECT_EQ(p & 0xFF00u, 0u);
  EXPECT_GE(p >> 18, 8u);
  EXPECT_LE(p >> 18, 9u);
}

TEST_F(VideosPart, MissingOrDamagedClipsAreReportedAndDrawNothing) {
  WriteShow();
  Bytes damaged = WalkingClip(4);
  // The frame count at the start still says 4, but the data stops before four frames are complete.
  damaged.resize(damaged.size() / 2);
  WriteFile(dir_ + "/data/roto1.zmc", damaged);
  ASSERT_EQ(remove((dir_ + "/data/roto2.zmc").c_str()), 0);
  ErrorCapture errors;
  EXPECT_TRUE(VIDEOS_Init());  // the show goes on without the two clips
  std::string all;
  for (const std::string& m : errors.messages()) all += m + "\n";
  EXPECT_NE(all.find("data\\roto1.zmc"), std::string::npos) << all;
  EXPECT_NE(all.find("data\\roto2.zmc"), std::string::npos) << all;
  EXPECT_EQ(all.find("pelea"), std::string::npos) << all;
  EXPECT_FALSE(VIDEOS_Clip(3)->loaded);
  EXPECT_FALSE(VIDEOS_Clip(4)->loaded);
  EXPECT_TRUE(VIDEOS_Clip(0)->loaded);
  for (const char* name : {"VIDEOS_ROTO1", "VIDEOS_ROTO2"}) {
    std::fill(GBL_Bits, GBL_Bits + GBL_Size, 0x00123456u);
    // Set beforehand to show that a sequence without a clip clears the flag, besides leaving every
    // pixel alone.
    VIDEOS_NewFrame = 1;
    Find(name)(0.5f);
    EXPECT_EQ(VIDEOS_NewFrame, 0) << name;
    for (int32_t i = 0; i < GBL_Size; ++i) ASSERT_EQ(GBL_Bits[i], 0x00123456u) << name;
  }
}

// --- prismar-tool zmc ---

const std::string kTool = std::string(PRISMAR_TEST_BINARY_DIR) + "/tools/prismar-tool";

// Returns the exit status; standard output is appended to out, and the messages of expected
// failures are discarded.
int Tool(const std::string& args, std::string* out = nullptr) {
  const CommandRun r = RunCommand(kTool + " zmc " + args + " 2>/dev/null");
  if (out) out->append(r.out);
  return r.status;
}

// Refuses other sizes, so a caller may index 64000 bytes after success.
bool ReadGreyPng(const std::string& path, Bytes* grey) {
  PngPicture png;
  if (!ReadPng(path, PNG_FORMAT_GRAY, &png) || png.width != 320 || png.height != 200) return false;
  *grey = png.bytes;
  return true;
}

TEST_F(VideosPart, ToolEncodesPicturesAndWritesBackWhatThePlayerShows) {
  // Three 320 x 200 grey frames: a disc that grows.
  const std::string in = dir_ + "/in";
  ASSERT_EQ(system(("mkdir -p " + in).c_str()), 0);
  Bytes grey(320 * 200);
  for (int f = 0; f < 3; ++f) {
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        // The radius is 30, 50, then 70, so the centre stays bright and the corner dark in all
        // three frames.
        int dx = x - 160, dy = y - 100, r = 30 + 20 * f;
        grey[y * 320 + x] = (uint8_t)(dx * dx + dy * dy < r * r ? 240 : 16);
      }
    char name[32];
    snprintf(name, sizeof name, "/f%d.png", f);
    ASSERT_TRUE(EXPORT_WritePngGray((in + name).c_str(), grey.data(), 320, 200, 320));
  }
  const std::string clip = dir_ + "/disc.zmc";
  ASSERT_EQ(Tool("encode " + clip + " " + in), 0);
  std::string info;
  EXPECT_EQ(Tool("info " + clip, &info), 0);
  EXPECT_NE(info.find("frames 3\n"), std::string::npos) << info;
  EXPECT_NE(info.find("key frames 1\n"), std::string::npos) << info;
  EXPECT_NE(info.find("state ok\n"), std::string::npos) << info;

  ASSERT_EQ(Tool("frames " + clip + " " + dir_ + "/out --shift 2"), 0);
  FILE* f = fopen(clip.c_str(), "rb");
  ASSERT_TRUE(f);
  Bytes file(1 << 20);
  file.resize(fread(file.data(), 1, file.size(), f));
  fclose(f);
  TVideoClip c;
  ASSERT_TRUE(CLIP_Init(&c));
  ASSERT_TRUE(CLIP_OpenMem(&c, file.data(), (uint32_t)file.size(), "disc.zmc"));
  // Must match the --shift given to the tool above, or the odd rows would differ.
  c.rowShift = 2;
  for (int n = 0; n < 3; ++n) {
    // Advancing past the last frame clears the samples for the loop, but the returned image still
    // shows that frame, so n = 2 can be compared too.
    const uint8_t* image = CLIP_Advance(&c);
    char name[32];
    snprintf(name, sizeof name, "/out/frame%04d.png", n);
    Bytes png;
    ASSERT_TRUE(ReadGreyPng(dir_ + name, &png)) << name;
    // The image has six-bit greys and the PNG eight: 60 is written as 240.
    for (int i = 0; i < 64000; ++i) ASSERT_EQ(png[i], image[i] << 2) << name << " " << i;
    // The disc is there: bright inside (240 / 4 = 60 in six bits), dark outside.
    EXPECT_GE(image[100 * 320 + 160], 56);
    EXPECT_LE(image[4 * 320 + 4], 8);
  }
  // Status 2 is for wrong usage, here a shift of 3 and an encode without input; status 1 is for
  // files that cannot be used.
  EXPECT_EQ(Tool("frames " + clip + " " + dir_ + "/out --shift 3"), 2);
  EXPECT_EQ(Tool("encode " + clip), 2);
  // A count of 2, then the two codes 15 that open a key frame, and no samples.
  WriteFile(dir_ + "/bad.zmc", Bytes{2, 0, 0xFF});
  EXPECT_EQ(Tool("info " + dir_ + "/bad.zmc"), 1);
  EXPECT_EQ(Tool("frames " + dir_ + "/bad.zmc " + dir_ + "/bad"), 1);
  // A TGA header takes 18 bytes; all zero, it gives a picture of width and height 0.
  WriteFile(dir_ + "/small.tga", Bytes(18 + 12, 0));
  EXPECT_EQ(Tool("encode " + clip + " " + dir_ + "/small.tga"), 1);
}

}  // namespace
