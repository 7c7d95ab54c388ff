// ESTEL: the sprite knot in grey and in colour, the flickering noise light and the closing logo.
#include "parts/estel.h"

#include <cstdlib>
#include <cstring>

#include "base/memory.h"
#include "base/rand.h"
#include "gfx2d/cloud.h"
#include "gfx2d/gfx.h"
#include "guio/guio.h"
#include "image/image.h"
#include "parts/gbl.h"
#include "video/view.h"

namespace {

// The part's one state.
struct EstelState {
  CLOUD_Cloud grey;             // 300 points, 8-bit sprite
  CLOUD_Cloud colour;           // 300 points, 32-bit sprite
  uint8_t* buffer = nullptr;    // one byte per view pixel
  TImage* shadow = nullptr;     // the logo's dark layer
  TImage* light = nullptr;      // the logo's light layer
};
EstelState g;
// Live mode puts this back as loading left it when it jumps.
const bool kKept = MEM_KeepState(&g);

}  // namespace

bool ESTEL_Init() {
  CLOUD_Init(&g.grey);
  CLOUD_SetCount(&g.grey, 300);
  if (!CLOUD_LoadSprite8(&g.grey, "data\\part.gif")) return false;
  CLOUD_Init(&g.colour);
  CLOUD_SetCount(&g.colour, 300);
  if (!CLOUD_LoadSprite32(&g.colour, "data\\flar2.tga")) return false;
  g.buffer = (uint8_t*)GetMem((uint32_t)GBL_Size);
  if (!g.buffer) return false;
  g.shadow = GBL_LoadPicture("data\\tesfin1.gif", 8, GBL_Width, GBL_Height);
  if (!g.shadow) return false;
  g.light = GBL_LoadPicture("data\\tesfin.gif", 8, GBL_Width, GBL_Height);
  return g.light != nullptr;
}

void ESTEL_Free() {
  FreeMem(g.buffer);
  g.buffer = nullptr;
  if (g.shadow) IMAGE_Free(g.shadow);
  if (g.light) IMAGE_Free(g.light);
  g.shadow = g.light = nullptr;
}

void ESTEL_Register() {
  GUIO_AddPublicFunction(ESTEL_Scene, "ESTEL_Scene");
  GUIO_AddPublicFunction(ESTEL_Scene1, "ESTEL_Scene1");
  GUIO_AddPublicFunction(ESTEL_Scene2, "ESTEL_Scene2");
  GUIO_AddPublicFunction(ESTEL_SceneRGB, "ESTEL_SceneRGB");
  GUIO_AddPublicFunction(ESTEL_Scene1RGB, "ESTEL_Scene1RGB");
  GUIO_AddPublicFunction(ESTEL_Logo, "ESTEL_Logo");
}

void ESTEL_Scene(float t) {
  if (!g.buffer || !GBL_Bits) return;
  std::memset(g.buffer, 0, (size_t)GBL_Size);
  CLOUD_MakeKnot(&g.grey, t / 100);
  CLOUD_Draw8(&g.grey, g.buffer);
  GFX_GrayTo32(GBL_Bits, g.buffer, GBL_Size);
}

// Flickering noise light over whatever the view holds.
void ESTEL_Scene1(float) {
  if (!g.buffer || !GBL_Bits || !GBL_Noise()) return;
  const int n = RAND_Next();
  GFX_Blit8(g.buffer, GBL_Noise(), n % 35, 0);
  GFX_LightenMask(GBL_Bits, GBL_Bits, g.buffer, GBL_Size);
}

void ESTEL_Scene2(float t) { ESTEL_Scene1(t); }

void ESTEL_SceneRGB(float t) {
  if (!GBL_Bits) return;
  std::memset(GBL_Bits, 0, (size_t)GBL_Size * 4);
  ESTEL_Scene1RGB(t);
}

void ESTEL_Scene1RGB(float t) {
  if (!GBL_Bits) return;
  CLOUD_MakeKnot(&g.colour, t / 100 + 0.5f);
  CLOUD_DrawShrink32(&g.colour, GBL_Bits, -1);
}

void ESTEL_Logo(float) {
  if (!g.shadow || !g.light || !GBL_Bits) return;
  GFX_DarkenMask(GBL_Bits, GBL_Bits, g.shadow->Bits, GBL_Size);
  GFX_LightenMask(GBL_Bits, GBL_Bits, g.light->Bits, GBL_Size);
}

// --- the part as the driver lists it -------------------------------------------------------

namespace {
const char kEstel[] = "data\\part.gif, data\\flar2.tga, data\\tesfin.gif, data\\tesfin1.gif";
// The records of the public functions the part registers (tgf names --long, tgf check).
const GUIO_Info kRecords[] = {
    {"ESTEL_Scene", GUIO_SEQUENCE, "ESTEL", "a knot of sprites in grey", kEstel, ""},
    {"ESTEL_Scene1", GUIO_SEQUENCE, "ESTEL", "flickering noise light over the view (layer)", kEstel, ""},
    {"ESTEL_Scene2", GUIO_SEQUENCE, "ESTEL", "flickering noise light, as ESTEL_Scene1 (layer)", kEstel, ""},
    {"ESTEL_SceneRGB", GUIO_SEQUENCE, "ESTEL", "the knot in colour on black", kEstel, ""},
    {"ESTEL_Scene1RGB", GUIO_SEQUENCE, "ESTEL", "the coloured knot without clearing", kEstel, ""},
    {"ESTEL_Logo", GUIO_SEQUENCE, "ESTEL", "the closing logo: shadow and light layers over the view", kEstel, ""},
};
}  // namespace

const PARTS_Part ESTEL_Part = {"ESTEL", ESTEL_Init, ESTEL_Register, ESTEL_Free, kRecords, sizeof kRecords / sizeof kRecords[0]};
