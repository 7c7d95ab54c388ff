#include "engine3d/math3d.h"

#include <cmath>

#include "base/trig.h"

namespace {
inline float Radians(float degrees) { return degrees * TW3D_PI / 180.0f; }
}  // namespace

// The product applies b first, then a. It is built in a local matrix so that out may be a or b.
void MATRIX_Multiply(TW3D_Matrix* out, const TW3D_Matrix* a, const TW3D_Matrix* b) {
  TW3D_Matrix r;
  for (int i = 0; i < 3; i++) {
    const float* ar = a->m + 4 * i;
    for (int j = 0; j < 3; j++)
      r.m[4 * i + j] = ar[0] * b->m[j] + ar[1] * b->m[4 + j] + ar[2] * b->m[8 + j];
    // Rotates b's translation by a, then adds a's own translation.
    r.m[4 * i + 3] = ar[0] * b->m[3] + ar[1] * b->m[7] + ar[2] * b->m[11] + ar[3];
  }
  *out = r;
}

TW3D_Matrix* MATRIX_Rotate(TW3D_Matrix* out, float ax, float ay, float az) {
  float a = Radians(ax), b = Radians(ay), c = Radians(az);
  float sa = TRIG_Sinf(a), ca = TRIG_Cosf(a);
  float sb = TRIG_Sinf(b), cb = TRIG_Cosf(b);
  float sc = TRIG_Sinf(c), cc = TRIG_Cosf(c);
  float* m = out->m;
  m[0] = cb * cc;
  m[1] = sa * sb * cc - ca * sc;
  m[2] = ca * sb * cc + sa * sc;
  m[3] = 0.0f;
  m[4] = cb * sc;
  m[5] = ca * cc + sa * sb * sc;
  m[6] = ca * sb * sc - sa * cc;
  m[7] = 0.0f;
  m[8] = -sb;
  m[9] = sa * cb;
  m[10] = ca * cb;
  m[11] = 0.0f;
  return out;
}

TW3D_Matrix* MATRIX_LookAt(TW3D_Matrix* out, float ex, float ey, float ez, float tx, float ty,
                           float tz, float roll) {
  TW3D_Vector d = {tx - ex, ty - ey, tz - ez};
  // The yaw is atan2(x, z) and the pitch asin(y / length) of the direction; their sines and
  // cosines are taken from its coordinates themselves, in double precision: squares, square
  // roots and quotients round the same on every machine, where the C libraries' atan2, asin,
  // sin and cos do not. Straight up or down the yaw is 0; eye on the target: pitch 0 too.
  const double x = d.x, y = d.y, z = d.z;
  const double across = std::sqrt(x * x + z * z), length = std::sqrt(x * x + y * y + z * z);
  float sy = 0.0f, cy = 1.0f;  // of minus the yaw
  float sp = 0.0f, cp = 1.0f;
  if (across > 0.0) {
    sy = (float)(-x / across);
    cy = (float)(z / across);
  }
  if (length > 0.0) {
    sp = (float)(y / length);
    cp = (float)(across / length);
  } else if (!(length == 0.0)) {
    sy = cy = sp = cp = NAN;  // a direction that is not a number stays one
  }
  float r = Radians(-roll);
  float sr = TRIG_Sinf(r), cr = TRIG_Cosf(r);
  float* m = out->m;
  m[0] = cy * cr + sr * sy * sp;
  m[1] = sr * cp;
  m[2] = sy * cr - sr * cy * sp;
  m[4] = cr * sy * sp - cy * sr;
  m[5] = cp * cr;
  m[6] = -cr * cy * sp - sy * sr;
  m[8] = -sy * cp;
  m[9] = sp;
  m[10] = cy * cp;
  // Translation: each row dotted with -eye.
  m[3] = -(m[0] * ex + m[1] * ey + m[2] * ez);
  m[7] = -(m[4] * ex + m[5] * ey + m[6] * ez);
  m[11] = -(m[8] * ex + m[9] * ey + m[10] * ez);
  return out;
}

// The inverse of a pure rotation is its transpose, so m must not contain scale or shear.
void MATRIX_InvertRigid(TW3D_Matrix* out, const TW3D_Matrix* m) {
  const float* a = m->m;
  TW3D_Matrix r;
  float* o = r.m;
  o[0] = a[0];
  o[1] = a[4];
  o[2] = a[8];
  o[4] = a[1];
  o[5] = a[5];
  o[6] = a[9];
  o[8] = a[2];
  o[9] = a[6];
  o[10] = a[10];
  // Uses the transposed rows just stored, so it has to follow them: without rotation, a
  // translation of 5 becomes -5.
  o[3] = -(o[0] * a[3] + o[1] * a[7] + o[2] * a[11]);
  o[7] = -(o[4] * a[3] + o[5] * a[7] + o[6] * a[11]);
  o[11] = -(o[8] * a[3] + o[9] * a[7] + o[10] * a[11]);
  *out = r;
}

void MATRIX_Identity(TW3D_Matrix* out) {
  for (float& v : out->m) v = 0.0f;
  out->m[0] = out->m[5] = out->m[10] = 1.0f;
}
