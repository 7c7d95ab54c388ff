// The GIF decoder: the first image of a GIF87a/GIF89a file as 8-bit indices and a 6-bit palette.
//
// The whole file is in memory, so the image-data sub-blocks are first joined into one run of
// code bytes; the code reader is then a plain bit cursor over that run. The LZW string table
// keeps, for every code, where its string was last written in the output and how long it is:
// a string is always its prefix string followed by the first byte of the next string, which
// is exactly where the output already holds it, so expanding a code is a copy from earlier
// output instead of a walk down a prefix chain.
#include <cstdlib>
#include <cstring>

#include "base/memory.h"
#include "image/image.h"
#include "image/imgread.h"

namespace {

const uint32_t kMaxCodes = 4096;  // 12-bit codes

// Module state of the decoder: the string table. Codes at or above the next free code are
// never looked up, so stale entries of an earlier decode or an earlier clear do no harm.
struct GifState {
  int32_t pos[kMaxCodes];   // output offset of the string; -1 = starts with the virtual root
  uint16_t len[kMaxCodes];  // string length in bytes
} g_gif;

// Joins the image-data sub-blocks that start at data[offset] into a new block from malloc with
// 8 zero bytes of slack (the code reader loads 8 bytes at a time). *ended tells whether the
// block terminator was found; otherwise the file ends inside the data and the run holds what
// was there.
uint8_t* JoinSubBlocks(const uint8_t* data, uint32_t size, uint32_t offset, uint32_t* runBytes,
                       bool* ended) {
  uint8_t* run = (uint8_t*)malloc((size_t)(size - offset) + 8);
  if (!run) return nullptr;
  uint32_t n = 0, at = offset;
  *ended = false;
  while (at < size) {
    uint32_t len = data[at++];
    if (len == 0) {
      *ended = true;
      break;
    }
    if (len > size - at) len = size - at;  // cut short by the end of the file
    memcpy(run + n, data + at, len);
    n += len;
    at += len;
  }
  memset(run + n, 0, 8);
  *runBytes = n;
  return run;
}

// Copies len bytes of earlier output from out[from] to out[to] (from + len <= to), writing
// nothing at or past cap. Short strings move as 16-byte blocks when they fit before cap; the
// bytes past len that this writes are overwritten by the following strings or cleared at the
// end of the decode.
inline void CopyString(uint8_t* out, uint32_t to, int32_t from, uint32_t len, uint32_t cap) {
  if (from < 0) {  // the string starts with the virtual root 0 of a stream without a clear code
    out[to++] = 0;
    from = 0;
    if (--len == 0 || to >= cap) return;
  }
  const uint8_t* src = out + from;
  uint8_t* dst = out + to;
  if (to + ((len + 15) & ~15u) <= cap) {
    uint32_t i = 0;
    do {
      uint64_t a, b;
      memcpy(&a, src + i, 8);
      memcpy(&b, src + i + 8, 8);
      memcpy(dst + i, &a, 8);
      memcpy(dst + i + 8, &b, 8);
      i += 16;
    } while (i < len);
  } else {
    if (len > cap - to) len = cap - to;
    memcpy(dst, src, len);  // from + len <= to: the ranges do not overlap
  }
}

// Decodes the LZW code run into out[0 .. cap) and returns the number of pixels written.
// Standard GIF variable-width LZW, codes least significant bit first. Codes not below the
// next free code are taken as the string being defined (previous string plus its own first
// byte); a stream that does not start with a clear code starts as if the previous string were
// the root 0. Decoding stops at the end code, at the end of the run (*exhausted is then set)
// or when out is full.
uint32_t DecodeLzw(const uint8_t* run, uint32_t runBytes, int minCodeSize, uint8_t* out,
                   uint32_t cap, bool* exhausted) {
  const uint32_t clear = 1u << minCodeSize, end = clear + 1, firstFree = clear + 2;
  const uint64_t bitsTotal = (uint64_t)runBytes * 8;
  uint32_t codeSize = minCodeSize + 1, limit = 1u << codeSize, mask = limit - 1;
  uint32_t nextFree = firstFree;
  uint64_t bit = 0;
  uint32_t o = 0;
  int32_t prevPos = -1;  // the previous string: the virtual root 0 until something is written
  uint32_t prevLen = 1;
  int32_t* const pos = g_gif.pos;
  uint16_t* const len = g_gif.len;
  *exhausted = false;

  while (o < cap) {
    if (bit + codeSize > bitsTotal) {  // the data ended before the end code
      *exhausted = true;
      break;
    }
    uint64_t word;
    memcpy(&word, run + (bit >> 3), 8);
    uint32_t code = (uint32_t)(word >> (bit & 7)) & mask;
    bit += codeSize;

    uint32_t curLen;
    if (code < clear) {  // a root: one byte
      out[o] = (uint8_t)code;
      curLen = 1;
    } else if (code >= firstFree && code < nextFree) {  // a string of the table
      curLen = len[code];
      CopyString(out, o, pos[code], curLen, cap);
    } else if (code == clear) {
      codeSize = minCodeSize + 1;
      limit = 1u << codeSize;
      mask = limit - 1;
      nextFree = firstFree;
      do {
        if (bit + codeSize > bitsTotal) {
          *exhausted = true;
          return o;
        }
        memcpy(&word, run + (bit >> 3), 8);
        code = (uint32_t)(word >> (bit & 7)) & mask;
        bit += codeSize;
      } while (code == clear);
      if (code == end) return o;
      if (code >= nextFree) code = 0;
      out[o] = (uint8_t)code;
      prevPos = (int32_t)o;
      prevLen = 1;
      o++;
      continue;  // the first code after a clear defines nothing
    } else if (code == end) {
      break;
    } else {  // the code being defined: the previous string plus its first byte
      curLen = prevLen + 1;
      CopyString(out, o, prevPos, prevLen, cap);
      if (o + prevLen < cap) out[o + prevLen] = prevPos < 0 ? 0 : out[prevPos];
    }

    if (nextFree < limit) {  // below 4096: the table is not yet full
      pos[nextFree] = prevPos;
      len[nextFree] = (uint16_t)(prevLen + 1);
      if (++nextFree == limit && codeSize < 12) {
        codeSize++;
        limit <<= 1;
        mask = limit - 1;
      }
    }
    prevPos = (int32_t)o;
    prevLen = curLen;
    o = (curLen >= cap - o) ? cap : o + curLen;
  }
  return o;
}

// Moves the rows of an interlaced picture, decoded in pass order into from, to their places.
void Deinterlace(const uint8_t* from, uint8_t* to, int32_t width, int32_t height) {
  static const int32_t kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
  const uint8_t* row = from;
  for (int pass = 0; pass < 4; pass++)
    for (int32_t y = kStart[pass]; y < height; y += kStep[pass]) {
      memcpy(to + (size_t)y * width, row, (size_t)width);
      row += width;
    }
}

// Stores a colour table of count entries, each byte reduced to six bits.
void StorePalette(const uint8_t* table, uint32_t count, uint8_t* palette) {
  if (!palette) return;
  memset(palette, 0, 768);
  for (uint32_t i = 0; i < 3 * count; i++) palette[i] = table[i] >> 2;
}

}  // namespace

