// The global transitions laid over other parts: fades to and from black and white (FADE),
// horizontal glow and shadow smears (HDIST), and ADN, a glowing double helix of sprites that
// grows out of a fading freeze-frame, is joined by rings of sprites and ends over a turning
// sphere-mapped background with light streaks.
//
// Every public function works on the current view's pixels GBL_Bits, after the scene below has
// drawn its frame; sequences get their progress t in [0, 1), ADN_Action1 is an action.
#pragma once
#include "parts/part.h"
#include <cstdint>

// The part for the driver's list: its steps and its catalog records.
extern const PARTS_Part ADN_Part;

struct TImage;

// Clouds, sprites "DATA\PARTRA.GIF" (helix, 300 points) and "DATA\PARTR.GIF" (rings, 20 points),
// the texture "data\prova1.tga" (32 bits, 256 x 256) and the frame store. False as soon as a
// sprite or the texture cannot be had.
bool ADN_Init();
// Releases the clouds' sprites, the frame store and the texture; the pointers become null.
void ADN_Free();
// Registers the sixteen public functions below, in the order they are declared.
void ADN_Register();

// The background texture "data\prova1.tga", loaded once here and shared with CELULA's RTZI; a
// 256 x 256 picture of 32-bit pixels, or nullptr before ADN_Init or after ADN_Free.
TImage* ADN_Prova1();

// Darken with level x: x clamped to [0, 1], a = trunc(x * 255); every colour byte v of `count`
// pixels becomes (a * v) >> 8; the fourth byte is kept.
void FADE_Darken(uint32_t* pixels, int32_t count, float x);
// Whiten with level x: a as above; every colour byte v becomes v + ((a * (255 - v)) >> 8) and the
// fourth byte becomes 255 (so with a = 255 a byte of 0 becomes 254).
void FADE_Whiten(uint32_t* pixels, int32_t count, float x);

// Public functions, in their registration order.
// GFX_Glow32 over rows 20 .. 220 with c = trunc(sin(t * 3.141621) * 80).
void HDIST_Action(float t);
// GFX_Glow32 over rows 20 .. 220 with c = trunc(t * 80).
void HDISTOUT_Action(float t);
// GFX_Glow32 over rows 20 .. 220 with c = trunc(t * -80): a dark smear.
void HDISTIOUT_Action(float t);
// Picture-area fades (rows 20 .. 219: GBL_Size - 12,800 pixels from pixel 6,400).
void FADE_ABlanco(float t);       // whiten, level 1 - t
void FADE_ANegro(float t);        // darken, level 1 - t
void FADE_AInverso(float t);      // whiten, level 1 - t
void FADE_DesdeBlanco(float t);   // whiten, level t
void FADE_DesdeNegro(float t);    // darken, level t
void FADE_DesdeInverso(float t);  // whiten, level t
// The stored frame scaled by f / 256, f = max(0, trunc(255 - 300 t)), under the helix growing
// to trunc(60 t) points. Before any ADN_Action1 the store is black.
void ADN_IN(float t);
// Black, the whole helix, the eight rings.
void ADN_2(float t);
// The sphere map turned by (t + 2, pi/4, pi/4) with outward streaks, the helix and the rings.
void ADN_2F(float t);
// The sphere map turned by (u, u + pi/2, u + pi/2), u = t + 3, with streaks and the helix.
void ADN_OUT(float t);
// The freeze-frame: copies GBL_Bits into the store, fills the pull table with
// WARP_MakePull(160, 120, 2) and takes the start tick of the ADN clocks.
void ADN_Action1(float t);
// Whiten of the whole view (GBL_Size pixels).
void FADE_ABlancoAll(float t);    // level 1 - t
void FADE_DesdeBlancoAll(float t);  // level t
