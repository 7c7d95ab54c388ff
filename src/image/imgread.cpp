/*
 * Runs a memory decoder on a file's contents: the bytes go into one temporary heap block, which is
 * freed as soon as the decoder returns, so a picture must not point into it.
 */
#include "image/imgread.h"

#include <cstdlib>

#include "base/memory.h"

bool IMAGE_ReadWholeFile(FileHandle file, const char* path, uint8_t** data, uint32_t* size) {
  *data = nullptr;
  *size = 0;
  int32_t length = FILE_Size(file);
  if (length <= 0) return true;  // nothing to read: the decoder reports the missing header
  // calloc, so that a read that comes up short leaves zeros rather than heap garbage.
  uint8_t* block = (uint8_t*)calloc(1, (size_t)length);
  if (!block) {
    SYSWIN_Error("Not enough memory to read %i bytes of %s", (int)length, path);
    return false;
  }
  // The length counts from byte 0, so the read has to start there wherever the handle stood.
  FILE_Seek(file, 0, 0);
  if (!FILE_ReadExact(block, 1, (uint32_t)length, file)) {
    SYSWIN_Error("Reading %s: the file ended before its %i bytes", path, (int)length);
    free(block);
    return false;
  }
  *data = block;
  *size = (uint32_t)length;
  return true;
}

TImage* IMAGE_LoadFileWith(const char* path, const char* kind,
                           TImage* (*decode)(const uint8_t* data, uint32_t size, const char* name)) {
  if (!path) {
    SYSWIN_Error("Opening a %s with NULL filename", kind);
    return nullptr;
  }
  SYSWIN_Trace("Loading %s image %s", kind, path);
  FileHandle file = nullptr;
  if (!FILE_Open(&file, path, "rb")) {
    SYSWIN_Error("Opening a %s file %s", kind, path);
    return nullptr;
  }
  uint8_t* data;
  uint32_t size;
  const bool read = IMAGE_ReadWholeFile(file, path, &data, &size);
  // Closing comes before the read result is tested, so a failed read also releases the handle;
  // data is null then, which free accepts.
  if (!FILE_Close(file)) {
    SYSWIN_Error("Closing %s file %s", kind, path);
    free(data);
    return nullptr;
  }
  if (!read) return nullptr;
  // An empty file arrives here as null and 0, which TGA_LoadMem rejects.
  TImage* image = decode(data, size, path);
  free(data);
  return image;
}
