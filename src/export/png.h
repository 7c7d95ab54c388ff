// PNG output for frames, grabs and tools.
#pragma once
#include <cstdint>

// 32-bit pixels (bytes blue, green, red, x) written as RGB; pitch in pixels. Row 0 first.
bool EXPORT_WritePngBgrx(const char* path, const uint32_t* pixels, int32_t width, int32_t height,
                         int32_t pitch);
// Bytes red, green, blue per pixel, bottom row first when bottomUp (OpenGL read-back).
bool EXPORT_WritePngRgb(const char* path, const uint8_t* rgb, int32_t width, int32_t height,
                        bool bottomUp);
// 8-bit grey.
bool EXPORT_WritePngGray(const char* path, const uint8_t* gray, int32_t width, int32_t height,
                         int32_t pitch);
// 8-bit indices with a palette of 256 entries of red, green, blue bytes (0..255).
bool EXPORT_WritePngPalette(const char* path, const uint8_t* indices, int32_t width,
                            int32_t height, int32_t pitch, const uint8_t* palette768);
// Fast compression for frame sequences (default on); slower, smaller files otherwise.
void EXPORT_SetPngFast(bool fast);
