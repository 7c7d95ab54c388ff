// CELULA: member pictures and accumulating glow cells over a captured screen; RTZI chips over
// the rotating texture.
#include "parts/celula.h"

#include <cmath>
#include <cstring>

#include "base/memory.h"
#include "gfx2d/gfx.h"
#include "guio/guio.h"
#include "image/image.h"
#include "parts/creedz.h"
#include "parts/gbl.h"
#include "parts/transitions.h"
#include "parts/videos.h"
#include "platform/clock.h"
#include "video/view.h"

namespace {

const int32_t kSprite = 256;            // the glow sprite is kSprite x kSprite
const int32_t kCellWindow = 5760;       // the 65,536-pixel window of the cells starts at row 18
const int32_t kCellClear = 222 * 320;   // the 256 pixels cleared after the cells
const int32_t kCellReach = kCellWindow + 65536;  // pixels a cell drawing may touch
const int32_t kChipCount = 8;

// A walk timer: the walk runs on a call more than 16 ms after the last one that ran it.
struct WalkTimer {
  uint32_t tick = 0;
  bool started = false;
};

// The part's one state.
struct CelulaState {
  uint8_t glow[kSprite * kSprite];
  uint32_t glowPixels[kSprite * kSprite];  // the sprite as pixel additions (v, v / 4, v / 2)
  CELULA_Walker walkers[11];               // 1..10
  TImage* saved = nullptr;                 // the captured background (32 bits, a whole view)
  uint8_t* mix = nullptr;                  // GBL_Size bytes
  uint32_t* face = nullptr;                // the Quintaris face laid out as a whole view
  const TImage* member = nullptr;          // the current member picture, none at first
  int32_t mode = 0;                        // 0..3
  const TImage* chip = nullptr;            // the current RTZI chip, none at first
  float fadeIn = 0, fadeOut = 0;           // a and b of the RTZI level
  WalkTimer playTimer, mtxTimer, rtziTimer;
  TImage* chips[kChipCount] = {};
};
CelulaState g;
// Live mode puts this back as loading left it when it jumps.
const bool kKept = MEM_KeepState(&g);

const char* const kChipNames[kChipCount] = {
    "data\\chip1.gif", "data\\chip1Txt.gif", "data\\chip2.gif", "data\\chip3.gif",
    "data\\chip4.gif", "data\\chip5.gif",    "data\\chip6.gif", "data\\chip7.gif"};

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

bool Due(WalkTimer& timer) {
  const uint32_t now = PLATFORM_GetTicks();
  if (!timer.started) {
    timer.started = true;
    timer.tick = now;
    return false;
  }
  if (now - timer.tick > 16) {
    timer.tick = now;
    return true;
  }
  return false;
}

// The cells reach 71,296 pixels into the buffer.
bool CellsFit() { return GBL_Bits && GBL_Size >= kCellReach; }

TImage* PlaneA() {
  TImage* a = CREEDZ_Image(CREEDZ_PlaneA);
  return a && (int64_t)a->Width * a->Height >= GBL_Size ? a : nullptr;
}

// The face is a picture of its own size; the cross-fade runs over whole views, so it is laid
// out once into a view-sized buffer, centred, cropped or padded with black.
void BuildFace() {
  const TImage* face = CREEDZ_Image(CREEDZ_QuintarisFace);
  if (!face || !face->Bits || face->Bpp != 32) return;
  if (!g.face) g.face = (uint32_t*)GetMem((uint32_t)GBL_Size * 4);
  if (!g.face) return;
  std::memset(g.face, 0, (size_t)GBL_Size * 4);
  const int32_t dx = (GBL_Width - face->Width) / 2, dy = (GBL_Height - face->Height) / 2;
  for (int32_t y = 0; y < GBL_Height; y++) {
    const int32_t fy = y - dy;
    if (fy < 0 || fy >= face->Height) continue;
    const uint32_t* row = (const uint32_t*)(face->Bits + (size_t)fy * face->Pitch);
    for (int32_t x = 0; x < GBL_Width; x++) {
      const int32_t fx = x - dx;
      if (fx >= 0 && fx < face->Width) g.face[y * GBL_Pitch + x] = row[fx];
    }
  }
}

// An action's capture: the current view becomes the saved background.
void Capture() {
  if (g.saved && GBL_Bits) std::memcpy(g.saved->Bits, GBL_Bits, (size_t)GBL_Size * 4);
}

void ChooseMember(CREEDZ_Picture picture, int32_t mode) {
  Capture();
  g.member = CREEDZ_Image(picture);
  g.mode = mode;
}

void ChooseChip(int32_t index, float a, float b) {
  g.chip = g.chips[index];
  g.fadeIn = a;
  g.fadeOut = b;
}

// The timed walk of the two member sequences, whose cells accumulate in the saved background.
void WalkIntoBackground(WalkTimer& timer) {
  if (!Due(timer)) return;
  CELULA_Walk();
  CELULA_DrawCells((uint32_t*)g.saved->Bits);
}

}  // namespace

