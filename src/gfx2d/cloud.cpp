// Sprite clouds: the generators, the rigid transform and the projected sprite draws.
#include "gfx2d/cloud.h"

#include <cmath>
#include <cstring>

#include "gfx2d/gfx.h"

namespace {

// Clamped again on each use, so the loops below stay under CLOUD_MaxPoints whatever the field
// holds.
int32_t CountOf(const CLOUD_Cloud* cloud) {
  int32_t n = cloud->Count;
  return n < 0 ? 0 : n > CLOUD_MaxPoints ? CLOUD_MaxPoints : n;
}

// trunc(v) as an integer, held within +-2^30 so that later sums cannot overflow (anything that
// far out is off the view anyway); false for NaN.
bool Trunc(double v, int32_t* out) {
  // NaN would pass both range checks below, and converting it to an integer is undefined.
  if (std::isnan(v)) return false;
  if (v > 1073741824.0) v = 1073741824.0;
  if (v < -1073741824.0) v = -1073741824.0;
  *out = (int32_t)v;
  return true;
}

// The sprite centre of a point; false when the point is skipped.
bool Project(const CLOUD_Point& p, int32_t* sx, int32_t* sy) {
  // Perspective with the eye at z = -100: at z = 100, c * 100 is 0.5, so x = 40 lands 20 pixels
  // right of the centre, at 180.
  const double d = 100.0 + p.z;
  if (std::fabs(d) <= 0.0001) return false;  // c would be infinite
  const double c = 1.0 / d;
  // Drops points with |d| of 10000 or more; the negated test also catches a NaN z, which slips
  // past the check above.
  if (!(std::fabs(c) > 0.0001)) return false;
  int32_t x, y;
  // floor comes first so that negative coordinates round down too: -0.5 becomes -1, where
  // truncation alone would give 0.
  if (!Trunc(std::floor(c * 100.0 * p.x), &x) || !Trunc(std::floor(c * 100.0 * p.y), &y))
    return false;
  *sx = x + 160;
  *sy = y + 120;
  return true;
}

// Folding t before scaling bounds the angle however long the show runs.
double Phase(const CLOUD_Cloud* cloud, double t) {
  return std::fmod(t, CLOUD_TwoPi) * 2.0 * CLOUD_Pi * cloud->Speed;
}

// The helix point i before any rotation.
CLOUD_Point HelixPoint(int32_t i, int32_t n, double phi, double radius) {
  // Even and odd points sit half a turn apart, which makes two strands, and the two i / n terms
  // add up to three turns over the cloud. The width factor runs from 0.1 to 2.1, so a strand never
  // collapses onto the axis. Dividing by n is fine because the callers' loops do not run when n is
  // 0.
  const double psi = 0.6 * phi;
  const double s = (i % 2 == 0) ? -1.0 : 1.0;
  const double theta = phi + CLOUD_TwoPi / n * i + s * CLOUD_Pi * 0.5 + (2.0 * CLOUD_Pi * i / n) * 2.0;
  const double spread = (std::cos(i / 10.0 + psi) + 1.1) * radius;
  return CLOUD_Point{(float)(spread * std::cos(theta)), (float)(120.0 - 4.0 * i),
                     (float)((radius * std::sin(theta) + 50.0) / 5.0)};
}

// m[0..2] is the image of the x axis, m[3..5] that of y and m[6..8] that of z; CLOUD_Rotation
// fills m in this layout.
CLOUD_Point Turn(const float m[9], double vx, double vy, double vz) {
  return CLOUD_Point{(float)(m[0] * vx + m[3] * vy + m[6] * vz),
                     (float)(m[1] * vx + m[4] * vy + m[7] * vz),
                     (float)(m[2] * vx + m[5] * vy + m[8] * vz)};
}

// How sprite size follows depth: at z = 10, SIZE_SHRINK gives 20 and SIZE_GROW gives 8.
enum SizeRule { SIZE_SHRINK, SIZE_GROW };

void Draw32(const CLOUD_Cloud* cloud, uint32_t* dst, int32_t n, SizeRule rule) {
  if (!cloud || !dst || !cloud->Sprite32Bits) return;
  // A negative n means the cloud's own count. An explicit n may exceed Count and then also draws
  // the points stored beyond it.
  if (n < 0) n = CountOf(cloud);
  if (n > CLOUD_MaxPoints) n = CLOUD_MaxPoints;
  for (int32_t i = 0; i < n; i++) {
    const CLOUD_Point& p = cloud->Points[i];
    int32_t sx, sy, size, z;
    if (!Project(p, &sx, &sy)) continue;
    if (rule == SIZE_SHRINK) {
      if (!Trunc(25.0 - p.z / 2.0, &size)) continue;
    } else {
      // z is truncated before scaling, which can change the result: 2.6 becomes 2, then 1.6, then
      // size 1, while 2.6 * 0.8 directly would give 2.
      if (!Trunc(p.z, &z) || !Trunc(z * 0.8, &size)) continue;
    }
    GFX_SpriteAdd32(dst, cloud->Sprite32Bits, sx, sy, size);
  }
}

}  // namespace

