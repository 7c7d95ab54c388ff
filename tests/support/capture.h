// Test support: collects error reports and turns the process exit of fatal reports into a
// C++ exception the test can catch.
#pragma once
#include <string>
#include <vector>

#include "base/memory.h"

struct FatalExit {
  int code;
};

class ErrorCapture {
 public:
  ErrorCapture() {
    Messages().clear();
    SYSWIN_SetErrorSink(&ErrorCapture::Sink);
    SYSWIN_SetErrorsQuiet(true);
    SYSWIN_SetExitHook(&ErrorCapture::Exit);
  }
  ~ErrorCapture() {
    SYSWIN_SetErrorSink(nullptr);
    SYSWIN_SetErrorsQuiet(false);
    SYSWIN_SetExitHook(nullptr);
  }
  static std::vector<std::string>& Messages() {
    static std::vector<std::string> m;
    return m;
  }
  const std::vector<std::string>& messages() const { return Messages(); }

 private:
  static void Sink(const char* message) { Messages().push_back(message); }
  static void Exit(int code) { throw FatalExit{code}; }
};
