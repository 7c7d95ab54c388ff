// Records, tables, setters, error and trace texts of the raytracer.
#include <gtest/gtest.h>

#include <cstdio>

#include "sysr_test_util.h"
#include "systemr/sysr_internal.h"

using namespace sysr_test;

namespace {

// Exercises a raytracer's records and tables through functions that act on whatever is current.
// Each test starts with FreshWorld, which clears the captured texts, installs the sinks and makes
// a new world current; objects are then added and selected before the setters can reach them.
// Results are read back from the record fields and from Errors and Traces, which hold the messages
// in call order. The expected text of a message that carries a record's address is built at run
// time from that same pointer.
std::string PtrText(const char* format, const void* p) {
  char buf[128];
  snprintf(buf, sizeof buf, format, p);
  return buf;
}

TEST(SysrWorld, ConstructorsSetTheirDefaultsAndTraces) {
  FreshWorld();
  struct Case {
    TRObject* (*make)();
    uint32_t kind;
    float scale, inverse, ior;
    uint32_t textSize;
    const char* trace;  // %p stands for the record
  };
  // Scale and inverse are stored as a pair and must stay reciprocal, as in 10 and 0.1.
  const Case cases[] = {
      {SYSR_NewSphere, SYSR_SPHERE, 1.0f, 1.0f, 2.0f, 0, "SystemR-Alloc Sphere in Memory at [%p]"},
      {SYSR_NewPlane, SYSR_PLANE, 10.0f, 0.1f, 0.0f, 7, "SystemR-Alloc Plane in Memory"},
      {SYSR_NewEllipse, SYSR_ELLIPSE, 1.0f, 1.0f, 0.0f, 0,
       "SystemR-Alloc Ellipse in Memory at [%p]"},
      {SYSR_NewBlob, SYSR_BLOB, 10.0f, 0.1f, 0.0f, 0, "SystemR-Alloc Blob in Memory"},
      {SYSR_NewCube, SYSR_CUBE, 10.0f, 0.1f, 0.0f, 0, "SystemR-Alloc Cube in Memory"},
  };
  for (const Case& c : cases) {
    // Emptied for each case, so that the last trace below can only come from this constructor.
    Traces().clear();
    TRObject* o = c.make();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->Kind, c.kind);
    EXPECT_FLOAT_EQ(o->TextScale, c.scale);
    EXPECT_FLOAT_EQ(o->InvTextScale, c.inverse);
    EXPECT_FLOAT_EQ(o->IOR, c.ior);
    EXPECT_EQ(o->TextSize, c.textSize);
    EXPECT_EQ(o->Flags, 0u);
    EXPECT_EQ(o->Layers, nullptr);
    ASSERT_FALSE(Traces().empty());
    // Some formats hold no %p; snprintf then ignores the extra pointer, so one call serves both
    // kinds of text. Only the last trace is compared, which leaves a constructor free to trace
    // other things first.
    EXPECT_EQ(Traces().back(), PtrText(c.trace, o));
    // Every entry of the table is filled.
    const TRObjectOps& ops = o->Ops;
    EXPECT_TRUE(ops.SetColor && ops.SetTexture && ops.SetMapTexture && ops.Prepare &&
                ops.SetTextScale && ops.SetBump && ops.SetFlag && ops.SurfaceColor &&
                ops.IntersectPrimary && ops.Intersect && ops.Occludes && ops.Normal);
  }
  TRObject* blob = SYSR_NewBlob();
  EXPECT_FLOAT_EQ(blob->Blob.AngleScale, 407.4366f);
  TRObject* cube = SYSR_NewCube();
  EXPECT_EQ(cube->Ops.SetColor, SYSR_CubeSetColor);
  // Faces 0, 3 and 5 are picked because they carry three different mapping values: 1, 2 and 0.
  EXPECT_EQ(cube->Cube.Faces[0]->MapTexture, 1);
  EXPECT_EQ(cube->Cube.Faces[3]->MapTexture, 2);
  EXPECT_EQ(cube->Cube.Faces[5]->MapTexture, 0);

  Traces().clear();
  TRLight* l = SYSR_NewLight();
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->B + l->G + l->R, 3);
  ASSERT_NE(l->Function, nullptr);
  EXPECT_EQ(Traces().back(), PtrText("SystemR-Alloc Light in Memory at [%p]", l));
  TRCamera* cam = SYSR_NewCamera();
  EXPECT_EQ(cam->UpdateCamera, SYSR_UpdateCamera);
  EXPECT_EQ(cam->SetFov, SYSR_SetFov);
  EXPECT_TRUE(Errors().empty());
}

