// FADE, HDIST and ADN: the transitions the script lays over the other parts.
#include "parts/transitions.h"

#include <cmath>
#include <cstring>

#include "base/memory.h"
#include "gfx2d/cloud.h"
#include "gfx2d/gfx.h"
#include "gfx2d/warp.h"
#include "guio/guio.h"
#include "image/image.h"
#include "parts/gbl.h"
#include "parts/sphere.h"
#include "platform/clock.h"
#include "video/view.h"

namespace {

struct AdnState {
  CLOUD_Cloud Helix;   // cloud A: 300 points, "DATA\PARTRA.GIF"
  CLOUD_Cloud Rings;   // cloud B: 20 points, "DATA\PARTR.GIF"
  TImage* Texture;     // "data\prova1.tga", 256 x 256 32-bit
  uint32_t* Store;     // the freeze-frame
  int32_t StorePixels; // pixels the store holds
  uint32_t StartTick;  // taken by ADN_Action1; 0 before it
};
AdnState g_adn;
// Live mode puts this back as loading left it when it jumps.
const bool kAdnKept = MEM_KeepState(&g_adn);

// The picture area: rows 20 .. 219 of the 320 x 240 view, that is GBL_Size - 12,800 pixels from
// pixel 6,400.
const int32_t kAreaStart = 6400;
const int32_t kAreaMargin = 12800;

// a = trunc(x * 255) with x clamped to [0, 1] (a level that is not a number counts as 0).
int32_t LevelOf(float x) {
  if (!(x > 0.0f)) return 0;
  if (x > 1.0f) x = 1.0f;
  return (int32_t)(x * 255.0f);
}

void DarkenArea(float x) {
  if (GBL_Bits && GBL_Size > kAreaMargin)
    FADE_Darken(GBL_Bits + kAreaStart, GBL_Size - kAreaMargin, x);
}

void WhitenArea(float x) {
  if (GBL_Bits && GBL_Size > kAreaMargin)
    FADE_Whiten(GBL_Bits + kAreaStart, GBL_Size - kAreaMargin, x);
}

void WhitenAll(float x) {
  if (GBL_Bits && GBL_Size > 0) FADE_Whiten(GBL_Bits, GBL_Size, x);
}

// A glow over rows 20 .. 220 with strength c (kept within the signed byte the glow takes).
void Glow(double c) {
  if (!GBL_Bits) return;
  if (!std::isfinite(c)) c = 0.0;
  if (c > 127.0) c = 127.0;
  if (c < -128.0) c = -128.0;
  const int32_t k = (int32_t)c;
  GFX_Glow32(GBL_Bits, 20, 220, (int8_t)k);
}

// The ADN clocks: ms since ADN_Action1's start tick, d = ms / 1,000,000 + 0.3 (slow time) and
// s = ms / 1000 (seconds).
struct AdnTimes {
  float d, s;
};
AdnTimes Times() {
  const uint32_t ms = PLATFORM_GetTicks() - g_adn.StartTick;
  return AdnTimes{(float)((double)ms / 1000000.0 + 0.3), (float)((double)ms / 1000.0)};
}

// The helix for slow time d, n points drawn (-1: all) growing with depth.
void DrawHelix(float d, int32_t n) {
  CLOUD_MakeHelix(&g_adn.Helix, d);
  CLOUD_DrawGrow32(&g_adn.Helix, GBL_Bits, n);
}

// Eight rings bobbing in a wave along the helix.
void DrawRings(const AdnTimes& t) {
  const float e = std::cos(200.0f * t.d);
  float m[9];
  CLOUD_Rotation(0.0f, -0.3f * e, 0.5f * e + 0.5f, m);
  for (int32_t k = 0; k < 8; k++) {
    CLOUD_MakeRing(&g_adn.Rings, t.d);
    const float lift = (std::sin(0.3f * k + t.s + 1.570795f) + 0.5f) * 350.0f;
    CLOUD_Transform(&g_adn.Rings, 0.0f, 0.0f, 0.0f, m, 0.0f, lift, 0.0f);
    CLOUD_DrawShrink32(&g_adn.Rings, GBL_Bits, -1);
  }
}

// The sphere-mapped background in rows 20 .. 219, smeared outward from the centre. Without the
// texture the picture area stays as it was.
void DrawBackground(float a, float b, float c) {
  if (g_adn.Texture) {
    SPHEREMAP_Grid(a, b, c);
    SPHEREMAP_Draw(GBL_Bits + 20 * 320, (const uint32_t*)g_adn.Texture->Bits);
  }
  WARP_PullAdd(GBL_Bits, 160, 120, 110);
}

// The ADN functions draw sprites and the sphere map into the fixed 320 x 240 show format.
bool ShowView() { return GBL_Bits && GBL_CheckShowView("ADN"); }

}  // namespace