bool GIF_ReadInfo(const uint8_t* data, uint32_t size, const char* name, GIF_Info* info,
                  uint8_t* palette) {
  const char* label = IMAGE_Label(name);
  if (!data || size < 6) {
    SYSWIN_Error("Reading header from GIF file %s", label);
    return false;
  }
  // Only the three letters are checked: any version text is accepted.
  if (data[0] != 'G' || data[1] != 'I' || data[2] != 'F') {
    SYSWIN_Error("Not a GIF file %s", label);
    return false;
  }
  if (size < 13) {
    SYSWIN_Error("Reading header from GIF file %s", label);
    return false;
  }
  if (palette) memset(palette, 0, 768);
  const uint32_t globalCount = 2u << (data[10] & 7);
  // Everything after the global table: extensions, the image descriptor, a local table and
  // the minimum code size. Reports only when loud.
  struct Parsed {
    int32_t width, height;
    uint8_t packed;
    int minCodeSize;
    uint32_t dataOffset;
  };
  auto parseFrom = [&](uint32_t at, bool loud, Parsed* out) -> bool {
    auto header = [&]() {
      if (loud) SYSWIN_Error("Reading header from GIF file %s", label);
      return false;
    };
    // Extension blocks (graphic control, comments, application data) before the first image
    // are skipped: a label byte, then sub-blocks up to the zero terminator.
    for (;;) {
      if (at >= size) return header();
      if (data[at] == 0x21) {
        at += 2;
        for (;;) {
          if (at >= size) return header();
          uint32_t len = data[at++];
          if (len == 0) break;
          if (len > size - at) return header();
          at += len;
        }
      } else if (data[at] == 0x3B) {
        if (loud) SYSWIN_Error("No image in GIF file %s", label);
        return false;
      } else if (data[at] == 0x2C || loud) {
        break;  // the image separator (not checked further when loud)
      } else {
        return false;
      }
    }
    // Image descriptor: separator, left, top, width, height, packed byte; then a local colour
    // table when the packed byte says so, then the minimum code size.
    if (size - at < 10) return header();
    out->width = (int32_t)IMAGE_Get16(data + at + 5);
    out->height = (int32_t)IMAGE_Get16(data + at + 7);
    out->packed = data[at + 9];
    at += 10;
    if (out->width <= 0 || out->height <= 0 || out->width > IMAGE_MaxSide || out->height > IMAGE_MaxSide) {
      if (loud) SYSWIN_Error("Bad image size %i x %i in GIF file %s", (int)out->width, (int)out->height, label);
      return false;
    }
    if (out->packed & 0x80) {  // a local colour table replaces the global one
      uint32_t count = 2u << (out->packed & 7);
      if (3 * count > size - at) return header();
      if (loud) StorePalette(data + at, count, palette);
      at += 3 * count;
    }
    if (at >= size) return header();
    out->minCodeSize = data[at++];
    if (out->minCodeSize < 2 || out->minCodeSize > 9) {
      if (loud) SYSWIN_Error("Not a GIF file %s", label);
      return false;
    }
    out->dataOffset = at;
    return true;
  };
  // The global colour table is read when the flag says so. Some files clear the flag and still
  // hold the table (of the size the header gives): the table is taken when what follows it
  // reads as a whole image header, and the file is read as the flag says otherwise.
  uint32_t at = 13;
  const bool tableFits = 3 * globalCount <= size - at;
  bool table = (data[10] & 0x80) != 0;
  Parsed quiet;
  if (!table && tableFits && parseFrom(at + 3 * globalCount, false, &quiet)) table = true;
  if (table) {
    if (!tableFits) {
      SYSWIN_Error("Reading header from GIF file %s", label);
      return false;
    }
    StorePalette(data + at, globalCount, palette);
    at += 3 * globalCount;
  }
  Parsed p;
  if (!parseFrom(at, true, &p)) return false;
  const int32_t width = p.width, height = p.height;
  const uint8_t packed = p.packed;
  const int minCodeSize = p.minCodeSize;
  at = p.dataOffset;
  info->Width = width;
  info->Height = height;
  info->MinCodeSize = minCodeSize;
  info->Interlaced = (packed & 0x40) != 0;
  info->DataOffset = at;
  return true;
}

