// CREEDZ: member credits as flickering grey film on black.
#include "parts/creedz.h"

#include "base/memory.h"
#include "base/rand.h"

#include <cstdlib>
#include <cstring>

#include "gfx2d/gfx.h"
#include "guio/guio.h"
#include "image/image.h"
#include "parts/gbl.h"
#include "platform/clock.h"
#include "video/view.h"

namespace {

// Loads the credit pictures into one shared state and draws the chosen one as flickering grey over
// a cleared view. An action picks a picture; each later CREEDZ_Play copies it into work plane B,
// filters it there, adds it to noise in plane A and lightens the view with the sum. CREEDZ_Init
// has to run before an action, because choosing copies the picture pointer as it stands at that
// moment. CELULA borrows pictures and plane A through CREEDZ_Image, so the contents of plane A
// don't last from one sequence to another.
struct PictureFile {
  const char* path;
  int32_t bpp;
  bool plane;  // a whole 320 x 240 plane; else a 256 x 256 texture of CELULA
};

// The position in this table is the CREEDZ_Picture value, so rows and enumerators must keep the
// same order. The face stays at 32 bits because CELULA's BuildFace rejects other depths.
const PictureFile kPictures[CREEDZ_PictureCount] = {
    {"data\\wrd1.gif", 32, false},     {"data\\new.gif", 8, true},
    {"data\\new.gif", 8, true},        {"data\\fex.gif", 8, true},
    {"data\\jorvane.gif", 8, true},    {"data\\brectal.gif", 8, true},
    {"data\\mireo.gif", 8, true},      {"data\\tobar.gif", 8, true},
    {"data\\quintar.gif", 8, true},    {"data\\tessarin.gif", 8, true},
    {"data\\prismar.gif", 8, true},    {"data\\fexTrack.gif", 8, false},
    {"data\\jorvcode.gif", 8, false},  {"data\\tobacode.gif", 8, false},
    {"data\\breccode.gif", 8, false},  {"data\\mireocod.gif", 8, false},
    {"data\\quinface.gif", 32, false}, {"data\\matrix1.gif", 8, false},
    {"data\\matrix2.gif", 8, false},   {"data\\matrix3.gif", 8, false},
};

// The pictures array owns the images; current only points at one of them and is never freed
// itself.
struct CreedzState {
  TImage* pictures[CREEDZ_PictureCount];
  const TImage* current;  // none until an action runs
  int8_t level;           // flicker: the negative strength of the ramp filter
  bool timerStarted;
  uint32_t timer;
} g_creedz;
// Live mode puts this back as loading left it when it jumps.
const bool kCreedzKept = MEM_KeepState(&g_creedz);

// GBL_Size counts pixels, and the view has four bytes for each.
void ClearView() {
  if (GBL_Bits && GBL_Size > 0) std::memset(GBL_Bits, 0, (size_t)GBL_Size * 4);
}

void Choose(CREEDZ_Picture which) {
  ClearView();
  g_creedz.current = g_creedz.pictures[which];
}

// The remainder stays below 127, so its negation fits an int8_t: 126 gives -126, and 0 gives 0.
int8_t NewLevel() { return (int8_t)-(RAND_Next() % 127); }

}  // namespace

// Gives null for an index out of range or a picture not loaded. The caller only borrows the image,
// which lives until CREEDZ_Free.
TImage* CREEDZ_Image(CREEDZ_Picture which) {
  if (which < 0 || which >= CREEDZ_PictureCount) return nullptr;
  return g_creedz.pictures[which];
}

// Stops at the first picture that fails; those already loaded stay in the state until CREEDZ_Free.
bool CREEDZ_Init() {
  if (!GBL_CheckShowView("CREEDZ")) return false;
  for (int i = 0; i < CREEDZ_PictureCount; i++) {
    const PictureFile& f = kPictures[i];
    g_creedz.pictures[i] = f.plane ? GBL_LoadPicture(f.path, f.bpp, 320, 240, true)
                                   : GBL_LoadTexture(f.path, f.bpp);
    if (!g_creedz.pictures[i]) return false;
  }
  return true;
}

void CREEDZ_Register() {
  GUIO_AddPublicFunction(CREEDZ_Play, "CREEDZ_Play");
  GUIO_AddPublicFunction(CREEDZ_ActionFex, "CREEDZ_ActionFex");
  GUIO_AddPublicFunction(CREEDZ_ActionJorvane, "CREEDZ_ActionJorvane");
  GUIO_AddPublicFunction(CREEDZ_ActionTobar, "CREEDZ_ActionTobar");
  GUIO_AddPublicFunction(CREEDZ_ActionBrec, "CREEDZ_ActionBrec");
  GUIO_AddPublicFunction(CREEDZ_ActionMireo, "CREEDZ_ActionMireo");
  GUIO_AddPublicFunction(CREEDZ_ActionQuintaris, "CREEDZ_ActionQuintaris");
  GUIO_AddPublicFunction(CREEDZ_ActionTessarin, "CREEDZ_ActionTessarin");
  GUIO_AddPublicFunction(CREEDZ_ActionPrismar, "CREEDZ_ActionPrismar");
}

void CREEDZ_Free() {
  for (TImage*& p : g_creedz.pictures) {
    IMAGE_Free(p);
    p = nullptr;
  }
  // It pointed into the pictures just freed; with null here, CREEDZ_Play returns before drawing.
  g_creedz.current = nullptr;
}

