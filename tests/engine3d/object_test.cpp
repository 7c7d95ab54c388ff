/*
 * Builds small meshes by hand, draws them through the object drawers and checks the clipper mask,
 * the queued records and the pixels. Mesh gathers vertices and faces, and Build derives the planes
 * and fills in the object that the drawers read. The Drawers fixture puts a clipper, a draw list,
 * a light and a frustum into the engine's shared state, so they must be in place before a draw.
 * Records are counted before DRAWLIST_Flush turns them into pixels.
 */
#include <gtest/gtest.h>

#include <vector>

#include "e3d_helpers.h"
#include "engine3d/object.h"

namespace {

// A small mesh built in the test: vertices, faces and their planes.
struct Mesh {
  std::vector<TW3D_Vector> v;
  std::vector<TW3D_Face> f;
  std::vector<TW3D_Plane> p;
  std::vector<TW3D_Vector> n;
  std::vector<float> uv;
  TW3D_Object o = {};
  void Face(uint16_t a, uint16_t b, uint16_t c, TW3D_Texture* t = nullptr) {
    f.push_back({a, b, c, t});
  }
  // The object gets raw pointers into this Mesh's vectors, so add every vertex and face first and
  // keep the Mesh alive, unmoved, while the object is in use. The corner order of a face decides
  // which way its plane points.
  TW3D_Object* Build(TW3D_Vector centre, float radius) {
    p.resize(f.size());
    for (size_t i = 0; i < f.size(); i++) PLANE_FromPoints(&p[i], &v[f[i].a], &v[f[i].b], &v[f[i].c]);
    // One shared normal, equal to the fixture's light vector, whatever the shape of the mesh.
    n.assign(v.size(), TW3D_Vector{0, 0, -1});
    uv.assign(2 * v.size(), 1.0f);
    o.vertexCount = (uint32_t)v.size();
    o.faceCount = (uint32_t)f.size();
    o.vertices = v.data();
    o.faces = f.data();
    o.planes = p.data();
    o.normals = n.data();
    o.uv = uv.data();
    o.sphere = {centre, radius};
    return &o;
  }
};

// A cube of half-size h around c, faces seen from outside.
Mesh Cube(TW3D_Vector c, float h) {
  Mesh m;
  // Bits 0, 1 and 2 of i choose the +x, +y and +z side: vertex 5 is (+h, -h, +h).
  for (int i = 0; i < 8; i++)
    m.v.push_back({c.x + ((i & 1) ? h : -h), c.y + ((i & 2) ? h : -h), c.z + ((i & 4) ? h : -h)});
  // Each quad listed clockwise as seen from outside (left-handed frame, normal outward).
  const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                           {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  // Each side becomes two triangles with the same winding, so {0, 2, 3, 1} gives (0, 2, 3) and (0,
  // 3, 1).
  for (auto& q : quads) {
    m.Face((uint16_t)q[0], (uint16_t)q[1], (uint16_t)q[2]);
    m.Face((uint16_t)q[0], (uint16_t)q[2], (uint16_t)q[3]);
  }
  return m;
}

class Drawers : public ::testing::Test {
 protected:
  void SetUp() override {
    cam = CAMERA_New(318, 200, 160.0f, 120.0f, 10.0f, 10000.0f, 60.0f, 1.0f);
    CAMERA_Select(cam);
    clipper = new TW3D_TriangleClipper(nullptr, nullptr, nullptr, nullptr);
    list = DRAWLIST_New(1000, 100000);
    TW3D_SetStartupInstances(clipper, list);
    TW3D_SelectStartupInstances();
    TW3D_SetFlatColour(0x00FFFFFFu);
    TW3D_Vector light = {0, 0, -1};
    TW3D_SetLight(&light);
    // With the identity, object space is camera space: the eye is at the origin and looks along
    // +z.
    MATRIX_Identity(&m);
    CAMERA_BuildFrustum(TW3D_CurrentFrustum(), &m);
  }
  // Destroying the clipper and the list must also clear the shared pointers to them, or the next
  // test would start with dangling ones.
  void TearDown() override {
    delete clipper;
    DRAWLIST_Free(list);
    EXPECT_EQ(TW3D_GetState()->clipper, nullptr);
    EXPECT_EQ(TW3D_GetState()->drawList, nullptr);
  }
  // A record is a render mode followed by its triangle, hence the offset. The list is not emptied,
  // so counts add up over several draws.
  std::vector<const TW3D_FlatTriangle*> Records() {
    std::vector<const TW3D_FlatTriangle*> out;
    DRAWLIST_Order(list);
    for (TW3D_DrawNode* n = list->head; n; n = n->next)
      out.push_back((const TW3D_FlatTriangle*)(n->record + sizeof(TW3D_RenderMode)));
    return out;
  }
  TW3D_Camera* cam;
  TW3D_TriangleClipper* clipper;
  TW3D_DrawList* list;
  TW3D_Matrix m;
};

TEST_F(Drawers, SphereInsideDrawsFrontFacesUnclipped) {
  GuardedView view(320, 240);
  // Off the axis, so the eye sees the sides at x = 30, y = 15 and z = 190, two triangles each. The
  // radius 18 covers the half diagonal of about 17.3.
  Mesh cube = Cube({40, 25, 200}, 10);
  TW3D_Object* o = cube.Build({40, 25, 200}, 18);
  OBJECT_Flat(&m, o);
  EXPECT_EQ(clipper->mask, 0xFFFFFFFFu);  // -1: no clipping
  TW3D_Vector eye = {0, 0, 0};
  size_t front = 0;
  for (auto& p : cube.p) front += PLANE_Distance(&p, &eye) > 0;
  EXPECT_EQ(front, 6u);  // three faces of the cube turn towards the eye
  EXPECT_EQ(Records().size(), front);
  DRAWLIST_Flush(list);
  EXPECT_GT(view.Count(0), 0);
  EXPECT_LT(view.Count(0), 320 * 240);  // something was drawn
  // Lit: the face turned straight at the light is drawn at full colour.
  EXPECT_GT(view.Count(0x00FFFFFFu), 0);
  EXPECT_TRUE(view.GuardsIntact());
}

TEST_F(Drawers, BehindTheEyeEdgeOnAndNearCrossing) {
  GuardedView view(320, 240);
  Mesh behind = Cube({0, 0, -200}, 20);
  OBJECT_Flat(&m, behind.Build({0, 0, -200}, 35));
  // The sphere is outside some planes but not all, so the mask is partial and the faces still go
  // to the clipper.
  EXPECT_NE(clipper->mask, 0u);
  EXPECT_NE(clipper->mask, 0xFFFFFFFFu);
  EXPECT_TRUE(Records().empty());  // every face was dropped by the clipper

  Mesh edge;  // a triangle whose plane passes through the eye
  // With x = 0 at all corners the eye is at distance 0 from the plane. Both windings are added, so
  // neither may count as facing it.
  edge.v = {{0, -5, 50}, {0, 5, 50}, {0, 0, 60}};
  edge.Face(0, 1, 2);
  edge.Face(0, 2, 1);
  OBJECT_Flat(&m, edge.Build({0, 0, 55}, 10));
  EXPECT_TRUE(Records().empty());

  // A triangle crossing the near plane: clipped to a quadrilateral, two records that share
  // the fan's vertex 0.
  Mesh cross;
  // The corner at z = 5 is nearer than the near distance of 10. Cutting it off puts two new
  // corners in its place, which makes four.
  cross.v = {{-10, 5, 50}, {10, 5, 50}, {0, -5, 5}};
  cross.Face(0, 1, 2);
  TW3D_Object* o = cross.Build({0, 0, 30}, 40);
  TW3D_Vector eye = {0, 0, 0};
  // Turned away, the triangle would be culled and the count below would tell nothing about
  // clipping.
  ASSERT_GT(PLANE_Distance(&cross.p[0], &eye), 0);
  OBJECT_Flat(&m, o);
  auto recs = Records();
  ASSERT_EQ(recs.size(), 2u);
  bool shared = false;
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
      shared |= recs[0]->xy[2 * i] == recs[1]->xy[2 * j] &&
                recs[0]->xy[2 * i + 1] == recs[1]->xy[2 * j + 1];
  EXPECT_TRUE(shared);
  DRAWLIST_Flush(list);
  EXPECT_TRUE(view.GuardsIntact());
}

TEST_F(Drawers, ImmediateDrawersLeaveTheListAlone) {
  GuardedView view(320, 240);
  // Halving with black gives (0x80 + 0) / 2 = 0x40 in each channel, the grey counted below.
  view.Clear(0x00808080u);
  Mesh cube = Cube({0, 0, 150}, 20);
  TW3D_Object* o = cube.Build({0, 0, 150}, 35);
  TW3D_SetFlatColour(0);
  OBJECT_HalfNow(&m, o);
  EXPECT_TRUE(Records().empty());
  EXPECT_GT(view.Count(0x00404040u), 0);  // halved towards black
  TW3D_SetFlatColour(0x00FFFFFFu);
  OBJECT_OutlineNow(&m, o);
  EXPECT_TRUE(Records().empty());
  EXPECT_TRUE(view.GuardsIntact());
}

TEST_F(Drawers, TexturedDrawersCarryAttributes) {
  TEXTURE_Init(2);
  // A single colour, because Build gives every vertex the same texture coordinates.
  std::vector<uint32_t> px(64 * 64, 0x00102030u);
  TW3D_Texture* tex = TEXTURE_Alloc(64, 64, px.data());
  TW3D_Texture* light = TEXTURE_Alloc(256, 256, nullptr);
  GuardedView view(320, 240);
  Mesh cube = Cube({0, 0, 150}, 20);
  for (auto& f : cube.f) f.texture = tex;
  TW3D_Object* o = cube.Build({0, 0, 150}, 35);
  OBJECT_Texture(&m, o);
  size_t n = Records().size();
  EXPECT_GT(n, 0u);
  OBJECT_TextureAdd(&m, o);
  // The skipped draw must add nothing, so the total after it is still 2 * n.
  TW3D_SetSecondTexture(nullptr);
  OBJECT_TwoTextures(&m, o);  // no second texture: nothing
  EXPECT_EQ(Records().size(), 2 * n);
  TW3D_SetSecondTexture(light);
  OBJECT_TwoTextures(&m, o);
  EXPECT_EQ(Records().size(), 3 * n);
  DRAWLIST_Flush(list);
  EXPECT_GT(view.Count(0x00102030u), 0);
  EXPECT_TRUE(view.GuardsIntact());
  // Comes after the flush, which reads texels through the texture pointers held in the records.
  TEXTURE_Free();
}

}  // namespace
