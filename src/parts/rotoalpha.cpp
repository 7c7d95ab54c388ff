// ROTOALPHA: two sheared rotozoomed texture planes mixed through an alpha picture, flares on
// Lissajous paths and columns of sun sprites.
#include "parts/rotoalpha.h"

#include <cmath>
#include <new>

#include "base/memory.h"
#include "base/syswin.h"
#include "gfx2d/gfx.h"
#include "guio/guio.h"
#include "image/image.h"
#include "parts/gbl.h"
#include "video/view.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

const double kPi = 3.141621;  // the show's own pi; degrees turn into radians with kPi / 180

// Truncation toward zero that cannot overflow: out-of-range values are clamped, NaN gives 0.
int32_t Trunc(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return (int32_t)v;
}

double SinDeg(double degrees) { return std::sin(degrees * kPi / 180.0); }
double CosDeg(double degrees) { return std::cos(degrees * kPi / 180.0); }

// The part's one state.
struct RotoAlphaState {
  TRotoZoomer* roto = nullptr;
  TAlphaBlender* blender = nullptr;
  TImage* fons1 = nullptr;   // 256 x 256 texture of the second plane
  TImage* fons2 = nullptr;   // 256 x 256 texture drawn straight into the view
  TImage* alpha1 = nullptr;  // the alpha map, one byte per view pixel (none: no blend)
  TImage* flare = nullptr;   // 64 x 64 sprites
  TImage* sol1 = nullptr;
  TImage* sol2 = nullptr;
  View* plane = nullptr;     // the second plane
  int32_t flareCount = 8;
  float flareSizeAdd = 0;
  float flareX = 0, flareY = 0;  // centre of the flare paths
  float sunSizeAdd = 0;
};
RotoAlphaState g;
// Live mode puts this back as loading left it when it jumps.
const bool kKept = MEM_KeepState(&g);

// Textures are read as 65,536 consecutive 32-bit texels, sprites as 64 rows of 64.
TImage* LoadTexture(const char* path) { return GBL_LoadPicture(path, 32, 256, 256); }
TImage* LoadSprite(const char* path) { return GBL_LoadPicture(path, 32, 64, 64, true); }

const uint32_t* Pixels(const TImage* image) {
  return image ? (const uint32_t*)image->Bits : nullptr;
}

void FreeImage(TImage*& image) {
  if (image) IMAGE_Free(image);
  image = nullptr;
}

// The flare ring shared by the three flare sequences; x is the path's progress.
void DrawFlares(float x) {
  if (!GBL_Bits || !g.flare || g.flareCount <= 0) return;
  const double p = std::sin(4 * kPi * x), q = std::cos(6 * kPi * x);
  const int32_t size = Trunc(g.flareSizeAdd + 48.0);
  for (int32_t i = 0; i < g.flareCount; i++) {
    const double e = 32.0 * x + i;
    const int32_t px = Trunc((25 * p + 60) * std::sin(4 * kPi * e / g.flareCount) + g.flareX);
    const int32_t py = Trunc((25 * q + 40) * std::cos(2 * kPi * e / g.flareCount) + g.flareY);
    GFX_SpriteAdd32(GBL_Bits, Pixels(g.flare), px, py, size);
  }
}

}  // namespace

void ROTO_Setup(TRotoZoomer* roto, float a, float b, float angle1, float angle2) {
  if (!roto || !roto->Source || !roto->Destination || roto->Width <= 0 || roto->Height <= 0)
    return;
  const int16_t e = (int16_t)Trunc(SinDeg(angle1) * a);
  const int16_t f = (int16_t)Trunc(CosDeg(angle2) * b);
  const uint32_t ue = (uint16_t)e, uf = (uint16_t)f;
  uint32_t step = (uf << 16) + ue;                                // U += f, V += e
  const uint32_t rowStep = ((uint32_t)(uint16_t)(-e) << 16) + uf;  // U -= e, V += f
  const uint32_t u0 = (uint16_t)((roto->Height / -2) * f);
  const uint32_t v0 = (uint16_t)((roto->Width / -2) * e);
  uint32_t start = (u0 << 16) | v0;
  const uint32_t* src = roto->Source;
  uint32_t* row = roto->Destination;
  for (int32_t y = 0; y < roto->Height; y++, row += roto->Width) {
    uint32_t c = start;
    for (int32_t i = roto->Width; i > 0; i--) {
      c += step;
      row[i - 1] = src[((c >> 8) & 0xFF) * 256 + (c >> 24)];
    }
    start += rowStep;
    step += 0x00010001u;  // the shear: both steps grow by 1/256 texel per row
  }
}