TEST(SysrWorld, ObjectTableTakes20000AndRefusesTheNext) {
  TRWorld* w = FreshWorld();
  // The table stores pointers and accepts the same record repeatedly, so two planes are enough to
  // fill all its slots.
  TRObject* pool = SYSR_NewObjects(SYSR_PLANE, 2);
  ASSERT_NE(pool, nullptr);
  // Ids count from 1, so the i-th add returns i. The ASSERT stops at the first mismatch instead of
  // reporting thousands.
  for (int i = 1; i <= SYSR_MAX_OBJECTS; i++) ASSERT_EQ(SYSR_AddObject(&pool[i & 1]), i);
  EXPECT_EQ(w->ObjectCount, 20000);
  EXPECT_TRUE(Errors().empty());
  // A full table refuses the object: the call returns 6565, reports one error with the address,
  // and the count stays as it was.
  EXPECT_EQ(SYSR_AddObject(&pool[0]), 6565);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0], PtrText("SystemR can't add object [%p]", &pool[0]));
  EXPECT_EQ(w->ObjectCount, 20000);
  // The table is still full here, yet the text is the one for null, so the null case takes
  // precedence over the full one.
  EXPECT_EQ(SYSR_AddObject(nullptr), 6565);
  EXPECT_EQ(Errors().back(), "SystemR can't add Null object");
}

TEST(SysrWorld, SelectAndRemoveObjects) {
  TRWorld* w = FreshWorld();
  TRObject* s = SYSR_NewSphere();
  TRObject* p = SYSR_NewPlane();
  TRObject* e = SYSR_NewEllipse();
  EXPECT_EQ(SYSR_AddObject(s), 1);
  EXPECT_EQ(SYSR_AddObject(p), 2);
  EXPECT_EQ(SYSR_AddObject(e), 3);
  SYSR_SelectObject(2);
  EXPECT_EQ(SYSR_GetObject(), p);
  // The id is 1-based but the index is 0-based: id 2 is index 1.
  EXPECT_EQ(SYSR_GetObjectIndex(), 1);
  EXPECT_EQ(SYSR_GetCurrentOfKind(SYSR_PLANE), p);
  SYSR_SelectObject(3);
  EXPECT_EQ(SYSR_GetCurrentOfKind(SYSR_ELLIPSE), e);
  EXPECT_EQ(SYSR_GetCurrentOfKind(SYSR_PLANE), p);  // each kind keeps its own current
  // Out-of-range ids change nothing.
  SYSR_SelectObject(0);
  SYSR_SelectObject(4);
  EXPECT_EQ(SYSR_GetObject(), e);

  // Removal closes the gap and keeps the order: the plane moves from slot 1 to slot 0. Ids follow
  // the slots, so an id obtained before a removal may name another object afterwards.
  SYSR_RemoveObject(1);
  ASSERT_EQ(w->ObjectCount, 2);
  EXPECT_EQ(w->Objects[0], p);
  EXPECT_EQ(w->Objects[1], e);
  SYSR_RemoveObject(9);
  EXPECT_EQ(w->ObjectCount, 2);
}

