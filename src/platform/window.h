// The main window, owned by the main thread. The demo thread asks for window changes (title,
// icon, position and size) through requests that the main thread applies between events; it
// reads the window's state from values the main thread keeps up to date.
#pragma once
#include <cstdint>

struct SDL_Window;
// The SDL window, or nullptr before it exists (and in headless runs).
SDL_Window* PLATFORM_SdlWindow();

// Starts SDL's video and events. False (with the reason in `why`) when there is no display.
bool PLATFORM_InitVideo(char* why, int whySize);
void PLATFORM_QuitVideo();

// Whether display 0 offers a full-screen mode of this size at 32 bits per pixel, and whether it
// is the desktop's own mode.
bool PLATFORM_HasDisplayMode(int32_t width, int32_t height, bool* isDesktop);

// The client size a window made with PLATFORM_CreateWindow(width, height, fullscreen) will
// have: the size asked for, or the desktop's when full screen keeps the desktop's mode (the
// display has no mode of that size).
void PLATFORM_PlannedClientSize(int32_t width, int32_t height, bool fullscreen, int32_t* outWidth,
                                int32_t* outHeight);

// Mesa's software rasteriser (llvmpipe) starts its raster threads when the OpenGL driver loads,
// with the first OpenGL window, and keeps that many for the life of the process; it takes the
// count from LP_NUM_THREADS (0: it rasterises on the thread that presents), other drivers
// ignore it. Asks for `threads` by setting LP_NUM_THREADS, but only when the environment does
// not name a count already (the viewer's choice stands) and no OpenGL window has been made yet.
// Returns whether it was set.
bool PLATFORM_AskRasterThreads(int32_t threads);

// Creates the window with an OpenGL surface: windowed with a frame at (0, 0) with a client area
// of width x height, or full screen at that mode. False with a message in `why` on failure.
bool PLATFORM_CreateWindow(const char* title, const char* windowClass, int32_t width,
                           int32_t height, bool fullscreen, char* why, int whySize);
void PLATFORM_DestroyWindow();

// Virtual-key codes of the keys the show acts on.
enum { PLATFORM_KEY_ESCAPE = 0x1B, PLATFORM_KEY_F9 = 0x78, PLATFORM_KEY_F10 = 0x79, PLATFORM_KEY_F11 = 0x7A, PLATFORM_KEY_F12 = 0x7B };
typedef void (*PLATFORM_KeyHandler)(int virtualKey);
// Further keys reported on press, auto-repeats included (live mode's transport keys); set
// before the event loop runs. nullptr: presses are not reported.
enum {
  PLATFORM_KEY_SPACE = 0x20, PLATFORM_KEY_PRIOR = 0x21, PLATFORM_KEY_NEXT = 0x22,
  PLATFORM_KEY_HOME = 0x24, PLATFORM_KEY_LEFT = 0x25, PLATFORM_KEY_RIGHT = 0x27, PLATFORM_KEY_L = 0x4C
};
typedef void (*PLATFORM_KeyDownHandler)(int virtualKey, bool shift, bool repeat);
void PLATFORM_SetKeyDownHandler(PLATFORM_KeyDownHandler handler);
typedef void (*PLATFORM_CloseHandler)();
// Runs on the main thread until `quit` returns true. Waits on events (no spinning), at most
// 50 ms at a time, so requests from the demo thread and its end are seen within that. Keys are
// reported on release only.
void PLATFORM_RunEventLoop(bool (*quit)(), PLATFORM_KeyHandler onKeyUp, PLATFORM_CloseHandler onClose);

bool PLATFORM_IsMinimized();
// The client area's drawable size in pixels (the last non-zero size seen).
void PLATFORM_GetClientSize(int32_t* width, int32_t* height);

// Requests from the demo thread.
void PLATFORM_RequestTitle(const char* title);
void PLATFORM_RequestIcon(const uint32_t* pixels32x32);  // 0x00RRGGBB, opaque
// The window's rectangle in screen coordinates including its frame.
bool PLATFORM_GetWindowRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);
void PLATFORM_RequestWindowRect(int32_t x, int32_t y, int32_t width, int32_t height);
// The last title applied (tests).
void PLATFORM_GetTitle(char* out, int size);

// OpenGL on the demo thread.
bool PLATFORM_GLCreateContext(char* why, int whySize);
// Whether the swap was asked to wait for the display's refresh and the driver accepted it
// (it may still not wait: the pacer watches).
bool PLATFORM_GLSwapWaits();
// The refresh rate of the window's display in Hz, 0 when it is not known.
double PLATFORM_DisplayRefreshRate();
void PLATFORM_GLSwap();
void PLATFORM_GLDestroyContext();
void PLATFORM_ShowCursor(bool show);
