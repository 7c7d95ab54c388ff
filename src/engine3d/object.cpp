// The object drawers and the engine's current settings.
#include <cmath>

#include "base/memory.h"
#include "engine3d/object.h"

namespace {

// The settings shared by the drawers, plus the clipper and draw list that
// TW3D_SelectStartupInstances puts back. The pointers are borrowed, so whoever frees an instance
// must have it forgotten here first.
struct EngineState {
  TW3D_State current;
  TW3D_TriangleClipper* startupClipper;
  TW3D_DrawList* startupList;
};
EngineState E;

// Template argument of DrawObject and Emit. The predicates below are constant for each value, so
// every drawer is the same face loop with its own attribute count, lighting and record type.
enum class Drawer { OutlineNow, HalfNow, Flat, Outline, Texture, TextureAdd, TwoTextures };

constexpr bool IsTextured(Drawer d) {
  return d == Drawer::Texture || d == Drawer::TextureAdd || d == Drawer::TwoTextures;
}
// HalfNow is not lit and uses the flat colour unchanged; Texture and TwoTextures records carry no
// colour.
constexpr bool IsLit(Drawer d) {
  return d == Drawer::OutlineNow || d == Drawer::Flat || d == Drawer::Outline ||
         d == Drawer::TextureAdd;
}
constexpr bool IsImmediate(Drawer d) { return d == Drawer::OutlineNow || d == Drawer::HalfNow; }
// Floats per vertex: u and v, and for TwoTextures a second pair computed from the normal. It must
// not exceed TW3D_CLIP_MAX_ATTRIBUTES.
constexpr uint32_t AttributeCount(Drawer d) {
  return d == Drawer::TwoTextures ? 4 : IsTextured(d) ? 2 : 0;
}

// What every triangle of one face shares.
struct FaceInfo {
  // The lit colour of the face for lit drawers, otherwise the flat colour.
  uint32_t colour;
  TW3D_Texture* texture;
  TW3D_Texture* second;
};

// Builds the record for one projected triangle, then either rasterises it at once or queues it.
// Points arrive with 1/z in their z field.
template <Drawer D>
void Emit(const FaceInfo& face, const TW3D_Vector* p[3], const float* a[3]) {
  float xy[6] = {p[0]->x, p[0]->y, p[1]->x, p[1]->y, p[2]->x, p[2]->y};
  // Mean of 1/z, so a farther triangle has a smaller key and is drawn earlier: depths 2, 4 and 4
  // give (0.5 + 0.25 + 0.25) / 3 = 0.333.
  float key = (p[0]->z + p[1]->z + p[2]->z) * 0.33333334f;
  auto send = [&](TW3D_RenderMode mode, const auto& record) {
    if (IsImmediate(D)) {
      mode(&record);
    } else {
      TW3D_DrawList* list = E.current.drawList;
      // The list copies the record's bytes, so a local record is enough. When the pool or the
      // nodes run out the write fails and the triangle is dropped.
      if (DRAWLIST_Write(list, mode, &record, sizeof record)) DRAWLIST_Insert(list, key);
    }
  };
  if constexpr (!IsTextured(D)) {
    TW3D_FlatTriangle t;
    for (int i = 0; i < 6; i++) t.xy[i] = xy[i];
    t.colour = face.colour;
    send(D == Drawer::HalfNow ? RASTER_Half
         : D == Drawer::Flat  ? RASTER_Flat
                              : RASTER_Outline,
         t);
  } else if constexpr (D == Drawer::Texture) {
    TW3D_TextureTriangle t;
    for (int i = 0; i < 6; i++) t.xy[i] = xy[i];
    for (int v = 0; v < 3; v++) t.uv[2 * v] = a[v][0], t.uv[2 * v + 1] = a[v][1];
    t.texture = face.texture;
    send(RASTER_Texture, t);
  } else if constexpr (D == Drawer::TextureAdd) {
    TW3D_TextureAddTriangle t = {};
    for (int i = 0; i < 6; i++) t.xy[i] = xy[i];
    for (int v = 0; v < 3; v++) t.uv[2 * v] = a[v][0], t.uv[2 * v + 1] = a[v][1];
    t.colour = face.colour;
    t.texture = face.texture;
    send(RASTER_TextureAdd, t);
  } else {
    TW3D_TwoTexturesTriangle t;
    for (int i = 0; i < 6; i++) t.xy[i] = xy[i];
    for (int v = 0; v < 3; v++)
      for (int k = 0; k < 4; k++) t.uvst[4 * v + k] = a[v][k];
    t.textureA = face.texture;
    t.textureB = face.second;
    send(RASTER_TwoTextures, t);
  }
}

// Culls the object by its sphere, then takes each front face through lighting, clipping in object
// space, transform, projection and a triangle fan. The clipper's frustum must already have been
// built for this same m and the selected camera, since nothing here rebuilds it. Missing settings
// or arrays make the call do nothing.
template <Drawer D>
void DrawObject(const TW3D_Matrix* m, const TW3D_Object* object) {
  TW3D_TriangleClipper* clipper = E.current.clipper;
  if (!clipper || !object || !m) return;
  if (!IsImmediate(D) && !E.current.drawList) return;
  if (!object->vertices || !object->faces || !object->planes) return;
  constexpr uint32_t AC = AttributeCount(D);
  if (IsTextured(D) && !object->uv) return;
  if (D == Drawer::TwoTextures && (!object->normals || !E.current.secondTexture)) return;

  int32_t mask = CAMERA_TestSphere(&object->sphere, &clipper->frustum);
  clipper->mask = (uint32_t)mask;
  if (mask == 0) return;
  const TW3D_Vector eye = clipper->frustum.eye;
  const TW3D_Vector light = E.current.light;
  FaceInfo info = {E.current.flatColour, nullptr, E.current.secondTexture};

  for (uint32_t f = 0; f < object->faceCount; f++) {
    const TW3D_Plane* plane = &object->planes[f];
    // Eye and plane are both in object space, so hidden faces are dropped before any vertex is
    // transformed. The negated test also rejects NaN distances and degenerate planes, whose
    // distance is 0.
    if (!(PLANE_Distance(plane, &eye) > 0.0f)) continue;  // back face or edge-on
    const TW3D_Face* face = &object->faces[f];
    const uint32_t idx[3] = {face->a, face->b, face->c};
    if (idx[0] >= object->vertexCount || idx[1] >= object->vertexCount ||
        idx[2] >= object->vertexCount)
      continue;
    if (IsTextured(D)) {
      if (!face->texture) continue;
      info.texture = face->texture;
    }
    if (IsLit(D)) {
      TW3D_Vector n = {plane->nx, plane->ny, plane->nz};
      // The plane normal is in object space, so the light is taken as a direction in that space
      // too.
      info.colour = TW3D_LitColour(E.current.flatColour, &n, &light);
    }

    TW3D_Vector verts[3];
    // Untextured drawers have AC = 0, and an array may not have zero length.
    float attrs[3 * (AC ? AC : 1)];
    for (int v = 0; v < 3; v++) {
      verts[v] = object->vertices[idx[v]];
      if (AC) {
        attrs[v * AC + 0] = object->uv[2 * idx[v]];
        attrs[v * AC + 1] = object->uv[2 * idx[v] + 1];
      }
      if (AC == 4) {
        const TW3D_Vector& n = object->normals[idx[v]];
        // Second coordinate pair from the difference of light and normal: equal components give
        // 127, while light 0 with normal 1 gives 0 and with normal -1 gives 254.
        attrs[v * AC + 2] = 127.0f * (light.x - n.x) + 127.0f;
        attrs[v * AC + 3] = 127.0f * (light.y - n.y) + 127.0f;
      }
    }

    const TW3D_Vector* poly = verts;
    const float* polyAttrs = attrs;
    uint32_t count = 3;
    // Mask -1 means the sphere is wholly inside, so the triangle is used as it is. Otherwise the
    // result may point into the clipper's buffers and has to be used before the next face is
    // clipped.
    if (mask != -1) {
      int32_t r = AC ? clipper->ClipWithAttributes(verts, 3, attrs, AC) : clipper->Clip(verts, 3);
      if (r == 0) continue;
      poly = clipper->vertices;
      polyAttrs = clipper->attributes;
      count = clipper->vertexCount;
      if (count > TW3D_CLIP_MAX_VERTICES) continue;
    }
    TW3D_Vector proj[TW3D_CLIP_MAX_VERTICES];
    for (uint32_t v = 0; v < count; v++) {
      // Projection divides by depth, so it comes after clipping, which works on the untransformed
      // points.
      MATRIX_Transform(&proj[v], &poly[v], m);
      CAMERA_Project(&proj[v], &proj[v]);
    }
    static const float kNoAttributes[4] = {0, 0, 0, 0};
    auto attrOf = [&](uint32_t v) { return AC ? polyAttrs + v * AC : kNoAttributes; };
    // The fan relies on the clipped polygon being convex; five vertices give three triangles.
    for (uint32_t v = 1; v + 1 < count; v++) {  // the fan (0, 1, 2), (0, 2, 3), ...
      const TW3D_Vector* p[3] = {&proj[0], &proj[v], &proj[v + 1]};
      const float* a[3] = {attrOf(0), attrOf(v), attrOf(v + 1)};
      Emit<D>(info, p, a);
    }
  }
}

}  // namespace

