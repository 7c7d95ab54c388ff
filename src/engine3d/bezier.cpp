/*
 * Evaluates Bezier curves and surfaces and keeps a surface's mesh up to date. A surface collects
 * row curves, and adding the last one builds a transposed copy as column curves, so a point can be
 * evaluated in either direction first. BEZIER_ToObjectTexture allocates the mesh and fills in its
 * faces and texture coordinates; BEZIER_UpdateObject must then run to fill vertices, planes and
 * normals, and again whenever control points change. Every evaluation goes through the one static
 * set of work buffers, so two threads must not evaluate at the same time.
 */
#include "engine3d/bezier.h"

#include <initializer_list>

#include "base/memory.h"

namespace {

// The work buffers: de Casteljau's points and the temporary curve of a surface evaluation.
struct BezierState {
  // Overwritten by each BEZIER_CurvePoint call, so a surface evaluation gathers its intermediate
  // points in tempPoints instead.
  TW3D_Vector work[BEZIER_MAX_POINTS];
  TW3D_Vector tempPoints[BEZIER_MAX_POINTS];
};
BezierState Z;

// False also when all curves are in but the columns could not be allocated; evaluation then uses
// the rows.
bool Complete(const TW3D_BezierSurface* s) { return s->columns && s->count == s->capacity; }

// Point i of a row curve; a row shorter than the first repeats its last point.
TW3D_Vector RowPoint(const TW3D_BezierCurve* row, uint32_t i) {
  if (!row->points || row->capacity == 0) return TW3D_Vector{0, 0, 0};
  return row->points[i < row->capacity ? i : row->capacity - 1u];
}

}  // namespace

void BEZIER_Init() {}
void BEZIER_Free() {}

void BEZIER_CurveInit(TW3D_BezierCurve* curve, uint32_t n, uint32_t flags) {
  // A closed curve needs one more slot for the repeated first point, and that slot counts towards
  // the limit: 99 points is the most a closed curve can take.
  uint32_t capacity = (flags & BEZIER_CLOSED) ? n + 1 : n;
  curve->points = nullptr;
  curve->count = 0;
  curve->capacity = 0;
  curve->flags = flags;
  if (n == 0) return;
  if (capacity > BEZIER_MAX_POINTS) {
    SYSWIN_Error("BEZIER_CurveInit: a curve has at most %u points", BEZIER_MAX_POINTS);
    return;
  }
  curve->points = (TW3D_Vector*)GetMem(capacity * (uint32_t)sizeof(TW3D_Vector));
  // Set only once the memory exists, so a nonzero capacity implies valid points.
  if (curve->points) curve->capacity = (uint16_t)capacity;
}

void BEZIER_CurveAddVector(TW3D_BezierCurve* curve, const TW3D_Vector* v) {
  if (curve->count >= curve->capacity || !curve->points) return;
  curve->points[curve->count++] = *v;
  // With n = 4 and BEZIER_CLOSED the capacity is 5: the fourth add makes count 4, point 0 is
  // copied into slot 4, and further adds are ignored.
  if ((curve->flags & BEZIER_CLOSED) && curve->count + 1 == curve->capacity) {
    curve->points[curve->count] = curve->points[0];
    curve->count++;
  }
}

void BEZIER_CurveAddPoint(TW3D_BezierCurve* curve, float x, float y, float z) {
  TW3D_Vector v = {x, y, z};
  BEZIER_CurveAddVector(curve, &v);
}

