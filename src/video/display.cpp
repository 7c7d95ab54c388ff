/*
 * Settles how the window starts: displays and their modes are gathered into a fixed table, a
 * dialog in an external library picks from it, and the answers land in SetupChoices.
 * VIDEO_SetupDisplay drives this when the dialog flag is set; otherwise its arguments go straight
 * into SetupChoices. The table, the enumerator and the loader live in one global without a lock.
 * VIDEO_SetPixelFormat and VIDEO_AskRasterThreads read SetupChoices, so they belong after the
 * setup and before the GL context is made.
 */
#include "video/display.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "base/cpus.h"
#include "base/memory.h"
#include "base/syswin.h"
#include "platform/displays.h"
#include "setup/ostrel.h"
#include "base/options.h"
#include "platform/window.h"
#include "video/present.h"

SetupChoicesRecord SetupChoices = {320, 240, 32, 0, 1, 1, 1, 4, 44100, 4};
int32_t VIDEO_ClientWidth = 320;
int32_t VIDEO_ClientHeight = 240;

namespace {

// Entries from deviceCount on may hold an earlier enumeration: a new one resets only the count,
// and VIDEO_AddDevice zeroes each entry as it takes it.
struct DisplayState {
  VIDEO_Device devices[VIDEO_MAX_DEVICES];
  int deviceCount = 0;
  bool deviceDropped = false;  // the last device offered was beyond the table: drop its modes
  VIDEO_Enumerator enumerator = nullptr;
  VIDEO_LibraryLoader loader = {DLL_Open, DLL_GetFunction, DLL_Close};
};
DisplayState g_display;

// The setup library's functions, looked up in this order.
const char* const kSetupExports[12] = {
    "SETUP_Init",         "SETUP_AddDriver",     "SETUP_GetDriver",       "SETUP_AddResolution",
    "SETUP_GetResolution", "SETUP_GetFullScreen", "SETUP_GetLooped",      "SETUP_GetSound",
    "SETUP_GetSoundQuality", "SETUP_GetSoundFlags", "SETUP_GetMMX",       "SETUP_GetPriority",
};

// The platform lists one mode per refresh rate; the dialog offers each size and depth once, as the
// mode list it was made for did.
bool ModeStored(const VIDEO_Device& d, int32_t w, int32_t h, uint8_t bpp) {
  for (int i = 0; i < d.ModeCount; i++)
    if (d.Modes[i].Width == w && d.Modes[i].Height == h && d.Modes[i].Bpp == bpp) return true;
  return false;
}

// Every display is a device (its name is also the description), with its modes in the
// platform's order. A mode that stores 4 bytes per pixel is a 32-bit mode.
void EnumerateDisplays() {
  char why[256];
  if (!PLATFORM_BeginDisplayList(why, sizeof why)) {
    SYSWIN_Trace("No video for the display list: %s", why);
    return;
  }
  int displays = PLATFORM_DisplayCount();
  for (int i = 0; i < displays; i++) {
    const char* name = PLATFORM_DisplayName(i);
    // VIDEO_AddDevice copies the text, so a buffer that lasts one pass of the loop is enough.
    char fallback[32];
    if (!*name) {
      snprintf(fallback, sizeof fallback, "Display %d", i);
      name = fallback;
    }
    // A refusal means the table is full, so the displays after this one could not be stored
    // either.
    if (!VIDEO_AddDevice(name, name)) break;
    // VIDEO_AddMode appends to the last device, which is this one; through the reference the loop
    // sees ModeCount grow and stops at the limit.
    const VIDEO_Device& device = g_display.devices[g_display.deviceCount - 1];
    int modes = PLATFORM_DisplayModeCount(i);
    for (int j = 0; j < modes && device.ModeCount < VIDEO_MAX_MODES; j++) {
      PLATFORM_DisplayMode mode;
      if (!PLATFORM_GetDisplayMode(i, j, &mode)) continue;
      // A mode with 24 colour bits in 4 bytes becomes 32 and so passes the dialog's 32-bit filter;
      // 16 bits in 2 bytes stays 16.
      int bpp = mode.bytesPerPixel == 4 ? 32 : mode.bitsPerPixel;
      // Repeats must not use up the 32 places: 1920 x 1080 x 32 at 60 Hz and again at 144 Hz is
      // stored once.
      if (ModeStored(device, mode.width, mode.height, (uint8_t)bpp)) continue;
      VIDEO_AddMode(mode.width, mode.height, bpp);
    }
  }
  PLATFORM_EndDisplayList();
}

}  // namespace

int VIDEO_DeviceCount() { return g_display.deviceCount; }

// The pointer leads into the live table, so the next enumeration overwrites what it shows.
const VIDEO_Device* VIDEO_GetDevice(int index) {
  return index >= 0 && index < g_display.deviceCount ? &g_display.devices[index] : nullptr;
}

