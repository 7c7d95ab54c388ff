// SystemR blobs: up to 20 unit-radius components whose summed field is marched along the ray.
#include <cmath>

#include "systemr/sysr_internal.h"

namespace {

constexpr int32_t kMaxSteps = 1000000;

TRObject* CurrentBlob() { return SYSR_State.Blob; }

// Clamps the stored count to 0..SYSR_MAX_BLOB_COMPONENTS, so the loops here stay within the
// component arrays.
int32_t Components(const TRObject* o) {
  int32_t n = o->Blob.Count;
  if (n < 0) return 0;
  return n > SYSR_MAX_BLOB_COMPONENTS ? SYSR_MAX_BLOB_COMPONENTS : n;
}

// The field at p: sum strength / |p - c|^2 (squared) or sum strength / |p - c|.
float Field(const TRObject* o, const TRVector& p, bool squared) {
  float sum = 0.0f;
  for (int32_t i = 0; i < Components(o); i++) {
    const TRObject* c = o->Blob.Components[i];
    TRVector d = SYSR_Sub(p, c->Position);
    float dd = SYSR_Dot(d, d);
    // With strength 1 at distance 0.5 the squared form adds 4 and the plain form 2; at distance 1
    // both add 1.
    sum += o->Blob.Strength[i] / (squared ? dd : std::sqrt(dd));
  }
  return sum;
}

// Marches from the nearest component entry to the farthest exit in steps of `step`; the first
// point whose field exceeds the component count is the hit.
int32_t BlobHit(TRObject* o, const TRVector& origin, const TRVector* dir, bool primary,
                float step, float* t, float* tFar) {
  if (!(o->Flags & VISIBLE)) return 0;
  o->Inside = 0;
  bool any = false;
  float entry = 0.0f, exitT = 0.0f;
  // The march covers the union of the spheres' spans, gaps included: spans 2..4 and 3..6 give
  // 2..6.
  for (int32_t i = 0; i < Components(o); i++) {
    TRObject* c = o->Blob.Components[i];
    float tn, tf;
    int32_t hit = primary ? SYSR_SpherePrimaryObj(c, dir, &tn, &tf)
                          : SYSR_SphereIntersectObj(c, &origin, dir, &tn, &tf);
    if (!hit) continue;
    float nearT = c->Inside ? 0.0f : tn;  // from inside a component the march starts here
    float farT = c->Inside ? tn : tf;
    // The first sphere hit sets both ends outright; otherwise the initial zero would always win as
    // the nearest entry.
    if (!any || nearT < entry) entry = nearT;
    if (!any || farT > exitT) exitT = farT;
    any = true;
  }
  if (!any) return 0;
  float threshold = (float)o->Blob.Count;
  // The step count is bounded so that a far-flung blob costs time, never a hang.
  float tt = entry;
  // Each position is computed from k rather than accumulated, so rounding errors don't pile up
  // over a long march.
  for (int32_t k = 0; tt < exitT && k < kMaxSteps; k++, tt = entry + (float)k * step) {
    TRVector p{origin.x + tt * dir->x, origin.y + tt * dir->y, origin.z + tt * dir->z};
    // The hit is the sample itself, not refined, so it can lie up to one step past the surface.
    // The outputs are written only here.
    if (Field(o, p, primary) > threshold) {
      *t = tt;
      *tFar = exitT;
      return 1;
    }
  }
  return 0;
}

}  // namespace

void SYSR_SetBlob(float x, float y, float z, int32_t receive, int32_t make) {
  TRObject* o = CurrentBlob();
  if (!o) return;
  // The field uses the components' own positions; this one is the centre for the texture lookup in
  // SYSR_BlobSurfaceColor.
  o->Position = TRVector{x, y, z};
  o->Flags = SYSR_ShapeFlags(receive, make);
}