TEST(SysrWorld, LightTableAndActivation) {
  TRWorld* w = FreshWorld();
  TRLight* lights[11];
  for (TRLight*& l : lights) l = SYSR_NewLight();
  // Lights are numbered from 0, unlike objects, whose ids start at 1.
  for (int i = 0; i < 10; i++) ASSERT_EQ(SYSR_AddLight(lights[i]), i);
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(SYSR_AddLight(lights[10]), 6565);
  EXPECT_EQ(w->LightCount, 10);
  EXPECT_EQ(SYSR_AddLight(nullptr), 6565);
  ASSERT_EQ(Errors().size(), 2u);
  EXPECT_EQ(Errors()[0], PtrText("SystemR can't add light [%p]", lights[10]));
  EXPECT_EQ(Errors()[1], "SystemR can't add Null light");

  SYSR_ActivateLight(9);
  EXPECT_EQ(SYSR_GetLight(), lights[9]);
  EXPECT_EQ(SYSR_GetLightIndex(), 9);
  // The arguments are the position followed by red, green and blue, and they go to the light
  // activated just before.
  SYSR_SetLight(1.0f, 2.0f, 3.0f, 255, 128, 7);
  EXPECT_EQ(lights[9]->R, 255);
  EXPECT_EQ(lights[9]->G, 128);
  EXPECT_EQ(lights[9]->B, 7);
  EXPECT_FLOAT_EQ(lights[9]->Position.z, 3.0f);

  // An index equal to the count is an inexistent light; the current one stays.
  Errors().clear();
  TRWorld* small = SYSR_NewWorld();
  SYSR_ActivateWorld(small);
  SYSR_AddLight(lights[0]);
  SYSR_ActivateLight(1);
  ASSERT_EQ(Errors().size(), 2u);
  EXPECT_EQ(Errors()[0], "SystemR can't active an inexisten light");
  EXPECT_EQ(Errors()[1], "<none>");
  // The current light is kept apart from the world's table: lights[9] stays current although the
  // new world holds only lights[0].
  EXPECT_EQ(SYSR_GetLight(), lights[9]);

  // The light function: (max(0, N.D) / |D|)^exponent * factor, D towards the current light.
  SYSR_ActivateLight(0);
  // Light 0 has to be activated first, both because this setter writes to the current light and
  // because the function measures towards it.
  SYSR_SetLight(0.0f, 2.0f, 0.0f, 255, 255, 255);
  TRVector at{0, 0, 0}, up{0, 1, 0}, down{0, -1, 0};
  // D is (0, 2, 0), so N.D / |D| = 2 / 2 = 1 and 1^3 * 0.5 = 0.5. The factor comes before the
  // exponent; swapped, the result would be 3.
  EXPECT_FLOAT_EQ(lights[0]->Function(&at, &up, 0.5f, 3.0f), 0.5f);
  // Facing away, N.D is -2 and is clamped to 0 before the power, so the result is 0 and not a
  // negative light.
  EXPECT_FLOAT_EQ(lights[0]->Function(&at, &down, 0.5f, 3.0f), 0.0f);
}

TEST(SysrWorld, NullWorldAndCameraReports) {
  TRWorld* w = FreshWorld();
  // Dirty values are written first, so that the zeros read after the call prove that it resets
  // them.
  w->ObjectCount = 3;
  w->Ambient = 120.0f;
  SYSR_InitWorld(w);
  EXPECT_EQ(w->ObjectCount, 0);
  EXPECT_EQ(w->Ambient, 0.0f);
  SYSR_InitWorld(nullptr);
  SYSR_ActivateCamera(nullptr);
  SYSR_ActivateWorld(nullptr);
  const std::vector<std::string> expected = {
      "SystemR can't initialize an Null world", "<none>", "SystemR can't active an Null camera",
      "<none>", "SystemR can't active an Null world", "<none>"};
  EXPECT_EQ(Errors(), expected);
  EXPECT_EQ(SYSR_GetWorld(), nullptr);  // the null becomes current anyway
  EXPECT_EQ(SYSR_GetCamera(), nullptr);
  Errors().clear();
  // With no current world the add fails with the usual 6565 and a single report, without the empty
  // second call seen above.
  EXPECT_EQ(SYSR_AddObject(SYSR_NewSphere()), 6565);
  EXPECT_EQ(Errors().size(), 1u);
  SYSR_SetWorldFlag(0x4);  // no world: nothing happens

  SYSR_FreeObject(nullptr);
  EXPECT_EQ(Errors().back(), "Cant free null pointer");
}

TEST(SysrWorld, WorldFlags) {
  TRWorld* w = FreshWorld();
  SYSR_SetWorldFlag(0x40000000u | 0x4 | 0x8 | 0x10);
  EXPECT_EQ(w->Flags, 0x4000001Cu);
  // Only the named bit goes: 0x1C without 0x8 leaves 0x14, and the high bit survives.
  SYSR_ClearWorldFlag(0x8);
  EXPECT_EQ(w->Flags, 0x40000014u);
}

