// TXT2: two-line captions that shake over flickering film noise, white shadowed lines of text
// laid over the lower picture area, and the caption "todo:" drawn at load.
#pragma once
#include "parts/part.h"

// The part for the driver's list: its steps and its catalog records.
extern const PARTS_Part TXT2_Part;

// Takes the text and noise planes and the black background, loads "DATA\prism.gif",
// "DATA\prism2.gif", "DATA\prism3.gif" at 8 bits (a picture that fails leaves its PRISM
// function drawing nothing) and draws "todo:" into the text plane. False (reported) only when
// a buffer cannot be had.
bool TXT2_Init();
// Registers "TXT2_Caption1" .. "TXT2_Caption4", "TXT2_PRISM1", "TXT2_PRISM2", "TXT2_PRISM3",
// "TXT2_TODO" in this order.
void TXT2_Register();
// Releases the three buffers and the pictures.
void TXT2_Free();

// Caption k: both lines drawn steady and again with a jitter of a pixel or two, then the noise
// and text composition.
void TXT2_Caption1(float t);
void TXT2_Caption2(float t);
void TXT2_Caption3(float t);
void TXT2_Caption4(float t);
// The line of text in rows 120 .. 199 of the picture, white with a shadow one pixel down and to
// the right; rows 0 .. 119 of the view are left as they are.
void TXT2_PRISM1(float t);
void TXT2_PRISM2(float t);
void TXT2_PRISM3(float t);
// The noise and text composition alone: the text plane still holds "todo:" unless a caption
// function has run since.
void TXT2_TODO(float t);

// The two lines of caption k (1 .. 4); nullptr for other k.
const char* TXT2_CaptionLine(int k, int line);
