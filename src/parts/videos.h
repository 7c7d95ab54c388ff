// VIDEOS: the five ".zmc" clips, decoded at load into expanded frame buffers and drawn into
// rows 20..219 of the view as grey or palette pixels with animated noise.
#pragma once
#include "parts/part.h"
#include <cstdint>

#include "clip/clip.h"

// The part for the driver's list: its steps and its catalog records.
extern const PARTS_Part VIDEOS_Part;

// Set when a clip sequence laid its picture into the view in this iteration: a new clip frame,
// or between two clip frames the last one again as it was drawn (read by Cristall, which
// works on the clip's picture as drawn).
extern uint8_t VIDEOS_NewFrame;

// The part's three steps for the driver. The load step reports a clip that cannot be read
// and leaves it empty (it then draws nothing); it returns true, as the show goes on without it.
bool VIDEOS_Init();
void VIDEOS_Free();
void VIDEOS_Register();

// Advance, then draw the image with noise into view pixels 6400 .. 70399 of a 320-wide view.
void CLIP_DrawGrey(TVideoClip* clip, uint32_t* pixels);
void CLIP_DrawPalette(TVideoClip* clip, uint32_t* pixels);

// The clip noise generator (also the walkers' random numbers of CELULA): P = A * (A + B) as
// a 64-bit product, B = low 32 bits, A = (high ^ low) + 0xE46C; returns A.
uint32_t CLIP_Random();
// Restarts the noise generator at its initial state (0x1234, 0x9876), and forgets the shared
// palette table, as at program start. For tests and tools.
void CLIP_ResetState();

// The five clips (PELEA, PALO1, PALO2, ROTO1, ROTO2), for tests and tools.
TVideoClip* VIDEOS_Clip(int32_t index);
