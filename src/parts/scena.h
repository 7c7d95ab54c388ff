// SCENA: the first real scene. A liquid plasma of drifting blobs refracts a picture, a logo
// scrolls through a blue-lit noise glow with short captions, the picture scrolls upwards under
// rippling rings, and the scene dissolves in a zooming feedback.
#pragma once
#include "parts/part.h"
#include <cstdint>

// The part for the driver's list: its steps and its catalog records.
extern const PARTS_Part SCENA_Part;

// Takes the picture, temporary and height buffers, loads "data\logscrll.gif" (8 bits) and
// "data\spray2.tga" (32 bits), blits the spray picture from its row 180 to view row 20 into the
// picture buffer, letterboxes it and lets the blobs drift for 400 steps. False (reported) at
// the first failure.
bool SCENA_Init();
// Registers "SCENA_PLASMAIN", "SCENA_PLASMAINSTOP", "SCENA_SCROLLLEFT", "SCENA_SCROLLUP",
// "SCENA_SCROLLOUT", "SCENA_ActionInit" in this order.
void SCENA_Register();
// Releases every buffer and picture SCENA_Init took; the public functions then draw nothing.
void SCENA_Free();

void SCENA_PLASMAIN(float t);
void SCENA_PLASMAINSTOP(float t);
void SCENA_SCROLLLEFT(float t);
void SCENA_SCROLLUP(float t);
void SCENA_SCROLLOUT(float t);
void SCENA_ActionInit(float t);

// Draws into an 8-bit plane, at row 185 with advance 16, every caption whose window holds the
// scroll counter (counter > 2 * start and counter < 2 * end, both exclusive). Nothing without
// the shared font.
void SCENA_DrawCaptions(uint8_t* plane, int32_t counter);
// The text of caption i (0 up) and the column it starts at; nullptr past the last one.
const char* SCENA_Caption(int32_t i, int32_t* x);
