// Single-precision vectors, affine 3 x 4 matrices and planes: the primitives under every 3D
// routine. The frame is left-handed: x right, y up, z away from the eye into the screen.
// Angles are degrees at every interface, turned into radians with TW3D_PI / 180.
#pragma once
#include <cmath>
#include <cstdint>

// The value of pi used by every angle and progress-to-radians conversion of the show.
constexpr float TW3D_PI = 3.141621f;

struct TW3D_Vector {
  float x, y, z;
};

// Rows of four: m0 m1 m2 m3 / m4 m5 m6 m7 / m8 m9 m10 m11. Columns 0..2 are the linear part R,
// column 3 the translation t; a column point p maps to R*p + t.
struct TW3D_Matrix {
  float m[12];
};

// Unit normal (nx, ny, nz) and d: the points p with n.p = d; signed distance n.p - d.
struct TW3D_Plane {
  float nx, ny, nz, d;
};

// The vector, transform and plane helpers are inline: the polygonizer and the drawers call them
// per vertex and per face. Each is written operation by operation, in the order given.
inline TW3D_Vector* VECTOR_Set(TW3D_Vector* v, float x, float y, float z) {
  v->x = x;
  v->y = y;
  v->z = z;
  return v;
}
inline void VECTOR_Sub(TW3D_Vector* out, const TW3D_Vector* a, const TW3D_Vector* b) {
  out->x = a->x - b->x;
  out->y = a->y - b->y;
  out->z = a->z - b->z;
}
// out = a + t*(b - a), per component.
inline void VECTOR_Lerp(TW3D_Vector* out, const TW3D_Vector* a, const TW3D_Vector* b, float t) {
  out->x = a->x + t * (b->x - a->x);
  out->y = a->y + t * (b->y - a->y);
  out->z = a->z + t * (b->z - a->z);
}
inline float VECTOR_Dot(const TW3D_Vector* a, const TW3D_Vector* b) {
  return a->x * b->x + a->y * b->y + a->z * b->z;
}
inline float VECTOR_Length(const TW3D_Vector* v) { return std::sqrt(VECTOR_Dot(v, v)); }
// v *= 1/sqrt(v.v). A zero vector (or one whose reciprocal length is not finite) is left as it
// is, so the result is always finite for finite input.
inline void VECTOR_Normalize(TW3D_Vector* v) {
  float len2 = VECTOR_Dot(v, v);
  if (!(len2 > 0.0f)) return;  // zero (or NaN): nothing to scale
  float inv = 1.0f / std::sqrt(len2);
  if (!std::isfinite(inv)) return;
  v->x *= inv;
  v->y *= inv;
  v->z *= inv;
}

// out = R*p + t. out may be p.
inline void MATRIX_Transform(TW3D_Vector* out, const TW3D_Vector* p, const TW3D_Matrix* m) {
  const float* r = m->m;
  float x = r[0] * p->x + r[1] * p->y + r[2] * p->z + r[3];
  float y = r[4] * p->x + r[5] * p->y + r[6] * p->z + r[7];
  float z = r[8] * p->x + r[9] * p->y + r[10] * p->z + r[11];
  out->x = x;
  out->y = y;
  out->z = z;
}
// out = a*b: b is applied first, then a. out may be a or b.
void MATRIX_Multiply(TW3D_Matrix* out, const TW3D_Matrix* a, const TW3D_Matrix* b);
// Rz(az)*Ry(ay)*Rx(ax), angles in degrees, zero translation: turns about x first, then y, z.
TW3D_Matrix* MATRIX_Rotate(TW3D_Matrix* out, float ax, float ay, float az);
// World-to-camera matrix looking from eye at target, turned by roll degrees about the view
// direction. Eye equal to target gives the identity rotation (yaw and pitch 0).
TW3D_Matrix* MATRIX_LookAt(TW3D_Matrix* out, float ex, float ey, float ez, float tx, float ty,
                           float tz, float roll);
// Inverse of a rotation-plus-translation matrix: R^T and -R^T*t. out may be m.
void MATRIX_InvertRigid(TW3D_Matrix* out, const TW3D_Matrix* m);
void MATRIX_Identity(TW3D_Matrix* out);

// n = normalize((p1 - p0) x (p2 - p0)), d = n.p0: the normal points to the side from which
// p0, p1, p2 appear clockwise. Collinear points give n = 0, d = 0 (every distance is 0).
inline void PLANE_FromPoints(TW3D_Plane* plane, const TW3D_Vector* p0, const TW3D_Vector* p1,
                             const TW3D_Vector* p2) {
  TW3D_Vector e1, e2;
  VECTOR_Sub(&e1, p1, p0);
  VECTOR_Sub(&e2, p2, p0);
  TW3D_Vector n = {e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z,
                   e1.x * e2.y - e1.y * e2.x};
  VECTOR_Normalize(&n);
  plane->nx = n.x;
  plane->ny = n.y;
  plane->nz = n.z;
  plane->d = VECTOR_Dot(&n, p0);
}
inline float PLANE_Distance(const TW3D_Plane* plane, const TW3D_Vector* p) {
  return plane->nx * p->x + plane->ny * p->y + plane->nz * p->z - plane->d;
}
