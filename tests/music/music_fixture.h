// Shared helpers of the music tests: captured reports, temporary files, the position order.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "music/mixer.h"
#include "music/music.h"
#include "shell/memory.h"

namespace musictest {

inline std::vector<std::string>& Errors() {
  static std::vector<std::string> errors;
  return errors;
}
inline std::vector<std::string>& Traces() {
  static std::vector<std::string> traces;
  return traces;
}
// Reports may come from the audio thread too (libopenmpt's log).
inline std::mutex& SinkLock() {
  static std::mutex lock;
  return lock;
}
inline void ErrorSink(const char* m) {
  std::lock_guard<std::mutex> hold(SinkLock());
  Errors().push_back(m);
}
inline void TraceSink(const char* m) {
  std::lock_guard<std::mutex> hold(SinkLock());
  Traces().push_back(m);
}

inline bool Reported(const std::string& text) {
  std::lock_guard<std::mutex> hold(SinkLock());
  for (const std::string& e : Errors())
    if (e.find(text) != std::string::npos) return true;
  return false;
}
inline bool Traced(const std::string& text) {
  std::lock_guard<std::mutex> hold(SinkLock());
  for (const std::string& e : Traces())
    if (e.find(text) != std::string::npos) return true;
  return false;
}

// (order, row) compared as the song plays them.
inline uint32_t SongOrder(uint32_t position) { return ((position & 0xFFFF) << 16) | (position >> 16); }
inline uint32_t OrderOf(uint32_t position) { return position & 0xFFFF; }
inline uint32_t RowOf(uint32_t position) { return position >> 16; }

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
    {
      std::lock_guard<std::mutex> hold(SinkLock());
      Errors().clear();
      Traces().clear();
    }
    SYSWIN_SetErrorSink(ErrorSink);
    SYSWIN_SetTraceSink(TraceSink);
    SYSWIN_SetErrorsQuiet(true);
  }
  void TearDown() override {
    MUSIC_Free();
    SYSWIN_SetErrorSink(nullptr);
    SYSWIN_SetTraceSink(nullptr);
    SYSWIN_SetErrorsQuiet(false);
  }
};

}  // namespace musictest