bool GIF_DecodeInto(const uint8_t* data, uint32_t size, const char* name, const GIF_Info* info,
                    uint8_t* bits) {
  const char* label = IMAGE_Label(name);
  if (!data || !info || !bits || info->Width <= 0 || info->Height <= 0 ||
      info->Width > IMAGE_MaxSide || info->Height > IMAGE_MaxSide || info->MinCodeSize < 2 ||
      info->MinCodeSize > 9 || info->DataOffset > size) {
    SYSWIN_Error("Bad arguments to GIF_DecodeInto for %s", label);
    return false;
  }
  const uint32_t pixels = (uint32_t)info->Width * (uint32_t)info->Height;
  uint32_t runBytes;
  bool ended;
  uint8_t* run = JoinSubBlocks(data, size, info->DataOffset, &runBytes, &ended);
  if (!run) {
    SYSWIN_Error("Not enough memory to decode GIF file %s", label);
    return false;
  }
  uint8_t* out = bits;
  if (info->Interlaced) {
    out = (uint8_t*)malloc(pixels);
    if (!out) {
      free(run);
      SYSWIN_Error("Not enough memory to decode GIF file %s", label);
      return false;
    }
  }
  bool exhausted;
  uint32_t written = DecodeLzw(run, runBytes, info->MinCodeSize, out, pixels, &exhausted);
  free(run);
  // Damaged or short data leaves the rest of the picture at 0 (and clears the bytes that
  // block copies wrote past the last string).
  memset(out + written, 0, pixels - written);
  if (info->Interlaced) {
    Deinterlace(out, bits, info->Width, info->Height);
    free(out);
  }
  if (written < pixels && exhausted && !ended) {
    SYSWIN_Error("Truncated image data in GIF file %s", label);
    return false;
  }
  return true;
}

TImage* GIF_LoadMem(const uint8_t* data, uint32_t size, const char* name) {
  const char* label = IMAGE_Label(name);
  GIF_Info info;
  uint8_t palette[768];
  if (!GIF_ReadInfo(data, size, name, &info, palette)) return nullptr;
  TImage* image = (TImage*)GetMem(sizeof(TImage));
  if (!image) {
    SYSWIN_Error("Error getting memory for TImage in GIF loading of %s", label);
    return nullptr;
  }
  image->Paleta = (uint8_t*)GetMem(768);
  if (!image->Paleta) {
    SYSWIN_Error("Error getting memory for Paleta in GIF loading of %s", label);
    return nullptr;
  }
  memcpy(image->Paleta, palette, 768);
  image->Bpp = 8;
  image->Width = info.Width;
  image->Height = info.Height;
  image->Pitch = info.Width;
  image->Bits = (uint8_t*)GetMem((uint32_t)info.Width * (uint32_t)info.Height);
  if (!image->Bits) {
    SYSWIN_Error("Error getting memory for Bits in GIF loading of %s", label);
    IMAGE_Free(image);
    return nullptr;
  }
  if (!GIF_DecodeInto(data, size, name, &info, image->Bits)) {
    IMAGE_Free(image);
    return nullptr;
  }
  return image;
}

TImage* GIF_Load(const char* path) { return IMAGE_LoadFileWith(path, "GIF", GIF_LoadMem); }
