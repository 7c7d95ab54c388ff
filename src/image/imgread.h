// Helpers shared by the image decoders (not part of the public interface).
#pragma once
#include <cstdint>

#include "files/file.h"

// Reads the whole of an open file into a block from malloc (release with free); an empty file
// gives a null block and size 0. False (reported) when the block cannot be had.
bool IMAGE_ReadWholeFile(FileHandle file, const char* path, uint8_t** data, uint32_t* size);

struct TImage;
// The file form of a decoder: opens path through the file layer, reads it whole, closes it
// and hands the bytes to the memory form `decode`. Every failure is reported, naming the
// format `kind` ("GIF") and the file, and gives nullptr.
TImage* IMAGE_LoadFileWith(const char* path, const char* kind,
                           TImage* (*decode)(const uint8_t* data, uint32_t size, const char* name));

// The name shown in messages of the memory decoders.
inline const char* IMAGE_Label(const char* name) { return name ? name : "<memory>"; }

// Little-endian readers; the caller has checked the bounds.
inline uint32_t IMAGE_Get16(const uint8_t* p) { return (uint32_t)p[0] | ((uint32_t)p[1] << 8); }
inline uint32_t IMAGE_Get32(const uint8_t* p) {
  return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}
