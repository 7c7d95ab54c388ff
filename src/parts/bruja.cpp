// BRUJA: the witch picture, zoomed into through a pull streak, framed by two sprite helices.
#include "parts/bruja.h"

#include <cmath>
#include <cstring>

#include "base/memory.h"
#include "gfx2d/cloud.h"
#include "gfx2d/gfx.h"
#include "gfx2d/warp.h"
#include "guio/guio.h"
#include "image/image.h"
#include "parts/gbl.h"
#include "video/view.h"

namespace {

const float kPi = 3.141621f;

// The part's one state.
struct BrujaState {
  CLOUD_Cloud p;             // loaded with its sprite, not drawn here
  CLOUD_Cloud q;             // the helices, 60 points
  TImage* picture = nullptr;  // "data\bruja.tga", rows top first; none when it could not be had
  TImage* text = nullptr;     // "data\txt1.gif", loaded only
};
BrujaState g;
// Live mode puts this back as loading left it when it jumps.
const bool kKept = MEM_KeepState(&g);

// Copies the picture over the whole view, or clears the view when there is no picture.
void CopyPicture() {
  if (g.picture)
    std::memcpy(GBL_Bits, g.picture->Bits, (size_t)GBL_Size * 4);
  else
    std::memset(GBL_Bits, 0, (size_t)GBL_Size * 4);
}

// One strand pair of the helix cloud, moved by the offset and drawn growing with depth.
void Helix(float phase, float offsetX, float offsetZ) {
  static const float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  CLOUD_MakeHelixFlat(&g.q, phase);
  CLOUD_Transform(&g.q, 0, 0, 0, kIdentity, offsetX, 0, offsetZ);
  CLOUD_DrawGrow32(&g.q, GBL_Bits, -1);
}

}  // namespace

bool BRUJA_Init() {
  CLOUD_Init(&g.p);
  CLOUD_Init(&g.q);
  CLOUD_LoadSprite32(&g.p, "DATA\\PARTRA.GIF");
  CLOUD_LoadSprite32(&g.q, "DATA\\PARTR.GIF");
  CLOUD_SetCount(&g.q, 60);
  // The picture is copied as whole views; a smaller one is left out.
  g.picture = GBL_LoadPicture("data\\bruja.tga", 32, GBL_Width, GBL_Height);
  if (g.picture) IMAGE_FlipV(g.picture);
  g.text = IMAGE_Load("data\\txt1.gif", 32);
  return true;
}

void BRUJA_Free() {
  if (g.picture) IMAGE_Free(g.picture);
  g.picture = nullptr;
}

void BRUJA_Register() {
  GUIO_AddPublicFunction(BRUJA_IN, "BRUJA_IN");
  GUIO_AddPublicFunction(BRUJA_PS, "BRUJA_PS");
  GUIO_AddPublicFunction(BRUJA_Action1, "BRUJA_Action1");
  GUIO_AddPublicFunction(BRUJA_Layer1, "BRUJA_Layer1");
  GUIO_AddPublicFunction(BRUJA_Layer2, "BRUJA_Layer2");
}

void BRUJA_IN(float t) {
  if (!GBL_Bits) return;
  CopyPicture();
  // The streak reaches 100 pixels at the start and vanishes as t reaches 1.
  WARP_MakePull(160, 100, 100 - 100 * t);
  WARP_PullAverage(GBL_Bits, 160, 100, 0);
  GFX_Letterbox(GBL_Bits);
}

void BRUJA_PS(float t) {
  if (!GBL_Bits) return;
  CopyPicture();
  const float s = std::fmin(1.0f, 1.3f * t);
  Helix(0.01f - 0.01f * t, -150, 8 * s);  // near at first, moving back
  Helix(0.01f * t, 135, 8 * (1 - s));     // back at first, coming forward
  GFX_Letterbox(GBL_Bits);
  // A dark smear that fades during the first third (single precision, so that it ends exactly
  // at t = 0.3175).
  const int32_t f = (int32_t)(-400.0f * t);
  if (f > -127) GFX_Glow32(GBL_Bits, 20, 220, (int8_t)f);
}

void BRUJA_Action1(float) {
  if (GBL_Bits) std::memset(GBL_Bits, 0, (size_t)GBL_Size * 4);
}

void BRUJA_Layer1(float t) {
  if (!GBL_Bits) return;
  const float v = std::sin(t * kPi) * 127;
  GFX_Glow32(GBL_Bits, 20, 220, (int8_t)(int32_t)(127 - v));
}

void BRUJA_Layer2(float t) {
  if (!GBL_Bits) return;
  const float v = std::sin(t * kPi) * 127;
  GFX_Glow32(GBL_Bits, 20, 220, (int8_t)(int32_t)v);
}

// --- the part as the driver lists it -------------------------------------------------------

namespace {
const char kBruja[] = "data\\bruja.tga, data\\txt1.gif, DATA\\PARTRA.GIF, DATA\\PARTR.GIF (the helix sprites)";
// The records of the public functions the part registers (tgf names --long, tgf check).
const GUIO_Info kRecords[] = {
    {"BRUJA_IN", GUIO_SEQUENCE, "BRUJA", "the witch picture coming out of a streak blur", kBruja, ""},
    {"BRUJA_PS", GUIO_SEQUENCE, "BRUJA", "the witch with two helices of sprites", kBruja, ""},
    {"BRUJA_Action1", GUIO_ACTION, "BRUJA", "clears the whole view to black", GUIO_NO_DATA, ""},
    {"BRUJA_Layer1", GUIO_SEQUENCE, "BRUJA", "a glow that fades in and out (layer)", GUIO_NO_DATA, ""},
    {"BRUJA_Layer2", GUIO_SEQUENCE, "BRUJA", "the opposite glow (layer)", GUIO_NO_DATA, ""},
};
}  // namespace

const PARTS_Part BRUJA_Part = {"BRUJA", BRUJA_Init, BRUJA_Register, BRUJA_Free, kRecords, sizeof kRecords / sizeof kRecords[0]};
