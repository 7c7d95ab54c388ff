// The TGA loader: an uncompressed true-colour picture, rows as they lie in the file (bottom
// row first for the usual bottom-left origin; parts that want the other order call
// IMAGE_FlipV). The header's ID length, colour map and descriptor are not interpreted: the
// pixels are taken from offset 18. The one exception is a run-length encoded file (image type
// 10 or 11) too short to be read that way: its packets are expanded instead, so the picture
// is right rather than refused.
#include <cstdlib>
#include <cstring>

#include "base/memory.h"
#include "image/image.h"
#include "image/imgread.h"

namespace {

const uint32_t kHeaderBytes = 18;

// Expands the RLE packets of a type 10/11 file into bits (pixels of bytesPerPixel bytes).
// Packets may run across rows; a packet that runs past the last pixel is cut. False when the
// file ends before every pixel is filled.
bool ExpandRle(const uint8_t* data, uint32_t size, uint8_t* bits, uint32_t pixels,
               uint32_t bytesPerPixel) {
  // Pixels follow the ID field and the colour map, which this path does skip.
  uint64_t at = kHeaderBytes + (uint64_t)data[0];
  if (data[1] != 0) at += (uint64_t)IMAGE_Get16(data + 5) * ((data[7] + 7u) / 8u);
  uint32_t done = 0;
  while (done < pixels) {
    if (at >= size) return false;
    uint8_t packet = data[at++];
    uint32_t count = (packet & 0x7F) + 1u;
    if (count > pixels - done) count = pixels - done;
    uint8_t* out = bits + (size_t)done * bytesPerPixel;
    if (packet & 0x80) {  // one pixel, repeated
      if (size - at < bytesPerPixel) return false;
      for (uint32_t i = 0; i < count; i++) memcpy(out + i * bytesPerPixel, data + at, bytesPerPixel);
      at += bytesPerPixel;
    } else {  // count pixels as stored
      uint64_t bytes = (uint64_t)count * bytesPerPixel;
      if (size - at < bytes) return false;
      memcpy(out, data + at, (size_t)bytes);
      at += bytes;
    }
    done += count;
  }
  return true;
}

}  // namespace

TImage* TGA_LoadMem(const uint8_t* data, uint32_t size, const char* name) {
  const char* label = IMAGE_Label(name);
  if (!data || size < kHeaderBytes) {
    SYSWIN_Error("Getting header info in TGA load of file %s", label);
    return nullptr;
  }
  int32_t width = (int32_t)IMAGE_Get16(data + 12);
  int32_t height = (int32_t)IMAGE_Get16(data + 14);
  int32_t bpp = data[16];
  if (width <= 0 || height <= 0 || width > IMAGE_MaxSide || height > IMAGE_MaxSide) {
    SYSWIN_Error("Bad image size %i x %i in TGA load of file %s", (int)width, (int)height, label);
    return nullptr;
  }
  const int32_t bytesPerPixel = (bpp + 1) / 8;
  if (bytesPerPixel < 1 || bpp > 32) {
    SYSWIN_Error("Unsupported pixel depth %i in TGA load of file %s", (int)bpp, label);
    return nullptr;
  }
  // Refused before any memory is taken when the file cannot fill the picture: stored pixels
  // need every byte, and a run-length packet gives at most 128 pixels for its header and one
  // pixel. (A few bytes must not make the loader take a gigabyte.)
  const uint64_t pixels = (uint64_t)width * (uint64_t)height;
  const uint64_t stored = pixels * (uint64_t)bytesPerPixel;
  const bool rle = data[2] == 10 || data[2] == 11;
  const uint64_t leastRle = (pixels + 127) / 128 * (1u + (uint64_t)bytesPerPixel);
  if (size - kHeaderBytes < stored && (!rle || size - kHeaderBytes < leastRle)) {
    SYSWIN_Error("Reading in TGA load of file %s", label);
    return nullptr;
  }
  TImage* image = (TImage*)GetMem(sizeof(TImage));
  if (!image) {
    SYSWIN_Error("Getting memory for TImage in TGA load of file %s", label);
    return nullptr;
  }
  image->Width = width;
  image->Height = height;
  image->Bpp = bpp;
  image->Pitch = width * bytesPerPixel;
  image->Paleta = nullptr;
  const uint32_t bytes = (uint32_t)image->Pitch * (uint32_t)height;  // at most 2^30
  image->Bits = (uint8_t*)GetMem(bytes);
  if (!image->Bits) {
    SYSWIN_Error("Getting memory for Bits in TGA load of file %s", label);
    IMAGE_Free(image);
    return nullptr;
  }
  const uint8_t type = data[2];
  if (size - kHeaderBytes >= bytes) {
    memcpy(image->Bits, data + kHeaderBytes, bytes);
  } else if ((type == 10 || type == 11) &&
             ExpandRle(data, size, image->Bits, (uint32_t)width * (uint32_t)height,
                       (uint32_t)bytesPerPixel)) {
    // expanded
  } else {
    SYSWIN_Error("Reading in TGA load of file %s", label);
    IMAGE_Free(image);
    return nullptr;
  }
  return image;
}

TImage* TGA_Load(const char* path) { return IMAGE_LoadFileWith(path, "TGA", TGA_LoadMem); }