void BEZIER_CurvePoint(TW3D_Vector* out, const TW3D_BezierCurve* curve, float t) {
  // The capacity, not the count, sets the degree, so the curve should be filled before it is
  // evaluated.
  uint32_t n = curve->capacity;
  if (n > BEZIER_MAX_POINTS) n = BEZIER_MAX_POINTS;
  if (n == 0 || !curve->points) {
    *out = TW3D_Vector{0, 0, 0};
    return;
  }
  TW3D_Vector* P = Z.work;
  // Works on a copy because the reduction below overwrites its points in place.
  for (uint32_t i = 0; i < n; i++) P[i] = curve->points[i];
  float u = 1.0f - t;
  // Each round blends neighbours and leaves one point fewer: x values 0, 10, 20 at t = 0.5 become
  // 5, 15 and then 10. j must ascend, since P[j] needs P[j + 1] from the previous round.
  for (uint32_t k = 1; k < n; k++)
    for (uint32_t j = 0; j + k < n; j++) {
      P[j].x = t * P[j + 1].x + u * P[j].x;
      P[j].y = t * P[j + 1].y + u * P[j].y;
      P[j].z = t * P[j + 1].z + u * P[j].z;
    }
  *out = P[0];
}

void BEZIER_SurfaceInit(TW3D_BezierSurface* surface, uint32_t n) {
  *surface = TW3D_BezierSurface{};
  if (n == 0) return;
  if (n > BEZIER_MAX_POINTS) {
    SYSWIN_Error("BEZIER_SurfaceInit: a surface has at most %u curves", BEZIER_MAX_POINTS);
    return;
  }
  surface->rows = (TW3D_BezierCurve*)GetMem(n * (uint32_t)sizeof(TW3D_BezierCurve));
  if (surface->rows) surface->capacity = (uint16_t)n;
}

void BEZIER_SurfaceAddCurve(TW3D_BezierSurface* surface, const TW3D_BezierCurve* curve) {
  if (surface->count >= surface->capacity || !surface->rows) return;
  // Only a longer curve is refused; a shorter one is padded with its last point when the columns
  // are built.
  if (surface->count > 0 && curve->capacity > surface->pointsPerCurve) {
    SYSWIN_Error("BEZIER_SurfaceAddCurve: Number of curve points do not match with previous curves");
    return;
  }
  if (curve->capacity > BEZIER_MAX_POINTS) return;  // not made by BEZIER_CurveInit
  // Copies the record but shares the points, so the caller's curve must keep them alive as long as
  // the surface is used.
  surface->rows[surface->count] = *curve;
  if (surface->count == 0) surface->pointsPerCurve = curve->capacity;
  surface->count++;
  // The columns copy point values once, when the last curve arrives. Curves must be filled by
  // then, and later changes must go through BEZIER_SurfaceSet to reach both copies.
  if (surface->count < surface->capacity || surface->pointsPerCurve == 0) return;

  uint32_t n = surface->pointsPerCurve;
  surface->columns = (TW3D_BezierCurve*)GetMem(n * (uint32_t)sizeof(TW3D_BezierCurve));
  if (!surface->columns) return;
  for (uint32_t i = 0; i < n; i++) {
    TW3D_BezierCurve* col = &surface->columns[i];
    BEZIER_CurveInit(col, surface->capacity, 0);
    for (uint32_t r = 0; r < surface->count; r++) {
      TW3D_Vector p = RowPoint(&surface->rows[r], i);
      BEZIER_CurveAddVector(col, &p);
    }
  }
}

void BEZIER_SurfaceGet(TW3D_Vector* out, const TW3D_BezierSurface* surface, uint32_t row,
                       uint32_t column) {
  *out = TW3D_Vector{0, 0, 0};
  if (row >= surface->count || column >= surface->pointsPerCurve) return;
  const TW3D_BezierCurve* r = &surface->rows[row];
  if (column < r->capacity && r->points)
    *out = r->points[column];
  else if (surface->columns && row < surface->columns[column].capacity)
    *out = surface->columns[column].points[row];
}

void BEZIER_SurfaceSet(TW3D_BezierSurface* surface, uint32_t row, uint32_t column,
                       const TW3D_Vector* v) {
  if (row >= surface->count || column >= surface->pointsPerCurve) return;
  TW3D_BezierCurve* r = &surface->rows[row];
  // Rows and columns hold separate copies and BEZIER_SurfacePoint may read either, so both are
  // written.
  if (column < r->capacity && r->points) r->points[column] = *v;
  if (surface->columns && row < surface->columns[column].capacity)
    surface->columns[column].points[row] = *v;
}

