// BRUJA: a zoom into a full-screen picture through a soft streak blur, then the picture framed by
// two glowing sprite helices, and glow layers that swell and fade.
#pragma once
#include "parts/part.h"

// The part for the driver's list: its steps and its catalog records.
extern const PARTS_Part BRUJA_Part;

// Always true: a picture that cannot be had is reported by its loader and left out of the
// frames (the view is cleared where it would be copied).
bool BRUJA_Init();
void BRUJA_Free();
void BRUJA_Register();

// Public functions, in their registration order.
void BRUJA_IN(float t);
void BRUJA_PS(float t);
void BRUJA_Action1(float t);
void BRUJA_Layer1(float t);
void BRUJA_Layer2(float t);