void CREEDZ_Play(float) {
  const TImage* picture = g_creedz.current;
  uint8_t* planeA = g_creedz.pictures[CREEDZ_PlaneA] ? g_creedz.pictures[CREEDZ_PlaneA]->Bits : nullptr;
  uint8_t* planeB = g_creedz.pictures[CREEDZ_PlaneB] ? g_creedz.pictures[CREEDZ_PlaneB]->Bits : nullptr;
  if (!picture || !planeA || !planeB || !GBL_Bits) return;
  ClearView();
  // The glow filter works in place, so it gets a copy; run on the loaded picture, its effect would
  // pile up frame after frame.
  std::memcpy(planeB, picture->Bits, (size_t)GBL_Size);
  // The flicker level holds for 16 ms, whatever the frame rate.
  const uint32_t now = PLATFORM_GetTicks();
  if (!g_creedz.timerStarted) {
    g_creedz.timerStarted = true;
    g_creedz.timer = now;
    g_creedz.level = NewLevel();
  }
  // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFFB to 12 is 17 ms,
  // which draws a new level, while 16 ms keeps the old one. A long gap still brings just one
  // change.
  if (now - g_creedz.timer > 16) {
    g_creedz.timer = now;
    g_creedz.level = NewLevel();
  }
  GFX_Glow8(planeB, 20, 220, g_creedz.level);
  // The noise offset, a remainder of 35, is drawn on every call, so the noise can shift even while
  // the flicker level holds.
  GFX_Blit8(planeA, GBL_Noise(), RAND_Next() % 35, 0);
  GFX_AddBytes(planeA, planeA, planeB, GBL_Size);
  GFX_LightenMask(GBL_Bits, GBL_Bits, planeA, GBL_Size);
  GFX_Letterbox(GBL_Bits);
}

// The actions ignore their argument and draw no picture; the choice shows at the next CREEDZ_Play.
void CREEDZ_ActionFex(float) { Choose(CREEDZ_Fex); }
void CREEDZ_ActionJorvane(float) { Choose(CREEDZ_Jorvane); }
void CREEDZ_ActionTobar(float) { Choose(CREEDZ_Tobar); }
void CREEDZ_ActionBrec(float) { Choose(CREEDZ_BrecTal); }
void CREEDZ_ActionMireo(float) { Choose(CREEDZ_Mireo); }
void CREEDZ_ActionQuintaris(float) { Choose(CREEDZ_Quintaris); }
void CREEDZ_ActionTessarin(float) { Choose(CREEDZ_Group); }
void CREEDZ_ActionPrismar(float) { Choose(CREEDZ_Production); }

// --- the part as the driver lists it -------------------------------------------------------

namespace {
// These names must match the strings given to CREEDZ_Register and kRecords, so a rename touches
// all three.
const char kCredit[] = "CREEDZ_ActionFex|CREEDZ_ActionJorvane|CREEDZ_ActionTobar|CREEDZ_ActionBrec|CREEDZ_ActionMireo|"
    "CREEDZ_ActionQuintaris|CREEDZ_ActionTessarin|CREEDZ_ActionPrismar";
const char kCreedz[] =
    "data\\wrd1.gif, data\\new.gif, data\\fex.gif, data\\jorvane.gif, data\\brectal.gif, data\\mireo.gif, "
    "data\\tobar.gif, data\\quintar.gif, data\\tessarin.gif, data\\prismar.gif (the credits), data\\fexTrack.gif, "
    "data\\jorvcode.gif, data\\tobacode.gif, data\\breccode.gif, data\\mireocod.gif (the code pictures), "
    "data\\quinface.gif, data\\matrix1.gif, data\\matrix2.gif, data\\matrix3.gif";
// The records of the public functions the part registers (tgf names --long, tgf check).
const GUIO_Info kRecords[] = {
    {"CREEDZ_Play", GUIO_SEQUENCE, "CREEDZ", "the chosen credit picture flickering through noise", kCreedz, kCredit},
    {"CREEDZ_ActionFex", GUIO_ACTION, "CREEDZ", "chooses Fex's credit and clears the view", kCreedz, ""},
    {"CREEDZ_ActionJorvane", GUIO_ACTION, "CREEDZ", "chooses Jorvane's credit", kCreedz, ""},
    {"CREEDZ_ActionTobar", GUIO_ACTION, "CREEDZ", "chooses Tobar's credit", kCreedz, ""},
    {"CREEDZ_ActionBrec", GUIO_ACTION, "CREEDZ", "chooses Brec-Tal's credit", kCreedz, ""},
    {"CREEDZ_ActionMireo", GUIO_ACTION, "CREEDZ", "chooses Mireo's credit", kCreedz, ""},
    {"CREEDZ_ActionQuintaris", GUIO_ACTION, "CREEDZ", "chooses Quintaris's credit", kCreedz, ""},
    {"CREEDZ_ActionTessarin", GUIO_ACTION, "CREEDZ", "chooses the group's picture", kCreedz, ""},
    {"CREEDZ_ActionPrismar", GUIO_ACTION, "CREEDZ", "chooses the production's picture", kCreedz, ""},
};
}  // namespace

const PARTS_Part CREEDZ_Part = {"CREEDZ", CREEDZ_Init, CREEDZ_Register, CREEDZ_Free, kRecords, sizeof kRecords / sizeof kRecords[0]};