void FADE_Darken(uint32_t* pixels, int32_t count, float x) {
  if (!pixels || count <= 0) return;
  const uint32_t a = (uint32_t)LevelOf(x);
  uint8_t table[256];
  for (uint32_t v = 0; v < 256; v++) table[v] = (uint8_t)((a * v) >> 8);
  for (int32_t i = 0; i < count; i++) {
    const uint32_t p = pixels[i];
    pixels[i] = (p & 0xFF000000u) | ((uint32_t)table[(p >> 16) & 255] << 16) |
                ((uint32_t)table[(p >> 8) & 255] << 8) | table[p & 255];
  }
}

void FADE_Whiten(uint32_t* pixels, int32_t count, float x) {
  if (!pixels || count <= 0) return;
  const uint32_t a = (uint32_t)LevelOf(x);
  uint8_t table[256];
  for (uint32_t v = 0; v < 256; v++) table[v] = (uint8_t)(v + ((a * (255 - v)) >> 8));
  for (int32_t i = 0; i < count; i++) {
    const uint32_t p = pixels[i];
    pixels[i] = 0xFF000000u | ((uint32_t)table[(p >> 16) & 255] << 16) |
                ((uint32_t)table[(p >> 8) & 255] << 8) | table[p & 255];
  }
}

bool ADN_Init() {
  CLOUD_Init(&g_adn.Helix);
  CLOUD_Init(&g_adn.Rings);
  if (!CLOUD_LoadSprite32(&g_adn.Helix, "DATA\\PARTRA.GIF")) return false;
  if (!CLOUD_LoadSprite32(&g_adn.Rings, "DATA\\PARTR.GIF")) return false;
  CLOUD_SetCount(&g_adn.Rings, 20);
  g_adn.Texture = GBL_LoadPicture("data\\prova1.tga", 32, 256, 256, true);
  if (!g_adn.Texture) return false;
  // Without a store ADN_IN shows black; the loading goes on.
  g_adn.Store = GBL_SizeBytes > 0 ? (uint32_t*)GetMem((uint32_t)GBL_SizeBytes) : nullptr;
  g_adn.StorePixels = g_adn.Store ? GBL_Size : 0;
  g_adn.StartTick = 0;
  WARP_KeepPull(160, 120, 2);  // ADN_Action1's streaks
  return true;
}

void ADN_Free() {
  CLOUD_Free(&g_adn.Helix);
  CLOUD_Free(&g_adn.Rings);
  FreeMem(g_adn.Store);
  g_adn.Store = nullptr;
  g_adn.StorePixels = 0;
  if (g_adn.Texture) IMAGE_Free(g_adn.Texture);
  g_adn.Texture = nullptr;
}

void ADN_Register() {
  GUIO_AddPublicFunction(HDIST_Action, "HDIST_Action");
  GUIO_AddPublicFunction(HDISTOUT_Action, "HDISTOUT_Action");
  GUIO_AddPublicFunction(HDISTIOUT_Action, "HDISTIOUT_Action");
  GUIO_AddPublicFunction(FADE_ABlanco, "FADE_ABlanco");
  GUIO_AddPublicFunction(FADE_ANegro, "FADE_ANegro");
  GUIO_AddPublicFunction(FADE_AInverso, "FADE_AInverso");
  GUIO_AddPublicFunction(FADE_DesdeBlanco, "FADE_DesdeBlanco");
  GUIO_AddPublicFunction(FADE_DesdeNegro, "FADE_DesdeNegro");
  GUIO_AddPublicFunction(FADE_DesdeInverso, "FADE_DesdeInverso");
  GUIO_AddPublicFunction(ADN_IN, "ADN_IN");
  GUIO_AddPublicFunction(ADN_2, "ADN_2");
  GUIO_AddPublicFunction(ADN_2F, "ADN_2F");
  GUIO_AddPublicFunction(ADN_OUT, "ADN_OUT");
  GUIO_AddPublicFunction(ADN_Action1, "ADN_Action1");
  GUIO_AddPublicFunction(FADE_ABlancoAll, "FADE_ABlancoAll");
  GUIO_AddPublicFunction(FADE_DesdeBlancoAll, "FADE_DesdeBlancoAll");
}

TImage* ADN_Prova1() { return g_adn.Texture; }

void HDIST_Action(float t) { Glow(std::sin(t * 3.141621) * 80.0); }
void HDISTOUT_Action(float t) { Glow(t * 80.0f); }
void HDISTIOUT_Action(float t) { Glow(t * -80.0f); }

void FADE_ABlanco(float t) { WhitenArea(1.0f - t); }
void FADE_ANegro(float t) { DarkenArea(1.0f - t); }
void FADE_AInverso(float t) { WhitenArea(1.0f - t); }
void FADE_DesdeBlanco(float t) { WhitenArea(t); }
void FADE_DesdeNegro(float t) { DarkenArea(t); }
void FADE_DesdeInverso(float t) { WhitenArea(t); }
void FADE_ABlancoAll(float t) { WhitenAll(1.0f - t); }
void FADE_DesdeBlancoAll(float t) { WhitenAll(t); }

