// Texture slots: textures live in blocs of 256 x 256 32-bit texels whose rows are 256 texels
// apart, so the render modes address any texture with a row * 256 index and a power-of-two
// mask. Named textures are shared through a reference-counted name table.
#pragma once
#include <cstdint>

constexpr uint32_t TW3D_BLOC_SIZE = 256;  // texels per bloc row and rows per bloc
constexpr uint32_t TW3D_TEXTURE_NAMES = 100;

struct TW3D_Texture {
  uint32_t width, height;
  uint32_t* texels;  // top-left texel inside its bloc; row r starts 256*r texels further
};

// Creates the bloc table (all blocs free) and the empty name table.
void TEXTURE_Init(uint32_t blocCount);
// Releases the texels and lists of all blocs, the bloc table and the name table.
void TEXTURE_Free();
// Shares a texture already added under this name (ignoring case) or loads the file with
// IMAGE_Load at 32 bits and places it. Pictures wider or taller than 256 are refused.
TW3D_Texture* TEXTURE_Add(const char* name);
// Drops one reference of a texture added by name; the last one gives its rectangle back.
void TEXTURE_Delete(TW3D_Texture* texture);
// Places a packed rectangle of width x height 32-bit pixels (rows of width pixels; null pixels
// leave the texels black) into a bloc: exact fit, then first fit, then a new bloc.
TW3D_Texture* TEXTURE_Alloc(uint32_t width, uint32_t height, const uint32_t* pixels);
// Gives a rectangle back to the bloc holding texels; a bloc left wholly free is released.
void TEXTURE_Release(uint32_t width, uint32_t height, uint32_t* texels);

// The free rectangles of a bloc, in list order (tests and tools).
struct TW3D_FreeRect {
  uint32_t x, y, width, height;
};
// Copies up to max rectangles of bloc index into out; returns the list's length, or -1 when
// the bloc does not exist. A free bloc has no texels and an empty list.
int32_t TEXTURE_GetFreeList(uint32_t bloc, TW3D_FreeRect* out, uint32_t max);
// The bloc's texels (null while the bloc is free).
uint32_t* TEXTURE_GetBlocTexels(uint32_t bloc);
