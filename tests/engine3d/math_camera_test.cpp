#include <gtest/gtest.h>

#include <cmath>

#include "engine3d/camera.h"
#include "engine3d/math3d.h"

namespace {

TW3D_Vector Apply(const TW3D_Matrix& m, TW3D_Vector p) {
  TW3D_Vector out;
  MATRIX_Transform(&out, &p, &m);
  return out;
}

void ExpectVec(TW3D_Vector v, float x, float y, float z, float tol = 1e-4f) {
  EXPECT_NEAR(v.x, x, tol);
  EXPECT_NEAR(v.y, y, tol);
  EXPECT_NEAR(v.z, z, tol);
}

TEST(Math, RotateIdentityAndQuarterTurns) {
  TW3D_Matrix m;
  MATRIX_Rotate(&m, 0, 0, 0);
  const float identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  for (int i = 0; i < 12; i++) EXPECT_FLOAT_EQ(m.m[i], identity[i]) << i;

  // (angles) -> where (0, 0, 1) and (1, 0, 0) go. TW3D_PI is not quite pi, so a quarter turn
  // leaves about 1.4e-5 behind.
  struct Case { float ax, ay, az; TW3D_Vector z, x; };
  const Case cases[] = {
      {0, 90, 0, {1, 0, 0}, {0, 0, -1}},
      {90, 0, 0, {0, -1, 0}, {1, 0, 0}},
      {0, 0, 90, {0, 0, 1}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    MATRIX_Rotate(&m, c.ax, c.ay, c.az);
    ExpectVec(Apply(m, {0, 0, 1}), c.z.x, c.z.y, c.z.z);
    ExpectVec(Apply(m, {1, 0, 0}), c.x.x, c.x.y, c.x.z);
  }
  // The x turn comes first: (90, 90, 0) takes y to z by x, then z to x by y.
  MATRIX_Rotate(&m, 90, 90, 0);
  ExpectVec(Apply(m, {0, 1, 0}), 1, 0, 0);
  // The angle is converted with 3.141621, not pi.
  MATRIX_Rotate(&m, 0, 0, 180);
  EXPECT_NEAR(m.m[4], std::sin(180.0 * 3.141621 / 180.0), 1e-6);
}

TEST(Math, LookAtFrames) {
  TW3D_Matrix m;
  MATRIX_LookAt(&m, 0, 0, -10, 0, 0, 0, 0);
  const float expect[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 10};
  for (int i = 0; i < 12; i++) EXPECT_NEAR(m.m[i], expect[i], 1e-6f) << i;
  ExpectVec(Apply(m, {0, 0, 0}), 0, 0, 10);

  // Row 2 is the unit direction to the target, row 0 horizontal without roll, and the
  // target lies straight ahead.
  MATRIX_LookAt(&m, 300, 250, 200, 0, 0, 0, 0);
  TW3D_Vector d = {-300, -250, -200};
  VECTOR_Normalize(&d);
  ExpectVec({m.m[8], m.m[9], m.m[10]}, d.x, d.y, d.z, 1e-5f);
  EXPECT_NEAR(m.m[1], 0.0f, 1e-6f);
  TW3D_Vector t = Apply(m, {0, 0, 0});
  ExpectVec(t, 0, 0, std::sqrt(300.f * 300 + 250 * 250 + 200 * 200), 1e-2f);

  // Straight down: yaw 0. A roll of 90 turns the picture: camera right becomes world down.
  MATRIX_LookAt(&m, 0, 10, 0, 0, 0, 0, 0);
  EXPECT_TRUE(std::isfinite(m.m[0]));
  ExpectVec({m.m[8], m.m[9], m.m[10]}, 0, -1, 0, 1e-5f);
  MATRIX_LookAt(&m, 0, 0, -10, 0, 0, 0, 90);
  ExpectVec({m.m[0], m.m[1], m.m[2]}, 0, -1, 0);

  // Eye on the target stays finite.
  MATRIX_LookAt(&m, 5, 5, 5, 5, 5, 5, 0);
  for (float v : m.m) EXPECT_TRUE(std::isfinite(v));
  // A target that is not a number gives no direction that looks like one.
  MATRIX_LookAt(&m, 0, 0, 0, NAN, 1, 1, 0);
  EXPECT_TRUE(std::isnan(m.m[0]));
  EXPECT_TRUE(std::isnan(m.m[10]));
}

// The turns are built from the direction's own coordinates: across a table of directions (and
// rolls) the rows are those of yaw atan2(x, z), pitch asin(y / length) and the roll.
TEST(Math, LookAtMatchesItsAngles) {
  const float cases[][4] = {{3, 4, 5, 0},     {-300, -250, -200, 0}, {0.001f, 0, -7, 45},
                            {10, -9990, 2, 10}, {-4, 0, 0, -120},      {1e4f, 3e3f, -2e4f, 359}};
  for (const auto& c : cases) {
    TW3D_Matrix m;
    MATRIX_LookAt(&m, 0, 0, 0, c[0], c[1], c[2], c[3]);
    const double yaw = std::atan2((double)c[0], (double)c[2]);
    const double pitch = std::asin(c[1] / std::sqrt((double)c[0] * c[0] + (double)c[1] * c[1] + (double)c[2] * c[2]));
    const double roll = -c[3] * 3.141621 / 180.0;
    const double sy = std::sin(-yaw), cy = std::cos(-yaw), sp = std::sin(pitch), cp = std::cos(pitch);
    const double sr = std::sin(roll), cr = std::cos(roll);
    const double want[9] = {cy * cr + sr * sy * sp, sr * cp,  sy * cr - sr * cy * sp,
                            cr * sy * sp - cy * sr, cp * cr,  -cr * cy * sp - sy * sr,
                            -sy * cp,               sp,       cy * cp};
    const int at[9] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
    for (int i = 0; i < 9; i++) EXPECT_NEAR(m.m[at[i]], want[i], 2e-6) << c[0] << " " << c[1] << " " << c[2] << " m" << at[i];
  }
}

TEST(Math, MultiplyAndInvertRigid) {
  TW3D_Matrix look, rot, id, out, inv;
  MATRIX_LookAt(&look, 120, -40, 300, 10, 20, 30, 33);
  MATRIX_Rotate(&rot, 10, 20, 30);
  MATRIX_Identity(&id);
  MATRIX_Multiply(&out, &look, &id);
  for (int i = 0; i < 12; i++) EXPECT_FLOAT_EQ(out.m[i], look.m[i]);
  MATRIX_Multiply(&out, &id, &look);
  for (int i = 0; i < 12; i++) EXPECT_FLOAT_EQ(out.m[i], look.m[i]);

  // (look * rot) p == look (rot p): b is applied first.
  MATRIX_Multiply(&out, &look, &rot);
  TW3D_Vector p = {3, -7, 11};
  TW3D_Vector a = Apply(out, p), b = Apply(look, Apply(rot, p));
  ExpectVec(a, b.x, b.y, b.z, 1e-3f);

  MATRIX_InvertRigid(&inv, &look);
  ExpectVec(Apply(inv, {0, 0, 0}), 120, -40, 300, 1e-3f);
  TW3D_Vector back = Apply(inv, Apply(look, p));
  ExpectVec(back, p.x, p.y, p.z, 1e-3f);
}

TEST(Math, PlaneOrientationAndNormalize) {
  TW3D_Plane pl;
  TW3D_Vector p0 = {0, 0, 0}, p1 = {0, 1, 0}, p2 = {1, 0, 0};
  PLANE_FromPoints(&pl, &p0, &p1, &p2);
  EXPECT_FLOAT_EQ(pl.nx, 0);
  EXPECT_FLOAT_EQ(pl.ny, 0);
  EXPECT_FLOAT_EQ(pl.nz, -1);
  EXPECT_FLOAT_EQ(pl.d, 0);
  TW3D_Vector q = {0, 0, -4};
  EXPECT_FLOAT_EQ(PLANE_Distance(&pl, &q), 4);

  // Collinear points: a zero normal, every distance 0, nothing is drawn from such a plane.
  TW3D_Vector c2 = {0, 2, 0};
  PLANE_FromPoints(&pl, &p0, &p1, &c2);
  EXPECT_EQ(PLANE_Distance(&pl, &q), 0.0f);

  TW3D_Vector zero = {0, 0, 0}, v = {3, 0, 4};
  VECTOR_Normalize(&zero);
  EXPECT_EQ(zero.x, 0.0f);
  EXPECT_EQ(zero.y, 0.0f);
  EXPECT_EQ(zero.z, 0.0f);
  VECTOR_Normalize(&v);
  ExpectVec(v, 0.6f, 0, 0.8f, 1e-6f);
  TW3D_Vector tiny = {1e-20f, 0, 0};
  VECTOR_Normalize(&tiny);
  EXPECT_TRUE(std::isfinite(tiny.x));
}

class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cam = CAMERA_New(318, 200, 160.0f, 120.0f, 10.0f, 10000.0f, 60.0f, 1.0f);
    ASSERT_NE(cam, nullptr);
    ASSERT_TRUE(CAMERA_Select(cam));
  }
  TW3D_Camera* cam = nullptr;
};

