// The processors this process may run on: its affinity mask (taskset, cgroup cpusets), not the
// machine's count. Every pool of worker threads is sized from it, so a program held to two
// processors never starts more threads than it can run at once.
#pragma once
#include <cstdint>

// At least 1. Read afresh on every call (the mask can change while the program runs).
int32_t BASE_UsableCpus();

// Whether the program may start threads of its own: a browser build runs single-threaded (so
// its page needs no cross-origin isolation), and every pool then does its work in place.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool BASE_HasThreads = false;
#else
constexpr bool BASE_HasThreads = true;
#endif
