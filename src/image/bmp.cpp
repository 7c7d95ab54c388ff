// The BMP loader: an uncompressed picture, rows in stored order (bottom row first, as BMP
// stores them; top row first for a negative height). No palette is read. Rows padded to a
// multiple of four bytes, as BMP writers store them, lose their padding; a complete file too
// short for padded rows holds packed rows and is read as one run.
#include <cstdlib>
#include <cstring>

#include "base/memory.h"
#include "image/image.h"
#include "image/imgread.h"

namespace {
const uint32_t kHeaderBytes = 30;  // file header and the info header through the bit count
}

TImage* BMP_LoadMem(const uint8_t* data, uint32_t size, const char* name) {
  const char* label = IMAGE_Label(name);
  if (!data || size < 2 || data[0] != 0x42 || data[1] != 0x4D) {
    SYSWIN_Error("Not a valid BMP file %s", label);
    return nullptr;
  }
  if (size < kHeaderBytes) {
    SYSWIN_Error("Reading header of BMP file %s", label);
    return nullptr;
  }
  const uint32_t offset = IMAGE_Get32(data + 10);
  const int32_t width = (int32_t)IMAGE_Get32(data + 18);
  const int32_t storedHeight = (int32_t)IMAGE_Get32(data + 22);
  const int32_t bpp = (int32_t)IMAGE_Get16(data + 28);
  const int64_t rows = storedHeight < 0 ? -(int64_t)storedHeight : storedHeight;
  if (width <= 0 || rows <= 0 || width > IMAGE_MaxSide || rows > IMAGE_MaxSide) {
    SYSWIN_Error("Bad image size %i x %i in BMP file %s", (int)width, (int)storedHeight, label);
    return nullptr;
  }
  const int32_t bytesPerPixel = (bpp + 1) / 8;
  if (bytesPerPixel < 1 || bpp > 32) {
    SYSWIN_Error("Unsupported bit count %i in BMP file %s", (int)bpp, label);
    return nullptr;
  }
  // Which reading the file allows is known from the header: refused before any memory is
  // taken when neither padded nor packed rows fit (a few bytes must not take a gigabyte).
  const uint32_t pitch = (uint32_t)(width * bytesPerPixel);
  const uint32_t bytes = pitch * (uint32_t)rows;  // at most 2^30
  // The stored row length: bit count times width, padded to whole 32-bit words.
  const uint64_t stride = ((uint64_t)width * (uint64_t)bpp + 31) / 32 * 4;
  const uint64_t available = offset <= size ? size - offset : 0;
  // The file size the header gives: when it says there is more than we hold, the file was cut
  // short and a packed reading of what is left would only give shifted rows.
  const bool cut = IMAGE_Get32(data + 2) > size;
  const bool padded = stride != pitch && stride * (uint64_t)(rows - 1) + pitch <= available;
  if (!padded && (cut || bytes > available)) {
    SYSWIN_Error("Reading pixel data in BMP loading of %s", label);
    return nullptr;
  }
  TImage* image = (TImage*)GetMem(sizeof(TImage));
  if (!image) {
    SYSWIN_Error("Error getting memory for TImage in BMP loading of %s", label);
    return nullptr;
  }
  image->Width = width;
  image->Height = (int32_t)rows;
  image->Bpp = bpp;
  image->Pitch = (int32_t)pitch;
  image->Paleta = nullptr;
  image->Bits = (uint8_t*)GetMem(bytes);
  if (!image->Bits) {
    SYSWIN_Error("Error getting memory for Bits in BMP loading of %s", label);
    IMAGE_Free(image);
    return nullptr;
  }
  if (padded) {
    for (int64_t y = 0; y < rows; y++)
      memcpy(image->Bits + (size_t)y * pitch, data + offset + (size_t)(y * stride), pitch);
  } else {
    memcpy(image->Bits, data + offset, bytes);
  }
  return image;
}

TImage* BMP_Load(const char* path) { return IMAGE_LoadFileWith(path, "BMP", BMP_LoadMem); }
