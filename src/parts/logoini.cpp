// LOGOINI: logo out of rippling water, a sweeping light with rays, a white silhouette.
#include "parts/logoini.h"

#include <cmath>
#include <cstring>

#include "base/memory.h"
#include "gfx2d/gfx.h"
#include "guio/guio.h"
#include "image/image.h"
#include "parts/gbl.h"
#include "parts/water.h"
#include "video/view.h"

namespace {

const float kPi = 3.141621f;

struct LogoState {
  TImage* mask;   // the logo at 8 bits: silhouette mask
  TImage* logoA;  // 32 bits, lit by the rays
  TImage* logoB;  // 32 bits, refracted; cleared by LOGOINI_OUT
  uint8_t* height;
  uint32_t* work;
  TImage* flares[3];
  float grow;
} g_logo;
// Live mode puts this back as loading left it when it jumps.
const bool kLogoKept = MEM_KeepState(&g_logo);

bool Ready() {
  return g_logo.mask && g_logo.logoA && g_logo.logoB && g_logo.height && g_logo.work &&
         g_logo.flares[0] && g_logo.flares[1] && g_logo.flares[2];
}

// A float position to the integer centre the sprite wants; positions far off the view are
// kept far off without overflowing.
int32_t ToInt(float v) {
  if (!(v > -1e6f)) return -1000000;
  if (v > 1e6f) return 1000000;
  return (int32_t)v;
}

}  // namespace

void LOGOINI_DrawFlares(uint32_t* dst, float u, float bx, float by, int32_t size) {
  if (!dst || !Ready()) return;
  const float e2 = u * 0.33333334f * 2.0f * kPi;
  const float e3 = u * 0.6666667f * 2.0f * kPi;
  const float x[3] = {std::sin(u * kPi) * 80.0f + bx, std::sin(e2) * 80.0f + bx,
                      std::sin(e3) * 80.0f + bx};
  const float y[3] = {std::cos(2.0f * u * kPi) * 40.0f + by, std::cos(e2) * 40.0f + by,
                      std::cos(e3) * 40.0f + by};
  for (int i = 0; i < 3; i++)
    GFX_SpriteAdd32(dst, (const uint32_t*)g_logo.flares[i]->Bits, ToInt(x[i]), ToInt(y[i]), size);
}

bool LOGOINI_Init() {
  if (!GBL_CheckShowView("LOGOINI")) return false;
  // The logo's pixel buffers serve as whole-view buffers.
  g_logo.mask = GBL_LoadPicture("data\\tes_logo.gif", 8, GBL_Width, GBL_Height, true);
  if (!g_logo.mask) return false;
  g_logo.logoA = GBL_LoadPicture("data\\tes_logo.gif", 32, GBL_Width, GBL_Height, true);
  if (!g_logo.logoA) return false;
  g_logo.logoB = GBL_LoadPicture("data\\tes_logo.gif", 32, GBL_Width, GBL_Height, true);
  if (!g_logo.logoB) return false;
  g_logo.height = (uint8_t*)GetMem((uint32_t)GBL_Size);
  if (!g_logo.height) return false;
  g_logo.work = (uint32_t*)GetMem((uint32_t)GBL_SizeBytes);
  if (!g_logo.work) return false;
  const char* names[3] = {"data\\flares1.tga", "data\\flares2.tga", "data\\flares3.tga"};
  for (int i = 0; i < 3; i++) {
    g_logo.flares[i] = GBL_LoadPicture(names[i], 32, 64, 64, true);
    if (!g_logo.flares[i]) return false;
  }
  g_logo.grow = 0.0f;
  return true;
}

void LOGOINI_Register() {
  GUIO_AddPublicFunction(LOGOINI_IN, "LOGOINI_IN");
  GUIO_AddPublicFunction(LOGOINI_LUZ, "LOGOINI_LUZ");
  GUIO_AddPublicFunction(LOGOINI_OUT, "LOGOINI_OUT");
  GUIO_AddPublicFunction(LOGOINI_Action1, "LOGOINI_Action1");
  GUIO_AddPublicFunction(LOGOINI_Action2, "LOGOINI_Action2");
  GUIO_AddPublicFunction(LOGOINI_SpritesGrow, "LOGOINI_SpritesGrow");
}

