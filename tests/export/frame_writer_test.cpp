// PNG frames: the reused encoder gives back the exact pixels of every kind of picture, in RGB or
// as palette indices, with every row filter and from one frame to the next; the writer pool
// writes every queued frame whole under its name (a repeated frame from the file before it)
// and reports a folder it cannot write to.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/memory.h"
#include "base/tempfile.h"
#include "export/frame_writer.h"

namespace {

// 32-bit pixels (x byte set to junk: it is not written) with flat areas, gradients and noise.
std::vector<uint32_t> Picture(int w, int h, int pitch, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint32_t> p((size_t)pitch * h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < pitch; x++) {
      uint32_t v = x < w / 3 ? 0x102030u : x < 2 * w / 3 ? (uint32_t)((x * 3) | (y << 8) | ((x + y) << 16)) : rng();
      p[(size_t)y * pitch + x] = (v & 0xFFFFFF) | (rng() & 0xFF000000u);
    }
  return p;
}

// Pictures of a given number of colours (0: as many as come), the x byte junk everywhere, so
// colours that differ in it alone are one colour.
enum Kind { kFlat, kTwoColours, k256Colours, k257Colours, kGradient, kNoise, kMixed };
std::vector<uint32_t> PictureOf(Kind kind, int w, int h, int pitch, uint32_t seed) {
  if (kind == kMixed) return Picture(w, h, pitch, seed);
  std::mt19937 rng(seed);
  std::vector<uint32_t> p((size_t)pitch * h);
  // The colours of the few-colour kinds: spread over the three bytes, in long runs and noise.
  const int colours = kind == kFlat ? 1 : kind == kTwoColours ? 2 : kind == k256Colours ? 256 : 257;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < pitch; x++) {
      const size_t k = (size_t)y * pitch + x;
      uint32_t v;
      if (kind == kGradient) {
        v = (uint32_t)(x & 255) | (uint32_t)(y & 255) << 8 | (uint32_t)((x * 7 + y * 3) & 255) << 16;
      } else if (kind == kNoise) {
        v = rng();
      } else {
        // Every colour at least once (in the first pixels of the rows), then runs of a random one.
        const size_t n = (size_t)y * w + x;
        const bool first = n < (size_t)colours && x < w;
        v = ((first ? (uint32_t)n : (uint32_t)(rng() % colours)) * 0x9E3779B1u) >> 8;
        if (!first && x > 0 && rng() % 4) v = p[k - 1];
      }
      p[k] = (v & 0xFFFFFF) | (rng() & 0xFF000000u);
    }
  return p;
}

// Decodes PNG bytes (or a file) into BGRA pixels with libpng.
bool Decode(const void* bytes, size_t size, const char* file, std::vector<uint32_t>* out, int* w, int* h) {
  png_image img;
  memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  bool begun = file ? png_image_begin_read_from_file(&img, file) : png_image_begin_read_from_memory(&img, bytes, size);
  if (!begun) return false;
  img.format = PNG_FORMAT_BGRA;
  out->resize((size_t)img.width * img.height);
  *w = (int)img.width;
  *h = (int)img.height;
  return png_image_finish_read(&img, nullptr, out->data(), 0, nullptr) != 0;
}

bool SamePixels(const std::vector<uint32_t>& a, int w, int h, int pitch, const std::vector<uint32_t>& decoded) {
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      if ((a[(size_t)y * pitch + x] & 0xFFFFFF) != (decoded[(size_t)y * w + x] & 0xFFFFFF)) return false;
  return true;
}

std::string TempDir() {
  char path[] = "/tmp/prismar_frames_XXXXXX";
  return mkdtemp(path) ? path : "";
}

