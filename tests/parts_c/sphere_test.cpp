// SPHERE and the sphere map: the grid's texel coordinates, the block interpolation, the star
// phases (first call, stars behind the viewer) and the camera handed back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine3d/camera.h"
#include "fixtures.h"
#include "parts/gbl.h"
#include "parts/sphere.h"
#include "video/view.h"

namespace {

const double kPi = 3.141621;

TEST(SphereMap, GridUnturnedAndTheMiddleColumn) {
  SPHEREMAP_Grid(0, 0, 0);
  for (int n = 0; n < SPHEREMAP_Rows; n++) {
    const double y = 8.0 * n - 100.0;
    for (int m = 0; m < SPHEREMAP_Columns; m++) {
      const double x = 8.0 * m - 160.0;
      // Unturned, D = (x, y, 256) and P = -1024 D / |D|.
      const double len = std::sqrt(x * x + y * y + 256.0 * 256.0);
      const double px = -1024.0 * x / len, py = -1024.0 * y / len, pz = -1024.0 * 256.0 / len;
      int32_t u, v;
      ASSERT_TRUE(SPHEREMAP_GridPoint(n, m, &u, &v));
      EXPECT_EQ(u, (int32_t)std::ceil(512.0 * pz / 1024.0)) << n << "," << m;
      if (m == 20) {
        // x = 0: P.x is 0 and taken as 1, so v = ceil(|atan(P.y)| * 512 / pi').
        EXPECT_EQ(v, (int32_t)std::ceil(std::fabs(std::atan(py)) * 512.0 / kPi)) << n;
      } else {
        EXPECT_EQ(v, (int32_t)std::ceil(std::fabs(std::atan(py / px)) * 512.0 / kPi)) << n << "," << m;
      }
    }
  }
  // The top row's middle point looks nearly straight up the sphere: v close to 256.
  int32_t u, v;
  SPHEREMAP_GridPoint(0, 20, &u, &v);
  EXPECT_EQ(v, 256);
  EXPECT_FALSE(SPHEREMAP_GridPoint(26, 0, &u, &v));
  EXPECT_FALSE(SPHEREMAP_GridPoint(0, 41, &u, &v));
}

TEST(SphereMap, CoordinatesStayInRangeForAnyTurn) {
  // u covers -512 .. 512 (the texture four times from pole to pole), v 0 .. 256; D.y held away
  // from 0 keeps every value finite.
  const float angles[][3] = {{0, 0, 0}, {1.5708106f, 0, 0}, {0, 1.5708106f, 0},
                             {3.1f, 2.2f, -1.3f}, {100.0f, -55.5f, 7.0f}, {NAN, INFINITY, 0}};
  for (const auto& a : angles) {
    SPHEREMAP_Grid(a[0], a[1], a[2]);
    for (int n = 0; n < SPHEREMAP_Rows; n++)
      for (int m = 0; m < SPHEREMAP_Columns; m++) {
        int32_t u, v;
        SPHEREMAP_GridPoint(n, m, &u, &v);
        ASSERT_GE(u, -512);
        ASSERT_LE(u, 512);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 256);
      }
  }
}

TEST(SphereMap, BlocksInterpolateTheirCorners) {
  // A texture whose texel is its own index shows which coordinate each pixel sampled.
  std::vector<uint32_t> texture(65536);
  for (uint32_t i = 0; i < 65536; i++) texture[i] = i;
  std::vector<uint32_t> out(320 * 200 + 64, 0xDEADBEEFu);
  SPHEREMAP_Grid(0.3f, 1.1f, -0.4f);
  SPHEREMAP_Draw(out.data(), texture.data());
  for (int n = 0; n < 25; n++)
    for (int m = 0; m < 40; m++) {
      int32_t tlu, tlv, tru, trv, blu, blv;
      SPHEREMAP_GridPoint(n, m, &tlu, &tlv);
      SPHEREMAP_GridPoint(n, m + 1, &tru, &trv);
      SPHEREMAP_GridPoint(n + 1, m, &blu, &blv);
      // The block's top-left pixel samples its top-left corner.
      ASSERT_EQ(out[8 * n * 320 + 8 * m], (uint32_t)(((tlu & 255) << 8) | (tlv & 255)));
      // Along the top row the coordinate steps by one eighth of the way to the right corner.
      const int32_t su = ((tru - tlu) * 65536) >> 3, sv = ((trv - tlv) * 65536) >> 3;
      const int32_t u4 = tlu * 65536 + 4 * su, v4 = tlv * 65536 + 4 * sv;
      ASSERT_EQ(out[8 * n * 320 + 8 * m + 4], (uint32_t)((((u4 >> 16) & 255) << 8) | ((v4 >> 16) & 255)));
      // Down the left edge by one eighth of the way to the lower corner per row.
      const int32_t u3 = tlu * 65536 + 3 * (blu - tlu) * 8192, v3 = tlv * 65536 + 3 * (blv - tlv) * 8192;
      ASSERT_EQ(out[(8 * n + 3) * 320 + 8 * m], (uint32_t)((((u3 >> 16) & 255) << 8) | ((v3 >> 16) & 255)));
    }
  // Exactly 320 x 200 pixels are written.
  EXPECT_EQ(out[320 * 200], 0xDEADBEEFu);
  // Null pointers draw nothing.
  SPHEREMAP_Draw(nullptr, texture.data());
  SPHEREMAP_Draw(out.data(), nullptr);
}

