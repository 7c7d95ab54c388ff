// SPHERE: the star swarm, and the sphere-map background drawn by ADN and GREETZ.
#include "parts/sphere.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/memory.h"
#include "base/rand.h"
#include "engine3d/camera.h"
#include "gfx2d/gfx.h"
#include "guio/guio.h"
#include "image/image.h"
#include "parts/gbl.h"
#include "video/view.h"

namespace {

struct SphereState {
  SPHERE_Star Stars[SPHERE_StarCount];
  TImage* Flare;         // "data\flar1.tga", 64 x 64 32-bit texels
  TW3D_Camera* Camera;   // the part's own projection
  float FovOffset;
  float SizeOffset;
  float Previous;        // progress of the last SPHERE_Scene1 call
  bool Started;          // false until the first SPHERE_Scene1 call
};
SphereState g_sphere;
// Live mode puts this back as loading left it when it jumps.
const bool kSphereKept = MEM_KeepState(&g_sphere);

// The grid of texel coordinates; rows are 64 pairs apart.
struct MapState {
  int32_t Grid[SPHEREMAP_Rows][64][2];
};
MapState g_map;

const bool kMapKept = MEM_KeepState(&g_map);

// trunc(v) as an integer, held within +-2^30 (anything that far out is off the view; NaN gives
// the far edge), so that no conversion overflows and later sums stay in range.
int32_t TruncClamped(double v) {
  if (!(v > -1073741824.0)) return -1073741824;
  if (v > 1073741824.0) return 1073741824;
  return (int32_t)v;
}

}  // namespace

bool SPHERE_Init() {
  for (SPHERE_Star& star : g_sphere.Stars) {
    const float px = (float)(RAND_Next() % 200 + 100);
    const float py = (float)(RAND_Next() % 200 + 100);
    const float pz = (float)(RAND_Next() % 200 + 100);
    const float a = (float)(RAND_Next() % 360);
    const float b = (float)(RAND_Next() % 360);
    const float c = (float)(RAND_Next() % 360);
    TW3D_Matrix m;
    MATRIX_Rotate(&m, c, b, a);
    TW3D_Vector p;
    VECTOR_Set(&p, px, py, pz);
    MATRIX_Transform(&star.Position, &p, &m);
    star.Phase = (float)(RAND_Next() % 360);
    star.Speed = (float)(RAND_Next() % 10 - 5);
  }
  g_sphere.Flare = GBL_LoadPicture("data\\flar1.tga", 32, 64, 64, true);
  if (!g_sphere.Flare) return false;
  const uint32_t w = GBL_Width > 0 ? (uint32_t)GBL_Width : 320u;
  const uint32_t h = GBL_Height > 0 ? (uint32_t)GBL_Height : 240u;
  g_sphere.Camera = CAMERA_New(w, h, (float)(w >> 1), (float)(h >> 1), 10, 10000, 60, 1);
  g_sphere.FovOffset = 0;
  g_sphere.SizeOffset = 0;
  g_sphere.Previous = 0;
  g_sphere.Started = false;
  return true;
}

void SPHERE_Free() {
  if (g_sphere.Flare) IMAGE_Free(g_sphere.Flare);
  g_sphere.Flare = nullptr;
  if (g_sphere.Camera) CAMERA_Free(g_sphere.Camera);
  g_sphere.Camera = nullptr;
}

void SPHERE_Register() {
  GUIO_AddPublicFunction(SPHERE_Scene1, "SPHERE_Scene1");
  GUIO_AddPublicFunction(SPHERE_Layer1, "SPHERE_Layer1");
  GUIO_AddPublicFunction(SPHERE_Layer2, "SPHERE_Layer2");
  GUIO_AddPublicFunction(SPHERE_Layer3, "SPHERE_Layer3");
}

