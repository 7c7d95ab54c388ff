// ECPMC: the ray-cast scenes. Each Prepare builds its scene's world, camera, light, objects and
// layer chain and makes them current; each Runeando animates the current scene with its
// progress and renders it into the current view.
//
// The records of a scene are taken once, the first time its Prepare runs, and built again in
// place when it runs again: GetMem never gives memory back, so a script that runs a Prepare
// many times must not take new records every time.
#include "parts/ecpmc.h"

#include "base/memory.h"
#include "base/rand.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "guio/guio.h"
#include "video/view.h"

namespace {

constexpr double kPi = 3.141621;  // the show's own pi, for every progress-to-radians turn

// The three marble layers: stripes through a three-entry ramp, turbulence animated by the
// sequences.
TRTextureLayer MakeLayer(float r0, float g0, float b0, float r1, float g1, float b1, float size,
                         float amp, int32_t octaves) {
  TRTextureLayer l = {};
  l.Kind = SYSR_LAYER_STRIPES;
  l.RampCount = 3;
  l.Ramp[0] = {0.0f, r0, g0, b0, 0.0f};
  l.Ramp[1] = {0.5f, r1, g1, b1, 1.0f};
  l.Ramp[2] = {1.0f, r0, g0, b0, 0.0f};
  l.Size = size;
  l.Noise = {0.5f, amp, octaves};
  l.Turbulence[0] = 1.25f;
  l.Turbulence[1] = 1.2f;
  l.Turbulence[2] = 1.82f;
  return l;
}
TRTextureLayer L1 = MakeLayer(0.4f, 0.1f, 0.1f, 0.8f, 0.8f, 0.8f, 0.5f, 1.3f, 2);
TRTextureLayer L2 = MakeLayer(0.9f, 0.1f, 0.1f, 0.8f, 0.8f, 0.8f, 0.5f, 1.3f, 3);
TRTextureLayer L3 = MakeLayer(0.3f, 0.2f, 0.8f, 0.45f, 0.56f, 0.23f, 1.6f, 1.5f, 2);

constexpr int32_t kMaxObjects = 15;

// One scene's records, kept for the next run of its Prepare.
struct Scene {
  TRWorld* world = nullptr;
  TRCamera* camera = nullptr;
  TRLight* light = nullptr;
  TRObject* objects[kMaxObjects] = {};
  uint16_t ids[kMaxObjects] = {};
  int32_t count = 0;  // objects added by the last Prepare
};

struct EcpmcState {
  Scene scenes[4];  // scenes 1, 2, 4, 5
  float flyInSpeed = 0;
  float tunnelSpeed = 1.0f;
  // The lit flights: the distance flown and the progress it was last advanced at; the light of
  // the beat being played (1 on it, 0 once it has died away).
  double flown = 0;
  float lastT = -1.0f;
  float beat = 0.0f;
  bool lit = false;  // the sequences draw the lit forms
};
EcpmcState g;
// Live mode puts this back as loading left it when it jumps.
const bool kKept = MEM_KeepState(&g);

Scene* SceneOf(int32_t n) {
  switch (n) {
    case 1: return &g.scenes[0];
    case 2: return &g.scenes[1];
    case 4: return &g.scenes[2];
    case 5: return &g.scenes[3];
    default: return nullptr;
  }
}

// The raytracer's reports are ignored: the show goes on after every one of them.
void IgnoreReport(const char*) {}

// The renderer and the interpolation write rows of 320 pixels, 240 rows.
bool ShowView() { return GBL_Bits && GBL_Width == 320 && GBL_Height == 240 && GBL_Pitch == 320; }

// Three RAND_Next() % 255 values taken in the order red, green, blue.
void RandomColour() {
  int32_t r = RAND_Next() % 255;
  int32_t gr = RAND_Next() % 255;
  int32_t b = RAND_Next() % 255;
  SYSR_SetColor(r, gr, b);
}

// Common steps 1 to 4: handler, world, camera, light. False when a record cannot be had.
bool BeginScene(Scene* s, float lx, float ly, float lz) {
  SYSR_SetErrorHandler(IgnoreReport);
  if (!s->world) s->world = SYSR_NewWorld();
  if (!s->world) return false;
  SYSR_InitWorld(s->world);
  SYSR_ActivateWorld(s->world);
  SYSR_ClearWorldFlag(0xFFFFFFFFu);
  s->world->Prepared = 0;
  if (!s->camera) s->camera = SYSR_NewCamera();
  if (!s->camera) return false;
  SYSR_ActivateCamera(s->camera);
  const float distance = 256.0f, fov = 70.0f;
  SYSR_SetCamera(0, -3, -5, 0, 0, 0, 0, 1, 0, distance, fov);
  if (!s->light) s->light = SYSR_NewLight();
  if (!s->light) return false;
  SYSR_ActivateLight(SYSR_AddLight(s->light));
  SYSR_SetLight(lx, ly, lz, 255, 255, 255);
  s->count = 0;
  return true;
}

// Adds the scene's object number k (taking the record the first time) and selects it.
TRObject* AddObject(Scene* s, int32_t k, TRObject* (*make)()) {
  if (!s->objects[k]) s->objects[k] = make();
  TRObject* o = s->objects[k];
  if (!o) return nullptr;
  uint16_t id = SYSR_AddObject(o);
  if (id == SYSR_ADD_FAILED) return nullptr;
  SYSR_SelectObject(id);
  s->ids[k] = id;
  s->count = k + 1;
  return o;
}

// Common step 8's layer chain on every object of the scene.
void AttachLayers(Scene* s, TRTextureLayer* chain) {
  for (int32_t k = 0; k < s->count; k++) {
    SYSR_SelectObject(s->ids[k]);
    SYSR_SetLayers(chain);
  }
}

void SetInverseRadii(TRObject* o, double rx, double ry, double rz) {
  if (!o) return;
  o->Ellipse.InvRadiusSq = {(float)(1.0 / (rx * rx)), (float)(1.0 / (ry * ry)),
                            (float)(1.0 / (rz * rz))};
}

void SetTurbulence(TRTextureLayer* l, double x, double y, double z) {
  l->Turbulence[0] = (float)x;
  l->Turbulence[1] = (float)y;
  l->Turbulence[2] = (float)z;
}

// What every Runeando needs: the current world and camera.
TRCamera* CurrentScene() {
  if (!SYSR_GetWorld() || !ShowView()) return nullptr;
  return SYSR_GetCamera();
}

void SetCameraPosition(TRCamera* c, double x, double y, double z) {
  c->Position = {(float)x, (float)y, (float)z};
}

void SetLightPosition(double x, double y, double z) {
  if (TRLight* l = SYSR_GetLight()) l->Position = {(float)x, (float)y, (float)z};
}

// The lit forms: each casts its scene into a frame of its own, over a backdrop, and lays it
// into the whole view.
constexpr int32_t kRows = 240;
uint32_t g_frame[320 * 240];

// The backdrop: a vertical blend from `top` to `bottom` (0xRRGGBB) over the picture's rows.
void Backdrop(uint32_t top, uint32_t bottom) {
  for (int32_t y = 0; y < 240; y++) {
    const int32_t k = y >= kRows ? 256 : y * 256 / (kRows - 1);
    uint32_t c = 0;
    for (int32_t sh = 0; sh <= 16; sh += 8) {
      const int32_t a = (int32_t)((top >> sh) & 255), b = (int32_t)((bottom >> sh) & 255);
      c |= (uint32_t)(a + (b - a) * k / 256) << sh;
    }
    for (int32_t x = 0; x < 320; x++) g_frame[y * 320 + x] = c;
  }
}

// The sky over the plane: the horizon colour where the rays run level, the zenith colour from
// about twenty-five degrees up, so the fogged plane melts into it.
void Sky(TRCamera* c, uint32_t zenith, uint32_t horizon) {
  SYSR_UpdateCamera(320, kRows);
  for (int32_t y = 0; y < kRows; y++) {
    for (int32_t x = 0; x < 320; x++) {
      const float dx = c->Corner.x + x * c->Step[0] + y * c->Step[1];
      const float dy = c->Corner.y + x * c->Step[2] + y * c->Step[3];
      const float dz = c->Corner.z + x * c->Step[4] + y * c->Step[5];
      float up = dy / std::sqrt(dx * dx + dy * dy + dz * dz) * 2.5f;
      up = up < 0 ? 0 : up > 1 ? 1 : up;
      const int32_t k = (int32_t)(up * 256);
      uint32_t col = 0;
      for (int32_t sh = 0; sh <= 16; sh += 8) {
        const int32_t a = (int32_t)((horizon >> sh) & 255), b = (int32_t)((zenith >> sh) & 255);
        col |= (uint32_t)(a + (b - a) * k / 256) << sh;
      }
      g_frame[y * 320 + x] = col;
    }
  }
}

// The beat's light, as the ECPMC_Beat layer left it.
float BeatLight() { return g.beat; }

// The distance flown at progress t with the current speed: it grows by the speed times the
// progress advanced, so a change of speed changes the pace, never the place. A first call, or
// a progress that goes back (a new sequence, a jump), takes the flight as flown at this speed
// from progress 0, so a show started inside the sequence is where a show played through is.
double Fly(float t, double unitsPerProgress) {
  if (g.lastT < 0 || t < g.lastT) g.flown = t * unitsPerProgress * g.tunnelSpeed;
  else g.flown += (t - g.lastT) * unitsPerProgress * g.tunnelSpeed;
  g.lastT = t;
  return g.flown;
}

// Casts the current world into the frame with the shading, interpolates cells of `step` and
// lays the frame into the view.
void CastLit(TRCamera* c, const TRShading& shade, int32_t step) {
  SYSR_UpdateCamera(320, kRows);
  SYSR_SetShading(&shade);
  SYSR_Render(c, 320, kRows, 1, step, step, g_frame);
  SYSR_SetShading(nullptr);
  SYSR_SetCellSize(step);
  SYSR_InterpolateGrid(g_frame, g_frame);
  std::memcpy(GBL_Bits, g_frame, sizeof g_frame);
}

// The tunnel's own marble: deep blue walls with bright cyan veins.
TRTextureLayer L4 = MakeLayer(0.02f, 0.05f, 0.32f, 0.35f, 0.9f, 1.0f, 1.6f, 1.5f, 2);


void LitScene1(float t) {
  TRCamera* c = CurrentScene();
  if (!c) return;
  const double a = 2 * kPi * t, beat = BeatLight();
  // The camera closes in on the ellipsoids as it circles them.
  const double d = 13.0 - 5.0 * t;
  SetCameraPosition(c, d * std::sin(2 * a), std::cos(2 * a) + 3, d * std::cos(2 * a));
  SetLightPosition(19 * std::cos(2 * a), 9.0, 19 * std::sin(2 * a));
  const double R = 2 * std::sin(4.2 * a) + 2.2 + 0.6 * beat;
  SetInverseRadii(ECPMC_SceneObject(1, 0), 2 * std::sin(3 * a) + 2.2, 2 * std::cos(3.2 * a) + 2.2,
                  R);
  SetInverseRadii(ECPMC_SceneObject(1, 1), 2 * std::cos(2.3 * a) + 2.2, R,
                  2 * std::sin(3.4 * a) + 2.2);
  SetInverseRadii(ECPMC_SceneObject(1, 2), 2 * std::cos(2.2 * a) + 2.2,
                  2 * std::cos(4.5 * a) + 2.2, R);
  SetTurbulence(&L1, 0.6 * std::sin(2 * a) + 0.8, 0.6 * std::cos(4 * a) + 0.8,
                0.6 * std::sin(5 * a) + 0.8);
  Backdrop(0x0A0820, 0x2A0E18);
  const TRShading shade = {0.22f, 0.95f + 0.5f * (float)beat, 0.7f, 30.0f, 8.0f, 24.0f, 10, 8, 28};
  CastLit(c, shade, 2);
}

void LitScene2(float t) {
  TRCamera* c = CurrentScene();
  if (!c) return;
  const double a = 2 * kPi * t, beat = BeatLight();
  // The fly-in starts where the ring is already in sight and slows into the orbit, which it
  // meets at t = 0.2 (at the orbit's point there, as the plain form does).
  const double meet = 0.4 * kPi;
  if (t <= 0.2f) {
    const double u = 1.0 - t / 0.2, z = 15 * std::cos(meet);
    SetCameraPosition(c, 15 * std::sin(meet), 10 * std::cos(meet) + 10, z + (70 - z) * u * u);
  } else {
    SetCameraPosition(c, 15 * std::sin(a), 10 * std::cos(a) + 10, 15 * std::cos(a));
  }
  SetLightPosition(c->Position.x + 12 * std::cos(3 * a), c->Position.y + 14,
                   c->Position.z + 12 * std::sin(3 * a));
  Backdrop(0x02040C, 0x101C3A);
  // The fog keeps its depth behind the ring, wherever the camera is on its way in.
  const TRVector& p = c->Position;
  const float reach = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
  const float nearFog = std::max(12.0f, reach - 6.0f);
  const TRShading shade = {0.18f, 0.9f + 0.5f * (float)beat, 0.8f, 40.0f, nearFog, nearFog + 40.0f,
                           4, 8, 20};
  CastLit(c, shade, 2);
}

void LitScene4(float t) {
  TRCamera* c = CurrentScene();
  TRObject* tube = ECPMC_SceneObject(4, 0);
  if (!c || !tube) return;
  const double a = 2 * kPi * t, k = g.tunnelSpeed, beat = BeatLight();
  // The tube lies along x, across the marble's stripes, and moves with the camera: its rings
  // rush past.
  const double x = Fly(t, 240.0);
  tube->Position = {(float)x, 0.0f, 0.0f};
  SetInverseRadii(tube, 90, 7 + 1.5 * std::sin(3 * a), 7 + 1.5 * std::cos(3.2 * a));
  const double wy = 1.6 * std::sin(6 * a * k), wz = 1.2 * std::cos(5 * a * k);
  c->Position = {(float)(x - 60), (float)wy, (float)wz};
  c->Target = {(float)(x + 20), (float)(-0.5 * wy), (float)(-0.5 * wz)};
  const double roll = a * 0.5 * k;
  c->Up = {0.0f, (float)std::cos(roll), (float)std::sin(roll)};
  SetLightPosition(x - 62, wy, wz);
  SetTurbulence(&L4, 1.2 * std::cos(4.4 * a) + 2.8, 1.2 * std::cos(6 * a) + 2.8,
                1.2 * std::sin(3.4 * a) + 2.8);
  // Its own marble, with rings far enough apart that at full speed about two a second pass.
  TRTextureLayer* kept = tube->Layers;
  const float keptScale = tube->TextScale, keptInverse = tube->InvTextScale;
  tube->Layers = &L4;
  tube->TextScale = 45.0f;
  tube->InvTextScale = 1.0f / 45.0f;
  std::memset(g_frame, 0, sizeof g_frame);
  const TRShading shade = {0.3f, 1.0f + 0.5f * (float)beat, 0.5f, 16.0f, 4.0f, 70.0f, 0, 0, 0};
  CastLit(c, shade, 2);
  tube->Layers = kept;
  tube->TextScale = keptScale;
  tube->InvTextScale = keptInverse;
}

void LitScene5(float t) {
  TRCamera* c = CurrentScene();
  if (!c) return;
  const double a = 2 * kPi * t, beat = BeatLight();
  // Low over the plane, flying along z, banking slowly.
  const double z = Fly(t, 160.0), x = 3 * std::sin(a);
  const double h = 1.6 + 0.8 * std::cos(2 * a);
  c->Position = {(float)x, (float)(2 + h), (float)z};
  c->Target = {(float)(x + 2 * std::sin(a + 0.6)), (float)(2 + 0.4 * h), (float)(z + 8)};
  c->Up = {(float)(0.25 * std::sin(a)), 1.0f, 0.0f};
  SetLightPosition(x + 6, 16, z + 30);
  SetTurbulence(&L2, 1.2 * std::cos(4.4 * a) + 1.8, 1.2 * std::cos(6 * a) + 1.8,
                1.2 * std::sin(3.4 * a) + 1.8);
  Sky(c, 0x140A30, 0xF0A070);
  const TRShading shade = {0.25f, 0.9f + 0.6f * (float)beat, 0.4f, 12.0f, 2.0f, 60.0f, 0xF0, 0xA0, 0x70};
  CastLit(c, shade, 2);
}

}  // namespace

