// A jump in live mode gives the frames of a show started there: the generated show played in
// this process under live mode, jumping back and forth through its scenes, against the program
// run headless from each time (--frames, 10 frames a second).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/syswin.h"
#include "files/file.h"
#include "guio/guio.h"
#include "guio/timeline.h"
#include "platform/clock.h"
#include "shell/driver.h"
#include "shell/live.h"
#include "base/options.h"
#include "tool_runs.h"
#include "video/display.h"
#include "video/view.h"

namespace {
const int kFrames = 5;  // compared after each jump
// Times inside most scenes of the running order, in an order that jumps forward and back.
const double kJumps[] = {110.0, 24.0, 208.0, 65.0, 160.0, 12.0, 239.0, 140.0, 200.5, 216.0, 131.0, 187.0, 233.0, 255.0};
const int kJumpCount = sizeof kJumps / sizeof kJumps[0];

int g_frame = 0;
std::vector<std::vector<uint32_t>> g_got;  // kFrames pictures per jump

// After each frame of the session: the first kFrames frames play from 0, then a jump every
// kFrames frames.
void SessionFrame() {
  int jump = g_frame / kFrames - 1;
  if (jump >= 0 && jump < kJumpCount)
    g_got.push_back(std::vector<uint32_t>(GBL_MainView->Bits, GBL_MainView->Bits + 320 * 240));
  g_frame++;
  if (g_frame % kFrames == 0) {
    int next = g_frame / kFrames - 1;
    if (next < kJumpCount)
      LIVE_Seek((int32_t)(kJumps[next] * 1000.0));
    else
      SYSWIN_Quit = 1;
  }
}

bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

TEST(LiveSeek, AJumpGivesTheFramesOfAShowStartedThere) {
  const std::string build = PRISMAR_TEST_BINARY_DIR;
  const std::string show = getenv("PRISMAR_SHOW") ? getenv("PRISMAR_SHOW") : build + "/show";
  const std::string program = build + "/prismar", tool = build + "/tools/prismar-tool";
  if (!IsFile(program) || !IsFile(show + "/orvale.tdf")) GTEST_SKIP() << "no program or generated show yet";
  char folder[] = "/tmp/prismar-seek-XXXXXX";
  ASSERT_TRUE(mkdtemp(folder));
  const std::string work = folder;
  ASSERT_EQ(RunCommand("'" + tool + "' tdf extract '" + show + "/orvale.tdf' '" + work + "/x' >/dev/null").status, 0);
  const std::string script = work + "/x/prismar.tgf";

  // The references: a fresh program for every time.
  std::vector<std::vector<PngPicture>> want(kJumpCount);
  for (int j = 0; j < kJumpCount; j++) {
    char span[64];
    snprintf(span, sizeof span, "--from %.3f --to %.3f", kJumps[j], kJumps[j] + kFrames / 10.0 - 0.05);
    const std::string dir = work + "/ref" + std::to_string(j);
    CommandRun r = RunCommand("'" + program + "' --data '" + show + "' --script '" + script + "' --frames '" + dir +
                              "' --fps 10 " + span + " 2>/dev/null");
    ASSERT_EQ(r.status, 0) << "reference at " << kJumps[j];
    for (int f = 0; f < kFrames; f++) {
      char name[64];
      snprintf(name, sizeof name, "/frame_%06d.png", f);
      PngPicture p;
      ASSERT_TRUE(ReadPng(dir + name, PNG_FORMAT_BGRA, &p)) << dir << name;
      want[j].push_back(p);
    }
  }

  // The session, headless as the references are, in this process.
  SYSWIN_RunOptions& o = SYSWIN_Options;
  o.headless = true;
  o.live = true;
  o.liveScript = strdup(script.c_str());
  o.dataDir = show.c_str();
  FILE_SetShowDir(show.c_str());
  SetupChoices.Windowed = 1;
  SYSWIN_HasMMX = __builtin_cpu_supports("mmx") ? 1 : 0;
  SYSWIN_UseMMX = SetupChoices.MMX ? SYSWIN_HasMMX.load() : 0;
  PLATFORM_UseVirtualClock(10);
  SYSWIN_Quit = 0;
  LIVE_SetAfterFrame(SessionFrame);
  DEMO_Run();
  LIVE_SetAfterFrame(nullptr);
  GUIO_SetFrameHook(nullptr);
  ASSERT_EQ((int)g_got.size(), kJumpCount * kFrames);

  for (int j = 0; j < kJumpCount; j++)
    for (int f = 0; f < kFrames; f++) {
      const std::vector<uint32_t>& got = g_got[j * kFrames + f];
      const PngPicture& p = want[j][f];
      ASSERT_EQ(p.width * p.height, 320 * 240);
      int differ = 0;
      for (int i = 0; i < 320 * 240; i++) {
        uint32_t ref = p.bytes[4 * i] | p.bytes[4 * i + 1] << 8 | p.bytes[4 * i + 2] << 16;
        differ += (got[i] & 0xFFFFFF) != ref;
      }
      EXPECT_EQ(differ, 0) << "frame " << f << " after the jump to " << kJumps[j] << " s";
    }
  RunCommand("rm -rf '" + work + "'");
}
}  // namespace
