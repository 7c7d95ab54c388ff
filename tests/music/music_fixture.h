// Shared helpers of the music tests: captured reports, temporary files, the position order.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/memory.h"
#include "music/mixer.h"
#include "music/music.h"
#include "report_log.h"

namespace musictest {

using reportlog::Errors;
using reportlog::Reported;
using reportlog::Traced;
using reportlog::Traces;

// (order, row) compared as the song plays them.
inline uint32_t SongOrder(uint32_t position) { return ((position & 0xFFFF) << 16) | (position >> 16); }
// The order sits in the low 16 bits and the row in the high 16, so 0x00140001 is order 1, row 20.
// Raw values would compare by row first.
inline uint32_t OrderOf(uint32_t position) { return position & 0xFFFF; }
inline uint32_t RowOf(uint32_t position) { return position >> 16; }

// The directory is made on the first call and shared by later calls in the process, so a reused
// file name overwrites the earlier file. If mkdtemp fails, plain /tmp serves instead.
inline std::string TempDir() {
  static std::string dir;
  if (dir.empty()) {
    char tmpl[] = "/tmp/prismar-music-XXXXXX";
    const char* made = mkdtemp(tmpl);
    dir = made ? made : "/tmp";
  }
  return dir;
}

inline std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::string path = TempDir() + "/" + name;
  FILE* f = fopen(path.c_str(), "wb");
  if (f) {
    if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
  return path;
}

class MusicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reportlog::Clear();
    SYSWIN_SetErrorSink(reportlog::ErrorSink);
    SYSWIN_SetTraceSink(reportlog::TraceSink);
    SYSWIN_SetErrorsQuiet(true);
  }
  void TearDown() override {
    // The music is freed while the sinks are still attached, so anything reported during the
    // teardown still goes to the log.
    MUSIC_Free();
    SYSWIN_SetErrorSink(nullptr);
    SYSWIN_SetTraceSink(nullptr);
    SYSWIN_SetErrorsQuiet(false);
  }
};

}  // namespace musictest
