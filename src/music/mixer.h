// The player's mixer without a sound device: tests (and runs that must not open one) start the
// player in offline mode and drive the mixer themselves, exactly as the device callback would.
#pragma once
#include <cstddef>
#include <cstdint>

// Like MUSIC_Init, but no device is opened: the sound is on and the music advances only when
// MUSIC_Mix is called. Fails (with the same report) on a frequency no device could take.
bool MUSIC_InitOffline(int32_t frequency, int32_t flags);
// Mixes the next frames into out (interleaved float, MUSIC_GetChannels() values per frame,
// clipped to +-1.0) with the global volume applied, and advances the heard position; silence
// when nothing plays. Only in offline mode: otherwise writes nothing and returns 0.
size_t MUSIC_Mix(float* out, size_t frames);
// The mixer's output format: 0 while the sound is off.
int32_t MUSIC_GetFrequency();
int32_t MUSIC_GetChannels();
// MUSIC_Load from memory (the bytes are copied); name is used in the messages.
bool MUSIC_LoadMemory(const void* data, size_t size, const char* name);
