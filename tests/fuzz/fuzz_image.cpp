// IMAGE_Load at both depths the parts ask for (8: palette indices as stored, 32: converted),
// the decoder picked by the extension that the input's first byte chooses. The conversion
// visits every pixel, so pictures above kSmallPixels are skipped (the decoders' own harnesses
// take larger ones).
#include "fuzz_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const char* const kNames[] = {"data\\a.gif", "data\\a.tga", "data\\a.bmp", "data\\a.GIF"};
  const char* name = kNames[data[0] & 3];
  int32_t bpp = (data[0] & 4) ? 32 : 8;
  return fuzz::LoadPicture(name, data + 1, size - 1, fuzz::kSmallPixels, [&](const char* n) { return IMAGE_Load(n, bpp); });
}
