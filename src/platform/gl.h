// The OpenGL side of presenting: one 320 x 240 BGRA texture drawn as one quad. gl.cpp draws it
// with OpenGL 1.1, gl_web.cpp with WebGL for the browser build: a function added here needs both.
#pragma once
#include <cstdint>

// Identity matrices, 2D texturing, one texture with linear or nearest filtering (nearest whenever
// it is drawn at its own 320 x 240, where both show the same picture), black clear.
void PLATFORM_GLSetup(bool bilinear);
// Clears, uploads the frame (320 x 240, pitch 320) and draws it into the viewport. No swap.
void PLATFORM_GLDrawFrame(const uint32_t* frame, int32_t vx, int32_t vy, int32_t vw, int32_t vh);
// The renderer's name as the driver gives it ("" when it does not say).
const char* PLATFORM_GLRenderer();
// Reads the back buffer (width x height, bottom row first, RGB bytes).
bool PLATFORM_GLReadBack(uint8_t* rgb, int32_t width, int32_t height);
void PLATFORM_GLRelease();
