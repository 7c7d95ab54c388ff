// Program entry. See shell/entry.cpp.
#include "platform/lsan_suppressions.h"
#include "shell/entry.h"

int main(int argc, char** argv) { return ENTRY_Main(argc, argv); }

// LeakSanitizer finds this hook by its unmangled name, hence the C linkage.
extern "C" const char* __lsan_default_suppressions() { return PRISMAR_LSAN_SUPPRESSIONS; }
