// GBL: the caption font and the noise picture that several parts share, the letterbox public
// function, and the checked picture loader the parts use for their fixed-size buffers.
#include "parts/gbl.h"

#include "base/memory.h"
#include "gfx2d/font.h"
#include "gfx2d/gfx.h"
#include "guio/guio.h"
#include "image/image.h"
#include "video/view.h"

namespace {
struct GblState {
  TImage* noise;
  FONT_Font* font;
} g_gbl;
// Live mode puts this back as loading left it when it jumps.
const bool kGblKept = MEM_KeepState(&g_gbl);
}  // namespace

TImage* GBL_LoadPicture(const char* path, int32_t bpp, int32_t minWidth, int32_t minHeight,
                        bool exactWidth) {
  TImage* image = IMAGE_Load(path, bpp);
  if (!image) return nullptr;
  const bool fits = image->Bits && image->Bpp == bpp && image->Width >= minWidth &&
                    image->Height >= minHeight && (!exactWidth || image->Width == minWidth) &&
                    image->Pitch >= image->Width * (bpp / 8);
  if (!fits) {
    SYSWIN_Error("Picture %s is %i x %i at %i bits; the show needs %s%i x %i at %i bits", path,
                 (int)image->Width, (int)image->Height, (int)image->Bpp,
                 exactWidth ? "" : "at least ", (int)minWidth, (int)minHeight, (int)bpp);
    IMAGE_Free(image);
    return nullptr;
  }
  return image;
}

TImage* GBL_LoadTexture(const char* path, int32_t bpp) {
  TImage* image = GBL_LoadPicture(path, bpp, 1, 1);
  if (!image) return nullptr;
  const uint64_t texelBytes = bpp >= 8 ? (uint64_t)(bpp / 8) : 1;
  const uint64_t texels = (uint64_t)image->Pitch * (uint64_t)image->Height / texelBytes;
  if (texels < 65536) {
    SYSWIN_Error("Picture %s is %i x %i; the show needs at least 256 x 256 texels of it", path,
                 (int)image->Width, (int)image->Height);
    IMAGE_Free(image);
    return nullptr;
  }
  return image;
}

bool GBL_CheckShowView(const char* part) {
  if (GBL_Bits && GBL_Width == 320 && GBL_Height == 240 && GBL_Pitch == 320) return true;
  SYSWIN_Error("%s needs the 320 x 240 view", part);
  return false;
}

bool GBL_Init() {
  // Any width and height will do: GFX_Blit8 clips the noise to the view.
  g_gbl.noise = GBL_LoadPicture("data\\ruido1.gif", 8, 1, 1);
  if (!g_gbl.noise) return false;
  g_gbl.font = FONT_Load("data\\fontzm01.gif");
  return g_gbl.font != nullptr;
}

void GBL_Register() { GUIO_AddPublicFunction(GBL_Marge, "GBL_Marge"); }

void GBL_Free() {
  FONT_Free(g_gbl.font);
  g_gbl.font = nullptr;
  IMAGE_Free(g_gbl.noise);
  g_gbl.noise = nullptr;
}

TImage* GBL_Noise() { return g_gbl.noise; }
FONT_Font* GBL_Font() { return g_gbl.font; }

void GBL_Marge(float) {
  if (GBL_Bits) GFX_Letterbox(GBL_Bits);
}

// --- the part as the driver lists it -------------------------------------------------------

namespace {
const char kGbl[] = "data\\ruido1.gif, data\\fontzm01.gif";
// The records of the public functions the part registers (tgf names --long, tgf check).
const GUIO_Info kRecords[] = {
    {"GBL_Marge", GUIO_SEQUENCE, "GBL", "the black letterbox bars (rows 0..19 and 220..239)", kGbl, ""},
};
}  // namespace

const PARTS_Part GBL_Part = {"GBL", GBL_Init, GBL_Register, GBL_Free, kRecords, sizeof kRecords / sizeof kRecords[0]};
