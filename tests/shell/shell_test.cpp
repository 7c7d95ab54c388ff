#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/memory.h"
#include "base/options.h"
#include "capture.h"
#include "base/syswin.h"
#include "files/file.h"
#include "gfx2d/gfx_simd.h"
#include "guio/pos.h"
#include "shell/frame.h"
#include "video/present.h"
#include "video/view.h"

namespace {

TEST(Memory, GetMemIsZeroedAndZeroSizeIsReported) {
  ErrorCapture errors;
  uint8_t* block = (uint8_t*)GetMem(4096);
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 4096; i++) ASSERT_EQ(block[i], 0) << i;
  FreeMem(block);
  FreeMem(block);  // a second release does no harm
  FreeMem(nullptr);
  EXPECT_TRUE(errors.messages().empty());
  EXPECT_EQ(GetMem(0), nullptr);
  ASSERT_EQ(errors.messages().size(), 1u);
  EXPECT_EQ(errors.messages()[0], "GetMem with size=0");
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SHELL_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SHELL_TEST_ASAN 1
#endif

// In sanitizer builds a released block is given back and poisoned: touching it ends the
// process with a report naming the bad access.
TEST(Memory, UseAfterReleaseIsReportedInSanitizerBuilds) {
#ifdef SHELL_TEST_ASAN
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  volatile uint8_t* block = (volatile uint8_t*)GetMem(64);
  ASSERT_NE(block, nullptr);
  block[10] = 1;
  FreeMem((void*)block);
  EXPECT_DEATH(block[10] = 2, "heap-use-after-free");
#else
  GTEST_SKIP() << "released blocks are poisoned only in AddressSanitizer builds";
#endif
}

TEST(Views, CreateSetFree) {
  ErrorCapture errors;
  View* own = VIEW_Create(64, 48, 32, 24, 64, nullptr);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->Kind, 2);
  for (int i = 0; i < 64 * 48; i++) ASSERT_EQ(own->Bits[i], 0u);
  VIEW_Set(own);
  EXPECT_EQ(GBL_Bits, own->Bits);
  EXPECT_EQ(GBL_Size, 64 * 48);
  EXPECT_EQ(GBL_SizeBytes, 4 * 64 * 48);

  // A view over a caller's buffer with a wider pitch.
  std::vector<uint32_t> pixels(100 * 10, 0x12345678u);
  View* shared = VIEW_Create(80, 10, 40, 5, 100, pixels.data());
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->Kind, 1);
  VIEW_Set(shared);
  EXPECT_EQ(GBL_Size, 1000);
  EXPECT_EQ(GBL_Width, 80);
  VIEW_Free(shared);
  EXPECT_EQ(pixels[0], 0x12345678u);  // the caller's buffer is untouched

  // A none view changes nothing.
  VIEW_Set(nullptr);
  EXPECT_EQ(GBL_Bits, pixels.data());
  VIEW_Free(nullptr);
  ASSERT_EQ(errors.messages().size(), 2u);
  EXPECT_EQ(errors.messages()[0], "Setting a NULL view?");
  EXPECT_EQ(errors.messages()[1], "FreeMem of a NULL view?");
}

TEST(Presenter, ViewportArithmetic) {
  struct {
    int32_t w, h;
    bool ratio;
    int32_t x, y, vw, vh;
  } cases[] = {
      {1280, 800, true, 106, 0, 1067, 800},
      {1280, 800, false, 0, 0, 1280, 800},
      {640, 480, true, 0, 0, 640, 480},   // exactly 4:3 fills the client area
      {640, 600, true, 0, 60, 640, 480},  // taller: bars above and below
      {321, 240, true, 0, 0, 320, 240},   // a hair wider than 4:3: integer halving of the bar
      {1920, 1080, true, 240, 0, 1440, 1080},
  };
  for (auto& c : cases) {
    int32_t x, y, w, h;
    VIDEO_Viewport(c.w, c.h, c.ratio, &x, &y, &w, &h);
    EXPECT_EQ(x, c.x) << c.w << "x" << c.h;
    EXPECT_EQ(y, c.y) << c.w << "x" << c.h;
    EXPECT_EQ(w, c.vw) << c.w << "x" << c.h;
    EXPECT_EQ(h, c.vh) << c.w << "x" << c.h;
  }
}

TEST(Presenter, BoomSwellsAndShrinksAroundTheSavedRectangle) {
  const int32_t saved[4] = {100, 100, 420, 340};
  int32_t r[4];
  VIDEO_BoomRect(0.0f, saved, r);
  EXPECT_EQ(r[0], 100);
  EXPECT_EQ(r[2], 320);
  // At t = 0.5 the sine of the single-precision angle is a hair below 0: the left and top keep
  // their places and truncation toward zero takes one pixel off the right and bottom edges.
  VIDEO_BoomRect(0.5f, saved, r);
  EXPECT_EQ(r[0], 100);
  EXPECT_EQ(r[1], 100);
  EXPECT_EQ(r[2], 319);
  EXPECT_EQ(r[3], 239);
  VIDEO_BoomRect(0.25f, saved, r);
  EXPECT_EQ(r[0], 68);
  EXPECT_EQ(r[1], 68);
  EXPECT_EQ(r[2], 384);
  EXPECT_EQ(r[3], 304);
  VIDEO_BoomRect(0.75f, saved, r);
  EXPECT_EQ(r[0], 132);
  EXPECT_EQ(r[2], 256);
}