void ECPMC_BumpedNormal(const TRVector* point, TRVector* n, float*, int32_t mode) {
  TRObject* o = SYSR_GetCurrentOfKind(SYSR_ELLIPSE);
  if (!o || !point || !n) return;
  static const TRNoiseParams kBump = {0.5f, 2.0f, 1};
  const float e = SYSR_FractalNoise(point->x, point->y, point->z, &kBump);
  n->x = point->x - o->Position.x + e;
  n->y = point->y - o->Position.y + e;
  n->z = point->z - o->Position.z + e * e;
  SYSR_Normalize(n);
  if (mode == 1 || o->Inside) *n = {-n->x, -n->y, -n->z};
}

bool ECPMC_Init() {
  ECPMC_Prepare2(0);
  return true;
}

void ECPMC_Free() {}

void ECPMC_Register() {
  GUIO_AddPublicFunction(ECPMC_Runeando1, "ECPMC_Runeando1");
  GUIO_AddPublicFunction(ECPMC_Runeando2, "ECPMC_Runeando2");
  GUIO_AddPublicFunction(ECPMC_Runeando4, "ECPMC_Runeando4");
  GUIO_AddPublicFunction(ECPMC_Runeando5, "ECPMC_Runeando5");
  GUIO_AddPublicFunction(ECPMC_Prepare1, "ECPMC_Prepare1");
  GUIO_AddPublicFunction(ECPMC_Prepare2, "ECPMC_Prepare2");
  GUIO_AddPublicFunction(ECPMC_Prepare4, "ECPMC_Prepare4");
  GUIO_AddPublicFunction(ECPMC_Prepare5, "ECPMC_Prepare5");
  GUIO_AddPublicFunction(ECPMC_VTo3, "ECPMC_VTo3");
  GUIO_AddPublicFunction(ECPMC_VTo1, "ECPMC_VTo1");
  GUIO_AddPublicFunction(ECPMC_Lit, "ECPMC_Lit");
  GUIO_AddPublicFunction(ECPMC_Beat, "ECPMC_Beat");
}

