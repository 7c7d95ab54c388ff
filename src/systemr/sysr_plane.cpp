// SystemR planes: shape setter, preparation, intersections, normal and tiled texture lookup.
#include "systemr/sysr_internal.h"

void SYSR_SetPlane(float px, float py, float pz, float nx, float ny, float nz, int32_t receive,
                   int32_t make) {
  TRObject* o = SYSR_State.Plane;
  if (!o) return;
  o->Position = TRVector{px, py, pz};
  o->Plane.Normal = TRVector{nx, ny, nz};
  SYSR_Normalize(&o->Plane.Normal);
  o->Plane.D = SYSR_Dot(o->Plane.Normal, o->Position);
  o->Flags = SYSR_ShapeFlags(receive, make);
}

void SYSR_PlanePrepareObj(TRObject* o, const TRVector* origin) {
  if (!(o->Flags & VISIBLE)) return;
  o->Plane.K = o->Plane.D - SYSR_Dot(o->Plane.Normal, *origin);
}

// t = k / (n . dir); a ray parallel to the plane (n . dir exactly 0) or a plane behind the
// origin (t <= 0) is a miss.
static int32_t PlaneHit(const TRObject* o, float k, const TRVector* dir, float* t) {
  float denom = SYSR_Dot(o->Plane.Normal, *dir);
  if (denom == 0.0f) return 0;
  float tt = k / denom;
  if (!(tt > 0.0f)) return 0;
  *t = tt;
  return 1;
}

int32_t SYSR_PlanePrimaryObj(TRObject* o, const TRVector* dir, float* t) {
  if (!(o->Flags & VISIBLE)) return 0;
  return PlaneHit(o, o->Plane.K, dir, t);
}

int32_t SYSR_PlaneIntersectObj(TRObject* o, const TRVector* origin, const TRVector* dir,
                               float* t) {
  if (!(o->Flags & VISIBLE)) return 0;
  return PlaneHit(o, o->Plane.D - SYSR_Dot(o->Plane.Normal, *origin), dir, t);
}

void SYSR_PlanePrepare(const TRVector* origin) {
  if (SYSR_State.Plane) SYSR_PlanePrepareObj(SYSR_State.Plane, origin);
}

int32_t SYSR_PlaneIntersectPrimary(const TRVector* dir, float* t, float* tFar) {
  (void)tFar;  // not written by planes
  TRObject* o = SYSR_State.Plane;
  return o ? SYSR_PlanePrimaryObj(o, dir, t) : 0;
}

int32_t SYSR_PlaneIntersect(const TRVector* origin, const TRVector* dir, float* t, float* tFar) {
  (void)tFar;
  TRObject* o = SYSR_State.Plane;
  return o ? SYSR_PlaneIntersectObj(o, origin, dir, t) : 0;
}

int32_t SYSR_PlaneOccludes(const TRVector* origin, const TRVector* dir) {
  TRObject* o = SYSR_State.Plane;
  if (!o || !(o->Flags & MAKE_SHADOW)) return 0;
  float denom = SYSR_Dot(o->Plane.Normal, *dir);
  if (denom == 0.0f) return 0;
  float t = (o->Plane.D - SYSR_Dot(o->Plane.Normal, *origin)) / denom;
  return t > 0.0f && t < 1.0f ? 1 : 0;
}

void SYSR_PlaneNormal(const TRVector* point, TRVector* n, float* word, int32_t mode) {
  (void)point;
  (void)mode;  // a plane normal is never negated
  TRObject* o = SYSR_State.Plane;
  if (!o) return;
  *n = o->Plane.Normal;
  if (word) *word = 1.0f;
}

void SYSR_PlaneSurfaceColorObj(TRObject* o, TRColor* out, const TRVector* point) {
  *out = o->Color;
  if (o->Texture && o->MapTexture >= 0 && o->MapTexture <= 2) {
    uint32_t n = o->TextSize & 31u;
    uint32_t size = 1u << n;
    float half = (float)(size / 2);
    TRVector d = SYSR_Sub(*point, o->Position);
    float rowD = o->MapTexture == 2 ? d.y : (o->MapTexture == 1 ? d.y : d.z);
    float colD = o->MapTexture == 2 ? d.z : d.x;
    // Each coordinate is trunc(half + TextScale * delta) reduced to 16 bits, so the texel
    // index wraps every size / TextScale units.
    uint16_t row = (uint16_t)SYSR_Trunc(half + o->TextScale * rowD);
    uint16_t col = (uint16_t)SYSR_Trunc(half + o->TextScale * colD);
    const uint32_t* texels = o->Texture;
    // The tile centred on the plane point may carry its own texture.
    if ((o->Flags & CENTRAL_TEXT) && o->Plane.Texture2 && row < size && col < size)
      texels = o->Plane.Texture2;
    uint32_t mask = size - 1u;
    *out = SYSR_TexelColor(texels[((row & mask) << n) + (col & mask)]);
  }
  if (o->Flags & REFLECT_TEXT) {
    o->Flags &= ~REFLECT;
    if (out->A) {
      o->Reflect = out->A;
      o->Flags |= REFLECT;
    }
  }
}

void SYSR_PlaneSurfaceColor(TRColor* out, const TRVector* point) {
  if (SYSR_State.Plane) SYSR_PlaneSurfaceColorObj(SYSR_State.Plane, out, point);
}
