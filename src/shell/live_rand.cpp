/*
 * Keeps one generator state, which each save overwrites and restores can reuse.
 */
#include "shell/live_rand.h"

#include "base/rand.h"

namespace {
RandState g_saved;
bool g_have = false;
}  // namespace

void LIVE_SaveRand() {
  g_saved = RAND_Save();
  g_have = true;
}

void LIVE_RestoreRand() {
  // Before the first save, the sequence simply runs on.
  if (g_have) RAND_Restore(g_saved);
}