void ALPHA_BlendPlain(TAlphaBlender* blender) {
  if (!blender || !blender->SourceA || !blender->SourceB || !blender->Output || !blender->Alpha)
    return;
  const uint32_t* a = blender->SourceA;
  const uint32_t* b = blender->SourceB;
  const uint8_t* alpha = blender->Alpha;
  uint32_t* out = blender->Output;
  for (int32_t i = 0; i < blender->Count; i++) {
    const uint32_t pa = a[i], pb = b[i];
    const int32_t m = alpha[i];
    uint32_t r = pb & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
      const int32_t ca = (pa >> shift) & 0xFF, cb = (pb >> shift) & 0xFF;
      r |= (uint32_t)(cb + (ca - cb) * m / 256) << shift;  // C division: toward zero
    }
    out[i] = r;
  }
}

namespace {
// One pixel of the MMX form: B + ((A -sat B) * m >> 8), saturating; fourth byte B's.
inline uint32_t BlendMmxPixel(uint32_t pa, uint32_t pb, uint32_t m) {
  uint32_t r = pb & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const int32_t ca = (pa >> shift) & 0xFF, cb = (pb >> shift) & 0xFF;
    const int32_t d = ca > cb ? ca - cb : 0;
    const int32_t v = cb + ((d * (int32_t)m) >> 8);
    r |= (uint32_t)(v > 255 ? 255 : v) << shift;
  }
  return r;
}
}  // namespace

void ALPHA_BlendMmx(TAlphaBlender* blender) {
  if (!blender || !blender->SourceA || !blender->SourceB || !blender->Output || !blender->Alpha)
    return;
  const uint32_t* a = blender->SourceA;
  const uint32_t* b = blender->SourceB;
  const uint8_t* alpha = blender->Alpha;
  uint32_t* out = blender->Output;
  int32_t i = 0;
#if defined(__SSE2__)
  // Four pixels per step with the same saturating byte arithmetic.
  const __m128i zero = _mm_setzero_si128();
  const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
  for (; i + 4 <= blender->Count; i += 4) {
    const __m128i va = _mm_loadu_si128((const __m128i*)(a + i));
    const __m128i vb = _mm_loadu_si128((const __m128i*)(b + i));
    int32_t m4;
    __builtin_memcpy(&m4, alpha + i, 4);
    __m128i m = _mm_cvtsi32_si128(m4);
    m = _mm_unpacklo_epi8(m, m);
    m = _mm_unpacklo_epi16(m, m);  // each alpha byte in all four bytes of its pixel
    m = _mm_and_si128(m, colour);  // the fourth byte takes no part
    const __m128i d = _mm_subs_epu8(va, vb);
    const __m128i lo = _mm_srli_epi16(
        _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(m, zero)), 8);
    const __m128i hi = _mm_srli_epi16(
        _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(m, zero)), 8);
    _mm_storeu_si128((__m128i*)(out + i), _mm_adds_epu8(vb, _mm_packus_epi16(lo, hi)));
  }
#endif
  for (; i < blender->Count; i++) out[i] = BlendMmxPixel(a[i], b[i], alpha[i]);
}

void ALPHA_Blend(TAlphaBlender* blender) {
  if (SYSWIN_UseMMX)
    ALPHA_BlendMmx(blender);
  else
    ALPHA_BlendPlain(blender);
}

