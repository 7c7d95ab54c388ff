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
