// SystemR ellipsoids (axis-aligned): shape setter, preparation, intersections, normal, colour.
#include <cmath>

#include "systemr/sysr_internal.h"

// Radii must be nonzero, since only their inverse squares are kept: rx = 2 stores 0.25. The flags
// word is replaced, so BUMP or TRANSPARENT_TEXT must be set afterwards.
void SYSR_SetEllipse(float x, float y, float z, float rx, float ry, float rz, int32_t receive,
                     int32_t make) {
  TRObject* o = SYSR_State.Ellipse;
  if (!o) return;
  o->Position = TRVector{x, y, z};
  o->Ellipse.InvRadiusSq = TRVector{1.0f / (rx * rx), 1.0f / (ry * ry), 1.0f / (rz * rz)};
  o->Flags = SYSR_ShapeFlags(receive, make);
  SYSR_Trace("    Position: <%3.3f,%3.3f,%3.3f>", (double)x, (double)y, (double)z);
  SYSR_Trace("    Radius  : <%3.3f,%3.3f,%3.3f>", (double)rx, (double)ry, (double)rz);
}

// The origin terms of the ray quadric: (o - c) / r^2 per axis and
// C = sum (o - c)^2 / r^2 - 1.
static void OriginTerms(const TRObject* o, const TRVector& origin, TRVector* oterm, float* c) {
  const TRVector& inv = o->Ellipse.InvRadiusSq;
  // C is negative inside the surface, zero on it and positive outside. With all radii 2, centre 0
  // and origin (4,0,0), the x term is 1 and C is 3.
  TRVector d = SYSR_Sub(origin, o->Position);
  *oterm = TRVector{d.x * inv.x, d.y * inv.y, d.z * inv.z};
  *c = d.x * oterm->x + d.y * oterm->y + d.z * oterm->z - 1.0f;
}

// a = sum d^2 / r^2, b = sum d (o - c) / r^2; the roots are scaled by 1/a.
static int32_t EllipseHit(TRObject* o, const TRVector& oterm, float c, const TRVector* dir,
                          float* t, float* tFar) {
  const TRVector& inv = o->Ellipse.InvRadiusSq;
  // b is half the usual linear coefficient, so the discriminant is b^2 - C*a without the factor 4.
  // Continuing the example with dir (-1,0,0): b = -1, a = 0.25, the discriminant is 0.25 and the
  // roots are 2 and 6.
  float b = dir->x * oterm.x + dir->y * oterm.y + dir->z * oterm.z;
  float a = dir->x * dir->x * inv.x + dir->y * dir->y * inv.y + dir->z * dir->z * inv.z;
  return SYSR_SelectRoot(a, 1.0f / a, b, c, t, tFar, &o->Inside);
}

// Must run again after the origin, shape or TextScale changes: primary rays reuse OTerm and C, and
// the texture lookup uses AngleScale.
void SYSR_EllipsePrepare(const TRVector* origin) {
  TRObject* o = SYSR_State.Ellipse;
  if (!o) return;
  // Prepared whether visible or not.
  TREllipseData& e = o->Ellipse;
  const TRVector& c = o->Position;
  e.AngleScale = o->TextScale * SYSR_128_OVER_PI;
  OriginTerms(o, *origin, &e.OTerm, &e.C);
  e.CTerm = TRVector{c.x * e.InvRadiusSq.x, c.y * e.InvRadiusSq.y, c.z * e.InvRadiusSq.z};
  e.CenterTerm = c.x * e.CTerm.x + c.y * e.CTerm.y + c.z * e.CTerm.z;
}

int32_t SYSR_EllipseIntersectPrimary(const TRVector* dir, float* t, float* tFar) {
  TRObject* o = SYSR_State.Ellipse;
  if (!o || !(o->Flags & VISIBLE)) return 0;
  return EllipseHit(o, o->Ellipse.OTerm, o->Ellipse.C, dir, t, tFar);
}

int32_t SYSR_EllipseIntersect(const TRVector* origin, const TRVector* dir, float* t,
                              float* tFar) {
  TRObject* o = SYSR_State.Ellipse;
  if (!o || !(o->Flags & VISIBLE)) return 0;
  TRVector oterm;
  float c;
  // Computed into locals so that secondary rays leave the terms cached for primary rays intact.
  OriginTerms(o, *origin, &oterm, &c);
  return EllipseHit(o, oterm, c, dir, t, tFar);
}

