// Program entry. See shell/entry.cpp.
#include "platform/lsan_suppressions.h"

int ENTRY_Main(int argc, char** argv);
int main(int argc, char** argv) { return ENTRY_Main(argc, argv); }

extern "C" const char* __lsan_default_suppressions() { return PRISMAR_LSAN_SUPPRESSIONS; }
