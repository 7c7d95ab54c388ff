// TXT2: the captions' texts, the caption that stays after TODO, the shaking copy, and the
// shadowed PRISM lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "capture.h"
#include "gfx2d/font.h"
#include "parts/gbl.h"
#include "parts/txt2.h"
#include "show_fixture.h"

namespace {

class Txt2 : public ::testing::Test {
 protected:
  void SetUp() override {
    show.WriteOpeningPictures();
    show.WriteFlatGif("data/ruido1.gif", 354, 240, 0);  // black noise: only the text lights
  }
  void Load() {
    ASSERT_TRUE(GBL_Init());
    ASSERT_TRUE(TXT2_Init());
  }
  void TearDown() override {
    TXT2_Free();
    GBL_Free();
  }
  // The lit pixels of the view as a plane of 0 / 1.
  std::vector<uint8_t> Lit() const {
    std::vector<uint8_t> m(320 * 240);
    for (int i = 0; i < 320 * 240; i++) m[i] = (view.Bits()[i] & 0xFFFFFF) != 0;
    return m;
  }
  TempShow show;
  MainView view;
};

TEST_F(Txt2, CaptionLinesHaveTheirLengths) {
  const size_t lengths[4][2] = {{9, 9}, {11, 7}, {8, 9}, {12, 9}};
  for (int k = 1; k <= 4; k++)
    for (int line = 1; line <= 2; line++) {
      const char* text = TXT2_CaptionLine(k, line);
      ASSERT_NE(text, nullptr);
      EXPECT_EQ(strlen(text), lengths[k - 1][line - 1]) << text;
      for (const char* c = text; *c; c++) EXPECT_NE(*c, '9') << "the font has no nine";
    }
  EXPECT_EQ(TXT2_CaptionLine(5, 1), nullptr);
}

TEST_F(Txt2, CaptionStaysAfterTodo) {
  Load();
  view.Fill(0);
  TXT2_TODO(0.0f);
  const std::vector<uint8_t> todo = Lit();
  EXPECT_GT(std::count(todo.begin(), todo.end(), 1), 100);
  TXT2_Caption2(0.0f);
  const std::vector<uint8_t> caption = Lit();
  view.Fill(0);
  TXT2_TODO(0.0f);
  EXPECT_EQ(Lit(), caption) << "TODO shows the caption's text plane, not \"todo:\"";
  EXPECT_NE(caption, todo);
}

TEST_F(Txt2, CaptionFramesShareTheSteadyTextAndDifferOnlyByTheJitter) {
  Load();
  std::vector<uint8_t> steady(320 * 240, 0);
  FONT_DrawText(50, 100, TXT2_CaptionLine(1, 1), GBL_Font(), steady.data(), 18, true);
  FONT_DrawText(70, 130, TXT2_CaptionLine(1, 2), GBL_Font(), steady.data(), 18, true);
  std::vector<std::vector<uint8_t>> frames;
  for (int f = 0; f < 12; f++) {
    view.Fill(0);
    TXT2_Caption1(0.5f);
    frames.push_back(Lit());
  }
  bool differ = false;
  for (const auto& lit : frames) {
    for (int i = 0; i < 320 * 240; i++) {
      if (steady[i]) {
        ASSERT_EQ(lit[i], 1) << "steady copy at " << i;
      }
      // The shaken copy is at most a pixel left / two up (line 1) or right / down (line 2).
      const int y = i / 320;
      if (lit[i]) {
        ASSERT_TRUE(y >= 98 && y < 148) << y;
      }
    }
    differ |= lit != frames[0];
  }
  EXPECT_TRUE(differ) << "the jitter moves the second copy";
}

TEST_F(Txt2, PrismLinesAreWhiteWithAShadowAndLeaveTheUpperViewAlone) {
  // A block of text in the picture's rows 130 .. 139, columns 100 .. 149.
  std::vector<uint8_t> px(320 * 200, 0);
  for (int y = 130; y < 140; y++)
    for (int x = 100; x < 150; x++) px[y * 320 + x] = 255;
  show.Save("data/prism2.gif", MakeGif(320, 200, px));
  Load();
  const uint32_t grey = 0x00808080u;
  view.Fill(grey);
  TXT2_PRISM2(0.0f);
  for (int y = 0; y < 120; y++)
    for (int x = 0; x < 320; x++) ASSERT_EQ(view.At(x, y), grey) << x << "," << y;
  // Lightened where the text is (mask 255 lights 128, or the shadow's 1, to 254).
  EXPECT_EQ(view.At(120, 135) & 255, 254u);
  EXPECT_EQ(view.At(100, 130) & 255, 254u);
  // The shadow: one row down, one pixel right of the text's last row and column.
  EXPECT_EQ(view.At(150, 140) & 255, 1u);  // 128 - 255 * 128 / 256
  EXPECT_EQ(view.At(160, 160), grey);
}

TEST_F(Txt2, MissingPrismPictureCostsOnlyItsLine) {
  show.Remove("data/prism3.gif");
  ErrorCapture errors;
  Load();
  EXPECT_FALSE(errors.messages().empty());
  view.Fill(0x00404040u);
  TXT2_PRISM3(0.0f);
  EXPECT_EQ(Differing(view.Copy(), std::vector<uint32_t>(320 * 240, 0x00404040u)), 0);
  TXT2_PRISM1(0.0f);
  EXPECT_GT(Differing(view.Copy(), std::vector<uint32_t>(320 * 240, 0x00404040u)), 1000);
}

}  // namespace
