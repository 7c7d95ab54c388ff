// ELITE: two full pictures; the second is revealed from the top as the sequence runs.
#include "parts/elite.h"

#include <cstring>

#include "base/memory.h"
#include "guio/guio.h"
#include "image/image.h"
#include "parts/gbl.h"
#include "video/view.h"

namespace {

// The part's one state.
struct EliteState {
  TImage* elite2 = nullptr;
  TImage* elite1 = nullptr;
};
EliteState g;
// Live mode puts this back as loading left it when it jumps.
const bool kKept = MEM_KeepState(&g);

TImage* LoadPicture(const char* path) { return GBL_LoadPicture(path, 32, GBL_Width, GBL_Height); }

// Copies the first count pixels of a picture into the view.
void CopyPixels(const TImage* image, int64_t count) {
  if (!image || !GBL_Bits) return;
  if (count > GBL_Size) count = GBL_Size;
  if (count > 0) std::memcpy(GBL_Bits, image->Bits, (size_t)count * 4);
}

}  // namespace

bool ELITE_Init() {
  g.elite2 = LoadPicture("data\\elite2.gif");
  if (!g.elite2) return false;
  g.elite1 = LoadPicture("data\\elite1.gif");
  return g.elite1 != nullptr;
}

void ELITE_Free() {
  if (g.elite2) IMAGE_Free(g.elite2);
  if (g.elite1) IMAGE_Free(g.elite1);
  g.elite2 = g.elite1 = nullptr;
}

void ELITE_Register() {
  GUIO_AddPublicFunction(ELITE_Scene1, "ELITE_Scene1");
  GUIO_AddPublicFunction(ELITE_Scene2, "ELITE_Scene2");
  GUIO_AddPublicFunction(ELITE_Scene3, "ELITE_Scene3");
}

void ELITE_Scene1(float) { CopyPixels(g.elite2, GBL_Size); }

void ELITE_Scene2(float t) {
  // 240 rows are revealed over the sequence; the rest of the view keeps what it held.
  const float n = 240 * t * GBL_Width;
  if (n > 0) CopyPixels(g.elite1, n < (float)GBL_Size ? (int64_t)n : GBL_Size);
}

void ELITE_Scene3(float) { CopyPixels(g.elite1, GBL_Size); }

// --- the part as the driver lists it -------------------------------------------------------

namespace {
const char kElite[] = "data\\elite1.gif, data\\elite2.gif";
// The records of the public functions the part registers (tgf names --long, tgf check).
const GUIO_Info kRecords[] = {
    {"ELITE_Scene1", GUIO_SEQUENCE, "ELITE", "the second elite picture", kElite, ""},
    {"ELITE_Scene2", GUIO_SEQUENCE, "ELITE", "the first elite picture revealed from the top", kElite, ""},
    {"ELITE_Scene3", GUIO_SEQUENCE, "ELITE", "the first elite picture", kElite, ""},
};
}  // namespace

const PARTS_Part ELITE_Part = {"ELITE", ELITE_Init, ELITE_Register, ELITE_Free, kRecords, sizeof kRecords / sizeof kRecords[0]};
