// Pictures: the TImage record, loader dispatch by extension and the depth conversions.
#pragma once
#include <cstdint>

struct TImage {
  int32_t Width;
  int32_t Height;
  int32_t Bpp;       // 8 (palette indices), 24 or 32
  int32_t Pitch;     // bytes per row: Width * (Bpp + 1) / 8
  uint8_t* Paleta;   // 768 bytes of 6-bit red, green, blue, or nullptr
  uint8_t* Bits;     // Pitch * Height bytes, rows in decoder order
};

// Loads a GIF, TGA or BMP picture through the file layer (an archive member or a disk file),
// the decoder picked by the name's extension, and converts it to bpp bits when it was stored
// with fewer (8 or 24 to 32; another depth is kept as stored). Returns a record from GetMem
// whose Bits (and Paleta, for 8 bits) are GetMem blocks of their own; nullptr, reported, when
// the file cannot be read or decoded.
TImage* IMAGE_Load(const char* path, int32_t bpp);
// Frees the record's Bits and Paleta blocks (nullptr: nothing). The record itself is not
// freed and its pointers are left as they were: it is the caller's to drop (the parts keep
// their records for the life of the show and forget them at release).
void IMAGE_Free(TImage* image);
bool IMAGE_FlipV(TImage* image);
bool IMAGE_8To32(TImage* dst, TImage* src);
bool IMAGE_24To32(TImage* dst, TImage* src);
// The extension of a name (without its dot, at most three characters, from a buffer the next
// call reuses), or nullptr, reported, when it has none or a longer one.
const char* IMAGE_FileExtension(const char* path);

TImage* GIF_Load(const char* path);
TImage* TGA_Load(const char* path);
TImage* BMP_Load(const char* path);

// --- additions: loading from memory and the GIF decoder in two steps ---

// The extension dispatch of IMAGE_Load without the depth conversion: the record exactly as the
// decoder made it (prismar-tool image info shows it).
TImage* IMAGE_LoadAsStored(const char* path);

// Memory forms of the loaders: data holds a whole file, name picks the decoder (by extension,
// for IMAGE_LoadMem) and labels the messages; it may be null for the three decoders. They
// report and fail exactly as the file forms do, and never read outside [data, data + size).
TImage* IMAGE_LoadMem(const uint8_t* data, uint32_t size, const char* name, int32_t bpp);
TImage* GIF_LoadMem(const uint8_t* data, uint32_t size, const char* name);
TImage* TGA_LoadMem(const uint8_t* data, uint32_t size, const char* name);
TImage* BMP_LoadMem(const uint8_t* data, uint32_t size, const char* name);

// Pictures larger than this on either side are refused by every decoder.
constexpr int32_t IMAGE_MaxSide = 16384;

// What GIF_ReadInfo learns about the first image of a GIF file.
struct GIF_Info {
  int32_t Width;        // from the image descriptor (not the logical screen)
  int32_t Height;
  int32_t MinCodeSize;  // 2..9
  bool Interlaced;
  uint32_t DataOffset;  // offset of the first image-data sub-block's length byte
};

// Checks the header, skips extension blocks before the first image descriptor and stores the
// colour table that applies to that image (the local one when present, else the global one) as
// 256 six-bit red, green, blue entries in palette (768 bytes, unused entries 0; may be null).
// Reports and returns false on a damaged or unsupported header.
bool GIF_ReadInfo(const uint8_t* data, uint32_t size, const char* name, GIF_Info* info,
                  uint8_t* palette);
// Decodes the first image's indices into bits (Width * Height bytes, top row first, interlacing
// undone). Pixels the data does not reach are 0; data past the last pixel is ignored. Reports
// and returns false only when the file ends inside the image data before the picture is full.
// Not reentrant: the LZW string table is module state (the decoder runs on the demo thread).
bool GIF_DecodeInto(const uint8_t* data, uint32_t size, const char* name, const GIF_Info* info,
                    uint8_t* bits);
