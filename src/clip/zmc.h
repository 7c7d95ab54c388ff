// The ".zmc" clip format, shared by the clip player (clip/clip.cpp), the encoder
// (clip/zmc_encoder.cpp), prismar-tool zmc and the content generator.
//
// A file is the frame count (u16, little-endian) and then a stream of 4-bit codes, low nibble
// of each byte first. The codes expand into nibbles of the expanded frame buffer, low nibble
// of each byte first, and count towards frame count x 8000 counted nibbles:
//   0..13        one nibble of that value                       counts 1
//   14 n         n zero nibbles                                  counts n
//   15 15        key frame: the byte 0xFF, then the next 12000   counts 8000
//                codes copied unchanged (6000 packed bytes)
//   15 c n       n nibbles of value c (c < 15)                   counts n
// The expanded buffer holds frame 0 as a key frame of 6001 bytes (0xFF and 8000 samples of six
// bits packed big-endian, 3 bytes to 4 samples) and every later frame as a delta frame of 4000
// bytes: sample 2k changes by ZMC_Delta[low nibble of byte k], sample 2k+1 by the high one,
// modulo 64. A sample plane is 160 x 50 six-bit values; the player rebuilds a 320 x 200 image.
#pragma once
#include <cstdint>
#include <vector>

constexpr int32_t ZMC_SampleWidth = 160;
constexpr int32_t ZMC_SampleHeight = 50;
constexpr int32_t ZMC_Samples = ZMC_SampleWidth * ZMC_SampleHeight;  // 8000
constexpr int32_t ZMC_ImageWidth = 320;
constexpr int32_t ZMC_ImageHeight = 200;
constexpr int32_t ZMC_KeyFrameBytes = 6001;    // the marker byte and 6000 packed bytes
constexpr int32_t ZMC_DeltaFrameBytes = 4000;  // two samples per byte
constexpr int32_t ZMC_NibblesPerFrame = 8000;  // what one frame counts in the code stream
constexpr int32_t ZMC_KeyFrameCodes = 12000;   // codes copied after the key-frame marker
constexpr uint8_t ZMC_KeyMarker = 0xFF;
constexpr uint8_t ZMC_CodeZeroRun = 14;
constexpr uint8_t ZMC_CodeEscape = 15;
constexpr uint32_t ZMC_MaxRun = 15;            // a run length is one code
constexpr uint32_t ZMC_MaxFrames = 65535;      // the count is 16 bits

// Sample changes of the delta nibbles: +1 .. +32 and -24 .. -1 modulo 64; 14 and 15 are 0.
constexpr uint8_t ZMC_Delta[16] = {0, 1, 2, 4, 8, 16, 24, 32, 40, 48, 56, 60, 62, 63, 0, 0};

// Size of the expanded frame buffer for a frame count: count x 4000 + 2001.
inline uint32_t ZMC_ExpandedSize(uint32_t frames) {
  return frames * (uint32_t)ZMC_DeltaFrameBytes + (ZMC_KeyFrameBytes - ZMC_DeltaFrameBytes);
}

// --- the encoder (clip/zmc_encoder.cpp) ---

struct ZMC_EncodeOptions {
  // A sample within this distance of its target keeps its value (a zero delta), which makes
  // longer runs; 0 follows every change as closely as the delta table allows.
  int32_t deadZone = 0;
};

struct ZMC_EncodeStats {
  uint32_t literals = 0;   // codes 0..13
  uint32_t zeroRuns = 0;   // 14 n
  uint32_t valueRuns = 0;  // 15 c n
  uint32_t maxError = 0;   // largest |decoded - target| of any sample of any frame
};

// Reduces a 320 x 200 picture of 8-bit grey values (rows pitch bytes apart) to the 160 x 50
// six-bit sample plane: each sample is a 3 x 3 tent average (weights 1 2 1 by 1 2 1) centred
// on image column 2k, row 4r, edges repeated, then divided by 4.
void ZMC_SamplesFromImage(const uint8_t* image, int32_t pitch, uint8_t* samples);

// Encodes frames (frameCount x 8000 six-bit samples, values above 63 are taken modulo 64) into
// a whole ".zmc" file: a key frame, then deltas quantised to ZMC_Delta with the decoder's own
// running samples, so the player reproduces the encoder's reconstruction bit for bit. When
// decoded is not null it receives that reconstruction (frameCount x 8000 samples). Returns
// false (reported) for a frame count of 0 or above 65535.
bool ZMC_Encode(const uint8_t* frames, uint32_t frameCount, const ZMC_EncodeOptions& options,
                std::vector<uint8_t>* file, std::vector<uint8_t>* decoded = nullptr,
                ZMC_EncodeStats* stats = nullptr);
