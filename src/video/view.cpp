/*
 * Builds pixel buffers and makes one of them the target for drawing. A view is created first, then
 * set, which copies its fields into the shared globals. Those copies don't follow later changes to
 * the view, and freeing it leaves them pointing at the old pixels until another is set.
 */
#include "video/view.h"

#include "base/memory.h"

uint32_t* GBL_Bits = nullptr;
int32_t GBL_Width = 0;
int32_t GBL_Height = 0;
int32_t GBL_Pitch = 0;
int32_t GBL_Size = 0;
int32_t GBL_SizeBytes = 0;
View* GBL_MainView = nullptr;

View* VIEW_Create(int32_t width, int32_t height, int32_t centerX, int32_t centerY, int32_t pitch,
                  uint32_t* sharedBits) {
  View* view = (View*)GetMem(sizeof(View));
  if (!view) {
    SYSWIN_Error("Not enough memory to make a view");
    return nullptr;
  }
  if (sharedBits) {
    view->Bits = sharedBits;
    view->Kind = 1;
    SYSWIN_Trace("Shared Mem");
  } else {
    // An own buffer is width x height pixels; a size that does not fit 32 bits is refused.
    uint64_t bytes = (width > 0 && height > 0) ? (uint64_t)width * (uint64_t)height * 4u : 0;
    // A zero or negative size gives 0 bytes and fails here too. Pitch plays no part in the size,
    // so it must not exceed width.
    view->Bits = bytes && bytes <= 0xFFFFFFFFu ? (uint32_t*)GetMem((uint32_t)bytes) : nullptr;
    if (!view->Bits) {
      SYSWIN_Error("Not enough memory to get a buffer bits");
      SYSWIN_Trace("Freeing View bits buffer");
      return nullptr;
    }
    view->Kind = 2;
    SYSWIN_Trace("First GetMem");
  }
  view->Pitch = pitch;
  view->Width = width;
  view->Height = height;
  view->CenterX = centerX;
  view->CenterY = centerY;
  SYSWIN_Trace("Width: %i Height: %i Pointer: %p", width, height, (void*)view->Bits);
  return view;
}

void VIEW_Set(View* view) {
  if (!view) {
    SYSWIN_Error("Setting a NULL view?");
    return;
  }
  // Counted by pitch: 240 rows of 320 give 76800 pixels, 307200 bytes.
  GBL_Size = view->Height * view->Pitch;
  GBL_SizeBytes = 4 * GBL_Size;
  GBL_Width = view->Width;
  GBL_Height = view->Height;
  GBL_Pitch = view->Pitch;
  GBL_Bits = view->Bits;
}

void VIEW_Free(View* view) {
  if (!view) {
    SYSWIN_Error("FreeMem of a NULL view?");
    return;
  }
  // Kind 1 has this bit set: those pixels belong to the caller.
  if (view->Kind & 1) return;
  FreeMem(view->Bits);
}
