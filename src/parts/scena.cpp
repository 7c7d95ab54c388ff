// SCENA: plasma, logo scroll with captions, upward scroll under ripples, zooming feedback.
#include "parts/scena.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/memory.h"
#include "base/rand.h"
#include "gfx2d/font.h"
#include "gfx2d/gfx.h"
#include "gfx2d/warp.h"
#include "guio/guio.h"
#include "image/image.h"
#include "parts/gbl.h"
#include "parts/water.h"
#include "platform/clock.h"
#include "video/view.h"

namespace {

// One timed line of text. The window is stored in half-counts of the scroll counter, so the first
// entry, 1000 to 3000, shows for counters 2001 to 5999.
struct Caption {
  const char* text;
  int32_t x;
  int32_t start, end;  // shown while start * 2 < counter < end * 2
};

// Neighbouring windows share a bound and both ends are exclusive, so at counter 6000 neither "no
// water" nor "no wind" is drawn. The last window, counters 22001 to 27999, spans the change from
// SCENA_SCROLLLEFT to SCENA_SCROLLUP at 24000.
const Caption kCaptions[] = {
    {"no water", 90, 1000, 3000},      {"no wind", 70, 3000, 5000},
    {"no sand", 100, 5000, 7000},      {"no fire", 90, 7000, 9000},
    {"just...", 70, 9000, 11000},      {"some sunshine", 30, 11000, 14000},
};

const int32_t kCaptionRow = 185;
const int32_t kCaptionAdvance = 16;
const int32_t kLogoRow = 5;

struct ScenaState {
  uint32_t* picture;  // the scene picture, letterboxed
  uint32_t* temp;     // the plasma before it is faded over the view
  uint8_t* height;    // blob heights, logo glow and captions, ripples
  TImage* logo;       // "data\logscrll.gif", 8 bits
  TImage* spray;      // "data\spray2.tga", 32 bits
  bool plasmaTimerStarted;
  uint32_t plasmaTimer;  // tick of the last blob step of SCENA_PLASMAIN
} g_scena;
// Live mode puts this back as loading left it when it jumps.
const bool kScenaKept = MEM_KeepState(&g_scena);

// Guards the scene functions that use the buffers; a single missing buffer or picture makes them
// draw nothing.
bool Ready() { return g_scena.picture && g_scena.temp && g_scena.height && g_scena.logo && g_scena.spray; }

void ClearHeight() { std::memset(g_scena.height, 0, (size_t)GBL_Size); }

// The glows of the scrolling logo. A glow spreads a bright value sideways, losing its strength
// per pixel: a weak glow smears the letters into one bright band. The blue copy's halo breathes
// between 12 and 27 once every 1,800 counts (about a second), never weak enough to fill the
// band, so the band neither flashes nor hides the letters; the white copy keeps a tight edge.
int8_t LogoHalo(int32_t counter) {
  const int32_t phase = (counter / 60) % 30;
  return (int8_t)(12 + (phase < 15 ? 15 - phase : phase - 15));
}
const int8_t kLogoEdge = 24;

}  // namespace

const char* SCENA_Caption(int32_t i, int32_t* x) {
  if (i < 0 || i >= (int32_t)(sizeof kCaptions / sizeof kCaptions[0])) return nullptr;
  if (x) *x = kCaptions[i].x;
  return kCaptions[i].text;
}

void SCENA_DrawCaptions(uint8_t* plane, int32_t counter) {
  const FONT_Font* font = GBL_Font();
  if (!plane || !font) return;
  for (const Caption& c : kCaptions)
    if (counter > 2 * c.start && counter < 2 * c.end)
      FONT_DrawText(c.x, kCaptionRow, c.text, font, plane, kCaptionAdvance, true);
}

