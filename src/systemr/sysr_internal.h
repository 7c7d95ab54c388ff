// SystemR's module state and the helpers its source files share.
#pragma once
#include <cstdint>

#include "systemr/systemr.h"

constexpr int32_t SYSR_PERM_SIZE = 4096;
constexpr int32_t SYSR_GRAD_SIZE = 267;

struct SYSR_ModuleState {
  TRWorld* World;
  TRCamera* Camera;
  TRLight* Light;
  int32_t LightIndex;
  TRObject* Object;
  int32_t ObjectIndex;
  // The current object of each kind.
  TRObject* Sphere;
  TRObject* Plane;
  TRObject* Cube;
  TRObject* Ellipse;
  TRObject* Blob;
  SYSR_ErrorHandlerFn ErrorHandler;
  // Per-ray values: |d|^2 and 1/|d|^2 of the current direction, and the sphere's mark
  // (cleared by every sphere Prepare, set when a sphere computed them itself).
  float DirLenSq;
  float InvDirLenSq;
  int32_t DirLenMark;
  // Noise tables.
  int16_t* Perm;
  float Grad[SYSR_GRAD_SIZE];
  uint32_t Seed;
  // Renderer settings.
  int32_t CellSize = 1;
  int32_t SplatMode = 0;
  bool ShadingOn = false;
  TRShading Shading = {};
};

// Each thread has its own: the renderer's row workers run on copies of the drawing thread's
// state and objects, so the per-ray values they write never meet.
#define SYSR_TLS thread_local __attribute__((tls_model("initial-exec")))
extern SYSR_TLS SYSR_ModuleState SYSR_State;

