// The browser's side of the program (built with emscripten only): the show runs on the page's
// one thread, a frame per animation frame of the browser.
#pragma once
#include "platform/window.h"

// Calls frame() once per animation frame, with the window's events handled before it (key-ups
// go to onKeyUp as in PLATFORM_RunEventLoop), until frame() returns false; then done() runs
// and the page is told the show ended. Returns at once: the browser drives the frames.
void PLATFORM_RunFrames(bool (*frame)(), void (*done)(), PLATFORM_KeyHandler onKeyUp);

// The name of the renderer behind the page's WebGL, as the browser gives it (at most size - 1
// bytes, "unknown" when it keeps it to itself, "none" without WebGL); true when it names a
// renderer that draws on the CPU (SwiftShader, llvmpipe, softpipe, a "software" one).
bool PLATFORM_WebGLRenderer(char* name, int size);

// The page's canvas filled by the program (the surface path there): the words to fill for the
// next frame (0x00RRGGBB, the canvas's size, rows the width apart), nullptr with the reason
// when the page has no canvas to fill; then the filled words shown in the canvas (false when
// it takes no 2D context), and the buffers let go.
uint32_t* PLATFORM_WebCanvasPixels(int32_t* width, int32_t* height, char* why, int whySize);
bool PLATFORM_WebCanvasShow();
void PLATFORM_WebCanvasRelease();
