// The choice between the plain and the SIMD forms, made once at start-up, and the operations
// that call the chosen form with the current view's sizes.
#include "gfx2d/gfx.h"
#include "gfx2d/gfx_simd.h"
#include "video/view.h"

namespace {

struct Kernels {
  void (*CrossFade)(void*, const void*, const void*, int32_t, int32_t);
  void (*Average)(void*, const void*, int32_t);
  void (*LightenMask)(uint32_t*, const uint32_t*, const uint8_t*, int32_t);
  void (*LightenMaskBlue)(uint32_t*, const uint32_t*, const uint8_t*, int32_t);
  void (*DarkenMask)(uint32_t*, const uint32_t*, const uint8_t*, int32_t);
  void (*MaskGreen)(uint32_t*, const uint32_t*, const uint8_t*, int32_t);
  void (*MaskRedBoost)(uint32_t*, const uint32_t*, const uint8_t*, int32_t);
  void (*MaskRed)(uint32_t*, const uint32_t*, const uint8_t*, int32_t);
  void (*AddBytes)(void*, const void*, const void*, int32_t);
  void (*GrayTo32)(uint32_t*, const uint8_t*, int32_t);
  void (*Letterbox)(uint32_t*, int32_t, int32_t);
  void (*Glow8)(uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t);
  void (*Glow32)(uint32_t*, int32_t, int32_t, int32_t, int32_t);
  void (*SpriteAdd32)(uint32_t*, const uint32_t*, int32_t, int32_t, int32_t);
  void (*Rays)(int32_t, int32_t, uint32_t*, const uint32_t*, int32_t, int32_t, uint8_t);
  bool simd;
};

constexpr Kernels kPlain = {
    GFX_CrossFadePlain,  GFX_AveragePlain,      GFX_LightenMaskPlain, GFX_LightenMaskBluePlain,
    GFX_DarkenMaskPlain, GFX_MaskGreenPlain,    GFX_MaskRedBoostPlain, GFX_MaskRedPlain,
    GFX_AddBytesPlain,   GFX_GrayTo32Plain,     GFX_LetterboxPlain,   GFX_Glow8Plain,
    GFX_Glow32Plain,     GFX_SpriteAdd32Plain, GFX_RaysPlain,        false};
#if GFX_HAVE_SSE2
constexpr Kernels kSse2 = {
    GFX_CrossFadeSse2,  GFX_AverageSse2,      GFX_LightenMaskSse2, GFX_LightenMaskBlueSse2,
    GFX_DarkenMaskSse2, GFX_MaskGreenSse2,    GFX_MaskRedBoostSse2, GFX_MaskRedSse2,
    GFX_AddBytesSse2,   GFX_GrayTo32Sse2,     GFX_LetterboxPlain,   GFX_Glow8Sse2,
    GFX_Glow32Sse2,     GFX_SpriteAdd32Sse2, GFX_RaysSse2,        true};
#endif

// The module's one state: the forms in use. It starts as the plain forms (valid even before the
// start-up choice below has run) and is switched once when the program starts.
Kernels g_kernels = kPlain;

bool CpuHasSse2() {
#if GFX_HAVE_SSE2 && (defined(__x86_64__) || defined(__i386__))
  // The start-up choice runs among the static initialisers, possibly before the run time's own
  // processor probe: probe first.
  __builtin_cpu_init();
  return __builtin_cpu_supports("sse2");
#elif GFX_HAVE_SSE2
  return true;
#else
  return false;
#endif
}

const bool g_startupChoice = GFX_SelectSimd(true);

}  // namespace

bool GFX_SelectSimd(bool wanted) {
  g_kernels = kPlain;
#if GFX_HAVE_SSE2
  if (wanted && CpuHasSse2()) g_kernels = kSse2;
#else
  (void)wanted;
#endif
  (void)g_startupChoice;
  return g_kernels.simd;
}

bool GFX_SimdInUse() { return g_kernels.simd; }

// --- the operations, over the current view's sizes ---