bool SCENA_Init() {
  if (!GBL_CheckShowView("SCENA")) return false;
  g_scena.picture = (uint32_t*)GetMem((uint32_t)GBL_SizeBytes);
  if (!g_scena.picture) return false;
  g_scena.temp = (uint32_t*)GetMem((uint32_t)GBL_SizeBytes);
  if (!g_scena.temp) return false;
  g_scena.height = (uint8_t*)GetMem((uint32_t)GBL_Size);
  if (!g_scena.height) return false;
  g_scena.logo = GBL_LoadPicture("data\\logscrll.gif", 8, 1, 1);
  if (!g_scena.logo) return false;
  g_scena.spray = GBL_LoadPicture("data\\spray2.tga", 32, 1, 1);
  if (!g_scena.spray) return false;
  GFX_Blit32(g_scena.picture, g_scena.spray, 0, 20, 180);
  GFX_Letterbox(g_scena.picture);
  // The plasma's samplers mirror at the picture's side edges: the edge columns keep the
  // picture (the letterbox blacked them), or every mirrored sample draws a black seam.
  for (int32_t y = 20; y < 220 && y < GBL_Height; y++) {
    uint32_t* row = g_scena.picture + (size_t)y * GBL_Width;
    row[0] = row[1];
    row[GBL_Width - 1] = row[GBL_Width - 2];
  }
  for (int i = 0; i < 400; i++) WATER_MoveBlobs();
  g_scena.plasmaTimerStarted = false;
  WARP_KeepWave(160.0f, 120.0f, 80.0f, 0.0f);  // SCENA_ActionInit's lens
  return true;
}

void SCENA_Register() {
  GUIO_AddPublicFunction(SCENA_PLASMAIN, "SCENA_PLASMAIN");
  GUIO_AddPublicFunction(SCENA_PLASMAINSTOP, "SCENA_PLASMAINSTOP");
  GUIO_AddPublicFunction(SCENA_SCROLLLEFT, "SCENA_SCROLLLEFT");
  GUIO_AddPublicFunction(SCENA_SCROLLUP, "SCENA_SCROLLUP");
  GUIO_AddPublicFunction(SCENA_SCROLLOUT, "SCENA_SCROLLOUT");
  GUIO_AddPublicFunction(SCENA_ActionInit, "SCENA_ActionInit");
}

void SCENA_Free() {
  FreeMem(g_scena.picture);
  FreeMem(g_scena.temp);
  FreeMem(g_scena.height);
  IMAGE_Free(g_scena.logo);
  IMAGE_Free(g_scena.spray);
  // Clearing the pointers makes Ready() fail, and the plasma timer starts afresh too.
  g_scena = ScenaState{};
}

void SCENA_PLASMAIN(float t) {
  if (!Ready()) return;
  WATER_MakeSine(240.0f - 240.0f * t);
  WATER_MakeBlob();
  // The blobs drift in 16 ms steps whatever the frame rate.
  const uint32_t now = PLATFORM_GetTicks();
  if (!g_scena.plasmaTimerStarted) {
    g_scena.plasmaTimerStarted = true;
    g_scena.plasmaTimer = now;
  } else if (now - g_scena.plasmaTimer > 16) {
    // Restarting from now drops any time beyond the step, so one call moves the blobs at most
    // once. The unsigned difference stays right when the tick counter wraps.
    g_scena.plasmaTimer = now;
    WATER_MoveBlobs();
  }
  WATER_DrawBlobs(g_scena.height);
  // b runs from 255 at t = 0 through 127 at t = 0.5 to 0 at t = 1. It turns negative only a little
  // past t = 1, and then the plasma goes straight to the view.
  const int32_t b = (int32_t)(255.0f - 255.0f * t);
  if (b < 0) {
    WATER_Displace(GBL_Bits, g_scena.height, g_scena.picture);
  } else {
    // The view below dissolves into the plasma as b falls.
    WATER_Displace(g_scena.temp, g_scena.height, g_scena.picture);
    GFX_CrossFade(GBL_Bits, GBL_Bits, g_scena.temp, b);
  }
  GFX_Letterbox(GBL_Bits);
}

// Displaces with whatever the height plane still holds, so the blobs stand still. The other scenes
// reuse that plane, so this belongs directly after SCENA_PLASMAIN.
void SCENA_PLASMAINSTOP(float) {
  if (!Ready()) return;
  WATER_Displace(GBL_Bits, g_scena.height, g_scena.picture);
  GFX_Letterbox(GBL_Bits);
}

void SCENA_SCROLLLEFT(float t) {
  if (!Ready()) return;
  const int32_t n = (int32_t)(24000.0f * t);
  const int32_t e = (int32_t)std::fmod((double)(n / 20), 1344.0);
  const int32_t d = RAND_Next() % 10;
  ClearHeight();
  GFX_Blit8(g_scena.height, g_scena.logo, e + d, kLogoRow);
  GFX_Glow8(g_scena.height, 0, 201, LogoHalo(n));
  GFX_LightenMaskBlue(GBL_Bits, g_scena.picture, g_scena.height);
  GFX_Blit8(g_scena.height, g_scena.logo, e - d, kLogoRow);
  GFX_Glow8(g_scena.height, 0, 201, kLogoEdge);
  SCENA_DrawCaptions(g_scena.height, n);
  // The caption glow swells and shrinks once per caption window (2,000 half-counts).
  const uint16_t phase = (uint16_t)((n / 2 - 1000) % 2000);
  int32_t h = (int32_t)((double)(phase / 20) * 1.5 + 1.0);
  h = h < 76 ? h : 151 - h;
  GFX_GlowCut8(g_scena.height, 185, 215, (int8_t)h);
  GFX_LightenMask(GBL_Bits, GBL_Bits, g_scena.height, GBL_Size);
  GFX_Glow32(GBL_Bits, 20, 220, (int8_t)h);
}