void SPHERE_Scene1(float x) {
  if (!g_sphere.Started) {
    g_sphere.Previous = x;
    g_sphere.Started = true;
  }
  const float dt = x - g_sphere.Previous;
  g_sphere.Previous = x;
  if (!GBL_Bits || !GBL_CheckShowView("SPHERE")) return;
  std::memset(GBL_Bits, 0, (size_t)GBL_SizeBytes);
  if (!g_sphere.Camera || !g_sphere.Flare) return;

  // The default camera is selected again at the end; without one (tools, tests) the camera in
  // force now is put back.
  TW3D_Camera previous = *CAMERA_Current();
  CAMERA_Set(g_sphere.Camera, (uint32_t)GBL_Width, (uint32_t)GBL_Height,
             (float)(GBL_Width >> 1), (float)(GBL_Height >> 1), 10, 10000,
             80 + g_sphere.FovOffset, 1);
  CAMERA_Select(g_sphere.Camera);

  TW3D_Matrix r;
  MATRIX_Rotate(&r, 400 * x, 600 * x, 800 * x);
  const uint32_t* flare = (const uint32_t*)g_sphere.Flare->Bits;
  for (SPHERE_Star& star : g_sphere.Stars) {
    TW3D_Vector q;
    MATRIX_Transform(&q, &star.Position, &r);
    if (!(q.z > 0)) continue;  // behind the viewer: not drawn, phase kept
    TW3D_Vector s;
    CAMERA_Project(&s, &q);
    const float theta = star.Phase * 2 * TW3D_PI / 360;
    const float sx = s.x + 100 * std::sin(theta);
    const float sy = s.y + 60 * std::cos(theta);
    star.Phase += star.Speed * dt * 1000;
    const float size = (float)(RAND_Next() % 10) + g_sphere.SizeOffset + 32 * (1 - s.z);
    GFX_SpriteAdd32(GBL_Bits, flare, TruncClamped(sx), TruncClamped(sy), TruncClamped(size));
  }
  if (CAMERA_GetDefault())
    CAMERA_SelectDefault();
  else
    CAMERA_Select(&previous);
}

void SPHERE_Layer1(float x) { g_sphere.FovOffset = 100 * std::sin(x * TW3D_PI); }
void SPHERE_Layer2(float x) { g_sphere.SizeOffset = 64 * std::sin(x * TW3D_PI); }
void SPHERE_Layer3(float x) { g_sphere.FovOffset = 120 * (1 - x); }

const SPHERE_Star* SPHERE_Stars() { return g_sphere.Stars; }
float SPHERE_FovOffset() { return g_sphere.FovOffset; }
float SPHERE_SizeOffset() { return g_sphere.SizeOffset; }

void SPHEREMAP_Grid(float a, float b, float c) {
  // Angles that are not numbers leave the view unturned rather than poisoning the grid.
  const double ra = std::isfinite(a) ? a : 0.0;
  const double rb = std::isfinite(b) ? b : 0.0;
  const double rc = std::isfinite(c) ? c : 0.0;
  const double sa = std::sin(ra), ca = std::cos(ra);
  const double sb = std::sin(rb), cb = std::cos(rb);
  const double sc = std::sin(rc), cc = std::cos(rc);
  // Rz(c) Ry(b) Rx(a), row by row, as MATRIX_Rotate builds it.
  const double r[3][3] = {
      {cb * cc, sa * sb * cc - ca * sc, ca * sb * cc + sa * sc},
      {cb * sc, ca * cc + sa * sb * sc, ca * sb * sc - sa * cc},
      {-sb, sa * cb, ca * cb},
  };
  const double toTexels = 512.0 / (double)TW3D_PI;
  for (int32_t n = 0; n < SPHEREMAP_Rows; n++) {
    const double y = 8.0 * n - 100.0;
    for (int32_t m = 0; m < SPHEREMAP_Columns; m++) {
      const double x = 8.0 * m - 160.0;
      // D = R^T (x, y, 256).
      const double dx = x * r[0][0] + y * r[1][0] + 256.0 * r[2][0];
      double dy = x * r[0][1] + y * r[1][1] + 256.0 * r[2][1];
      const double dz = x * r[0][2] + y * r[1][2] + 256.0 * r[2][2];
      if (std::fabs(dy) < 0.005) dy = 0.005;
      // The smaller root of |t D|^2 = 1024^2: the sphere behind D.
      const double k = -1024.0 / std::sqrt(dx * dx + dy * dy + dz * dz);
      double px = k * dx;
      const double py = k * dy, pz = k * dz;
      if (px == 0) px = 1;
      const double len = std::sqrt(px * px + py * py + pz * pz);
      g_map.Grid[n][m][0] = (int32_t)std::ceil(512.0 * pz / len);
      g_map.Grid[n][m][1] = (int32_t)std::ceil(std::fabs(std::atan(py / px)) * toTexels);
    }
  }
}

