// The .zmc clip decoder through the file layer, every frame of the clip played and the loop
// wrapped, and CLIP_LoadPalette over the same bytes.
#include <cstdint>

#include "base/memory.h"
#include "clip/clip.h"
#include "fuzz_common.h"

namespace {
// Every frame costs the decoder 8000 counted nibbles and the player a rebuilt image, the same
// work for the first frame as for the hundredth: clips that count more frames than this are
// not opened, as a harness skips over-large inputs (their palette is still read). A frame
// count of 0 is still opened (refused by the decoder).
constexpr uint32_t kMaxFrames = 3;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Setup();
  static TVideoClip clip;
  static bool ready = CLIP_Init(&clip);
  if (!ready) fuzz::Fail("CLIP_Init");
  fuzz::Serve("data\\clip.zmc", data, size);
  fuzz::Also("data\\video.col", data, size);
  uint8_t* image = clip.image;
  const bool open = size < 2 || ((uint32_t)data[0] | (uint32_t)data[1] << 8) <= kMaxFrames;
  if (open && CLIP_Open(&clip, "data\\clip.zmc")) {
    // Each frame once (three frames step past the key frame and a delta frame), the last one
    // at the end of the frame buffer, then the wrap to the first frame again.
    for (int32_t i = 0; i <= clip.frameCount; ++i) CLIP_Advance(&clip);
    if (clip.image != image) fuzz::Fail("the clip's image block moved");
    if (clip.frameIndex != (clip.frameCount > 1 ? 1 : 0)) fuzz::Fail("the clip did not loop");
    // The program keeps a clip for the show's length; here the next input needs the room.
    FreeMem(clip.frameData);
  }
  CLIP_LoadPalette(&clip, "data\\video.col");
  return 0;
}