// Maps the cosine between normal and light from -1..1 to 0..1 and cubes it, which darkens slanted
// faces quickly. At a cosine of 0 the factor is 0.125, so a channel of 200 becomes 25. Bits 24 to
// 31 of the result are zero.
uint32_t TW3D_LitColour(uint32_t colour, const TW3D_Vector* normal, const TW3D_Vector* light) {
  float l = 0.5f + 0.5f * VECTOR_Dot(normal, light);
  float k = l * l * l;
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    float c = (float)((colour >> shift) & 0xFFu) * k;
    // A light longer than unit length could push a channel past 255 or below 0.
    uint32_t v = c >= 255.0f ? 255u : c > 0.0f ? (uint32_t)c : 0u;
    out |= v << shift;
  }
  return out;
}

// Releases the arrays but not the object record or its textures. The cleared pointers make a later
// draw of this object return early.
void OBJECT_Free(TW3D_Object* object) {
  if (!object) return;
  FreeMem(object->vertices);
  FreeMem(object->faces);
  FreeMem(object->planes);
  FreeMem(object->normals);
  FreeMem(object->uv);
  object->vertices = nullptr;
  object->faces = nullptr;
  object->planes = nullptr;
  object->normals = nullptr;
  object->uv = nullptr;
  object->vertexCount = object->faceCount = 0;
}

