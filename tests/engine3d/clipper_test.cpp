#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "engine3d/camera.h"
#include "engine3d/clipper.h"

namespace {

class ClipperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cam = CAMERA_New(318, 200, 160.0f, 120.0f, 10.0f, 10000.0f, 60.0f, 1.0f);
    CAMERA_Select(cam);
    TW3D_Matrix id;
    MATRIX_Identity(&id);
    CAMERA_BuildFrustum(&clipper.frustum, &id);  // object space = camera space
  }
  TW3D_Camera* cam = nullptr;
  TW3D_TriangleClipper clipper{nullptr, nullptr, nullptr, nullptr};
};

TEST_F(ClipperTest, OwnsItsBuffersOrUsesGivenOnes) {
  EXPECT_EQ(clipper.flags, 0x01u | 0x04u | 0x10u | 0x40u);
  TW3D_Vector va[TW3D_CLIP_MAX_VERTICES];
  float ab[TW3D_CLIP_MAX_VERTICES * TW3D_CLIP_MAX_ATTRIBUTES];
  TW3D_TriangleClipper given(va, nullptr, nullptr, ab);
  EXPECT_EQ(given.flags, 0x02u | 0x04u | 0x10u | 0x80u);
  EXPECT_EQ(given.verticesA, va);
  EXPECT_EQ(given.attributesB, ab);
}

TEST_F(ClipperTest, InsideOutsideAndMaskZero) {
  const TW3D_Vector inside[3] = {{-5, -5, 50}, {5, -5, 50}, {0, 5, 60}};
  const TW3D_Vector behind[3] = {{-5, -5, -50}, {5, -5, -50}, {0, 5, -60}};
  const float attrs[6] = {1, 2, 3, 4, 5, 6};

  clipper.mask = 0x3F;
  EXPECT_EQ(clipper.ClipWithAttributes(inside, 3, attrs, 2), 1);
  EXPECT_EQ(clipper.vertices, inside);
  EXPECT_EQ(clipper.attributes, attrs);
  EXPECT_EQ(clipper.vertexCount, 3u);
  EXPECT_EQ(clipper.Clip(behind, 3), 0);

  clipper.mask = 0;  // nothing active: returned unchanged
  EXPECT_EQ(clipper.Clip(behind, 3), 1);
  EXPECT_EQ(clipper.vertices, behind);

  clipper.mask = 1 << 5;  // only the far plane: the triangle behind the eye is inside it
  EXPECT_EQ(clipper.Clip(behind, 3), 1);

  TW3D_TriangleClipper unbuilt(nullptr, nullptr, nullptr, nullptr);
  unbuilt.mask = 0x3F;
  EXPECT_EQ(unbuilt.Clip(behind, 3), 1);  // plane count 0
}

TEST_F(ClipperTest, NearPlaneMakesAQuadrilateralWithInterpolatedAttributes) {
  const TW3D_Vector tri[3] = {{0, 0, 5}, {-10, 0, 50}, {10, 0, 50}};
  const float attrs[6] = {0, 0, 9, 18, 90, 45};
  clipper.mask = 1 << 4;
  ASSERT_EQ(clipper.ClipWithAttributes(tri, 3, attrs, 2), -1);
  ASSERT_EQ(clipper.vertexCount, 4u);
  EXPECT_EQ(clipper.vertices, clipper.verticesB);  // the first change goes to buffer B
  EXPECT_EQ(clipper.attributes, clipper.attributesB);
  // Output: crossing 0-1 (t = 1/9), vertex 1, vertex 2, crossing 2-0 (t = 8/9).
  const float expect[4][5] = {{-10.f / 9, 0, 10, 1, 2},
                              {-10, 0, 50, 9, 18},
                              {10, 0, 50, 90, 45},
                              {10.f / 9, 0, 10, 10, 5}};
  for (int i = 0; i < 4; i++) {
    EXPECT_NEAR(clipper.vertices[i].x, expect[i][0], 1e-4) << i;
    EXPECT_NEAR(clipper.vertices[i].y, expect[i][1], 1e-4) << i;
    EXPECT_NEAR(clipper.vertices[i].z, expect[i][2], 1e-4) << i;
    EXPECT_NEAR(clipper.attributes[2 * i], expect[i][3], 1e-4) << i;
    EXPECT_NEAR(clipper.attributes[2 * i + 1], expect[i][4], 1e-4) << i;
  }
  // A second plane that changes it again writes buffer A.
  clipper.mask = (1 << 4) | (1 << 2);
  const TW3D_Vector wide[3] = {{0, 0, 5}, {-10, 0, 50}, {200, 0, 50}};
  ASSERT_EQ(clipper.ClipWithAttributes(wide, 3, attrs, 2), -1);
  EXPECT_EQ(clipper.vertices, clipper.verticesA);
}

TEST_F(ClipperTest, ToleranceBand) {
  clipper.mask = 1 << 4;
  const float band = 10.0f - 5e-6f;  // within 1e-5 outside the near plane
  // Alone it counts as inside: the polygon is not touched.
  const TW3D_Vector a[3] = {{0, 0, band}, {-10, 0, 50}, {10, 0, 50}};
  EXPECT_EQ(clipper.Clip(a, 3), 1);
  EXPECT_EQ(clipper.vertexCount, 3u);
  // Clipped for another vertex's sake it is dropped without a crossing of its own.
  const TW3D_Vector b[3] = {{0, 0, 50}, {-10, 0, band}, {10, 0, 5}};
  ASSERT_EQ(clipper.Clip(b, 3), -1);
  ASSERT_EQ(clipper.vertexCount, 3u);
  // Crossing from the band vertex (t just below 0), crossing 2-0, then vertex 0.
  EXPECT_NE(clipper.vertices[0].z, band);
  EXPECT_NEAR(clipper.vertices[0].x, -10, 1e-3);
  EXPECT_NEAR(clipper.vertices[1].z, 10, 1e-4);
  EXPECT_EQ(clipper.vertices[2].z, 50);
}

// Big random triangles through all six planes, four attributes that are a linear function of
// the position: every output vertex must carry the function's value at its position, and the
// polygon stays within the nine vertices six planes can make.
TEST_F(ClipperTest, SixPlanesKeepAttributesLinear) {
  clipper.mask = 0x3F;
  std::srand(7);
  auto rnd = [](float lo, float hi) { return lo + (hi - lo) * (float)std::rand() / (float)RAND_MAX; };
  auto attr = [](const TW3D_Vector& p, float* a) {
    a[0] = p.x + 2 * p.y;
    a[1] = 3 * p.z;
    a[2] = p.x - p.z;
    a[3] = p.y * 0.5f;
  };
  int clipped = 0;
  for (int n = 0; n < 3000; n++) {
    TW3D_Vector tri[3];
    float attrs[12];
    for (int i = 0; i < 3; i++) {
      tri[i] = {rnd(-20000, 20000), rnd(-20000, 20000), rnd(-5000, 15000)};
      attr(tri[i], attrs + 4 * i);
    }
    int32_t r = clipper.ClipWithAttributes(tri, 3, attrs, 4);
    if (r != -1) continue;
    clipped++;
    ASSERT_LE(clipper.vertexCount, 9u);
    for (uint32_t v = 0; v < clipper.vertexCount; v++) {
      float want[4];
      attr(clipper.vertices[v], want);
      for (int k = 0; k < 4; k++)
        EXPECT_NEAR(clipper.attributes[4 * v + k], want[k], 0.05f + 2e-5f * std::fabs(want[k]));
    }
  }
  EXPECT_GT(clipped, 100);
}

}  // namespace
