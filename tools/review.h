// prismar-tool show review: what the show looks like, sequence by sequence. The show is played
// headless in this process; every frame is measured, and a thumbnail is kept N times a second.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "review_measure.h"

// One base sequence of the script (one sheet), with what its frames measured.
struct REVIEW_Base {
  std::string name;
  int32_t start = 0, end = 0;  // milliseconds of show time
  int frames = 0, black = 0, white = 0, frozen = 0;
  std::vector<int> thumbs;     // indices into REVIEW_Run::thumbs
  std::vector<std::pair<int32_t, int32_t>> frozenSpans;  // show times of each frozen stretch
  int letterbox[4] = {0, 0, 0, 0};  // frames by REVIEW_Letterbox: unknown, on, off, grey
};

struct REVIEW_Thumb {
  int32_t t = 0;                    // show time, milliseconds
  int base = -1;                    // index into REVIEW_Run::bases, -1: no base sequence ran
  std::vector<std::string> layers;  // the layer sequences that ran, lowest first
  std::vector<uint32_t> pixels;     // kThumbW x kThumbH, 0x00RRGGBB
};

struct REVIEW_Run {
  double beatMs = 0.0;  // one beat of the music: frames unchanged for longer count as frozen
  double rate = 0.0;    // frames per second of show time
  int frames = 0;
  std::vector<REVIEW_Base> bases;
  std::vector<REVIEW_Thumb> thumbs;
  REVIEW_Measures measures;
  std::string sectionsFrom;  // the timing file the music's sections came from ("": none)
};

// A base sequence's letterbox is mixed when it is on in more than a tenth of its frames and off
// in more than a tenth; not black when the bands are an even colour other than black in more
// than 2 % of them.
bool REVIEW_LetterboxMixed(const REVIEW_Base& b);
bool REVIEW_LetterboxNotBlack(const REVIEW_Base& b);
// The measures in words, then as "figure<TAB>name<TAB>value" lines (for scripts).
std::string REVIEW_MeasuresText(const REVIEW_Run& run);

constexpr int REVIEW_ThumbW = 160, REVIEW_ThumbH = 120;

// The mean luminance (0..1, Rec. 601 weights) of rows 20 .. 219 of a 320 x 240 frame, the
// picture area every scene draws.
double REVIEW_PictureLuma(const uint32_t* frame, int32_t pitch);
// Under 4 %: almost black; over 96 %: almost white.
bool REVIEW_AlmostBlack(double luma);
bool REVIEW_AlmostWhite(double luma);

// Writes one contact sheet per base sequence, a thumbnail per sheet, index.html and
// summary.txt into dir. False (with a message on stderr) when a file cannot be written.
bool REVIEW_WriteSheets(const REVIEW_Run& run, const std::string& dir);
// The summary table: one line per base sequence (span, frames, shares), as text.
std::string REVIEW_SummaryText(const REVIEW_Run& run);