// Texel coordinates step in 16.16 fixed point: the edges of a block move by one eighth of their
// corner difference per row, the row position by one eighth of the row's width per pixel.
void SPHEREMAP_Draw(uint32_t* destination, const uint32_t* texture) {
  if (!destination || !texture) return;
  for (int32_t n = 0; n < SPHEREMAP_Rows - 1; n++) {
    for (int32_t m = 0; m < SPHEREMAP_Columns - 1; m++) {
      const int32_t* tl = g_map.Grid[n][m];
      const int32_t* tr = g_map.Grid[n][m + 1];
      const int32_t* bl = g_map.Grid[n + 1][m];
      const int32_t* br = g_map.Grid[n + 1][m + 1];
      int32_t lu = tl[0] * 65536, lv = tl[1] * 65536;
      int32_t ru = tr[0] * 65536, rv = tr[1] * 65536;
      const int32_t dlu = (bl[0] - tl[0]) * 8192, dlv = (bl[1] - tl[1]) * 8192;
      const int32_t dru = (br[0] - tr[0]) * 8192, drv = (br[1] - tr[1]) * 8192;
      uint32_t* out = destination + 8 * n * 320 + 8 * m;
      for (int32_t row = 0; row < 8; row++) {
        int32_t u = lu, v = lv;
        const int32_t su = (ru - lu) >> 3, sv = (rv - lv) >> 3;
        for (int32_t px = 0; px < 8; px++) {
          out[px] = texture[((u >> 16) & 255) * 256 + ((v >> 16) & 255)];
          u += su;
          v += sv;
        }
        lu += dlu;
        lv += dlv;
        ru += dru;
        rv += drv;
        out += 320;
      }
    }
  }
}

bool SPHEREMAP_GridPoint(int32_t n, int32_t m, int32_t* u, int32_t* v) {
  if (n < 0 || n >= SPHEREMAP_Rows || m < 0 || m >= SPHEREMAP_Columns) return false;
  if (u) *u = g_map.Grid[n][m][0];
  if (v) *v = g_map.Grid[n][m][1];
  return true;
}

// --- the part as the driver lists it -------------------------------------------------------

namespace {
const char kSphere[] = "data\\flar1.tga (the star sprite)";
// The records of the public functions the part registers (tgf names --long, tgf check).
const GUIO_Info kRecords[] = {
    {"SPHERE_Scene1", GUIO_SEQUENCE, "SPHERE", "the star sphere turning", kSphere, ""},
    {"SPHERE_Layer1", GUIO_SEQUENCE, "SPHERE", "swells and settles the field-of-view offset (layer)", GUIO_NO_DATA, ""},
    {"SPHERE_Layer2", GUIO_SEQUENCE, "SPHERE", "the stars' size, second curve (layer)", GUIO_NO_DATA, ""},
    {"SPHERE_Layer3", GUIO_SEQUENCE, "SPHERE", "the field-of-view offset falling from 120 to 0 (layer)", GUIO_NO_DATA, ""},
};
}  // namespace

const PARTS_Part SPHERE_Part = {"SPHERE", SPHERE_Init, SPHERE_Register, SPHERE_Free, kRecords, sizeof kRecords / sizeof kRecords[0]};
