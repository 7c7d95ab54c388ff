// The processors this process may run on: its affinity mask (taskset, cgroup cpusets), not the
// machine's count. Every pool of worker threads is sized from it, so a program held to two
// processors never starts more threads than it can run at once.
#pragma once
#include <cstdint>

// At least 1. Read afresh on every call (the mask can change while the program runs).
int32_t BASE_UsableCpus();
