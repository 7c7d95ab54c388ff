// The sound device: one output stream at a rate and channel count, filled by a callback on the
// audio thread with interleaved float samples at full scale -1..1.
#pragma once
#include <cstdint>

// Called on the audio thread for every buffer: fill `frames` frames (frames x channels values).
typedef void (*PLATFORM_AudioCallback)(void* user, float* out, int frames);

// What the device was opened with (the requested values: the platform converts to whatever the
// hardware takes), and the name of the audio driver behind it.
struct PLATFORM_AudioFormat {
  int32_t frequency;
  int32_t channels;
  int32_t bufferFrames;
  const char* driver;
};

// Starts the audio subsystem and opens the program's one device, paused. False with the reason
// in `why` when the subsystem cannot start or no device opens (nothing is left running then).
// A device that is open already is closed first.
bool PLATFORM_OpenAudio(int32_t frequency, int32_t channels, int32_t bufferFrames,
                        PLATFORM_AudioCallback callback, void* user, PLATFORM_AudioFormat* have,
                        char* why, int whySize);
// Starts (false) or pauses (true) the callbacks.
void PLATFORM_PauseAudio(bool paused);
// Closes the device, waiting for a running callback, and stops the audio subsystem. After it
// the callback is not called again. Does nothing when no device is open.
void PLATFORM_CloseAudio();
bool PLATFORM_AudioOpen();
