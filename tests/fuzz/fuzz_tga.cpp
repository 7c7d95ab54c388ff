// TGA_Load through the file layer.
#include "fuzz_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::LoadPicture("data\\picture.tga", data, size, fuzz::kAnyPixels, TGA_Load);
}