// Headless runs show the window functions' effect in the picture itself: the window of the
// picture's size swells past it and shrinks inside it, and a restore brings it back to rest.
TEST(Presenter, HeadlessWindowPlacesThePictureAsTheWindowWouldShowIt) {
  const bool headless = SYSWIN_Options.headless;
  SYSWIN_Options.headless = true;
  VIDEO_SetHeadlessWindow(1280, 960);
  int32_t a[4];
  EXPECT_FALSE(VIDEO_HeadlessArea(a));  // at rest: the picture's own viewport
  VIDEO_SaveWindow(0.0f);
  struct {
    float t;
    bool moved;
    int32_t x, y, w, h;
  } cases[] = {
      {0.0f, false, 0, 0, 0, 0},
      // 1344 x 1024 around the old place; the 4:3 viewport of it is 1344 x 1008, 8 rows down
      {0.25f, true, -32, -24, 1344, 1008},
      {0.75f, true, 42, 32, 1195, 896},  // 1216 x 896 inside it, pillars of 10 columns
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.t);
    VIDEO_Boom(c.t);
    ASSERT_EQ(VIDEO_HeadlessArea(a), c.moved);
    if (!c.moved) continue;
    EXPECT_EQ(a[0], c.x);
    EXPECT_EQ(a[1], c.y);
    EXPECT_EQ(a[2], c.w);
    EXPECT_EQ(a[3], c.h);
  }
  VIDEO_RestoreWindow(0.0f);
  EXPECT_FALSE(VIDEO_HeadlessArea(a));
  // Before any save the saved rectangle is all 0: the boom puts a tiny window at the corner,
  // as it would on a screen, and the picture is mostly black around it.
  VIDEO_SetHeadlessWindow(320, 240);
  VIDEO_Boom(0.25f);
  ASSERT_TRUE(VIDEO_HeadlessArea(a));
  EXPECT_EQ(a[0], -32);
  EXPECT_LE(a[2], 64);
  VIDEO_Boom(0.75f);  // a window of negative size shows nothing: an area past the picture
  ASSERT_TRUE(VIDEO_HeadlessArea(a));
  EXPECT_GT(a[2], 0);
  EXPECT_GT(a[3], 0);
  EXPECT_TRUE(a[0] >= 320 || a[1] >= 240);
  VIDEO_SetHeadlessWindow(320, 240);
  SYSWIN_Options.headless = headless;
}

TEST(Frame, MinimizedTitleScrollsTheCreditLine) {
  FRAME_Reset();
  EXPECT_EQ(strlen(FRAME_CreditLine), 112u);
  // The first minimized frame steps from -24 to -23 at once: 23 spaces and the "T".
  EXPECT_EQ(std::string(FRAME_MinimizedTitle(1000)), std::string(23, ' ') + "T");
  // Less than 80 ms later nothing moves; at 80 ms one step.
  EXPECT_EQ(std::string(FRAME_MinimizedTitle(1079)), std::string(23, ' ') + "T");
  EXPECT_EQ(std::string(FRAME_MinimizedTitle(1080)), std::string(22, ' ') + "Te");
  // A full cycle is 137 steps.
  uint32_t now = 1080;
  for (int i = 0; i < 136; i++) FRAME_MinimizedTitle(now += 80);
  EXPECT_EQ(std::string(FRAME_MinimizedTitle(now += 80)), std::string(22, ' ') + "Te");
  char title[25];
  FRAME_ScrollTitle(100, title);
  EXPECT_EQ(std::string(title), std::string(" production.") + std::string(12, ' '));
  FRAME_Reset();
}

TEST(Frame, IconSamplesTheViewBetweenBars) {
  View* v = VIEW_Create(320, 240, 160, 120, 320, nullptr);
  ASSERT_NE(v, nullptr);
  VIEW_Set(v);
  for (int32_t y = 0; y < 240; y++)
    for (int32_t x = 0; x < 320; x++) v->Bits[y * 320 + x] = (uint32_t)(y << 12 | x) | 0xFF000000u;
  uint32_t icon[32 * 32];
  FRAME_MakeIcon(icon);
  for (int c = 0; c < 32; c++) {
    EXPECT_EQ(icon[3 * 32 + c], 0u);
    EXPECT_EQ(icon[28 * 32 + c], 0u);
  }
  EXPECT_EQ(icon[4 * 32 + 0], 0u);
  EXPECT_EQ(icon[(4 + 23) * 32 + 31], (uint32_t)(230 << 12 | 310));
}

