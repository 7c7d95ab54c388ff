// SystemR spheres: shape setter, per-frame preparation, intersections, normal and colour.
#include <cmath>

#include "systemr/sysr_internal.h"

void SYSR_SetSphere(float x, float y, float z, float radius, int32_t receive, int32_t make) {
  TRObject* o = SYSR_State.Sphere;
  if (!o) return;
  o->Position = TRVector{x, y, z};
  o->Sphere.RadiusSq = radius * radius;
  o->Sphere.Radius = radius;
  // Replaces the whole flag word, so flags set on the object earlier are lost; set further ones
  // after the shape.
  o->Flags = SYSR_ShapeFlags(receive, make);
}

// C = |c|^2 + |o|^2 - 2 (o . c) - r^2, the constant term of the ray quadric from origin o.
static float SphereConstant(const TRObject* o, const TRVector& origin, float centerSq) {
  return centerSq + SYSR_Dot(origin, origin) - 2.0f * SYSR_Dot(origin, o->Position) -
         o->Sphere.RadiusSq;
}

void SYSR_SpherePrepareObj(TRObject* o, const TRVector* origin) {
  // A hidden sphere keeps its old derived values, which is harmless because the primary test
  // checks the same flag before reading them.
  if (!(o->Flags & VISIBLE)) return;
  // All primary rays share one origin, so everything that depends on it is worked out once here,
  // leaving one dot product and the root selection per ray.
  o->Sphere.OC = SYSR_Sub(*origin, o->Position);
  o->Sphere.CenterSq = SYSR_Dot(o->Position, o->Position);
  o->Sphere.C = SphereConstant(o, *origin, o->Sphere.CenterSq);
  o->Sphere.AngleScale = o->TextScale * SYSR_128_OVER_PI;
  SYSR_State.DirLenMark = 0;
}

int32_t SYSR_SpherePrimaryObj(TRObject* o, const TRVector* dir, float* t, float* tFar) {
  if (!(o->Flags & VISIBLE)) return 0;
  // The mark stays set across rays, so a caller that moves on to another direction must call
  // SYSR_SetRayLength itself, as CastRay does.
  if (!SYSR_State.DirLenMark) {
    SYSR_SetRayLength(dir);
    SYSR_State.DirLenMark = 1;
  }
  float b = SYSR_Dot(o->Sphere.OC, *dir);
  return SYSR_SelectRoot(SYSR_State.DirLenSq, SYSR_State.InvDirLenSq, b, o->Sphere.C, t, tFar,
                         &o->Inside);
}

int32_t SYSR_SphereIntersectObj(TRObject* o, const TRVector* origin, const TRVector* dir,
                                float* t, float* tFar) {
  if (!(o->Flags & VISIBLE)) return 0;
  TRVector oc = SYSR_Sub(*origin, o->Position);
  float b = SYSR_Dot(oc, *dir);
  float a = SYSR_Dot(*dir, *dir);
  // The origin is arbitrary here, so the prepared OC and C cannot be used. Inside is still
  // overwritten on the shared record.
  float c = SphereConstant(o, *origin, SYSR_Dot(o->Position, o->Position));
  return SYSR_SelectRootDiv(a, b, c, t, tFar, &o->Inside);
}

void SYSR_SpherePrepare(const TRVector* origin) {
  if (SYSR_State.Sphere) SYSR_SpherePrepareObj(SYSR_State.Sphere, origin);
}

int32_t SYSR_SphereIntersectPrimary(const TRVector* dir, float* t, float* tFar) {
  TRObject* o = SYSR_State.Sphere;
  return o ? SYSR_SpherePrimaryObj(o, dir, t, tFar) : 0;
}

int32_t SYSR_SphereIntersect(const TRVector* origin, const TRVector* dir, float* t, float* tFar) {
  TRObject* o = SYSR_State.Sphere;
  return o ? SYSR_SphereIntersectObj(o, origin, dir, t, tFar) : 0;
}

int32_t SYSR_SphereOccludes(const TRVector* origin, const TRVector* dir) {
  TRObject* o = SYSR_State.Sphere;
  // Depends on MAKE_SHADOW, not VISIBLE, so a hidden sphere can still cast a shadow. Inside is
  // left untouched.
  if (!o || !(o->Flags & MAKE_SHADOW)) return 0;
  TRVector oc = SYSR_Sub(*origin, o->Position);
  float b = SYSR_Dot(oc, *dir);
  float a = SYSR_Dot(*dir, *dir);
  float c = SphereConstant(o, *origin, SYSR_Dot(o->Position, o->Position));
  float disc = b * b - c * a;
  if (!(disc > 0.0f)) return 0;
  float t = (std::sqrt(disc) - b) / a;  // the larger root only
  // t counts in lengths of dir, so 1 is its far end. For a = 100, b = -50, c = 24 the root is (10
  // + 50) / 100 = 0.6, which blocks.
  return t > 0.0f && t < 1.0f ? 1 : 0;
}

void SYSR_SphereNormal(const TRVector* point, TRVector* n, float* word, int32_t mode) {
  (void)word;  // the sphere leaves the word alone
  TRObject* o = SYSR_State.Sphere;
  if (!o) return;
  // With BUMP set, n is an input as well: the caller must have filled it, and only the flip below
  // applies.
  if (!(o->Flags & BUMP)) {
    *n = SYSR_Sub(*point, o->Position);
    SYSR_Normalize(n);
  }
  // Inside comes from the latest intersection that met this sphere, so that must precede this
  // call. Both conditions together still flip once.
  if (mode == 1 || o->Inside) *n = TRVector{-n->x, -n->y, -n->z};
}

void SYSR_SphereSurfaceColor(TRColor* out, const TRVector* point) {
  TRObject* o = SYSR_State.Sphere;
  if (!o) return;
  if (!o->Texture) {
    *out = o->Color;
    return;
  }
  // Sphere textures are 128 x 128 whatever the size exponent says.
  float u = std::asin((point->y - o->Position.y) / o->Sphere.Radius);
  float v = std::atan((point->x - o->Position.x) / (point->z - o->Position.z));
  // The mask wraps negative values, so -32 becomes row 96. If rounding pushes the asin argument
  // past 1, the NaN truncates to INT32_MIN and lands on row 0.
  uint32_t row = (uint32_t)SYSR_Trunc(u * o->Sphere.AngleScale) & 127u;
  uint32_t col = (uint32_t)SYSR_Trunc(v * o->Sphere.AngleScale) & 127u;
  *out = SYSR_TexelColor(o->Texture[row * 128u + col]);
}
