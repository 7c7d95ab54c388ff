// SystemR records: construction, the current-record state, worlds, lights and object tables.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/memory.h"
#include "systemr/sysr_internal.h"

// Builds the ray caster's records, gathers them into worlds and keeps in SYSR_State which world,
// camera, light and object are current. A constructor takes a block through TakeMem, and for
// objects an Init function then sets the defaults and the operation table that give the record its
// kind. The usual order is to initialise and activate a world, add objects and lights to it, then
// select one before changing it. Worlds hold plain pointers, so a record must stay allocated while
// a world or the state refers to it.
SYSR_TLS SYSR_ModuleState SYSR_State = {};

namespace {

// Reports a failed request itself, so callers need only test for null. The block is not cleared
// here: a field that an Init function leaves unset keeps whatever GetMem delivered.
void* TakeMem(uint32_t bytes) {
  void* block = GetMem(bytes);
  if (!block) SYSR_Report("Cant get %d bytes of mem", (int)bytes);
  return block;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Error handler and trace
// ---------------------------------------------------------------------------------------

void SYSR_SetErrorHandler(SYSR_ErrorHandlerFn handler) { SYSR_State.ErrorHandler = handler; }
SYSR_ErrorHandlerFn SYSR_GetErrorHandler() { return SYSR_State.ErrorHandler; }

void SYSR_Report(const char* format, ...) {
  char text[512];
  va_list ap;
  va_start(ap, format);
  // Text beyond 511 characters is cut off; the terminator always fits.
  vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  // The handler receives a pointer to this stack buffer and must copy the text if it needs it
  // after returning.
  if (SYSR_State.ErrorHandler)
    SYSR_State.ErrorHandler(text);
  else
    SYSWIN_Error("%s", text);
}

// Comes back to the caller whenever the handler returns, so the code after a call must still deal
// with the failure.
void SYSR_ReportFatal() {
  // Without a handler the text has already gone to the error report; nothing more to say.
  if (SYSR_State.ErrorHandler) SYSR_State.ErrorHandler(nullptr);
}

void SYSR_Trace(const char* format, ...) {
  char text[512];
  va_list ap;
  va_start(ap, format);
  vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  // The text goes through "%s" so that a percent sign in it is not read as a format. It has been
  // formatted by now even if tracing is silent, which matters in hot loops.
  SYSWIN_Trace("%s", text);
}

// ---------------------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------------------

static void FillCommonOps(TRObject* o) {
  // An Init function that needs its own version of one of these six must assign it after this
  // call, as the cube does.
  o->Ops.SetColor = SYSR_CommonSetColor;
  o->Ops.SetTexture = SYSR_CommonSetTexture;
  o->Ops.SetMapTexture = SYSR_CommonSetMapTexture;
  o->Ops.SetTextScale = SYSR_CommonSetTextScale;
  o->Ops.SetBump = SYSR_CommonSetBump;
  o->Ops.SetFlag = SYSR_CommonSetFlag;
}

void SYSR_SphereInit(TRObject* o) {
  o->Kind = SYSR_SPHERE;
  o->TextScale = 1.0f;
  // The reciprocal of TextScale, here and in the other Init functions; change the two together.
  o->InvTextScale = 1.0f;
  o->IOR = 2.0f;
  FillCommonOps(o);
  o->Ops.Prepare = SYSR_SpherePrepare;
  o->Ops.SurfaceColor = SYSR_SphereSurfaceColor;
  o->Ops.IntersectPrimary = SYSR_SphereIntersectPrimary;
  o->Ops.Intersect = SYSR_SphereIntersect;
  o->Ops.Occludes = SYSR_SphereOccludes;
  o->Ops.Normal = SYSR_SphereNormal;
  SYSR_Trace("SystemR-Alloc Sphere in Memory at [%p]", (void*)o);
}

void SYSR_PlaneInit(TRObject* o) {
  o->Kind = SYSR_PLANE;
  o->TextScale = 10.0f;
  o->InvTextScale = 0.1f;
  // Exponent 7 means a texture of 128 x 128 texels.
  o->TextSize = 7;
  FillCommonOps(o);
  o->Ops.Prepare = SYSR_PlanePrepare;
  o->Ops.SurfaceColor = SYSR_PlaneSurfaceColor;
  o->Ops.IntersectPrimary = SYSR_PlaneIntersectPrimary;
  o->Ops.Intersect = SYSR_PlaneIntersect;
  o->Ops.Occludes = SYSR_PlaneOccludes;
  o->Ops.Normal = SYSR_PlaneNormal;
  SYSR_Trace("SystemR-Alloc Plane in Memory");
}

void SYSR_EllipseInit(TRObject* o) {
  o->Kind = SYSR_ELLIPSE;
  o->TextScale = 1.0f;
  o->InvTextScale = 1.0f;
  FillCommonOps(o);
  o->Ops.Prepare = SYSR_EllipsePrepare;
  o->Ops.SurfaceColor = SYSR_EllipseSurfaceColor;
  o->Ops.IntersectPrimary = SYSR_EllipseIntersectPrimary;
  o->Ops.Intersect = SYSR_EllipseIntersect;
  o->Ops.Occludes = SYSR_EllipseOccludes;
  o->Ops.Normal = SYSR_EllipseNormal;
  SYSR_Trace("SystemR-Alloc Ellipse in Memory at [%p]", (void*)o);
}

// Allocates seven more records, six planes and a bounding sphere, so unlike the other Init
// functions it can fail. After false some of those pointers are unset and the cube must not be
// used.
bool SYSR_CubeInit(TRObject* o) {
  o->Kind = SYSR_CUBE;
  o->TextScale = 10.0f;
  o->InvTextScale = 0.1f;
  FillCommonOps(o);
  // These three replace common setters, so they have to follow FillCommonOps.
  o->Ops.SetColor = SYSR_CubeSetColor;
  o->Ops.SetTexture = SYSR_CubeSetTexture;
  o->Ops.SetTextScale = SYSR_CubeSetTextScale;
  o->Ops.Prepare = SYSR_CubePrepare;
  o->Ops.SurfaceColor = SYSR_CubeSurfaceColor;
  o->Ops.IntersectPrimary = SYSR_CubeIntersectPrimary;
  o->Ops.Intersect = SYSR_CubeIntersect;
  o->Ops.Occludes = SYSR_CubeOccludes;
  o->Ops.Normal = SYSR_CubeNormal;
  // Face order: min z, max z, min x, max x, min y, max y.
  static const int32_t kMap[6] = {1, 2, 1, 2, 0, 0};
  for (int i = 0; i < 6; i++) {
    TRObject* face = SYSR_NewPlane();
    if (!face) return false;
    // Each face is projected along the axis it is perpendicular to: faces 0 and 1 lie at constant
    // z and use mode 1 (y, x), faces 2 and 3 at constant x use mode 2 (y, z), faces 4 and 5 at
    // constant y use mode 0 (z, x).
    face->MapTexture = kMap[i];
    o->Cube.Faces[i] = face;
  }
  o->Cube.Bound = SYSR_NewSphere();
  if (!o->Cube.Bound) return false;
  SYSR_Trace("SystemR-Alloc Cube in Memory");
  return true;
}

void SYSR_BlobInit(TRObject* o) {
  o->Kind = SYSR_BLOB;
  o->TextScale = 10.0f;
  o->InvTextScale = 0.1f;
  // Tied to the TextScale of 10 set above; another default scale needs this value recomputed.
  o->Blob.AngleScale = 407.4366f;  // 10 * 128 / pi
  FillCommonOps(o);
  o->Ops.Prepare = SYSR_BlobPrepare;
  o->Ops.SurfaceColor = SYSR_BlobSurfaceColor;
  o->Ops.IntersectPrimary = SYSR_BlobIntersectPrimary;
  o->Ops.Intersect = SYSR_BlobIntersect;
  o->Ops.Occludes = SYSR_BlobOccludes;
  o->Ops.Normal = SYSR_BlobNormal;
  SYSR_Trace("SystemR-Alloc Blob in Memory");
}

TRObject* SYSR_NewSphere() {
  TRObject* o = (TRObject*)TakeMem(sizeof(TRObject));
  if (!o) {
    // TakeMem has already reported the size, so a handler gets two texts and then the null call.
    SYSR_Report("Can't alloc memory for sphere");
    SYSR_ReportFatal();
    return nullptr;
  }
  SYSR_SphereInit(o);
  return o;
}

TRObject* SYSR_NewPlane() {
  TRObject* o = (TRObject*)TakeMem(sizeof(TRObject));
  if (o) SYSR_PlaneInit(o);
  return o;
}

TRObject* SYSR_NewCube() {
  TRObject* o = (TRObject*)TakeMem(sizeof(TRObject));
  if (o && !SYSR_CubeInit(o)) return nullptr;
  return o;
}

TRObject* SYSR_NewEllipse() {
  TRObject* o = (TRObject*)TakeMem(sizeof(TRObject));
  if (!o) {
    SYSR_Report("Can't alloc memory for ellipse");
    SYSR_ReportFatal();
    return nullptr;
  }
  SYSR_EllipseInit(o);
  return o;
}

TRObject* SYSR_NewBlob() {
  TRObject* o = (TRObject*)TakeMem(sizeof(TRObject));
  if (o) SYSR_BlobInit(o);
  return o;
}

// Measures from the current light in the state, not from the light whose Function pointer was
// called, so activate that light first. With a unit normal the base is the cosine of the angle to
// the light: normal (0, 1, 0) and d (3, 4, 0) give 4 / 5 = 0.8, and exponent 2 gives 0.64 *
// factor.
static float LightFunction(const TRVector* point, const TRVector* normal, float factor,
                           float exponent) {
  const TRLight* light = SYSR_State.Light;
  if (!light) return 0.0f;
  TRVector d = SYSR_Sub(light->Position, *point);
  float len = std::sqrt(SYSR_Dot(d, d));
  float nd = SYSR_Dot(*normal, d);
  // A light behind the surface counts as 0, which also keeps pow away from a negative base.
  if (nd < 0.0f) nd = 0.0f;
  // A point exactly at the light has length 0 and would otherwise divide by zero.
  float base = len > 0.0f ? nd / len : 0.0f;
  return std::pow(base, exponent) * factor;
}

TRLight* SYSR_NewLight() {
  TRLight* l = (TRLight*)TakeMem(sizeof(TRLight));
  if (!l) {
    SYSR_Report("Can't alloc memory for light");
    SYSR_ReportFatal();
    return nullptr;
  }
  l->B = l->G = l->R = 1;
  l->Function = LightFunction;
  SYSR_Trace("SystemR-Alloc Light in Memory at [%p]", (void*)l);
  return l;
}

TRCamera* SYSR_NewCamera() {
  TRCamera* c = (TRCamera*)TakeMem(sizeof(TRCamera));
  if (!c) return nullptr;
  c->UpdateCamera = SYSR_UpdateCamera;
  c->SetFov = SYSR_SetFov;
  return c;
}

// Returns the bare block; SYSR_InitWorld must set the counts before objects or lights are added.
TRWorld* SYSR_NewWorld() { return (TRWorld*)TakeMem(sizeof(TRWorld)); }

TRObject* SYSR_NewObjects(uint32_t kind, int32_t count) {
  if (kind != SYSR_SPHERE && kind != SYSR_PLANE && kind != SYSR_CUBE && kind != SYSR_ELLIPSE &&
      kind != SYSR_BLOB) {
    SYSR_Report("SystemR can't alloc objects of kind %u", kind);
    return nullptr;
  }
  // The product is formed in 64 bits so that a large count cannot wrap to a small size before the
  // 32-bit limit of TakeMem is checked. Zero and negative counts become 0 and are refused too.
  uint64_t bytes = count > 0 ? (uint64_t)count * sizeof(TRObject) : 0;
  if (bytes == 0 || bytes > 0xFFFFFFFFu) {
    SYSR_Report("SystemR can't alloc %d objects", (int)count);
    return nullptr;
  }
  TRObject* pool = (TRObject*)TakeMem((uint32_t)bytes);
  if (!pool) return nullptr;
  for (int32_t i = 0; i < count; i++) {
    TRObject* o = &pool[i];
    switch (kind) {
      case SYSR_SPHERE: SYSR_SphereInit(o); break;
      case SYSR_PLANE: SYSR_PlaneInit(o); break;
      case SYSR_ELLIPSE: SYSR_EllipseInit(o); break;
      case SYSR_BLOB: SYSR_BlobInit(o); break;
      case SYSR_CUBE:
        if (!SYSR_CubeInit(o)) return nullptr;
        break;
    }
  }
  return pool;
}

// ---------------------------------------------------------------------------------------
// Release (records live to the end of the program; these only trace)
// ---------------------------------------------------------------------------------------

static void TraceFree(TRObject* o) {
  switch (o->Kind) {
    case SYSR_SPHERE: SYSR_Trace("SystemR-DeAlloc Sphere of Memory at [%p]", (void*)o); break;
    case SYSR_PLANE: SYSR_Trace("SystemR-DeAlloc Plane of Memory"); break;
    case SYSR_CUBE: SYSR_Trace("SystemR-DeAlloc Cube of Memory"); break;
    case SYSR_ELLIPSE: SYSR_Trace("SystemR-DeAlloc Ellipse of Memory at [%p]", (void*)o); break;
    case SYSR_BLOB: {
      SYSR_Trace("SystemR-DeAlloc Blob of Memory : ");
      int32_t n = o->Blob.Count;
      // Keeps the loop inside the Components array whatever Count holds.
      if (n > SYSR_MAX_BLOB_COMPONENTS) n = SYSR_MAX_BLOB_COMPONENTS;
      for (int32_t i = 0; i < n; i++) {
        SYSR_Trace("---- DeAlloc ComponentBlob of Memory");
        SYSR_Trace("SystemR-DeAlloc Sphere of Memory at [%p]", (void*)o->Blob.Components[i]);
      }
      break;
    }
    default: break;
  }
}

// Passes on only the record's own block. A cube's faces and bound and a blob's components are
// separate records, and the world tables and current pointers are not updated.
void SYSR_FreeObject(TRObject* object) {
  if (!object) {
    SYSR_Report("Cant free null pointer");
    return;
  }
  TraceFree(object);
  FreeMem(object);
}

// The pool is a single block, so it is released whole. Kind and count affect only which records
// are traced.
void SYSR_FreeObjects(TRObject* pool, uint32_t kind, int32_t count) {
  if (!pool) {
    SYSR_Report("Cant free null pointer");
    return;
  }
  for (int32_t i = 0; i < count; i++)
    if (pool[i].Kind == kind) TraceFree(&pool[i]);
  FreeMem(pool);
}

void SYSR_FreeLight(TRLight* light) {
  if (!light) {
    SYSR_Report("Cant free null pointer");
    return;
  }
  SYSR_Trace("SystemR-DeAlloc Light from Memory at [%p]", (void*)light);
  FreeMem(light);
}

// ---------------------------------------------------------------------------------------
// World and camera
// ---------------------------------------------------------------------------------------

void SYSR_InitWorld(TRWorld* world) {
  if (!world) {
    SYSR_Report("SystemR can't initialize an Null world");
    SYSR_ReportFatal();
    return;
  }
  // Zero counts are enough to empty the world: the old table entries stay but are no longer
  // reached. Flags and Prepared are not touched.
  world->ObjectCount = 0;
  world->LightCount = 0;
  world->Ambient = 0.0f;
}

void SYSR_ActivateWorld(TRWorld* world) {
  if (!world) {
    SYSR_Report("SystemR can't active an Null world");
    SYSR_ReportFatal();
  }
  // The current light and object are left as they were, so after a change of world they may still
  // belong to the previous one until something is selected again.
  SYSR_State.World = world;
}

void SYSR_ActivateCamera(TRCamera* camera) {
  if (!camera) {
    SYSR_Report("SystemR can't active an Null camera");
    SYSR_ReportFatal();
  }
  SYSR_State.Camera = camera;
}

void SYSR_SetWorldFlag(uint32_t bits) {
  if (SYSR_State.World) SYSR_State.World->Flags |= bits;
}

void SYSR_ClearWorldFlag(uint32_t bits) {
  if (SYSR_State.World) SYSR_State.World->Flags &= ~bits;
}

TRWorld* SYSR_GetWorld() { return SYSR_State.World; }
TRCamera* SYSR_GetCamera() { return SYSR_State.Camera; }
TRLight* SYSR_GetLight() { return SYSR_State.Light; }
int32_t SYSR_GetLightIndex() { return SYSR_State.LightIndex; }
TRObject* SYSR_GetObject() { return SYSR_State.Object; }
int32_t SYSR_GetObjectIndex() { return SYSR_State.ObjectIndex; }

// Each kind remembers its own last selection, so selecting a sphere leaves the current plane as it
// was.
TRObject* SYSR_GetCurrentOfKind(uint32_t kind) {
  switch (kind) {
    case SYSR_SPHERE: return SYSR_State.Sphere;
    case SYSR_PLANE: return SYSR_State.Plane;
    case SYSR_CUBE: return SYSR_State.Cube;
    case SYSR_ELLIPSE: return SYSR_State.Ellipse;
    case SYSR_BLOB: return SYSR_State.Blob;
    default: return nullptr;
  }
}

// ---------------------------------------------------------------------------------------
// Objects and lights of the current world
// ---------------------------------------------------------------------------------------

uint16_t SYSR_AddObject(TRObject* object) {
  TRWorld* w = SYSR_State.World;
  if (!object) {
    SYSR_Report("SystemR can't add Null object");
    return SYSR_ADD_FAILED;
  }
  if (!w || w->ObjectCount >= SYSR_MAX_OBJECTS) {
    SYSR_Report("SystemR can't add object [%p]", (void*)object);
    return SYSR_ADD_FAILED;
  }
  w->Objects[w->ObjectCount] = object;
  w->ObjectCount++;
  // The new count doubles as the 1-based id: the first object gets 1 and sits in entry 0. Adding
  // the same object twice gives it two ids.
  return w->ObjectCount;
}

void SYSR_RemoveObject(uint16_t id) {
  TRWorld* w = SYSR_State.World;
  if (!w || id < 1 || id > w->ObjectCount) return;
  // Closes the gap, so every later id drops by one. Removing id 2 of 4 moves entries 2 and 3 to 1
  // and 2, and the object that had id 3 now has id 2.
  for (int32_t k = id; k < w->ObjectCount; k++) w->Objects[k - 1] = w->Objects[k];
  w->ObjectCount--;
  w->Objects[w->ObjectCount] = nullptr;
}

void SYSR_SelectObject(uint16_t id) {
  TRWorld* w = SYSR_State.World;
  // A bad id is ignored without a report and the earlier selection stays in force.
  if (!w || id < 1 || id > w->ObjectCount) return;
  TRObject* o = w->Objects[id - 1];
  SYSR_State.Object = o;
  SYSR_State.ObjectIndex = id - 1;
  // The per-kind pointer must follow as well, because the operation table entries work on the
  // current object of their kind.
  switch (o->Kind) {
    case SYSR_SPHERE: SYSR_State.Sphere = o; break;
    case SYSR_PLANE: SYSR_State.Plane = o; break;
    case SYSR_CUBE: SYSR_State.Cube = o; break;
    case SYSR_ELLIPSE: SYSR_State.Ellipse = o; break;
    case SYSR_BLOB: SYSR_State.Blob = o; break;
    default: break;
  }
}

int32_t SYSR_AddLight(TRLight* light) {
  TRWorld* w = SYSR_State.World;
  if (!light) {
    SYSR_Report("SystemR can't add Null light");
    return SYSR_ADD_FAILED;
  }
  if (!w || w->LightCount >= SYSR_MAX_LIGHTS) {
    SYSR_Report("SystemR can't add light [%p]", (void*)light);
    return SYSR_ADD_FAILED;
  }
  w->Lights[w->LightCount] = light;
  w->LightCount++;
  // Light indices start at 0, unlike object ids, and run to 9 at most, so they cannot be confused
  // with SYSR_ADD_FAILED.
  return w->LightCount - 1;
}

void SYSR_ActivateLight(int32_t index) {
  TRWorld* w = SYSR_State.World;
  if (!w || index < 0 || index >= w->LightCount) {
    SYSR_Report("SystemR can't active an inexisten light");
    SYSR_ReportFatal();
    // Leaves the previous light and index in place.
    return;
  }
  SYSR_State.Light = w->Lights[index];
  SYSR_State.LightIndex = index;
}

void SYSR_SetLight(float x, float y, float z, int32_t r, int32_t g, int32_t b) {
  TRLight* l = SYSR_State.Light;
  if (!l) return;
  l->Position = TRVector{x, y, z};
  // The casts keep only the low eight bits: 255 stays 255, but 256 becomes 0.
  l->R = (uint8_t)r;
  l->G = (uint8_t)g;
  l->B = (uint8_t)b;
}
