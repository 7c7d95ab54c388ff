// Warp tables: for every interior pixel of the view (x = 1 .. GBL_Width - 2, y = 1 ..
// GBL_Height - 2, entry (y - 1) * (GBL_Width - 2) + (x - 1)) the source position to sample, and the
// appliers that resample a picture through them with bilinear filtering.
//
// Positions are unsigned 32-bit numbers with 8 fraction bits (source x * 256, source y * 256). A
// coordinate not below GBL_Width * 256 as an unsigned number (negative ones included) is stored
// as (GBL_Width - 1) * 256; likewise y against GBL_Height.
#pragma once
#include <cstdint>

struct WARP_Entry {
  uint32_t X;  // source x * 256
  uint32_t Y;  // source y * 256
};

// Bytes of each table: room for the interior of a 320 x 240 view.
const uint32_t WARP_TableBytes = 608016;

extern WARP_Entry* WARP_ZoomTable;  // WARP_MakeZoom, WARP_MakeWave
extern WARP_Entry* WARP_PullTable;  // WARP_MakePull
extern WARP_Entry* WARP_PushTable;  // WARP_MakePush

// Takes the three tables (false, reported, when one cannot be had) and fills the zoom table with
// WARP_MakeZoom(160, 130, 10).
bool WARP_Init();
// Releases the tables; the appliers then do nothing until WARP_Init runs again.
void WARP_Free();

// Generators, over the current view (nothing when it has fewer than three rows or columns, or
// when its interior does not fit a table). dx = x - cx, dy = y - cy, r = sqrt(dx^2 + dy^2):
//   zoom: r >= 0.01,    (x + dx/r - dx/c, y + dy/r - dy/c)
//   wave: dx, dy have + 0.5; r >= 0.01,
//         (x + cos(phase + dy/5) * dx/r - dx/c, y + sin(phase + dx/5) * dy/r - dy/c)
//   pull: r >= 0.0001,  (x - c * dx/r, y - c * dy/r)
//   push: r >= 0.0001,  (x + c * dx/r, y + c * dy/r)
// Each coordinate * 256 is truncated to a 64-bit integer, kept in 32 bits and clamped.
void WARP_MakeZoom(float cx, float cy, float c);
void WARP_MakeWave(float cx, float cy, float c, float phase);
void WARP_MakePull(float cx, float cy, float c);
void WARP_MakePush(float cx, float cy, float c);
// Fill a table at load and keep it: a later WARP_MakeWave / Pull / Push with the same values
// over a view of the same size copies it instead of computing it again (the one-off actions of
// the show make theirs in the middle of a frame). The fill runs on a thread of its own, so the
// loading goes on at once. WARP_Free forgets them.
void WARP_KeepWave(float cx, float cy, float c, float phase);
void WARP_KeepPull(float cx, float cy, float c);
void WARP_KeepPush(float cx, float cy, float c);

// Bilinear fetch at (sx, sy): p = src pixel at row sy >> 8 (rows GBL_Width apart), column sx >> 8;
// its right, lower and lower-right neighbours (the edge pixel repeated at the last column and
// row); fx = sx & 255, fy = sy & 255. Per colour byte: top = c00 + (fx * (c10 - c00) >> 8),
// bottom = c01 + (fx * (c11 - c01) >> 8), result = top + (fy * (bottom - top) >> 8), shifts
// arithmetic; the fourth byte is 0.
uint32_t WARP_Fetch(const uint32_t* src, uint32_t sx, uint32_t sy);

// Every interior pixel of GBL_Bits becomes the fetch of src at its zoom-table position, in row
// order (with src equal to GBL_Bits later pixels see earlier results).
void WARP_Apply(const uint32_t* src);
// Streaks over rows 20 .. GBL_Height - 21 and columns 1 .. GBL_Width - 2 of GBL_Bits. Per colour
// byte of the fetched value v and the destination t: v' = max(0, v - fade); additive
// t = min(255, t + v') (the fourth byte kept); averaging t = v' / 2 + t / 2 (fourth byte 0).
// Pull: quadrants upper-left, upper-right, lower-left, lower-right of (cx, cy) (the centre row and
// column belong to the upper and left ones), each from the centre outward: the smear runs out.
void WARP_PullAdd(const uint32_t* src, int32_t cx, int32_t cy, uint8_t fade);
void WARP_PullAverage(const uint32_t* src, int32_t cx, int32_t cy, uint8_t fade);
// Push: the same quadrants, each from its outer corner towards the centre: the smear runs in.
void WARP_PushAdd(const uint32_t* src, int32_t cx, int32_t cy, uint8_t fade);
