// Rasterizer fuzz: random triangles never write outside the view. Through the whole pipeline
// (object space, frustum clip, projection) with the show's cameras, and straight into the
// render modes with wild screen coordinates. The view sits inside guard bands; under the ASan
// build any write past the buffer is caught as well.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "base/syswin.h"
#include "e3d_helpers.h"
#include "engine3d/object.h"

namespace {

// Installs a fresh clipper, draw list, second texture, flat colour and light for each test,
// because the drawers take these from engine-wide settings and not from their arguments. The first
// test needs all of that. The second uses only the two textures and hands its records straight to
// the render modes.
class RasterFuzz : public ::testing::Test {
 protected:
  void SetUp() override {
    TEXTURE_Init(4);
    std::vector<uint32_t> px(256 * 256);
    // The multiplier is odd, so the products differ modulo 2^32: no two texels are equal and only
    // texel 0 is 0.
    for (size_t i = 0; i < px.size(); i++) px[i] = (uint32_t)(i * 2654435761u);
    texA = TEXTURE_Alloc(64, 64, px.data());
    texB = TEXTURE_Alloc(256, 256, px.data());
    clipper = new TW3D_TriangleClipper(nullptr, nullptr, nullptr, nullptr);
    list = DRAWLIST_New(10000, 1000000);
    TW3D_SetClipper(clipper);
    TW3D_SetDrawList(list);
    TW3D_SetSecondTexture(texB);
    TW3D_SetFlatColour(0x0080C0E0u);
    TW3D_Vector light = {0.3f, -0.5f, 0.8f};
    VECTOR_Normalize(&light);
    TW3D_SetLight(&light);
  }
  void TearDown() override {
    delete clipper;
    DRAWLIST_Free(list);
    TEXTURE_Free();
  }
  TW3D_Texture* texA = nullptr;
  TW3D_Texture* texB = nullptr;
  TW3D_TriangleClipper* clipper = nullptr;
  TW3D_DrawList* list = nullptr;
};

typedef void (*DrawerFn)(const TW3D_Matrix*, const TW3D_Object*);

TEST_F(RasterFuzz, PipelineTrianglesStayInsideTheView) {
  // The default camera, the metaball part's and the Bezier part's (full height, the tightest).
  struct Cam { uint32_t w, h; float fov; };
  const Cam cams[] = {{318, 200, 60}, {318, 200, 70}, {318, 240, 50}};
  const DrawerFn drawers[] = {OBJECT_Flat, OBJECT_Outline, OBJECT_Texture, OBJECT_TextureAdd,
                              OBJECT_TwoTextures, OBJECT_HalfNow, OBJECT_OutlineNow};
  std::mt19937 rng(2024);
  std::uniform_real_distribution<float> wide(-3000.0f, 3000.0f), depth(-500.0f, 12000.0f);
  std::uniform_real_distribution<float> coord(-500.0f, 500.0f);

  // No vertex is shared, so 400 triangles need 1200 vertices, with a highest index of 1199. The
  // faces hold 16-bit indices, which caps this at 21845 triangles.
  const int kTriangles = 400;
  std::vector<TW3D_Vector> v(3 * kTriangles), normals(3 * kTriangles);
  std::vector<TW3D_Face> faces(kTriangles);
  std::vector<TW3D_Plane> planes(kTriangles);
  std::vector<float> uv(6 * kTriangles);
  TW3D_Object o = {};
  o.vertexCount = 3 * kTriangles;
  o.faceCount = kTriangles;
  // The object only borrows the vectors' storage. Each round refills them in place; resizing one
  // would leave these pointers dangling.
  o.vertices = v.data();
  o.faces = faces.data();
  o.planes = planes.data();
  o.normals = normals.data();
  o.uv = uv.data();
  // Encloses every vertex: depth stays below 12000 and the other coordinates within about 7700,
  // far under the radius of 1e6.
  o.sphere = {{0, 0, 0}, 1e6f};

  for (const Cam& c : cams) {
    TW3D_Camera* cam = CAMERA_New(c.w, c.h, 160.0f, 120.0f, 10, 10000, c.fov, 1);
    CAMERA_Select(cam);
    for (int round = 0; round < 12; round++) {
      GuardedView view(320, 240);
      for (int i = 0; i < kTriangles; i++) {
        for (int k = 0; k < 3; k++) {
          // A third of the vertices near the frustum's edges, the rest anywhere.
          TW3D_Vector p = {wide(rng), wide(rng), depth(rng)};
          // The right side is built before the assignment, so each p.z in it is still the random
          // depth. At depth 1000, x falls between 100 and 1100 and y between -100 and 900.
          if (rng() % 3 == 0) p = {p.z * 0.6f + coord(rng), p.z * 0.4f + coord(rng), p.z};
          v[3 * i + k] = p;
          normals[3 * i + k] = {coord(rng) / 500, coord(rng) / 500, coord(rng) / 500};
          uv[6 * i + 2 * k] = coord(rng);
          uv[6 * i + 2 * k + 1] = coord(rng);
        }
        // Either turn, so that half of them face the eye.
        faces[i] = rng() & 1 ? TW3D_Face{(uint16_t)(3 * i), (uint16_t)(3 * i + 1), (uint16_t)(3 * i + 2), texA}
                             : TW3D_Face{(uint16_t)(3 * i), (uint16_t)(3 * i + 2), (uint16_t)(3 * i + 1), texA};
        // Taken in the face's own vertex order, so swapping the last two indices also turns the
        // plane round.
        PLANE_FromPoints(&planes[i], &v[faces[i].a], &v[faces[i].b], &v[faces[i].c]);
      }
      TW3D_Matrix m;
      MATRIX_LookAt(&m, coord(rng), coord(rng), coord(rng) - 1000, coord(rng), coord(rng),
                    coord(rng), coord(rng));
      // The planes depend on both the selected camera and this round's matrix, so they are rebuilt
      // after the two are set and before anything is drawn.
      CAMERA_BuildFrustum(TW3D_CurrentFrustum(), &m);
      SYSWIN_UseMMX = round & 1;
      // A flush leaves the records in the list, so without the reset the previous round's
      // triangles would be drawn again.
      DRAWLIST_Reset(list);
      for (DrawerFn d : drawers) d(&m, &o);
      DRAWLIST_Flush(list);
      ASSERT_TRUE(view.GuardsIntact()) << "camera " << c.h << " round " << round;
      // Only the one-pixel margin columns 0 and 319 of the camera's rectangle stay untouched.
      for (int y = 0; y < 240; y++) {
        // A width of 318 centred on x = 160 covers columns 1 to 318.
        ASSERT_EQ(view.at(0, y), 0u) << y;
        ASSERT_EQ(view.at(319, y), 0u) << y;
      }
      EXPECT_GT(view.Count(0), 0);
      // Proves that something was drawn; an empty picture would pass the guard and margin checks
      // too.
      EXPECT_LT(view.Count(0), 320 * 240);
    }
  }
}

TEST_F(RasterFuzz, WildScreenTrianglesAreHeldInsideTheView) {
  std::mt19937 rng(99);
  // Besides the infinities and NaN, the finite values are all outside the range of a 32-bit signed
  // integer, so a plain conversion could not hold them.
  const float specials[] = {std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(), 1e30f, -1e30f, 3e9f, -3e9f};
  // One value in fifty is a special, so about 11% of triangles (1 - 0.98^6) have at least one
  // among their six screen coordinates.
  auto value = [&](float span) {
    if (rng() % 50 == 0) return specials[rng() % 7];
    return std::uniform_real_distribution<float>(-span, span)(rng);
  };
  GuardedView view(64, 48);
  std::vector<uint32_t> plain, mmx;
  for (int n = 0; n < 20000; n++) {
    // Multiples of 3 land on cases 0 and 3 of the switch below, so RASTER_Flat and RASTER_Texture
    // get the 1e7 span and the other modes get 200.
    float span = n % 3 == 0 ? 1e7f : 200.0f;
    TW3D_TwoTexturesTriangle t;
    for (float& x : t.xy) x = value(span);
    for (float& a : t.uvst) a = value(1e6f);
    t.textureA = texA;
    t.textureB = texB;
    TW3D_TextureAddTriangle ta;
    for (int i = 0; i < 6; i++) ta.xy[i] = t.xy[i], ta.uv[i] = t.uvst[i];
    ta.colour = 0x10203040u;
    ta.texture = texA;
    TW3D_FlatTriangle f;
    for (int i = 0; i < 6; i++) f.xy[i] = t.xy[i];
    f.colour = 0x00FF00FFu;
    for (int pass = 0; pass < 2; pass++) {
      SYSWIN_UseMMX = pass;
      switch (n % 6) {
        case 0: RASTER_Flat(&f); break;
        case 1: RASTER_Half(&f); break;
        case 2: RASTER_Outline(&f); break;
        case 3: {
          TW3D_TextureTriangle tt;
          for (int i = 0; i < 6; i++) tt.xy[i] = t.xy[i], tt.uv[i] = t.uvst[i];
          tt.texture = texA;
          RASTER_Texture(&tt);
          break;
        }
        case 4: RASTER_TextureAdd(&ta); break;
        default: RASTER_TwoTextures(&t); break;
      }
    }
    // Checked after each triangle, as the view is shared by all of them: the printed n is then the
    // one that wrote outside.
    ASSERT_TRUE(view.GuardsIntact()) << n;
  }
  // The flat filler's two forms give the same picture.
  for (int pass = 0; pass < 2; pass++) {
    SYSWIN_UseMMX = pass;
    view.Clear();
    // Reseeded in each pass, so both forms draw the same 500 triangles in the same order.
    std::mt19937 same(5);
    for (int n = 0; n < 500; n++) {
      TW3D_FlatTriangle f;
      // Reaches past all four edges of the 64 x 48 view, so clamped spans are compared as well as
      // whole ones.
      for (float& x : f.xy) x = std::uniform_real_distribution<float>(-20.0f, 80.0f)(same);
      f.colour = same();
      RASTER_Flat(&f);
    }
    (pass ? mmx : plain) = view.Pixels();
  }
  EXPECT_EQ(plain, mmx);
}

}  // namespace
