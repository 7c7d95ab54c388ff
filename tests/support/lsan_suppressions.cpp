/*
 * Gives LeakSanitizer the project's suppression list through its default-suppressions hook.
 */
#include "platform/lsan_suppressions.h"

extern "C" const char* __lsan_default_suppressions() { return PRISMAR_LSAN_SUPPRESSIONS; }