class Sphere : public ::testing::Test {
 protected:
  void SetUp() override {
    UseMainView();
    show_.WriteAll();
    ASSERT_TRUE(SPHERE_Init());
  }
  void TearDown() override { SPHERE_Free(); }
  std::vector<float> Phases() {
    std::vector<float> p;
    for (int i = 0; i < SPHERE_StarCount; i++) p.push_back(SPHERE_Stars()[i].Phase);
    return p;
  }
  // Whether star i lies in front of the viewer at progress x.
  static bool InFront(int i, float x) {
    TW3D_Matrix r;
    MATRIX_Rotate(&r, 400 * x, 600 * x, 800 * x);
    TW3D_Vector q;
    MATRIX_Transform(&q, &SPHERE_Stars()[i].Position, &r);
    return q.z > 0;
  }
  TempShow show_;
};

TEST_F(Sphere, StarsLieOnShellsAroundTheViewer) {
  for (int i = 0; i < SPHERE_StarCount; i++) {
    const SPHERE_Star& s = SPHERE_Stars()[i];
    const float len = VECTOR_Length(&s.Position);
    // |p| of a point with components 100 .. 299, kept by the rotation.
    EXPECT_GE(len, 173.0f);
    EXPECT_LE(len, 518.0f);
    EXPECT_GE(s.Speed, -5.0f);
    EXPECT_LE(s.Speed, 4.0f);
    EXPECT_GE(s.Phase, 0.0f);
    EXPECT_LT(s.Phase, 360.0f);
  }
}

TEST_F(Sphere, FirstCallKeepsPhasesAndStarsBehindAreLeftAlone) {
  const std::vector<float> start = Phases();
  // The first call takes dt = 0 whatever the progress: nothing jumps.
  SPHERE_Scene1(0.4f);
  EXPECT_EQ(Phases(), start);
  // The next call advances exactly the stars in front of the viewer, by speed * dt * 1000.
  SPHERE_Scene1(0.41f);
  const std::vector<float> after = Phases();
  int front = 0, behind = 0;
  for (int i = 0; i < SPHERE_StarCount; i++) {
    if (InFront(i, 0.41f)) {
      front++;
      EXPECT_NEAR(after[i], start[i] + SPHERE_Stars()[i].Speed * (0.41f - 0.4f) * 1000, 1e-3f) << i;
    } else {
      behind++;
      EXPECT_EQ(after[i], start[i]) << i;
    }
  }
  EXPECT_GT(front, 0);
  EXPECT_GT(behind, 0);
}

TEST_F(Sphere, LayersSetTheOffsetsAndTheCameraIsHandedBack) {
  SPHERE_Layer1(0.5f);
  EXPECT_NEAR(SPHERE_FovOffset(), 100.0f, 1e-3f);
  SPHERE_Layer3(0.25f);
  EXPECT_FLOAT_EQ(SPHERE_FovOffset(), 90.0f);
  SPHERE_Layer2(0.5f);
  EXPECT_NEAR(SPHERE_SizeOffset(), 64.0f, 1e-3f);
  SPHERE_Layer2(0.0f);
  EXPECT_EQ(SPHERE_SizeOffset(), 0.0f);

  // Without a default camera the one in force is put back; with one, the default is selected.
  TW3D_Camera* other = CAMERA_New(200, 100, 100, 50, 1, 100, 90, 1);
  TW3D_Camera* main = CAMERA_New(318, 200, 160, 120, 10, 10000, 60, 1);
  TW3D_Camera* before = CAMERA_GetDefault();
  CAMERA_SetDefault(nullptr);
  CAMERA_Select(other);
  SPHERE_Scene1(0.2f);
  EXPECT_EQ(std::memcmp(CAMERA_Current(), other, sizeof *other), 0);
  CAMERA_SetDefault(main);
  CAMERA_Select(other);
  SPHERE_Scene1(0.3f);
  EXPECT_EQ(std::memcmp(CAMERA_Current(), main, sizeof *main), 0);
  CAMERA_SetDefault(before);
  EXPECT_EQ(RegisteredNames(SPHERE_Register),
            (std::vector<std::string>{"SPHERE_Scene1", "SPHERE_Layer1", "SPHERE_Layer2",
                                      "SPHERE_Layer3"}));
}

TEST_F(Sphere, WithoutItsFlareTheViewIsOnlyCleared) {
  SPHERE_Free();
  UseMainView(0x00FFFFFFu);
  SPHERE_Scene1(0.5f);
  EXPECT_EQ(LitPixels(Snapshot()), 0);
}

}  // namespace
