// Intersections, normals and bitmap lookups of the object kinds.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sysr_test_util.h"

using namespace sysr_test;

namespace {

// A sphere or an ellipsoid of radius 1 at the origin, made current and prepared for origin.
TRObject* UnitQuadric(uint32_t kind, const TRVector& origin) {
  FreshWorld();
  TRObject* o = kind == SYSR_SPHERE ? SYSR_NewSphere() : SYSR_NewEllipse();
  AddAndSelect(o);
  if (kind == SYSR_SPHERE)
    SYSR_SetSphere(0, 0, 0, 1, 1, 1);
  else
    SYSR_SetEllipse(0, 0, 0, 1, 1, 1, 1, 1);
  // Prepare takes the ray origin in advance; the primary intersection is later given only a
  // direction.
  o->Ops.Prepare(&origin);
  return o;
}

// Shoots a ray from the origin last passed to Prepare. The ray length is set for the same
// direction first, so both calls must stay together.
int32_t Primary(TRObject* o, const TRVector& dir, float* t, float* tFar) {
  SYSR_SetRayLength(&dir);
  return o->Ops.IntersectPrimary(&dir, t, tFar);
}

// The parameter is the object kind, so spheres and ellipsoids of radius 1 must give identical
// results.
class SysrQuadric : public ::testing::TestWithParam<uint32_t> {};

TEST_P(SysrQuadric, RootSelection) {
  struct Case {
    TRVector origin, dir;
    int32_t hit;
    float t, tFar;
    int32_t inside;
    const char* what;
  };
  // Distances are in multiples of dir: from z = -5 the unit sphere lies 4 and 6 away, which a
  // direction of length 2 halves to 2 and 3. From the centre the roots are -1 and 1; t takes the
  // positive one and tFar the negative one. A hit needs a positive far root, so roots -6 and -4,
  // or -2 and 0, are misses.
  const Case cases[] = {
      {{0, 0, -5}, {0, 0, 1}, 1, 4.0f, 6.0f, 0, "from outside"},
      {{0, 0, -5}, {0, 0, 2}, 1, 2.0f, 3.0f, 0, "direction not unit"},
      {{0, 0, 0}, {0, 0, 1}, 1, 1.0f, -1.0f, 1, "from inside: the far root"},
      {{1, 0, -5}, {0, 0, 1}, 0, 0, 0, 0, "grazing, disc exactly 0"},
      {{0, 0, 5}, {0, 0, 1}, 0, 0, 0, 0, "both roots behind"},
      {{0, 0, -1}, {0, 0, -1}, 0, 0, 0, 0, "touching, far root 0"},
      {{0, 3, -5}, {0, 0, 1}, 0, 0, 0, 0, "clear miss"},
  };
  for (const Case& c : cases) {
    TRObject* o = UnitQuadric(GetParam(), c.origin);
    // 7 is neither expected value, so the check below proves that a hit writes Inside.
    o->Inside = 7;
    float t = -99, tFar = -99;
    ASSERT_EQ(Primary(o, c.dir, &t, &tFar), c.hit) << c.what;
    // The general intersection agrees with the prepared one.
    float t2 = -99, tFar2 = -99;
    EXPECT_EQ(o->Ops.Intersect(&c.origin, &c.dir, &t2, &tFar2), c.hit) << c.what;
    // Only the return value is specified for a miss; the distances are not checked.
    if (!c.hit) continue;
    EXPECT_FLOAT_EQ(t, c.t) << c.what;
    EXPECT_FLOAT_EQ(tFar, c.tFar) << c.what;
    EXPECT_EQ(o->Inside, c.inside) << c.what;
    EXPECT_FLOAT_EQ(t2, c.t) << c.what;
  }
}

TEST_P(SysrQuadric, InvisibleMissesAndShadowNeedsMakeShadow) {
  TRObject* o = UnitQuadric(GetParam(), TRVector{0, 0, -5});
  TRVector origin{0, 0, -5}, through{0, 0, 10}, shortSeg{0, 0, 3};
  // Here the direction is a whole segment, ending at 1. The segment of length 10 meets the sphere
  // at 0.4 and 0.6; the one of length 3 would need 4/3 and 2.
  EXPECT_EQ(o->Ops.Occludes(&origin, &through), 1);
  EXPECT_EQ(o->Ops.Occludes(&origin, &shortSeg), 0);  // the far root lies beyond the end
  // Only the shadow flag is cleared at first, so this miss cannot come from visibility.
  o->Flags &= ~MAKE_SHADOW;
  EXPECT_EQ(o->Ops.Occludes(&origin, &through), 0);
  o->Flags &= ~VISIBLE;
  float t, tFar;
  EXPECT_EQ(Primary(o, TRVector{0, 0, 1}, &t, &tFar), 0);
  EXPECT_EQ(o->Ops.Intersect(&origin, &through, &t, &tFar), 0);
}

TEST_P(SysrQuadric, NormalPointsOutwardAndFlipsInside) {
  TRObject* o = UnitQuadric(GetParam(), TRVector{0, 0, -5});
  float t, tFar;
  ASSERT_EQ(Primary(o, TRVector{0, 0, 1}, &t, &tFar), 1);
  // The normal starts with values no unit normal can have, so an unwritten result would show.
  TRVector p{0, 0, -1}, n{9, 9, 9};
  float word = 5;
  o->Ops.Normal(&p, &n, &word, 0);
  EXPECT_FLOAT_EQ(n.z, -1.0f);
  o->Ops.Normal(&p, &n, &word, 1);  // mode 1 negates
  EXPECT_FLOAT_EQ(n.z, 1.0f);
  // Inside is set by hand to reach the flip without shooting a second ray from within.
  o->Inside = 1;
  o->Ops.Normal(&p, &n, &word, 0);
  EXPECT_FLOAT_EQ(n.z, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SysrQuadric, ::testing::Values(SYSR_SPHERE, SYSR_ELLIPSE));

TEST(SysrEllipse, StaleUntilPrepare) {
  TRObject* e = UnitQuadric(SYSR_ELLIPSE, TRVector{0, 0, -5});
  float t, tFar;
  ASSERT_EQ(Primary(e, TRVector{0, 0, 1}, &t, &tFar), 1);
  EXPECT_FLOAT_EQ(t, 4.0f);
  // The scenes write the inverse squared radii directly: radius 2 on every axis.
  e->Ellipse.InvRadiusSq = TRVector{0.25f, 0.25f, 0.25f};
  ASSERT_EQ(Primary(e, TRVector{0, 0, 1}, &t, &tFar), 1);
  // A radius of 2 would give 5 - 2 = 3, so being more than 0.1 away shows that Prepare has not run
  // since the change.
  EXPECT_GT(std::fabs(t - 3.0f), 0.1f);  // mixes the old origin terms with the new radii
  TRVector origin{0, 0, -5};
  e->Ops.Prepare(&origin);
  ASSERT_EQ(Primary(e, TRVector{0, 0, 1}, &t, &tFar), 1);
  // After Prepare the roots are 5 - 2 and 5 + 2.
  EXPECT_FLOAT_EQ(t, 3.0f);
  EXPECT_FLOAT_EQ(tFar, 7.0f);
}

TEST(SysrEllipse, AxisRadiiAndNormal) {
  FreshWorld();
  TRObject* e = SYSR_NewEllipse();
  AddAndSelect(e);
  // The y radius is 6, so from y = -10 the ray enters after 4 and leaves after 16.
  SYSR_SetEllipse(0, 0, 0, 2, 6, 2, 1, 1);
  TRVector origin{0, -10, 0};
  e->Ops.Prepare(&origin);
  float t, tFar;
  ASSERT_EQ(Primary(e, TRVector{0, 1, 0}, &t, &tFar), 1);
  EXPECT_FLOAT_EQ(t, 4.0f);
  EXPECT_FLOAT_EQ(tFar, 16.0f);
  // This point is inside the surface, at half the x radius; the normal still has to come out with
  // length 1.
  TRVector p{1, 0, 0}, n;
  float word = 3;
  e->Ops.Normal(&p, &n, &word, 0);
  EXPECT_FLOAT_EQ(n.x, 1.0f);
  // The word started at 3, so Normal must have written the 0.
  EXPECT_EQ(word, 0.0f);
}

TEST(SysrEllipse, TransparentTextTexel) {
  FreshWorld();
  TRObject* e = SYSR_NewEllipse();
  AddAndSelect(e);
  SYSR_SetEllipse(0, 0, 0, 1, 1, 1, 1, 1);
  TRVector origin{0, 0, -5};
  e->Ops.Prepare(&origin);
  // All four texels are equal, so the result does not depend on which one the mapping picks.
  std::vector<uint32_t> tex(4, 0x80FF0000u);  // exponent 1: 2 x 2, alpha 0x80
  e->Texture = tex.data();
  e->TextSize = 1;
  e->Flags |= TRANSPARENT_TEXT;
  TRVector p{0, 0, -1};
  TRColor c{};
  e->Ops.SurfaceColor(&c, &p);
  EXPECT_EQ(Pixel(c), 0u);  // the colour becomes 0
  EXPECT_EQ(e->Alpha, 0x80);
  EXPECT_TRUE(e->Flags & TRANSPARENT);
  // Assigning the same number of texels keeps the vector's storage, so the Texture pointer stays
  // valid.
  tex.assign(4, 0x00123456u);
  e->Ops.SurfaceColor(&c, &p);
  EXPECT_EQ(Pixel(c), 0x00123456u);
  // An alpha of 0 must also undo the TRANSPARENT flag set by the previous lookup.
  EXPECT_EQ(e->Alpha, 0);
  EXPECT_FALSE(e->Flags & TRANSPARENT);
}

TEST(SysrSphere, TextureAngles) {
  FreshWorld();
  TRObject* s = SYSR_NewSphere();
  AddAndSelect(s);
  SYSR_SetSphere(0, 0, 0, 2, 1, 1);
  TRVector origin{0, 0, -5};
  s->Ops.Prepare(&origin);
  std::vector<uint32_t> tex(128 * 128);
  // Each texel holds its own index, so the colour read back reveals the row and column as row *
  // 128 + column.
  for (uint32_t i = 0; i < tex.size(); i++) tex[i] = i;
  s->Texture = tex.data();
  s->TextSize = 3;  // ignored: sphere textures are 128 x 128
  TRColor c{};
  TRVector front{0, 0, -2};
  s->Ops.SurfaceColor(&c, &front);
  EXPECT_EQ(Pixel(c), 0u);
  // 0.5 rad up: row trunc(0.5 * 128/pi) = 20; below the equator the row wraps to 128 - 20.
  TRVector up{0, 2 * std::sin(0.5f), -2 * std::cos(0.5f)};
  s->Ops.SurfaceColor(&c, &up);
  EXPECT_EQ(Pixel(c), 20u * 128u);
  TRVector down{0, -up.y, up.z};
  s->Ops.SurfaceColor(&c, &down);
  EXPECT_EQ(Pixel(c), 108u * 128u);
  s->Texture = nullptr;
  SYSR_SetColor(1, 2, 3);
  s->Ops.SurfaceColor(&c, &up);
  EXPECT_EQ(Pixel(c), 0x010203u);
}

// Makes the plane y = 2 with its normal along +y current in a fresh world; rays from the origin
// must go up to reach it.
TRObject* FloorPlane() {
  FreshWorld();
  TRObject* p = SYSR_NewPlane();
  AddAndSelect(p);
  SYSR_SetPlane(0, 2, 0, 0, 1, 0, 0, 0);
  return p;
}

TEST(SysrPlane, ParallelAndBehindMiss) {
  TRObject* p = FloorPlane();
  TRVector origin{0, 0, 0};
  p->Ops.Prepare(&origin);
  float t = -1, tFar = -1;
  // Up meets the plane at distance 2, down would need -2, and along runs parallel to it.
  TRVector up{0, 1, 0}, down{0, -1, 0}, along{1, 0, 0};
  EXPECT_EQ(p->Ops.IntersectPrimary(&up, &t, &tFar), 1);
  EXPECT_FLOAT_EQ(t, 2.0f);
  EXPECT_EQ(tFar, -1.0f);  // not written
  EXPECT_EQ(p->Ops.IntersectPrimary(&down, &t, &tFar), 0);
  EXPECT_EQ(p->Ops.IntersectPrimary(&along, &t, &tFar), 0);
  // The first segment crosses y = 2 halfway; the second ends at y = 1, short of the plane.
  TRVector seg{0, 4, 0}, shortSeg{0, 1, 0};
  p->Flags |= MAKE_SHADOW;
  EXPECT_EQ(p->Ops.Occludes(&origin, &seg), 1);
  EXPECT_EQ(p->Ops.Occludes(&origin, &shortSeg), 0);
  TRVector n;
  float word = 0;
  p->Ops.Normal(&origin, &n, &word, 1);
  EXPECT_FLOAT_EQ(n.y, 1.0f);  // never negated
  EXPECT_EQ(word, 1.0f);
}

// A 128 x 128 texture whose texel holds its own index.
std::vector<uint32_t> IndexTexture(uint32_t base = 0) {
  std::vector<uint32_t> tex(128 * 128);
  for (uint32_t i = 0; i < tex.size(); i++) tex[i] = base + i;
  return tex;
}

// Looks up the colour at an offset from the plane's own position, so the expected texels do not
// depend on where the plane stands.
uint32_t PlaneTexel(TRObject* p, float dx, float dy, float dz) {
  TRVector at{p->Position.x + dx, p->Position.y + dy, p->Position.z + dz};
  TRColor c{};
  p->Ops.SurfaceColor(&c, &at);
  return Pixel(c);
}

TEST(SysrPlane, TexelIndexWrapsEvery12_8Units) {
  TRObject* p = FloorPlane();
  std::vector<uint32_t> tex = IndexTexture();
  p->Texture = tex.data();
  // Mode 0: row from z, column from x; half (64) at the plane point.
  EXPECT_EQ(PlaneTexel(p, 0, 0, 0), 64u * 128 + 64);
  // One unit spans 10 texels, so 12.8 units are a full turn of 128. Half of that, 6.4, moves 64
  // columns and must land on another texel.
  for (float x = 0.05f; x < 12.8f; x += 0.7f) {
    uint32_t here = PlaneTexel(p, x, 0, 0.33f);
    EXPECT_EQ(PlaneTexel(p, x + 12.8f, 0, 0.33f), here) << x;
    EXPECT_EQ(PlaneTexel(p, x, 0, 0.33f + 12.8f), here) << x;
    EXPECT_NE(PlaneTexel(p, x + 6.4f, 0, 0.33f), here) << x;
  }
  // Negative offsets wrap through the 16-bit coordinate: 64 - 70 = -6 -> 65530 & 127 = 122.
  EXPECT_EQ(PlaneTexel(p, -7.0f, 0, 0), 64u * 128 + 122);
  // Modes 1 and 2 take (y, x) and (y, z).
  p->MapTexture = 1;
  // y gives the row, 64 + trunc(2.5) = 66, and x the column, 64 + trunc(1.5) = 65; z = 3 must have
  // no effect.
  EXPECT_EQ(PlaneTexel(p, 0.15f, 0.25f, 3.0f), (64u + 2) * 128 + 65);
  p->MapTexture = 2;
  // The x and z offsets are swapped against mode 1, so the same texel proves that z now selects
  // the column.
  EXPECT_EQ(PlaneTexel(p, 3.0f, 0.25f, 0.15f), (64u + 2) * 128 + 65);
  p->MapTexture = 9;  // no mapping: the plain colour
  p->Color = TRColor{1, 2, 3, 0};
  EXPECT_EQ(PlaneTexel(p, 0, 0, 0), 0x030201u);
}

TEST(SysrPlane, CentralTileAndReflectText) {
  TRObject* p = FloorPlane();
  std::vector<uint32_t> tex = IndexTexture();
  // The base 0x100000 is above every index of the first texture, so a result tells which texture
  // it came from.
  std::vector<uint32_t> central = IndexTexture(0x100000);
  p->Texture = tex.data();
  p->Plane.Texture2 = central.data();
  p->Flags |= CENTRAL_TEXT;
  EXPECT_EQ(PlaneTexel(p, 0, 0, 0), 0x100000u + 64 * 128 + 64);
  // 64 + 63 = 127 and 64 - 63 = 1 reach the last column and the second row, still within 0..127
  // and therefore on the central tile.
  EXPECT_EQ(PlaneTexel(p, 6.3f, 0, -6.3f), 0x100000u + 1 * 128 + 127);
  // 64 + 70 = 134 leaves the tile, and the ordinary texture wraps it to 134 & 127 = 6.
  EXPECT_EQ(PlaneTexel(p, 7.0f, 0, 0), 64u * 128 + 6);   // 134 is past the central tile
  EXPECT_EQ(PlaneTexel(p, 0, 0, -7.0f), 122u * 128 + 64);  // so is 65530

  // Assigning the flags outright also drops CENTRAL_TEXT, so the lookup reads Texture again.
  p->Flags = VISIBLE | REFLECT_TEXT;
  std::vector<uint32_t> alpha(128 * 128, 0x40000000u);
  p->Texture = alpha.data();
  // The call is made for its side effect: the texel's alpha becomes the plane's reflection.
  PlaneTexel(p, 0, 0, 0);
  EXPECT_EQ(p->Reflect, 0x40);
  EXPECT_TRUE(p->Flags & REFLECT);
  alpha.assign(alpha.size(), 0x00FFFFFFu);
  PlaneTexel(p, 0, 0, 0);
  EXPECT_FALSE(p->Flags & REFLECT);
  // Alpha 0 clears the flag but leaves the last strength in Reflect, so code must test the flag
  // and not the value.
  EXPECT_EQ(p->Reflect, 0x40);
}

TEST(SysrCube, NearestFaceWithinTheBox) {
  FreshWorld();
  TRObject* c = SYSR_NewCube();
  AddAndSelect(c);
  // The box spans -1 to 1 on each axis. Its corners are sqrt(3), about 1.73, from the centre,
  // which is why a ray at y = 1.5 can pass the bound and still miss.
  SYSR_SetCube(1, 1, 1, -1, -1, -1, 1, 1);
  struct Case {
    TRVector origin, dir;
    int32_t hit;
    float t;
    int32_t face;
    TRVector normal;
  };
  const Case cases[] = {
      {{0, 0, -5}, {0, 0, 1}, 1, 4.0f, 0, {0, 0, -1}},
      {{0.5f, 0.5f, 5}, {0, 0, -1}, 1, 4.0f, 1, {0, 0, 1}},
      {{-5, 0.9f, 0.9f}, {1, 0, 0}, 1, 4.0f, 2, {-1, 0, 0}},
      {{0, -3, 0}, {0, 1, 0}, 1, 2.0f, 4, {0, -1, 0}},
      {{0, 1.5f, -5}, {0, 0, 1}, 0, 0, 0, {0, 0, 0}},  // inside the bound, outside the box
      {{0, 3, -5}, {0, 0, 1}, 0, 0, 0, {0, 0, 0}},     // misses the bounding sphere
  };
  for (const Case& k : cases) {
    c->Ops.Prepare(&k.origin);
    float t = 0, tFar = 0;
    ASSERT_EQ(Primary(c, k.dir, &t, &tFar), k.hit);
    if (!k.hit) continue;
    EXPECT_FLOAT_EQ(t, k.t);
    EXPECT_EQ(tFar, -2000.0f);
    // The intersection records the face it hit, so this check and the normal below must follow the
    // ray they belong to.
    EXPECT_EQ(c->Cube.Face, k.face);
    TRVector n;
    float word;
    // The point passed is the ray origin, not the hit, yet the exact normal of the recorded face
    // is expected.
    c->Ops.Normal(&k.origin, &n, &word, 0);
    EXPECT_EQ(n.x, k.normal.x);
    EXPECT_EQ(n.y, k.normal.y);
    EXPECT_EQ(n.z, k.normal.z);
  }
}

TEST(SysrBlob, MarchesToTheFieldThreshold) {
  FreshWorld();
  TRObject* b = SYSR_NewBlob();
  AddAndSelect(b);
  SYSR_SetBlob(0, 0, 0, 1, 1);
  ASSERT_EQ(SYSR_AddBlobComponent(0, 0, 0, 1.0f), 0);
  TRVector origin{0, 0, -5};
  b->Ops.Prepare(&origin);
  float t, tFar;
  ASSERT_EQ(Primary(b, TRVector{0, 0, 1}, &t, &tFar), 1);
  // One unit component: the field 1/d^2 exceeds 1 just inside the unit sphere.
  EXPECT_GT(t, 4.0f);
  // The march may overshoot the surface at 4 by less than 0.02; an exact root is not expected.
  EXPECT_LT(t, 4.02f);
  EXPECT_FLOAT_EQ(tFar, 6.0f);
  // This ray passes the centre at 5 * 0.5 / sqrt(1.25), about 2.24, well outside the unit sphere.
  EXPECT_EQ(Primary(b, TRVector{0, 0.5f, 1}, &t, &tFar), 0);
  TRVector p{0, 0, -0.99f}, n;
  float word;
  b->Ops.Normal(&p, &n, &word, 0);
  EXPECT_FLOAT_EQ(n.z, -1.0f);
  TRVector seg{0, 0, 10};
  EXPECT_EQ(b->Ops.Occludes(&origin, &seg), 1);
  // One component already exists, so starting at 1 fills the blob exactly to its limit.
  for (int i = 1; i < SYSR_MAX_BLOB_COMPONENTS; i++) SYSR_AddBlobComponent(i, 0, 0, 1.0f);
  // A full blob refuses the component with -1 and keeps its counts: 20, and 20 * 20 = 400.
  EXPECT_EQ(SYSR_AddBlobComponent(0, 0, 0, 1.0f), -1);
  EXPECT_EQ(b->Blob.Count, 20);
  EXPECT_EQ(b->Blob.CountSq, 400);
}

TEST(SysrFloat, TruncAndNormalize) {
  EXPECT_EQ(SYSR_Trunc(2.9f), 2);
  EXPECT_EQ(SYSR_Trunc(-2.9f), -2);
  // NaN and values outside the int32 range both give INT32_MIN, where a plain C++ cast would be
  // undefined.
  EXPECT_EQ(SYSR_Trunc(NAN), INT32_MIN);
  EXPECT_EQ(SYSR_Trunc(1e20f), INT32_MIN);
  TRVector zero{0, 0, 0}, v{3, 0, 4};
  // A zero vector has no direction and must stay zero instead of being divided by its length.
  SYSR_Normalize(&zero);
  EXPECT_EQ(zero.x, 0.0f);
  // The length is sqrt(9 + 16) = 5, giving 3/5 and 4/5.
  SYSR_Normalize(&v);
  EXPECT_FLOAT_EQ(v.x, 0.6f);
  EXPECT_FLOAT_EQ(v.z, 0.8f);
}

}  // namespace
