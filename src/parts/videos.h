// VIDEOS: the five ".zmc" clips, decoded at load into expanded frame buffers and drawn into
// rows 20..219 of the view as grey or palette pixels with animated noise.
#pragma once
#include <cstdint>

struct TVideoClip {
  uint8_t loaded;              // the file was read and decoded
  uint8_t samples[8000];       // the 160 x 50 plane of six-bit samples
  int32_t frameCount;
  int32_t frameIndex;          // the frame applied next; -1 when a non-looping clip ended
  int32_t noiseMask;
  int32_t rowShift;            // shift of the odd image rows
  uint8_t loop;
  uint8_t* frameData;          // frameCount x 4000 + 2001 bytes
  uint8_t* framePosition;      // the current frame within frameData
  uint8_t* image;              // 320 x 200 bytes, 320 bytes into an 80000-byte block
  uint32_t palette[256];       // 0x00RRGGBB
};

// Set when a clip sequence drew a new clip frame in this iteration (read by Cristall).
extern uint8_t VIDEOS_NewFrame;

// The part's three steps for the driver. The load step reports a clip that cannot be read
// and leaves it empty (it then draws nothing); it returns true, as the show goes on without it.
bool VIDEOS_Init();
void VIDEOS_Free();
void VIDEOS_Register();

// --- clip operations ---
// Constructs a record: not loaded, noise mask 3, row shift 1, loop 1, a zeroed image block.
// Returns false (reported) when the image block cannot be had.
bool CLIP_Init(TVideoClip* clip);
// Reads and decodes a ".zmc" file through the file layer. A missing file, a frame count of 0
// or a code stream that does not expand to exactly frameCount x 8000 counted nibbles is
// reported and leaves the clip empty (not loaded); returns whether the clip is loaded.
bool CLIP_Open(TVideoClip* clip, const char* path);
// The same over a whole file in memory; name labels the messages.
bool CLIP_OpenMem(TVideoClip* clip, const uint8_t* data, uint32_t size, const char* name);
// Reads a ".col" palette: 256 triples of six-bit red, green, blue. A short or missing file is
// reported and leaves the palette as it was; returns whether it was read.
bool CLIP_LoadPalette(TVideoClip* clip, const char* path);
// Applies the frame at the frame position, rebuilds the image and moves on (looping or
// ending); returns the image. An empty clip returns its (black) image unchanged.
uint8_t* CLIP_Advance(TVideoClip* clip);
// Advance, then draw the image with noise into view pixels 6400 .. 70399 of a 320-wide view.
void CLIP_DrawGrey(TVideoClip* clip, uint32_t* pixels);
void CLIP_DrawPalette(TVideoClip* clip, uint32_t* pixels);

// The clip noise generator (also the walkers' random numbers of CELULA): P = A * (A + B) as
// a 64-bit product, B = low 32 bits, A = (high ^ low) + 0xE46C; returns A.
uint32_t CLIP_Random();
// Restarts the noise generator at its initial state (0x1234, 0x9876), and forgets the shared
// palette table, as at program start. For tests and tools.
void CLIP_ResetState();

// The building blocks of CLIP_Advance, on a clip's sample plane and image.
void CLIP_ApplyFrame(uint8_t* samples, const uint8_t* frame);
void CLIP_BuildImage(const uint8_t* samples, uint8_t* image, int32_t rowShift);

// The five clips (PELEA, PALO1, PALO2, ROTO1, ROTO2), for tests and tools.
TVideoClip* VIDEOS_Clip(int32_t index);