void LOGOINI_Free() {
  IMAGE_Free(g_logo.mask);
  IMAGE_Free(g_logo.logoA);
  IMAGE_Free(g_logo.logoB);
  FreeMem(g_logo.height);
  FreeMem(g_logo.work);
  for (TImage* f : g_logo.flares) IMAGE_Free(f);
  g_logo = LogoState{};
}

void LOGOINI_Action1(float) { WATER_MakeMirror(20, 220); }

void LOGOINI_Action2(float) {}

void LOGOINI_SpritesGrow(float t) { g_logo.grow = std::sin(t * kPi) * 64.0f; }

void LOGOINI_IN(float t) {
  if (!Ready()) return;
  // The ripples die down as t reaches 1 and the logo settles.
  float amplitude = 92.0f - 92.0f * t;
  if (amplitude < 0.0f) amplitude = 0.0f;
  WATER_MakeSine(amplitude);
  WATER_Rings(g_logo.height, GBL_Width / 2, 1700, (int32_t)(400.0f * t));
  WATER_Refract(g_logo.work, g_logo.height, (const uint32_t*)g_logo.logoB->Bits);
  GFX_Average(GBL_Bits, g_logo.work);
  LOGOINI_DrawFlares(GBL_Bits, t, 200.0f, 140.0f, (int32_t)(32.0f * t));
  GFX_Letterbox(GBL_Bits);
}

void LOGOINI_LUZ(float t) {
  if (!Ready()) return;
  GFX_Average(g_logo.work, g_logo.logoA->Bits);
  LOGOINI_DrawFlares(g_logo.work, t + 1.0f, 200.0f, 140.0f, ToInt(g_logo.grow + 32.0f));
  // The rays' light swells to its peak as the sweep crosses the middle; the peak stays below
  // white so the logo never vanishes into it.
  const float swell = std::sin(t * kPi);
  GFX_RaySeed = (uint8_t)(int32_t)(swell * swell * 120.0f);
  // The light sweeps from left to right along row 120.
  GFX_Rays(ToInt(320.0f * t), 120, GBL_Bits, g_logo.work);
  GFX_Letterbox(GBL_Bits);
}

void LOGOINI_OUT(float t) {
  if (!Ready()) return;
  std::memcpy(g_logo.height, g_logo.mask->Bits, (size_t)GBL_Size);
  std::memset(g_logo.logoB->Bits, 0, (size_t)GBL_SizeBytes);
  GFX_LightenMask(GBL_Bits, (const uint32_t*)g_logo.logoB->Bits, g_logo.height, GBL_Size);
  LOGOINI_DrawFlares(GBL_Bits, t + 2.0f, (t + 1.0f) * 200.0f, (t + 1.0f) * 140.0f,
                     ToInt(64.0f * t + 32.0f + g_logo.grow));
}

// --- the part as the driver lists it -------------------------------------------------------

namespace {
const char kLogo[] = "data\\tes_logo.gif, data\\flares1.tga, data\\flares2.tga, data\\flares3.tga";
// The records of the public functions the part registers (tgf names --long, tgf check).
const GUIO_Info kRecords[] = {
    {"LOGOINI_IN", GUIO_SEQUENCE, "LOGOINI", "the logo rising through water rings", kLogo, "LOGOINI_Action1"},
    {"LOGOINI_LUZ", GUIO_SEQUENCE, "LOGOINI", "light rays and flares sweeping over the logo", kLogo, ""},
    {"LOGOINI_OUT", GUIO_SEQUENCE, "LOGOINI", "the logo's silhouette in grey levels on black", kLogo, ""},
    {"LOGOINI_Action1", GUIO_ACTION, "LOGOINI", "builds the water mirror of rows 20..220", kLogo, ""},
    {"LOGOINI_Action2", GUIO_ACTION, "LOGOINI", "nothing (a marker)", GUIO_NO_DATA, ""},
    {"LOGOINI_SpritesGrow", GUIO_SEQUENCE, "LOGOINI", "grows and shrinks the flare sprites of LOGOINI_LUZ (layer)", kLogo, ""},
};
}  // namespace

const PARTS_Part LOGOINI_Part = {"LOGOINI", LOGOINI_Init, LOGOINI_Register, LOGOINI_Free, kRecords, sizeof kRecords / sizeof kRecords[0]};
