// LOGOINI: the logo intro. The group's logo rises out of a rippling liquid surface with three
// orbiting lens flares, a light sweeps across it casting rays, then it turns into a white
// silhouette while the flares fly off. Its first action fills the plasma module's mirror
// tables that SCENA uses afterwards.
#pragma once
#include "parts/part.h"
#include <cstdint>

// The part for the driver's list: its steps and its catalog records.
extern const PARTS_Part LOGOINI_Part;

// Loads "data\tes_logo.gif" at 8 bits (the silhouette mask) and twice at 32 bits (logo A and
// logo B), takes the height and work buffers and loads the flares "data\flares1.tga" ..
// "data\flares3.tga" (32 bits, 64 x 64); false (reported) at the first failure.
bool LOGOINI_Init();
// Registers "LOGOINI_IN", "LOGOINI_LUZ", "LOGOINI_OUT", "LOGOINI_Action1", "LOGOINI_Action2",
// "LOGOINI_SpritesGrow" in this order.
void LOGOINI_Register();
// Releases the three logo pictures, the two buffers and the flares.
void LOGOINI_Free();

void LOGOINI_IN(float t);
void LOGOINI_LUZ(float t);
void LOGOINI_OUT(float t);
// WATER_MakeMirror(20, 220).
void LOGOINI_Action1(float t);
// Nothing.
void LOGOINI_Action2(float t);
// grow = sin(t * 3.141621) * 64.
void LOGOINI_SpritesGrow(float t);

// The three flares into a 320 x 240 buffer for the time u round (bx, by) with size s:
// flares1 at (sin(u pi') * 80 + bx, cos(2 u pi') * 40 + by), flares2 and flares3 at
// (sin e * 80 + bx, cos e * 40 + by) with e = u * 0.33333334 * 2 pi' and u * 0.6666667 * 2 pi'.
void LOGOINI_DrawFlares(uint32_t* dst, float u, float bx, float by, int32_t size);
