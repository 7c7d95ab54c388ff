// The ".zmc" clip decoder. All decompression happens at load: a clip's code stream is
// expanded into its frame buffer once, and each displayed frame only updates the 8000 samples
// and rebuilds the 320 x 200 image from them.
#include "clip/clip.h"

#include <cstring>

#include "base/memory.h"
#include "clip/zmc.h"
#include "files/file.h"

namespace {

constexpr int32_t kImageBlock = 80000;  // one zero row before the image, rows 200..248 after
constexpr int32_t kImageOffset = 320;
constexpr int32_t kDrawnPixels = ZMC_ImageWidth * ZMC_ImageHeight;
constexpr uint32_t kReadBlock = 2048;

void MakeEmpty(TVideoClip* clip) {
  clip->loaded = 0;
  clip->frameCount = 0;
  clip->frameIndex = 0;
  clip->frameData = nullptr;
  clip->framePosition = nullptr;
  memset(clip->samples, 0, sizeof clip->samples);
  if (clip->image) memset(clip->image, 0, kDrawnPixels);
}

// Reads codes from the stream after the 2-byte count, low nibble of each byte first.
struct CodeReader {
  const uint8_t* data;
  uint64_t nibbles;
  uint64_t at = 0;
  bool Next(uint8_t* code) {
    if (at >= nibbles) return false;
    uint8_t b = data[at >> 1];
    *code = (at & 1) ? (uint8_t)(b >> 4) : (uint8_t)(b & 15);
    at++;
    return true;
  }
};

// Writes nibbles into the expanded buffer: a low nibble sets the byte, a high one adds to it.
struct NibbleWriter {
  uint8_t* out;
  uint64_t capacity;  // in nibbles
  uint64_t at = 0;
  bool Put(uint8_t v, uint64_t n) {
    if (n > capacity - at) return false;
    for (uint64_t i = 0; i < n; ++i, ++at) {
      if (at & 1)
        out[at >> 1] = (uint8_t)(out[at >> 1] + (v << 4));
      else
        out[at >> 1] = v;
    }
    return true;
  }
};

// Expands the code stream into frames (ZMC_ExpandedSize(count) bytes). The stream must count
// exactly count x 8000 nibbles and fill the buffer exactly, which holds only when the one key
// frame comes first; anything else is reported and fails without writing past the buffer.
bool Expand(const uint8_t* data, uint32_t size, const char* name, uint32_t count, uint8_t* frames) {
  CodeReader in{data + 2, (uint64_t)(size - 2) * 2};
  NibbleWriter out{frames, (uint64_t)ZMC_ExpandedSize(count) * 2};
  int64_t remaining = (int64_t)count * ZMC_NibblesPerFrame;
  uint8_t c, c2, n;
  while (remaining > 0) {
    if (!in.Next(&c)) {
      SYSWIN_Error("Clip %s ends before its %u frames are complete", name, count);
      return false;
    }
    bool fits = true;
    if (c < ZMC_CodeZeroRun) {
      fits = out.Put(c, 1);
      remaining -= 1;
    } else if (c == ZMC_CodeZeroRun) {
      if (!in.Next(&n)) continue;  // reported as a short stream on the next turn
      fits = out.Put(0, n);
      remaining -= n;
    } else {
      if (!in.Next(&c2)) continue;
      if (c2 == ZMC_CodeEscape) {
        fits = out.Put(15, 2);
        for (int32_t i = 0; fits && i < ZMC_KeyFrameCodes; ++i) {
          if (!in.Next(&n)) {
            SYSWIN_Error("Clip %s ends inside a key frame", name);
            return false;
          }
          fits = out.Put(n, 1);
        }
        remaining -= ZMC_NibblesPerFrame;
      } else {
        if (!in.Next(&n)) continue;
        fits = out.Put(c2, n);
        remaining -= n;
      }
    }
    if (!fits) {
      SYSWIN_Error("Clip %s expands past its frame buffer of %u frames", name, count);
      return false;
    }
  }
  if (remaining < 0) {
    SYSWIN_Error("Clip %s overshoots its %u frames by %lld nibbles", name, count,
                 (long long)-remaining);
    return false;
  }
  if (out.at != out.capacity || frames[0] != ZMC_KeyMarker) {
    SYSWIN_Error("Clip %s does not hold one key frame followed by delta frames", name);
    return false;
  }
  return true;
}

}  // namespace