// Every kind of picture comes back exact, as RGB or as palette indices, with every row filter,
// deflated by repeats or by libdeflate at a few levels and from one picture to the next; a palette is used exactly when the
// picture has at most 256 colours and the settings allow it, and the file says so.
TEST(PngEncoder, EveryPictureComesBackExactInRgbOrPalette) {
  struct Size {
    int w, h, pitch;
  } sizes[] = {{320, 240, 320}, {1, 1, 1}, {7, 3, 9}, {321, 17, 400}, {40, 30, 40}};
  struct Picked {
    Kind kind;
    bool few;  // at most 256 colours
  } kinds[] = {{kFlat, true},      {kTwoColours, true}, {k256Colours, true}, {k257Colours, false},
               {kGradient, false}, {kNoise, false},     {kMixed, false}};
  std::vector<EXPORT_PngSettings> settings;
  for (int f = EXPORT_FILTER_NONE; f <= EXPORT_FILTER_PAETH; f++)
    for (bool indexed : {false, true}) {
      EXPORT_PngSettings s;
      s.filter = s.indexFilter = (EXPORT_RowFilter)f;
      s.indexed = indexed;
      s.level = f == EXPORT_FILTER_SUB ? 0 : f == EXPORT_FILTER_UP ? 2 : 1;
      for (bool runs : {true, false}) {
        s.runs = runs;
        settings.push_back(s);
      }
    }
  settings.push_back(EXPORT_PngSettings());
  settings.push_back(EXPORT_FrameSettings(1280, 960));
  for (const EXPORT_PngSettings& set : settings) {
    EXPORT_PngEncoder encoder(set);
    for (const Size& s : sizes)
      for (const Picked& k : kinds) {
        std::vector<uint32_t> p = PictureOf(k.kind, s.w, s.h, s.pitch, (uint32_t)(s.w + k.kind)), got;
        SCOPED_TRACE("filter " + std::to_string(set.filter) + (set.indexed ? " indexed" : " rgb") +
                     (set.runs ? " runs" : " level " + std::to_string(set.level)) + ", kind " + std::to_string(k.kind) + ", " + std::to_string(s.w) +
                     "x" + std::to_string(s.h));
        ASSERT_TRUE(encoder.Encode(p.data(), s.w, s.h, s.pitch));
        // Pictures of one pixel to a few rows may have fewer colours than their kind.
        const bool few = k.few || s.w * s.h <= 256;
        const std::vector<uint8_t>& b = encoder.bytes();
        ASSERT_GT(b.size(), 26u);
        EXPECT_EQ(encoder.indexed(), set.indexed && few);
        EXPECT_EQ(b[25], encoder.indexed() ? 3 : 2) << "the colour type of the header";
        int w = 0, h = 0;
        ASSERT_TRUE(Decode(b.data(), b.size(), nullptr, &got, &w, &h));
        ASSERT_EQ(w, s.w);
        ASSERT_EQ(h, s.h);
        EXPECT_TRUE(SamePixels(p, s.w, s.h, s.pitch, got));
      }
  }
  EXPORT_PngEncoder encoder;
  uint32_t one = 0;
  EXPECT_FALSE(encoder.Encode(nullptr, 4, 4, 4));
  EXPECT_FALSE(encoder.Encode(&one, 0, 1, 1));
  EXPECT_FALSE(encoder.Encode(&one, 4, 1, 2));  // a pitch shorter than a row
}

// The RGB rows filtered straight from the pixels (SSSE3) are byte for byte those of the plain
// conversion and filter, at every width about the four pixels a step takes and at pitches
// past the width, for every kind of picture.
TEST(PngEncoder, FusedRowsAreThePlainBytes) {
#if defined(__x86_64__) || defined(__i386__)
  if (!__builtin_cpu_supports("ssse3")) GTEST_SKIP() << "no SSSE3 here: only the plain rows run";
#else
  GTEST_SKIP() << "no fused rows on this processor";
#endif
  EXPORT_PngSettings plain, fused;
  plain.fused = false;
  plain.indexed = fused.indexed = false;  // RGB rows even for few colours
  EXPORT_PngEncoder a(plain), b(fused);
  for (int w = 1; w <= 21; w++)
    for (int pitch : {w, w + 3})
      for (Kind kind : {kNoise, kGradient, kMixed, kTwoColours}) {
        SCOPED_TRACE(std::to_string(w) + " pixels, pitch " + std::to_string(pitch) + ", kind " + std::to_string(kind));
        const int h = 1 + w % 5;
        std::vector<uint32_t> p = PictureOf(kind, w, h, pitch, (uint32_t)(w * 31 + kind));
        ASSERT_TRUE(a.Encode(p.data(), w, h, pitch));
        ASSERT_TRUE(b.Encode(p.data(), w, h, pitch));
        EXPECT_TRUE(a.bytes() == b.bytes());
      }
  std::vector<uint32_t> p = PictureOf(kNoise, 321, 17, 330, 5);
  ASSERT_TRUE(a.Encode(p.data(), 321, 17, 330));
  ASSERT_TRUE(b.Encode(p.data(), 321, 17, 330));
  EXPECT_TRUE(a.bytes() == b.bytes());
}

