// The program's command line, every option and number parser on it: the input is split into
// words at NUL bytes and line feeds (at most 24) and read as the program reads its arguments.
// A command line that would run must hold only values within the ranges --help gives, and the
// rest ends with a usage or failure status, never with a crash or an unbounded number.
#include <cstdint>
#include <string>
#include <vector>

#include "base/options.h"
#include "base/span.h"
#include "fuzz_common.h"
#include "shell/entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Setup();
  std::vector<std::string> words = {"prismar"};
  std::string word;
  for (size_t i = 0; i <= size && words.size() < 25; i++) {
    if (i == size || data[i] == 0 || data[i] == '\n') {
      words.push_back(word);
      word.clear();
    } else {
      word += (char)data[i];
    }
  }
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(&w[0]);
  argv.push_back(nullptr);
  ENTRY_ResetCommandLine();
  const int rc = ENTRY_ParseCommandLine((int)words.size(), argv.data());
  const SYSWIN_RunOptions& o = SYSWIN_Options;
  if (rc == -1) {
    if (!(o.fps >= 1 && o.fps <= 1000)) fuzz::Fail("a rate outside 1..1000 was taken");
    if (!(o.from >= 0 && o.from <= 2000000)) fuzz::Fail("a --from outside the clock's range was taken");
    if (o.to != -1.0 && !(o.to >= 0 && o.to <= 2000000 && SPAN_Ms(o.to) > SPAN_Ms(o.from)))
      fuzz::Fail("a --to outside the range or not after --from was taken");
    if (o.startMs != -1 && !(o.startMs >= 0 && o.startMs <= 2000000000)) fuzz::Fail("a --start outside the range");
    if (o.grabFile && !(o.grabTime >= 0 && o.grabTime <= 2000000)) fuzz::Fail("a --grab time outside the range");
    const bool noSize = o.outWidth == 0 && o.outHeight == 0;
    if (!noSize && !(o.outWidth >= 16 && o.outWidth <= 8192 && o.outHeight >= 16 && o.outHeight <= 8192))
      fuzz::Fail("a picture size outside 16x16..8192x8192 was taken");
  } else if (rc != 0 && rc != 1 && rc != 2) {
    fuzz::Fail("the command line ended with a status other than 0, 1 or 2");
  }
  ENTRY_ResetCommandLine();
  return 0;
}
