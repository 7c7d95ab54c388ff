// GBL: the resources several parts share (the caption font and the noise picture) and the
// letterbox public function.
#pragma once
#include "parts/part.h"
#include <cstdint>

// The part for the driver's list: its steps and its catalog records.
extern const PARTS_Part GBL_Part;

struct TImage;
struct FONT_Font;

// Loads the noise picture "data\ruido1.gif" (8 bits) and the font "data\fontzm01.gif"; false
// (reported) when either fails.
bool GBL_Init();
// Registers "GBL_Marge".
void GBL_Register();
// Releases the font and the noise picture; the accessors then give nullptr.
void GBL_Free();

// The shared noise picture (8-bit, at least 320 + 34 columns in the show's data), or nullptr
// before GBL_Init or after GBL_Free.
TImage* GBL_Noise();
// The shared caption font, or nullptr before GBL_Init or after GBL_Free.
FONT_Font* GBL_Font();

// "GBL_Marge": GFX_Letterbox of GBL_Bits.
void GBL_Marge(float t);

// Loads a picture that a part uses as a fixed-size buffer: IMAGE_Load(path, bpp), then checks
// that the record has pixels of that depth and at least minWidth x minHeight of them (a 32-bit
// sprite read with rows of 64 must be exactly 64 wide: pass exactWidth). On a mismatch the
// picture is released, the fault reported and nullptr returned, so no part ever reads past a
// picture that is smaller than the show expects.
TImage* GBL_LoadPicture(const char* path, int32_t bpp, int32_t minWidth, int32_t minHeight,
                        bool exactWidth = false);
// Loads a picture that a part samples as a 256 x 256 texture (a 16-bit texel index): any shape
// holding at least 65,536 texels of the depth asked for will do, so no index reads past it.
// nullptr (reported) otherwise.
TImage* GBL_LoadTexture(const char* path, int32_t bpp);
// True when the current view is the 320 x 240 show format the parts' loops are written for
// (pitch 320); otherwise reports "<part> needs the 320 x 240 view" and gives false.
bool GBL_CheckShowView(const char* part);
