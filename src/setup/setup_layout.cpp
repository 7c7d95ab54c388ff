/*
 * Holds the fixed geometry of the setup dialog and the arithmetic that turns it into pixels. The
 * control table is in dialog units and goes through ControlPixels, while the window's outline and
 * the background lines are already in pixels. The outline is a set of polygons that RegionContains
 * combines for one pixel at a time. A change to the unit conversion therefore moves the controls
 * but not the outline around them.
 */
#include "setup/setup_layout.h"

#include <cmath>

#include "setup/setup_model.h"

namespace ostrel {

// Negative values are mirrored because integer division cuts towards zero: -2 gives -(7 / 2) = -3,
// where (-2 * 3 + 1) / 2 would give -2.
int DluToPixelX(int dlu) { return dlu >= 0 ? (dlu * 3 + 1) / 2 : -((-dlu * 3 + 1) / 2); }
int DluToPixelY(int dlu) { return dlu >= 0 ? (dlu * 13 + 4) / 8 : -((-dlu * 13 + 4) / 8); }

// "Screen size && Color depth" is written with the doubled ampersand of the template's
// mnemonic escape and shown with one; here it is written as shown.
const ControlTemplate kDialogTemplate[] = {
    {kIdDriverList, kKindDropList, "", 226, 30, 129, 66, kPicNone},
    {0, kKindLabel, "Video Driver", 170, 31, 51, 11, kPicNone},
    {kIdResolutionList, kKindDropList, "", 272, 45, 83, 65, kPicNone},
    {0, kKindLabel, "Screen size & Color depth", 170, 46, 97, 11, kPicNone},
    {kIdFullScreen, kKindCheck, "Full screen", 170, 59, 56, 11, kPicNone},
    {kIdBilinear, kKindCheck, "Bilinear Filter", 170, 72, 56, 11, kPicNone},
    {kIdOriginalRatio, kKindCheck, "Original Ratio", 170, 85, 56, 11, kPicNone},
    {kIdMmx, kKindCheck, "MMX", 170, 98, 56, 11, kPicNone},
    {0, kKindGroupBox, "Sound quality", 228, 59, 127, 25, kPicNone},
    {kIdQuality44, kKindOption, "44 KHz", 231, 70, 40, 10, kPicNone},
    {kIdQuality22, kKindOption, "22 KHz", 272, 70, 39, 10, kPicNone},
    {kIdQuality11, kKindOption, "11 KHz", 312, 70, 40, 10, kPicNone},
    {0, kKindGroupBox, "Sound properties", 228, 84, 71, 25, kPicNone},
    {kIdStereo, kKindCheck, "Stereo", 231, 96, 37, 10, kPicNone},
    {kId3D, kKindCheck, "3D", 270, 96, 25, 10, kPicNone},
    {0, kKindGroupBox, "Priority", 301, 84, 91, 25, kPicNone},
    {kIdPriorityList, kKindDropList, "", 305, 94, 84, 71, kPicNone},
    {kIdRun, kKindDefaultButton, "RUN", 358, 17, 50, 21, kPicNone},
    {kIdExit, kKindButton, "EXIT", 358, 40, 50, 21, kPicNone},
    {kIdHelp, kKindButton, "HELP", 358, 63, 50, 21, kPicNone},
    {kIdClose, kKindButton, "X", 397, 5, 13, 11, kPicNone},
    {0, kKindLabel, "Tessarin 2000", 170, 18, 184, 9, kPicNone},
    {0, kKindBlackRect, "", 170, 5, 106, 11, kPicNone},
    {0, kKindPicture, "", 276, 5, 121, 11, kPicTitle},
    {0, kKindPicture, "", -2, 5, 171, 143, kPicArtwork},
    {0, kKindPicture, "", 394, 96, 17, 20, kPicEmblem},
    {0, kKindPicture, "", 45, 42, 32, 30, kPicEmpty},
};
// The header declares the array without a size, so the count has to be taken here.
const int kDialogTemplateCount = sizeof kDialogTemplate / sizeof kDialogTemplate[0];

// Converts both edges and subtracts, so controls that share an edge in dialog units also share it
// in pixels. The title picture ends at 276 + 121 = 397 units, pixel 596, where the "X" button
// starts. That button ends at 410 units, pixel 615, and is 19 pixels wide; its 13 units converted
// alone would give 20.
PixelRect ControlPixels(const ControlTemplate& c) {
  int x1 = DluToPixelX(c.x), y1 = DluToPixelY(c.y);
  int x2 = DluToPixelX(c.x + c.w), y2 = DluToPixelY(c.y + c.h);
  return {x1, y1, x2 - x1, y2 - y1};
}
int DialogPixelWidth() { return DluToPixelX(kDialogWidthDlu); }
int DialogPixelHeight() { return DluToPixelY(kDialogHeightDlu); }

const RegionPoint kRegionRectA[4] = {{128, 7}, {620, 7}, {620, 189}, {128, 189}};
// C and D lie inside A and clear of the ellipse, so the exclusive-or cuts them out. They meet at x
// = 617 without overlapping; a pixel in both would be flipped back in.
const RegionPoint kRegionTriangleC[3] = {{604, 189}, {617, 189}, {617, 155}};
const RegionPoint kRegionRectD[4] = {{617, 7}, {620, 7}, {620, 189}, {617, 189}};

void RegionEllipseB(RegionPoint out[kEllipsePoints]) {
  // Box (2, 7)-(254, 241): centre (128, 124), radii 126 and 117.
  const double cx = 128.0, cy = 124.0, rx = 126.0, ry = 117.0;
  // Corner 0 is (254, 124) and corner 24, a quarter turn on, is (128, 241). The first corner is
  // not repeated at the end.
  for (int i = 0; i < kEllipsePoints; i++) {
    double a = 2.0 * M_PI * i / kEllipsePoints;
    out[i].x = (int)std::lround(cx + rx * std::cos(a));
    out[i].y = (int)std::lround(cy + ry * std::sin(a));
  }
}

namespace {

// Even-odd test of the pixel centre against a polygon: the X server fills a polygon region
// with the pixels whose centres lie inside it.
bool PolygonContains(const RegionPoint* p, int n, int x, int y) {
  double px = x + 0.5, py = y + 0.5;
  bool inside = false;
  // j starts at the last corner, which closes the polygon.
  for (int i = 0, j = n - 1; i < n; j = i++) {
    // Corners are whole numbers and py ends in .5, so no corner lies on the tested row and the
    // division below never sees a level edge.
    if ((p[i].y > py) != (p[j].y > py)) {
      double xc = p[j].x + (py - p[j].y) * (double)(p[i].x - p[j].x) / (p[i].y - p[j].y);
      // Counts edges to the right of the centre. In rectangle A, pixel 619 (centre 619.5) has one
      // and is inside, while pixel 620 has none.
      if (px < xc) inside = !inside;
    }
  }
  return inside;
}

struct EllipsePolygon {
  RegionPoint p[kEllipsePoints];
  EllipsePolygon() { RegionEllipseB(p); }
};

}  // namespace

bool RegionContains(int x, int y) {
  // Built on the first call and kept, so the sines and cosines are not worked out for each pixel.
  static const EllipsePolygon ellipse;
  bool in = PolygonContains(kRegionRectA, 4, x, y) ||
            PolygonContains(ellipse.p, kEllipsePoints, x, y);
  in = in != PolygonContains(kRegionTriangleC, 3, x, y);
  in = in != PolygonContains(kRegionRectD, 4, x, y);
  return in;
}

// These run along row 188 and column 616, the last ones before rectangle A's bottom edge at 189
// and the cut of rectangle D at 617.
const LineSegment kBackgroundLines[2] = {{240, 188, 650, 188}, {616, 1, 616, 188}};

// The space after each \xB7 also ends the hex escape, which would otherwise take in a following E
// or F.
const char* const kAboutHelpLines[5] = {
    "\xC2\xB7 ESC: Quit demo",         "\xC2\xB7 F9: Toggle Music On/off",
    "\xC2\xB7 F10: Show Profile",      "\xC2\xB7 F11: Toggle MMX On/Off",
    "\xC2\xB7 F12: Show Frame Rate",
};

}  // namespace ostrel
