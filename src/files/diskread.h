// Reading a whole file from disk, for tools and the command line (not the show's assets, which
// go through FILE_*): a file larger than `limit` bytes is refused.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

enum FILE_DiskRead { FILE_DISK_OK, FILE_DISK_CANT_OPEN, FILE_DISK_READ_ERROR, FILE_DISK_TOO_LARGE };

FILE_DiskRead FILE_ReadDisk(const char* path, std::vector<uint8_t>* out, size_t limit = (size_t)1 << 30);
