// The dialog's layout in pixels against its window region.
#include <gtest/gtest.h>

#include "setup/setup_layout.h"

using namespace ostrel;

// Checks the setup dialog's geometry at three levels: single pixels against RegionContains, the
// rectangle ControlPixels gives for each template entry against that same region, and the
// dialog-unit rounding. The tests share no state and call only layout functions and tables, so
// they need no window.
TEST(SetupLayout, RegionIsRectangleAndEllipseLessCornerAndStrip) {
  struct Case {
    int x, y;
    bool in;
    const char* where;
  } cases[] = {
      {300, 100, true, "inside rectangle A"},
      {128, 7, true, "A's top-left corner"},
      {619, 100, false, "the strip D on the right"},
      {616, 100, true, "just left of the strip"},
      {615, 187, false, "the chamfer C"},
      {606, 170, true, "left of the chamfer's edge"},
      {300, 189, false, "below A (bottom edge excluded)"},
      {300, 6, false, "above A"},
      {128, 230, true, "low in the ellipse"},
      {128, 245, false, "below the ellipse"},
      {4, 124, true, "the ellipse's left end"},
      {1, 124, false, "left of the ellipse"},
      {10, 20, false, "outside the ellipse's upper left"},
      {150, 220, true, "ellipse below A"},
      {260, 220, false, "right of the ellipse, below A"},
  };
  for (const Case& c : cases) EXPECT_EQ(RegionContains(c.x, c.y), c.in) << c.where;
}

TEST(SetupLayout, ControlsSitInsideTheRegion) {
  EXPECT_EQ(DialogPixelWidth(), 620);
  EXPECT_EQ(DialogPixelHeight(), 257);
  for (int i = 0; i < kDialogTemplateCount; i++) {
    const ControlTemplate& t = kDialogTemplate[i];
    PixelRect r = ControlPixels(t);
    SCOPED_TRACE(testing::Message() << "control " << t.id << " \"" << t.text << "\" at "
                                    << r.x << "," << r.y << " " << r.w << "x" << r.h);
    if (t.kind == kKindPicture) {
      // Pictures are framed by the region: their middles lie inside it.
      EXPECT_TRUE(RegionContains(r.x + r.w / 2, r.y + r.h / 2));
      continue;
    }
    // A closed drop-down list is one line high, whatever its open height.
    int h = t.kind == kKindDropList ? 20 : r.h;
    // r.x + r.w is one past the last column, so the corner pixels are tested with - 1; without it
    // a control that just fits would be judged by a pixel it does not cover.
    EXPECT_TRUE(RegionContains(r.x, r.y));
    EXPECT_TRUE(RegionContains(r.x + r.w - 1, r.y));
    EXPECT_TRUE(RegionContains(r.x, r.y + h - 1));
    EXPECT_TRUE(RegionContains(r.x + r.w - 1, r.y + h - 1));
    // Nothing crosses the frame lines at x = 616 and y = 188.
    EXPECT_LE(r.x + r.w, 616);
    EXPECT_LE(r.y + h, 188);
  }
}

TEST(SetupLayout, DialogUnitsRoundToPixels) {
  // The values fit x = dlu * 6 / 4 and y = dlu * 13 / 8, rounded to nearest: 413 gives 619.5, so
  // 620 across, and 158 gives 256.75, so 257 down, the dialog's size above. -2 gives -3.25 down,
  // so -3.
  struct Case {
    int dlu, x, y;
  } cases[] = {{0, 0, 0}, {1, 2, 2}, {2, 3, 3}, {5, 8, 8}, {158, 237, 257}, {413, 620, 671}, {-2, -3, -3}};
  for (const Case& c : cases) {
    EXPECT_EQ(DluToPixelX(c.dlu), c.x) << c.dlu;
    EXPECT_EQ(DluToPixelY(c.dlu), c.y) << c.dlu;
  }
}