// Scene 1: three crossed ellipsoids with the noise-bumped normal, marbled by L1.
void ECPMC_Prepare1(float) {
  Scene* s = SceneOf(1);
  if (!BeginScene(s, -20, 27, -20)) return;
  static const float kRadii[3][3] = {{2, 6, 2}, {6, 2, 2}, {2, 2, 6}};
  for (int32_t k = 0; k < 3; k++) {
    TRObject* o = AddObject(s, k, SYSR_NewEllipse);
    if (!o) return;
    SYSR_SetEllipse(0, 0, 0, kRadii[k][0], kRadii[k][1], kRadii[k][2], 1, 1);
    RandomColour();
    SYSR_SetSpecular(1.0f, 80.0f);
    o->Ops.Normal = ECPMC_BumpedNormal;
  }
  SYSR_SetWorldFlag(0x40000000u | 0x4u | 0x8u | 0x10u);
  SYSR_AllocNoiseTables();
  s->world->Ambient = 120.0f;
  AttachLayers(s, &L1);
}

// Scene 2: a ring of fifteen unit spheres, flown into from z = 500.
void ECPMC_Prepare2(float) {
  Scene* s = SceneOf(2);
  if (!BeginScene(s, -20, 27, -20)) return;
  SYSR_UpdateCamera(320, 240);
  for (int32_t k = 0; k < kMaxObjects; k++) {
    const double i = 2.0 * k, j = 8.0 * k;
    TRObject* o = AddObject(s, k, SYSR_NewSphere);
    if (!o) return;
    o->Position = {(float)(5 * std::sin(i * 3.1415 / 15)), (float)(5 * std::cos(i * 3.1415 / 15)),
                   (float)(3 * std::cos(j * 3.1415 / 15))};
    o->Sphere.Radius = 1.0f;
    o->Sphere.RadiusSq = 1.0f;
    o->Flags = VISIBLE | SYSR_FLAG_NOSHADOW;
    RandomColour();
    SYSR_SetSpecular(1.0f, 80.0f);
  }
  // The fly-in starts far out on z and meets the orbit at t = 0.2.
  const double a = 0.4 * kPi;
  SetCameraPosition(s->camera, 15 * std::sin(a), 10 * std::cos(a) + 10, 500);
  g.flyInSpeed = (float)((500 - 15 * std::cos(a)) / 0.2);
  SYSR_SetWorldFlag(0x40000000u | 0x4u | 0x8u | 0x10u);
  SYSR_AllocNoiseTables();
  s->world->Ambient = 120.0f;
}

