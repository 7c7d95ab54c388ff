/*
 * Runs the real program once through the shell on a generated timeline script, then judges the PNG
 * frames it wrote. The script, log and frames share one fresh temporary folder. A failing exit
 * status ends the test with the log as its message; otherwise each scene's frame range is read in
 * order, and consecutive frames are compared to count movement.
 */
#include "program_frames.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "tool_runs.h"

namespace {

namespace fs = std::filesystem;

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

bool ReadFrame(const std::string& path, std::vector<uint8_t>* rgb) {
  PngPicture png;
  // A picture of another size is refused here, because the pixel indexing below assumes 320 x 240
  // with 3 bytes each.
  if (!ReadPng(path, PNG_FORMAT_RGB, &png) || png.width != 320 || png.height != 240) return false;
  *rgb = std::move(png.bytes);
  return true;
}

}  // namespace

void CheckProgramFrames(const FramesRun& run, const std::vector<FramesScene>& scenes) {
  const std::string program = std::string(PRISMAR_TEST_BINARY_DIR) + "/prismar";
  std::string show = getenv("PRISMAR_SHOW") ? getenv("PRISMAR_SHOW")
                                            : std::string(PRISMAR_TEST_BINARY_DIR) + "/show";
  ASSERT_TRUE(Exists(program)) << "no program at " << program;
  if (!Exists(show + "/orvale.tdf")) {
    // Only a build without the content generator has no show to run.
    ASSERT_FALSE(PRISMAR_TEST_SHOW_BUILT) << "no generated show at " << show;
    GTEST_SKIP() << "the content build is off: no generated show at " << show;
  }

  std::string templ = std::string("/tmp/") + run.folder + "XXXXXX";
  // mkdtemp replaces the six X characters in place, so templ holds the real folder name only after
  // this call.
  ASSERT_NE(mkdtemp(&templ[0]), nullptr);
  const std::string dir = templ;
  // The temporary stream closes at the end of this statement, so the script is on disk before the
  // program starts.
  std::ofstream(dir + "/" + run.scriptName) << run.script;
  const std::string log = dir + "/log.txt";
  const std::string command = "SDL_AUDIODRIVER=dummy '" + program + "' --data '" + show +
                              "' --script '" + dir + "/" + run.scriptName + "' --frames '" + dir +
                              "/frames' --fps 10 --from 0 --to " + run.to + " > '" + log + "' 2>&1";
  const int status = std::system(command.c_str());
  std::stringstream out;
  out << std::ifstream(log).rdbuf();
  const std::string text = out.str();
  // The folder goes before the assertion, which returns on failure; the log text is already in
  // memory.
  if (status != 0) fs::remove_all(dir);
  ASSERT_EQ(status, 0) << text;

  for (const FramesScene& s : scenes) {
    SCOPED_TRACE(s.name);
    std::vector<uint8_t> previous;
    int moved = 0;
    for (int f = s.first; f <= s.last; f++) {
      char name[64];
      snprintf(name, sizeof name, "/frames/frame_%06d.png", f);
      std::vector<uint8_t> rgb;
      ASSERT_TRUE(ReadFrame(dir + name, &rgb)) << name;
      int lit = 0;
      for (int y = 20; y < 220; y++)
        for (int x = 0; x < 320; x++) {
          const uint8_t* p = &rgb[(y * 320 + x) * 3];
          // The channels are ORed, not compared singly: 8, 1, 0 gives 9 and counts as lit.
          lit += (p[0] | p[1] | p[2]) > 8;
        }
      EXPECT_GT(lit, run.minLit) << name;
      if (!previous.empty() && previous != rgb) moved++;
      previous = rgb;
    }
    if (s.moves) {
      // Frames 10 to 30 with 1 / 2 give 20 comparisons, of which at least 20 * 1 / 2 = 10 must
      // differ.
      EXPECT_GE(moved, (s.last - s.first) * run.movedTimes / run.movedPer);
    } else {
      EXPECT_EQ(moved, 0);
    }
  }
  fs::remove_all(dir);
}
