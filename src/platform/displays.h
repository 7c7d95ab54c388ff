// The displays of the machine and their modes, for the setup dialog's lists; and the pixel
// format asked of the OpenGL window before it is created.
#pragma once
#include <cstdint>

struct PLATFORM_DisplayMode {
  int32_t width;
  int32_t height;
  int32_t bytesPerPixel;  // as stored in memory (4 for a 24-bit colour in 32-bit words)
  int32_t bitsPerPixel;   // significant colour bits
};

// Opens the listing: starts the video subsystem for it unless it runs already. False with the
// reason in `why` when there is no video. Every successful begin is paired with an end, which
// stops the subsystem again if the begin started it.
bool PLATFORM_BeginDisplayList(char* why, int whySize);
void PLATFORM_EndDisplayList();
// Within a listing: the displays, a display's name ("" when it has none) and its modes in the
// platform's order (one per refresh rate: a size and depth may come more than once).
int PLATFORM_DisplayCount();
const char* PLATFORM_DisplayName(int display);
int PLATFORM_DisplayModeCount(int display);
bool PLATFORM_GetDisplayMode(int display, int index, PLATFORM_DisplayMode* mode);

// Asks for the OpenGL window's pixel format: bits per colour channel, depth buffer bits and
// double buffering, set in that order (double buffer, depth, red, green, blue). False when one
// of them is refused.
bool PLATFORM_SetGLAttributes(int redBits, int greenBits, int blueBits, int depthBits,
                              bool doubleBuffer);
