// Presenting without OpenGL: the window's own surface (on X11 a shared-memory image the X server
// copies), filled by the program. Chosen where the OpenGL driver would draw on the CPU anyway:
// a software rasteriser spends far more on scaling one texture than the program's own scaler,
// and loading it (LLVM, its shader cache) delays the first picture.
#pragma once
#include <cstdint>

enum PLATFORM_PresentPath { PLATFORM_PRESENT_GL, PLATFORM_PRESENT_SURFACE };

// Chooses the path before any window is made (so before the OpenGL driver loads). `asked` is the
// viewer's choice (PRISMAR_PRESENT: "gl", "surface", "auto"; nullptr or "" is "auto"). Auto
// takes the surface when the driver is sure to be a software one: LIBGL_ALWAYS_SOFTWARE set (not
// 0), GALLIUM_DRIVER naming llvmpipe, softpipe or swrast, or no GPU device the process can open
// (no /dev/dri/renderD* and no /dev/nvidiactl); else OpenGL. False (with the reason) on a value
// it does not know. `reason` says what decided.
bool PLATFORM_ChoosePresentPath(const char* asked, PLATFORM_PresentPath* path, char* reason, int reasonSize);
// Sets the path the window will be made for (before PLATFORM_CreateWindow).
void PLATFORM_SetPresentPath(PLATFORM_PresentPath path);
bool PLATFORM_PresentsOnSurface();

// On the demo thread, between frames. The pixels to fill for the next present (0x00RRGGBB, top
// byte 0), the window's size in pixels and the pitch in pixels; nullptr when the window has no
// surface now (it is being resized, or is gone). Valid until PLATFORM_SurfaceShow.
uint32_t* PLATFORM_SurfacePixels(int32_t* width, int32_t* height, int32_t* pitch, char* why, int whySize);
// Whether the pixels PLATFORM_SurfacePixels gave still hold what the last PLATFORM_SurfaceShow
// showed: the same surface, not remade since (a resize, say, remakes it, blank).
bool PLATFORM_SurfaceKept();
// A rectangle of the window's surface, in pixels.
struct PLATFORM_Rect {
  int32_t x, y, w, h;
};
// Shows the filled pixels in the window: all of them (count < 0), or only the count rectangles
// given, where the rest of the pixels hold what the window shows already (none: nothing is sent).
// A window uncovered since the last show (PLATFORM_SurfaceExposed) gets all of them. False when
// the window could not take them (a resize came in between: the next frame gets the new size).
bool PLATFORM_SurfaceShow(const PLATFORM_Rect* rects = nullptr, int32_t count = -1);
// From the event loop: the window was shown, uncovered or restored, and what it showed may be
// gone from the screen; the next show sends the whole surface.
void PLATFORM_SurfaceExposed();
void PLATFORM_SurfaceRelease();
