// The position table GUI.POS through the file layer, and lookups all over the table.
#include <cstdint>

#include "base/memory.h"
#include "fuzz_common.h"
#include "guio/pos.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Setup();
  fuzz::Serve("GUI.POS", data, size);
  POS_Reset();
  POS_Alloc(4);
  POS_Load();
  const int32_t times[] = {INT32_MIN, 0, 1999, 2000, 2001, 3000, 3999, 4000, INT32_MAX};
  for (int32_t t : times) POS_Lookup(t);
  FreeMem(POS_Table());  // the program keeps its table; here the next input needs the room
  return 0;
}
