// START: the first frame of the show is black.
#include "parts/start.h"

#include <cstring>

#include "guio/guio.h"
#include "video/view.h"

bool START_Init() { return true; }

void START_Register() { GUIO_AddPublicFunction(START_Scene1, "START_Scene1"); }

void START_Free() {}

void START_Scene1(float) {
  if (GBL_Bits && GBL_Size > 0) std::memset(GBL_Bits, 0, (size_t)GBL_Size * 4);
}
