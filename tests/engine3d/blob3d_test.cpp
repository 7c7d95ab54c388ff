#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/syswin.h"

#include "e3d_helpers.h"
#include "engine3d/blob3d.h"
#include "engine3d/blob3d_tables.h"

namespace {

struct Face3 {
  uint32_t a, b, c;
};

std::vector<Face3> Faces() {
  TW3D_Object* o = BLOB3D_GetObject();
  std::vector<Face3> out;
  for (uint32_t i = 0; i < o->faceCount; i++) out.push_back({o->faces[i].a, o->faces[i].b, o->faces[i].c});
  return out;
}

// Every directed edge appears once and its reverse once: closed and consistently turned.
bool Closed(const std::vector<Face3>& faces) {
  std::map<std::pair<uint32_t, uint32_t>, int> edges;
  for (const Face3& f : faces) {
    edges[{f.a, f.b}]++;
    edges[{f.b, f.c}]++;
    edges[{f.c, f.a}]++;
  }
  for (auto& [e, n] : edges) {
    auto r = edges.find({e.second, e.first});
    if (n != 1 || r == edges.end() || r->second != 1) return false;
  }
  return !faces.empty();
}

int Components(const std::vector<Face3>& faces, uint32_t vertices) {
  std::vector<uint32_t> parent(vertices);
  std::iota(parent.begin(), parent.end(), 0u);
  auto find = [&](uint32_t x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
  };
  for (const Face3& f : faces) {
    parent[find(f.a)] = find(f.b);
    parent[find(f.b)] = find(f.c);
  }
  std::set<uint32_t> roots;
  for (const Face3& f : faces) roots.insert(find(f.a));
  return (int)roots.size();
}

class Blob3D : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(BLOB3D_Init(24, 24, 24, 10000, 10000));
    BLOB3D_SetBounds(-30, -30, -30, 30, 30, 30);
    BLOB3D_SetCellSize(15, 15, 15);
  }
  void TearDown() override { BLOB3D_Free(); }
  // Faces seen from two far opposite eyes: together every face once.
  std::vector<Face3> BothSides(bool smooth) {
    std::vector<Face3> all;
    for (float s : {1.0f, -1.0f}) {
      TW3D_Vector eye = {s * 1e6f, s * 0.37e6f, s * 0.61e6f};
      BLOB3D_SetEye(&eye);
      smooth ? BLOB3D_PolygonizeSmooth() : BLOB3D_Polygonize();
      auto f = Faces();
      all.insert(all.end(), f.begin(), f.end());
    }
    return all;
  }
  TW3D_Blob blobs[3] = {};
};

TEST_F(Blob3D, OneMetaballMakesAClosedSurfaceAtTheLevel) {
  BLOB3D_SetRadius(&blobs[0], 10, 40);
  BLOB3D_SetCentre(&blobs[0], 0, 0, 0);
  EXPECT_EQ(blobs[0].active, 1);
  EXPECT_FLOAT_EQ(blobs[0].cx, 11.5f);
  EXPECT_FLOAT_EQ(blobs[0].radius, 4.0f);  // 10 units at 24/60 samples per unit
  BLOB3D_ClearField();
  BLOB3D_AddField(blobs, 1);
  BLOB3D_SetThreshold(10);

  std::vector<Face3> all = BothSides(true);
  EXPECT_TRUE(Closed(all));
  EXPECT_EQ(Components(all, BLOB3D_GetObject()->vertexCount), 1);

  // 40 (1 - d^2/r^2)^2 = 10 at d = r sqrt(1 - 1/2) in grid units; vertices sit near it, each
  // made once, and the normals point into the blob. In mesh space the centre sits one cell
  // below the origin: a corner's position offset is half a cell under its sample in y.
  TW3D_Object* o = BLOB3D_GetObject();
  const float level = 4.0f * std::sqrt(0.5f) * 15.0f;
  const TW3D_Vector centre = {0, -15, 0};
  std::set<std::tuple<float, float, float>> seen;
  for (uint32_t i = 0; i < o->vertexCount; i++) {
    TW3D_Vector v;
    VECTOR_Sub(&v, &o->vertices[i], &centre);
    EXPECT_NEAR(VECTOR_Length(&v), level, 0.35f * 15.0f) << i;
    EXPECT_TRUE(seen.insert({v.x, v.y, v.z}).second) << "vertex made twice: " << i;
    TW3D_Vector n = o->normals[i];
    EXPECT_NEAR(VECTOR_Length(&n), 1.0f, 1e-4f);
    EXPECT_LT(VECTOR_Dot(&n, &v), 0.0f);
    EXPECT_FLOAT_EQ(o->uv[2 * i], 127.0f * n.x);
  }
  // With the eye on one side, only the faces turned towards it are kept.
  TW3D_Vector eye = {0, 0, -5000};
  BLOB3D_SetEye(&eye);
  BLOB3D_Polygonize();
  EXPECT_LT(o->faceCount, all.size() * 3 / 4);
  for (uint32_t i = 0; i < o->faceCount; i++) {
    EXPECT_GT(PLANE_Distance(&o->planes[i], &eye), 0.0f);
    EXPECT_LT(o->faces[i].a, o->vertexCount);
    EXPECT_LT(o->faces[i].b, o->vertexCount);
    EXPECT_LT(o->faces[i].c, o->vertexCount);
  }
  // At or above the strength nothing is produced.
  BLOB3D_SetThreshold(40);
  BLOB3D_Polygonize();
  EXPECT_EQ(o->faceCount, 0u);
  EXPECT_EQ(o->vertexCount, 0u);
}

