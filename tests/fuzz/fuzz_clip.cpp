// The .zmc clip decoder through the file layer, a few frames played (both ends of the loop),
// and CLIP_LoadPalette over the same bytes.
#include <cstdint>

#include "base/memory.h"
#include "clip/clip.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Setup();
  static TVideoClip clip;
  static bool ready = CLIP_Init(&clip);
  if (!ready) fuzz::Fail("CLIP_Init");
  fuzz::Serve("data\\clip.zmc", data, size);
  fuzz::Also("data\\video.col", data, size);
  uint8_t* image = clip.image;
  if (CLIP_Open(&clip, "data\\clip.zmc")) {
    // The first frames; a short clip also reaches the end of its loop and wraps.
    for (int32_t i = 0; i < 8; ++i) CLIP_Advance(&clip);
    if (clip.image != image) fuzz::Fail("the clip's image block moved");
    // The program keeps a clip for the show's length; here the next input needs the room.
    FreeMem(clip.frameData);
  }
  CLIP_LoadPalette(&clip, "data\\video.col");
  return 0;
}
