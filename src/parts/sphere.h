// SPHERE: a turning swarm of 200 flare sprites in 3D with a breathing field of view, wobbling
// sprite positions and a pulsing sprite size. Also the sphere-map background: a 256 x 256
// texture mapped onto the inside of a sphere around the viewer, turned by three angles and drawn
// by interpolating texel coordinates over a coarse grid (ADN and GREETZ draw it as backdrop).
#pragma once
#include "parts/part.h"
#include <cstdint>

#include "engine3d/math3d.h"

// The part for the driver's list: its steps and its catalog records.
extern const PARTS_Part SPHERE_Part;

struct TW3D_Camera;

const int32_t SPHERE_StarCount = 200;

struct SPHERE_Star {
  TW3D_Vector Position;
  float Phase;  // degrees
  float Speed;  // degrees per second of progress
};

// Makes the stars (rand() as drawn below), loads "data\flar1.tga" at 32 bits (false, reported,
// when it is missing or not a 64-pixel-wide sprite), creates the part's camera and clears the
// offsets.
//   per star: p = (rand() % 200 + 100, rand() % 200 + 100, rand() % 200 + 100) in the order x, y,
//   z; A, B, C = rand() % 360 in this order; position = MATRIX_Rotate(C, B, A) * p;
//   phase = rand() % 360; speed = rand() % 10 - 5.
bool SPHERE_Init();
// Releases the flare image and the camera.
void SPHERE_Free();
// Registers "SPHERE_Scene1", "SPHERE_Layer1", "SPHERE_Layer2", "SPHERE_Layer3".
void SPHERE_Register();

// "SPHERE_Scene1"(x): dt = x - previous x (0 on the first call); the view cleared; the part's
// camera with field of view 80 + offset; R = MATRIX_Rotate(400x, 600x, 800x); each star with
// q = R * position and q.z > 0 is projected to s and drawn with GFX_SpriteAdd32 at
// (s.x + 100 sin th, s.y + 60 cos th), th = phase * 2 pi / 360, size
// rand() % 10 + size offset + 32 (1 - s.z) (each truncated); its phase then grows by
// speed * dt * 1000. Stars behind the viewer keep their phase. The default camera is selected
// again at the end (without one, the camera in force before the call).
void SPHERE_Scene1(float x);
// Field-of-view offset = 100 sin(x pi).
void SPHERE_Layer1(float x);
// Size offset = 64 sin(x pi).
void SPHERE_Layer2(float x);
// Field-of-view offset = 120 (1 - x).
void SPHERE_Layer3(float x);

// The stars and offsets (tests and tools read them).
const SPHERE_Star* SPHERE_Stars();
float SPHERE_FovOffset();
float SPHERE_SizeOffset();

// Sphere map grid: 26 rows x 41 columns of texel coordinates (u, v), one per screen point
// (8 column, 8 row) of a 320 x 200 picture.
const int32_t SPHEREMAP_Rows = 26;
const int32_t SPHEREMAP_Columns = 41;

// Fills the grid for a view turned by a, b, c (radians): R = Rz(c) Ry(b) Rx(a) (the rotation of
// MATRIX_Rotate); for the grid point (x, y) = (8m - 160, 8n - 100): D = R^T (x, y, 256), D.y held
// at 0.005 when |D.y| < 0.005; P = -1024 D / |D| (where the line along D meets the sphere of
// radius 1024 behind D), P.x = 1 when it is 0; u = ceil(512 P.z / |P|),
// v = ceil(|atan(P.y / P.x)| * 512 / TW3D_PI). u runs over -512 .. 512, v over 0 .. 256.
void SPHEREMAP_Grid(float a, float b, float c);
// Draws 320 x 200 pixels (rows 320 apart) from the grid: each 8 x 8 block interpolates its four
// corners in 16.16 (edges step by (bottom - top) * 8192 per row, a row by (right - left) >> 3 per
// pixel) and samples texture[((U >> 16) & 255) * 256 + ((V >> 16) & 255)]. The texture is
// 256 x 256 32-bit texels with rows of 256. Nothing when either pointer is null.
void SPHEREMAP_Draw(uint32_t* destination, const uint32_t* texture);
// The grid point of row n, column m (tests); false outside the grid.
bool SPHEREMAP_GridPoint(int32_t n, int32_t m, int32_t* u, int32_t* v);
