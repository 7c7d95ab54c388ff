/*
 * Turns pixel rows in four layouts into 8-bit PNG files. Each public writer passes WritePng a
 * colour type, a channel count and a lambda that packs one source row into a line buffer. libpng
 * compresses those lines into a byte vector, and the disk is touched only after encoding has
 * succeeded. The compression setting is shared by all four writers and read once per picture, so a
 * change applies from the next one.
 */
#include "export/png.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/memory.h"
#include "base/tempfile.h"

namespace {
bool g_fast = true;

void AppendBytes(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}
// The vector needs no flushing, but a null here would make libpng use its stdio flush, which would
// take the vector for a FILE.
void NoFlush(png_structp) {}

// Writes rows produced by `row(y, buffer)` as an 8-bit PNG of the given colour type. The file
// is made in memory and goes to a new temporary beside path, renamed over it once whole: a
// link planted at the name is replaced, not followed, and a full disk leaves the name as it
// was.
template <typename RowFn>
bool WritePng(const char* path, int32_t width, int32_t height, int colorType, int channels,
              const uint8_t* palette768, RowFn row) {
  // An empty picture fails without a report, unlike the failures below.
  if (width <= 0 || height <= 0) return false;
  std::vector<uint8_t> bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng signals an error by jumping back here with a nonzero value, so a failure in any later
  // png_ call ends in this branch.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    SYSWIN_Error("Can't write picture %s: the encoder failed", path);
    return false;
  }
  png_set_write_fn(png, &bytes, AppendBytes, NoFlush);
  png_set_compression_level(png, g_fast ? 1 : 9);
  png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, colorType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (colorType == PNG_COLOR_TYPE_PALETTE) {
    // Must be set before png_write_info, which writes the palette out. Entry 255 reads bytes 765
    // to 767, so palette768 needs all 768.
    png_color pal[256];
    for (int i = 0; i < 256; i++) pal[i] = {palette768[3 * i], palette768[3 * i + 1], palette768[3 * i + 2]};
    png_set_PLTE(png, info, pal, 256);
  }
  png_write_info(png, info);
  std::vector<uint8_t> line((size_t)width * channels);
  for (int32_t y = 0; y < height; y++) {
    row(y, line.data());
    png_write_row(png, line.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  TEMPFILE_File f;
  bool ok = TEMPFILE_Create(&f, path) && TEMPFILE_Write(&f, bytes.data(), bytes.size()) && TEMPFILE_Commit(&f);
  if (!ok) {
    // Reported before the discard, whose own file calls could change errno.
    SYSWIN_Error("Can't write picture %s: %s", path, strerror(errno));
    TEMPFILE_Discard(&f);
  }
  return ok;
}
}  // namespace

void EXPORT_SetPngFast(bool fast) { g_fast = fast; }

bool EXPORT_WritePngBgrx(const char* path, const uint32_t* pixels, int32_t width, int32_t height,
                         int32_t pitch) {
  return WritePng(path, width, height, PNG_COLOR_TYPE_RGB, 3, nullptr, [&](int32_t y, uint8_t* out) {
    // The pitch counts pixels, not bytes, because src is a uint32_t pointer.
    const uint32_t* src = pixels + (size_t)y * pitch;
    for (int32_t x = 0; x < width; x++) {
      // 0x00112233 gives the bytes 0x11, 0x22, 0x33; the top byte is dropped.
      out[3 * x] = (uint8_t)(src[x] >> 16);
      out[3 * x + 1] = (uint8_t)(src[x] >> 8);
      out[3 * x + 2] = (uint8_t)src[x];
    }
  });
}

bool EXPORT_WritePngRgb(const char* path, const uint8_t* rgb, int32_t width, int32_t height,
                        bool bottomUp) {
  return WritePng(path, width, height, PNG_COLOR_TYPE_RGB, 3, nullptr, [&](int32_t y, uint8_t* out) {
    // With height 4, output row 0 reads source row 3 and row 3 reads row 0.
    int32_t sy = bottomUp ? height - 1 - y : y;
    // Rows must be packed with no padding: at width 5 each starts 15 bytes after the last.
    const uint8_t* src = rgb + (size_t)sy * width * 3;
    for (int32_t i = 0; i < width * 3; i++) out[i] = src[i];
  });
}

bool EXPORT_WritePngGray(const char* path, const uint8_t* gray, int32_t width, int32_t height,
                         int32_t pitch) {
  return WritePng(path, width, height, PNG_COLOR_TYPE_GRAY, 1, nullptr, [&](int32_t y, uint8_t* out) {
    const uint8_t* src = gray + (size_t)y * pitch;
    for (int32_t x = 0; x < width; x++) out[x] = src[x];
  });
}

bool EXPORT_WritePngPalette(const char* path, const uint8_t* indices, int32_t width,
                            int32_t height, int32_t pitch, const uint8_t* palette768) {
  return WritePng(path, width, height, PNG_COLOR_TYPE_PALETTE, 1, palette768,
                  [&](int32_t y, uint8_t* out) {
                    const uint8_t* src = indices + (size_t)y * pitch;
                    for (int32_t x = 0; x < width; x++) out[x] = src[x];
                  });
}
