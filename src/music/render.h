// Offline rendering of the show's music: a module (libopenmpt) or a stream (libsndfile) turned
// into interleaved PCM at any rate, without a sound device. The player mixes through one of
// these; pos record and the video export use them directly.
//
// A module position is order + (row << 16); 0 is the beginning. Streams have no positions:
// they always report 0 and a position request rewinds them to their start.
#pragma once
#include <cstddef>
#include <cstdint>

struct MUSIC_Render;

// Opens the file as a stream first, then as a module. On failure reports
// "Could not load module %s" and returns nullptr.
MUSIC_Render* MUSIC_RenderOpen(const char* fileName);
// The same from memory (the bytes are copied; the caller keeps its buffer). name is only used
// in messages.
MUSIC_Render* MUSIC_RenderOpenMemory(const void* data, size_t size, const char* name);
void MUSIC_RenderClose(MUSIC_Render* render);
// The length in seconds of the last module this process opened (0 before any), for the check
// of the module against the position table made from it.
double MUSIC_LastModuleSeconds();
// The digest of music bytes (64-bit FNV-1a): the show's build records its module's in
// "orvale.sum", and a module whose bytes differ (a damaged sample plays on silently) is found.
uint64_t MUSIC_Digest(const void* data, size_t size);
// The digest of the last music this process opened (0 before any).
uint64_t MUSIC_LastDigest();

// An Impulse Tracker file whose parts lie past its end has been cut or damaged: libopenmpt
// loads such a file without a word (missing patterns play as silence, missing samples as
// nothing), so its structure is held to the file's size. Other formats pass (libopenmpt
// judges them). False with the reason in why ("sample 3 lies at bytes ..."); opening a module
// checks this first.
bool MUSIC_ModuleIntact(const void* data, size_t size, char* why, size_t whySize);

bool MUSIC_RenderIsStream(const MUSIC_Render* render);
// Length in seconds (a module's estimate from libopenmpt; a stream's frames / rate).
double MUSIC_RenderDuration(const MUSIC_Render* render);

// Moves a module to order (position & 0xFFFF), row (position >> 16). A position outside the
// song leaves a module where it is. Streams rewind. Clears the end state.
void MUSIC_RenderSetPosition(MUSIC_Render* render, uint32_t position);
// Moves to a time in seconds (modules and streams).
void MUSIC_RenderSetSeconds(MUSIC_Render* render, double seconds);
// The position of the next frame to be rendered (0 for streams).
uint32_t MUSIC_RenderGetPosition(MUSIC_Render* render);

// Quiet: a module is mixed with the cheapest interpolation (the nearest sample point) for music
// nobody hears (a volume of 0). Its rows, ticks and sample positions move exactly as before; only
// the sound is coarser, and it is as before again once quiet is off. Streams are unaffected.
void MUSIC_RenderQuiet(MUSIC_Render* render, bool quiet);

// Renders up to frames frames at rate Hz with channels 1 or 2 into out (frames * channels
// floats, full scale +-1.0, not clipped). Returns the frames written; fewer than asked means
// the music has ended, and every later call returns 0 until a new position is set.
size_t MUSIC_RenderRead(MUSIC_Render* render, int32_t rate, int32_t channels, float* out,
                        size_t frames);
// The same as 16-bit signed samples (clipped).
size_t MUSIC_RenderRead16(MUSIC_Render* render, int32_t rate, int32_t channels, int16_t* out,
                          size_t frames);
bool MUSIC_RenderEnded(const MUSIC_Render* render);

// Fills table[0 .. N-1] with the module position heard at every millisecond, rendering from
// the render's current position (normally 0) at rate Hz in 1 ms steps: the entry for ms is
// the position once the frames floor(ms * rate / 1000) .. floor((ms + 1) * rate / 1000) - 1
// are rendered, so a row that starts within that millisecond is already seen there. Stops at
// the end of the music or at capacity; returns N. Entries of 0 are the beginning of the module
// (order 0, row 0), which the position table treats as "no sample".
int32_t MUSIC_RenderPositions(MUSIC_Render* render, int32_t rate, uint32_t* table,
                              int32_t capacity);
