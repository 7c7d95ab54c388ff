// The interface of the setup dialog library libostrel.so. The program feeds it the drivers and
// their resolutions, calls SETUP_Init once (which shows the dialog and returns when it closes)
// and then reads every choice back through one getter per choice.
//
// Two names do not match what they return: SETUP_GetLooped gives the "Bilinear Filter" box and
// SETUP_GetSound the "Original Ratio" box.
#pragma once
#include <cstdint>

#define OSTREL_EXPORT extern "C" __attribute__((visibility("default")))

OSTREL_EXPORT void SETUP_AddDriver(const char* description);
OSTREL_EXPORT void SETUP_AddResolution(int32_t width, int32_t height, int32_t depth);
// Returns 1 when the viewer pressed RUN, 0 for EXIT, "X" or the close command.
OSTREL_EXPORT uint8_t SETUP_Init(int32_t driver, int32_t width, int32_t height, int32_t depth,
                                 uint8_t fullScreen, uint8_t bilinear, uint8_t originalRatio,
                                 uint8_t mmx);
OSTREL_EXPORT int32_t SETUP_GetDriver(void);
OSTREL_EXPORT void SETUP_GetResolution(int32_t* width, int32_t* height, uint8_t* depth);
OSTREL_EXPORT uint8_t SETUP_GetFullScreen(void);
OSTREL_EXPORT uint8_t SETUP_GetLooped(void);
OSTREL_EXPORT uint8_t SETUP_GetSound(void);
OSTREL_EXPORT int32_t SETUP_GetSoundFlags(void);
OSTREL_EXPORT int32_t SETUP_GetSoundQuality(void);
OSTREL_EXPORT int32_t SETUP_GetMMX(void);
OSTREL_EXPORT int32_t SETUP_GetPriority(void);

// The same functions as pointer types, for the program that binds them by name.
typedef void (*SETUP_AddDriverFn)(const char*);
typedef void (*SETUP_AddResolutionFn)(int32_t, int32_t, int32_t);
typedef uint8_t (*SETUP_InitFn)(int32_t, int32_t, int32_t, int32_t, uint8_t, uint8_t, uint8_t,
                                uint8_t);
typedef int32_t (*SETUP_GetDriverFn)(void);
typedef void (*SETUP_GetResolutionFn)(int32_t*, int32_t*, uint8_t*);
typedef uint8_t (*SETUP_GetByteFn)(void);    // GetFullScreen, GetLooped, GetSound
typedef int32_t (*SETUP_GetInt32Fn)(void);   // GetSoundFlags, GetSoundQuality, GetMMX, GetPriority

// Automation: when the environment variable OSTREL_SCRIPT holds a list of actions, SETUP_Init
// plays them on the dialog's state instead of showing the window (no display is needed):
//   driver N | resolution N | priority N     select entry N of that list
//   fullscreen | bilinear | ratio | mmx | stereo | 3d     click that check box
//   44khz | 22khz | 11khz                     click that option
//   run | exit | close                        leave the dialog (RUN, EXIT, "X")
// Actions are separated by blanks, ',' or ';'. A bad action or a script that does not leave
// the dialog cancels it, with a message on stderr.
#define OSTREL_SCRIPT_VARIABLE "OSTREL_SCRIPT"
