// The music player: one module or stream, played through the sound device, positioned by
// module positions (order + (row << 16); 0 is the beginning).
#pragma once
#include <cstdint>

bool MUSIC_Init(int32_t frequency, int32_t flags);
bool MUSIC_Load(const char* fileName);
// MUSIC_Load of music opened already (MUSIC_RenderOpen, e.g. on another thread while the show
// loads): the player takes it over, or closes it when the sound is off. False when render is
// nullptr with the sound on (the opening reported why).
struct MUSIC_Render;
bool MUSIC_LoadOpened(MUSIC_Render* render, const char* fileName);
void MUSIC_PlayFrom(uint32_t position);
uint32_t MUSIC_GetPosition();
// Seconds of music mixed for the device since the last MUSIC_PlayFrom (0 with the sound off):
// how far the music has gone, to hold against the show's clock.
double MUSIC_MixedSeconds();
int32_t MUSIC_GetVolume();
void MUSIC_SetVolume(int32_t volume);
void MUSIC_Free();

// Holds the music where it is (silence, the position does not move) and lets it go on again
// (live mode's pause). A new MUSIC_PlayFrom keeps the hold.
void MUSIC_Pause(bool paused);
bool MUSIC_Paused();

// True once the playing module or stream has reached its end (the recording of the position
// table stops there). False while the sound is off or nothing has been played.
bool MUSIC_Finished();
