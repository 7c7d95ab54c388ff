// SystemR cubes: an axis-aligned box made of six face planes inside a bounding sphere.
#include <cmath>

#include "systemr/sysr_internal.h"

namespace {

// Face order: min z, max z, min x, max x, min y, max y. The axis a face lies across (0 x,
// 1 y, 2 z); the hit point must lie within the box on the other two.
const int kFaceAxis[6] = {2, 2, 0, 0, 1, 1};

float Axis(const TRVector& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

// The face's own axis is skipped because rounding can leave the computed point slightly off the
// plane, which would reject good hits. Face 2 (min x), for example, checks only y and z. Both
// limits are inclusive, so a point on a shared edge belongs to both faces.
bool InsideFace(const TRObject* o, int face, const TRVector& p) {
  const TRCubeData& c = o->Cube;
  for (int axis = 0; axis < 3; axis++) {
    if (axis == kFaceAxis[face]) continue;
    float v = Axis(p, axis);
    if (!(v >= Axis(c.Min, axis) && v <= Axis(c.Max, axis))) return false;
  }
  return true;
}

// Callers run this before they dereference Bound or a face. The range check on Face matters
// because the normal and colour functions use it as an index into Faces.
bool Complete(const TRObject* o) {
  if (!o->Cube.Bound || o->Cube.Face < 0 || o->Cube.Face > 5) return false;
  for (TRObject* f : o->Cube.Faces)
    if (!f) return false;
  return true;
}

// The nearest face hit within the box (start 20000), after a hit on the bounding sphere.
int32_t CubeHit(TRObject* o, const TRVector* origin, const TRVector* dir, bool primary,
                float* t, float* tFar) {
  if (!(o->Flags & VISIBLE) || !Complete(o)) return 0;
  float ts, tsFar;
  // The sphere only rejects rays early; its distances are dropped. The primary form relies on
  // values cached by SYSR_CubePrepare, so those rays must start at the prepared origin.
  int32_t bound = primary ? SYSR_SpherePrimaryObj(o->Cube.Bound, dir, &ts, &tsFar)
                          : SYSR_SphereIntersectObj(o->Cube.Bound, origin, dir, &ts, &tsFar);
  if (!bound) return 0;
  float best = 20000.0f;
  int32_t face = -1;
  for (int i = 0; i < 6; i++) {
    float tf;
    int32_t hit = primary ? SYSR_PlanePrimaryObj(o->Cube.Faces[i], dir, &tf)
                          : SYSR_PlaneIntersectObj(o->Cube.Faces[i], origin, dir, &tf);
    // The strict comparison lets the lower face index win a tie on an edge, and the negated form
    // also drops a NaN distance.
    if (!hit || !(tf < best)) continue;
    TRVector p{origin->x + tf * dir->x, origin->y + tf * dir->y, origin->z + tf * dir->z};
    if (!InsideFace(o, i, p)) continue;
    best = tf;
    face = i;
  }
  // A miss leaves t, tFar and the stored face as they were.
  if (face < 0) return 0;
  // SYSR_CubeNormal and SYSR_CubeSurfaceColor read this index, so they must follow the hit they
  // describe. A later hit on the same cube, a shadow ray's included, replaces it.
  o->Cube.Face = face;
  *t = best;
  *tFar = -2000.0f;
  return 1;
}

TRObject* CurrentCube() { return SYSR_State.Cube; }

}  // namespace

// The two corners may come in any order. Call SYSR_CubePrepare again afterwards, since the cached
// plane and sphere terms depend on the geometry set here.
void SYSR_SetCube(float x0, float y0, float z0, float x1, float y1, float z1, int32_t receive,
                  int32_t make) {
  TRObject* o = CurrentCube();
  if (!o || !Complete(o)) return;
  TRCubeData& c = o->Cube;
  c.Min = TRVector{std::fmin(x0, x1), std::fmin(y0, y1), std::fmin(z0, z1)};
  c.Max = TRVector{std::fmax(x0, x1), std::fmax(y0, y1), std::fmax(z0, z1)};
  uint32_t flags = SYSR_ShapeFlags(receive, make);
  // The whole flags word is replaced, so texture-driven flags such as REFLECT_TEXT have to be set
  // after this call.
  o->Flags = flags;
  o->Position = TRVector{(c.Min.x + c.Max.x) * 0.5f, (c.Min.y + c.Max.y) * 0.5f,
                         (c.Min.z + c.Max.z) * 0.5f};
  // Even faces take the Min corner and odd faces Max, each a point on its own plane. Points and
  // outward normals must keep the order of kFaceAxis.
  const TRVector points[6] = {c.Min, c.Max, c.Min, c.Max, c.Min, c.Max};
  const TRVector normals[6] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0},
                               {1, 0, 0},  {0, -1, 0}, {0, 1, 0}};
  for (int i = 0; i < 6; i++) {
    TRObject* f = c.Faces[i];
    f->Position = points[i];
    f->Plane.Normal = normals[i];
    f->Plane.D = SYSR_Dot(f->Plane.Normal, f->Position);
    // Faces need VISIBLE too, because the plane tests report a miss without it.
    f->Flags = flags;
  }
  TRVector diag = SYSR_Sub(c.Max, c.Min);
  // Half the diagonal reaches all eight corners: a 2 x 2 x 2 box has diag^2 = 12 and a radius of
  // about 1.732.
  float radius = std::sqrt(SYSR_Dot(diag, diag)) * 0.5f;
  c.Bound->Position = o->Position;
  c.Bound->Sphere.Radius = radius;
  c.Bound->Sphere.RadiusSq = radius * radius;
  c.Bound->Flags = flags;
}

