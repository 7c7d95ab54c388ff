// MIREO: the Bezier surface scenes. The play functions share the second surface's mesh and its
// matrix through the timeline's frame order: MIREO_Play3 and MIREO_Play4 draw what MIREO_Play2
// prepared in the same or an earlier frame.
#include "parts/mireo.h"

#include <cmath>
#include <cstring>

#include "base/memory.h"
#include "engine3d/engine3d.h"
#include "guio/guio.h"
#include "image/image.h"
#include "parts/gbl.h"
#include "video/view.h"

namespace {

constexpr double kPi = 3.141621;  // the show's own pi
constexpr uint32_t kMesh = 20;    // vertices per side of both meshes

struct MireoState {
  bool ready = false;
  TW3D_BezierCurve a[5] = {};
  TW3D_BezierCurve b[5] = {};
  TW3D_BezierSurface s1 = {};
  TW3D_BezierSurface s2 = {};
  TW3D_Texture* l1 = nullptr;  // "data\bloblgt1.tga"
  TW3D_Texture* l2 = nullptr;  // "data\bloblgt2.tga"
  TImage* background = nullptr;
  TW3D_Camera* camera = nullptr;
  TW3D_Object* mesh = nullptr;  // the second surface's mesh, kept by MIREO_Play2
  TW3D_Matrix m = {};           // kept by MIREO_Play2
};
MireoState g;
// Live mode puts this back as loading left it when it jumps.
const bool kKept = MEM_KeepState(&g);

bool ShowView() { return GBL_Bits && GBL_Width == 320 && GBL_Height == 240 && GBL_Pitch == 320; }

// The light comes from the viewer's side of the sheets.
void SetLight() {
  TW3D_Vector light = {0, 0, 1400};
  VECTOR_Normalize(&light);
  TW3D_SetLight(&light);
}

void SelectDefaultCamera(const TW3D_Camera* before) {
  // Without a default camera the projection in force before the call comes back.
  if (!CAMERA_SelectDefault()) CAMERA_Select(const_cast<TW3D_Camera*>(before));
}

}  // namespace

void MIREO_Animate(TW3D_BezierSurface* surface, uint32_t column0, float x) {
  const double p = 30.0 * x, q = 35.0 * x, r = 24.0 * x, s = 26.0 * x;
  TW3D_Vector v;
  const uint32_t c1 = column0, c2 = column0 + 1;

  BEZIER_SurfaceGet(&v, surface, 1, c1);
  v.x = (float)(-350 * std::cos(p));
  v.z = (float)(2750 * std::sin(q));
  BEZIER_SurfaceSet(surface, 1, c1, &v);

  BEZIER_SurfaceGet(&v, surface, 1, c2);
  v.x = (float)(650 * std::cos(r));
  v.y = (float)(250 * std::sin(q));
  v.z = (float)(-2000 * std::sin(s));
  BEZIER_SurfaceSet(surface, 1, c2, &v);

  BEZIER_SurfaceGet(&v, surface, 2, c1);
  v.x = (float)(750 * std::sin(p));
  v.y = (float)(-250 * std::sin(s));
  v.z = (float)(4610 * std::cos(r));
  BEZIER_SurfaceSet(surface, 2, c1, &v);

  BEZIER_SurfaceGet(&v, surface, 2, c2);
  v.y = (float)(450 * std::cos(r));
  v.z = (float)(-3110 * std::sin(p));
  BEZIER_SurfaceSet(surface, 2, c2, &v);

  BEZIER_SurfaceGet(&v, surface, 3, c1);
  v.x = (float)(350 * std::sin(q));
  v.z = (float)(-4750 * std::sin(r));
  BEZIER_SurfaceSet(surface, 3, c1, &v);

  BEZIER_SurfaceGet(&v, surface, 3, c2);
  v.x = (float)(-250 * std::cos(q));
  v.z = (float)(2750 * std::sin(s));
  BEZIER_SurfaceSet(surface, 3, c2, &v);
}