bool VIDEO_AddDevice(const char* driverName, const char* description) {
  // The refusal is remembered because an enumerator may still offer the refused device's modes,
  // which would otherwise be appended to the last stored device.
  g_display.deviceDropped = g_display.deviceCount >= VIDEO_MAX_DEVICES;
  if (g_display.deviceDropped) return false;
  int index = g_display.deviceCount++;
  VIDEO_Device& d = g_display.devices[index];
  // Clears the ModeCount and modes that an earlier enumeration may have left in this entry.
  memset(&d, 0, sizeof d);
  snprintf(d.DriverName, sizeof d.DriverName, "%s", driverName ? driverName : "");
  snprintf(d.Description, sizeof d.Description, "%s", description ? description : "");
  SYSWIN_Trace("Device[%2i] %s", index, d.DriverName);
  return true;
}

bool VIDEO_AddMode(int32_t width, int32_t height, int32_t bpp) {
  if (g_display.deviceCount == 0 || g_display.deviceDropped) return false;
  VIDEO_Device& d = g_display.devices[g_display.deviceCount - 1];
  // A full device refuses the mode but keeps the 32 it has, so the first ones offered win.
  if (d.ModeCount >= VIDEO_MAX_MODES) return false;
  d.Modes[d.ModeCount++] = {width, height, (uint8_t)bpp};
  return true;
}

void VIDEO_SetEnumerator(VIDEO_Enumerator enumerator) { g_display.enumerator = enumerator; }

// The struct is copied, so the caller's need not outlive the call; the functions it points to
// must.
void VIDEO_SetLibraryLoader(const VIDEO_LibraryLoader* loader) {
  g_display.loader = loader ? *loader : VIDEO_LibraryLoader{DLL_Open, DLL_GetFunction, DLL_Close};
}

bool VIDEO_SetupDisplay(int32_t width, int32_t height, int32_t bpp, int32_t flags) {
  if (flags & VIDEO_SETUP_DIALOG) {
    // The dialog may be run more than once, and the enumerator relies on starting with an empty
    // table.
    g_display.deviceCount = 0;
    g_display.deviceDropped = false;
    if (g_display.enumerator)
      g_display.enumerator();
    else
      EnumerateDisplays();
    if (g_display.deviceCount == 0) {
      SYSWIN_Error("Device count=0");
      SYSWIN_ExitCode = 1;
      return false;
    }
    int32_t driver = 0;
    if (!VIDEO_RunSetupLibrary(&width, &height, &bpp, &flags, &driver)) return false;
    SYSWIN_Trace("Setup accepted! (Width %i Height %i Bpp %i Flags (%i)", width, height, bpp,
                 flags);
  }
  SetupChoices.Width = width;
  SetupChoices.Height = height;
  SetupChoices.Bpp = (uint8_t)bpp;
  SetupChoices.Windowed = (flags & VIDEO_SETUP_WINDOWED) ? 1 : 0;
  // Until the first resize is reported, the client area is taken to have the chosen size.
  VIDEO_ClientWidth = width;
  VIDEO_ClientHeight = height;
  return true;
}

