// FADE and HDIST: the darken and whiten levels, the extents they cover, and the glow strengths.
#include <gtest/gtest.h>

#include <cstring>

#include "fixtures.h"
#include "parts/transitions.h"
#include "video/view.h"

namespace {

struct FadeCase {
  const char* name;
  void (*fade)(float);
  float t;
  uint32_t in, out;  // a pixel of the picture area before and after
  bool wholeView;    // the "All" variants cover the letterbox rows too
};

const FadeCase kFades[] = {
    // Level 255 / 256: a full byte loses one step, the fourth byte is kept.
    {"ANegro at 0", FADE_ANegro, 0.0f, 0x12FFFFFFu, 0x12FEFEFEu, false},
    {"ANegro near 1", FADE_ANegro, 0.999f, 0x12FFFFFFu, 0x12000000u, false},
    {"DesdeNegro at 0", FADE_DesdeNegro, 0.0f, 0x00C8C8C8u, 0x00000000u, false},
    // a = trunc(0.5 * 255) = 127: 200 * 127 >> 8 = 99, 100 * 127 >> 8 = 49.
    {"DesdeNegro at 0.5", FADE_DesdeNegro, 0.5f, 0x00C86400u, 0x00633100u, false},
    // Level 0 keeps the colours; whitening always makes the fourth byte 255.
    {"DesdeBlanco at 0", FADE_DesdeBlanco, 0.0f, 0x12345678u, 0xFF345678u, false},
    {"DesdeInverso at 0", FADE_DesdeInverso, 0.0f, 0x12345678u, 0xFF345678u, false},
    // a = 255: 0 becomes 254, 255 stays.
    {"ABlanco at 0", FADE_ABlanco, 0.0f, 0x0000FF00u, 0xFFFEFFFEu, false},
    {"AInverso at 0", FADE_AInverso, 0.0f, 0x0000FF00u, 0xFFFEFFFEu, false},
    // a = 127: 0 + 127 * 255 >> 8 = 126.
    {"DesdeBlanco at 0.5", FADE_DesdeBlanco, 0.5f, 0x00000000u, 0xFF7E7E7Eu, false},
    {"ABlancoAll at 0", FADE_ABlancoAll, 0.0f, 0x00000000u, 0xFFFEFEFEu, true},
    // a = 254: 16 + (254 * 239 >> 8) = 253, and the same for 32 and 48.
    {"DesdeBlancoAll at 0.999", FADE_DesdeBlancoAll, 0.999f, 0x00102030u, 0xFFFDFDFDu, true},
    {"DesdeBlancoAll at 0", FADE_DesdeBlancoAll, 0.0f, 0x00102030u, 0xFF102030u, true},
};

TEST(Fade, LevelsAndExtents) {
  for (const FadeCase& c : kFades) {
    SCOPED_TRACE(c.name);
    UseMainView(c.in);
    c.fade(c.t);
    const std::vector<uint32_t> f = Snapshot();
    for (int y = 0; y < 240; y++) {
      const bool area = y >= 20 && y <= 219;
      const uint32_t want = (area || c.wholeView) ? c.out : c.in;
      for (int x = 0; x < 320; x++)
        ASSERT_EQ(f[y * 320 + x], want) << "x " << x << " y " << y;
    }
  }
}

TEST(Fade, EveryByteValueFollowsTheLevel) {
  // One pixel per byte value in each colour channel, through a level that is not a whole step.
  std::vector<uint32_t> px(256);
  for (uint32_t v = 0; v < 256; v++) px[v] = (v << 16) | ((255 - v) << 8) | (v ^ 0x5A) | 0x7F000000u;
  std::vector<uint32_t> dark = px, white = px;
  FADE_Darken(dark.data(), 256, 0.3f);
  FADE_Whiten(white.data(), 256, 0.3f);
  const uint32_t a = (uint32_t)(0.3f * 255.0f);  // 76
  for (uint32_t i = 0; i < 256; i++) {
    for (int shift = 0; shift < 24; shift += 8) {
      const uint32_t v = (px[i] >> shift) & 255;
      EXPECT_EQ((dark[i] >> shift) & 255, (a * v) >> 8);
      EXPECT_EQ((white[i] >> shift) & 255, v + ((a * (255 - v)) >> 8));
    }
    EXPECT_EQ(dark[i] >> 24, 0x7Fu);
    EXPECT_EQ(white[i] >> 24, 0xFFu);
  }
  // Levels outside [0, 1] are clamped.
  uint32_t p = 0x00808080u;
  FADE_Darken(&p, 1, 7.0f);
  EXPECT_EQ(p, 0x007F7F7Fu);
  FADE_Darken(&p, 1, -3.0f);
  EXPECT_EQ(p, 0u);
}

struct GlowCase {
  const char* name;
  void (*glow)(float);
  float t;
  uint32_t background, spot;  // a row of background with one spot at x = 160
  uint32_t neighbour;         // what the pixel next to the spot becomes (0: unchanged)
};

const GlowCase kGlows[] = {
    {"HDISTIOUT at 0 does nothing", HDISTIOUT_Action, 0.0f, 0x00FFFFFFu, 0x00000000u, 0},
    {"HDISTOUT at 0 does nothing", HDISTOUT_Action, 0.0f, 0x00000000u, 0x00FFFFFFu, 0},
    // c = trunc(sin(0.5 pi') * 80) = 79: the spot spreads losing 79 per pixel.
    {"HDIST at 0.5", HDIST_Action, 0.5f, 0x00000000u, 0x00FFFFFFu, 0x00B0B0B0u},
    // c = trunc(0.5 * 80) = 40.
    {"HDISTOUT at 0.5", HDISTOUT_Action, 0.5f, 0x00000000u, 0x00FFFFFFu, 0x00D7D7D7u},
    // c = -40: a dark spot spreads, gaining 40 per pixel.
    {"HDISTIOUT at 0.5", HDISTIOUT_Action, 0.5f, 0x00FFFFFFu, 0x00000000u, 0x00282828u},
};

TEST(Hdist, StrengthFollowsProgressOverRows20To220) {
  for (const GlowCase& c : kGlows) {
    SCOPED_TRACE(c.name);
    UseMainView(c.background);
    for (int y = 0; y < 240; y++) GBL_Bits[y * 320 + 160] = c.spot;
    const std::vector<uint32_t> before = Snapshot();
    c.glow(c.t);
    const std::vector<uint32_t> f = Snapshot();
    for (int y : {0, 19, 221, 239}) EXPECT_EQ(f[y * 320 + 161], before[y * 320 + 161]) << y;
    for (int y : {20, 120, 220}) {
      const uint32_t want = c.neighbour ? c.neighbour : before[y * 320 + 161];
      EXPECT_EQ(f[y * 320 + 161] & 0xFFFFFFu, want) << y;
      EXPECT_EQ(f[y * 320 + 159] & 0xFFFFFFu, want) << y;
    }
  }
}

}  // namespace