bool ROTOALPHA_Init() {
  ROTOALPHA_Free();  // a second load starts from nothing
  g = RotoAlphaState();
  g.roto = new (std::nothrow) TRotoZoomer();
  g.blender = new (std::nothrow) TAlphaBlender();
  if (!g.roto || !g.blender) {
    SYSWIN_Error("ROTOALPHA: not enough memory for the drawing records");
    return false;
  }
  g.fons1 = LoadTexture("data\\fons1.tga");
  if (!g.fons1) return false;
  g.fons2 = LoadTexture("data\\fons2.tga");
  if (!g.fons2) return false;
  // Without its alpha map the scene shows the view's own plane only.
  g.alpha1 = GBL_LoadPicture("data\\alpha1.gif", 8, GBL_Width, GBL_Height);
  g.plane = VIEW_Create(GBL_Width, GBL_Height, GBL_Width / 2, GBL_Height / 2, GBL_Pitch, nullptr);
  if (!g.plane) return false;
  g.roto->Width = GBL_Width;
  g.roto->Height = GBL_Height;
  g.blender->Count = GBL_Width * GBL_Height;
  g.flare = LoadSprite("data\\flare.tga");
  if (!g.flare) return false;
  g.sol1 = LoadSprite("data\\sol1.tga");
  if (!g.sol1) return false;
  g.sol2 = LoadSprite("data\\sol2.tga");
  if (!g.sol2) return false;
  g.flareCount = 8;
  g.flareSizeAdd = 0;
  g.sunSizeAdd = 0;
  return true;
}

void ROTOALPHA_Free() {
  delete g.roto;
  delete g.blender;
  g.roto = nullptr;
  g.blender = nullptr;
  if (g.plane) VIEW_Free(g.plane);
  g.plane = nullptr;
  FreeImage(g.fons1);
  FreeImage(g.fons2);
  FreeImage(g.alpha1);
  FreeImage(g.flare);
  FreeImage(g.sol1);
  FreeImage(g.sol2);
}

void ROTOALPHA_Register() {
  GUIO_AddPublicFunction(ROTOALPHA_Scene1, "ROTOALPHA_Scene1");
  GUIO_AddPublicFunction(ROTOALPHA_Flares1, "ROTOALPHA_Flares1");
  GUIO_AddPublicFunction(ROTOALPHA_Flares2, "ROTOALPHA_Flares2");
  GUIO_AddPublicFunction(ROTOALPHA_Flares3, "ROTOALPHA_Flares3");
  GUIO_AddPublicFunction(ROTOALPHA_Layer1, "ROTOALPHA_Layer1");
  GUIO_AddPublicFunction(ROTOALPHA_Layer2, "ROTOALPHA_Layer2");
  GUIO_AddPublicFunction(ROTOALPHA_Sols, "ROTOALPHA_Sols");
  GUIO_AddPublicFunction(ROTOALPHA_SolsGrow, "ROTOALPHA_SolsGrow");
}

void ROTOALPHA_Scene1(float t) {
  if (!g.roto || !g.blender || !g.plane || !g.fons1 || !g.fons2 || !GBL_Bits) return;
  // The records are sized for the view they were made with.
  if (g.roto->Width * g.roto->Height > GBL_Size) return;
  g.roto->Destination = g.plane->Bits;
  g.roto->Source = Pixels(g.fons1);
  ROTO_Setup(g.roto, (float)(512 * SinDeg(360.0 * t)), (float)(512 * CosDeg(520.0 * t)), 360 * t,
             360 * t);
  g.roto->Destination = GBL_Bits;
  g.roto->Source = Pixels(g.fons2);
  ROTO_Setup(g.roto, (float)(512 * SinDeg(400.0 * t)), (float)(512 * CosDeg(360.0 * t)), 400 * t,
             400 * t);
  if (g.alpha1) {
    g.blender->SourceA = g.plane->Bits;
    g.blender->SourceB = GBL_Bits;
    g.blender->Output = GBL_Bits;
    g.blender->Alpha = g.alpha1->Bits;
    ALPHA_Blend(g.blender);
  }
  GFX_Letterbox(GBL_Bits);
}