// Points at the live settings, not a snapshot: later setter calls show through it.
const TW3D_State* TW3D_GetState() { return &E.current; }
void TW3D_SetClipper(TW3D_TriangleClipper* clipper) { E.current.clipper = clipper; }
void TW3D_SetDrawList(TW3D_DrawList* list) { E.current.drawList = list; }
void TW3D_SetFlatColour(uint32_t colour) { E.current.flatColour = colour; }
void TW3D_SetLight(const TW3D_Vector* direction) {
  // Copied as given, without normalising; a null direction keeps the previous light.
  if (direction) E.current.light = *direction;
}
void TW3D_SetSecondTexture(TW3D_Texture* texture) { E.current.secondTexture = texture; }

// Only records the pair; drawing changes once TW3D_SelectStartupInstances is called.
void TW3D_SetStartupInstances(TW3D_TriangleClipper* clipper, TW3D_DrawList* list) {
  E.startupClipper = clipper;
  E.startupList = list;
}

void TW3D_SelectStartupInstances() {
  // Written only when they change: a part's loading beside the show selects what the show
  // draws through already, and leaves what the drawing reads untouched.
  if (E.current.clipper != E.startupClipper) E.current.clipper = E.startupClipper;
  if (E.current.drawList != E.startupList) E.current.drawList = E.startupList;
}

// Gives callers the frustum that DrawObject tests against. It belongs to the current clipper, so
// fetch it again after selecting another one.
TW3D_Frustum* TW3D_CurrentFrustum() {
  return E.current.clipper ? &E.current.clipper->frustum : nullptr;
}

void TW3D_ForgetClipper(TW3D_TriangleClipper* clipper) {
  if (E.current.clipper == clipper) E.current.clipper = nullptr;
  if (E.startupClipper == clipper) E.startupClipper = nullptr;
}

// DRAWLIST_Free calls this before releasing the pool; otherwise queued drawers would go on writing
// through a stale pointer.
void TW3D_ForgetDrawList(TW3D_DrawList* list) {
  if (E.current.drawList == list) E.current.drawList = nullptr;
  if (E.startupList == list) E.startupList = nullptr;
}

// The two Now drawers rasterise during the call, in face order and without needing a draw list.
// The others only queue triangles, which appear when the list is flushed.
void OBJECT_OutlineNow(const TW3D_Matrix* m, const TW3D_Object* o) { DrawObject<Drawer::OutlineNow>(m, o); }
void OBJECT_HalfNow(const TW3D_Matrix* m, const TW3D_Object* o) { DrawObject<Drawer::HalfNow>(m, o); }
void OBJECT_Flat(const TW3D_Matrix* m, const TW3D_Object* o) { DrawObject<Drawer::Flat>(m, o); }
void OBJECT_Outline(const TW3D_Matrix* m, const TW3D_Object* o) { DrawObject<Drawer::Outline>(m, o); }
void OBJECT_Texture(const TW3D_Matrix* m, const TW3D_Object* o) { DrawObject<Drawer::Texture>(m, o); }
void OBJECT_TextureAdd(const TW3D_Matrix* m, const TW3D_Object* o) { DrawObject<Drawer::TextureAdd>(m, o); }
void OBJECT_TwoTextures(const TW3D_Matrix* m, const TW3D_Object* o) { DrawObject<Drawer::TwoTextures>(m, o); }
