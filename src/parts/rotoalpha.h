// ROTOALPHA: two rotating, zooming, shearing texture planes mixed through a fixed alpha picture,
// with flare sprites on Lissajous paths and columns of sun sprites.
#pragma once
#include "parts/part.h"
#include <cstdint>

// The part for the driver's list: its steps and its catalog records.
extern const PARTS_Part ROTOALPHA_Part;

// A packed-coordinate rotozoomer: a 256 x 256 picture of 32-bit texels drawn into width x height
// pixels (rows width pixels apart).
struct TRotoZoomer {
  int32_t Width;
  int32_t Height;
  const uint32_t* Source;
  uint32_t* Destination;
};

// Mixes two 32-bit pictures through an 8-bit alpha map, one byte per pixel.
struct TAlphaBlender {
  int32_t Count;
  const uint32_t* SourceA;
  const uint32_t* SourceB;
  uint32_t* Output;
  const uint8_t* Alpha;
};

// Texture coordinates are two 8.8 values packed in one word, U in the high half and V in the
// low half; every step is one 32-bit addition, so a carry out of V runs into U.
//   e = (int16_t)trunc(sin(angle1 deg) * a), f = (int16_t)trunc(cos(angle2 deg) * b)
//   pixel step (U += f, V += e), row step (U -= e, V += f),
//   row 0 start U = (height / -2) * f, V = (width / -2) * e (16-bit results);
// after every row the pixel step grows by 0x00010001. Each row is drawn from its right end:
// for i = width .. 1 the coordinate first takes a step, then pixel i - 1 gets texel
// [V >> 8 & 255][U >> 24]. Degrees are turned into radians with 3.141621 / 180.
void ROTO_Setup(TRotoZoomer* roto, float a, float b, float angle1, float angle2);

// Blue, green and red per pixel, alpha byte m; chosen by SYSWIN_UseMMX:
//   Mmx:   B + (max(0, A - B) * m >> 8), saturating at 255 (so where A is darker, B stays)
//   Plain: B + (A - B) * m / 256, the division rounding toward zero
// The fourth byte is B's in both forms.
void ALPHA_Blend(TAlphaBlender* blender);
void ALPHA_BlendMmx(TAlphaBlender* blender);
void ALPHA_BlendPlain(TAlphaBlender* blender);

bool ROTOALPHA_Init();
void ROTOALPHA_Free();
void ROTOALPHA_Register();

// Public functions, in their registration order.
void ROTOALPHA_Scene1(float t);
void ROTOALPHA_Flares1(float t);
void ROTOALPHA_Flares2(float t);
void ROTOALPHA_Flares3(float t);
void ROTOALPHA_Layer1(float t);
void ROTOALPHA_Layer2(float t);
void ROTOALPHA_Sols(float t);
void ROTOALPHA_SolsGrow(float t);
