// The warp appliers and the table fill, plain forms: the bilinear fetch and the streak combines
// one colour byte at a time, the entries one by one.
#include "gfx2d/warp_simd.h"

namespace {

using warp_detail::FetchPlain;

// Per colour byte of the fetched value v and the destination t: v' = max(0, v - fade), then
// t = min(255, t + v') keeping t's fourth byte.
struct Add {
  const uint32_t* src;
  int32_t w, h, fade;
  void operator()(uint32_t* out, const WARP_Entry& e) const {
    const uint32_t v = FetchPlain(src, w, h, e.X, e.Y), t = *out;
    uint32_t r = t & 0xFF000000u;
    for (int32_t shift = 0; shift < 24; shift += 8) {
      int32_t c = (int32_t)((v >> shift) & 255) - fade;
      if (c < 0) c = 0;
      const int32_t sum = (int32_t)((t >> shift) & 255) + c;
      r |= (uint32_t)(sum > 255 ? 255 : sum) << shift;
    }
    *out = r;
  }
};

// t = v' / 2 + t / 2 (each halved first), fourth byte 0.
struct Average {
  const uint32_t* src;
  int32_t w, h, fade;
  void operator()(uint32_t* out, const WARP_Entry& e) const {
    const uint32_t v = FetchPlain(src, w, h, e.X, e.Y), t = *out;
    uint32_t r = 0;
    for (int32_t shift = 0; shift < 24; shift += 8) {
      int32_t c = (int32_t)((v >> shift) & 255) - fade;
      if (c < 0) c = 0;
      r |= (uint32_t)((c >> 1) + (int32_t)(((t >> shift) & 255) >> 1)) << shift;
    }
    *out = r;
  }
};

struct Copy {
  const uint32_t* src;
  int32_t w, h;
  void operator()(uint32_t* out, const WARP_Entry& e) const { *out = FetchPlain(src, w, h, e.X, e.Y); }
};

}  // namespace

void WARP_FillPlain(WARP_Entry* table, int32_t w, int32_t h, WARP_Generator gen, double cx,
                    double cy, double c, double phase) {
  WARP_Entry* e = table;
  for (int32_t y = 1; y <= h - 2; y++)
    for (int32_t x = 1; x <= w - 2; x++, e++)
      *e = warp_detail::MakeEntry(gen, x, y, w, h, cx, cy, c, phase);
}

void WARP_ApplyPlain(const WARP_Entry* table, const uint32_t* src, uint32_t* dst, int32_t w,
                     int32_t h) {
  warp_detail::VisitRows(table, dst, w, h, Copy{src, w, h});
}

void WARP_StreakPlain(const WARP_Entry* table, const uint32_t* src, uint32_t* dst, int32_t w,
                      int32_t h, int32_t cx, int32_t cy, uint8_t fade, WARP_StreakMode mode) {
  const bool outward = mode != WARP_PUSH_ADD;
  if (mode == WARP_PULL_AVERAGE)
    warp_detail::VisitQuadrants(table, dst, w, h, cx, cy, outward, Average{src, w, h, fade});
  else
    warp_detail::VisitQuadrants(table, dst, w, h, cx, cy, outward, Add{src, w, h, fade});
}
