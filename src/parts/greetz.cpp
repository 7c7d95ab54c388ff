// GREETZ: the greetings over the turning sphere map.
#include "parts/greetz.h"

#include "base/memory.h"
#include "base/rand.h"

#include <cstdint>
#include <cstdlib>

#include "gfx2d/font.h"
#include "gfx2d/gfx.h"
#include "gfx2d/warp.h"
#include "guio/guio.h"
#include "image/image.h"
#include "parts/gbl.h"
#include "parts/sphere.h"
#include "platform/clock.h"
#include "video/view.h"

namespace {

// Twelve groups of our own making; two windows overlap at any time.
const GREETZ_Entry kEntries[GREETZ_EntryCount] = {
    {20, 40, 1, 3, "Kvarzite"},     {120, 90, 2, 4, "Moonsmith"},  {20, 140, 3, 5, "Halcyx"},
    {120, 40, 4, 6, "Drosselbit"},  {20, 90, 5, 7, "Pyx"},         {120, 140, 6, 8, "Pixelfjord"},
    {20, 40, 7, 9, "Zephyrine"},    {120, 90, 8, 10, "Glimmerax"}, {20, 140, 9, 11, "Tessellon"},
    {120, 40, 10, 12, "Lumenquarry"}, {20, 90, 11, 13, "Vortigo"}, {120, 140, 12, 14, "Cinderloop"},
};

struct GreetzState {
  TImage* Texture;    // "data\wrd1.gif", 256 x 256 32-bit
  TImage* Plane;      // "data\new.gif": the 320 x 240 text plane
  bool Started;       // the start time is set on the first GREETZ_Play call
  uint32_t StartTick;
};
GreetzState g_greetz;
// Live mode puts this back as loading left it when it jumps.
const bool kGreetzKept = MEM_KeepState(&g_greetz);

// One greeting with fresh jitter: the vertical offset is drawn first, then the horizontal one.
void DrawEntry(const GREETZ_Entry& e, const FONT_Font* font, uint8_t* plane) {
  const int32_t dy = RAND_Next() % 5;
  const int32_t dx = RAND_Next() % 2;
  if (font) FONT_DrawText(e.X + dx, e.Y + dy, e.Text, font, plane, 16, true);
}

}  // namespace

bool GREETZ_Init() {
  g_greetz.Texture = GBL_LoadPicture("data\\wrd1.gif", 32, 256, 256, true);
  if (!g_greetz.Texture) return false;
  g_greetz.Plane = GBL_LoadPicture("data\\new.gif", 8, 320, 240, true);
  if (!g_greetz.Plane) return false;
  g_greetz.Started = false;
  g_greetz.StartTick = 0;
  WARP_KeepPush(160, 120, 1.5f);  // GREETZ_Action1's streaks
  return true;
}

void GREETZ_Free() {
  if (g_greetz.Texture) IMAGE_Free(g_greetz.Texture);
  g_greetz.Texture = nullptr;
  if (g_greetz.Plane) IMAGE_Free(g_greetz.Plane);
  g_greetz.Plane = nullptr;
}

void GREETZ_Register() {
  GUIO_AddPublicFunction(GREETZ_Play, "GREETZ_Play");
  GUIO_AddPublicFunction(GREETZ_Action1, "GREETZ_Action1");
}

void GREETZ_Play(float t) {
  if (!g_greetz.Started) {
    g_greetz.StartTick = PLATFORM_GetTicks();
    g_greetz.Started = true;
  }
  const float d = (float)(uint32_t)(PLATFORM_GetTicks() - g_greetz.StartTick);
  if (!GBL_Bits || !GBL_CheckShowView("GREETZ")) return;

  if (g_greetz.Texture) {
    SPHEREMAP_Grid(d / 5000.0f, d / 3500.0f + 1.5708106f, d / 2000.0f);
    SPHEREMAP_Draw(GBL_Bits + 20 * 320, (const uint32_t*)g_greetz.Texture->Bits);
  }
  WARP_PushAdd(GBL_Bits, 160, 120, 10);

  uint8_t* plane = g_greetz.Plane ? g_greetz.Plane->Bits : nullptr;
  const TImage* noise = GBL_Noise();
  const int32_t grain = RAND_Next() % 35;
  if (plane && noise) GFX_Blit8(plane, noise, grain, 0);
  const FONT_Font* font = GBL_Font();
  const float u = 14.0f * t, v = 14.5f * t;
  for (const GREETZ_Entry& e : kEntries) {
    if (!plane) break;
    if (e.Start <= u && u <= e.End) DrawEntry(e, font, plane);
    if (e.Start <= v && v <= e.End) DrawEntry(e, font, plane);
  }
  if (plane) {
    // The shadow: the plane read one row and one pixel on, over 70,400 pixels.
    GFX_DarkenMask(GBL_Bits, GBL_Bits, plane + 321, 70400);
    GFX_LightenMask(GBL_Bits, GBL_Bits, plane, GBL_Size);
  }
  GFX_Letterbox(GBL_Bits);
}

void GREETZ_Action1(float) { WARP_MakePush(160, 120, 1.5f); }

const GREETZ_Entry* GREETZ_Entries() { return kEntries; }
const uint8_t* GREETZ_TextPlane() { return g_greetz.Plane ? g_greetz.Plane->Bits : nullptr; }

// --- the part as the driver lists it -------------------------------------------------------

namespace {
const char kGreetz[] = "data\\wrd1.gif, data\\new.gif; GBL's font";
// The records of the public functions the part registers (tgf names --long, tgf check).
const GUIO_Info kRecords[] = {
    {"GREETZ_Play", GUIO_SEQUENCE, "GREETZ", "the greetings drawn with the font over the texture", kGreetz, "GREETZ_Action1"},
    {"GREETZ_Action1", GUIO_ACTION, "GREETZ", "fills the push warp table the greetings' streaks use", kGreetz, ""},
};
}  // namespace

const PARTS_Part GREETZ_Part = {"GREETZ", GREETZ_Init, GREETZ_Register, GREETZ_Free, kRecords, sizeof kRecords / sizeof kRecords[0]};