// Scene 4: the inside of a marbled ellipsoid tunnel.
void ECPMC_Prepare4(float) {
  Scene* s = SceneOf(4);
  if (!BeginScene(s, 0, 0, 0)) return;
  SYSR_UpdateCamera(320, 240);
  if (!AddObject(s, 0, SYSR_NewEllipse)) return;
  SYSR_SetEllipse(0, 0, 0, 20, 60, 20, 1, 1);
  SYSR_SetTextScale(20.0f);
  SYSR_SetFlag(0x2000);
  g.tunnelSpeed = 1.0f;
  SYSR_AllocNoiseTables();
  s->world->Ambient = 10.0f;
  AttachLayers(s, &L3);
}

// Scene 5: a marbled plane flown over.
void ECPMC_Prepare5(float) {
  Scene* s = SceneOf(5);
  if (!BeginScene(s, -1, 1, -1)) return;
  SYSR_UpdateCamera(GBL_Width, GBL_Height);
  if (!AddObject(s, 0, SYSR_NewPlane)) return;
  SYSR_SetPlane(0, 2, 0, 0, 1, 0, 0, 0);
  RandomColour();
  SYSR_SetFlag(0x2000);
  SYSR_SetTextScale(10.0f);
  g.tunnelSpeed = 1.0f;
  SYSR_AllocNoiseTables();
  s->world->Ambient = 120.0f;
  AttachLayers(s, &L2);
}

