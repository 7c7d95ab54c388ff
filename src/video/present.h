// Presenting the frame: the current 320 x 240 view uploaded as one texture and drawn as one
// quad that fills the window or a centred 4:3 area of it; and the window's public functions.
#pragma once
#include <cstdint>

bool VIDEO_GLInit();
void VIDEO_Present();
void VIDEO_GLRelease();
// The show clock (milliseconds) the frames span and the grab time are measured on; the shell
// hands down GUIO_Clock. Until then the clock reads 0.
void VIDEO_SetClock(const int32_t* clock);
// The timeline's end (milliseconds), handed down once the script is read: a headless render
// counts its frames against it.
void VIDEO_SetShowEnd(int32_t endMs);

void VIDEO_SaveWindow(float t);
void VIDEO_RestoreWindow(float t);
void VIDEO_Boom(float t);

// Headless runs have no window, yet the window's public functions act as they would on one:
// a window of the picture's size (w x h: the export's or the frames' size), at rest at (0, 0).
// Every picture is what that window shows, seen through its place at rest: swollen by
// VIDEO_Boom it reaches past the picture, shrunk it leaves black around. Set before the run.
void VIDEO_SetHeadlessWindow(int32_t w, int32_t h);
// Where the view lands this frame in a picture of the headless window's size (x, y, width,
// height; it may reach past the picture, and lies wholly outside it, so the picture is black,
// when the window shrank to nothing). False while the window stands at rest: the picture's own
// 4:3 viewport applies.
bool VIDEO_HeadlessArea(int32_t area[4]);

// The viewport for a client area of w x h: stretched, or 4:3 with bars when keepRatio.
void VIDEO_Viewport(int32_t w, int32_t h, bool keepRatio, int32_t* vx, int32_t* vy, int32_t* vw,
                    int32_t* vh);
// The window rectangle VIDEO_Boom gives for progress t around the saved rectangle
// (x, y, width, height as passed to the move).
void VIDEO_BoomRect(float t, const int32_t saved[4], int32_t out[4]);
// Frames presented so far (tests and tools).
uint32_t VIDEO_FramesPresented();
