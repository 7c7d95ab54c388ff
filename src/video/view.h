// Views: 32-bit frame buffers and the current-view globals every drawing routine reads.
// Pixels are the bytes blue, green, red, fourth byte (0xAARRGGBB little-endian); row 0 is the
// top row; Pitch counts pixels, not bytes.
#pragma once
#include <cstdint>

struct View {
  int32_t Kind;     // 1: the caller's pixels; 2: the view's own, from GetMem
  int32_t Width;
  int32_t Height;
  int32_t Pitch;    // pixels between the starts of two rows
  int32_t CenterX;
  int32_t CenterY;
  uint32_t* Bits;   // first pixel of the top row
};

extern uint32_t* GBL_Bits;
extern int32_t GBL_Width;
extern int32_t GBL_Height;
extern int32_t GBL_Pitch;
extern int32_t GBL_Size;       // Height * Pitch
extern int32_t GBL_SizeBytes;  // 4 * GBL_Size
extern View* GBL_MainView;     // the 320 x 240 view that stays current for the whole show

View* VIEW_Create(int32_t width, int32_t height, int32_t centerX, int32_t centerY, int32_t pitch,
                  uint32_t* sharedBits);
void VIEW_Set(View* view);
void VIEW_Free(View* view);
