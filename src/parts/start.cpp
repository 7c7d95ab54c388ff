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

// --- the part as the driver lists it -------------------------------------------------------

namespace {
// The records of the public functions the part registers (tgf names --long, tgf check).
const GUIO_Info kRecords[] = {
    {"START_Scene1", GUIO_SEQUENCE, "START", "clears the view to black (also used as an action)", GUIO_NO_DATA, ""},
};
}  // namespace

const PARTS_Part START_Part = {"START", START_Init, START_Register, START_Free, kRecords, sizeof kRecords / sizeof kRecords[0]};