TEST(FrameWriters, EveryQueuedFrameIsWrittenWholeUnderItsName) {
  const std::string dir = TempDir();
  ASSERT_FALSE(dir.empty());
  ASSERT_TRUE(EXPORT_FramesBegin(320, 240, 3));
  std::vector<std::vector<uint32_t>> frames;
  for (int i = 0; i < 20; i++) {
    // Frames of few colours (written as palettes) between frames of many.
    frames.push_back(PictureOf(i % 3 ? kMixed : i % 2 ? kTwoColours : k256Colours, 320, 240, 330, (uint32_t)i));
    std::string path = dir + "/f" + std::to_string(i) + ".png";
    ASSERT_TRUE(EXPORT_FramesSubmit(path.c_str(), frames.back().data(), 330));
    frames.back()[5] ^= 0xFFFFFF;  // the caller draws on at once: the frame was copied
  }
  ASSERT_TRUE(EXPORT_FramesEnd());
  EXPECT_EQ(EXPORT_FramesWritten(), 20u);
  for (int i = 0; i < 20; i++) {
    std::string path = dir + "/f" + std::to_string(i) + ".png";
    std::vector<uint32_t> got;
    int w, h;
    ASSERT_TRUE(Decode(nullptr, 0, path.c_str(), &got, &w, &h)) << path;
    frames[i][5] ^= 0xFFFFFF;
    EXPECT_TRUE(SamePixels(frames[i], 320, 240, 330, got)) << path;
    struct stat st;
    EXPECT_NE(stat((path + ".part").c_str(), &st), 0) << "left behind: " << path << ".part";
    unlink(path.c_str());
  }
  // Nothing else is left in the folder: no temporary under any name.
  EXPECT_EQ(rmdir(dir.c_str()), 0) << dir << " is not empty";
}

// A frame equal to the one handed in just before it is written from that one's file: with one
// writer or several, every file decodes to its own frame, is a file of its own, and only
// frames equal to the one just before them are repeats (a picture seen earlier is encoded
// again, and a buffer changed after it was handed in is a new picture).
TEST(FrameWriters, RepeatedFramesAreWrittenFromTheFileBeforeThem) {
  const std::vector<uint32_t> a = PictureOf(kMixed, 320, 240, 330, 1), b = PictureOf(kTwoColours, 320, 240, 330, 2),
                              c = PictureOf(kNoise, 320, 240, 330, 3);
  struct Frame {
    const std::vector<uint32_t>* picture;
    bool repeat;
  } frames[] = {{&a, false}, {&a, true}, {&b, false}, {&b, true}, {&b, true},
                {&a, false}, {&c, false}, {&c, true}, {&a, false}, {&a, true}};
  const int n = (int)(sizeof frames / sizeof frames[0]);
  for (int writers : {1, 3}) {
    SCOPED_TRACE(std::to_string(writers) + " writers");
    const std::string dir = TempDir();
    ASSERT_FALSE(dir.empty());
    ASSERT_TRUE(EXPORT_FramesBegin(320, 240, writers));
    int repeats = 0;
    for (int i = 0; i < n; i++) {
      std::vector<uint32_t> drawn = *frames[i].picture;  // the caller's buffer, drawn on after
      ASSERT_TRUE(EXPORT_FramesSubmit((dir + "/f" + std::to_string(i) + ".png").c_str(), drawn.data(), 330));
      repeats += frames[i].repeat;
    }
    // The last frame once more (a repeat), then the caller's buffer changed by one pixel and
    // handed in again: not a repeat.
    std::vector<uint32_t> changed = a;
    repeats++;
    ASSERT_TRUE(EXPORT_FramesSubmit((dir + "/g0.png").c_str(), changed.data(), 330));
    changed[330 * 239 + 319] ^= 0x10;
    ASSERT_TRUE(EXPORT_FramesSubmit((dir + "/g1.png").c_str(), changed.data(), 330));
    ASSERT_TRUE(EXPORT_FramesEnd());
    EXPECT_EQ(EXPORT_FramesWritten(), (uint64_t)n + 2);
    EXPECT_EQ(EXPORT_FramesRepeated(), (uint64_t)repeats);
    struct stat first;
    ASSERT_EQ(stat((dir + "/f0.png").c_str(), &first), 0);
    for (int i = 0; i < n + 2; i++) {
      const std::string path = i < n ? dir + "/f" + std::to_string(i) + ".png" : dir + "/g" + std::to_string(i - n) + ".png";
      const std::vector<uint32_t>& want = i < n ? *frames[i].picture : i == n ? a : changed;
      std::vector<uint32_t> got;
      int w, h;
      ASSERT_TRUE(Decode(nullptr, 0, path.c_str(), &got, &w, &h)) << path;
      EXPECT_TRUE(SamePixels(want, 320, 240, 330, got)) << path;
      struct stat st;
      ASSERT_EQ(stat(path.c_str(), &st), 0);
      EXPECT_EQ(st.st_nlink, 1u) << path;
      if (i) {
        EXPECT_NE(st.st_ino, first.st_ino) << path << " is the first frame's file";
      }
    }
    std::string cleanup = "rm -rf '" + dir + "'";
    EXPECT_EQ(system(cleanup.c_str()), 0);
  }
}