void ECPMC_VTo3(float) { g.tunnelSpeed = 3.0f; }
void ECPMC_VTo1(float) { g.tunnelSpeed = 1.0f; }

void ECPMC_Runeando1(float t) {
  if (g.lit) return LitScene1(t);
  TRCamera* c = CurrentScene();
  if (!c) return;
  std::memset(GBL_Bits, 0, (size_t)GBL_Size * 4);
  const double a = 2 * kPi * t;
  SetCameraPosition(c, 10 * std::sin(2 * a), std::cos(2 * a) + 3, 10 * std::cos(2 * a));
  SYSR_UpdateCamera(100, 100);
  SetLightPosition(19 * std::cos(2 * a), 3.0, 19 * std::sin(2 * a));
  const double R = 2 * std::sin(4.2 * a) + 2.2;
  SetInverseRadii(ECPMC_SceneObject(1, 0), 2 * std::sin(3 * a) + 2.2, 2 * std::cos(3.2 * a) + 2.2,
                  R);
  SetInverseRadii(ECPMC_SceneObject(1, 1), 2 * std::cos(2.3 * a) + 2.2, R,
                  2 * std::sin(3.4 * a) + 2.2);
  SetInverseRadii(ECPMC_SceneObject(1, 2), 2 * std::cos(2.2 * a) + 2.2,
                  2 * std::cos(4.5 * a) + 2.2, R);
  SetTurbulence(&L1, 0.6 * std::sin(2 * a) + 0.8, 0.6 * std::cos(4 * a) + 0.8,
                0.6 * std::sin(5 * a) + 0.8);
  SYSR_Render(c, 100, 100, 1, 1, 1, GBL_Bits);
}

