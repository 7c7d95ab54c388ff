// Bezier curves (control-point lists evaluated with de Casteljau's algorithm) and Bezier
// surfaces (curves of equal length taken as the rows of a control grid), which become textured
// mesh objects re-evaluated every frame.
#pragma once
#include <cstdint>

#include "engine3d/math3d.h"
#include "engine3d/object.h"
#include "engine3d/texture.h"

constexpr uint32_t BEZIER_CLOSED = 2;        // flag: the first point is repeated at the end
constexpr uint32_t BEZIER_MAX_POINTS = 100;  // work buffers: points per direction

struct TW3D_BezierCurve {
  TW3D_Vector* points;
  uint16_t capacity;  // points the curve is evaluated with
  uint16_t count;     // points added so far
  uint32_t flags;
};

struct TW3D_BezierSurface {
  TW3D_Object* object;          // made by BEZIER_ToObject
  TW3D_Texture* texture;        // of every face
  TW3D_BezierCurve* columns;    // one per point index, across the rows
  TW3D_BezierCurve* rows;       // copies of the added curves' records (their points are shared)
  uint16_t pointsPerCurve;      // from the first curve added
  uint16_t capacity;            // curves the surface takes
  uint16_t count;               // curves added so far
};

void BEZIER_Init();
void BEZIER_Free();

// Room for n points (n + 1 when flags has BEZIER_CLOSED). More than BEZIER_MAX_POINTS points is
// refused with a report (the curve gets capacity 0).
void BEZIER_CurveInit(TW3D_BezierCurve* curve, uint32_t n, uint32_t flags);
void BEZIER_CurveAddPoint(TW3D_BezierCurve* curve, float x, float y, float z);
void BEZIER_CurveAddVector(TW3D_BezierCurve* curve, const TW3D_Vector* v);
// de Casteljau at t in [0, 1] over the first capacity points.
void BEZIER_CurvePoint(TW3D_Vector* out, const TW3D_BezierCurve* curve, float t);

void BEZIER_SurfaceInit(TW3D_BezierSurface* surface, uint32_t n);
void BEZIER_SurfaceAddCurve(TW3D_BezierSurface* surface, const TW3D_BezierCurve* curve);
// Control point (row, column). Outside the grid Get gives (0, 0, 0) and Set does nothing; a
// row curve shorter than the first is read past its end through the column curves.
void BEZIER_SurfaceGet(TW3D_Vector* out, const TW3D_BezierSurface* surface, uint32_t row,
                       uint32_t column);
void BEZIER_SurfaceSet(TW3D_BezierSurface* surface, uint32_t row, uint32_t column,
                       const TW3D_Vector* v);
// a runs along the curves' own points, b across the curves.
void BEZIER_SurfacePoint(TW3D_Vector* out, const TW3D_BezierSurface* surface, float a, float b);
// rows x columns points: out[i*columns + j] = BEZIER_SurfacePoint(i/(rows-1), j/(columns-1)).
uint32_t BEZIER_Surface(TW3D_Vector* out, const TW3D_BezierSurface* surface, uint32_t columns,
                        uint32_t rows);

// Makes the surface's mesh of rows x columns vertices (each at least 2, at most 65536 vertices)
// with the texture added from file (BEZIER_ToObject) or given (null is a failure).
bool BEZIER_ToObject(TW3D_BezierSurface* surface, uint32_t columns, uint32_t rows,
                     const char* file);
bool BEZIER_ToObjectTexture(TW3D_BezierSurface* surface, uint32_t columns, uint32_t rows,
                            TW3D_Texture* texture);
// Re-evaluates the vertices, face planes and vertex normals; sizes other than the mesh's are
// reported and leave it as it was.
TW3D_Object* BEZIER_UpdateObject(TW3D_BezierSurface* surface, uint32_t columns, uint32_t rows);
void BEZIER_SurfaceFree(TW3D_BezierSurface* surface);
