// BRUJA and ELITE: the glow layers' ends, the smear's end, the picture's orientation, the
// reveal of ELITE_Scene2 and frames of the helix scene.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "capture.h"
#include "fixtures.h"
#include "gfx2d/gfx.h"
#include "gfx2d/warp.h"
#include "parts/bruja.h"
#include "parts/elite.h"

namespace {

uint32_t Noise(int x, int y) {
  uint32_t h = (uint32_t)x * 73856093u ^ (uint32_t)y * 19349663u;
  h ^= h >> 13;
  h *= 0x5bd1e995;
  return (h ^ (h >> 15)) & 0x00FFFFFF;
}

// The witch picture: noise, with row 0 of the file marked red (the file's first row is the
// picture's bottom row once turned upside down).
void WritePicture(ShowDir& dir) {
  dir.Tga32("bruja.tga", 320, 240,
            [](int x, int y) { return y == 0 ? 0x00FF0000u : Noise(x, y) | 0x00010101u; });
}

std::vector<uint32_t> LetterboxedPicture() {
  std::vector<uint32_t> p(320 * 240);
  for (int y = 0; y < 240; y++)
    for (int x = 0; x < 320; x++) p[y * 320 + x] = Noise(x, 239 - y) | 0x00010101u;
  for (int x = 0; x < 320; x++) p[239 * 320 + x] = 0x00FF0000u;
  GFX_Letterbox(p.data());
  return p;
}

std::vector<uint32_t> Glowed(std::vector<uint32_t> frame, int c) {
  GFX_Glow32(frame.data(), 20, 220, (int8_t)c);
  return frame;
}

TEST(BrujaLayers, GlowSwellsAndFades) {
  UseMainView();
  std::vector<uint32_t> base(320 * 240);
  for (int i = 0; i < 320 * 240; i++) base[i] = Noise(i % 320, i / 320);
  struct Case {
    void (*layer)(float);
    float t;
    int glow;  // the glow strength the layer must apply (0: none)
  } cases[] = {
      {BRUJA_Layer1, 0.5f, 0},   {BRUJA_Layer1, 0.0f, 127}, {BRUJA_Layer2, 0.0f, 0},
      {BRUJA_Layer2, 0.5f, 127}, {BRUJA_Layer2, 0.25f, 89},
  };
  for (const Case& c : cases) {
    std::memcpy(GBL_Bits, base.data(), base.size() * 4);
    c.layer(c.t);
    EXPECT_EQ(Snapshot(), c.glow ? Glowed(base, c.glow) : base) << c.t << " " << c.glow;
  }
  // 0 is a real no-op: the strength 127 does change the picture.
  EXPECT_NE(Glowed(base, 127), base);
}

TEST(BrujaPart, DarkSmearEndsAtTheFirstThird) {
  UseMainView();
  ShowDir dir;
  WritePicture(dir);  // no helix sprite: the helices draw nothing here
  ErrorCapture errors;
  ASSERT_TRUE(BRUJA_Init());
  const std::vector<uint32_t> plain = LetterboxedPicture();
  BRUJA_PS(0.3175f);  // f = -127: no smear
  EXPECT_EQ(Snapshot(), plain);
  BRUJA_PS(0.9f);
  EXPECT_EQ(Snapshot(), plain);
  BRUJA_PS(0.3f);  // f = -120
  EXPECT_EQ(Snapshot(), Glowed(plain, -120));
  BRUJA_PS(0.3174f);  // f = -126
  EXPECT_EQ(Snapshot(), Glowed(plain, -126));
  BRUJA_PS(0.0f);  // f = 0: nothing
  EXPECT_EQ(Snapshot(), plain);
  BRUJA_Free();
}

TEST(BrujaPart, HelicesAndZoomMove) {
  UseMainView();
  ShowDir dir;
  WritePicture(dir);
  dir.Gif8("partr.gif", 64, 64, [](int x, int y) { return (uint8_t)(SpriteTexel(x, y, 0xFF) & 0xFF); });
  dir.Gif8("partra.gif", 64, 64, [](int, int) { return 9; });
  ASSERT_TRUE(WARP_Init());
  ASSERT_TRUE(BRUJA_Init());
  const std::vector<uint32_t> plain = LetterboxedPicture();
  std::vector<std::vector<uint32_t>> ps, in;
  for (float t : {0.4f, 0.6f, 0.9f}) {
    BRUJA_PS(t);
    ps.push_back(Snapshot());
    EXPECT_GT(Differing(ps.back(), plain), 500) << "helices at " << t;
    BRUJA_IN(t);
    in.push_back(Snapshot());
    EXPECT_GT(LitPixels(in.back(), 20, 219), 300 * 190) << t;
    EXPECT_EQ(LitPixels(in.back(), 0, 19), 0);
  }
  EXPECT_GT(Differing(ps[0], ps[1]), 500);
  EXPECT_GT(Differing(ps[1], ps[2]), 500);
  EXPECT_GT(Differing(in[0], in[1]), 10000);
  EXPECT_GT(Differing(in[1], in[2]), 10000);
  // The view is cleared by the action.
  BRUJA_Action1(0);
  EXPECT_EQ(LitPixels(Snapshot()), 0);
  BRUJA_Free();
  WARP_Free();
}

TEST(BrujaPart, MissingPictureLeavesTheViewBlack) {
  UseMainView();
  ShowDir dir;
  ErrorCapture errors;
  EXPECT_TRUE(BRUJA_Init());  // the load is not checked
  EXPECT_FALSE(errors.messages().empty());
  ClearView(0x00FFFFFF);
  BRUJA_PS(0.5f);
  EXPECT_EQ(LitPixels(Snapshot()), 0);
  BRUJA_Free();
}

struct EliteShow {
  ShowDir dir;
  EliteShow() {
    dir.Gif8("elite1.gif", 320, 240, [](int, int y) { return (uint8_t)(y == 0 ? 255 : 100); });
    dir.Gif8("elite2.gif", 320, 240, [](int x, int) { return (uint8_t)(x % 200 + 20); });
  }
};

TEST(ElitePart, RevealFromTheTop) {
  UseMainView();
  EliteShow show;
  ASSERT_TRUE(ELITE_Init());
  const uint32_t mark = 0x00123456;
  struct Case {
    float t;
    int rows;  // rows 0 .. rows - 1 copied
  } cases[] = {{0.0f, 0}, {0.5f, 120}, {0.25f, 60}, {0.999f, 240}};
  for (const Case& c : cases) {
    ClearView(mark);
    ELITE_Scene2(c.t);
    for (int y = 0; y < 240; y++) {
      const uint32_t want = y >= c.rows ? mark : (y == 0 ? 0x00FCFCFCu : 0x00646464u);
      ASSERT_EQ(GBL_Bits[y * 320 + 7], want) << c.t << " row " << y;
    }
  }
  ELITE_Scene1(0);
  EXPECT_EQ(GBL_Bits[239 * 320 + 10], 0x001C1C1Cu);  // elite2 column 10: index 30 -> 4 * (30 >> 2)
  ELITE_Scene3(0);
  EXPECT_EQ(GBL_Bits[239 * 320 + 10], 0x00646464u);
  ELITE_Free();
}

TEST(ElitePart, MissingPictureFailsTheLoad) {
  UseMainView();
  ErrorCapture errors;
  ShowDir dir;
  dir.Gif8("elite2.gif", 320, 240, [](int, int) { return 1; });
  EXPECT_FALSE(ELITE_Init());
  dir.Gif8("elite1.gif", 32, 24, [](int, int) { return 1; });  // smaller than the view
  EXPECT_FALSE(ELITE_Init());
  ClearView();
  ELITE_Scene3(0);
  EXPECT_EQ(LitPixels(Snapshot()), 0);
  ELITE_Free();
}

TEST(BrujaElite, RegisterInOrder) {
  EXPECT_EQ(RegisteredNames(BRUJA_Register),
            (std::vector<std::string>{"BRUJA_IN", "BRUJA_PS", "BRUJA_Action1", "BRUJA_Layer1",
                                      "BRUJA_Layer2"}));
  EXPECT_EQ(RegisteredNames(ELITE_Register),
            (std::vector<std::string>{"ELITE_Scene1", "ELITE_Scene2", "ELITE_Scene3"}));
}

}  // namespace
