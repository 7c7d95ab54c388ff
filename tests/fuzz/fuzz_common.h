// What every harness shares: its input served as files of the show through the file layer's
// memory back end, reports kept off stderr (they would slow the fuzzer down to a crawl), and
// the script parser's program-ending errors turned into an exception the harness catches.
#pragma once
#include <cstddef>
#include <cstdint>

namespace fuzz {

// Thrown by SYSWIN_Exit while a harness runs.
struct ProgramExit {
  int code;
};

// Sets the process up once (idempotent): quiet reports, the memory back end, the exit hook.
void Setup();
// Serves bytes under a file name until the next call; every other name is missing. Several
// names may be served at once with Also.
void Serve(const char* name, const uint8_t* data, size_t size);
void Also(const char* name, const uint8_t* data, size_t size);

// Ends the run with a finding when a property of the code under test fails.
[[noreturn]] void Fail(const char* what);

}  // namespace fuzz
