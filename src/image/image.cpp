// The TImage record: loader dispatch by extension, the depth conversions and the row flip.
#include "image/image.h"

#include <cstring>
#include <strings.h>

#include "base/memory.h"
#include "image/imgread.h"

namespace {

// Module state: the extension buffer of IMAGE_FileExtension (a dot, at most three
// characters and the terminating zero).
struct ImageState {
  char extension[5];
} g_image;

enum ImageKind { KIND_NONE, KIND_GIF, KIND_BMP, KIND_TGA };

// Picks the decoder from the name's extension; reports the names it cannot place.
ImageKind KindOf(const char* path) {
  const char* ext = IMAGE_FileExtension(path);
  if (!ext) {
    SYSWIN_Error("Bad extension returned from IMAGE_FileExtension in IMAGE_Load");
    return KIND_NONE;
  }
  if (!strcasecmp(ext, "gif")) return KIND_GIF;
  if (!strcasecmp(ext, "bmp")) return KIND_BMP;
  if (!strcasecmp(ext, "tga")) return KIND_TGA;
  SYSWIN_Error("Unknown picture type \"%s\" of %s in IMAGE_Load", ext, path);
  return KIND_NONE;
}

// Gives back the decoder's record when it has the wanted depth; otherwise a new record holding
// the conversion (all zero when no conversion applies or it failed), releasing the decoder's.
TImage* ToDepth(TImage* image, int32_t bpp) {
  if (image->Bpp == bpp) return image;
  TImage* converted = (TImage*)GetMem(sizeof(TImage));
  if (converted) {
    if (image->Bpp == 8 && bpp == 32)
      IMAGE_8To32(converted, image);
    else if (image->Bpp == 24 && bpp == 32)
      IMAGE_24To32(converted, image);
  }
  IMAGE_Free(image);
  return converted;
}

// Checks a conversion's source size: both sides positive and the 32-bit result addressable.
bool ConvertibleSize(const TImage* src) {
  return src->Width > 0 && src->Height > 0 &&
         (uint64_t)src->Width * (uint64_t)src->Height * 4 <= 0xFFFFFFFFull;
}

}  // namespace

const char* IMAGE_FileExtension(const char* path) {
  if (!path) {
    SYSWIN_Error("Get file extension from empty Path?");
    return nullptr;
  }
  // From the last character back to the second one (index 0 is never looked at), copied into
  // the buffer from its end, until the copied character is a dot.
  char* buffer = g_image.extension;
  buffer[4] = 0;
  int slot = 3;
  for (size_t i = strlen(path); i-- > 1;) {
    if (slot < 0) {
      // Four characters and still no dot: longer than the buffer holds.
      SYSWIN_Error("Extension too long in IMAGE_FileExtension: %s", path);
      return nullptr;
    }
    buffer[slot] = path[i];
    if (path[i] == '.') return buffer + slot + 1;
    slot--;
  }
  SYSWIN_Error("Not . found in IMAGE_FileExtension");
  return nullptr;
}

TImage* IMAGE_LoadAsStored(const char* path) {
  if (!path) {
    SYSWIN_Error("Loading a NULL filename image?");
    return nullptr;
  }
  switch (KindOf(path)) {
    case KIND_GIF: return GIF_Load(path);
    case KIND_BMP: return BMP_Load(path);
    case KIND_TGA: return TGA_Load(path);
    default: return nullptr;
  }
}

TImage* IMAGE_Load(const char* path, int32_t bpp) {
  TImage* image = IMAGE_LoadAsStored(path);
  return image ? ToDepth(image, bpp) : nullptr;
}

TImage* IMAGE_LoadMem(const uint8_t* data, uint32_t size, const char* name, int32_t bpp) {
  if (!name) {
    SYSWIN_Error("Loading a NULL filename image?");
    return nullptr;
  }
  TImage* image = nullptr;
  switch (KindOf(name)) {
    case KIND_GIF: image = GIF_LoadMem(data, size, name); break;
    case KIND_BMP: image = BMP_LoadMem(data, size, name); break;
    case KIND_TGA: image = TGA_LoadMem(data, size, name); break;
    default: return nullptr;
  }
  return image ? ToDepth(image, bpp) : nullptr;
}

void IMAGE_Free(TImage* image) {
  if (!image) return;
  if (image->Bits) FreeMem(image->Bits);
  if (image->Paleta) FreeMem(image->Paleta);
}