bool CLIP_Init(TVideoClip* clip) {
  memset(clip, 0, sizeof *clip);
  clip->noiseMask = 3;
  clip->rowShift = 1;
  clip->loop = 1;
  uint8_t* block = static_cast<uint8_t*>(GetMem(kImageBlock));
  if (!block) return false;
  clip->image = block + kImageOffset;
  return true;
}

bool CLIP_OpenMem(TVideoClip* clip, const uint8_t* data, uint32_t size, const char* name) {
  if (!name) name = "(memory)";
  MakeEmpty(clip);
  if (!clip->image) {
    SYSWIN_Error("Clip %s has no image buffer", name);
    return false;
  }
  if (!data || size < 2) {
    SYSWIN_Error("Clip %s is too short to hold a frame count", name);
    return false;
  }
  uint32_t count = (uint32_t)data[0] | (uint32_t)data[1] << 8;
  if (count == 0) {
    SYSWIN_Error("Clip %s has no frames", name);
    return false;
  }
  // No code counts more than 7.5 nibbles on average (a zero run: 15 for 2 codes), so a stream
  // too short for its count is refused before its frame buffer is taken.
  if ((uint64_t)count * ZMC_NibblesPerFrame > (uint64_t)(size - 2) * 2 * 8 + ZMC_NibblesPerFrame) {
    SYSWIN_Error("Clip %s is too short for its %u frames", name, count);
    return false;
  }
  uint8_t* frames = static_cast<uint8_t*>(GetMem(ZMC_ExpandedSize(count)));
  if (!frames) return false;
  if (!Expand(data, size, name, count, frames)) {
    FreeMem(frames);
    return false;
  }
  clip->frameCount = (int32_t)count;
  clip->frameData = frames;
  clip->framePosition = frames;
  clip->frameIndex = 0;
  clip->loaded = 1;
  return true;
}

bool CLIP_Open(TVideoClip* clip, const char* path) {
  if (!path) {
    SYSWIN_Error("Opening a clip with NULL filename");
    return false;
  }
  SYSWIN_Trace("Loading clip %s", path);
  MakeEmpty(clip);
  FileHandle h = nullptr;
  if (!FILE_Open(&h, path, "rb")) {
    SYSWIN_Error("Opening clip file %s", path);
    return false;
  }
  int32_t size = FILE_Size(h);
  if (size < 2) {
    FILE_Close(h);
    SYSWIN_Error("Clip %s is too short to hold a frame count", path);
    return false;
  }
  uint8_t* bytes = static_cast<uint8_t*>(GetMem((uint32_t)size));
  bool ok = bytes != nullptr;
  for (uint32_t done = 0; ok && done < (uint32_t)size;) {
    uint32_t n = (uint32_t)size - done < kReadBlock ? (uint32_t)size - done : kReadBlock;
    ok = FILE_ReadExact(bytes + done, 1, n, h);
    done += n;
  }
  FILE_Close(h);
  if (!ok) {
    if (bytes) SYSWIN_Error("Reading clip file %s", path);
    FreeMem(bytes);
    return false;
  }
  ok = CLIP_OpenMem(clip, bytes, (uint32_t)size, path);
  FreeMem(bytes);
  return ok;
}

