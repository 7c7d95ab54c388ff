// Pictures: the TImage record, loader dispatch by extension and the depth conversions.
#pragma once
#include <cstdint>

struct TImage {
  int32_t Width;
  int32_t Height;
  int32_t Bpp;       // 8 (palette indices), 24 or 32
  int32_t Pitch;     // bytes per row: Width * (Bpp + 1) / 8
  uint8_t* Paleta;   // 768 bytes of 6-bit red, green, blue, or nullptr
  uint8_t* Bits;     // Pitch * Height bytes, rows in decoder order
};

TImage* IMAGE_Load(const char* path, int32_t bpp);
void IMAGE_Free(TImage* image);
bool IMAGE_FlipV(TImage* image);
bool IMAGE_8To32(TImage* dst, TImage* src);
bool IMAGE_24To32(TImage* dst, TImage* src);
const char* MISC_GetFileExtension(const char* path);

TImage* GIF_Load(const char* path);
TImage* TGA_Load(const char* path);
TImage* BMP_Load(const char* path);