void ADN_Action1(float) {
  if (GBL_Bits && g_adn.Store) {
    const int32_t n = GBL_Size < g_adn.StorePixels ? GBL_Size : g_adn.StorePixels;
    if (n > 0) std::memcpy(g_adn.Store, GBL_Bits, (size_t)n * 4);
  }
  WARP_MakePull(160, 120, 2);
  g_adn.StartTick = PLATFORM_GetTicks();
}

void ADN_IN(float t) {
  if (!ShowView()) return;
  float fade = 255.0f - 300.0f * t;
  const int32_t f = fade > 0.0f ? (int32_t)fade : 0;
  // The store scaled by f / 256 over a cleared view; a store that is missing or smaller than the
  // view counts as black.
  std::memset(GBL_Bits, 0, (size_t)GBL_SizeBytes);
  if (g_adn.Store && g_adn.StorePixels >= GBL_Size) GFX_CrossFade(GBL_Bits, g_adn.Store, GBL_Bits, f);
  const float grown = 60.0f * t;
  const int32_t n = grown > 0.0f ? (grown < 300.0f ? (int32_t)grown : 300) : 0;
  DrawHelix(Times().d, n);
  GFX_Letterbox(GBL_Bits);
}

void ADN_2(float) {
  if (!ShowView()) return;
  const AdnTimes times = Times();
  std::memset(GBL_Bits, 0, (size_t)GBL_SizeBytes);
  DrawHelix(times.d, -1);
  DrawRings(times);
  GFX_Letterbox(GBL_Bits);
}

void ADN_2F(float t) {
  if (!ShowView()) return;
  const AdnTimes times = Times();
  DrawBackground(t + 2.0f, 0.7854053f, 0.7854053f);
  DrawHelix(times.d, -1);
  DrawRings(times);
  GFX_Letterbox(GBL_Bits);
}

void ADN_OUT(float t) {
  if (!ShowView()) return;
  const AdnTimes times = Times();
  const float u = t + 3.0f;
  DrawBackground(u, u + 1.5708106f, u + 1.5708106f);
  DrawHelix(times.d, -1);
  GFX_Letterbox(GBL_Bits);
}

// --- the part as the driver lists it -------------------------------------------------------

namespace {
const char kFade[] = "DATA\\PARTRA.GIF, DATA\\PARTR.GIF (the helix sprites), data\\prova1.tga (the sphere map)";
// The records of the public functions the part registers (tgf names --long, tgf check).
const GUIO_Info kRecords[] = {
    {"HDIST_Action", GUIO_SEQUENCE, "FADE", "a glow over the picture area that swells and fades (layer)", GUIO_NO_DATA, ""},
    {"HDISTOUT_Action", GUIO_SEQUENCE, "FADE", "a growing glow over the picture area (layer)", GUIO_NO_DATA, ""},
    {"HDISTIOUT_Action", GUIO_SEQUENCE, "FADE", "a growing dark smear over the picture area (layer)", GUIO_NO_DATA, ""},
    {"FADE_ABlanco", GUIO_SEQUENCE, "FADE", "from white to the picture (layer)", GUIO_NO_DATA, ""},
    {"FADE_ANegro", GUIO_SEQUENCE, "FADE", "from the picture to black (layer)", GUIO_NO_DATA, ""},
    {"FADE_AInverso", GUIO_SEQUENCE, "FADE", "from white to the picture, as FADE_ABlanco (layer)", GUIO_NO_DATA, ""},
    {"FADE_DesdeBlanco", GUIO_SEQUENCE, "FADE", "from the picture to white (layer)", GUIO_NO_DATA, ""},
    {"FADE_DesdeNegro", GUIO_SEQUENCE, "FADE", "from black to the picture (layer)", GUIO_NO_DATA, ""},
    {"FADE_DesdeInverso", GUIO_SEQUENCE, "FADE", "from the picture to white, as FADE_DesdeBlanco (layer)", GUIO_NO_DATA, ""},
    {"ADN_IN", GUIO_SEQUENCE, "ADN", "the stored frame fades out while a helix of sprites grows", kFade, "ADN_Action1"},
    {"ADN_2", GUIO_SEQUENCE, "ADN", "the helix with eight rings on black", kFade, "ADN_Action1"},
    {"ADN_2F", GUIO_SEQUENCE, "ADN", "the helix and rings over the spinning sphere map", kFade, "ADN_Action1"},
    {"ADN_OUT", GUIO_SEQUENCE, "ADN", "the sphere map and helix without the rings", kFade, "ADN_Action1"},
    {"ADN_Action1", GUIO_ACTION, "ADN", "stores the current frame, builds the pull table, starts the helix clock", kFade, ""},
    {"FADE_ABlancoAll", GUIO_SEQUENCE, "FADE", "from white to the picture over the whole view (layer)", GUIO_NO_DATA, ""},
    {"FADE_DesdeBlancoAll", GUIO_SEQUENCE, "FADE", "from the picture to white over the whole view (layer)", GUIO_NO_DATA, ""},
};
}  // namespace

const PARTS_Part ADN_Part = {"ADN", ADN_Init, ADN_Register, ADN_Free, kRecords, sizeof kRecords / sizeof kRecords[0]};