// Reports a text through the client's handler (or SYSWIN_Error when none is installed).
void SYSR_Report(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The second call of a fatal-in-intent error: the handler with no text.
void SYSR_ReportFatal();

// Shared geometry. Dot and cross products in the order the code writes them.
inline float SYSR_Dot(const TRVector& a, const TRVector& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline TRVector SYSR_Sub(const TRVector& a, const TRVector& b) {
  return TRVector{a.x - b.x, a.y - b.y, a.z - b.z};
}

// Quadric root selection shared by spheres and ellipsoids: disc = b^2 - C*a must be > 0;
// the roots are (s - b) * invA and (-b - s) * invA. A near root at or below 0.0001 means the
// origin is inside: the far root is returned (tFar = near, inside = 1); both behind: miss.
int32_t SYSR_SelectRoot(float a, float invA, float b, float c, float* t, float* tFar,
                        int32_t* inside);
// The same with plain division by a.
int32_t SYSR_SelectRootDiv(float a, float b, float c, float* t, float* tFar, int32_t* inside);

// The flags word of the shape setters: VISIBLE, RECIVE_SHADOW when receive is 1, MAKE_SHADOW
// when make is 1, and 0x1 when either is 0.
inline uint32_t SYSR_ShapeFlags(int32_t receive, int32_t make) {
  uint32_t f = VISIBLE;
  if (receive == 1) f |= RECIVE_SHADOW;
  if (make == 1) f |= MAKE_SHADOW;
  if (receive == 0 || make == 0) f |= SYSR_FLAG_NOSHADOW;
  return f;
}

// 128 / pi, the texel-per-radian factor of the angle mappings.
constexpr float SYSR_128_OVER_PI = 40.74366543f;

// Kind internals that work on a given record (the table entries pass the current one).
void SYSR_SphereInit(TRObject* o);
void SYSR_PlaneInit(TRObject* o);
void SYSR_EllipseInit(TRObject* o);
bool SYSR_CubeInit(TRObject* o);
void SYSR_BlobInit(TRObject* o);

void SYSR_SpherePrepareObj(TRObject* o, const TRVector* origin);
int32_t SYSR_SpherePrimaryObj(TRObject* o, const TRVector* dir, float* t, float* tFar);
int32_t SYSR_SphereIntersectObj(TRObject* o, const TRVector* origin, const TRVector* dir,
                                float* t, float* tFar);
void SYSR_PlanePrepareObj(TRObject* o, const TRVector* origin);
int32_t SYSR_PlanePrimaryObj(TRObject* o, const TRVector* dir, float* t);
int32_t SYSR_PlaneIntersectObj(TRObject* o, const TRVector* origin, const TRVector* dir,
                               float* t);
void SYSR_PlaneSurfaceColorObj(TRObject* o, TRColor* out, const TRVector* point);

inline TRColor SYSR_TexelColor(uint32_t texel) {
  return TRColor{(uint8_t)texel, (uint8_t)(texel >> 8), (uint8_t)(texel >> 16),
                 (uint8_t)(texel >> 24)};
}

// --- the operation tables' entries: only the module's own files call them ---

// The common setters of every kind's operation table (on the current object).
void SYSR_CommonSetColor(int32_t r, int32_t g, int32_t b);
void SYSR_CommonSetTexture(uint32_t* bitmap);
void SYSR_CommonSetMapTexture(int32_t mode);
void SYSR_CommonSetTextScale(float scale);
void SYSR_CommonSetBump(int32_t type);
void SYSR_CommonSetFlag(uint32_t bits);

// ---------------------------------------------------------------------------------------
// Per-kind operations (the entries of the operation tables)
// ---------------------------------------------------------------------------------------

void SYSR_SpherePrepare(const TRVector* origin);
int32_t SYSR_SphereIntersectPrimary(const TRVector* dir, float* t, float* tFar);
int32_t SYSR_SphereIntersect(const TRVector* origin, const TRVector* dir, float* t, float* tFar);
int32_t SYSR_SphereOccludes(const TRVector* origin, const TRVector* dir);
void SYSR_SphereNormal(const TRVector* point, TRVector* n, float* word, int32_t mode);
void SYSR_SphereSurfaceColor(TRColor* out, const TRVector* point);

void SYSR_PlanePrepare(const TRVector* origin);
int32_t SYSR_PlaneIntersectPrimary(const TRVector* dir, float* t, float* tFar);
int32_t SYSR_PlaneIntersect(const TRVector* origin, const TRVector* dir, float* t, float* tFar);
int32_t SYSR_PlaneOccludes(const TRVector* origin, const TRVector* dir);
void SYSR_PlaneNormal(const TRVector* point, TRVector* n, float* word, int32_t mode);
void SYSR_PlaneSurfaceColor(TRColor* out, const TRVector* point);

void SYSR_EllipsePrepare(const TRVector* origin);
int32_t SYSR_EllipseIntersectPrimary(const TRVector* dir, float* t, float* tFar);
int32_t SYSR_EllipseIntersect(const TRVector* origin, const TRVector* dir, float* t, float* tFar);
int32_t SYSR_EllipseOccludes(const TRVector* origin, const TRVector* dir);
void SYSR_EllipseNormal(const TRVector* point, TRVector* n, float* word, int32_t mode);
void SYSR_EllipseSurfaceColor(TRColor* out, const TRVector* point);

void SYSR_CubePrepare(const TRVector* origin);
int32_t SYSR_CubeIntersectPrimary(const TRVector* dir, float* t, float* tFar);
int32_t SYSR_CubeIntersect(const TRVector* origin, const TRVector* dir, float* t, float* tFar);
int32_t SYSR_CubeOccludes(const TRVector* origin, const TRVector* dir);
void SYSR_CubeNormal(const TRVector* point, TRVector* n, float* word, int32_t mode);
void SYSR_CubeSurfaceColor(TRColor* out, const TRVector* point);
void SYSR_CubeSetColor(int32_t r, int32_t g, int32_t b);
void SYSR_CubeSetTexture(uint32_t* bitmap);
void SYSR_CubeSetTextScale(float scale);

void SYSR_BlobPrepare(const TRVector* origin);
int32_t SYSR_BlobIntersectPrimary(const TRVector* dir, float* t, float* tFar);
int32_t SYSR_BlobIntersect(const TRVector* origin, const TRVector* dir, float* t, float* tFar);
int32_t SYSR_BlobOccludes(const TRVector* origin, const TRVector* dir);
void SYSR_BlobNormal(const TRVector* point, TRVector* n, float* word, int32_t mode);
void SYSR_BlobSurfaceColor(TRColor* out, const TRVector* point);