int32_t SYSR_AddBlobComponent(float x, float y, float z, float strength) {
  TRObject* o = CurrentBlob();
  if (!o) return -1;
  // Tested before the sphere is made, so a full blob is left unchanged.
  if (Components(o) >= SYSR_MAX_BLOB_COMPONENTS) {
    SYSR_Report("SystemR can't add blob component [%p]", (void*)o);
    return -1;
  }
  TRObject* c = SYSR_NewSphere();
  if (!c) return -1;
  c->Position = TRVector{x, y, z};
  c->Sphere.Radius = 1.0f;
  c->Sphere.RadiusSq = 1.0f;
  c->Flags = VISIBLE;
  int32_t i = Components(o);
  o->Blob.Components[i] = c;
  o->Blob.Strength[i] = strength;
  // The count is also the field threshold, so every component added raises by one the sum a hit
  // needs.
  o->Blob.Count = i + 1;
  o->Blob.CountSq = o->Blob.Count * o->Blob.Count;
  return i;
}

// Needed before SYSR_BlobIntersectPrimary, which takes its ray origin from here, and again after a
// component is added or the origin moves.
void SYSR_BlobPrepare(const TRVector* origin) {
  TRObject* o = CurrentBlob();
  if (!o) return;
  o->Blob.Origin = *origin;
  for (int32_t i = 0; i < Components(o); i++)
    SYSR_SpherePrepareObj(o->Blob.Components[i], origin);
}

int32_t SYSR_BlobIntersectPrimary(const TRVector* dir, float* t, float* tFar) {
  TRObject* o = CurrentBlob();
  return o ? BlobHit(o, o->Blob.Origin, dir, true, 0.01f, t, tFar) : 0;
}

// Takes any origin without preparation, but steps ten times coarser than the primary ray and sums
// strength over plain distance.
int32_t SYSR_BlobIntersect(const TRVector* origin, const TRVector* dir, float* t, float* tFar) {
  TRObject* o = CurrentBlob();
  return o ? BlobHit(o, *origin, dir, false, 0.1f, t, tFar) : 0;
}

int32_t SYSR_BlobOccludes(const TRVector* origin, const TRVector* dir) {
  TRObject* o = CurrentBlob();
  if (!o || !(o->Flags & MAKE_SHADOW)) return 0;
  TRVector d = *dir;
  // The length of dir is the segment's length, so it must be taken before normalizing. A length of
  // 1 is sampled at 0.4 and 0.8.
  float len = std::sqrt(SYSR_Dot(d, d));
  SYSR_Normalize(&d);
  float threshold = (float)o->Blob.Count;
  // Strictly between the ends of the segment.
  float tt = 0.4f;
  for (int32_t k = 1; tt < len && k <= kMaxSteps; k++, tt = (float)k * 0.4f) {
    TRVector p{origin->x + tt * d.x, origin->y + tt * d.y, origin->z + tt * d.z};
    if (Field(o, p, false) > threshold) return 1;
  }
  return 0;
}

void SYSR_BlobNormal(const TRVector* point, TRVector* n, float* word, int32_t mode) {
  TRObject* o = CurrentBlob();
  if (!o) return;
  TRVector sum{0.0f, 0.0f, 0.0f};
  for (int32_t i = 0; i < Components(o); i++) {
    TRVector d = SYSR_Sub(*point, o->Blob.Components[i]->Position);
    // The weight needs the real distance, so it is computed before d becomes a unit vector; near
    // components dominate the normal.
    float w = o->Blob.Strength[i] / SYSR_Dot(d, d);
    SYSR_Normalize(&d);
    sum = TRVector{sum.x + w * d.x, sum.y + w * d.y, sum.z + w * d.z};
  }
  SYSR_Normalize(&sum);
  if (mode == 1 || o->Inside) sum = TRVector{-sum.x, -sum.y, -sum.z};
  *n = sum;
  if (word) *word = 0.0f;
}

void SYSR_BlobSurfaceColor(TRColor* out, const TRVector* point) {
  TRObject* o = CurrentBlob();
  if (!o) return;
  if (!o->Texture) {
    *out = o->Color;
    return;
  }
  TRVector d = SYSR_Sub(*point, o->Position);
  float a = std::atan(d.y / d.z);
  float b = std::atan(d.x / d.z);
  // The mask wraps the angle into the 128 x 128 texture, negatives too: -1 becomes 127.
  uint32_t row = (uint32_t)SYSR_Trunc(a * o->Blob.AngleScale) & 127u;
  uint32_t col = (uint32_t)SYSR_Trunc(b * o->Blob.AngleScale) & 127u;
  *out = SYSR_TexelColor(o->Texture[row * 128u + col]);
}
