// ".zmc" clips: a clip record, its decoding at load and the frame-by-frame image rebuild.
// Used by the VIDEOS part, prismar-tool zmc and the tests.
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
// The building blocks of CLIP_Advance, on a clip's sample plane and image.
void CLIP_ApplyFrame(uint8_t* samples, const uint8_t* frame);
void CLIP_BuildImage(const uint8_t* samples, uint8_t* image, int32_t rowShift);