void CELULA_BuildGlow() {
  float s[kSprite];
  for (int32_t i = 0; i < kSprite; i++)
    s[i] = (float)(std::sin(i * 3.1415 * (1.0 / 256)) * 130 + 128);
  uint8_t* T = g.glow;
  for (int32_t k = 0; k < kSprite; k++)
    for (int32_t j = 0; j < kSprite; j++) {
      const int32_t p = (int32_t)-std::floor(s[k] * s[j]);
      T[k * kSprite + j] = (uint8_t)(p >> 8);
    }
  for (int32_t i = 0; i < kSprite * kSprite; i++) T[i] = T[i] == 0 ? 255 : (uint8_t)(256 / T[i]);
  for (int pass = 0; pass < 4; pass++)
    for (int32_t r = 0; r <= 253; r++)
      for (int32_t c = 1; c <= 254; c++) {
        const int32_t sum = T[r * kSprite + c - 1] + T[r * kSprite + c + 1] +
                            T[(r + 2) * kSprite + c - 1] + T[(r + 2) * kSprite + c + 1];
        T[(r + 1) * kSprite + c] = (uint8_t)(int32_t)(sum / 3.8);
      }
  for (int32_t i = 0; i < kSprite * kSprite; i++) {
    const uint32_t v = T[i];
    g.glowPixels[i] = v | (v / 4) << 8 | (v / 2) << 16;
  }
}

const uint8_t* CELULA_Glow() { return g.glow; }

void CELULA_Walk() {
  for (int32_t i = 10; i >= 1; i--) {
    const uint32_t q = CLIP_Random();
    CELULA_Walker& w = g.walkers[i];
    w.vx = Clamp(w.vx + (int8_t)((q & 7) - ((q >> 8) & 7)), -10, 10);
    w.x = Clamp(w.x + w.vx, 0, 319);
  }
  for (int32_t i = 10; i >= 1; i--) {
    const uint32_t q = CLIP_Random();
    CELULA_Walker& w = g.walkers[i];
    w.vy = Clamp(w.vy + (int8_t)((q & 7) - ((q >> 8) & 7)), -10, 10);
    w.y = Clamp(w.y + w.vy, 0, 199);
  }
}

CELULA_Walker CELULA_GetWalker(int32_t i) {
  return i >= 1 && i <= 10 ? g.walkers[i] : CELULA_Walker{0, 0, 0, 0};
}

void CELULA_SetWalker(int32_t i, CELULA_Walker w) {
  if (i < 1 || i > 10) return;
  w.x = Clamp(w.x, 0, 319);
  w.y = Clamp(w.y, 0, 199);
  w.vx = Clamp(w.vx, -10, 10);
  w.vy = Clamp(w.vy, -10, 10);
  g.walkers[i] = w;
}

void CELULA_DrawCells(uint32_t* buffer) {
  if (!buffer) return;
  uint32_t* window = buffer + kCellWindow;
  // Walker 10 moves but is not drawn.
  for (int32_t i = 9; i >= 1; i--) {
    const uint32_t base = (uint32_t)(g.walkers[i].y * 320 + g.walkers[i].x);
    for (int32_t r = 0; r < kSprite; r++) {
      // A sprite row is one run of the 16-bit window, split where it wraps to the top.
      const uint32_t start = (base + (uint32_t)r * 320) & 0xFFFF;
      const uint32_t first = 65536 - start < (uint32_t)kSprite ? 65536 - start : kSprite;
      const uint32_t* texels = g.glowPixels + r * kSprite;
      GFX_AddBytes(window + start, window + start, texels, (int32_t)first * 4);
      if (first < (uint32_t)kSprite)
        GFX_AddBytes(window, window, texels + first, (int32_t)(kSprite - first) * 4);
    }
  }
  std::memset(buffer + kCellClear, 0, 256 * 4);
}