// The sprite pointers are overwritten, not freed; until they are set again the draw calls return
// at once.
void CLOUD_Init(CLOUD_Cloud* cloud) {
  if (!cloud) return;
  std::memset(cloud->Points, 0, sizeof cloud->Points);
  cloud->Radius = 50.0f;
  cloud->Speed = 500.0f;
  cloud->Count = CLOUD_MaxPoints;
  cloud->Sprite8Bits = nullptr;
  cloud->Sprite32Bits = nullptr;
  std::memset(&cloud->Sprite8, 0, sizeof cloud->Sprite8);
  std::memset(&cloud->Sprite32, 0, sizeof cloud->Sprite32);
}

void CLOUD_SetCount(CLOUD_Cloud* cloud, int32_t n) {
  if (!cloud) return;
  cloud->Count = n < 0 ? 0 : n > CLOUD_MaxPoints ? CLOUD_MaxPoints : n;
}

// As applied by Turn, the rotation by c about z comes first, then b about y, then a about x. With
// c a quarter turn and the others 0, (1, 0, 0) goes to (0, -1, 0).
void CLOUD_Rotation(float a, float b, float c, float m[9]) {
  const double sa = std::sin((double)a), ca = std::cos((double)a);
  const double sb = std::sin((double)b), cb = std::cos((double)b);
  const double sc = std::sin((double)c), cc = std::cos((double)c);
  m[0] = (float)(cb * cc);
  m[1] = (float)(sa * cc * sb - sc * ca);
  m[2] = (float)(ca * cc * sb + sc * sa);
  m[3] = (float)(sc * cb);
  m[4] = (float)(ca * cc + sa * sb * sc);
  m[5] = (float)(ca * sb * sc - sa * cc);
  m[6] = (float)(-sb);
  m[7] = (float)(sa * cb);
  m[8] = (float)(ca * cb);
}

void CLOUD_MakeRing(CLOUD_Cloud* cloud, float t) {
  if (!cloud) return;
  const int32_t n = CountOf(cloud);
  const double phi = Phase(cloud, t);
  cloud->Radius = 70.0f;
  for (int32_t i = 0; i < n; i++) {
    // The two i / n terms make three turns, so with n = 300 the points 0, 100 and 200 coincide.
    const double theta = CLOUD_TwoPi / n * i + phi + (2.0 * CLOUD_Pi * i / n) * 2.0;
    cloud->Points[i] = CLOUD_Point{(float)(70.0 * std::cos(theta)), 0.0f,
                                   (float)((70.0 * std::sin(theta) + 50.0) / 5.0)};
  }
}