void SCENA_SCROLLUP(float t) {
  if (!Ready()) return;
  const int32_t a = (int32_t)(10000.0f * t);
  const int32_t n = a + 24000;
  int32_t c = n / 20;
  if (c >= 1344) c = 0;
  int32_t f = 180 - a / 30;
  if (f < 0) f = 0;
  const int32_t jitter = RAND_Next() % 10;
  const bool logo = c < g_scena.logo->Width;
  ClearHeight();
  GFX_Blit32(g_scena.picture, g_scena.spray, 0, 20, f);
  if (logo) GFX_Blit8(g_scena.height, g_scena.logo, c + jitter, kLogoRow);
  GFX_Glow8(g_scena.height, 0, 184, LogoHalo(n));
  GFX_LightenMaskBlue(GBL_Bits, g_scena.picture, g_scena.height);
  if (logo) GFX_Blit8(g_scena.height, g_scena.logo, c - jitter, kLogoRow);
  GFX_Glow8(g_scena.height, 0, 184, kLogoEdge);
  SCENA_DrawCaptions(g_scena.height, n);
  const int32_t g = a / 50 >= 70 ? -1 : a / 50 - 70;
  GFX_Glow8(g_scena.height, 185, 215, (int8_t)g);
  GFX_LightenMask(g_scena.picture, GBL_Bits, g_scena.height, GBL_Size);
  // Rings rise with the picture and grow stronger as it climbs.
  WATER_MakeSine((float)((180 - f) / 7));
  WATER_Rings(g_scena.height, GBL_Width / 2, 150 - f, a / 10);
  WATER_Refract(GBL_Bits, g_scena.height, g_scena.picture);
  GFX_Letterbox(GBL_Bits);
}

void SCENA_ActionInit(float) {
  WARP_MakeWave(160.0f, 120.0f, 80.0f, 0.0f);
  // Puts the plain spray back at row 0, where SCENA_SCROLLUP ends, over the logo and captions it
  // lit into this buffer.
  if (Ready()) GFX_Blit32(g_scena.picture, g_scena.spray, 0, 20, 0);
}

// Warps the view's present contents in place without drawing a new picture, so the zoom builds up
// only if the view keeps the last frame between calls.
void SCENA_SCROLLOUT(float) {
  if (!GBL_Bits) return;
  WARP_Apply(GBL_Bits);
  GFX_Letterbox(GBL_Bits);
}

// --- the part as the driver lists it -------------------------------------------------------

namespace {
const char kScena[] = "data\\logscrll.gif, data\\spray2.tga";
// The records of the public functions the part registers (tgf names --long, tgf check).
const GUIO_Info kRecords[] = {
    {"SCENA_PLASMAIN", GUIO_SEQUENCE, "SCENA", "plasma blobs refracting the spray picture, logo scroll and captions", kScena, ""},
    {"SCENA_PLASMAINSTOP", GUIO_SEQUENCE, "SCENA", "the plasma settling", kScena, ""},
    {"SCENA_SCROLLLEFT", GUIO_SEQUENCE, "SCENA", "the logo scrolling left over the plasma", kScena, ""},
    {"SCENA_SCROLLUP", GUIO_SEQUENCE, "SCENA", "the picture scrolling up", kScena, ""},
    {"SCENA_SCROLLOUT", GUIO_SEQUENCE, "SCENA", "the zoom-out of the plasma scene", kScena, "SCENA_ActionInit"},
    {"SCENA_ActionInit", GUIO_ACTION, "SCENA", "sets up the zoom-out of SCENA_SCROLLOUT", kScena, ""},
};
}  // namespace

const PARTS_Part SCENA_Part = {"SCENA", SCENA_Init, SCENA_Register, SCENA_Free, kRecords, sizeof kRecords / sizeof kRecords[0]};
