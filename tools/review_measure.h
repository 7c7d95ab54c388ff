// What a viewer notices, measured frame by frame over a played show: flashes, dark stretches,
// the letterbox, the picture change at given moments (the music's sections, the cuts) and the
// last frame. Frames are 320 x 240, 0x00RRGGBB, as presented.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Flashes: the frame is cut into cells of 20 x 20 pixels; a cell turns when its mean relative
// luminance (linear light, Rec. 709 weights over sRGB) moves by 0.1 or more from its last
// extreme the other way, with the darker side under 0.8. The picture makes a transition when a
// quarter of the cells or more turn the same way within 34 ms (two frames at 60), after one the
// other way; two transitions are a flash. A second with seven transitions or more is "over
// three flashes" (the usual limit for photosensitive viewers). A pattern that moves turns its
// cells out of step and makes no flash.
constexpr int REVIEW_CellSize = 20;
constexpr int REVIEW_CellsX = 320 / REVIEW_CellSize, REVIEW_CellsY = 240 / REVIEW_CellSize;
// Dark: the mean luma (Rec. 601, 0..255) of the picture area, rows 20 .. 219, under this.
constexpr double REVIEW_DarkLuma = 12.0;

enum REVIEW_Letterbox { REVIEW_LB_UNKNOWN = 0, REVIEW_LB_ON, REVIEW_LB_OFF, REVIEW_LB_GREY };

// A stretch of show time with what it reached.
struct REVIEW_Stretch {
  int32_t start = 0, end = 0;  // milliseconds
  double seconds = 0;          // the time counted (dark: fades of a bar or less left out)
  double peak = 0;             // flashes a second at most; dark: the mean luma of its frames
  std::vector<int> bases;      // base sequences it covers
};

// A moment whose picture change is measured: the largest mean absolute luma difference
// (0..255) between the last frame before it and a frame in the 100 ms from it.
struct REVIEW_Moment {
  std::string name;  // the section's name, or "cut to" the base sequence
  int32_t at = 0;
  bool section = false, drop = false;
  int base = -1;      // the base sequence that starts there (cuts)
  double change = -1; // -1: the show never reached it
};

struct REVIEW_Measures {
  double flashPeak = 0;  // flashes a second over a quarter of the picture, at most
  int32_t flashPeakAt = 0;
  std::vector<REVIEW_Stretch> flashStretches;  // seconds over three flashes
  std::vector<REVIEW_Stretch> darkStretches;   // dark for more than 2 s
  double darkLongest = 0;                      // seconds of the longest dark stretch
  int32_t darkLongestAt = 0;
  std::vector<REVIEW_Moment> moments;
  int lastMax = -1;                // the last frame's brightest channel value
  std::vector<int> lastRowsAbove;  // rows of the last frame with a value over 8
  int32_t lastAt = 0;
};

// Classifies a frame's letterbox: ON when rows 0..19 and 220..239 are black (no value over 8)
// with picture along their edges, GREY when the bands are even but not black, OFF when there is
// picture in them, UNKNOWN when the frame is too dark or too even to tell.
REVIEW_Letterbox REVIEW_ClassifyLetterbox(const uint32_t* frame, int32_t pitch);
// The mean luma (Rec. 601, 0..255) of rows 20 .. 219.
double REVIEW_PictureLuma255(const uint32_t* frame, int32_t pitch);

class REVIEW_Meter {
 public:
  // rate: frames a second of show time; moments: the times to measure the change at.
  REVIEW_Meter(double rate, std::vector<REVIEW_Moment> moments);
  ~REVIEW_Meter();
  // One presented frame at show time t; base: the base sequence that drew it; inShortFade: a
  // fade of a bar or less runs over it (its darkness is not counted).
  void Frame(const uint32_t* frame, int32_t pitch, int32_t t, int base, bool inShortFade);
  // Closes the open stretches; the measures are final after it.
  const REVIEW_Measures& Finish();

 private:
  struct State;
  std::unique_ptr<State> s_;
};