void CLOUD_MakeHelixFlat(CLOUD_Cloud* cloud, float t) {
  if (!cloud) return;
  const int32_t n = CountOf(cloud);
  const double phi = Phase(cloud, t);
  // Swings between 3 and 23 with t.
  const double radius = std::cos((double)t) * 10.0 + 13.0;
  cloud->Radius = (float)radius;
  for (int32_t i = 0; i < n; i++) cloud->Points[i] = HelixPoint(i, n, phi, radius);
}

void CLOUD_MakeHelix(CLOUD_Cloud* cloud, float t) {
  if (!cloud) return;
  const int32_t n = CountOf(cloud);
  const double phi = Phase(cloud, t);
  const double radius = std::cos((double)t) * 10.0 + 13.0;
  const double wobble = std::cos(200.0 * t);
  float m[9];
  // The tilt about y stays within 0.2 either way and the one about z between 0 and 1 radian.
  CLOUD_Rotation(0.0f, (float)(-0.2 * wobble), (float)(0.5 * wobble + 0.5), m);
  cloud->Radius = (float)radius;
  for (int32_t i = 0; i < n; i++) {
    const CLOUD_Point v = HelixPoint(i, n, phi, radius);
    cloud->Points[i] = Turn(m, v.x, v.y, v.z);
  }
}

void CLOUD_MakeKnot(CLOUD_Cloud* cloud, float t) {
  if (!cloud) return;
  const int32_t n = CountOf(cloud);
  const double phi = Phase(cloud, t);
  const double radius = std::cos((double)t) * 20.0 + 130.0;
  float m[9];
  CLOUD_Rotation(t, 0.0f, t, m);
  cloud->Radius = (float)radius;
  for (int32_t i = 0; i < n; i++) {
    const double e = 0.02094414 * i + phi;
    // The step is fixed rather than divided by n, so a cloud of fewer than 300 points traces just
    // part of the curve.
    const double f = 2.0 * i * CLOUD_Pi / 300.0;
    cloud->Points[i] = Turn(m, radius * std::cos(2 * f) * std::cos(3 * f + e),
                            radius * std::sin(4 * f + e) * std::cos(2 * f + e),
                            10.0 * std::cos(e) + 15.0);
  }
}

// Works in place, so repeated calls accumulate until a generator rewrites the points. The offset
// is added before the turn and is therefore rotated too: with the centre at (10, 0, 0), offsetX 5
// and the quarter turn about z, a point on the centre ends at (10, -5, 0).
void CLOUD_Transform(CLOUD_Cloud* cloud, float centreX, float centreY, float centreZ,
                     const float m[9], float offsetX, float offsetY, float offsetZ) {
  if (!cloud || !m) return;
  const int32_t n = CountOf(cloud);
  for (int32_t i = 0; i < n; i++) {
    CLOUD_Point& p = cloud->Points[i];
    const CLOUD_Point r = Turn(m, (double)p.x + offsetX - centreX, (double)p.y + offsetY - centreY,
                               (double)p.z + offsetZ - centreZ);
    p = CLOUD_Point{r.x + centreX, r.y + centreY, r.z + centreZ};
  }
}

void CLOUD_DrawShrink32(const CLOUD_Cloud* cloud, uint32_t* dst, int32_t n) {
  Draw32(cloud, dst, n, SIZE_SHRINK);
}

void CLOUD_DrawGrow32(const CLOUD_Cloud* cloud, uint32_t* dst, int32_t n) {
  Draw32(cloud, dst, n, SIZE_GROW);
}

void CLOUD_Draw8(const CLOUD_Cloud* cloud, uint8_t* dst) {
  if (!cloud || !dst || !cloud->Sprite8Bits) return;
  const int32_t n = CountOf(cloud);
  for (int32_t i = 0; i < n; i++) {
    const CLOUD_Point& p = cloud->Points[i];
    int32_t sx, sy, size;
    // The size is the truncated z itself, without the 0.8 factor of SIZE_GROW.
    if (!Project(p, &sx, &sy) || !Trunc(p.z, &size)) continue;
    GFX_SpriteAdd8(dst, cloud->Sprite8Bits, sx, sy, size);
  }
}
