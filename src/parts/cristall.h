// Cristall: the view distorted like frosted glass while a video clip plays.
#pragma once
#include "parts/part.h"

// The part for the driver's list: its steps and its catalog records.
extern const PARTS_Part CRISTALL_Part;

// Loads the displacement picture "data\roto1.gif" (8 bits, a whole view); false (reported)
// when it cannot be had.
bool CRISTALL_Init();
void CRISTALL_Free();
void CRISTALL_Register();

// Only in frames where a clip sequence drew a new frame (VIDEOS_NewFrame): for k = 0 .. 63,679
// in increasing order, view pixel k becomes view pixel k + 6 * d[k], d the displacement byte.
// Each pixel reads one at least as far on, so one in-place pass uses the frame's own values.
// A reach past the view's last pixel leaves the pixel as it was.
void Cristall_Scene1(float t);