// A repeat that cannot be written fails the run as any frame does, with its own name.
TEST(FrameWriters, ARepeatThatCannotBeWrittenFailsTheRun) {
  SYSWIN_SetReportMode(SYSWIN_REPORT_STDERR);
  const std::string dir = TempDir();
  ASSERT_FALSE(dir.empty());
  ASSERT_EQ(mkdir((dir + "/f1.png").c_str(), 0755), 0);  // a folder where the repeat goes
  std::vector<uint32_t> p = Picture(320, 240, 320, 9);
  ASSERT_TRUE(EXPORT_FramesBegin(320, 240, 2));
  testing::internal::CaptureStderr();
  bool refused = false;
  for (int i = 0; i < 50 && !refused; i++) {
    refused = !EXPORT_FramesSubmit((dir + "/f" + std::to_string(i) + ".png").c_str(), p.data(), 320);
    if (!refused) usleep(2000);
  }
  const bool ended = EXPORT_FramesEnd();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(refused);
  EXPECT_FALSE(ended);
  EXPECT_NE(err.find("Can't write picture " + dir + "/f1.png"), std::string::npos) << err;
  std::vector<uint32_t> got;
  int w, h;
  EXPECT_TRUE(Decode(nullptr, 0, (dir + "/f0.png").c_str(), &got, &w, &h));
  std::string cleanup = "rm -rf '" + dir + "'";
  EXPECT_EQ(system(cleanup.c_str()), 0);
}

