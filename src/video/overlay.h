// Text lines drawn by the presenter over the frame it uploads, never into the view itself.
#pragma once
#include <cstdint>

void OVERLAY_Add(int32_t x, int32_t y, const char* text);
// The same in a colour of its own (0x00RRGGBB; OVERLAY_Add draws white).
void OVERLAY_AddColour(int32_t x, int32_t y, const char* text, uint32_t colour);
// Formats one line (at most 255 characters) shown over the next presented frame at view
// position (x, y); nothing while the window is minimized.
void OVERLAY_PrintAt(int32_t x, int32_t y, const char* format, ...) __attribute__((format(printf, 3, 4)));
bool OVERLAY_Empty();
void OVERLAY_Clear();
// Draws the pending lines into a copy of the frame (width x height, pitch in pixels) and
// forgets them.
void OVERLAY_DrawAndClear(uint32_t* frame, int32_t width, int32_t height, int32_t pitch);
// Draws one line with the overlay's 5 x 7 font in a colour (0x00RRGGBB), 6 pixels a
// character, clipped to the frame (tools draw their labels with it).
void OVERLAY_DrawGlyphs(uint32_t* frame, int32_t width, int32_t height, int32_t pitch, int32_t x,
                        int32_t y, const char* text, uint32_t colour);
// Draws one line with the overlay's 5 x 7 font on a dark box (tests and tools).
void OVERLAY_DrawText(uint32_t* frame, int32_t width, int32_t height, int32_t pitch, int32_t x,
                      int32_t y, const char* text);
void OVERLAY_DrawTextColour(uint32_t* frame, int32_t width, int32_t height, int32_t pitch,
                            int32_t x, int32_t y, const char* text, uint32_t colour);