bool IMAGE_FlipV(TImage* image) {
  if (!image) {
    SYSWIN_Error("IMAGE_FlipV NULL source");
    return false;
  }
  if (!image->Bits) {
    SYSWIN_Error("IMAGE_FlipV NULL source bits");
    return false;
  }
  if (image->Pitch <= 0 || image->Height <= 1) return true;  // nothing to swap
  uint8_t* scratch = (uint8_t*)GetMem((uint32_t)image->Pitch);
  if (!scratch) {
    SYSWIN_Error("IMAGE_FlipV Not enough memory for tmp exchange bits");
    return false;
  }
  const size_t pitch = (size_t)image->Pitch;
  uint8_t* top = image->Bits;
  uint8_t* bottom = image->Bits + (size_t)(image->Height - 1) * pitch;
  while (top < bottom) {
    memcpy(scratch, top, pitch);
    memcpy(top, bottom, pitch);
    memcpy(bottom, scratch, pitch);
    top += pitch;
    bottom -= pitch;
  }
  FreeMem(scratch);
  return true;
}

namespace {
// The checks and the destination both conversions share, in their order, each failure reported
// with the conversion's own name: the 32-bit record with a new buffer of Width x Height pixels.
bool StartConversion(const char* name, TImage* dst, const TImage* src, int32_t bpp) {
  if (!dst) {
    SYSWIN_Error("%s NULL destination", name);
    return false;
  }
  if (!src) {
    SYSWIN_Error("%s NULL source", name);
    return false;
  }
  if (!src->Bits) {
    SYSWIN_Error("%s NULL source bits", name);
    return false;
  }
  if (src->Bpp != bpp) {
    SYSWIN_Error("%s source is not %ibpp", name, (int)bpp);
    return false;
  }
  // An 8-bit TGA or BMP carries no palette: there is nothing to take the colours from.
  if (bpp == 8 && !src->Paleta) {
    SYSWIN_Error("%s source has no palette", name);
    return false;
  }
  if (!ConvertibleSize(src)) {
    SYSWIN_Error("%s bad source size %i x %i", name, (int)src->Width, (int)src->Height);
    return false;
  }
  dst->Width = src->Width;
  dst->Height = src->Height;
  dst->Pitch = 4 * src->Width;
  dst->Bpp = 32;
  dst->Paleta = nullptr;
  dst->Bits = (uint8_t*)GetMem(4u * (uint32_t)src->Width * (uint32_t)src->Height);
  if (!dst->Bits) {
    SYSWIN_Error("%s Error getting memory from destination", name);
    return false;
  }
  return true;
}
}  // namespace

bool IMAGE_8To32(TImage* dst, TImage* src) {
  if (!StartConversion("IMAGE_8To32", dst, src, 8)) return false;
  const uint32_t pixels = (uint32_t)src->Width * (uint32_t)src->Height;
  // Each 6-bit component times four (63 becomes 252): 0x00RRGGBB words.
  uint32_t colour[256];
  for (int i = 0; i < 256; i++) {
    const uint8_t* p = src->Paleta + 3 * i;
    colour[i] = ((uint32_t)(p[0] * 4) << 16) | ((uint32_t)(p[1] * 4) << 8) | (uint32_t)(p[2] * 4);
  }
  const uint8_t* in = src->Bits;
  uint8_t* out = dst->Bits;
  for (uint32_t i = 0; i < pixels; i++) {
    uint32_t c = colour[in[i]];
    out[4 * i + 0] = (uint8_t)c;
    out[4 * i + 1] = (uint8_t)(c >> 8);
    out[4 * i + 2] = (uint8_t)(c >> 16);
    out[4 * i + 3] = 0;
  }
  return true;
}

bool IMAGE_24To32(TImage* dst, TImage* src) {
  if (!StartConversion("IMAGE_24To32", dst, src, 24)) return false;
  const uint32_t pixels = (uint32_t)src->Width * (uint32_t)src->Height;
  const uint8_t* in = src->Bits;
  uint8_t* out = dst->Bits;
  for (uint32_t i = 0; i < pixels; i++) {
    out[4 * i + 0] = in[3 * i + 0];
    out[4 * i + 1] = in[3 * i + 1];
    out[4 * i + 2] = in[3 * i + 2];
    out[4 * i + 3] = 0;
  }
  return true;
}
