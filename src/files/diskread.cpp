/*
 * Reads in 64 KiB chunks and empties the vector on any failure, so a caller never sees partial
 * data.
 */
#include "files/diskread.h"

#include <cstdio>

FILE_DiskRead FILE_ReadDisk(const char* path, std::vector<uint8_t>* out, size_t limit) {
  out->clear();
  FILE* f = fopen(path, "rb");
  if (!f) return FILE_DISK_CANT_OPEN;
  uint8_t buf[1 << 16];
  size_t n;
  FILE_DiskRead result = FILE_DISK_OK;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) {
    if (out->size() + n > limit) {
      result = FILE_DISK_TOO_LARGE;
      break;
    }
    out->insert(out->end(), buf, buf + n);
  }
  // fread returns 0 at end of file and on error alike; ferror tells them apart.
  if (result == FILE_DISK_OK && ferror(f)) result = FILE_DISK_READ_ERROR;
  fclose(f);
  if (result != FILE_DISK_OK) out->clear();
  return result;
}