bool CLIP_LoadPalette(TVideoClip* clip, const char* path) {
  if (!path) {
    SYSWIN_Error("Opening a palette with NULL filename");
    return false;
  }
  FileHandle h = nullptr;
  if (!FILE_Open(&h, path, "rb")) {
    SYSWIN_Error("Opening palette file %s", path);
    return false;
  }
  // The palette is 256 colours of three bytes: a shorter file leaves colours undefined, so it
  // is refused rather than filled up.
  uint8_t rgb[768];
  int32_t size = FILE_Size(h);
  bool ok = FILE_ReadExact(rgb, 768, 1, h);
  FILE_Close(h);
  if (!ok) {
    if (size >= 0 && size < 768)
      SYSWIN_Error("Reading palette file %s: %d bytes, a palette needs 768", path, (int)size);
    else
      SYSWIN_Error("Reading palette file %s", path);
    return false;
  }
  for (int k = 0; k < 256; ++k)
    clip->palette[k] = (uint32_t)rgb[3 * k] << 18 | (uint32_t)rgb[3 * k + 1] << 10 |
                       (uint32_t)rgb[3 * k + 2] << 2;
  return true;
}

void CLIP_ApplyFrame(uint8_t* s, const uint8_t* frame) {
  if (frame[0] == ZMC_KeyMarker) {
    const uint8_t* p = frame + 1;
    for (int32_t k = 0; k < ZMC_Samples; k += 4, p += 3) {
      const uint8_t a = p[0], b = p[1], c = p[2];
      s[k] = (uint8_t)(a >> 2);
      s[k + 1] = (uint8_t)(((a << 4) | (b >> 4)) & 63);
      s[k + 2] = (uint8_t)(((b << 2) | (c >> 6)) & 63);
      s[k + 3] = (uint8_t)(c & 63);
    }
    return;
  }
  for (int32_t k = 0; k < ZMC_DeltaFrameBytes; ++k) {
    s[2 * k] = (uint8_t)((s[2 * k] + ZMC_Delta[frame[k] & 15]) & 63);
    s[2 * k + 1] = (uint8_t)((s[2 * k + 1] + ZMC_Delta[frame[k] >> 4]) & 63);
  }
}

// The image is addressed linearly: the neighbours x - 2 and x + 2 of the interpolated rows
// reach into the rows beside them at both ends, and row -1 and rows 200 on are the block's
// zero rows.
void CLIP_BuildImage(const uint8_t* s, uint8_t* I, int32_t rowShift) {
  const int32_t W = ZMC_ImageWidth;
  for (int32_t r = 0; r < ZMC_SampleHeight; ++r) {
    const uint8_t* S = s + r * ZMC_SampleWidth;
    uint8_t* row = I + 4 * r * W;
    for (int32_t k = 0; k < ZMC_SampleWidth - 1; ++k) {
      row[2 * k] = S[k];
      row[2 * k + 1] = (uint8_t)((S[k] + S[k + 1]) >> 1);
    }
    row[318] = S[159];
  }
  for (int32_t r = 0; r < ZMC_SampleHeight; ++r) {
    const uint8_t* A = I + 4 * r * W;
    const uint8_t* B = A + 4 * W;
    uint8_t* row = I + (4 * r + 2) * W;
    for (int32_t x = 0; x < W; ++x)
      row[x] = (uint8_t)((A[x - 2] + 2 * A[x] + A[x + 2] + B[x - 2] + 2 * B[x] + B[x + 2]) >> 3);
  }
  for (int32_t y = 1; y < ZMC_ImageHeight; y += 2) {
    uint8_t* row = I + y * W;
    for (int32_t x = 0; x < W; ++x) row[x] = (uint8_t)((row[x - W] + row[x + W]) >> rowShift);
  }
}

uint8_t* CLIP_Advance(TVideoClip* clip) {
  if (!clip->loaded || clip->frameIndex == -1) return clip->image;
  CLIP_ApplyFrame(clip->samples, clip->framePosition);
  CLIP_BuildImage(clip->samples, clip->image, clip->rowShift);
  if (clip->frameIndex < clip->frameCount - 1) {
    clip->framePosition += clip->frameIndex == 0 ? ZMC_KeyFrameBytes : ZMC_DeltaFrameBytes;
    clip->frameIndex++;
  } else if (clip->loop) {
    clip->frameIndex = 0;
    clip->framePosition = clip->frameData;
    memset(clip->samples, 0, sizeof clip->samples);
  } else {
    clip->frameIndex = -1;
  }
  return clip->image;
}

