// Display setup: the viewer's start-up choices and the device and mode lists behind them.
#pragma once
#include <cstdint>

#include "files/file.h"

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

// Setup flags: bit 0 windowed, bit 1 enumerate the displays and show the setup dialog.
enum { VIDEO_SETUP_WINDOWED = 1, VIDEO_SETUP_DIALOG = 2 };

// With VIDEO_SETUP_DIALOG: lists the displays and their modes, shows the setup dialog of
// libostrel.so and takes the viewer's choices. Then fills SetupChoices' size, depth and
// Windowed from what was chosen (or from the arguments when no dialog ran). False: the program
// must not start (no display, the library or one of its functions missing, EXIT).
bool VIDEO_SetupDisplay(int32_t width, int32_t height, int32_t bpp, int32_t flags);
// Loads the library, feeds it the displays and their 32-bit modes, shows the dialog and reads
// the choices back: width, height, bpp and flags (1 = windowed) are in-out, driver is out.
bool VIDEO_RunSetupLibrary(int32_t* width, int32_t* height, int32_t* bpp, int32_t* flags,
                           int32_t* driver);
// Sets the OpenGL attributes of the window to be created (double buffer, no depth buffer,
// colour bits from SetupChoices.Bpp). When they are refused: "Failed to set up pixel format,
// aborting" and the process ends.
void VIDEO_SetPixelFormat();

// Raster threads for a software GL driver drawing the frame into a client area of w x h (the
// quad covers VIDEO_Viewport's area of it): none, the presenting thread rasterises, up to four
// views' worth of pixels (640 x 480); beyond that one thread per four views' worth, at most
// `cores` (none with fewer than 2). The presenting thread waits for the raster either way, so
// a single raster thread never helps, and threads woken for every frame cost more than they
// save on a small window.
int32_t VIDEO_RasterThreads(int32_t w, int32_t h, bool keepRatio, int32_t cores);
// Asks the platform for VIDEO_RasterThreads of the window about to be made (SetupChoices' size,
// or the desktop's when full screen keeps it), before the GL driver is loaded.
void VIDEO_AskRasterThreads();

// --- the device and mode tables, and seams for tests ---
enum { VIDEO_MAX_DEVICES = 16, VIDEO_MAX_MODES = 32, VIDEO_NAME_SIZE = 128 };
struct VIDEO_Mode {
  int32_t Width;
  int32_t Height;
  uint8_t Bpp;
};
struct VIDEO_Device {
  uint8_t Guid[16];  // no such thing on this platform: all 0
  char DriverName[VIDEO_NAME_SIZE];
  char Description[VIDEO_NAME_SIZE];
  int32_t ModeCount;
  VIDEO_Mode Modes[VIDEO_MAX_MODES];
};
int VIDEO_DeviceCount();
const VIDEO_Device* VIDEO_GetDevice(int index);

// The enumeration fills the tables through these two, which keep the limits: devices beyond
// 16 and modes beyond 32 per device are not stored (false). A mode goes to the last device.
bool VIDEO_AddDevice(const char* driverName, const char* description);
bool VIDEO_AddMode(int32_t width, int32_t height, int32_t bpp);
// Replaces the platform's display listing (nullptr restores it). The enumerator is called with
// empty tables and fills them with VIDEO_AddDevice / VIDEO_AddMode.
typedef void (*VIDEO_Enumerator)();
void VIDEO_SetEnumerator(VIDEO_Enumerator enumerator);
// Replaces DLL_Open / DLL_GetFunction / DLL_Close for the setup library (nullptr restores).
struct VIDEO_LibraryLoader {
  DllHandle (*Open)(const char* name);
  bool (*GetFunction)(DllHandle handle, void** function, const char* name);
  bool (*Close)(DllHandle handle);
};
void VIDEO_SetLibraryLoader(const VIDEO_LibraryLoader* loader);
