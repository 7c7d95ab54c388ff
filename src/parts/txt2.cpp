// TXT2: shaking captions lighting up film noise, and the shadowed PRISM lines.
#include "parts/txt2.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/memory.h"
#include "base/rand.h"
#include "gfx2d/font.h"
#include "gfx2d/gfx.h"
#include "guio/guio.h"
#include "image/image.h"
#include "parts/gbl.h"
#include "video/view.h"

namespace {

// Four two-line captions, lines of 9 and 9, 11 and 7, 8 and 9, 12 and 9 characters.
const char* const kCaptions[4][2] = {
    {"the light", "breaks in"},
    {"prisms bend", "the sun"},
    {"water is", "a mirror."},
    {"light sleeps", "in quartz"},
};

const int32_t kPrismRow = 120;            // first row of the text in the PRISM pictures
const int32_t kPrismPixels = 25600;       // rows 120 .. 199 of a 320-wide picture

struct Txt2State {
  uint8_t* text;          // the caption plane
  uint8_t* noise;         // the noise plane, scrolled each frame
  uint32_t* background;   // black, never written
  TImage* prism[3];
} g_txt2;
// Live mode puts this back as loading left it when it jumps.
const bool kTxt2Kept = MEM_KeepState(&g_txt2);

bool Ready() { return g_txt2.text && g_txt2.noise && g_txt2.background; }

// The noise jumps by up to 34 columns each frame and becomes the view in grey levels; the text
// then lights the view up to white.
void Compose() {
  const int n = RAND_Next();
  GFX_Blit8(g_txt2.noise, GBL_Noise(), n % 35, 0);
  GFX_LightenMask(GBL_Bits, g_txt2.background, g_txt2.noise, GBL_Size);
  GFX_LightenMask(GBL_Bits, GBL_Bits, g_txt2.text, GBL_Size);
}

void Caption(int k) {
  if (!Ready()) return;
  const FONT_Font* font = GBL_Font();
  const char* line1 = kCaptions[k][0];
  const char* line2 = kCaptions[k][1];
  std::memset(g_txt2.text, 0, (size_t)GBL_Size);
  FONT_DrawText(50, 100, line1, font, g_txt2.text, 18, true);
  FONT_DrawText(70, 130, line2, font, g_txt2.text, 18, true);
  // The maximum combine merges the steady and the shaken copy into a thick, trembling caption.
  const int r1 = RAND_Next();
  const int r2 = RAND_Next();
  FONT_DrawText(50 - r2 % 2, 100 - r1 % 3, line1, font, g_txt2.text, 18, true);
  const int r3 = RAND_Next();
  const int r4 = RAND_Next();
  FONT_DrawText(70 + r4 % 2, 130 + r3 % 3, line2, font, g_txt2.text, 18, true);
  Compose();
}

void Prism(int k) {
  const TImage* picture = g_txt2.prism[k];
  if (!GBL_Bits || !picture) return;
  const uint8_t* mask = picture->Bits + kPrismRow * 320;
  uint32_t* shadow = GBL_Bits + 121 * 320 + 1;
  uint32_t* light = GBL_Bits + 120 * 320;
  GFX_DarkenMask(shadow, shadow, mask, kPrismPixels);
  GFX_LightenMask(light, light, mask, kPrismPixels);
}

}  // namespace

const char* TXT2_CaptionLine(int k, int line) {
  if (k < 1 || k > 4 || line < 1 || line > 2) return nullptr;
  return kCaptions[k - 1][line - 1];
}

bool TXT2_Init() {
  if (!GBL_CheckShowView("TXT2")) return false;
  g_txt2.text = (uint8_t*)GetMem((uint32_t)GBL_Size);
  if (!g_txt2.text) return false;
  g_txt2.noise = (uint8_t*)GetMem((uint32_t)GBL_Size);
  if (!g_txt2.noise) return false;
  g_txt2.background = (uint32_t*)GetMem((uint32_t)GBL_SizeBytes);
  if (!g_txt2.background) return false;
  // A missing PRISM picture costs only its line of text.
  const char* names[3] = {"DATA\\prism.gif", "DATA\\prism2.gif", "DATA\\prism3.gif"};
  for (int i = 0; i < 3; i++) g_txt2.prism[i] = GBL_LoadPicture(names[i], 8, 320, 200, true);
  FONT_DrawText(50, 100, "todo:", GBL_Font(), g_txt2.text, 25, true);
  return true;
}

void TXT2_Register() {
  GUIO_AddPublicFunction(TXT2_Caption1, "TXT2_Caption1");
  GUIO_AddPublicFunction(TXT2_Caption2, "TXT2_Caption2");
  GUIO_AddPublicFunction(TXT2_Caption3, "TXT2_Caption3");
  GUIO_AddPublicFunction(TXT2_Caption4, "TXT2_Caption4");
  GUIO_AddPublicFunction(TXT2_PRISM1, "TXT2_PRISM1");
  GUIO_AddPublicFunction(TXT2_PRISM2, "TXT2_PRISM2");
  GUIO_AddPublicFunction(TXT2_PRISM3, "TXT2_PRISM3");
  GUIO_AddPublicFunction(TXT2_TODO, "TXT2_TODO");
}

void TXT2_Free() {
  FreeMem(g_txt2.text);
  FreeMem(g_txt2.noise);
  FreeMem(g_txt2.background);
  for (TImage* p : g_txt2.prism) IMAGE_Free(p);
  g_txt2 = Txt2State{};
}

void TXT2_Caption1(float) { Caption(0); }
void TXT2_Caption2(float) { Caption(1); }
void TXT2_Caption3(float) { Caption(2); }
void TXT2_Caption4(float) { Caption(3); }

void TXT2_PRISM1(float) { Prism(0); }
void TXT2_PRISM2(float) { Prism(1); }
void TXT2_PRISM3(float) { Prism(2); }

void TXT2_TODO(float) {
  if (Ready()) Compose();
}

// --- the part as the driver lists it -------------------------------------------------------

namespace {
const char kTxt2[] = "DATA\\prism.gif, DATA\\prism2.gif, DATA\\prism3.gif; GBL's noise picture and font";
// The records of the public functions the part registers (tgf names --long, tgf check).
const GUIO_Info kRecords[] = {
    {"TXT2_Caption1", GUIO_SEQUENCE, "TXT2", "caption 1 trembling over the film noise", kTxt2, ""},
    {"TXT2_Caption2", GUIO_SEQUENCE, "TXT2", "caption 2 trembling over the film noise", kTxt2, ""},
    {"TXT2_Caption3", GUIO_SEQUENCE, "TXT2", "caption 3 trembling over the film noise", kTxt2, ""},
    {"TXT2_Caption4", GUIO_SEQUENCE, "TXT2", "caption 4 trembling over the film noise", kTxt2, ""},
    {"TXT2_PRISM1", GUIO_SEQUENCE, "TXT2", "the first PRISM line, still, lit over a shadow one pixel down and right", kTxt2, ""},
    {"TXT2_PRISM2", GUIO_SEQUENCE, "TXT2", "the second PRISM line, still, lit over its shadow", kTxt2, ""},
    {"TXT2_PRISM3", GUIO_SEQUENCE, "TXT2", "the third PRISM line, still, lit over its shadow", kTxt2, ""},
    {"TXT2_TODO", GUIO_SEQUENCE, "TXT2", "the film noise again under the caption drawn last (no new caption)", kTxt2, ""},
};
}  // namespace

const PARTS_Part TXT2_Part = {"TXT2", TXT2_Init, TXT2_Register, TXT2_Free, kRecords, sizeof kRecords / sizeof kRecords[0]};