TEST(SysrWorld, ShapeSettersAssignTheWholeFlagsWord) {
  FreshWorld();
  struct Case {
    int32_t receive, make;
    uint32_t flags;
  };
  // Bit 0x8 is set in every case. A receive of 1 adds 0x2, a make of 1 adds 0x4, and a 0 in either
  // adds 0x1, so (1, 0) gives 8 + 2 + 1 = 0xB. The value 2 is neither 0 nor 1 and adds nothing,
  // which leaves 0x8.
  const Case cases[] = {{1, 1, 0xE}, {0, 0, 0x9}, {1, 0, 0xB}, {0, 1, 0xD}, {2, 2, 0x8}};
  TRObject* s = SYSR_NewSphere();
  TRObject* p = SYSR_NewPlane();
  TRObject* e = SYSR_NewEllipse();
  // All three can be selected at once because each shape setter writes to the current object of
  // its own kind; the loop needs no reselecting.
  AddAndSelect(s);
  AddAndSelect(p);
  AddAndSelect(e);
  for (const Case& c : cases) {
    s->Flags = p->Flags = e->Flags = 0xFFFF;  // everything else is cleared
    SYSR_SetEllipse(0, 0, 0, 1, 2, 4, c.receive, c.make);
    SYSR_SetSphere(0, 0, 0, 3, c.receive, c.make);
    SYSR_SetPlane(0, 0, 0, 0, 2, 0, c.receive, c.make);
    EXPECT_EQ(e->Flags, c.flags) << c.receive << "," << c.make;
    EXPECT_EQ(s->Flags, c.flags);
    EXPECT_EQ(p->Flags, c.flags);
  }
  EXPECT_FLOAT_EQ(s->Sphere.RadiusSq, 9.0f);
  EXPECT_FLOAT_EQ(s->Sphere.Radius, 3.0f);
  EXPECT_FLOAT_EQ(p->Plane.Normal.y, 1.0f);  // normalised
  // The ellipse keeps inverse squared radii: radius 2 gives 1/4 and radius 4 gives 1/16.
  EXPECT_FLOAT_EQ(e->Ellipse.InvRadiusSq.y, 0.25f);
  EXPECT_FLOAT_EQ(e->Ellipse.InvRadiusSq.z, 1.0f / 16.0f);
  // The setter calls in the loop may have left traces of their own, so they are dropped before the
  // exact comparison.
  Traces().clear();
  SYSR_SetEllipse(1, -2, 0.5f, 2, 6, 2, 1, 1);
  const std::vector<std::string> expected = {"    Position: <1.000,-2.000,0.500>",
                                             "    Radius  : <2.000,6.000,2.000>"};
  EXPECT_EQ(Traces(), expected);
}

TEST(SysrWorld, SetFlagTracesOnlySingleNamedFlags) {
  FreshWorld();
  TRObject* s = SYSR_NewSphere();
  AddAndSelect(s);
  struct Case {
    uint32_t bits;
    const char* trace;  // nullptr: nothing
  };
  // The name is looked up by the whole argument, not bit by bit: 0x3 and 0xC contain the named
  // bits 0x2 and 0x8 but trace nothing. The bits are still set in those cases.
  const Case cases[] = {
      {0x2, "    Set: RECIVE_SHADOW"},  {0x8, "    Set: VISIBLE"},
      {0x40, "    Set: BUMP"},           {0x200, "    Set: CENTRAL_TEXT"},
      {0x1000, "    Set: TRANSPARENT_TEXT"}, {0x800, "    Set: VAMPIRE"},
      {0x2000, nullptr},               {0x3, nullptr},
      {0x1, nullptr},                  {0xC, nullptr},
  };
  for (const Case& c : cases) {
    Traces().clear();
    // Starting from zero makes the flags equal to exactly the bits passed in.
    s->Flags = 0;
    SYSR_SetFlag(c.bits);
    EXPECT_EQ(s->Flags, c.bits);
    if (c.trace) {
      ASSERT_EQ(Traces().size(), 1u) << c.bits;
      EXPECT_EQ(Traces()[0], c.trace);
    } else {
      EXPECT_TRUE(Traces().empty()) << c.bits;
    }
  }
  s->Flags = 0xFF;
  // Clearing removes the given bits and keeps the others: 0xFF without 0x0F is 0xF0.
  SYSR_ClearFlag(0x0F);
  EXPECT_EQ(s->Flags, 0xF0u);
}

