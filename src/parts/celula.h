// CELULA: member pictures and glowing cells over a frozen copy of the screen, and RTZI, chip
// pictures with a fading glow over a rotating, zooming texture.
//
// The member, face and matrix pictures and work plane A come from CREEDZ's load step, the RTZI
// texture from the transitions' load step (ADN_Prova1), the walkers' random numbers from the clip
// noise generator (CLIP_Random).
#pragma once
#include "parts/part.h"
#include <cstdint>

// The part for the driver's list: its steps and its catalog records.
extern const PARTS_Part CELULA_Part;

// First load step: the glow sprite, 100 walk steps, the saved background "data\new.gif" (32 bits,
// a whole view; false, reported, when it cannot be had) and the mix buffer.
bool CELULA_Init();
// Second load step: the eight chip pictures (8 bits, whole views); false at the first failure.
bool CELULA_InitChips();
// Release steps: the chip pictures; the saved background and the mix buffer.
void CELULA_FreeChips();
void CELULA_Free();
void CELULA_Register();

// Public functions, in their registration order. The sequences draw nothing before an action
// has chosen their picture (a member picture, or a chip for RTZI).
void CELULA_Play(float t);
void CELULA_PlayMtx(float t);
void CELULA_PlayQuin(float t);
void CELULA_ActionFex(float t);
void CELULA_ActionJorvane(float t);
void CELULA_ActionTobar(float t);
void CELULA_ActionBrec(float t);
void CELULA_ActionMireo(float t);
void CELULA_ActionQuintaris(float t);
void CELULA_ActionTessarin(float t);
void CELULA_RTZI(float t);
void CELULA_RTZI_Action1(float t);
void CELULA_RTZI_Action2(float t);
void CELULA_RTZI_Action3(float t);
void CELULA_RTZI_Action4(float t);
void CELULA_RTZI_Action5(float t);
void CELULA_RTZI_Action6(float t);
void CELULA_RTZI_Action7(float t);

// --- the building blocks, for tests and the bench ---

// The 256 x 256 glow sprite: s[i] = sin(i * 3.1415 / 256) * 130 + 128 (floats);
// T[k][j] = (uint8_t)(-floor(s[k] * s[j]) >> 8); b -> 255 when 0, else (uint8_t)(256 / b);
// four in-place blur passes T[r+1][c] = (uint8_t)trunc((T[r][c-1] + T[r][c+1] + T[r+2][c-1]
// + T[r+2][c+1]) / 3.8), rows r = 0..253, columns 1..254.
void CELULA_BuildGlow();
const uint8_t* CELULA_Glow();
// One walk step of the ten walkers (random numbers from CLIP_Random).
void CELULA_Walk();
// Walker i (1..10): position and velocity.
struct CELULA_Walker {
  int32_t x, y, vx, vy;
};
CELULA_Walker CELULA_GetWalker(int32_t i);
void CELULA_SetWalker(int32_t i, CELULA_Walker w);
// The cells of walkers 9 down to 1 added into a 320 x 240 32-bit buffer: sprite texel (r, c) of
// walker i goes to pixel 5760 + ((y * 320 + x + r * 320 + c) mod 65536), blue += v, red += v / 2,
// green += v / 4, saturating; then the first 256 pixels of row 222 become 0.
void CELULA_DrawCells(uint32_t* buffer);
// The RTZI glow level: trunc(127 t / a) for t <= a, trunc(-127 (1 - t) / b) for t >= b, else 0;
// 0 when a or b is not positive.
int32_t CELULA_RtziLevel(float t, float a, float b);