class PositionTable : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/prismar-pos-XXXXXX";
    dir_ = mkdtemp(tmpl);
    FILE_SetShowDir(dir_.c_str());
    POS_Reset();
  }
  void TearDown() override {
    unlink((dir_ + "/GUI.POS").c_str());
    rmdir(dir_.c_str());
    FILE_SetShowDir(".");
    POS_Reset();
  }
  void Write(int32_t n, const std::vector<uint32_t>& entries) {
    FILE* f = fopen((dir_ + "/GUI.POS").c_str(), "wb");
    fwrite(&n, 4, 1, f);
    if (!entries.empty()) fwrite(entries.data(), 4, entries.size(), f);
    fclose(f);
  }
  std::string dir_;
};

TEST_F(PositionTable, LookupWalksBackOverUnsampledMilliseconds) {
  std::vector<uint32_t> e(3000, 0);
  for (int t = 0; t < 3000; t += 16) e[t] = 0x10000u * (uint32_t)(t / 16) + 1;
  Write(3000, e);
  POS_Alloc(300);
  POS_Load();
  EXPECT_EQ(POS_Lookup(0), 0u);
  EXPECT_EQ(POS_Lookup(1999), 0u);  // below 2 s the music starts at its beginning
  EXPECT_EQ(POS_Lookup(2000), e[2000 / 16 * 16]);
  EXPECT_EQ(POS_Lookup(2015), e[2000 / 16 * 16]);
  EXPECT_EQ(POS_Lookup(200000), e[2992]);  // beyond what was recorded: the last sample
}

TEST_F(PositionTable, ShortOrOversizedFilesAreReadUpToWhatIsThere) {
  ErrorCapture errors;
  Write(100000, {0, 0, 7});  // claims more than the file holds: read, and reported
  POS_Alloc(1);
  POS_Load();
  EXPECT_TRUE(POS_Loaded());
  EXPECT_EQ(POS_Count(), 3);
  EXPECT_EQ(POS_Table()[2], 7u);
  EXPECT_EQ(errors.messages(),
            std::vector<std::string>{"The position table GUI.POS says 100000 entries but holds 16 bytes (3 entries)"});

  ErrorCapture::Messages().clear();
  std::vector<uint32_t> big(2500, 5);
  Write(2500, big);  // more entries than a 2 s table holds: a whole table, only cut to fit
  POS_Alloc(2);
  POS_Load();
  EXPECT_EQ(POS_Lookup(4000), 5u);
  EXPECT_EQ(POS_Table()[1999], 5u);
  EXPECT_TRUE(errors.messages().empty());

  // Counts that do not fit the file: each is reported, and what is there is still read.
  const struct {
    int32_t n;
    size_t entries;
    const char* message;
  } damaged[] = {
      {0, 3, "The position table GUI.POS says 0 entries but holds 16 bytes (3 entries)"},
      {-5, 1, "The position table GUI.POS says -5 entries but holds 8 bytes (1 entries)"},
  };
  for (const auto& d : damaged) {
    ErrorCapture::Messages().clear();
    Write(d.n, std::vector<uint32_t>(d.entries, 9));
    POS_Alloc(1);
    POS_Load();
    EXPECT_EQ(errors.messages(), std::vector<std::string>{d.message});
  }
  ErrorCapture::Messages().clear();
  FILE* f = fopen((dir_ + "/GUI.POS").c_str(), "wb");
  fwrite("ab", 1, 2, f);
  fclose(f);
  POS_Load();
  EXPECT_EQ(errors.messages(),
            std::vector<std::string>{"The position table GUI.POS is too short to hold its count (2 bytes)"});
}

TEST_F(PositionTable, MissingFileLeavesTheMusicAtItsBeginning) {
  ErrorCapture errors;
  POS_Alloc(300);
  POS_Load();
  EXPECT_TRUE(POS_Loaded());
  EXPECT_EQ(POS_Lookup(60000), 0u);
  EXPECT_FALSE(errors.messages().empty());  // the file layer says what it could not open
}

TEST_F(PositionTable, FirstSampleAfterTheStartGivesZero) {
  std::vector<uint32_t> e(5000, 0);
  e[4000] = 99;
  Write(5000, e);
  POS_Alloc(300);
  POS_Load();
  EXPECT_EQ(POS_Lookup(3000), 0u);
  EXPECT_EQ(POS_Lookup(4500), 99u);
}
}  // namespace

// F11 switches the 2D and warp kernels too, at the end of a frame (headless: nothing is
// presented), and back.
TEST(Frame, TheSimdSwitchTakesEffectAtTheFrameEnd) {
  if (!GFX_SelectSimd(true)) GTEST_SKIP() << "no SIMD forms on this processor";
  const uint8_t before = SYSWIN_UseMMX;
  SYSWIN_UseMMX = 0;
  EXPECT_TRUE(GFX_SimdInUse());  // nothing changes in the middle of a frame
  FRAME_End();
  EXPECT_FALSE(GFX_SimdInUse());
  SYSWIN_UseMMX = 1;
  FRAME_End();
  EXPECT_TRUE(GFX_SimdInUse());
  SYSWIN_UseMMX = before;
}
