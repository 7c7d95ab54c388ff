// orvaleBLOBS: registration, the formation table, the first-half hold, the empty mesh at
// threshold 512, the six render types and the flares, on small pictures made here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "capture.h"
#include "engine3d/engine3d.h"
#include "fixtures.h"
#include "parts/blobs.h"
#include "video/view.h"

namespace {

class BlobsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Load(); }
  static void TearDownTestSuite() {
    orvaleBLOBS_Free();
    delete dir_;
    dir_ = nullptr;
  }
  static void Load() {
    StartEngine();
    delete dir_;
    dir_ = new ShowDir;
    WritePartPictures(*dir_);
    ASSERT_TRUE(orvaleBLOBS_Init());
  }
  void SetUp() override {
    StartEngine();
    orvaleBLOBS_Action1(0);
    orvaleBLOBS_ActionType1(0);
    orvaleBLOBS_Layer1(0);
    orvaleBLOBS_ScaleLayer1(0);
    orvaleBLOBS_ScaleLayer2(0);
    orvaleBLOBS_ScaleLayer3(0);
    ClearView();
  }
  static ShowDir* dir_;
};
ShowDir* BlobsTest::dir_ = nullptr;

// Metaball space to grid coordinates: 24 samples over -30..30, centred on the grid.
float Grid(float v) { return 0.4f * v + 11.5f; }

TEST_F(BlobsTest, RegistersEveryFunctionInOrder) {
  std::vector<std::string> expected = {"orvaleBLOBS_Scene1"};
  for (int i = 1; i <= 8; i++) expected.push_back("orvaleBLOBS_Action" + std::to_string(i));
  expected.push_back("orvaleBLOBS_Layer1");
  for (int i = 1; i <= 6; i++) expected.push_back("orvaleBLOBS_ActionType" + std::to_string(i));
  for (const char* n : {"orvaleBLOBS_StarBlobs1", "orvaleBLOBS_StarBlobs2",
                        "orvaleBLOBS_ScaleLayer1", "orvaleBLOBS_ScaleLayer2",
                        "orvaleBLOBS_ScaleLayer3"})
    expected.push_back(n);
  EXPECT_EQ(RegisteredNames(orvaleBLOBS_Register), expected);
}

TEST_F(BlobsTest, FormationTable) {
  struct Case {
    int formation, point;
    float x, y, z;
  } cases[] = {
      {0, 0, 0, 0, 0},       {0, 7, 0, 0, 0},        {0, 8, 8, 0, 0},      {0, 10, -16, 0, 0},
      {0, 14, 0, -16, 0},    {0, 19, 0, 0, -8},      {1, 0, -16, 16, -16}, {1, 3, 16, 16, 0},
      {1, 8, -16, -16, -16}, {1, 15, -16, -16, 0},   {1, 16, -16, 0, -16}, {1, 19, 16, 0, 16},
      {2, 0, 0, 16, 0},      {2, 5, 16, 0, 0},       {2, 10, 0, -16, 0},   {3, 0, 0, 16, 0},
      {3, 5, 0, -16, 0},     {3, 10, 0, 0, 0},       {3, 13, 10, 0, 0},    {3, 17, 0, 10, 0},
      {4, 0, 0, 0, -16},     {4, 5, 0, -5, -8},      {4, 10, 0, 10, 0},    {4, 15, 0, -5, 8},
  };
  for (const Case& c : cases) {
    const TW3D_Vector& p = orvaleBLOBS_GetFormation(c.formation)[c.point];
    // The rings are built with the show's pi (3.141621), a little off the true one.
    EXPECT_NEAR(p.x, c.x, 0.01f) << c.formation << "/" << c.point;
    EXPECT_NEAR(p.y, c.y, 0.01f) << c.formation << "/" << c.point;
    EXPECT_NEAR(p.z, c.z, 0.01f) << c.formation << "/" << c.point;
  }
  EXPECT_EQ(orvaleBLOBS_GetFormation(5), nullptr);
}

