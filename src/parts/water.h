// The plasma module shared by SCENA and LOGOINI: a sine table, a blob picture, ten drifting
// blobs summed into a height plane, ring ripples, and the displacement and refraction of a
// picture through a height plane by way of two mirror tables.
//
// All planes and pictures are 320 x 240 buffers (the show's view); the loops visit rows 1..219
// and columns 1..318 of a 320-pixel stride.
#pragma once
#include <cstdint>

const int32_t WATER_BlobCount = 10;
// The mirror tables cover the indices -256 .. 767.
const int32_t WATER_TabLow = -256;
const int32_t WATER_TabHigh = 767;

struct WATER_BlobState {
  int32_t x, y;    // not bounded
  int32_t vx, vy;  // -3 .. 3
};

// Module state (one record, in water.cpp).
struct WATER_State {
  int32_t Sin[256];
  int32_t Cos[256];
  uint8_t Blob[256 * 256];
  WATER_BlobState Blobs[WATER_BlobCount];
  int32_t ColTab[WATER_TabHigh - WATER_TabLow + 1];  // source column, index + 256
  int32_t RowTab[WATER_TabHigh - WATER_TabLow + 1];  // source row offset in pixels, index + 256
};
extern WATER_State WATER;

// The mirror tables at index i (-256 .. 767): source column, and source row times GBL_Width.
inline int32_t WATER_ColTab(int32_t i) { return WATER.ColTab[i - WATER_TabLow]; }
inline int32_t WATER_RowTab(int32_t i) { return WATER.RowTab[i - WATER_TabLow]; }

// Sin[i] = trunc(sin(a) * amplitude) + 128, Cos[i] = trunc(amplitude * cos(a)) + 128 with
// a = i * 6.283 / 256, i = 0 .. 255.
void WATER_MakeSine(float amplitude);
// Blob[r][c] = |P(c) * P(r)| >> 8, kept as a byte, with the profile P(i) = Sin[i >> 1] - 128
// for even i and the mean (truncated) of Sin[i >> 1] - 128 and Sin[(i >> 1) + 1] - 128 for odd i.
void WATER_MakeBlob();
// Each blob: vx += rand() % 3 - 1, clamped to -3 .. 3; vy likewise; x += vx; y += vy.
void WATER_MoveBlobs();
// Puts every blob back at (0, 0) at rest.
void WATER_ResetBlobs();
// Clears rows 20 .. 219 of the height plane (64,000 bytes from byte 6,400), then adds each
// blob's picture: blob row r, column c lands on byte 6,400 + ((y * 320 + x + r * 320 + c) mod
// 65,536). A byte gets the sum s of what lands on it folded: v = s mod 512, then 511 - v
// where v passes 255 (so the heights rise and fall without a jump).
void WATER_DrawBlobs(uint8_t* height);
// Rows j = 1 .. 219, columns k = 1 .. 318, i = 320 j + k:
// dst[i] = src[ColTab(height[i + 160] + k) + RowTab(j + height[i])]. Other pixels are kept.
void WATER_Displace(uint32_t* dst, const uint8_t* height, const uint32_t* src);
// The same loops with the signed differences dx = height[i - 1] - height[i + 1],
// dy = height[i - 320] - height[i + 320]: dst[i] = src[ColTab(dx + k) + RowTab(j + dy)].
void WATER_Refract(uint32_t* dst, const uint8_t* height, const uint32_t* src);
// Concentric ripples round (cx, cy) into the GBL_Width x GBL_Height plane: per row y,
// q = (cy - y)^2 in 16 bits and d = -cx; per pixel the byte is
// (low byte of Sin[(((d + q + 1) >> 4) - phase) & 255]) >> 1, then d += 1, q = (q + d) & 0xFFFF.
void WATER_Rings(uint8_t* buffer, int32_t cx, int32_t cy, int32_t phase);
// Fills the mirror tables for rows top .. bottom - 1 of a GBL_Width-wide picture:
// ColTab(-m) = m (m = 1 .. 256), ColTab(r) = r below W, 2W - r - 1 from W on (not below 0);
// RowTab(r) = top * W below top, r * W for top <= r < bottom, W * (2 bottom - r - 1) from bottom
// on, bouncing between the two for as long as it takes to stay within top .. bottom - 1.
void WATER_MakeMirror(int32_t top, int32_t bottom);
// Back to the state before any table was made: all tables 0 (every pixel then samples the top
// left pixel of the source), blobs at rest.
void WATER_Reset();
