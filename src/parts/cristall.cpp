// Cristall: frosted-glass displacement of each new clip frame.
#include "parts/cristall.h"

#include "base/memory.h"

#include "guio/guio.h"
#include "image/image.h"
#include "parts/gbl.h"
#include "parts/videos.h"
#include "video/view.h"

namespace {

const int32_t kPixels = 63680;  // the first 199 rows of the view

// The part's one state.
struct CristallState {
  TImage* displacement = nullptr;
};
CristallState g;
// Live mode puts this back as loading left it when it jumps.
const bool kKept = MEM_KeepState(&g);

}  // namespace

bool CRISTALL_Init() {
  g.displacement = GBL_LoadPicture("data\\roto1.gif", 8, GBL_Width, GBL_Height);
  return g.displacement != nullptr;
}

void CRISTALL_Free() {
  if (g.displacement) IMAGE_Free(g.displacement);
  g.displacement = nullptr;
}

void CRISTALL_Register() { GUIO_AddPublicFunction(Cristall_Scene1, "Cristall_Scene1"); }

void Cristall_Scene1(float) {
  if (!VIDEOS_NewFrame || !g.displacement || !GBL_Bits) return;
  const uint8_t* d = g.displacement->Bits;
  uint32_t* view = GBL_Bits;
  int64_t n = kPixels;
  if (n > GBL_Size) n = GBL_Size;
  if (n > (int64_t)g.displacement->Width * g.displacement->Height)
    n = (int64_t)g.displacement->Width * g.displacement->Height;
  for (int32_t k = 0; k < n; k++) {
    const int32_t from = k + 6 * d[k];
    if (from < GBL_Size) view[k] = view[from];
  }
}

// --- the part as the driver lists it -------------------------------------------------------

namespace {
// The records of the public functions the part registers (tgf names --long, tgf check).
const GUIO_Info kRecords[] = {
    {"Cristall_Scene1", GUIO_SEQUENCE, "Cristall", "frosted glass over each new clip frame (layer over a VIDEOS sequence)", "data\\roto1.gif", ""},
};
}  // namespace

const PARTS_Part CRISTALL_Part = {"Cristall", CRISTALL_Init, CRISTALL_Register, CRISTALL_Free, kRecords, sizeof kRecords / sizeof kRecords[0]};