bool MIREO_Init() {
  g = MireoState();
  // Every 3D part draws through the start-up clipper and draw list from here on.
  TW3D_SelectStartupInstances();
  BEZIER_Init();

  // Five rows of four points across x; y runs from top to bottom.
  static const float kX[5] = {-1050, -250, 0, 250, 1050};
  static const float kZ[5] = {30, -10, -10, -10, 30};
  static const float kY[4] = {1050, 200, -200, -1050};
  BEZIER_SurfaceInit(&g.s1, 5);
  for (int i = 0; i < 5; i++) {
    BEZIER_CurveInit(&g.a[i], 4, 1);
    for (int k = 0; k < 4; k++) BEZIER_CurveAddPoint(&g.a[i], kX[i], kY[k], kZ[i]);
    BEZIER_SurfaceAddCurve(&g.s1, &g.a[i]);
  }
  if (!BEZIER_ToObject(&g.s1, kMesh, kMesh, "data\\blob4.tga")) return false;

  // The same rows closed off by one pinch point at both ends.
  BEZIER_SurfaceInit(&g.s2, 5);
  for (int i = 0; i < 5; i++) {
    BEZIER_CurveInit(&g.b[i], 6, 1);
    BEZIER_CurveAddPoint(&g.b[i], -1050, 30, -1000);
    for (int k = 0; k < 4; k++) BEZIER_CurveAddVector(&g.b[i], &g.a[i].points[k]);
    BEZIER_CurveAddPoint(&g.b[i], -1050, 30, -1000);
    BEZIER_SurfaceAddCurve(&g.s2, &g.b[i]);
  }
  if (!BEZIER_ToObject(&g.s2, kMesh, kMesh, "data\\text5.tga")) return false;

  g.l2 = TEXTURE_Add("data\\bloblgt2.tga");
  g.l1 = TEXTURE_Add("data\\bloblgt1.tga");
  // MIREO_Play2 copies rows 20..219 of it: a smaller picture is refused (and those rows stay
  // black) rather than read past its end.
  g.background = GBL_LoadPicture("data\\abel.tga", 32, 320, 220);
  if (g.background) IMAGE_FlipV(g.background);
  if (GBL_Width >= 2)
    g.camera = CAMERA_New(GBL_Width - 2, GBL_Height, (float)(GBL_Width >> 1),
                          (float)(GBL_Height >> 1), 10, 10000, 50, 1);
  g.ready = true;
  return true;
}

void MIREO_Free() {
  g.ready = false;
  g.mesh = nullptr;
  BEZIER_SurfaceFree(&g.s1);
  BEZIER_Free();
  if (g.l2) TEXTURE_Delete(g.l2);
  g.l2 = nullptr;
}

void MIREO_Register() {
  GUIO_AddPublicFunction(MIREO_Play, "MIREO_Play");
  GUIO_AddPublicFunction(MIREO_Play2, "MIREO_Play2");
  GUIO_AddPublicFunction(MIREO_Play3, "MIREO_Play3");
  GUIO_AddPublicFunction(MIREO_Play4, "MIREO_Play4");
  GUIO_AddPublicFunction(MIREO_Layer1, "MIREO_Layer1");
}

void MIREO_Play(float x) {
  if (!g.ready || !GBL_Bits) return;
  std::memset(GBL_Bits, 0, (size_t)GBL_Size * 4);
  MIREO_Animate(&g.s1, 1, x);
  TW3D_Matrix c;
  MATRIX_LookAt(&c, 0, 0, 1500, 0, 0, 0, 360 * x);
  SetLight();
  TW3D_Frustum* frustum = TW3D_CurrentFrustum();
  TW3D_DrawList* list = TW3D_GetState()->drawList;
  if (!frustum || !list) return;
  // The current projection stays: the default camera is in force.
  DRAWLIST_Reset(list);
  CAMERA_BuildFrustum(frustum, &c);
  TW3D_SetSecondTexture(g.l1);
  OBJECT_TwoTextures(&c, BEZIER_UpdateObject(&g.s1, kMesh, kMesh));
  DRAWLIST_Flush(list);
}

void MIREO_Play2(float x) {
  if (!g.ready || !ShowView()) return;
  uint32_t* bits = GBL_Bits;
  std::memset(bits, 0, 320 * 20 * 4);
  std::memset(bits + 220 * 320, 0, 320 * 20 * 4);
  for (int y = 20; y < 220; y++) {
    uint32_t* row = bits + y * 320;
    if (g.background)
      std::memcpy(row, g.background->Bits + (size_t)y * g.background->Pitch, 320 * 4);
    else
      std::memset(row, 0, 320 * 4);
  }

  TW3D_SetFlatColour(0x000000);
  MIREO_Animate(&g.s2, 2, x);
  SetLight();
  g.mesh = BEZIER_UpdateObject(&g.s2, kMesh, kMesh);

  const float o = 720 * x;
  TW3D_Matrix look, turn;
  MATRIX_Rotate(&turn, 0, 0, 0);
  // Seen towards a shifted target, the surface halves the background where it falls: a shadow.
  MATRIX_LookAt(&look, 1000, 1000, 1000, 200, 100, 50, o);
  MATRIX_Multiply(&g.m, &look, &turn);
  TW3D_Frustum* frustum = TW3D_CurrentFrustum();
  if (frustum) {
    CAMERA_BuildFrustum(frustum, &g.m);
    OBJECT_HalfNow(&g.m, g.mesh);
  }
  MATRIX_LookAt(&look, 1000, 1000, 1000, 0, 0, 0, o);
  MATRIX_Multiply(&g.m, &look, &turn);
}

