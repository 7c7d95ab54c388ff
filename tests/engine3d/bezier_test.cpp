/*
 * Checks Bezier curves, surfaces and the meshes built from them against values worked out
 * independently. Curves are filled point by point and surfaces row by row from such curves; a
 * surface is then evaluated directly or turned into an object whose vertices, faces, texture
 * coordinates and normals are compared. The tests bracket their work with BEZIER_Init and
 * BEZIER_Free, in the mesh tests through a fixture that also sets up textures. Refused input is
 * checked through captured error messages and through state that must stay unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "e3d_helpers.h"
#include "engine3d/bezier.h"

namespace {

// A tolerance of 0 asks for exact equality, which the tests use where a point should be copied and
// not computed.
void ExpectVec(TW3D_Vector v, TW3D_Vector w, float tol = 1e-3f) {
  EXPECT_NEAR(v.x, w.x, tol);
  EXPECT_NEAR(v.y, w.y, tol);
  EXPECT_NEAR(v.z, w.z, tol);
}

// Bernstein form in double precision: the reference for de Casteljau.
TW3D_Vector Bernstein(const std::vector<TW3D_Vector>& p, double t) {
  // p must not be empty, or n would wrap around.
  size_t n = p.size() - 1;
  double x = 0, y = 0, z = 0;
  for (size_t i = 0; i <= n; i++) {
    double c = 1;
    // Builds the binomial coefficient n over i as a running product: for n = 3 and i = 2 it goes
    // 1, 3 / 1 = 3, 3 * 2 / 2 = 3.
    for (size_t k = 0; k < i; k++) c = c * (double)(n - k) / (double)(k + 1);
    double b = c * std::pow(t, (double)i) * std::pow(1 - t, (double)(n - i));
    x += b * p[i].x;
    y += b * p[i].y;
    z += b * p[i].z;
  }
  return TW3D_Vector{(float)x, (float)y, (float)z};
}

TEST(Bezier, Curves) {
  BEZIER_Init();
  TW3D_BezierCurve c;
  BEZIER_CurveInit(&c, 4, 1);
  const TW3D_Vector pts[4] = {{0, 0, 0}, {10, 20, 0}, {30, -20, 5}, {40, 0, 10}};
  for (auto& p : pts) BEZIER_CurveAddVector(&c, &p);
  BEZIER_CurveAddPoint(&c, 99, 99, 99);  // a fifth point changes nothing
  EXPECT_EQ(c.count, 4);
  EXPECT_EQ(c.capacity, 4);
  TW3D_Vector out;
  // At both ends the curve must hit its control points exactly; only the values in between get a
  // tolerance.
  BEZIER_CurvePoint(&out, &c, 0);
  ExpectVec(out, pts[0], 0);
  BEZIER_CurvePoint(&out, &c, 1);
  ExpectVec(out, pts[3], 0);
  for (float t : {0.25f, 0.5f, 0.9f}) {
    BEZIER_CurvePoint(&out, &c, t);
    ExpectVec(out, Bernstein({pts, pts + 4}, t));
  }

  TW3D_BezierCurve closed;
  // A closed curve reserves one slot more than asked for. After the third point that slot holds a
  // copy of the first, so the count goes from 3 to 4 and the curve ends where it began.
  BEZIER_CurveInit(&closed, 3, BEZIER_CLOSED);
  EXPECT_EQ(closed.capacity, 4);
  for (int i = 0; i < 3; i++) BEZIER_CurveAddVector(&closed, &pts[i + 1]);
  EXPECT_EQ(closed.count, 4);
  ExpectVec(closed.points[3], closed.points[0], 0);

  ErrorCapture errors;
  TW3D_BezierCurve huge;
  // 150 points are refused and leave a curve of capacity 0. Adding to it and evaluating it must
  // still work, the latter giving the zero vector.
  BEZIER_CurveInit(&huge, 150, 0);
  EXPECT_EQ(huge.capacity, 0);
  BEZIER_CurveAddPoint(&huge, 1, 2, 3);
  BEZIER_CurvePoint(&out, &huge, 0.5f);
  ExpectVec(out, {0, 0, 0}, 0);
  BEZIER_Free();
}

// Rows of n points; point (r, c) = (c * 100, r * 80, (r * 7 + c * 3) % 11 * 10).
TW3D_BezierSurface MakeSurface(uint32_t rows, uint32_t points, std::vector<TW3D_BezierCurve>& curves) {
  TW3D_BezierSurface s;
  BEZIER_SurfaceInit(&s, rows);
  // The surface shares its points with these curves, so the caller has to keep them alive as long
  // as the surface. Resizing once, before any curve is added, keeps their addresses fixed.
  curves.resize(rows);
  for (uint32_t r = 0; r < rows; r++) {
    BEZIER_CurveInit(&curves[r], points, 1);
    for (uint32_t c = 0; c < points; c++)
      BEZIER_CurveAddPoint(&curves[r], c * 100.0f, r * 80.0f, (float)((r * 7 + c * 3) % 11 * 10));
    BEZIER_SurfaceAddCurve(&s, &curves[r]);
  }
  return s;
}

TEST(Bezier, SurfacePointIsTheTensorProduct) {
  BEZIER_Init();
  // 5 rows of 4 points (rows first) and 3 rows of 6 points (columns first).
  for (auto [rows, points] : {std::pair<uint32_t, uint32_t>{5, 4}, {3, 6}}) {
    std::vector<TW3D_BezierCurve> curves;
    TW3D_BezierSurface s = MakeSurface(rows, points, curves);
    ASSERT_NE(s.columns, nullptr);
    for (float a : {0.0f, 0.3f, 1.0f})
      for (float b : {0.0f, 0.6f, 1.0f}) {
        // The reference works in two stages: each row is evaluated at a, then the resulting points
        // form a curve evaluated at b. So a runs along a row and b across the rows.
        std::vector<TW3D_Vector> across;
        for (uint32_t r = 0; r < rows; r++)
          across.push_back(Bernstein({curves[r].points, curves[r].points + points}, a));
        TW3D_Vector out;
        BEZIER_SurfacePoint(&out, &s, a, b);
        ExpectVec(out, Bernstein(across, b), 2e-3f);
      }
    // Set writes both the row (the caller's curve) and the column.
    TW3D_Vector v = {1, 2, 3}, got;
    // The arguments are row, then point. Columns are stored the other way round, so the same value
    // is found at columns[2].points[1].
    BEZIER_SurfaceSet(&s, 1, 2, &v);
    BEZIER_SurfaceGet(&got, &s, 1, 2);
    ExpectVec(got, v, 0);
    ExpectVec(curves[1].points[2], v, 0);
    ExpectVec(s.columns[2].points[1], v, 0);
    BEZIER_SurfaceGet(&got, &s, 50, 2);  // outside the grid
    ExpectVec(got, {0, 0, 0}, 0);
    BEZIER_SurfaceSet(&s, 1, 50, &v);
    BEZIER_SurfaceFree(&s);
    EXPECT_EQ(s.count, 0);
  }
  BEZIER_Free();
}

TEST(Bezier, AddCurveSizes) {
  ErrorCapture errors;
  TW3D_BezierSurface s;
  BEZIER_SurfaceInit(&s, 3);
  TW3D_BezierCurve four, six, three;
  BEZIER_CurveInit(&four, 4, 1);
  BEZIER_CurveInit(&six, 6, 1);
  BEZIER_CurveInit(&three, 3, 1);
  // Six points go to each curve, but four and three keep only as many as they were made for. The
  // last point of three is therefore (2, 2, 0).
  for (int i = 0; i < 6; i++) {
    BEZIER_CurveAddPoint(&four, (float)i, 0, 0);
    BEZIER_CurveAddPoint(&six, (float)i, 1, 0);
    BEZIER_CurveAddPoint(&three, (float)i, 2, 0);
  }
  // The first row sets the width to 4. A longer row is then refused and leaves count at 1, while a
  // shorter one is accepted.
  BEZIER_SurfaceAddCurve(&s, &four);
  BEZIER_SurfaceAddCurve(&s, &six);
  EXPECT_TRUE(errors.Saw("BEZIER_SurfaceAddCurve: Number of curve points do not match with previous curves"));
  EXPECT_EQ(s.count, 1);
  BEZIER_SurfaceAddCurve(&s, &three);
  EXPECT_EQ(s.count, 2);
  BEZIER_SurfaceAddCurve(&s, &four);
  EXPECT_EQ(s.count, 3);
  // The short row is read past its end through its last point, never outside its array.
  ASSERT_NE(s.columns, nullptr);
  // Column 3 of row 1 asks for point 3 of a curve that ends at point 2, so it gets point 2.
  ExpectVec(s.columns[3].points[1], three.points[2], 0);
  TW3D_Vector out;
  BEZIER_SurfacePoint(&out, &s, 0.5f, 0.5f);
  EXPECT_TRUE(std::isfinite(out.x));
  BEZIER_SurfaceAddCurve(&s, &four);  // full: ignored
  EXPECT_EQ(s.count, 3);
  TW3D_BezierSurface none;
  BEZIER_SurfaceInit(&none, 2);
  EXPECT_EQ(BEZIER_Surface(nullptr, &none, 4, 4), 0u);
  EXPECT_TRUE(errors.Saw("BEZIER_Surface: You should get some memory first"));
}

// Takes things down in the reverse order of SetUp: surfaces first, then the textures their faces
// point to.
class BezierObject : public ::testing::Test {
 protected:
  void SetUp() override {
    TEXTURE_Init(2);
    BEZIER_Init();
    // Width and height differ, so texture coordinates with the two swapped would not match.
    texture = TEXTURE_Alloc(64, 32, nullptr);
  }
  void TearDown() override {
    BEZIER_Free();
    TEXTURE_Free();
  }
  TW3D_Texture* texture = nullptr;
};

TEST_F(BezierObject, MeshOfTwentyByTwenty) {
  std::vector<TW3D_BezierCurve> curves;
  TW3D_BezierSurface s = MakeSurface(5, 4, curves);
  ASSERT_TRUE(BEZIER_ToObjectTexture(&s, 20, 20, texture));
  TW3D_Object* o = s.object;
  // 20 * 20 vertices enclose 19 * 19 cells of two triangles each, which makes 722 faces.
  EXPECT_EQ(o->vertexCount, 400u);
  EXPECT_EQ(o->faceCount, 722u);
  EXPECT_EQ(o->sphere.radius, 1000000.0f);
  // Faces of the cell (r, c) = (1, 2): (TL, BL, BR) then (TL, BR, TR).
  const TW3D_Face& f1 = o->faces[2 * (1 * 19 + 2)];
  const TW3D_Face& f2 = o->faces[2 * (1 * 19 + 2) + 1];
  // Vertices are numbered row by row, 20 to a row: the top left corner is 1 * 20 + 2 = 22, the one
  // below it 42, and their right-hand neighbours 23 and 43.
  EXPECT_EQ(f1.a, 22);
  EXPECT_EQ(f1.b, 42);
  EXPECT_EQ(f1.c, 43);
  EXPECT_EQ(f2.a, 22);
  EXPECT_EQ(f2.b, 43);
  EXPECT_EQ(f2.c, 23);
  EXPECT_EQ(f1.texture, texture);
  // Texture coordinates: (2 w j / columns, 2 h i / rows).
  EXPECT_FLOAT_EQ(o->uv[2 * (3 * 20 + 5)], 2.0f * 64 * 5 / 20);
  // The divisor is the number of vertices, 20, not the 19 steps between them, so the last column
  // reaches 2 * 64 * 19 / 20 = 121.6 and not 128.
  EXPECT_FLOAT_EQ(o->uv[2 * (3 * 20 + 5) + 1], 2.0f * 32 * 3 / 20);

  EXPECT_EQ(BEZIER_UpdateObject(&s, 20, 20), o);
  TW3D_Vector p;
  // Positions do divide by 19, so the outer vertices lie on the edge of the surface. The vertex
  // row drives the first parameter and the vertex column the second.
  BEZIER_SurfacePoint(&p, &s, 7.0f / 19, 11.0f / 19);
  ExpectVec(o->vertices[7 * 20 + 11], p, 1e-3f);
  BEZIER_SurfaceFree(&s);
}

// A flat surface: every face normal is the same n, so the vertex normals show the weights.
TEST_F(BezierObject, NormalWeights) {
  TW3D_BezierSurface s;
  BEZIER_SurfaceInit(&s, 3);
  TW3D_BezierCurve rows[3];
  for (int r = 0; r < 3; r++) {
    BEZIER_CurveInit(&rows[r], 3, 1);
    for (int c = 0; c < 3; c++) BEZIER_CurveAddPoint(&rows[r], c * 10.0f, r * -10.0f, 50);
    BEZIER_SurfaceAddCurve(&s, &rows[r]);
  }
  // Unequal sizes expose a mix-up of the two. The calls take columns first, while vertices are
  // indexed as i * C + j.
  const uint32_t R = 4, C = 5;
  ASSERT_TRUE(BEZIER_ToObjectTexture(&s, C, R, texture));
  TW3D_Object* o = BEZIER_UpdateObject(&s, C, R);
  TW3D_Vector n = {o->planes[0].nx, o->planes[0].ny, o->planes[0].nz};
  EXPECT_NEAR(std::fabs(n.z), 1.0f, 1e-5f);
  // The stored normals are not unit length. With one shared face normal, the ratio is the factor
  // applied to it: six faces at 0.16 give 0.96 inside, three at 0.13 give 0.39 on a border.
  auto weight = [&](uint32_t i, uint32_t j) { return o->normals[i * C + j].z / n.z; };
  EXPECT_NEAR(weight(1, 2), 6 * 0.16f, 1e-5f);  // interior
  EXPECT_NEAR(weight(0, 2), 3 * 0.13f, 1e-5f);  // top border
  EXPECT_NEAR(weight(2, 0), 3 * 0.13f, 1e-5f);  // left border
  EXPECT_NEAR(weight(0, 0), 1.0f, 1e-5f);       // top-left: mean of two
  EXPECT_NEAR(weight(R - 1, C - 1), 1.0f, 1e-5f);
  // Cells are split from top left to bottom right, so these two corners touch a single triangle
  // and the other two corners touch a pair.
  EXPECT_NEAR(weight(0, C - 1), 1.0f, 1e-5f);   // one face
  EXPECT_NEAR(weight(R - 1, 0), 1.0f, 1e-5f);
  // Other sizes than the mesh's are refused.
  ErrorCapture errors;
  // The mesh was built as 5 by 4, so 10 by 10 does not fit its vertex array.
  BEZIER_UpdateObject(&s, 10, 10);
  EXPECT_FALSE(errors.messages().empty());
}

TEST_F(BezierObject, MissingTextureFails) {
  ErrorCapture errors;
  std::vector<TW3D_BezierCurve> curves;
  TW3D_BezierSurface s = MakeSurface(5, 4, curves);
  EXPECT_FALSE(BEZIER_ToObjectTexture(&s, 20, 20, nullptr));
  EXPECT_TRUE(errors.Saw("Converting a bezier surface to a 3D object"));
  ASSERT_NE(s.object, nullptr);  // the object stays allocated without a texture
  // One vertex across leaves no cell to build a face from, so this size fails even with a texture.
  EXPECT_FALSE(BEZIER_ToObjectTexture(&s, 1, 20, texture));
}

}  // namespace