void ECPMC_Runeando2(float t) {
  if (g.lit) return LitScene2(t);
  TRCamera* c = CurrentScene();
  if (!c) return;
  const double a = 2 * kPi * t;
  if (t <= 0.2f)
    c->Position.z = (float)(500 - (double)t * g.flyInSpeed);
  else
    SetCameraPosition(c, 15 * std::sin(a), 10 * std::cos(a) + 10, 15 * std::cos(a));
  SYSR_UpdateCamera(320, 240);
  SetLightPosition(19 * std::cos(a / 120), 3.0, 19 * std::sin(a / 120));
  // Not cleared: samples that miss keep the previous frame's colour.
  SYSR_Render(c, 320, 240, 1, 2, 2, GBL_Bits);
  SYSR_SetCellSize(2);
  SYSR_InterpolateGrid(GBL_Bits, GBL_Bits);
}

void ECPMC_Runeando4(float t) {
  if (g.lit) return LitScene4(t);
  TRCamera* c = CurrentScene();
  if (!c) return;
  const double a = 2 * kPi * t, k = g.tunnelSpeed;
  SetCameraPosition(c, 0.2 * std::sin(6 * a * k), 0.5 * std::cos(5 * a * k),
                    0.6 * std::cos(4 * a * k));
  SYSR_UpdateCamera(320, 240);
  SetInverseRadii(ECPMC_SceneObject(4, 0), 6 * std::sin(3 * a) + 14.2,
                  6 * std::cos(3.2 * a) + 14.2, 6 * std::sin(4.2 * a) + 13.2);
  SetTurbulence(&L3, 1.2 * std::cos(4.4 * a) + 2.8, 1.2 * std::cos(6 * a) + 2.8,
                1.2 * std::sin(3.4 * a) + 2.8);
  SYSR_SetCellSize(4);
  std::memset(GBL_Bits, 0, (size_t)GBL_Size * 4);
  const int32_t splat = (int32_t)(40 * t) % 3;
  SYSR_SetSplatMode(splat < 0 ? splat + 3 : splat);
  SYSR_Render(c, 317, 220, 1, 4, 4, GBL_Bits);
  SYSR_InterpolateGrid(GBL_Bits, GBL_Bits);
  for (int32_t y = 20; y < 220; y++)
    for (int32_t x = 317; x < 320; x++) GBL_Bits[y * 320 + x] = 0;
}

