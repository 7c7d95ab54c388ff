/*
 * Encodes palette indices as a GIF held in memory: giflib hands its output to a callback that
 * appends to the caller's vector. SaveGif8 runs that encoder first and opens the target file only
 * once it succeeded. Failures travel as strings naming the step, with the empty string meaning
 * success.
 */
#include "giflib/gif8.h"

#include <gif_lib.h>

#include "show_files.h"

namespace {

// EGifOpen stores the vector in UserData; returning the full length tells giflib the write was
// complete.
int Collect(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

}  // namespace

std::string GiflibGif8(int w, int h, const std::vector<uint8_t>& indices, std::vector<uint8_t>* out,
                       const std::function<uint32_t(int)>& palette) {
  if (indices.size() != (size_t)w * h) return "the indices are not w x h";
  int error = 0;
  GifFileType* gif = EGifOpen(out, Collect, &error);
  if (!gif) return "EGifOpen";
  GifColorType colours[256];
  for (int i = 0; i < 256; i++) {
    // Grey entries repeat i in all three bytes: 200 gives 0xC8C8C8.
    const uint32_t c = palette ? palette(i) : 0x010101u * (uint32_t)i;
    colours[i] = {(GifByteType)(c >> 16), (GifByteType)(c >> 8), (GifByteType)c};
  }
  ColorMapObject* map = GifMakeMapObject(256, colours);
  std::string failed;
  if (EGifPutScreenDesc(gif, w, h, 8, 0, map) != GIF_OK) {
    failed = "EGifPutScreenDesc";
  } else if (EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) != GIF_OK) {
    failed = "EGifPutImageDesc";
  } else {
    std::vector<GifPixelType> row(w);
    for (int y = 0; y < h && failed.empty(); y++) {
      // EGifPutLine wants a writable line, so each row is copied from the const indices.
      for (int x = 0; x < w; x++) row[x] = indices[(size_t)y * w + x];
      if (EGifPutLine(gif, row.data(), w) != GIF_OK) failed = "EGifPutLine";
    }
  }
  // Closing also runs after a failed step, but an earlier failure keeps its name.
  if (EGifCloseFile(gif, &error) != GIF_OK && failed.empty()) failed = "EGifCloseFile";
  GifFreeMapObject(map);
  return failed;
}

std::string SaveGif8(const std::string& path, int w, int h, const std::vector<uint8_t>& indices,
                     const std::function<uint32_t(int)>& palette) {
  std::vector<uint8_t> out;
  const std::string failed = GiflibGif8(w, h, indices, &out, palette);
  if (!failed.empty()) return failed;
  return SaveBytes(path, out) ? "" : "cannot write " + path;
}