// Solves the quadric itself instead of calling EllipseHit, so a shadow test does not disturb the
// Inside mark that SYSR_EllipseNormal reads.
int32_t SYSR_EllipseOccludes(const TRVector* origin, const TRVector* dir) {
  TRObject* o = SYSR_State.Ellipse;
  if (!o || !(o->Flags & MAKE_SHADOW)) return 0;
  const TRVector& inv = o->Ellipse.InvRadiusSq;
  TRVector oterm;
  float c;
  OriginTerms(o, *origin, &oterm, &c);
  float b = dir->x * oterm.x + dir->y * oterm.y + dir->z * oterm.z;
  float a = dir->x * dir->x * inv.x + dir->y * dir->y * inv.y + dir->z * dir->z * inv.z;
  float disc = b * b - c * a;
  // A ray that only grazes the surface (discriminant 0) casts no shadow; NaN is rejected too.
  if (!(disc > 0.0f)) return 0;
  float t = (std::sqrt(disc) - b) / a;  // the larger root only
  // The exit point must lie within the segment. From (4,0,0) with radii 2, dir (-8,0,0) exits at
  // 0.75 and blocks, while dir (-4,0,0) ends inside, exits at 1.5 and does not.
  return t > 0.0f && t < 1.0f ? 1 : 0;
}

void SYSR_EllipseNormal(const TRVector* point, TRVector* n, float* word, int32_t mode) {
  TRObject* o = SYSR_State.Ellipse;
  if (!o) return;
  TRVector d = SYSR_Sub(*point, o->Position);
  if (o->Flags & BUMP) {
    // The offset depends on y alone, repeats every 2 units and stays within -2 to 2; at d.y = 0.5
    // it is 2.
    float w = 2.0f * std::sin(3.14159265f * d.y);
    *n = TRVector{d.x + w, d.y + w, d.z + w};
  } else {
    // The gradient of the quadric points along d / r^2; its constant factor drops out in the
    // normalization.
    const TRVector& inv = o->Ellipse.InvRadiusSq;
    *n = TRVector{d.x * inv.x, d.y * inv.y, d.z * inv.z};
  }
  SYSR_Normalize(n);
  // Inside comes from the latest EllipseHit, so the hit must precede this call. Both conditions
  // together still flip the normal only once.
  if (mode == 1 || o->Inside) *n = TRVector{-n->x, -n->y, -n->z};
  if (word) *word = 0.0f;
}

void SYSR_EllipseSurfaceColor(TRColor* out, const TRVector* point) {
  TRObject* o = SYSR_State.Ellipse;
  if (!o) return;
  *out = o->Color;
  if (o->Texture) {
    uint32_t n = o->TextSize & 31u;
    uint32_t size = 1u << n;
    float half = (float)size / 2.0f;
    TRVector d = SYSR_Sub(*point, o->Position);
    // The ratio is the same for d and -d, so opposite points share a texel. Angles span -pi/2 to
    // pi/2: with TextScale 1 and a size of 256, rows run from about 64 to 192.
    float a = std::atan(d.y / d.z);
    float b = std::atan(d.x / d.z);
    uint16_t mask = (uint16_t)(size - 1u);
    // The mask wraps out-of-range values, negative ones included: -1 becomes 255 for a size of
    // 256.
    uint16_t row = (uint16_t)SYSR_Trunc(a * o->Ellipse.AngleScale + half) & mask;
    uint16_t col = (uint16_t)SYSR_Trunc(b * o->Ellipse.AngleScale + half) & mask;
    *out = SYSR_TexelColor(o->Texture[((uint32_t)row << n) + col]);
  }
  if (o->Flags & TRANSPARENT_TEXT) {
    // Transparency is rebuilt for each point from the alpha just found, which is the object's own
    // colour alpha when there is no texture. A nonzero alpha moves into Alpha and the returned
    // colour becomes zero.
    o->Flags &= ~TRANSPARENT;
    o->Alpha = 0;
    if (out->A) {
      o->Alpha = out->A;
      *out = TRColor{0, 0, 0, 0};
      o->Flags |= TRANSPARENT;
    }
  }
}
