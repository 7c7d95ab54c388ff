#include "fuzz_common.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/memory.h"
#include "files/file.h"

namespace fuzz {
namespace {

struct Served {
  std::string name;
  const uint8_t* data;
  uint32_t size;
};
std::vector<Served> g_files;

// Names are matched as the archive matches them: case does not count.
bool Lookup(const char* name, const uint8_t** bytes, uint32_t* size) {
  for (const Served& f : g_files)
    if (!strcasecmp(f.name.c_str(), name)) {
      *bytes = f.data;
      *size = f.size;
      return true;
    }
  return false;
}

[[noreturn]] void ThrowExit(int code) { throw ProgramExit{code}; }

}  // namespace

void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  SYSWIN_SetReportMode(SYSWIN_REPORT_STDERR);
  SYSWIN_SetErrorsQuiet(getenv("PRISMAR_FUZZ_VERBOSE") == nullptr);
  SYSWIN_SetExitHook(ThrowExit);
  FILE_SetMemoryBackEnd(Lookup);
}

void Serve(const char* name, const uint8_t* data, size_t size) {
  g_files.clear();
  Also(name, data, size);
}

void Also(const char* name, const uint8_t* data, size_t size) {
  // Inputs past 32 bits cannot be files of the show; the fuzzer never makes them.
  g_files.push_back({name, data, size > UINT32_MAX ? UINT32_MAX : (uint32_t)size});
}

void Fail(const char* what) {
  fprintf(stderr, "finding: %s\n", what);
  abort();
}

}  // namespace fuzz
