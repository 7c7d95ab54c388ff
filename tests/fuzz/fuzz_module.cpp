// The music's opening path on any bytes: libsndfile tries them as a stream first, then the
// Impulse Tracker check and libopenmpt as a module. What opens is then read, moved and read
// again as the player and the export do: every read stays within what was asked, a read past
// the end gives nothing until the position is set again, and the length is a number.
#include <cmath>
#include <cstdint>
#include <vector>

#include "fuzz_common.h"
#include "music/render.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Setup();
  MUSIC_Render* r = MUSIC_RenderOpenMemory(data, size, "fuzz.it");
  if (!r) return 0;
  const double seconds = MUSIC_RenderDuration(r);
  if (!(seconds >= 0) || std::isinf(seconds)) fuzz::Fail("the length is not a number of seconds");
  std::vector<float> out(2 * 2048);
  // A few blocks at the show's rate and at a rate a stream rarely has, stereo then mono.
  const int32_t rates[] = {48000, 11025};
  for (int32_t rate : rates) {
    for (int32_t channels : {2, 1}) {
      size_t total = 0;
      for (int block = 0; block < 4; block++) {
        size_t got = MUSIC_RenderRead(r, rate, channels, out.data(), 2048 / (size_t)channels);
        if (got > 2048 / (size_t)channels) fuzz::Fail("a read gave more frames than asked");
        total += got;
        if (got < 2048 / (size_t)channels) {
          if (!MUSIC_RenderEnded(r)) fuzz::Fail("a short read did not end the music");
          if (MUSIC_RenderRead(r, rate, channels, out.data(), 16) != 0) fuzz::Fail("a read after the end gave frames");
          break;
        }
      }
      (void)total;
      MUSIC_RenderSetPosition(r, 0);
    }
  }
  // Positions inside and outside the song, and times, then a last read.
  MUSIC_RenderSetPosition(r, (3u << 16) | 1u);
  MUSIC_RenderSetPosition(r, 0xFFFFFFFFu);
  MUSIC_RenderSetSeconds(r, seconds / 2);
  MUSIC_RenderSetSeconds(r, -1.0);
  (void)MUSIC_RenderGetPosition(r);
  std::vector<int16_t> pcm(2 * 512);
  if (MUSIC_RenderRead16(r, 22050, 2, pcm.data(), 512) > 512) fuzz::Fail("a 16-bit read gave more frames than asked");
  MUSIC_RenderClose(r);
  return 0;
}
