// The ".zmc" encoder: frame 0 as a key frame, every later frame as deltas chosen against the
// samples the player will have at that point (closed loop), and the nibble stream packed with
// the zero runs (14 n) and value runs (15 c n) of the format.
#include <cstdlib>
#include <cstring>

#include "base/memory.h"
#include "clip/zmc.h"

namespace {

// Collects codes, two per byte, low nibble first.
class CodeWriter {
 public:
  explicit CodeWriter(std::vector<uint8_t>* out) : out_(out) {}
  void Put(uint8_t code) {
    if (half_) {
      out_->back() = (uint8_t)(out_->back() | (code << 4));
    } else {
      out_->push_back(code & 15);
    }
    half_ = !half_;
  }

 private:
  std::vector<uint8_t>* out_;
  bool half_ = false;
};

// The delta nibble that brings s closest to target (ties go to the smaller change, so a
// sample already on target always takes nibble 0). Never 14 or 15.
uint8_t BestDelta(uint8_t s, uint8_t target, int32_t deadZone) {
  if (std::abs((int)s - (int)target) <= deadZone) return 0;
  uint8_t best = 0;
  int bestError = 1 << 30, bestStep = 1 << 30;
  for (uint8_t n = 0; n < ZMC_CodeZeroRun; ++n) {
    int v = (s + ZMC_Delta[n]) & 63;
    int error = std::abs(v - (int)target);
    int step = ZMC_Delta[n] <= 32 ? ZMC_Delta[n] : 64 - ZMC_Delta[n];
    if (error < bestError || (error == bestError && step < bestStep)) {
      best = n;
      bestError = error;
      bestStep = step;
    }
  }
  return best;
}

// Codes a run of `length` equal nibbles of value v (v < 14) with the cheapest mix of runs and
// literals: a zero run costs 2 codes for up to 15 nibbles, a value run 3.
void PutRun(CodeWriter& w, uint8_t v, uint32_t length, ZMC_EncodeStats* st) {
  const uint32_t worthIt = v == 0 ? 3 : 4;
  while (length >= worthIt) {
    uint32_t n = length < ZMC_MaxRun ? length : ZMC_MaxRun;
    if (v == 0) {
      w.Put(ZMC_CodeZeroRun);
      st->zeroRuns++;
    } else {
      w.Put(ZMC_CodeEscape);
      w.Put(v);
      st->valueRuns++;
    }
    w.Put((uint8_t)n);
    length -= n;
  }
  for (; length > 0; --length) {
    w.Put(v);
    st->literals++;
  }
}

}  // namespace

void ZMC_SamplesFromImage(const uint8_t* image, int32_t pitch, uint8_t* samples) {
  auto at = [&](int32_t x, int32_t y) -> int32_t {
    x = x < 0 ? 0 : (x >= ZMC_ImageWidth ? ZMC_ImageWidth - 1 : x);
    y = y < 0 ? 0 : (y >= ZMC_ImageHeight ? ZMC_ImageHeight - 1 : y);
    return image[(size_t)y * (size_t)pitch + (size_t)x];
  };
  static const int32_t kWeight[3] = {1, 2, 1};
  for (int32_t r = 0; r < ZMC_SampleHeight; ++r) {
    for (int32_t k = 0; k < ZMC_SampleWidth; ++k) {
      int32_t sum = 0;
      for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx)
          sum += kWeight[dy + 1] * kWeight[dx + 1] * at(2 * k + dx, 4 * r + dy);
      // sum / 16 is the 8-bit average; a further / 4 makes six bits, rounded to nearest.
      int32_t v = (sum + 32) >> 6;
      samples[r * ZMC_SampleWidth + k] = (uint8_t)(v > 63 ? 63 : v);
    }
  }
}

bool ZMC_Encode(const uint8_t* frames, uint32_t frameCount, const ZMC_EncodeOptions& options,
                std::vector<uint8_t>* file, std::vector<uint8_t>* decoded,
                ZMC_EncodeStats* stats) {
  if (frameCount == 0 || frameCount > ZMC_MaxFrames) {
    SYSWIN_Error("A clip holds 1 to %u frames, not %u", ZMC_MaxFrames, frameCount);
    return false;
  }
  ZMC_EncodeStats local;
  ZMC_EncodeStats* st = stats ? stats : &local;
  *st = ZMC_EncodeStats();
  file->clear();
  file->push_back((uint8_t)frameCount);
  file->push_back((uint8_t)(frameCount >> 8));
  CodeWriter w(file);
  if (decoded) decoded->assign((size_t)frameCount * ZMC_Samples, 0);

  // Key frame: the marker, then 8000 six-bit samples packed big-endian, 3 bytes to 4 samples,
  // each byte as two codes, low nibble first.
  uint8_t s[ZMC_Samples];
  for (int32_t k = 0; k < ZMC_Samples; ++k) s[k] = frames[k] & 63;
  w.Put(ZMC_CodeEscape);
  w.Put(ZMC_CodeEscape);
  for (int32_t k = 0; k < ZMC_Samples; k += 4) {
    const uint8_t bytes[3] = {(uint8_t)(s[k] << 2 | s[k + 1] >> 4),
                              (uint8_t)(s[k + 1] << 4 | s[k + 2] >> 2),
                              (uint8_t)(s[k + 2] << 6 | s[k + 3])};
    for (uint8_t b : bytes) {
      w.Put(b & 15);
      w.Put(b >> 4);
    }
  }
  if (decoded) memcpy(decoded->data(), s, ZMC_Samples);

  // Delta frames: one nibble per sample, in sample order, runs allowed across frames.
  uint8_t runValue = 0;
  uint32_t runLength = 0;
  for (uint32_t f = 1; f < frameCount; ++f) {
    const uint8_t* target = frames + (size_t)f * ZMC_Samples;
    for (int32_t k = 0; k < ZMC_Samples; ++k) {
      uint8_t t = target[k] & 63;
      uint8_t n = BestDelta(s[k], t, options.deadZone);
      s[k] = (uint8_t)((s[k] + ZMC_Delta[n]) & 63);
      uint32_t error = (uint32_t)std::abs((int)s[k] - (int)t);
      if (error > st->maxError) st->maxError = error;
      if (runLength > 0 && n != runValue) {
        PutRun(w, runValue, runLength, st);
        runLength = 0;
      }
      runValue = n;
      runLength++;
    }
    if (decoded) memcpy(decoded->data() + (size_t)f * ZMC_Samples, s, ZMC_Samples);
  }
  if (runLength > 0) PutRun(w, runValue, runLength, st);
  return true;
}