int32_t CELULA_RtziLevel(float t, float a, float b) {
  if (!(a > 0) || !(b > 0)) return 0;
  if (t <= a) return (int32_t)(127 * t / a);
  if (t >= b) return (int32_t)(-127 * (1 - t) / b);
  return 0;
}

bool CELULA_Init() {
  if (!GBL_CheckShowView("CELULA")) return false;
  CELULA_BuildGlow();
  for (int i = 0; i < 100; i++) CELULA_Walk();
  g.saved = GBL_LoadPicture("data\\new.gif", 32, GBL_Width, GBL_Height);
  if (!g.saved) return false;
  g.mix = (uint8_t*)GetMem((uint32_t)GBL_Size);
  if (!g.mix) return false;
  BuildFace();
  return true;
}

bool CELULA_InitChips() {
  for (int32_t i = 0; i < kChipCount; i++) {
    g.chips[i] = GBL_LoadPicture(kChipNames[i], 8, GBL_Width, GBL_Height);
    if (!g.chips[i]) return false;
  }
  return true;
}

void CELULA_FreeChips() {
  for (TImage*& chip : g.chips) {
    if (chip) IMAGE_Free(chip);
    chip = nullptr;
  }
  g.chip = nullptr;
}

void CELULA_Free() {
  if (g.saved) IMAGE_Free(g.saved);
  g.saved = nullptr;
  FreeMem(g.mix);
  g.mix = nullptr;
  FreeMem(g.face);
  g.face = nullptr;
  g.member = nullptr;
}

void CELULA_Register() {
  GUIO_AddPublicFunction(CELULA_Play, "CELULA_Play");
  GUIO_AddPublicFunction(CELULA_PlayMtx, "CELULA_PlayMtx");
  GUIO_AddPublicFunction(CELULA_PlayQuin, "CELULA_PlayQuin");
  GUIO_AddPublicFunction(CELULA_ActionFex, "CELULA_ActionFex");
  GUIO_AddPublicFunction(CELULA_ActionJorvane, "CELULA_ActionJorvane");
  GUIO_AddPublicFunction(CELULA_ActionTobar, "CELULA_ActionTobar");
  GUIO_AddPublicFunction(CELULA_ActionBrec, "CELULA_ActionBrec");
  GUIO_AddPublicFunction(CELULA_ActionMireo, "CELULA_ActionMireo");
  GUIO_AddPublicFunction(CELULA_ActionQuintaris, "CELULA_ActionQuintaris");
  GUIO_AddPublicFunction(CELULA_ActionTessarin, "CELULA_ActionTessarin");
  GUIO_AddPublicFunction(CELULA_RTZI, "CELULA_RTZI");
  GUIO_AddPublicFunction(CELULA_RTZI_Action1, "CELULA_RTZI_Action1");
  GUIO_AddPublicFunction(CELULA_RTZI_Action2, "CELULA_RTZI_Action2");
  GUIO_AddPublicFunction(CELULA_RTZI_Action3, "CELULA_RTZI_Action3");
  GUIO_AddPublicFunction(CELULA_RTZI_Action4, "CELULA_RTZI_Action4");
  GUIO_AddPublicFunction(CELULA_RTZI_Action5, "CELULA_RTZI_Action5");
  GUIO_AddPublicFunction(CELULA_RTZI_Action6, "CELULA_RTZI_Action6");
  GUIO_AddPublicFunction(CELULA_RTZI_Action7, "CELULA_RTZI_Action7");
}

void CELULA_Play(float t) {
  TImage* plane = PlaneA();
  if (!g.member || !plane || !g.saved || !CellsFit()) return;
  WalkIntoBackground(g.playTimer);
  GFX_RotoZoom8Smooth(plane->Bits, g.member->Bits, 0, 0.8f, 155, 128 - 80 * t);
  std::memcpy(GBL_Bits, g.saved->Bits, (size_t)GBL_Size * 4);
  // The shadow reads the plane one row and one pixel further on.
  const int32_t shadowCount = (GBL_Height - 2) * GBL_Width;
  switch (g.mode) {
    case 0:
      GFX_DarkenMask(GBL_Bits, GBL_Bits, plane->Bits, GBL_Size);
      break;
    case 1:
      GFX_DarkenMask(GBL_Bits, GBL_Bits, plane->Bits + 321, shadowCount);
      GFX_MaskRed(GBL_Bits, GBL_Bits, plane->Bits, GBL_Size);
      break;
    case 2:
      GFX_DarkenMask(GBL_Bits, GBL_Bits, plane->Bits + 321, shadowCount);
      GFX_MaskGreen(GBL_Bits, GBL_Bits, plane->Bits, GBL_Size);
      break;
    default:
      GFX_MaskRedBoost(GBL_Bits, GBL_Bits, plane->Bits, GBL_Size);
      break;
  }
}