TEST_F(CameraTest, DefaultCameraProjection) {
  EXPECT_NEAR(cam->fx, 318.0 / (2.0 * std::tan(30.0 * 3.141621 / 180.0)), 1e-3);
  EXPECT_NEAR(cam->fx, 275.4f, 0.05f);
  EXPECT_FLOAT_EQ(cam->fy, cam->fx);
  EXPECT_FLOAT_EQ(cam->cx, 159.5f);
  EXPECT_FLOAT_EQ(cam->cy, 119.5f);
  TW3D_Vector p = {0, 0, 100};
  CAMERA_Project(&p, &p);  // in place
  EXPECT_FLOAT_EQ(p.x, 159.5f);
  EXPECT_FLOAT_EQ(p.y, 119.5f);
  EXPECT_FLOAT_EQ(p.z, 0.01f);

  // Near and far corners land on the rectangle's corners whatever the aspect.
  for (float aspect : {1.0f, 1.6f}) {
    CAMERA_Set(cam, 318, 200, 160, 120, 10, 10000, 60, aspect);
    CAMERA_Select(cam);
    TW3D_Vector tr = cam->points[3], fbl = cam->points[5];
    CAMERA_Project(&tr, &tr);
    CAMERA_Project(&fbl, &fbl);
    EXPECT_NEAR(tr.x, 159.5f + 159.0f, 1e-3f);
    EXPECT_NEAR(tr.y, 119.5f - 100.0f, 1e-3f);
    EXPECT_NEAR(fbl.x, 159.5f - 159.0f, 1e-3f);
    EXPECT_NEAR(fbl.y, 119.5f + 100.0f, 1e-3f);
  }
}

