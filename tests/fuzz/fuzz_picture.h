// One harness body for the picture loaders: the input served under a name, loaded, checked
// for the record's consistency and released.
#pragma once
#include <cstdint>

#include "base/memory.h"
#include "fuzz_common.h"
#include "image/image.h"

namespace fuzz {

inline void CheckPicture(const TImage* p) {
  if (!p) return;
  // A depth that has no conversion gives an all-zero record, by IMAGE_Load's contract.
  if (!p->Bits && p->Width == 0 && p->Height == 0) return;
  if (p->Width <= 0 || p->Height <= 0 || p->Width > IMAGE_MaxSide || p->Height > IMAGE_MaxSide)
    Fail("a picture record with a side outside 1..IMAGE_MaxSide");
  if (p->Bits) {
    // Touch the first and last byte of the picture: the record must own that much.
    volatile uint8_t first = p->Bits[0];
    volatile uint8_t last = p->Bits[(int64_t)p->Pitch * p->Height - 1];
    (void)first;
    (void)last;
  }
  if (p->Paleta) {
    volatile uint8_t end = p->Paleta[767];
    (void)end;
  }
}

template <typename Load>
int LoadPicture(const char* name, const uint8_t* data, size_t size, Load load) {
  Setup();
  Serve(name, data, size);
  TImage* p = load(name);
  CheckPicture(p);
  if (p) {
    IMAGE_Free(p);
    FreeMem(p);  // IMAGE_Free leaves the record itself to the caller
  }
  return 0;
}

}  // namespace fuzz