// Action 2 morphs formation 0 into the cube, radius 10 -> 20 and strength 50 -> 30.
TEST_F(BlobsTest, FirstHalfHoldsTheStartFormation) {
  orvaleBLOBS_Action2(0);
  const TW3D_Vector* from = orvaleBLOBS_GetFormation(0);
  const TW3D_Vector* to = orvaleBLOBS_GetFormation(1);
  struct Case {
    float x, b;
  } cases[] = {{0.0f, 0}, {0.3f, 0}, {0.5f, 0}, {0.75f, 0.5f}, {0.999f, 0.998f}};
  for (const Case& c : cases) {
    orvaleBLOBS_Scene1(c.x);
    const TW3D_Blob* blobs = orvaleBLOBS_GetBlobs();
    for (int n = 0; n < BLOBS_Count; n++) {
      SCOPED_TRACE(testing::Message() << "x " << c.x << " metaball " << n);
      EXPECT_NEAR(blobs[n].cx, Grid(from[n].x + c.b * (to[n].x - from[n].x)), 1e-4f);
      EXPECT_NEAR(blobs[n].cy, Grid(from[n].y + c.b * (to[n].y - from[n].y)), 1e-4f);
      EXPECT_NEAR(blobs[n].cz, Grid(from[n].z + c.b * (to[n].z - from[n].z)), 1e-4f);
      EXPECT_NEAR(blobs[n].radius, 0.4f * (10 + c.b * 10), 1e-4f);
      EXPECT_NEAR(blobs[n].strength, 50 - c.b * 20, 1e-4f);
    }
  }
}

float FieldMax() {
  const float* f = BLOB3D_GetField();
  return *std::max_element(f, f + BLOBS_Grid * BLOBS_Grid * BLOBS_Grid);
}

// Action 8 lifts the threshold from 255 to 512 over twenty metaballs on formation 0 that
// reach far less than 512: the mesh shrinks and at the end there is none.
TEST_F(BlobsTest, ThresholdAboveTheFieldGivesAnEmptyMesh) {
  orvaleBLOBS_Action8(0);
  orvaleBLOBS_Scene1(0.25f);  // held: threshold 255
  const float peak = FieldMax();
  EXPECT_GT(peak, 255.0f);
  EXPECT_LT(peak, 512.0f);
  EXPECT_GT(BLOB3D_GetObject()->faceCount, 0u);
  EXPECT_GT(LitPixels(Snapshot(), 20, 219), 0);

  ClearView();
  orvaleBLOBS_Scene1(0.9999f);  // threshold 511.95
  EXPECT_EQ(BLOB3D_GetObject()->faceCount, 0u);
  EXPECT_EQ(LitPixels(Snapshot()), 0);
}

// Every look draws the blobs; the outlines take their own colours and the textured type keeps
// the flat colour that was set before it.
TEST_F(BlobsTest, RenderTypes) {
  void (*types[6])(float) = {orvaleBLOBS_ActionType1, orvaleBLOBS_ActionType2,
                             orvaleBLOBS_ActionType3, orvaleBLOBS_ActionType4,
                             orvaleBLOBS_ActionType5, orvaleBLOBS_ActionType6};
  std::vector<std::vector<uint32_t>> frames;
  for (int type = 0; type < 6; type++) {
    types[type](0);
    EXPECT_EQ(orvaleBLOBS_GetRenderType(), type);
    ClearView();
    orvaleBLOBS_Scene1(0.3f);
    frames.push_back(Snapshot());
    MaybeSavePng("blobs_type" + std::to_string(type));
    EXPECT_GT(LitPixels(frames.back(), 20, 219), 200) << "type " << type;
    if (type == 1 || type == 2) {
      // Lit outline pixels keep the hue of (250, 180, 0) or (0, 120, 250).
      for (uint32_t p : frames.back()) {
        if (!(p & 0xFFFFFF)) continue;
        uint32_t r = (p >> 16) & 255, b = p & 255;
        if (type == 1) {
          EXPECT_GE(r, b);
        } else {
          EXPECT_GE(b, r);
        }
      }
    }
  }
  for (int a = 0; a < 6; a++)
    for (int b = a + 1; b < 6; b++)
      EXPECT_GT(Differing(frames[a], frames[b], kColour), 0) << a << " " << b;

  orvaleBLOBS_ActionType2(0);  // orange
  orvaleBLOBS_Scene1(0.3f);
  orvaleBLOBS_ActionType4(0);
  orvaleBLOBS_Scene1(0.3f);
  EXPECT_EQ(TW3D_GetState()->flatColour, 0xFAB400u);
  orvaleBLOBS_ActionType6(0);
  orvaleBLOBS_Scene1(0.3f);
  EXPECT_EQ(TW3D_GetState()->flatColour, 0xFAB400u);
}

