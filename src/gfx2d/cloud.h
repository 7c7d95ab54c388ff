// Sprite clouds: up to 300 points in 3D, recomputed by a generator from a time argument, moved
// by an optional rigid transform and drawn as additive sprites whose size follows the depth.
//
// Projection: c = 1 / (100 + z); the sprite centre is (floor(c * 100 * x) + 160,
// floor(c * 100 * y) + 120). A point with |100 + z| <= 0.0001 (c infinite) or |c| <= 0.0001 is
// skipped. Sprites are drawn in point order, without depth sorting (the combine is additive).
#pragma once
#include <cstdint>

#include "image/image.h"

const int32_t CLOUD_MaxPoints = 300;
// The program's own value of pi, used by every generator.
const double CLOUD_Pi = 3.141621;
const double CLOUD_TwoPi = 6.283242;

struct CLOUD_Point {
  float x, y, z;
};

struct CLOUD_Cloud {
  CLOUD_Point Points[CLOUD_MaxPoints];  // only the first Count are used
  float Radius;                         // set by the generators (initially 50)
  float Speed;                          // phase speed of the generators (initially 500)
  int32_t Count;                        // points in use (initially 300)
  uint8_t* Sprite8Bits;                 // 64 x 64 8-bit sprite pixels, or nullptr
  uint32_t* Sprite32Bits;               // 64 x 64 32-bit sprite pixels, or nullptr
  TImage Sprite8;
  TImage Sprite32;
};

// All points 0, radius 50, speed 500, count 300, no sprites.
void CLOUD_Init(CLOUD_Cloud* cloud);
// count = n, kept within 0 .. 300 (larger counts are not supported).
void CLOUD_SetCount(CLOUD_Cloud* cloud, int32_t n);
// IMAGE_Load(path, 8) / IMAGE_Load(path, 32); false when the picture cannot be had or is not
// 64 pixels wide and at least 64 rows high (sprites are read as 64 x 64).
bool CLOUD_LoadSprite8(CLOUD_Cloud* cloud, const char* path);
bool CLOUD_LoadSprite32(CLOUD_Cloud* cloud, const char* path);
// IMAGE_Free of each loaded sprite picture; the pointers become null.
void CLOUD_Free(CLOUD_Cloud* cloud);

// The nine floats of the rotation (a, b, c); a vector v turns into
// (m0 vx + m3 vy + m6 vz, m1 vx + m4 vy + m7 vz, m2 vx + m5 vy + m8 vz).
void CLOUD_Rotation(float a, float b, float c, float m[9]);

// Generators over the first count points; each starts from the phase
// phi = fmod(t, 2 pi') * 2 * pi' * speed.
void CLOUD_MakeRing(CLOUD_Cloud* cloud, float t);
void CLOUD_MakeHelix(CLOUD_Cloud* cloud, float t);
void CLOUD_MakeHelixFlat(CLOUD_Cloud* cloud, float t);
void CLOUD_MakeKnot(CLOUD_Cloud* cloud, float t);
// Every point p becomes centre + rotation of (p + offset - centre).
void CLOUD_Transform(CLOUD_Cloud* cloud, float centreX, float centreY, float centreZ,
                     const float m[9], float offsetX, float offsetY, float offsetZ);

// n points (-1: count) with GFX_SpriteAdd32 into a 320 x 240 view, size trunc(25 - z / 2).
void CLOUD_DrawShrink32(const CLOUD_Cloud* cloud, uint32_t* dst, int32_t n);
// The same with size trunc(trunc(z) * 0.8).
void CLOUD_DrawGrow32(const CLOUD_Cloud* cloud, uint32_t* dst, int32_t n);
// count points with GFX_SpriteAdd8 into a 320 x 240 plane, size trunc(z).
void CLOUD_Draw8(const CLOUD_Cloud* cloud, uint8_t* dst);
