// VIDEOS: the five ".zmc" clips as sequences. The clips are decoded at load (clip/clip.cpp);
// each sequence paces its clip against its progress and draws the image with noise, grey or
// through the shared palette table.
#include "parts/videos.h"

#include "base/memory.h"

#include <cstring>

#include "clip/zmc.h"
#include "guio/guio.h"
#include "video/view.h"

uint8_t VIDEOS_NewFrame = 0;

namespace {

constexpr int32_t kFirstPixel = 6400;   // view row 20
constexpr int32_t kDrawnPixels = ZMC_ImageWidth * ZMC_ImageHeight;

enum { kPelea, kPalo1, kPalo2, kRoto1, kRoto2, kClipCount };

struct VideosState {
  bool constructed = false;
  TVideoClip clips[kClipCount];
  uint32_t table[256];  // the shared palette, filled by the first palette draw
  bool tableFilled = false;
  uint32_t randA = 0x1234, randB = 0x9876;
};
VideosState g_videos;
// The picture the last clip frame laid into the view, as it was drawn (noise and all), and the
// clip it belongs to (-1: none yet). Kept with the state, so a jump in live mode forgets it.
uint32_t g_shown[kDrawnPixels];
int32_t g_shownClip = -1;
const bool kShownKept = MEM_KeepState(&g_shownClip);
// Live mode puts this back as loading left it when it jumps.
const bool kVideosKept = MEM_KeepState(&g_videos);

void ConstructClips() {
  if (g_videos.constructed) return;
  g_videos.constructed = true;
  for (TVideoClip& c : g_videos.clips) CLIP_Init(&c);
}

// Draws the image with noise into view pixels 6400 onwards; lookup maps the noisy byte to a
// pixel (grey or the palette table).
template <typename Lookup>
void DrawPairs(const uint8_t* image, uint32_t* pixels, int32_t noiseMask, Lookup lookup) {
  const uint32_t m = (uint32_t)noiseMask * 257u;
  uint32_t* out = pixels + kFirstPixel;
  for (int32_t i = 0; i < kDrawnPixels / 2; ++i) {
    uint32_t v = (((uint32_t)image[2 * i] | (uint32_t)image[2 * i + 1] << 8) << 2 & 0xFCFCu) +
                 (CLIP_Random() & m);
    out[2 * i] = lookup(v & 0xFF);
    out[2 * i + 1] = lookup((v >> 8) & 0xFF);
  }
}

bool CanDraw(const TVideoClip* clip) {
  return clip->loaded && GBL_Bits && GBL_Width == ZMC_ImageWidth &&
         GBL_Size >= kFirstPixel + kDrawnPixels;
}

// The clip sequences: a frame is drawn when the progress has reached the clip's next frame,
// so a clip never skips frames and never runs ahead of its time. Between two clip frames the
// view gets the last one again, as it was drawn: what the layers above do to the view (a fade,
// the frosted glass) then works on the clip's picture every frame, not again on its own
// result of the frame before.
void PlayClip(int32_t index, float t, bool palette, bool setsFlag) {
  TVideoClip* clip = &g_videos.clips[index];
  if (!CanDraw(clip)) {
    if (setsFlag) VIDEOS_NewFrame = 0;
    return;
  }
  int32_t due = (int32_t)((float)clip->frameCount * t);
  if (due >= clip->frameIndex) {
    if (palette)
      CLIP_DrawPalette(clip, GBL_Bits);
    else
      CLIP_DrawGrey(clip, GBL_Bits);
    std::memcpy(g_shown, GBL_Bits + kFirstPixel, sizeof g_shown);
    g_shownClip = index;
    if (setsFlag) VIDEOS_NewFrame = 1;
  } else if (g_shownClip == index) {
    std::memcpy(GBL_Bits + kFirstPixel, g_shown, sizeof g_shown);
    if (setsFlag) VIDEOS_NewFrame = 1;
  } else if (setsFlag) {
    VIDEOS_NewFrame = 0;
  }
}

void VIDEOS_PELEA(float t) { PlayClip(kPelea, t, false, false); }
void VIDEOS_PALO1(float t) { PlayClip(kPalo1, t, true, true); }
void VIDEOS_PALO2(float t) { PlayClip(kPalo2, t, true, true); }
void VIDEOS_ROTO1(float t) { PlayClip(kRoto1, t, false, true); }
void VIDEOS_ROTO2(float t) { PlayClip(kRoto2, t, false, true); }

}  // namespace