void CELULA_PlayMtx(float t) {
  TImage* plane = PlaneA();
  const TImage* matrix2 = CREEDZ_Image(CREEDZ_Matrix2);
  const TImage* matrix3 = CREEDZ_Image(CREEDZ_Matrix3);
  if (!g.member || !plane || !g.saved || !g.mix || !matrix2 || !matrix3 || !CellsFit()) return;
  WalkIntoBackground(g.mtxTimer);
  std::memcpy(GBL_Bits, g.saved->Bits, (size_t)GBL_Size * 4);
  GFX_RotoZoom8(plane->Bits, g.member->Bits, 0, 0.8f, 155, 128 + 120 * t);
  std::memcpy(g.mix, plane->Bits, (size_t)GBL_Size);
  GFX_RotoZoom8(plane->Bits, matrix2->Bits, 0, 0.8f, 155, 128 + 80 * t);
  GFX_AddBytes(g.mix, g.mix, plane->Bits, GBL_Size);
  GFX_RotoZoom8(plane->Bits, matrix3->Bits, 0, 0.8f, 155, 128 - 60 * t);
  GFX_AddBytes(plane->Bits, plane->Bits, g.mix, GBL_Size);
  GFX_DarkenMask(GBL_Bits, GBL_Bits, plane->Bits, GBL_Size);
  GFX_Letterbox(GBL_Bits);
}

void CELULA_PlayQuin(float t) {
  if (!g.face || !g.saved || !GBL_Bits) return;
  // From the saved background (w = 255) to the face (w near 0).
  GFX_CrossFade(GBL_Bits, g.saved->Bits, g.face, 255 - (int32_t)(255 * t));
}

void CELULA_ActionFex(float) { ChooseMember(CREEDZ_FexCode, 1); }
void CELULA_ActionJorvane(float) { ChooseMember(CREEDZ_JorvaneCode, 1); }
void CELULA_ActionTobar(float) { ChooseMember(CREEDZ_TobarCode, 0); }
void CELULA_ActionBrec(float) { ChooseMember(CREEDZ_BrecCode, 1); }
void CELULA_ActionMireo(float) { ChooseMember(CREEDZ_MireoCode, 0); }
// The face is read by the member sequence as an 8-bit 256 x 256 texture, bytes as they lie.
void CELULA_ActionQuintaris(float) { ChooseMember(CREEDZ_QuintarisFace, 2); }
void CELULA_ActionTessarin(float) { ChooseMember(CREEDZ_Matrix1, 1); }

void CELULA_RTZI(float t) {
  TImage* plane = PlaneA();
  if (!g.chip || !plane || !CellsFit()) return;
  const TImage* texture = ADN_Prova1();
  if (texture && texture->Bits)
    GFX_RotoZoom32(GBL_Bits, (const uint32_t*)texture->Bits, t, std::sin(t) * 0.1f + 1,
                   std::sin(t) * 20 + 160, 120);
  if (Due(g.rtziTimer)) CELULA_Walk();
  CELULA_DrawCells(GBL_Bits);
  std::memcpy(plane->Bits, g.chip->Bits, (size_t)GBL_Size);
  GFX_GlowCut8(plane->Bits, 20, 220, (int8_t)CELULA_RtziLevel(t, g.fadeIn, g.fadeOut));
  GFX_DarkenMask(GBL_Bits, GBL_Bits, plane->Bits + 322, (GBL_Height - 2) * GBL_Width);
  GFX_LightenMask(GBL_Bits, GBL_Bits, plane->Bits, GBL_Size);
}

void CELULA_RTZI_Action1(float) {
  // The glow sprite depends on nothing: the one built at load is the one this would build.
  ChooseChip(0, 0.4f, 0.6f);
}
void CELULA_RTZI_Action2(float) { ChooseChip(1, 0.4f, 0.7f); }
void CELULA_RTZI_Action3(float) { ChooseChip(2, 0.4f, 0.7f); }
void CELULA_RTZI_Action4(float) { ChooseChip(3, 0.4f, 0.7f); }
void CELULA_RTZI_Action5(float) { ChooseChip(4, 0.4f, 0.7f); }
void CELULA_RTZI_Action6(float) { ChooseChip(5, 0.4f, 0.7f); }
void CELULA_RTZI_Action7(float) { ChooseChip(6, 0.4f, 0.7f); }

