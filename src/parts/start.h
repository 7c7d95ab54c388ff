// START: clears the screen at the beginning of the show.
#pragma once
#include "parts/part.h"

// The part for the driver's list: its steps and its catalog records.
extern const PARTS_Part START_Part;

// Always true: START loads nothing.
bool START_Init();
// Registers "START_Scene1".
void START_Register();
void START_Free();

// "START_Scene1": GBL_Size pixels of GBL_Bits become 0.
void START_Scene1(float t);