TEST(SysrWorld, MaterialSettersAndTheirTraces) {
  TRWorld* w = FreshWorld();
  TRObject* s = SYSR_NewSphere();
  AddAndSelect(s);
  uint32_t texels[4] = {};
  Traces().clear();
  s->Color.A = 0x77;
  SYSR_SetColor(10, 20, 300);  // bytes: 300 keeps its low 8 bits
  EXPECT_EQ(s->Color.R, 10);
  EXPECT_EQ(s->Color.G, 20);
  EXPECT_EQ(s->Color.B, 300 & 0xFF);
  EXPECT_EQ(s->Color.A, 0x77);  // alpha untouched
  SYSR_SetTexture(texels);
  SYSR_SetMapTexture(2);
  SYSR_SetTextScale(4.0f);
  SYSR_SetBumpType(3);
  SYSR_SetReflect(51);
  SYSR_SetCristal(1.5f, 255);
  SYSR_SetSpecular(1.0f, 80.0f);
  SYSR_SetPortal(w);
  SYSR_SetPosition(1, 2, 3);
  EXPECT_EQ(s->Texture, texels);
  EXPECT_EQ(s->MapTexture, 2);
  EXPECT_FLOAT_EQ(s->InvTextScale, 0.25f);
  // Setting the bump type also turns on BUMP. The exact comparison shows that none of the other
  // setters called here leaves a flag behind.
  EXPECT_EQ(s->Flags, (uint32_t)BUMP);
  EXPECT_EQ(s->BumpType, 3);
  EXPECT_EQ(s->Reflect, 51);
  EXPECT_FLOAT_EQ(s->IOR, 1.5f);
  EXPECT_EQ(s->Alpha, 255);
  EXPECT_EQ(s->World2, w);
  EXPECT_EQ(s->World1, w);
  EXPECT_FLOAT_EQ(s->Position.y, 2.0f);
  char portal[128];
  snprintf(portal, sizeof portal, "    Portal: World1[%p] World2[%p]", (void*)w, (void*)w);
  // The list is complete and in call order, so it also shows that setting the colour and the
  // position traces nothing. Byte values are traced as fractions of 255: 51 / 255 = 0.200 and 255
  // / 255 = 1.000.
  const std::vector<std::string> expected = {
      PtrText("    Texture: <%p>", texels),
      "    MapTexture: <2>",
      "    TextScale: <4.000000>",
      "    Bump Type: 3",
      "    Reflect Value: 0.200",
      "    Cristal Values: IOR = 1.500 , Alpha = 1.000",
      "    Specular Values: Factor = 1.000 , Size = 80.000",
      portal,
  };
  EXPECT_EQ(Traces(), expected);
}

TEST(SysrWorld, CubeSettersReachItsSixFaces) {
  FreshWorld();
  TRObject* c = SYSR_NewCube();
  AddAndSelect(c);
  uint32_t texels[4] = {};
  SYSR_SetColor(1, 2, 3);
  SYSR_SetTexture(texels);
  SYSR_SetTextScale(5.0f);
  // Each face is a record with its own material, so a value set on the cube must be copied to all
  // six. A text scale of 5 arrives as the inverse 0.2.
  for (TRObject* f : c->Cube.Faces) {
    EXPECT_EQ(f->Color.R, 1);
    EXPECT_EQ(f->Color.B, 3);
    EXPECT_EQ(f->Texture, texels);
    EXPECT_FLOAT_EQ(f->InvTextScale, 0.2f);
  }
}

TEST(SysrWorld, ReleaseTraces) {
  FreshWorld();
  TRObject* blob = SYSR_NewBlob();
  AddAndSelect(blob);
  SYSR_AddBlobComponent(0, 0, 0, 1.0f);
  // Fetched before the release, since the blob's component list cannot be read once the blob is
  // gone.
  TRObject* comp = blob->Blob.Components[0];
  Traces().clear();
  // Freeing the blob frees its components too. The component is itself a sphere record, hence the
  // sphere's own trace after the two blob lines.
  SYSR_FreeObject(blob);
  const std::vector<std::string> expected = {
      "SystemR-DeAlloc Blob of Memory : ", "---- DeAlloc ComponentBlob of Memory",
      PtrText("SystemR-DeAlloc Sphere of Memory at [%p]", comp)};
  EXPECT_EQ(Traces(), expected);
  TRLight* l = SYSR_NewLight();
  Traces().clear();
  SYSR_FreeLight(l);
  EXPECT_EQ(Traces().back(), PtrText("SystemR-DeAlloc Light from Memory at [%p]", l));
  TRObject* pool = SYSR_NewObjects(SYSR_ELLIPSE, 3);
  Traces().clear();
  // The release is given the same kind and count as the allocation. It leaves one trace per record
  // in array order, so the third names pool[2].
  SYSR_FreeObjects(pool, SYSR_ELLIPSE, 3);
  ASSERT_EQ(Traces().size(), 3u);
  EXPECT_EQ(Traces()[2], PtrText("SystemR-DeAlloc Ellipse of Memory at [%p]", &pool[2]));
  EXPECT_EQ(SYSR_NewObjects(3, 1), nullptr);  // no such kind
  // A count of zero yields null as well, even for a valid kind.
  EXPECT_EQ(SYSR_NewObjects(SYSR_SPHERE, 0), nullptr);
}

}  // namespace