void BEZIER_SurfacePoint(TW3D_Vector* out, const TW3D_BezierSurface* surface, float a, float b) {
  // Borrows the static buffer as its control points, so it is never freed.
  TW3D_BezierCurve temp = {Z.tempPoints, 0, 0, 0};
  // Reducing the longer direction only once saves work: 4 curves of 10 points take 10 * 6 + 45 =
  // 105 blends this way, against 4 * 45 + 6 = 186 by rows.
  if (Complete(surface) && surface->count < surface->pointsPerCurve) {
    // Fewer curves than points: the columns at b, then across them at a.
    for (uint32_t i = 0; i < surface->pointsPerCurve; i++)
      BEZIER_CurvePoint(&Z.tempPoints[i], &surface->columns[i], b);
    temp.capacity = surface->pointsPerCurve;
    BEZIER_CurvePoint(out, &temp, a);
  } else {
    // Also serves an unfinished surface, using just the curves added so far; with none the result
    // is (0, 0, 0).
    for (uint32_t r = 0; r < surface->count; r++)
      BEZIER_CurvePoint(&Z.tempPoints[r], &surface->rows[r], a);
    temp.capacity = surface->count;
    BEZIER_CurvePoint(out, &temp, b);
  }
}

uint32_t BEZIER_Surface(TW3D_Vector* out, const TW3D_BezierSurface* surface, uint32_t columns,
                        uint32_t rows) {
  if (!out) {
    SYSWIN_Error("BEZIER_Surface: You should get some memory first");
    return 0;
  }
  // A single row or column gets step 0 instead of a division by zero, and is sampled at parameter
  // 0.
  float stepR = rows > 1 ? 1.0f / (float)(rows - 1) : 0.0f;
  float stepC = columns > 1 ? 1.0f / (float)(columns - 1) : 0.0f;
  for (uint32_t i = 0; i < rows; i++)
    for (uint32_t j = 0; j < columns; j++)
      BEZIER_SurfacePoint(&out[i * columns + j], surface, (float)i * stepR, (float)j * stepC);
  return rows * columns;
}

bool BEZIER_ToObjectTexture(TW3D_BezierSurface* surface, uint32_t columns, uint32_t rows,
                            TW3D_Texture* texture) {
  // Faces hold 16-bit vertex numbers, so 256x256 (last index 65535) is the largest square mesh.
  // The 64-bit product keeps huge sizes from wrapping past the check.
  if (columns < 2 || rows < 2 || (uint64_t)columns * rows > 65536u) {
    SYSWIN_Error("Converting a bezier surface of %ux%u points to a 3D object", columns, rows);
    return false;
  }
  TW3D_Object* o = (TW3D_Object*)GetMem(sizeof(TW3D_Object));
  if (!o) return false;
  // Attached before the arrays are allocated, so after a failure the record is still released by
  // BEZIER_SurfaceFree.
  surface->object = o;
  o->faceCount = 2 * (rows - 1) * (columns - 1);
  o->vertexCount = rows * columns;
  o->faces = (TW3D_Face*)GetMem(o->faceCount * (uint32_t)sizeof(TW3D_Face));
  o->vertices = (TW3D_Vector*)GetMem(o->vertexCount * (uint32_t)sizeof(TW3D_Vector));
  o->planes = (TW3D_Plane*)GetMem(o->faceCount * (uint32_t)sizeof(TW3D_Plane));
  o->normals = (TW3D_Vector*)GetMem(o->vertexCount * (uint32_t)sizeof(TW3D_Vector));
  o->uv = (float*)GetMem(o->vertexCount * 2 * (uint32_t)sizeof(float));
  if (!o->faces || !o->vertices || !o->planes || !o->normals || !o->uv) {
    OBJECT_Free(o);
    return false;
  }
  // The drawers always clip these meshes against the frustum planes.
  o->sphere = TW3D_Sphere{{0.0f, 0.0f, 0.0f}, 1000000.0f};
  surface->texture = texture;
  if (!texture) {
    SYSWIN_Error("Converting a bezier surface to a 3D object");
    return false;
  }
  float tw = (float)texture->width, th = (float)texture->height;
  for (uint32_t i = 0; i < rows; i++)
    for (uint32_t j = 0; j < columns; j++) {
      float* uv = o->uv + 2 * (i * columns + j);
      // Scaled by the texture's size rather than 0 to 1: width 256 with 8 columns gives u = 448 at
      // j = 7.
      uv[0] = 2.0f * tw * (float)j / (float)columns;
      uv[1] = 2.0f * th * (float)i / (float)rows;
    }
  TW3D_Face* f = o->faces;
  for (uint32_t r = 0; r + 1 < rows; r++)
    for (uint32_t c = 0; c + 1 < columns; c++) {
      // Numbers follow the order BEZIER_Surface writes: with 4 columns, r = 1 and c = 2 give tl 6,
      // tr 7, bl 10, br 11. Both triangles share the tl-br diagonal, which the corner weights in
      // BEZIER_UpdateObject depend on.
      uint16_t tl = (uint16_t)(r * columns + c), tr = (uint16_t)(tl + 1);
      uint16_t bl = (uint16_t)(tl + columns), br = (uint16_t)(bl + 1);
      *f++ = TW3D_Face{tl, bl, br, texture};
      *f++ = TW3D_Face{tl, br, tr, texture};
    }
  return true;
}

