// The program's random numbers: the additive generator the parts were written against (the
// GNU C library's rand(): 31 words of state, lags 31 and 3, seeded by a Lehmer sequence and run
// 310 steps before its first number), carried here so that every platform, whatever its C
// library, draws the same pictures. The show never seeds it, so a run is repeatable:
// 1804289383, 846930886, 1681692777, ...
#pragma once
#include <cstdint>

constexpr int32_t kRandMax = 2147483647;

// The next number, 0 .. kRandMax.
int32_t RAND_Next();
// Starts the sequence again from seed (0 counts as 1), as srand() does.
void RAND_Seed(uint32_t seed);

// Where the sequence stands, to keep and put back (live mode's jumps draw the same numbers as
// a fresh start).
struct RandState {
  int32_t table[31];
  int32_t front, rear;
};
RandState RAND_Save();
void RAND_Restore(const RandState& state);