TEST_F(CameraTest, DefaultCameraSelectedAgain) {
  CAMERA_SetDefault(cam);
  TW3D_Camera* own = CAMERA_New(318, 240, 160, 120, 10, 10000, 50, 1);
  CAMERA_Select(own);
  EXPECT_NE(CAMERA_Current()->fx, cam->fx);
  ASSERT_TRUE(CAMERA_SelectDefault());
  EXPECT_FLOAT_EQ(CAMERA_Current()->fx, cam->fx);
  CAMERA_Free(cam);  // the default camera's use ends with it
  EXPECT_EQ(CAMERA_GetDefault(), nullptr);
  EXPECT_FALSE(CAMERA_SelectDefault());
}

TEST_F(CameraTest, FrustumPlanesPointInward) {
  TW3D_Matrix look, inv;
  MATRIX_LookAt(&look, 50, 80, -400, 0, 0, 0, 20);
  TW3D_Frustum f = {};
  CAMERA_BuildFrustum(&f, &look);
  EXPECT_EQ(f.planeCount, 6u);
  EXPECT_NEAR(f.eye.x, 50, 1e-3);
  EXPECT_NEAR(f.eye.y, 80, 1e-3);
  EXPECT_NEAR(f.eye.z, -400, 1e-3);
  // A camera-space point inside, moved to object space, is inside every plane; one just past
  // each side is outside exactly that plane.
  MATRIX_InvertRigid(&inv, &look);
  struct Case { TW3D_Vector cam; int outsidePlane; };
  const Case cases[] = {{{0, 0, 100}, -1},    {{-70, 0, 100}, 0}, {{0, 50, 100}, 1},
                        {{70, 0, 100}, 2},    {{0, -50, 100}, 3}, {{0, 0, 5}, 4},
                        {{0, 0, 20000}, 5}};
  for (const Case& c : cases) {
    TW3D_Vector o = Apply(inv, c.cam);
    for (int i = 0; i < 6; i++) {
      float d = PLANE_Distance(&f.planes[i], &o);
      if (i == c.outsidePlane)
        EXPECT_LT(d, 0) << "plane " << i;
      else
        EXPECT_GT(d, 0) << "plane " << i << " point " << c.cam.x << "," << c.cam.y << "," << c.cam.z;
    }
  }
}

TEST_F(CameraTest, SphereTests) {
  TW3D_Matrix id;
  MATRIX_Identity(&id);
  TW3D_Frustum f = {};
  TW3D_Sphere s = {{0, 0, 100}, 5};
  EXPECT_EQ(CAMERA_TestSphere(&s, &f), -1);  // not built yet
  CAMERA_BuildFrustum(&f, &id);

  struct Case { TW3D_Sphere s; int32_t expect; };
  const Case cases[] = {
      {{{0, 0, 100}, 5}, -1},          // inside
      {{{0, 0, 12}, 3}, 1 << 4},       // reaches the near plane only
      {{{0, 0, 100}, 500}, 0x1F},      // crosses the four sides and the near plane
  };
  for (const Case& c : cases) EXPECT_EQ(CAMERA_TestSphere(&c.s, &f), c.expect);

  // Centred on the eye with a radius beyond the near distance: the near bit at least.
  TW3D_Sphere eye = {{0, 0, 0}, 11};
  EXPECT_NE(CAMERA_TestSphere(&eye, &f) & (1 << 4), 0);
  // Wholly behind the eye: outside some planes but not all at once, so a mask, not 0.
  TW3D_Sphere behind = {{0, 0, -100}, 5};
  int32_t mask = CAMERA_TestSphere(&behind, &f);
  EXPECT_NE(mask, 0);
  EXPECT_NE(mask, -1);

  // 0 needs a sphere outside every plane at once, which no real frustum allows (near and far
  // face each other); six copies of one plane show it.
  TW3D_Frustum same = {};
  same.planeCount = 6;
  for (TW3D_Plane& p : same.planes) p = TW3D_Plane{0, 0, 1, 0};
  TW3D_Sphere below = {{0, 0, -10}, 1};
  EXPECT_EQ(CAMERA_TestSphere(&below, &same), 0);
  TW3D_Sphere across = {{0, 0, -0.5f}, 1};
  EXPECT_EQ(CAMERA_TestSphere(&across, &same), 0x3F);
}

}  // namespace