TEST_F(Blob3D, OverlappingMetaballsMerge) {
  for (float gap : {9.0f, 30.0f}) {
    BLOB3D_SetRadius(&blobs[0], 10, 40);
    BLOB3D_SetCentre(&blobs[0], -gap / 2, 0, 0);
    BLOB3D_SetRadius(&blobs[1], 10, 40);
    BLOB3D_SetCentre(&blobs[1], gap / 2, 0, 0);
    BLOB3D_ClearField();
    BLOB3D_AddField(blobs, 2);
    BLOB3D_SetThreshold(10);
    std::vector<Face3> all = BothSides(false);
    EXPECT_TRUE(Closed(all));
    EXPECT_EQ(Components(all, BLOB3D_GetObject()->vertexCount), gap < 10 ? 1 : 2) << gap;
  }
}

TEST_F(Blob3D, MetaballsOutsideTheGridAndAtItsBorder) {
  BLOB3D_SetRadius(&blobs[0], 10, 40);
  BLOB3D_SetCentre(&blobs[0], 500, 0, 0);
  EXPECT_EQ(blobs[0].active, 0);
  BLOB3D_SetRadius(&blobs[1], 10, 40);
  BLOB3D_SetCentre(&blobs[1], 0, -500, 0);
  EXPECT_EQ(blobs[1].active, 0);
  BLOB3D_SetRadius(&blobs[2], 10, 40);
  BLOB3D_SetCentre(&blobs[2], 28, 0, 0);  // touches only the samples inside the grid
  EXPECT_EQ(blobs[2].active, 1);
  EXPECT_EQ(blobs[2].x1, 24);
  BLOB3D_ClearField();
  BLOB3D_AddField(blobs, 3);
  BLOB3D_SetThreshold(5);
  TW3D_Vector eye = {-1e6f, 0, 0};  // the part inside the grid faces -x
  BLOB3D_SetEye(&eye);
  BLOB3D_PolygonizeSmooth();  // central differences at the border read 0
  TW3D_Object* o = BLOB3D_GetObject();
  EXPECT_GT(o->faceCount, 0u);
  for (uint32_t i = 0; i < o->vertexCount; i++) {
    EXPECT_TRUE(std::isfinite(o->normals[i].x));
    EXPECT_NEAR(VECTOR_Length(&o->normals[i]), 1.0f, 1e-4f);
  }
  // A record with a box outside the grid touches nothing outside it.
  TW3D_Blob wild = blobs[2];
  wild.x0 = -50;
  wild.x1 = 500;
  wild.z1 = 1000;
  BLOB3D_AddField(&wild, 1);
}

