// The triangle scan converter and its six render modes. Every 3D polygon reaches the current
// view (GBL_Bits, GBL_Pitch) as a screen-space triangle record handed to a render mode; there is
// no depth buffer. A mode installs its callbacks and runs RASTER_Triangle, which walks the
// triangle top to bottom: rows ceil(y_top) <= y < ceil(y_bottom), columns ceil(xA) <= x <
// ceil(xB), edge A on the left, so a triangle that runs counter-clockwise on the screen (y
// down) draws nothing. Texture coordinates step in 16.16 fixed point across a span.
//
// Safety beyond the projection's own guarantees: a triangle of zero area or with a coordinate
// that is not finite draws nothing, rows and spans are held inside the current view, and a
// textured mode with a null texture draws nothing.
#pragma once
#include <cstdint>

#include "engine3d/texture.h"

// A render mode: called with the triangle record (the data after the mode pointer of a
// draw-list record).
typedef void (*TW3D_RenderMode)(const void* record);

// RASTER_Flat, RASTER_Half, RASTER_Outline. Colour 0x00RRGGBB.
struct TW3D_FlatTriangle {
  float xy[6];  // x0 y0 x1 y1 x2 y2
  uint32_t colour;
};
// RASTER_Texture: (u, v) in texels; u selects the row, v the column.
struct TW3D_TextureTriangle {
  float xy[6];
  float uv[6];  // u0 v0 u1 v1 u2 v2
  TW3D_Texture* texture;
};
// RASTER_TextureAdd: texel plus colour, each colour byte clamped to 255.
struct TW3D_TextureAddTriangle {
  float xy[6];
  float uv[6];
  uint32_t colour;
  TW3D_Texture* texture;
};
// RASTER_TwoTextures: texel of A at (u, v) plus texel of B at (s, t), clamped to 255.
struct TW3D_TwoTexturesTriangle {
  float xy[6];
  float uvst[12];  // u0 v0 s0 t0 u1 v1 s1 t1 u2 v2 s2 t2
  TW3D_Texture* textureA;
  TW3D_Texture* textureB;  // a 256 x 256 texture filling a whole bloc
};

// The modes. Each reads SYSWIN_UseMMX when it is called to choose its span filler.
void RASTER_Flat(const void* record);      // colour (MMX: pairs of 64-bit stores, same pixels)
void RASTER_Half(const void* record);      // ((colour & 0xFEFEFEFF) + (pixel & 0xFEFEFEFF)) >> 1
void RASTER_Outline(const void* record);   // colour at the first and last pixel of each span
void RASTER_Texture(const void* record);   // texel of A
void RASTER_TextureAdd(const void* record);
void RASTER_TwoTextures(const void* record);

// Draws the triangle described by the scan-converter state the mode set up.
void RASTER_Triangle();
// Texel index mask ((height - 1) << 8) | (width - 1) for the current texture A.
void RASTER_SetTextureMask(uint32_t width, uint32_t height);
// The mask for a width x height texture (sizes above 256 count as 256, 0 as 1).
uint32_t RASTER_TextureMask(uint32_t width, uint32_t height);