bool VIDEO_RunSetupLibrary(int32_t* width, int32_t* height, int32_t* bpp, int32_t* flags,
                           int32_t* driver) {
  const VIDEO_LibraryLoader& lib = g_display.loader;
  DllHandle handle = lib.Open("ostrel");
  if (!handle) {
    SYSWIN_Error("Video Initializing DLL menu");
    SYSWIN_ExitCode = 1;  // the process status says so: nothing was shown
    return false;
  }
  void* fn[12] = {};
  for (int i = 0; i < 12; i++) {
    // Both the result and the pointer are checked, since each entry is called below without
    // another test.
    if (!lib.GetFunction(handle, &fn[i], kSetupExports[i]) || !fn[i]) {
      SYSWIN_Error("Video Initializing, getting functions from DLL");
      SYSWIN_ExitCode = 1;
      return false;  // the library stays loaded; the program ends
    }
  }
  // The indices follow the order of kSetupExports: moving a name there without its cast here would
  // call a function through the wrong type.
  SETUP_InitFn init = (SETUP_InitFn)fn[0];
  SETUP_AddDriverFn addDriver = (SETUP_AddDriverFn)fn[1];
  SETUP_GetDriverFn getDriver = (SETUP_GetDriverFn)fn[2];
  SETUP_AddResolutionFn addResolution = (SETUP_AddResolutionFn)fn[3];
  SETUP_GetResolutionFn getResolution = (SETUP_GetResolutionFn)fn[4];
  SETUP_GetByteFn getFullScreen = (SETUP_GetByteFn)fn[5];
  SETUP_GetByteFn getLooped = (SETUP_GetByteFn)fn[6];
  SETUP_GetByteFn getSound = (SETUP_GetByteFn)fn[7];
  SETUP_GetInt32Fn getSoundQuality = (SETUP_GetInt32Fn)fn[8];
  SETUP_GetInt32Fn getSoundFlags = (SETUP_GetInt32Fn)fn[9];
  SETUP_GetInt32Fn getMmx = (SETUP_GetInt32Fn)fn[10];
  SETUP_GetInt32Fn getPriority = (SETUP_GetInt32Fn)fn[11];

  // Only 32-bit modes are offered; a device without one gets 1024 x 768 x 32.
  for (int i = 0; i < g_display.deviceCount; i++) {
    const VIDEO_Device& d = g_display.devices[i];
    // addResolution takes no driver argument, so a device's modes must be sent right after its own
    // addDriver and before the next one.
    addDriver(d.Description);
    int offered = 0;
    for (int m = 0; m < d.ModeCount; m++)
      if (d.Modes[m].Bpp == 32) {
        addResolution(d.Modes[m].Width, d.Modes[m].Height, 32);
        offered++;
      }
    if (offered == 0) addResolution(1024, 768, 32);
  }

  // The library speaks of full screen and the flags of windowed, so the value is inverted here and
  // again when it is read back.
  uint8_t fullScreen = (*flags & VIDEO_SETUP_WINDOWED) ? 0 : 1;
  uint8_t result = init(0, *width, *height, *bpp, fullScreen, 1, 1, SYSWIN_HasMMX.load());
  // The in-out values and SetupChoices are still untouched here, and unlike the failures above
  // this leaves SYSWIN_ExitCode alone.
  if ((result & 0xFF) == 0) return false;  // EXIT or the close button

  *driver = getDriver();
  // The answer is taken whole or not at all: 1920 x 0 x 32 fails the test below, and size and
  // depth all keep the values passed in.
  int32_t w = 0, h = 0;
  uint8_t depth = 0;
  getResolution(&w, &h, &depth);
  if (w > 0 && h > 0 && w <= 16384 && h <= 16384 && depth > 0) {
    *width = w;
    *height = h;
    *bpp = depth;
  } else {
    SYSWIN_Trace("The setup returned the size %ix%ix%i; keeping %ix%ix%i", w, h, depth, *width,
                 *height, *bpp);
  }
  *flags = getFullScreen() == 0 ? VIDEO_SETUP_WINDOWED : 0;
  // SETUP_GetSound's answer is stored as the ratio choice and SETUP_GetLooped's as the filter
  // choice; the export names do not tell this.
  SetupChoices.OriginalRatio = getSound();
  SetupChoices.Bilinear = getLooped();
  SetupChoices.SoundFlags = getSoundFlags();
  SetupChoices.SoundQuality = getSoundQuality();
  SetupChoices.MMX = (uint8_t)getMmx();
  SetupChoices.Priority = getPriority();
  // Closing comes after the last getter, because the function pointers belong to the library and
  // may not be called once it is unloaded.
  lib.Close(handle);
  return true;
}

void VIDEO_SetPixelFormat() {
  // Colour bits per channel from the chosen depth; no alpha plane and no depth buffer: the
  // presenter draws one quad with no depth test, and a depth buffer would only be cleared (and
  // a software driver draws the quad quicker without one).
  int bits = SetupChoices.Bpp >= 24 ? 8 : 5;
  // Depth 16 asks for 5-6-5 bits, 15 for 5-5-5, and 24 or 32 for 8-8-8.
  int green = SetupChoices.Bpp == 16 ? 6 : bits;
  if (!PLATFORM_SetGLAttributes(bits, green, bits, 0, true)) {
    SYSWIN_Error("Failed to set up pixel format, aborting");
    SYSWIN_Exit(0);
  }
}

int32_t VIDEO_RasterThreads(int32_t w, int32_t h, bool keepRatio, int32_t cores) {
  if (w <= 0 || h <= 0 || cores < 2) return 0;
  int32_t vx, vy, vw, vh;
  VIDEO_Viewport(w, h, keepRatio, &vx, &vy, &vw, &vh);
  const int64_t perThread = 4 * 320 * 240;
  // The product is taken in 64 bits, since a large client area could overflow 32.
  const int64_t area = (int64_t)vw * vh;
  if (area <= perThread) return 0;
  // Rounds up: 1920 x 1080 with the ratio kept draws 1440 x 1080 = 1555200 pixels, 5.06 shares of
  // 307200, so 6 threads, or 4 on 4 cores. An area past one share gives at least 2, so the result
  // is never 1.
  const int64_t threads = (area + perThread - 1) / perThread;
  return (int32_t)(threads < cores ? threads : cores);
}

void VIDEO_AskRasterThreads() {
  int32_t w, h;
  PLATFORM_PlannedClientSize(SetupChoices.Width, SetupChoices.Height, !SetupChoices.Windowed, &w, &h);
  const int32_t cores = BASE_UsableCpus();
  const int32_t threads = VIDEO_RasterThreads(w, h, SetupChoices.OriginalRatio != 0, cores);
  // A value already in the environment wins: the platform is then not asked at all, and the count
  // worked out above goes unused.
  const char* viewer = getenv("LP_NUM_THREADS");
  if (viewer)
    SYSWIN_Trace("Raster threads of a software GL driver: LP_NUM_THREADS=%s from the environment", viewer);
  else if (PLATFORM_AskRasterThreads(threads))
    SYSWIN_Trace("Raster threads of a software GL driver for %dx%d: LP_NUM_THREADS=%d", w, h, threads);
  else
    SYSWIN_Trace("Raster threads of a software GL driver: left to the driver (it is loaded already)");
}