TEST_F(Blob3D, FullArraysDropInsteadOfOverflowing) {
  BLOB3D_Free();
  ASSERT_TRUE(BLOB3D_Init(24, 24, 24, 40, 30));
  BLOB3D_SetBounds(-30, -30, -30, 30, 30, 30);
  BLOB3D_SetCellSize(15, 15, 15);
  BLOB3D_SetRadius(&blobs[0], 20, 40);
  BLOB3D_SetCentre(&blobs[0], 0, 0, 0);
  BLOB3D_ClearField();
  BLOB3D_AddField(blobs, 1);
  BLOB3D_SetThreshold(10);
  TW3D_Vector eye = {0, 0, -5000};
  BLOB3D_SetEye(&eye);
  BLOB3D_PolygonizeSmooth();
  TW3D_Object* o = BLOB3D_GetObject();
  EXPECT_LE(o->vertexCount, 40u);
  EXPECT_LE(o->faceCount, 30u);
  EXPECT_GT(BLOB3D_Dropped(), 0u);
  for (uint32_t i = 0; i < o->faceCount; i++) {
    EXPECT_LT(o->faces[i].a, o->vertexCount);
    EXPECT_LT(o->faces[i].b, o->vertexCount);
    EXPECT_LT(o->faces[i].c, o->vertexCount);
  }
}

TEST(Blob3DInit, RefusesGridsItCannotMake) {
  ErrorCapture errors;
  EXPECT_FALSE(BLOB3D_Init(1, 24, 24, 100, 100));
  EXPECT_FALSE(BLOB3D_Init(100000, 100000, 24, 100, 100));
  EXPECT_EQ(BLOB3D_GetField(), nullptr);
  BLOB3D_Polygonize();  // nothing to do, nothing touched
  EXPECT_EQ(BLOB3D_GetObject()->faceCount, 0u);
}

