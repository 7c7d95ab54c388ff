// The music player: one module or stream, played through the sound device, positioned by
// module positions (order + (row << 16); 0 is the beginning).
#pragma once
#include <cstdint>

bool MUSIC_Init(int32_t frequency, int32_t flags);
bool MUSIC_Load(const char* fileName);
void MUSIC_PlayFrom(uint32_t position);
uint32_t MUSIC_GetPosition();
int32_t MUSIC_GetVolume();
void MUSIC_SetVolume(int32_t volume);
void MUSIC_Free();

// True once the playing module or stream has reached its end (the recording of the position
// table stops there). False while the sound is off or nothing has been played.
bool MUSIC_Finished();