void MIREO_Play3(float) {
  TW3D_Frustum* frustum = TW3D_CurrentFrustum();
  TW3D_DrawList* list = TW3D_GetState()->drawList;
  if (!g.ready || !g.mesh || !g.camera || !frustum || !list || !GBL_Bits) return;
  const TW3D_Camera before = *CAMERA_Current();
  CAMERA_Select(g.camera);
  CAMERA_BuildFrustum(frustum, &g.m);
  DRAWLIST_Reset(list);
  TW3D_SetSecondTexture(g.l2);
  OBJECT_TwoTextures(&g.m, g.mesh);
  DRAWLIST_Flush(list);
  SelectDefaultCamera(&before);
}

void MIREO_Play4(float) {
  TW3D_Frustum* frustum = TW3D_CurrentFrustum();
  if (!g.ready || !g.mesh || !g.camera || !frustum || !GBL_Bits) return;
  const TW3D_Camera before = *CAMERA_Current();
  CAMERA_Select(g.camera);
  CAMERA_BuildFrustum(frustum, &g.m);
  TW3D_SetFlatColour(0xFFFFFF);
  OBJECT_OutlineNow(&g.m, g.mesh);
  SelectDefaultCamera(&before);
}

void MIREO_Layer1(float x) { MIREO_Negative(GBL_Bits, (float)std::sin(x * kPi)); }

void MIREO_Negative(uint32_t* pixels, float a) {
  if (!pixels || GBL_Size <= 0) return;
  if (!(a > 0)) a = 0;
  if (a > 1) a = 1;
  const int32_t c = (int32_t)(255 * a);
  // f(v) = (v + (((255 - 2v) c) >> 8)) mod 256, tabulated once per call.
  uint8_t f[256];
  for (int32_t v = 0; v < 256; v++) f[v] = (uint8_t)(v + (((255 - 2 * v) * c) >> 8));
  for (int32_t i = 0; i < GBL_Size; i++) {
    const uint32_t p = pixels[i];
    const uint32_t r = (p >> 16) & 0xFF, gr = (p >> 8) & 0xFF, b = p & 0xFF;
    // Red from green, green from blue, blue from red.
    pixels[i] = (p & 0xFF000000u) | ((uint32_t)f[gr] << 16) | ((uint32_t)f[b] << 8) | f[r];
  }
}

TW3D_BezierSurface* MIREO_Surface(int32_t n) {
  if (!g.ready) return nullptr;
  return n == 1 ? &g.s1 : n == 2 ? &g.s2 : nullptr;
}
const TW3D_Object* MIREO_KeptMesh() { return g.mesh; }
const TW3D_Matrix* MIREO_KeptMatrix() { return g.mesh ? &g.m : nullptr; }

// --- the part as the driver lists it -------------------------------------------------------

namespace {
const char kMireo[] = "data\\blob4.tga, data\\text5.tga, data\\bloblgt2.tga, data\\abel.tga";
// The records of the public functions the part registers (tgf names --long, tgf check).
const GUIO_Info kRecords[] = {
    {"MIREO_Play", GUIO_SEQUENCE, "MIREO", "the Bezier sheet, first motion", kMireo, ""},
    {"MIREO_Play2", GUIO_SEQUENCE, "MIREO", "the Bezier sheet, second motion", kMireo, ""},
    {"MIREO_Play3", GUIO_SEQUENCE, "MIREO", "the Bezier sheet, third motion", kMireo, ""},
    {"MIREO_Play4", GUIO_SEQUENCE, "MIREO", "the Bezier sheet, fourth motion", kMireo, ""},
    {"MIREO_Layer1", GUIO_SEQUENCE, "MIREO", "the negative colour layer (layer)", GUIO_NO_DATA, ""},
};
}  // namespace

const PARTS_Part MIREO_Part = {"MIREO", MIREO_Init, MIREO_Register, MIREO_Free, kRecords, sizeof kRecords / sizeof kRecords[0]};