void ROTOALPHA_Flares1(float t) {
  g.flareX = 310 * t - 150;
  g.flareY = 150 - 30 * t;
  DrawFlares(t);
}

void ROTOALPHA_Flares2(float t) {
  g.flareX = 160;
  g.flareY = 120;
  DrawFlares(t + 1);
}

void ROTOALPHA_Flares3(float t) {
  g.flareX = 160;
  g.flareY = 120;
  g.flareCount = 8;
  DrawFlares(t + 2);
}

void ROTOALPHA_Layer1(float t) {
  float s = 4 * t - 2;
  if (s < 0) s = 0;
  if (s > 1) s = 1;
  g.flareSizeAdd = (float)std::fabs(80 * std::sin(2 * kPi * s));
}

void ROTOALPHA_Layer2(float t) {
  g.flareCount = Trunc(std::fabs(8 * std::sin(2 * kPi * t)) + 8);
}

void ROTOALPHA_SolsGrow(float t) { g.sunSizeAdd = (float)(40 * std::sin(kPi * t)); }

void ROTOALPHA_Sols(float t) {
  if (!GBL_Bits || !g.sol1 || !g.sol2) return;
  const int32_t size = Trunc(g.sunSizeAdd + 32.0);
  for (int32_t i = 0; i < 4; i++)
    GFX_SpriteAdd32(GBL_Bits, Pixels(g.sol1), 40, Trunc(80 * std::sin(8 * kPi * i * t) + 120),
                    size);
  for (int32_t i = 0; i < 4; i++)
    GFX_SpriteAdd32(GBL_Bits, Pixels(g.sol2), GBL_Width - 40,
                    Trunc(80 * std::cos(8 * kPi * i * t) + 120), size);
}

// --- the part as the driver lists it -------------------------------------------------------

namespace {
const char kRoto[] =
    "data\\fons1.tga, data\\fons2.tga, data\\alpha1.gif, data\\flare.tga, data\\sol1.tga, data\\sol2.tga";
// The records of the public functions the part registers (tgf names --long, tgf check).
const GUIO_Info kRecords[] = {
    {"ROTOALPHA_Scene1", GUIO_SEQUENCE, "ROTOALPHA", "two rotozoomed planes mixed through the alpha picture", kRoto, ""},
    {"ROTOALPHA_Flares1", GUIO_SEQUENCE, "ROTOALPHA", "the flare ring crossing the view (layer)", kRoto, ""},
    {"ROTOALPHA_Flares2", GUIO_SEQUENCE, "ROTOALPHA", "the flare ring around the centre (layer)", kRoto, ""},
    {"ROTOALPHA_Flares3", GUIO_SEQUENCE, "ROTOALPHA", "eight flares around the centre (layer)", kRoto, ""},
    {"ROTOALPHA_Layer1", GUIO_SEQUENCE, "ROTOALPHA", "swells the flares (layer under the flares)", kRoto, ""},
    {"ROTOALPHA_Layer2", GUIO_SEQUENCE, "ROTOALPHA", "changes the number of flares (layer under the flares)", kRoto, ""},
    {"ROTOALPHA_Sols", GUIO_SEQUENCE, "ROTOALPHA", "two columns of sun sprites (layer)", kRoto, ""},
    {"ROTOALPHA_SolsGrow", GUIO_SEQUENCE, "ROTOALPHA", "grows the suns (layer under ROTOALPHA_Sols)", kRoto, ""},
};
}  // namespace

const PARTS_Part ROTOALPHA_Part = {"ROTOALPHA", ROTOALPHA_Init, ROTOALPHA_Register, ROTOALPHA_Free, kRecords, sizeof kRecords / sizeof kRecords[0]};