void CLIP_DrawGrey(TVideoClip* clip, uint32_t* pixels) {
  const uint8_t* image = CLIP_Advance(clip);
  DrawPairs(image, pixels, clip->noiseMask, [](uint32_t v) { return v * 0x010101u; });
}

void CLIP_DrawPalette(TVideoClip* clip, uint32_t* pixels) {
  const uint8_t* image = CLIP_Advance(clip);
  if (!g_videos.tableFilled) {
    memcpy(g_videos.table, clip->palette, sizeof g_videos.table);
    g_videos.tableFilled = true;
  }
  const uint32_t* table = g_videos.table;
  DrawPairs(image, pixels, clip->noiseMask, [table](uint32_t v) { return table[v]; });
}

uint32_t CLIP_Random() {
  uint64_t p = (uint64_t)g_videos.randA * (uint64_t)(uint32_t)(g_videos.randA + g_videos.randB);
  uint32_t lo = (uint32_t)p, hi = (uint32_t)(p >> 32);
  g_videos.randB = lo;
  g_videos.randA = (hi ^ lo) + 0xE46Cu;
  return g_videos.randA;
}

void CLIP_ResetState() {
  g_shownClip = -1;
  g_videos.randA = 0x1234;
  g_videos.randB = 0x9876;
  g_videos.tableFilled = false;
}

TVideoClip* VIDEOS_Clip(int32_t index) {
  ConstructClips();
  return (index >= 0 && index < kClipCount) ? &g_videos.clips[index] : nullptr;
}

bool VIDEOS_Init() {
  ConstructClips();
  g_shownClip = -1;
  TVideoClip* c = g_videos.clips;
  CLIP_Open(&c[kPelea], "data\\pelea.zmc");
  c[kPelea].noiseMask = 7;
  c[kPelea].rowShift = 2;
  CLIP_Open(&c[kPalo1], "data\\palo1.zmc");
  c[kPalo1].noiseMask = 7;
  c[kPalo1].rowShift = 2;
  CLIP_LoadPalette(&c[kPalo1], "data\\video.col");
  CLIP_Open(&c[kPalo2], "data\\palo2.zmc");
  c[kPalo2].noiseMask = 7;
  c[kPalo2].rowShift = 2;
  c[kPalo2].loop = 1;
  CLIP_LoadPalette(&c[kPalo2], "data\\video.col");
  CLIP_Open(&c[kRoto1], "data\\roto1.zmc");
  c[kRoto1].noiseMask = 15;
  c[kRoto1].loop = 1;
  CLIP_Open(&c[kRoto2], "data\\roto2.zmc");
  c[kRoto2].noiseMask = 7;
  c[kRoto2].loop = 1;
  return true;
}

void VIDEOS_Free() {}

void VIDEOS_Register() {
  GUIO_AddPublicFunction(VIDEOS_PELEA, "VIDEOS_PELEA");
  GUIO_AddPublicFunction(VIDEOS_PALO1, "VIDEOS_PALO1");
  GUIO_AddPublicFunction(VIDEOS_PALO2, "VIDEOS_PALO2");
  GUIO_AddPublicFunction(VIDEOS_ROTO1, "VIDEOS_ROTO1");
  GUIO_AddPublicFunction(VIDEOS_ROTO2, "VIDEOS_ROTO2");
}

// --- the part as the driver lists it -------------------------------------------------------

namespace {
const char kVideos[] =
    "data\\pelea.zmc, data\\palo1.zmc, data\\palo2.zmc, data\\roto1.zmc, data\\roto2.zmc, data\\video.col";
// The records of the public functions the part registers (tgf names --long, tgf check).
const GUIO_Info kRecords[] = {
    {"VIDEOS_PELEA", GUIO_SEQUENCE, "VIDEOS", "plays the fight clip", kVideos, ""},
    {"VIDEOS_PALO1", GUIO_SEQUENCE, "VIDEOS", "plays the first stick clip", kVideos, ""},
    {"VIDEOS_PALO2", GUIO_SEQUENCE, "VIDEOS", "plays the second stick clip", kVideos, ""},
    {"VIDEOS_ROTO1", GUIO_SEQUENCE, "VIDEOS", "plays the first rotation clip", kVideos, ""},
    {"VIDEOS_ROTO2", GUIO_SEQUENCE, "VIDEOS", "plays the second rotation clip", kVideos, ""},
};
}  // namespace

const PARTS_Part VIDEOS_Part = {"VIDEOS", VIDEOS_Init, VIDEOS_Register, VIDEOS_Free, kRecords, sizeof kRecords / sizeof kRecords[0]};