// --- the part as the driver lists it -------------------------------------------------------

namespace {
// Its two load steps run as one: the saved background and glow, then the chips; the chips
// go first on release.
bool LoadAll() { return CELULA_Init() && CELULA_InitChips(); }
void ReleaseAll() {
  CELULA_FreeChips();
  CELULA_Free();
}
const char kCelula[] =
    "data\\new.gif, data\\chip1.gif, data\\chip1Txt.gif, data\\chip2.gif, data\\chip3.gif, data\\chip4.gif, "
    "data\\chip5.gif, data\\chip6.gif, data\\chip7.gif; CREEDZ's code, face and matrix pictures";
const char kChip[] = "CELULA_RTZI_Action1|CELULA_RTZI_Action2|CELULA_RTZI_Action3|CELULA_RTZI_Action4|CELULA_RTZI_Action5|"
    "CELULA_RTZI_Action6|CELULA_RTZI_Action7";
const char kMember[] = "CELULA_ActionFex|CELULA_ActionJorvane|CELULA_ActionTobar|CELULA_ActionBrec|CELULA_ActionMireo";
// The records of the public functions the part registers (tgf names --long, tgf check).
const GUIO_Info kRecords[] = {
    {"CELULA_Play", GUIO_SEQUENCE, "CELULA", "the captured frame with a member's code picture walking over it", kCelula, kMember},
    {"CELULA_PlayMtx", GUIO_SEQUENCE, "CELULA", "the captured frame under the matrix overlay", kCelula, "CELULA_ActionTessarin"},
    {"CELULA_PlayQuin", GUIO_SEQUENCE, "CELULA", "the captured frame fading to the Quintaris face", kCelula, "CELULA_ActionQuintaris"},
    {"CELULA_ActionFex", GUIO_ACTION, "CELULA", "captures the view; Fex's code picture, mode 1", kCelula, ""},
    {"CELULA_ActionJorvane", GUIO_ACTION, "CELULA", "captures the view; Jorvane's code picture, mode 1", kCelula, ""},
    {"CELULA_ActionTobar", GUIO_ACTION, "CELULA", "captures the view; Tobar's code picture, mode 0", kCelula, ""},
    {"CELULA_ActionBrec", GUIO_ACTION, "CELULA", "captures the view; Brec-Tal's code picture, mode 1", kCelula, ""},
    {"CELULA_ActionMireo", GUIO_ACTION, "CELULA", "captures the view; Mireo's code picture, mode 0", kCelula, ""},
    {"CELULA_ActionQuintaris", GUIO_ACTION, "CELULA", "captures the view; the Quintaris face, mode 2", kCelula, ""},
    {"CELULA_ActionTessarin", GUIO_ACTION, "CELULA", "captures the view; matrix 1, mode 1", kCelula, ""},
    {"CELULA_RTZI", GUIO_SEQUENCE, "CELULA", "the chosen chip glowing over the rotating texture", kCelula, kChip},
    {"CELULA_RTZI_Action1", GUIO_ACTION, "CELULA", "builds the glow sprite; chip 1", kCelula, ""},
    {"CELULA_RTZI_Action2", GUIO_ACTION, "CELULA", "chip 1 with its text", kCelula, ""},
    {"CELULA_RTZI_Action3", GUIO_ACTION, "CELULA", "chip 2", kCelula, ""},
    {"CELULA_RTZI_Action4", GUIO_ACTION, "CELULA", "chip 3", kCelula, ""},
    {"CELULA_RTZI_Action5", GUIO_ACTION, "CELULA", "chip 4", kCelula, ""},
    {"CELULA_RTZI_Action6", GUIO_ACTION, "CELULA", "chip 5", kCelula, ""},
    {"CELULA_RTZI_Action7", GUIO_ACTION, "CELULA", "chip 6", kCelula, ""},
};
}  // namespace

const PARTS_Part CELULA_Part = {"CELULA", LoadAll, CELULA_Register, ReleaseAll, kRecords, sizeof kRecords / sizeof kRecords[0]};