// The two forms of the field and of the polygonizer (the MMX switch picks them) give the same
// bits: every sample of the field, and every vertex, normal, (u, v), face, plane and drop count
// of the mesh, over grids from 24^3 to thin ones whose rows fill 64 bits, random metaballs
// (negative strengths too), thresholds from inside to outside the field, eyes on every side,
// and arrays too small for the surface.
TEST(Blob3DForms, PlainAndSimdGiveTheSameFieldAndMesh) {
  const uint8_t before = SYSWIN_UseMMX;
  std::mt19937 rng(11);
  auto uniform = [&](float lo, float hi) {
    return lo + (hi - lo) * (float)(rng() % 100000) / 100000.0f;
  };
  struct Grid {
    uint32_t nx, ny, nz, vertices, faces;
  } grids[] = {{24, 24, 24, 10000, 10000}, {5, 7, 6, 10000, 10000}, {64, 3, 5, 10000, 10000},
               {33, 9, 4, 10000, 10000},   {24, 24, 24, 300, 200},   {2, 2, 2, 10, 10}};
  for (const Grid& g : grids) {
    ASSERT_TRUE(BLOB3D_Init(g.nx, g.ny, g.nz, g.vertices, g.faces));
    BLOB3D_SetBounds(-30, -30, -30, 30, 30, 30);
    BLOB3D_SetCellSize(15, 12, 17);
    BLOB3D_SetTexture((TW3D_Texture*)&rng);  // only stored in the faces
    const size_t samples = (size_t)g.nx * g.ny * g.nz;
    for (int round = 0; round < 6; round++) {
      TW3D_Blob blobs[20] = {};
      const int count = 1 + (int)(rng() % 20);
      for (int n = 0; n < count; n++) {
        BLOB3D_SetRadius(&blobs[n], uniform(2, 25), uniform(-20, 60));
        BLOB3D_SetCentre(&blobs[n], uniform(-35, 35), uniform(-35, 35), uniform(-35, 35));
      }
      std::vector<float> fields[2];
      for (int form = 0; form < 2; form++) {
        SYSWIN_UseMMX = (uint8_t)form;
        BLOB3D_ClearField();
        // Samples no metaball reaches keep whatever they held, -0 and NaN included.
        BLOB3D_GetField()[0] = -0.0f;
        BLOB3D_GetField()[samples - 1] = NAN;
        BLOB3D_AddField(blobs, (uint32_t)count);
        fields[form].assign(BLOB3D_GetField(), BLOB3D_GetField() + samples);
      }
      ASSERT_EQ(0, std::memcmp(fields[0].data(), fields[1].data(), samples * sizeof(float)))
          << g.nx << "x" << g.ny << "x" << g.nz << " round " << round;
      const float thresholds[] = {uniform(1, 40), uniform(20, 60), -1.0f, 1e9f};
      for (float threshold : thresholds)
        for (int look = 0; look < 4; look++) {
          const bool smooth = look % 2;
          // Eyes far off, and eyes on a vertex of the mesh: the faces around it are seen edge
          // on, and their distances come down to the last rounding.
          TW3D_Vector eye = {uniform(-2000, 2000), uniform(-2000, 2000), uniform(-2000, 2000)};
          const TW3D_Object* mesh = BLOB3D_GetObject();
          if (look >= 2 && mesh->vertexCount) eye = mesh->vertices[rng() % mesh->vertexCount];
          BLOB3D_SetEye(&eye);
          BLOB3D_SetThreshold(threshold);
          std::vector<uint8_t> meshes[2];
          uint32_t counts[2][3];
          for (int form = 0; form < 2; form++) {
            SYSWIN_UseMMX = (uint8_t)form;
            smooth ? BLOB3D_PolygonizeSmooth() : BLOB3D_Polygonize();
            const TW3D_Object* o = BLOB3D_GetObject();
            counts[form][0] = o->vertexCount;
            counts[form][1] = o->faceCount;
            counts[form][2] = BLOB3D_Dropped();
            auto keep = [&](const void* p, size_t bytes) {
              meshes[form].insert(meshes[form].end(), (const uint8_t*)p, (const uint8_t*)p + bytes);
            };
            keep(o->vertices, o->vertexCount * sizeof(TW3D_Vector));
            if (smooth) {
              keep(o->normals, o->vertexCount * sizeof(TW3D_Vector));
              keep(o->uv, o->vertexCount * 2 * sizeof(float));
            }
            keep(o->faces, o->faceCount * sizeof(TW3D_Face));
            keep(o->planes, o->faceCount * sizeof(TW3D_Plane));
          }
          const std::string what = std::to_string(g.nx) + "x" + std::to_string(g.ny) + "x" +
                                   std::to_string(g.nz) + " round " + std::to_string(round) +
                                   " threshold " + std::to_string(threshold) +
                                   (smooth ? " smooth" : " flat");
          ASSERT_EQ(std::vector<uint32_t>(counts[0], counts[0] + 3),
                    std::vector<uint32_t>(counts[1], counts[1] + 3)) << what;
          ASSERT_EQ(meshes[0], meshes[1]) << what;
        }
    }
    BLOB3D_Free();
  }
  SYSWIN_UseMMX = before;
}

TEST(Blob3DTables, StandardTables) {
  const uint16_t first[] = {0x0, 0x109, 0x203, 0x30a, 0x406};
  for (int i = 0; i < 5; i++) EXPECT_EQ(BLOB3D_EdgeTable[i], first[i]);
  EXPECT_EQ(BLOB3D_TriTable[0][0], 255);
  const uint8_t row3[] = {1, 8, 3, 9, 8, 1, 255};
  for (int i = 0; i < 7; i++) EXPECT_EQ(BLOB3D_TriTable[3][i], row3[i]);
  // An edge is in the mask exactly when its two corners lie on different sides (the polygonizer
  // shares an edge's vertex among the cells around it on that ground).
  for (int i = 0; i < 256; i++)
    for (int e = 0; e < 12; e++) {
      const int a = BLOB3D_EdgeCorners[e][0], b = BLOB3D_EdgeCorners[e][1];
      EXPECT_EQ((BLOB3D_EdgeTable[i] >> e) & 1, ((i >> a) ^ (i >> b)) & 1) << i << " edge " << e;
    }
  // Each row uses exactly the edges its edge mask names.
  for (int i = 0; i < 256; i++) {
    uint16_t used = 0;
    for (int k = 0; k < 16 && BLOB3D_TriTable[i][k] != 255; k++) used |= 1 << BLOB3D_TriTable[i][k];
    EXPECT_EQ(used, BLOB3D_EdgeTable[i]) << i;
  }
}

}  // namespace