TW3D_Object* BEZIER_UpdateObject(TW3D_BezierSurface* surface, uint32_t columns, uint32_t rows) {
  TW3D_Object* o = surface->object;
  if (!o || !o->vertices || !o->faces) return o;
  // BEZIER_Surface writes rows * columns points into the vertex array, so the sizes are checked
  // first.
  if (columns < 2 || rows < 2 || o->vertexCount != rows * columns ||
      o->faceCount != 2 * (rows - 1) * (columns - 1)) {
    SYSWIN_Error("BEZIER_UpdateObject: the mesh is not %ux%u", columns, rows);
    return o;
  }
  BEZIER_Surface(o->vertices, surface, columns, rows);
  // Normals are summed over the faces below, so the previous update's values must be cleared.
  for (uint32_t n = 0; n < o->vertexCount; n++) o->normals[n] = TW3D_Vector{0, 0, 0};
  for (uint32_t f = 0; f < o->faceCount; f++) {
    const TW3D_Face& face = o->faces[f];
    TW3D_Plane* p = &o->planes[f];
    PLANE_FromPoints(p, &o->vertices[face.a], &o->vertices[face.b], &o->vertices[face.c]);
    for (uint16_t v : {face.a, face.b, face.c}) {
      o->normals[v].x += p->nx;
      o->normals[v].y += p->ny;
      o->normals[v].z += p->nz;
    }
  }
  // Interior vertices touch six faces, border ones three, the top-left and bottom-right
  // corners two and the other two corners one.
  for (uint32_t i = 0; i < rows; i++)
    for (uint32_t j = 0; j < columns; j++) {
      // Fixed factors take the place of normalizing each sum: six nearly parallel unit normals add
      // up to about 6, and 6 * 0.16 = 0.96.
      bool top = i == 0, bottom = i == rows - 1, left = j == 0, right = j == columns - 1;
      float k;
      if ((top && left) || (bottom && right))
        k = 0.5f;
      else if ((top && right) || (bottom && left))
        k = 1.0f;
      else if (top || bottom || left || right)
        k = 0.13f;
      else
        k = 0.16f;
      TW3D_Vector& n = o->normals[i * columns + j];
      n.x *= k;
      n.y *= k;
      n.z *= k;
    }
  return o;
}

void BEZIER_SurfaceFree(TW3D_BezierSurface* surface) {
  // Releases the mesh's arrays before the record that points to them.
  OBJECT_Free(surface->object);
  FreeMem(surface->object);
  if (surface->columns)
    for (uint32_t i = 0; i < surface->pointsPerCurve; i++) FreeMem(surface->columns[i].points);
  FreeMem(surface->columns);
  FreeMem(surface->rows);
  *surface = TW3D_BezierSurface{};
}