// Faces are coloured as well because the surface colour is taken from the face that was hit.
// Values keep their low 8 bits, so 256 becomes 0.
void SYSR_CubeSetColor(int32_t r, int32_t g, int32_t b) {
  TRObject* o = CurrentCube();
  if (!o) return;
  o->Color.R = (uint8_t)r;
  o->Color.G = (uint8_t)g;
  o->Color.B = (uint8_t)b;
  for (TRObject* f : o->Cube.Faces)
    if (f) {
      f->Color.R = (uint8_t)r;
      f->Color.G = (uint8_t)g;
      f->Color.B = (uint8_t)b;
    }
}

// Only the pointer is stored, so the bitmap must outlive its use by the cube and its faces.
void SYSR_CubeSetTexture(uint32_t* bitmap) {
  TRObject* o = CurrentCube();
  if (!o) return;
  o->Texture = bitmap;
  for (TRObject* f : o->Cube.Faces)
    if (f) f->Texture = bitmap;
  SYSR_Trace("    Texture: <%p>", (void*)bitmap);
}

void SYSR_CubeSetTextScale(float scale) {
  TRObject* o = CurrentCube();
  if (!o) return;
  o->TextScale = scale;
  o->InvTextScale = 1.0f / scale;
  for (TRObject* f : o->Cube.Faces)
    if (f) {
      f->TextScale = scale;
      f->InvTextScale = 1.0f / scale;
    }
  SYSR_Trace("    TextScale: <%f>", (double)scale);
}

void SYSR_CubePrepare(const TRVector* origin) {
  TRObject* o = CurrentCube();
  if (!o || !Complete(o)) return;
  // Primary rays arrive without an origin, yet CubeHit needs one to compute the hit point.
  o->Cube.Origin = *origin;
  SYSR_SpherePrepareObj(o->Cube.Bound, origin);
  for (TRObject* f : o->Cube.Faces) SYSR_PlanePrepareObj(f, origin);
}

int32_t SYSR_CubeIntersectPrimary(const TRVector* dir, float* t, float* tFar) {
  TRObject* o = CurrentCube();
  return o ? CubeHit(o, &o->Cube.Origin, dir, true, t, tFar) : 0;
}

int32_t SYSR_CubeIntersect(const TRVector* origin, const TRVector* dir, float* t, float* tFar) {
  TRObject* o = CurrentCube();
  return o ? CubeHit(o, origin, dir, false, t, tFar) : 0;
}

int32_t SYSR_CubeOccludes(const TRVector* origin, const TRVector* dir) {
  TRObject* o = CurrentCube();
  if (!o || !(o->Flags & MAKE_SHADOW)) return 0;
  float t, tFar;
  if (!CubeHit(o, origin, dir, false, &t, &tFar)) return 0;
  // t counts lengths of dir, so this covers the segment from origin to origin + dir, ends
  // excluded. Testing the nearest hit is enough: if it is at 1 or beyond, so are the others.
  return t > 0.0f && t < 1.0f ? 1 : 0;
}

void SYSR_CubeNormal(const TRVector* point, TRVector* n, float* word, int32_t mode) {
  (void)point;
  (void)mode;
  TRObject* o = CurrentCube();
  if (!o || !Complete(o)) return;
  *n = o->Cube.Faces[o->Cube.Face]->Plane.Normal;
  if (word) *word = 1.0f;
}

void SYSR_CubeSurfaceColor(TRColor* out, const TRVector* point) {
  TRObject* o = CurrentCube();
  if (!o || !Complete(o)) return;
  SYSR_PlaneSurfaceColorObj(o->Cube.Faces[o->Cube.Face], out, point);
  if (o->Flags & REFLECT_TEXT) {
    // Cleared first so that a texel with zero alpha does not inherit reflection from the previous
    // point.
    o->Flags &= ~REFLECT;
    if (out->A) {
      o->Reflect = out->A;
      o->Flags |= REFLECT;
    }
  }
}
