#include "base/cpus.h"

#include <sched.h>
#include <unistd.h>



int32_t BASE_UsableCpus() {
  if (!BASE_HasThreads) return 1;
#ifndef __EMSCRIPTEN__
  // A fixed set holds 1024 processors; a bigger machine needs a set of its size.
  for (size_t cpus = CPU_SETSIZE; cpus <= 65536; cpus *= 2) {
    const size_t bytes = CPU_ALLOC_SIZE(cpus);
    cpu_set_t* set = CPU_ALLOC(cpus);
    if (!set) break;
    if (sched_getaffinity(0, bytes, set) == 0) {
      const int n = CPU_COUNT_S(bytes, set);
      CPU_FREE(set);
      return n > 0 ? n : 1;
    }
    CPU_FREE(set);
  }
#endif
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? (int32_t)online : 1;
}
