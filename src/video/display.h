// Display setup: the viewer's start-up choices and the device and mode lists behind them.
#pragma once
#include <cstdint>

struct SetupChoicesRecord {
  int32_t Width;
  int32_t Height;
  uint8_t Bpp;
  uint8_t Windowed;
  uint8_t OriginalRatio;
  uint8_t Bilinear;
  uint8_t MMX;
  int32_t SoundFlags;
  int32_t SoundQuality;
  int32_t Priority;
};
// Defaults when the dialog is not shown: 320 x 240 x 32, full screen, ratio and filter on,
// MMX on, sound flags 4, 44100 Hz, priority 4.
extern SetupChoicesRecord SetupChoices;

// The client size of the main window: the chosen size at start, then every non-zero resize.
extern int32_t VIDEO_ClientWidth;
extern int32_t VIDEO_ClientHeight;

// Enumerates displays, shows the setup dialog (flags bit 1), fills SetupChoices. False: the
// program must not start.
bool VIDEO_SetupDisplay(int32_t width, int32_t height, int32_t bpp, int32_t flags);
bool VIDEO_RunSetupLibrary(int32_t* width, int32_t* height, int32_t* bpp, int32_t* flags,
                           int32_t* driver);
// Sets the OpenGL attributes of the window to be created (double buffer, 24-bit depth,
// colour bits from SetupChoices.Bpp).
void VIDEO_SetPixelFormat();
