// One harness body for the picture loaders: the input served under a name, loaded, checked
// for the record's consistency and released.
#pragma once
#include <strings.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/memory.h"
#include "fuzz_common.h"
#include "image/image.h"

namespace fuzz {

inline void CheckPicture(const TImage* p) {
  if (!p) return;
  // A depth that has no conversion gives an all-zero record, by IMAGE_Load's contract.
  if (!p->Bits && p->Width == 0 && p->Height == 0) return;
  if (p->Width <= 0 || p->Height <= 0 || p->Width > IMAGE_MaxSide || p->Height > IMAGE_MaxSide)
    Fail("a picture record with a side outside 1..IMAGE_MaxSide");
  if (p->Bits) {
    // Touch the first and last byte of the picture: the record must own that much.
    volatile uint8_t first = p->Bits[0];
    volatile uint8_t last = p->Bits[(int64_t)p->Pitch * p->Height - 1];
    (void)first;
    (void)last;
  }
  if (p->Paleta) {
    volatile uint8_t end = p->Paleta[767];
    (void)end;
  }
}

// A GIF of a few bytes may rightly describe a picture of IMAGE_MaxSide x IMAGE_MaxSide: the
// pixels its data does not reach are 0. Taking, clearing and converting 2^28 pixels costs the
// sanitizer build seconds for each such input, and the fuzzer makes them all the time (any
// two bytes of the descriptor). So the harnesses skip pictures that declare more pixels than
// they take, as a harness skips over-large inputs: the GIF harness above kGifPixels (its
// LZW decoder is what it fuzzes), the harnesses that convert or cut every pixel (the depth
// conversion, the font's cells) above kSmallPixels. A header the loader refuses (a side of 0
// or above IMAGE_MaxSide among them) is never skipped, so the side checks stay fuzzed; the
// unit tests load the largest picture.
constexpr uint64_t kGifPixels = 512 * 512;
constexpr uint64_t kSmallPixels = 128 * 128;
// No bound: the TGA and BMP loaders refuse a picture that their bytes cannot fill.
constexpr uint64_t kAnyPixels = (uint64_t)IMAGE_MaxSide * IMAGE_MaxSide;

inline bool HasExtension(const char* name, const char* ext) {
  size_t n = strlen(name);
  return n >= 4 && !strcasecmp(name + n - 4, ext);
}

// The number of pixels the header declares, by the offsets its loader reads; 0 when the
// loader refuses the header (the GIF's read by the decoder's own GIF_ReadInfo).
inline uint64_t DeclaredPixels(const char* name, const uint8_t* data, size_t size) {
  int64_t w = 0, h = 0;
  if (HasExtension(name, ".gif")) {
    GIF_Info info;
    if (size > UINT32_MAX || !GIF_ReadInfo(data, (uint32_t)size, name, &info, nullptr)) return 0;
    w = info.Width;
    h = info.Height;
  } else if (HasExtension(name, ".tga") && size >= 18) {
    w = data[12] | data[13] << 8;
    h = data[14] | data[15] << 8;
  } else if (HasExtension(name, ".bmp") && size >= 30) {
    w = (int32_t)(data[18] | data[19] << 8 | data[20] << 16 | (uint32_t)data[21] << 24);
    h = (int32_t)(data[22] | data[23] << 8 | data[24] << 16 | (uint32_t)data[25] << 24);
    if (h < 0) h = -h;
  }
  if (w <= 0 || h <= 0 || w > IMAGE_MaxSide || h > IMAGE_MaxSide) return 0;
  return (uint64_t)w * (uint64_t)h;
}

// Loads the input as the named picture unless it declares more than maxPixels.
template <typename Load>
int LoadPicture(const char* name, const uint8_t* data, size_t size, uint64_t maxPixels, Load load) {
  Setup();
  if (DeclaredPixels(name, data, size) > maxPixels) return 0;
  Serve(name, data, size);
  TImage* p = load(name);
  CheckPicture(p);
  if (p) {
    IMAGE_Free(p);
    FreeMem(p);  // IMAGE_Free leaves the record itself to the caller
  }
  return 0;
}

}  // namespace fuzz
