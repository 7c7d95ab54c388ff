// The dialog's template and its window region. The template is written in dialog units of an
// 8-point sans-serif font; on X there are no dialog units, so they become pixels with that
// font's base units: 1.5 pixels across and 1.625 pixels down per unit. With these the
// 413 x 158 template is 620 x 257 pixels, and the region, the background lines and the
// pictures' pixel sizes (all given in pixels) frame it as they were drawn to.
#pragma once
#include <cstdint>

namespace ostrel {

// round(dlu * 3 / 2) and round(dlu * 13 / 8), half away from zero.
int DluToPixelX(int dlu);
int DluToPixelY(int dlu);

enum ControlKind : uint8_t {
  kKindDropList,
  kKindLabel,
  kKindCheck,
  kKindOption,  // first of a group when it has the group flag
  kKindGroupBox,
  kKindDefaultButton,
  kKindButton,
  kKindBlackRect,
  kKindPicture,
};

enum PictureId : uint8_t { kPicNone, kPicTitle, kPicArtwork, kPicEmblem, kPicEmpty };

struct ControlTemplate {
  int id;  // 0 for controls without an identifier
  ControlKind kind;
  const char* text;
  int x, y, w, h;  // dialog units
  PictureId picture;
};

extern const ControlTemplate kDialogTemplate[];
extern const int kDialogTemplateCount;
constexpr int kDialogWidthDlu = 413;
constexpr int kDialogHeightDlu = 158;

struct PixelRect {
  int x, y, w, h;
};
PixelRect ControlPixels(const ControlTemplate& c);
int DialogPixelWidth();   // 620
int DialogPixelHeight();  // 257

// The window region, in pixels of the dialog window: rectangle A (128, 7)-(620, 189) united
// with the ellipse B in the box (2, 7)-(254, 241), then exclusive-or triangle C (604, 189),
// (617, 189), (617, 155), then exclusive-or rectangle D (617, 7)-(620, 189). Rectangles and
// the ellipse box exclude their right and bottom edges.
struct RegionPoint {
  int x, y;
};
constexpr int kEllipsePoints = 96;
extern const RegionPoint kRegionRectA[4];
extern const RegionPoint kRegionTriangleC[3];
extern const RegionPoint kRegionRectD[4];
// The ellipse B as a polygon of kEllipsePoints corners (the X server takes polygons only).
void RegionEllipseB(RegionPoint out[kEllipsePoints]);
// Whether the pixel (x, y) is inside the region, using the same polygons as the window.
bool RegionContains(int x, int y);

// The background drawing, in pixels.
constexpr uint32_t kBackgroundColour = 0xCCCCCC;
constexpr int kBackgroundW = 650, kBackgroundH = 300;
struct LineSegment {
  int x1, y1, x2, y2;
};
extern const LineSegment kBackgroundLines[2];

// The About box (dialog units) and its help lines.
constexpr int kAboutWidthDlu = 210;
constexpr int kAboutHeightDlu = 146;
extern const char* const kAboutHelpLines[5];

}  // namespace ostrel
