// Single-precision vectors, affine 3 x 4 matrices and planes: the primitives under every 3D
// routine. The frame is left-handed: x right, y up, z away from the eye into the screen.
// Angles are degrees at every interface, turned into radians with TW3D_PI / 180.
#pragma once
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

TW3D_Vector* VECTOR_Set(TW3D_Vector* v, float x, float y, float z);
void VECTOR_Sub(TW3D_Vector* out, const TW3D_Vector* a, const TW3D_Vector* b);
// out = a + t*(b - a), per component.
void VECTOR_Lerp(TW3D_Vector* out, const TW3D_Vector* a, const TW3D_Vector* b, float t);
float VECTOR_Dot(const TW3D_Vector* a, const TW3D_Vector* b);
float VECTOR_Length(const TW3D_Vector* v);
// v *= 1/sqrt(v.v). A zero vector (or one whose reciprocal length is not finite) is left as it
// is, so the result is always finite for finite input.
void VECTOR_Normalize(TW3D_Vector* v);

// out = R*p + t. out may be p.
void MATRIX_Transform(TW3D_Vector* out, const TW3D_Vector* p, const TW3D_Matrix* m);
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
void PLANE_FromPoints(TW3D_Plane* plane, const TW3D_Vector* p0, const TW3D_Vector* p1,
                      const TW3D_Vector* p2);
float PLANE_Distance(const TW3D_Plane* plane, const TW3D_Vector* p);
