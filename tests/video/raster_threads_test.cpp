// The raster threads asked of a software GL driver: the count from the area the quad covers, and
// the environment variable set only when nobody named a count before.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/window.h"
#include "video/display.h"

namespace {

TEST(RasterThreads, CountFollowsTheDrawnArea) {
  struct {
    int32_t w, h;
    bool keepRatio;
    int32_t cores, threads;
  } cases[] = {
      {320, 240, true, 15, 0},     // the view's own size: the presenting thread alone
      {640, 480, true, 15, 0},     // four views' worth, still on the presenting thread
      {641, 481, true, 15, 2},     // a hair more: never one thread, which only adds a wake-up
      {960, 720, true, 15, 3},     // live mode's window: 9 views' worth
      {1280, 960, true, 15, 4},    // 16 views' worth
      {1280, 1024, true, 15, 4},   // the 4:3 area of the screen counts, not the bars
      {1280, 1024, false, 15, 5},  // stretched, the whole screen is drawn
      {1920, 1080, true, 15, 6},   // 1440 x 1080
      {3840, 2160, true, 15, 15},  // 81 views' worth: as many as there are cores
      {3840, 2160, true, 8, 8},
      {1280, 960, true, 1, 0},     // one core: no thread beside the presenting one
      {1280, 960, true, 0, 0},
      {0, 960, true, 15, 0},       // no size yet
      {1280, -1, true, 15, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VIDEO_RasterThreads(c.w, c.h, c.keepRatio, c.cores), c.threads)
        << c.w << "x" << c.h << (c.keepRatio ? " 4:3" : " stretched") << " on " << c.cores << " cores";
}

// Keeps LP_NUM_THREADS as it was around a test.
class RasterThreadsEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* v = getenv("LP_NUM_THREADS");
    had_ = v != nullptr;
    if (had_) was_ = v;
    unsetenv("LP_NUM_THREADS");
  }
  void TearDown() override {
    if (had_)
      setenv("LP_NUM_THREADS", was_.c_str(), 1);
    else
      unsetenv("LP_NUM_THREADS");
  }
  static std::string Now() {
    const char* v = getenv("LP_NUM_THREADS");
    return v ? v : "(unset)";
  }

 private:
  bool had_ = false;
  std::string was_;
};

TEST_F(RasterThreadsEnv, SetOnlyWhenTheEnvironmentNamesNoCount) {
  // Nobody named a count: it is set, and a second ask changes nothing.
  EXPECT_TRUE(PLATFORM_AskRasterThreads(3));
  EXPECT_EQ(Now(), "3");
  EXPECT_FALSE(PLATFORM_AskRasterThreads(5));
  EXPECT_EQ(Now(), "3");
  unsetenv("LP_NUM_THREADS");
  EXPECT_TRUE(PLATFORM_AskRasterThreads(0));
  EXPECT_EQ(Now(), "0");

  // The viewer's value stands, an empty one too.
  for (const char* viewer : {"7", "", "0"}) {
    setenv("LP_NUM_THREADS", viewer, 1);
    EXPECT_FALSE(PLATFORM_AskRasterThreads(2)) << "'" << viewer << "'";
    EXPECT_EQ(Now(), viewer);
  }

  // No count below zero is asked for.
  unsetenv("LP_NUM_THREADS");
  EXPECT_FALSE(PLATFORM_AskRasterThreads(-1));
  EXPECT_EQ(Now(), "(unset)");
}

}  // namespace