TEST_F(BlobsTest, SceneSelectsTheDefaultCameraAgain) {
  const float fx = CAMERA_GetDefault()->fx;
  orvaleBLOBS_Scene1(0.6f);
  EXPECT_EQ(CAMERA_Current()->fx, fx);
  EXPECT_EQ(CAMERA_Current()->height, 200.0f);
}

// Smoke: the scene moves through the morphs; the camera circles, the mesh changes.
TEST_F(BlobsTest, FramesChangeThroughTheMorphs) {
  void (*actions[8])(float) = {orvaleBLOBS_Action1, orvaleBLOBS_Action2, orvaleBLOBS_Action3,
                               orvaleBLOBS_Action4, orvaleBLOBS_Action5, orvaleBLOBS_Action6,
                               orvaleBLOBS_Action7, orvaleBLOBS_Action8};
  orvaleBLOBS_ActionType6(0);
  for (int a = 0; a < 8; a++) {
    actions[a](0);
    std::vector<uint32_t> previous;
    for (float x : {0.1f, 0.55f, 0.8f}) {
      ClearView();
      orvaleBLOBS_Scene1(x);
      std::vector<uint32_t> frame = Snapshot();
      if (a < 7 || x < 0.7f) {
        EXPECT_GT(LitPixels(frame, 20, 219), 100) << "action " << a + 1 << " x " << x;
      }
      if (!previous.empty()) {
        EXPECT_GT(Differing(frame, previous, kColour), 100);
      }
      previous = frame;
    }
    MaybeSavePng("blobs_action" + std::to_string(a + 1));
  }
}

// The flares sit on the metaball centres as the last scene frame placed them, projected with
// the current (default) projection.
TEST_F(BlobsTest, StarBlobsOnTheCentres) {
  orvaleBLOBS_Action3(0);
  orvaleBLOBS_Scene1(0.2f);  // the cube, held
  ClearView();
  orvaleBLOBS_StarBlobs2(0);
  std::vector<uint32_t> frame = Snapshot();
  int onCentre = 0;
  const TW3D_Blob* blobs = orvaleBLOBS_GetBlobs();
  for (int n = 0; n < BLOBS_Count; n++) {
    TW3D_Vector p = {(blobs[n].cx - 12) * 15, (blobs[n].cy - 12) * 15, (blobs[n].cz - 12) * 15}, q;
    MATRIX_Transform(&q, &p, orvaleBLOBS_GetMatrix());
    CAMERA_Project(&q, &q);
    int x = (int)q.x, y = (int)q.y;
    if (x >= 0 && x < 320 && y >= 0 && y < 240) onCentre += (frame[y * 320 + x] & 0xFFFFFF) != 0;
  }
  EXPECT_GE(onCentre, 10);
  // StarBlobs1 at 0 and at 0.5: sizes 0 (held to 3) and 24.
  ClearView();
  orvaleBLOBS_StarBlobs1(0);
  int small = LitPixels(Snapshot());
  ClearView();
  orvaleBLOBS_StarBlobs1(0.5f);
  int large = LitPixels(Snapshot());
  EXPECT_GT(small, 0);
  EXPECT_EQ(large, LitPixels(frame));
  EXPECT_GT(large, 4 * small);
}

TEST_F(BlobsTest, ScaleLayersWidenTheCells) {
  orvaleBLOBS_Action1(0);
  orvaleBLOBS_Scene1(0.2f);
  const int plain = LitPixels(Snapshot(), 20, 219);
  orvaleBLOBS_ScaleLayer1(0.5f);
  orvaleBLOBS_ScaleLayer2(0.5f);
  orvaleBLOBS_ScaleLayer3(0.5f);
  EXPECT_NEAR(orvaleBLOBS_GetCellOffset().y, 15.0f, 1e-3f);
  ClearView();
  orvaleBLOBS_Scene1(0.2f);
  EXPECT_GT(LitPixels(Snapshot(), 20, 219), plain + plain / 2);  // cells of 30: twice as wide
}

TEST_F(BlobsTest, MissingPictureFailsTheLoad) {
  {
    ErrorCapture errors;
    ShowDir empty;
    EXPECT_FALSE(orvaleBLOBS_Init());
    EXPECT_FALSE(errors.messages().empty());
    orvaleBLOBS_Scene1(0.5f);  // after a failed load: nothing, and no crash
    orvaleBLOBS_StarBlobs2(0.5f);
  }
  Load();
}

}  // namespace
