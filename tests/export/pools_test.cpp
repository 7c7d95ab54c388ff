// Every pool of worker threads is sized from the processors the process may use: with the
// calling thread held to one, two or three processors (as taskset holds a program), the PNG
// writers, the ray caster's workers and the software rasteriser's threads asked for follow
// the mask, never the machine's count.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sched.h>

#include <vector>

#include "base/cpus.h"
#include "export/frame_writer.h"
#include "systemr/systemr.h"
#include "video/display.h"

namespace {

int ThreadsOfThisProcess() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') n++;
    closedir(d);
  }
  return n;
}

// Holds the calling thread to the first `count` processors of its mask for the test's length.
class HeldTo {
 public:
  explicit HeldTo(int count) {
    ok_ = sched_getaffinity(0, sizeof was_, &was_) == 0 && CPU_COUNT(&was_) >= count;
    if (!ok_) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; cpu++)
      if (CPU_ISSET(cpu, &was_)) {
        CPU_SET(cpu, &set);
        taken++;
      }
    ok_ = sched_setaffinity(0, sizeof set, &set) == 0;
  }
  ~HeldTo() {
    if (ok_) sched_setaffinity(0, sizeof was_, &was_);
  }
  bool ok() const { return ok_; }

 private:
  cpu_set_t was_;
  bool ok_ = false;
};

TEST(Pools, SizedFromTheProcessorsTheProcessMayUse) {
  struct {
    int cpus;
    int pngWriters;     // one fewer than the processors (the drawing thread is busy), at least one
    int32_t rayThreads; // the processors, at most 4
    int32_t raster;     // a 1280 x 960 window: one thread per four views' worth, at most the processors
  } cases[] = {
      {1, 1, 1, 0},
      {2, 1, 2, 2},
      {3, 2, 3, 3},
      {5, 4, 4, 4},
  };
  int tried = 0;
  for (const auto& c : cases) {
    HeldTo held(c.cpus);
    if (!held.ok()) continue;  // the machine has fewer processors
    tried++;
    SCOPED_TRACE(testing::Message() << c.cpus << " processors");
    EXPECT_EQ(BASE_UsableCpus(), c.cpus);

    const int before = ThreadsOfThisProcess();
    ASSERT_TRUE(EXPORT_FramesBegin(64, 48));
    EXPECT_EQ(ThreadsOfThisProcess() - before, c.pngWriters);
    EXPECT_TRUE(EXPORT_FramesEnd());

    const int32_t rays = SYSR_GetRenderThreads();
    SYSR_SetRenderThreads(0);  // back to the default, chosen now
    EXPECT_EQ(SYSR_GetRenderThreads(), c.rayThreads);
    SYSR_SetRenderThreads(rays);

    EXPECT_EQ(VIDEO_RasterThreads(1280, 960, true, BASE_UsableCpus()), c.raster);
  }
  EXPECT_GT(tried, 0);
}

}  // namespace
