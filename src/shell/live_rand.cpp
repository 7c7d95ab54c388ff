#include "shell/live_rand.h"

#include <cstdlib>
#include <cstring>

namespace {
// glibc's rand() draws from random()'s state: a table of 31 words after one word that tells
// the table's kind and its read position, 128 bytes in all. initstate() writes the position
// into that word as it switches to another table, and setstate() reads it back, so swapping a
// scratch table in and out gives a whole copy of where the sequence stands.
const size_t kStateBytes = 128;
char g_scratch[kStateBytes];
char g_saved[kStateBytes];
bool g_have = false;
}  // namespace

void LIVE_SaveRand() {
  char* live = initstate(1, g_scratch, kStateBytes);
  memcpy(g_saved, live, kStateBytes);
  setstate(live);
  g_have = true;
}

void LIVE_RestoreRand() {
  if (!g_have) return;
  char* live = initstate(1, g_scratch, kStateBytes);
  memcpy(live, g_saved, kStateBytes);
  setstate(live);
}
