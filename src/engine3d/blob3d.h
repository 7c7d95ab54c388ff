// Blob3D: metaballs summed into a scalar field on a regular grid and turned into a mesh every
// frame by marching cubes, with shared vertices and back faces dropped. One polygonizer for
// the program.
//
// Per frame: BLOB3D_ClearField, BLOB3D_AddField, set threshold, cell size and eye, then
// BLOB3D_Polygonize or BLOB3D_PolygonizeSmooth; draw BLOB3D_GetObject() with the drawers.
#pragma once
#include <cstdint>

#include "engine3d/math3d.h"
#include "engine3d/object.h"
#include "engine3d/texture.h"

// One metaball, in grid coordinates. The user owns the array.
struct TW3D_Blob {
  int32_t active;  // 0: ignored
  float cx, cy, cz;
  float radius;
  float radius2, invRadius2;
  float strength;
  int32_t x0, y0, z0, x1, y1, z1;  // samples touched: x0 <= x < x1 and so on
};

// Sizes in samples (each at least 2) and the capacities of the vertex and face arrays.
// Faces index vertices with 16 bits, so at most 65536 vertices are made.
bool BLOB3D_Init(uint32_t nx, uint32_t ny, uint32_t nz, uint32_t maxVertices, uint32_t maxFaces);
void BLOB3D_Free();
// Maps metaball space, centred on the grid, to grid coordinates: only the extents count.
void BLOB3D_SetBounds(float minX, float minY, float minZ, float maxX, float maxY, float maxZ);
void BLOB3D_SetRadius(TW3D_Blob* blob, float radius, float strength);
void BLOB3D_SetCentre(TW3D_Blob* blob, float x, float y, float z);
// Adds strength * (1 - d^2/r^2)^2 of every active metaball inside its radius.
void BLOB3D_AddField(const TW3D_Blob* blobs, uint32_t count);
void BLOB3D_ClearField();
// Rebuild the mesh: positions and faces; the smooth form adds normals, (u, v) = 127 * (n.x,
// n.y) and the face texture. Beyond the arrays' capacity vertices and faces are dropped
// (counted in BLOB3D_Dropped), never written past the arrays.
void BLOB3D_Polygonize();
void BLOB3D_PolygonizeSmooth();

void BLOB3D_SetThreshold(float threshold);
void BLOB3D_SetCellSize(float x, float y, float z);  // mesh units per grid step
void BLOB3D_SetEye(const TW3D_Vector* eye);          // the viewer in mesh space, for culling
void BLOB3D_SetTexture(TW3D_Texture* texture);       // stored in every face of the smooth form
// The mesh (its bounding sphere is the user's to set).
TW3D_Object* BLOB3D_GetObject();
// The field, nx*ny*nz floats at (z*ny + y)*nx + x; null before BLOB3D_Init.
float* BLOB3D_GetField();
// Vertices and faces the last polygonize pass could not store.
uint32_t BLOB3D_Dropped();