// A link planted where a frame's temporary once went ("NAME.part") or where the next ones
// will go is never written through; the frames get the usual rights under the umask.
TEST(FrameWriters, PlantedLinksAreNotFollowedAndTheUmaskApplies) {
  const std::string dir = TempDir();
  ASSERT_FALSE(dir.empty());
  const std::string victim = dir + "/victim";
  {
    FILE* f = fopen(victim.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("keep me", f);
    fclose(f);
  }
  const int kFrames = 6;
  unsigned next = TEMPFILE_NextSerial();
  std::vector<std::string> links;
  for (int i = 0; i < kFrames; i++) {
    std::string path = dir + "/f" + std::to_string(i) + ".png";
    links.push_back(path + ".part");
    // The writers take serials in the order they get to a frame: every frame's next few.
    for (unsigned k = 0; k < (unsigned)kFrames; k++) links.push_back(TEMPFILE_Name(path, next + k));
  }
  for (const std::string& l : links) ASSERT_EQ(symlink(victim.c_str(), l.c_str()), 0) << l;
  mode_t saved = umask(027);
  ASSERT_TRUE(EXPORT_FramesBegin(320, 240, 3));
  std::vector<uint32_t> p = Picture(320, 240, 320, 4);
  for (int i = 0; i < kFrames; i++)
    ASSERT_TRUE(EXPORT_FramesSubmit((dir + "/f" + std::to_string(i) + ".png").c_str(), p.data(), 320));
  bool ended = EXPORT_FramesEnd();
  umask(saved);
  ASSERT_TRUE(ended);
  for (int i = 0; i < kFrames; i++) {
    std::string path = dir + "/f" + std::to_string(i) + ".png";
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0) << path;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << path;
    EXPECT_EQ(st.st_mode & 0777, 0640u) << path;
    std::vector<uint32_t> got;
    int w, h;
    ASSERT_TRUE(Decode(nullptr, 0, path.c_str(), &got, &w, &h)) << path;
    EXPECT_TRUE(SamePixels(p, 320, 240, 320, got)) << path;
  }
  FILE* f = fopen(victim.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char text[16] = {0};
  EXPECT_EQ(fread(text, 1, sizeof text, f), 7u);
  fclose(f);
  EXPECT_STREQ(text, "keep me");
  std::string cleanup = "rm -rf '" + dir + "'";
  EXPECT_EQ(system(cleanup.c_str()), 0);
}

TEST(FrameWriters, AFolderThatCannotBeWrittenIsReportedAndNothingIsNamed) {
  SYSWIN_SetReportMode(SYSWIN_REPORT_STDERR);
  const std::string dir = TempDir() + "/missing";
  std::vector<uint32_t> p = Picture(320, 240, 320, 9);
  ASSERT_TRUE(EXPORT_FramesBegin(320, 240, 2));
  bool refused = false;
  testing::internal::CaptureStderr();
  for (int i = 0; i < 50 && !refused; i++) {
    std::string path = dir + "/f" + std::to_string(i) + ".png";
    refused = !EXPORT_FramesSubmit(path.c_str(), p.data(), 320);
    if (!refused) usleep(2000);
  }
  bool ended = EXPORT_FramesEnd();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(refused);
  EXPECT_FALSE(ended);
  EXPECT_NE(err.find("Can't write picture " + dir + "/f"), std::string::npos) << err;
  EXPECT_EQ(EXPORT_FramesWritten(), 0u) << "frames counted that were never written";
  struct stat st;
  EXPECT_NE(stat(dir.c_str(), &st), 0);
  rmdir(dir.substr(0, dir.size() - 8).c_str());
}

// Big pictures get fewer writers and buffers, so what the pool holds stays within its budget;
// the show's own sizes keep what was asked.
TEST(FrameWriters, ThePoolsMemoryIsBoundedWhateverThePictureSize) {
  struct Case {
    int32_t w, h;
    int threads;
  } cases[] = {{320, 240, 8}, {1280, 960, 8}, {1920, 1440, 14}, {4096, 4096, 8}, {8192, 8192, 8},
               {8192, 8192, 1}, {8000, 6000, 64}};
  for (const Case& c : cases) {
    const EXPORT_FramesPlan p = EXPORT_PlanFrames(c.w, c.h, c.threads);
    const uint64_t frame = (uint64_t)c.w * c.h * 4;
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + ", " + std::to_string(c.threads) + " writers");
    EXPECT_GE(p.writers, 1);
    EXPECT_LE(p.writers, c.threads);
    EXPECT_GE(p.buffers, 2);
    EXPECT_LE(p.buffers, 2 * p.writers);
    // Two buffers and one writer are the least a pool runs with, even past the budget.
    if (p.writers > 1 || p.buffers > 2) {
      EXPECT_LE((uint64_t)(p.writers + p.buffers) * frame, kFramesMemory);
    }
    if ((uint64_t)c.threads * 3 * frame <= kFramesMemory) {
      EXPECT_EQ(p.writers, c.threads);
      EXPECT_EQ(p.buffers, 2 * c.threads);
    }
  }
  EXPECT_LE((uint64_t)(EXPORT_PlanFrames(8192, 8192, 8).writers + EXPORT_PlanFrames(8192, 8192, 8).buffers) *
                8192 * 8192 * 4,
            3 * (uint64_t)8192 * 8192 * 4);
}

}  // namespace