void ECPMC_Runeando5(float t) {
  if (g.lit) return LitScene5(t);
  TRCamera* c = CurrentScene();
  if (!c) return;
  const double a = 2 * kPi * t;
  SetCameraPosition(c, 2 * std::sin(6 * a), std::cos(5 * a) + 4, 2 * std::cos(4 * a));
  SYSR_UpdateCamera(GBL_Width, GBL_Height);
  SetTurbulence(&L2, 1.2 * std::cos(4.4 * a) + 1.8, 1.2 * std::cos(6 * a) + 1.8,
                1.2 * std::sin(3.4 * a) + 1.8);
  SYSR_SetCellSize(8);
  // Not cleared: samples that miss keep the previous frame's colour.
  SYSR_Render(c, GBL_Width, GBL_Height, 1, 8, 8, GBL_Bits);
  SYSR_InterpolateGrid(GBL_Bits, GBL_Bits);
}

void ECPMC_Beat(float t) {
  const float left = t < 0.0f ? 1.0f : t >= 1.0f ? 0.0f : 1.0f - t;
  g.beat = left * left;
}

void ECPMC_Lit(float) { g.lit = true; }
void ECPMC_SetLit(bool lit) { g.lit = lit; }

TRTextureLayer* ECPMC_Layer(int32_t n) {
  return n == 1 ? &L1 : n == 2 ? &L2 : n == 3 ? &L3 : nullptr;
}

