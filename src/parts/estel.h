// ESTEL: a twisting knot of sprites in grey or in colour, flickering noise light, and the
// group's closing logo.
#pragma once
#include "parts/part.h"

// The part for the driver's list: its steps and its catalog records.
extern const PARTS_Part ESTEL_Part;

// False (reported) at the first sprite, buffer or logo layer that cannot be had.
bool ESTEL_Init();
void ESTEL_Free();
void ESTEL_Register();

// Public functions, in their registration order.
void ESTEL_Scene(float t);
void ESTEL_Scene1(float t);
void ESTEL_Scene2(float t);
void ESTEL_SceneRGB(float t);
void ESTEL_Scene1RGB(float t);
void ESTEL_Logo(float t);
