// Process-wide flags shared by the main thread and the demo thread. They are single bytes,
// written by one side and polled by the other; a reader sees the old or the new value.
#pragma once
#include <atomic>
#include <cstdint>

extern std::atomic<uint8_t> SYSWIN_Quit;     // stop flag: ESC, window close, end of the demo thread
extern std::atomic<uint8_t> SYSWIN_HasMMX;   // the processor has MMX
extern std::atomic<uint8_t> SYSWIN_UseMMX;   // the MMX code paths are used (F11 toggles)
extern std::atomic<uint8_t> SYSWIN_ShowFps;  // the frame counter line is shown (F12 toggles)