TRObject* ECPMC_SceneObject(int32_t scene, int32_t index) {
  Scene* s = SceneOf(scene);
  if (!s || index < 0 || index >= s->count) return nullptr;
  return s->objects[index];
}

float ECPMC_FlyInSpeed() { return g.flyInSpeed; }
float ECPMC_TunnelSpeed() { return g.tunnelSpeed; }

// --- the part as the driver lists it -------------------------------------------------------

namespace {
const char kEcpmc[] = "nothing: the ray caster's textures are computed";
// The records of the public functions the part registers (tgf names --long, tgf check).
const GUIO_Info kRecords[] = {
    {"ECPMC_Runeando1", GUIO_SEQUENCE, "ECPMC", "animates and ray-casts scene 1", kEcpmc, "ECPMC_Prepare1"},
    {"ECPMC_Runeando2", GUIO_SEQUENCE, "ECPMC", "animates and ray-casts scene 2", kEcpmc, "ECPMC_Prepare2"},
    {"ECPMC_Runeando4", GUIO_SEQUENCE, "ECPMC", "animates and ray-casts scene 4, the tunnel", kEcpmc, "ECPMC_Prepare4"},
    {"ECPMC_Runeando5", GUIO_SEQUENCE, "ECPMC", "animates and ray-casts scene 5", kEcpmc, "ECPMC_Prepare5"},
    {"ECPMC_Prepare1", GUIO_ACTION, "ECPMC", "builds raytraced scene 1", kEcpmc, ""},
    {"ECPMC_Prepare2", GUIO_ACTION, "ECPMC", "builds raytraced scene 2", kEcpmc, ""},
    {"ECPMC_Prepare4", GUIO_ACTION, "ECPMC", "builds raytraced scene 4", kEcpmc, ""},
    {"ECPMC_Prepare5", GUIO_ACTION, "ECPMC", "builds raytraced scene 5", kEcpmc, ""},
    {"ECPMC_VTo3", GUIO_ACTION, "ECPMC", "tunnel speed factor 3", GUIO_NO_DATA, ""},
    {"ECPMC_VTo1", GUIO_ACTION, "ECPMC", "tunnel speed factor 1", GUIO_NO_DATA, ""},
    {"ECPMC_Lit", GUIO_ACTION, "ECPMC", "the ray-cast scenes from now on lit, over the whole view", GUIO_NO_DATA, ""},
    {"ECPMC_Beat", GUIO_SEQUENCE, "ECPMC", "a flash of the lit scenes' light dying away over the layer (layer)", GUIO_NO_DATA, ""},
};
}  // namespace

const PARTS_Part ECPMC_Part = {"ECPMC", ECPMC_Init, ECPMC_Register, ECPMC_Free, kRecords, sizeof kRecords / sizeof kRecords[0]};
