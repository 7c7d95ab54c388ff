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

// The sequence lent to a thread that draws its numbers where they fall when it runs alone
// (the parts' loading beside the show takes the numbers a loading before the show would):
// RAND_Lend on the lender before the borrower starts, RAND_Borrow on the borrower, which then
// draws without waiting, RAND_GiveBack on the borrower when it is done (or given up). Meanwhile
// every other thread's next number waits for the sequence to come back, and goes on from
// where the borrower left it. A borrower that has not started yet is started by wanted,
// called once, on the first thread that waits (nullptr: none).
void RAND_Lend(void (*wanted)() = nullptr);
void RAND_Borrow();
void RAND_GiveBack();

// Where the sequence stands, to keep and put back (live mode's jumps draw the same numbers as
// a fresh start).
struct RandState {
  int32_t table[31];
  int32_t front, rear;
};
RandState RAND_Save();
void RAND_Restore(const RandState& state);
