/*
 * Defines the process-wide flags, constant-initialised so they are set before any dynamic
 * initialiser runs.
 */
#include "base/syswin.h"

std::atomic<uint8_t> SYSWIN_Quit{0};
std::atomic<uint8_t> SYSWIN_HasMMX{1};
std::atomic<uint8_t> SYSWIN_UseMMX{1};
std::atomic<uint8_t> SYSWIN_ShowFps{0};
