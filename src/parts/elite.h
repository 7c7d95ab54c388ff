// ELITE: two full pictures, one of them revealed from the top.
#pragma once
#include "parts/part.h"

// The part for the driver's list: its steps and its catalog records.
extern const PARTS_Part ELITE_Part;

bool ELITE_Init();
void ELITE_Free();
void ELITE_Register();

// Public functions, in their registration order.
void ELITE_Scene1(float t);
void ELITE_Scene2(float t);
void ELITE_Scene3(float t);
