/*
 * Makes temporary show folders and the picture bytes to put in them. A TempShowDir points the file
 * layer at its folder from construction to destruction, and its Save goes through the same
 * SaveBytes that works on plain paths. The grid functions evaluate a callback row by row, and
 * their results can feed an encoder such as Tga32Bytes.
 */
#include "show_files.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>

#include "files/file.h"

TempShowDir::TempShowDir(const char* prefix) {
  std::string pattern = std::string("/tmp/") + prefix + "XXXXXX";
  // mkdtemp rewrites pattern with the unique name, which dir_ then takes over.
  made_ = mkdtemp(&pattern[0]) != nullptr;
  dir_ = made_ ? pattern : std::string("/tmp/") + prefix;
  std::error_code ec;
  std::filesystem::create_directories(dir_ + "/data", ec);
  FILE_SetShowDir(dir_.c_str());
}

TempShowDir::~TempShowDir() {
  // The show directory is reset before the folder it named is deleted.
  FILE_SetShowDir(".");
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

bool TempShowDir::Save(const std::string& name, const std::vector<uint8_t>& bytes) const {
  return SaveBytes(dir_ + "/" + name, bytes);
}

void TempShowDir::Remove(const std::string& name) const {
  std::error_code ec;
  std::filesystem::remove(dir_ + "/" + name, ec);
}

bool SaveBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first so that the file is closed even after a short write; it also reports errors
  // from flushing buffered data.
  return fclose(f) == 0 && written;
}

std::vector<uint8_t> IndexGrid(int w, int h, const std::function<uint8_t(int, int)>& f) {
  std::vector<uint8_t> out((size_t)w * h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) out[(size_t)y * w + x] = f(x, y);
  return out;
}

std::vector<uint32_t> PixelGrid(int w, int h, const std::function<uint32_t(int, int)>& f) {
  std::vector<uint32_t> out((size_t)w * h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) out[(size_t)y * w + x] = f(x, y);
  return out;
}

std::vector<uint8_t> Tga32Bytes(int w, int h, const std::vector<uint32_t>& pixels,
                                uint8_t descriptor) {
  std::vector<uint8_t> out(18, 0);
  out[2] = 2;  // uncompressed true colour
  // Sizes are stored low byte first: a width of 320 becomes 64, 1.
  out[12] = (uint8_t)(w & 255);
  out[13] = (uint8_t)(w >> 8);
  out[14] = (uint8_t)(h & 255);
  out[15] = (uint8_t)(h >> 8);
  out[16] = 32;
  out[17] = descriptor;
  out.reserve(out.size() + 4 * pixels.size());
  for (uint32_t p : pixels)
    for (int k = 0; k < 4; k++) out.push_back((uint8_t)(p >> (8 * k)));
  return out;
}