void GFX_CrossFade(void* dst, const void* a, const void* b, int32_t t) {
  if (!dst || !a || !b) return;
  g_kernels.CrossFade(dst, a, b, t, GBL_SizeBytes);
}
void GFX_Average(void* dst, const void* src) {
  if (!dst || !src) return;
  g_kernels.Average(dst, src, GBL_SizeBytes / 4);
}
void GFX_LightenMask(uint32_t* dst, const uint32_t* src, const uint8_t* mask, int32_t count) {
  if (!dst || !src || !mask) return;
  g_kernels.LightenMask(dst, src, mask, count);
}
void GFX_LightenMaskBlue(uint32_t* dst, const uint32_t* src, const uint8_t* mask) {
  if (!dst || !src || !mask) return;
  g_kernels.LightenMaskBlue(dst, src, mask, GBL_Size);
}
void GFX_DarkenMask(uint32_t* dst, const uint32_t* src, const uint8_t* mask, int32_t count) {
  if (!dst || !src || !mask) return;
  g_kernels.DarkenMask(dst, src, mask, count);
}
void GFX_MaskGreen(uint32_t* dst, const uint32_t* src, const uint8_t* mask, int32_t count) {
  if (!dst || !src || !mask) return;
  g_kernels.MaskGreen(dst, src, mask, count);
}
void GFX_MaskRedBoost(uint32_t* dst, const uint32_t* src, const uint8_t* mask, int32_t count) {
  if (!dst || !src || !mask) return;
  g_kernels.MaskRedBoost(dst, src, mask, count);
}
void GFX_MaskRed(uint32_t* dst, const uint32_t* src, const uint8_t* mask, int32_t count) {
  if (!dst || !src || !mask) return;
  g_kernels.MaskRed(dst, src, mask, count);
}
void GFX_AddBytes(void* dst, const void* a, const void* b, int32_t count) {
  if (!dst || !a || !b) return;
  g_kernels.AddBytes(dst, a, b, count);
}
void GFX_GrayTo32(uint32_t* dst, const uint8_t* src, int32_t count) {
  if (!dst || !src) return;
  g_kernels.GrayTo32(dst, src, count);
}
void GFX_Letterbox(uint32_t* buffer) {
  if (!buffer) return;
  g_kernels.Letterbox(buffer, GBL_Width, GBL_Height);
}

namespace {
// Rows y0..y1 clipped to the current view; false when nothing is left.
bool ClipRows(int32_t* y0, int32_t* y1) {
  if (*y0 < 0) *y0 = 0;
  if (*y1 > GBL_Height - 1) *y1 = GBL_Height - 1;
  return GBL_Width > 0 && *y0 <= *y1;
}
}  // namespace

void GFX_Glow8(uint8_t* buffer, int32_t y0, int32_t y1, int8_t c) {
  if (!buffer || c == 0 || !ClipRows(&y0, &y1)) return;
  g_kernels.Glow8(buffer, GBL_Width, y0, y1, c, 0);
}

void GFX_GlowCut8(uint8_t* buffer, int32_t y0, int32_t y1, int8_t c) {
  if (!buffer || c == 0 || !ClipRows(&y0, &y1)) return;
  int32_t cut = 0;
  if (c > 0) {
    // Worked out in eight bits: large c wraps round, and a result with the top bit set means 0.
    const uint8_t t = (uint8_t)(2 * (34 - c));
    cut = (t & 0x80) ? 0 : t;
  }
  g_kernels.Glow8(buffer, GBL_Width, y0, y1, c, cut);
}

void GFX_Glow32(uint32_t* buffer, int32_t y0, int32_t y1, int8_t c) {
  if (!buffer || c == 0 || !ClipRows(&y0, &y1)) return;
  g_kernels.Glow32(buffer, GBL_Width, y0, y1, c);
}

void GFX_SpriteAdd32(uint32_t* dst, const uint32_t* sprite, int32_t cx, int32_t cy, int32_t size) {
  if (!dst || !sprite) return;
  g_kernels.SpriteAdd32(dst, sprite, cx, cy, size);
}

void GFX_Rays(int32_t lightX, int32_t lightY, uint32_t* dst, const uint32_t* src) {
  if (!dst || !src) return;
  g_kernels.Rays(lightX, lightY, dst, src, GBL_Width, GBL_Height, GFX_RaySeed);
}
