#include "base/rand.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {
// Unseeded, the generator stands where a seed of 1 puts it.
struct Generator {
  RandState s;
  Generator() { Seed(1); }
  void Seed(uint32_t seed) {
    if (seed == 0) seed = 1;
    // word = 16807 word mod (2^31 - 1) in Schrage's form, on a 32-bit word: a seed past 2^31
    // starts the chain as the negative number its bits make, as the C library takes it.
    int32_t word = (int32_t)seed;
    s.table[0] = word;
    for (int i = 1; i < 31; ++i) {
      const int64_t hi = word / 127773, lo = word % 127773;
      word = (int32_t)(16807 * lo - 2836 * hi);
      if (word < 0) word += 2147483647;
      s.table[i] = word;
    }
    s.front = 3;
    s.rear = 0;
    for (int i = 0; i < 310; ++i) Next();
  }
  int32_t Next() {
    // Each word is the sum of the words 31 and 3 places back, modulo 2^32; the number is its
    // top 31 bits.
    const uint32_t sum = (uint32_t)s.table[s.front] + (uint32_t)s.table[s.rear];
    s.table[s.front] = (int32_t)sum;
    if (++s.front == 31) s.front = 0;
    if (++s.rear == 31) s.rear = 0;
    return (int32_t)(sum >> 1);
  }
};
Generator g_rand;

// The sequence lent to one thread: the others wait for it to come back before their next number.
struct Loan {
  std::atomic<bool> out{false};
  std::atomic<void (*)()> wanted{nullptr};
  std::mutex lock;
  std::condition_variable back;
} g_loan;
thread_local bool t_borrower = false;

void WaitForTheLoan() {
  if (void (*wanted)() = g_loan.wanted.exchange(nullptr)) wanted();
  std::unique_lock<std::mutex> hold(g_loan.lock);
  g_loan.back.wait(hold, [] { return !g_loan.out.load(); });
}
}  // namespace

int32_t RAND_Next() {
  if (g_loan.out.load(std::memory_order_acquire) && !t_borrower) WaitForTheLoan();
  return g_rand.Next();
}

void RAND_Lend(void (*wanted)()) {
  g_loan.wanted = wanted;
  g_loan.out = true;
}
void RAND_Borrow() { t_borrower = true; }
void RAND_GiveBack() {
  t_borrower = false;
  g_loan.wanted = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_loan.lock);
    g_loan.out = false;
  }
  g_loan.back.notify_all();
}
void RAND_Seed(uint32_t seed) { g_rand.Seed(seed); }
RandState RAND_Save() { return g_rand.s; }
void RAND_Restore(const RandState& state) {
  if (state.front < 0 || state.front >= 31 || state.rear < 0 || state.rear >= 31) return;
  g_rand.s = state;
}
