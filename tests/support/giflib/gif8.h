// 8-bit GIF pictures encoded by giflib, for the tests and benchmarks that write the pictures a
// part loads. Only the targets that link giflib compile gif8.cpp (see giflib.cmake).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Encodes w x h palette indices (rows top first) into *out: one image at (0, 0) filling the
// screen, a 256-entry global table whose entry i is palette(i) as 0xRRGGBB, or grey i when no
// palette is given. Returns "" when giflib took everything, else the step that failed.
std::string GiflibGif8(int w, int h, const std::vector<uint8_t>& indices, std::vector<uint8_t>* out,
                       const std::function<uint32_t(int)>& palette = nullptr);
// The same picture written to a file: "" or what failed.
std::string SaveGif8(const std::string& path, int w, int h, const std::vector<uint8_t>& indices,
                     const std::function<uint32_t(int)>& palette = nullptr);
