// The review's measures. Everything is worked out on line, frame by frame: the show is a quarter
// of an hour of frames at 60 a second, so no frame is kept but the one before.
#include "review_measure.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
constexpr int kCells = REVIEW_CellsX * REVIEW_CellsY;
constexpr int kQuarter = (kCells + 3) / 4;  // a quarter of the cells, rounded up
constexpr int kOverThree = 7;               // transitions in a second: more than three flashes

// sRGB value to linear light, 0..1.
struct Linear {
  float v[256];
  Linear() {
    for (int i = 0; i < 256; i++) {
      const double c = i / 255.0;
      v[i] = (float)(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
  }
};
const Linear kLinear;

inline double Luma601(uint32_t p) {
  return 0.299 * ((p >> 16) & 0xFF) + 0.587 * ((p >> 8) & 0xFF) + 0.114 * (p & 0xFF);
}
inline int MaxChannel(uint32_t p) {
  return std::max({(int)((p >> 16) & 0xFF), (int)((p >> 8) & 0xFF), (int)(p & 0xFF)});
}

// One cell's luminance walk: the extreme since its last transition and the way it went.
struct Cell {
  double extreme = 0;
  double low = 0, high = 0;  // before the first transition: the range seen
  int dir = 0;               // +1 rising, -1 falling, 0 not yet moved
  bool seen = false;
  int64_t turnedAt = -1;     // the frame of its last turn
};

struct Open {
  bool on = false;
  REVIEW_Stretch s;
  void Add(int base) {
    if (base >= 0 && (s.bases.empty() || s.bases.back() != base)) s.bases.push_back(base);
  }
};
}  // namespace

struct REVIEW_Meter::State {
  double rate;
  int64_t frame = 0;
  int64_t window;  // frames in a second
  int64_t inStep;  // frames within which cells turning count as one transition
  Cell cells[kCells];
  int pictureDir = 0;                // the way the picture's last transition went
  std::vector<int64_t> transitions;  // the picture's, the last second's
  std::vector<int32_t> times;        // show time of every frame
  int32_t timeOf(int64_t frame) const { return frame >= 0 && (size_t)frame < times.size() ? times[(size_t)frame] : 0; }
  REVIEW_Measures m;
  std::vector<uint8_t> previous, luma;  // the luma of the frame before and of this one
  bool hasPrevious = false;
  // Moments being measured: their reference picture (the frame before them) and until when.
  struct Active {
    size_t moment;
    std::vector<uint8_t> reference;
    int32_t until;
  };
  std::vector<Active> active;
  size_t nextMoment = 0;
  std::vector<size_t> order;  // moments by time
  Open flash, dark;
  double darkLumaSum = 0;
  int64_t darkFrames = 0;
  std::vector<uint32_t> last;
  int32_t lastT = 0;
};

double REVIEW_PictureLuma255(const uint32_t* frame, int32_t pitch) {
  double sum = 0.0;
  for (int y = 20; y < 220; y++)
    for (int x = 0; x < 320; x++) sum += Luma601(frame[(size_t)y * pitch + x]);
  return sum / (200.0 * 320.0);
}

REVIEW_Letterbox REVIEW_ClassifyLetterbox(const uint32_t* frame, int32_t pitch) {
  // Per band: the brightest value and whether it is one even colour.
  auto band = [&](int y0, int* maxv, bool* even, uint32_t* colour) {
    int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    *maxv = 0;
    for (int y = y0; y < y0 + 20; y++)
      for (int x = 0; x < 320; x++) {
        const uint32_t p = frame[(size_t)y * pitch + x];
        for (int c = 0; c < 3; c++) {
          const int v = (int)((p >> (8 * c)) & 0xFF);
          lo[c] = std::min(lo[c], v);
          hi[c] = std::max(hi[c], v);
        }
        *maxv = std::max(*maxv, MaxChannel(p));
      }
    *even = hi[0] - lo[0] <= 8 && hi[1] - lo[1] <= 8 && hi[2] - lo[2] <= 8;
    *colour = (uint32_t)((lo[2] + hi[2]) / 2) << 16 | (uint32_t)((lo[1] + hi[1]) / 2) << 8 | (uint32_t)((lo[0] + hi[0]) / 2);
  };
  int topMax, bottomMax;
  bool topEven, bottomEven;
  uint32_t topColour, bottomColour;
  band(0, &topMax, &topEven, &topColour);
  band(220, &bottomMax, &bottomEven, &bottomColour);
  // The picture rows along the bands: how much of them differs from the band beside them.
  auto edge = [&](int y, uint32_t colour) {
    int differing = 0;
    const double c = Luma601(colour);
    for (int x = 0; x < 320; x++)
      if (std::fabs(Luma601(frame[(size_t)y * pitch + x]) - c) > 24.0) differing++;
    return differing;
  };
  const int edgeTop = edge(20, topColour), edgeBottom = edge(219, bottomColour);
  const bool edgeSeen = edgeTop >= 32 || edgeBottom >= 32;  // a tenth of the row
  if (topMax <= 8 && bottomMax <= 8) return edgeSeen ? REVIEW_LB_ON : REVIEW_LB_UNKNOWN;
  if (topEven && bottomEven) return edgeSeen ? REVIEW_LB_GREY : REVIEW_LB_UNKNOWN;
  return REVIEW_LB_OFF;
}

REVIEW_Meter::REVIEW_Meter(double rate, std::vector<REVIEW_Moment> moments) : s_(new State) {
  s_->rate = rate > 0 ? rate : 30.0;
  s_->window = std::max<int64_t>(1, (int64_t)std::llround(s_->rate));
  s_->inStep = std::max<int64_t>(1, (int64_t)std::llround(s_->rate * 0.034));  // 2 frames at 60
  s_->m.moments = std::move(moments);
  s_->order.resize(s_->m.moments.size());
  for (size_t i = 0; i < s_->order.size(); i++) s_->order[i] = i;
  std::stable_sort(s_->order.begin(), s_->order.end(),
                   [&](size_t a, size_t b) { return s_->m.moments[a].at < s_->m.moments[b].at; });
  s_->previous.resize(320 * 240);
  s_->luma.resize(320 * 240);
}

REVIEW_Meter::~REVIEW_Meter() = default;

void REVIEW_Meter::Frame(const uint32_t* frame, int32_t pitch, int32_t t, int base, bool inShortFade) {
  State& s = *s_;
  const int64_t f = s.frame++;

  // Luma of every pixel, for the picture changes.
  for (int y = 0; y < 240; y++)
    for (int x = 0; x < 320; x++) s.luma[(size_t)y * 320 + x] = (uint8_t)std::lround(Luma601(frame[(size_t)y * pitch + x]));

  // Moments reached: the frame before is their reference.
  while (s.nextMoment < s.order.size() && s.m.moments[s.order[s.nextMoment]].at <= t) {
    const size_t k = s.order[s.nextMoment++];
    State::Active a;
    a.moment = k;
    a.reference = s.hasPrevious ? s.previous : s.luma;
    a.until = s.m.moments[k].at + 100;
    s.m.moments[k].change = 0;
    s.active.push_back(std::move(a));
  }
  for (size_t i = 0; i < s.active.size();) {
    State::Active& a = s.active[i];
    if (t >= a.until) {
      s.active.erase(s.active.begin() + (ptrdiff_t)i);
      continue;
    }
    int64_t sum = 0;
    for (size_t p = 0; p < s.luma.size(); p++) sum += std::abs((int)s.luma[p] - (int)a.reference[p]);
    double& change = s.m.moments[a.moment].change;
    change = std::max(change, (double)sum / (double)s.luma.size());
    i++;
  }

  // Flashes: cell by cell, then the picture's. A cell turns when it moves 0.1 from its last
  // extreme; the picture makes a transition when a quarter of the cells turn the same way
  // within a few hundredths of a second (in step, as a flash does: a moving pattern turns its
  // cells at every phase and is not a flash). Two transitions the opposite way make a flash.
  int rising = 0, falling = 0;
  for (int cy = 0; cy < REVIEW_CellsY; cy++)
    for (int cx = 0; cx < REVIEW_CellsX; cx++) {
      double sum = 0;
      for (int y = cy * REVIEW_CellSize; y < (cy + 1) * REVIEW_CellSize; y++) {
        const uint32_t* row = frame + (size_t)y * pitch + cx * REVIEW_CellSize;
        for (int x = 0; x < REVIEW_CellSize; x++) {
          const uint32_t p = row[x];
          sum += 0.2126 * kLinear.v[(p >> 16) & 0xFF] + 0.7152 * kLinear.v[(p >> 8) & 0xFF] +
                 0.0722 * kLinear.v[p & 0xFF];
        }
      }
      const double L = sum / (REVIEW_CellSize * REVIEW_CellSize);
      Cell& c = s.cells[cy * REVIEW_CellsX + cx];
      int turned = 0;
      if (!c.seen) {
        c.seen = true;
        c.low = c.high = L;
      } else if (c.dir == 0) {
        c.low = std::min(c.low, L);
        c.high = std::max(c.high, L);
        if (L - c.low >= 0.1 && c.low < 0.8)
          turned = 1;
        else if (c.high - L >= 0.1 && L < 0.8)
          turned = -1;
      } else if (c.dir > 0) {
        if (L > c.extreme)
          c.extreme = L;
        else if (c.extreme - L >= 0.1 && L < 0.8)
          turned = -1;
      } else {
        if (L < c.extreme)
          c.extreme = L;
        else if (L - c.extreme >= 0.1 && c.extreme < 0.8)
          turned = 1;
      }
      if (turned) {
        c.dir = turned;
        c.extreme = L;
        c.turnedAt = f;
      }
      if (c.dir != 0 && c.turnedAt > f - s.inStep) (c.dir > 0 ? rising : falling)++;
    }
  int turn = 0;
  if (rising >= kQuarter && rising >= falling && s.pictureDir != 1) turn = 1;
  else if (falling >= kQuarter && s.pictureDir != -1) turn = -1;
  if (turn) {
    s.pictureDir = turn;
    s.transitions.push_back(f);
  }
  while (!s.transitions.empty() && s.transitions.front() <= f - s.window) s.transitions.erase(s.transitions.begin());
  const int inSecond = (int)s.transitions.size();
  const double flashes = inSecond / 2.0;
  if (flashes > s.m.flashPeak) {
    s.m.flashPeak = flashes;
    s.m.flashPeakAt = t;
  }
  if (inSecond >= kOverThree) {
    if (!s.flash.on) {
      s.flash.on = true;
      s.flash.s = REVIEW_Stretch();
      // The first transition of the second that went over.
      s.flash.s.start = s.timeOf(s.transitions.front());
      // A stretch that overlaps the one before goes on with it.
      if (!s.m.flashStretches.empty() && s.flash.s.start <= s.m.flashStretches.back().end) {
        s.flash.s = s.m.flashStretches.back();
        s.m.flashStretches.pop_back();
      }
    }
    s.flash.s.end = t;
    s.flash.s.peak = std::max(s.flash.s.peak, flashes);
    s.flash.Add(base);
  } else if (s.flash.on) {
    s.flash.on = false;
    s.flash.s.seconds = (s.flash.s.end - s.flash.s.start) / 1000.0;
    s.m.flashStretches.push_back(s.flash.s);
  }
  s.times.push_back(t);

  // Dark stretches: fades of a bar or less neither count nor break them.
  const double picture = REVIEW_PictureLuma255(frame, pitch);
  if (picture < REVIEW_DarkLuma) {
    if (!s.dark.on) {
      s.dark.on = true;
      s.dark.s = REVIEW_Stretch();
      s.dark.s.start = t;
      s.darkLumaSum = 0;
      s.darkFrames = 0;
    }
    s.dark.s.end = t + (int32_t)std::lround(1000.0 / s.rate);
    if (!inShortFade) s.dark.s.seconds += 1.0 / s.rate;
    s.darkLumaSum += picture;
    s.darkFrames++;
    s.dark.Add(base);
  } else if (s.dark.on) {
    s.dark.on = false;
    s.dark.s.peak = s.darkLumaSum / (double)s.darkFrames;
    if (s.dark.s.seconds > s.m.darkLongest) {
      s.m.darkLongest = s.dark.s.seconds;
      s.m.darkLongestAt = s.dark.s.start;
    }
    if (s.dark.s.seconds > 2.0) s.m.darkStretches.push_back(s.dark.s);
  }

  s.previous.swap(s.luma);
  s.hasPrevious = true;
  s.last.resize(320 * 240);
  for (int y = 0; y < 240; y++) memcpy(&s.last[(size_t)y * 320], frame + (size_t)y * pitch, 320 * 4);
  s.lastT = t;
}

const REVIEW_Measures& REVIEW_Meter::Finish() {
  State& s = *s_;
  if (s.flash.on) {
    s.flash.on = false;
    s.flash.s.seconds = (s.flash.s.end - s.flash.s.start) / 1000.0;
    s.m.flashStretches.push_back(s.flash.s);
  }
  if (s.dark.on) {
    s.dark.on = false;
    s.dark.s.peak = s.darkLumaSum / (double)std::max<int64_t>(1, s.darkFrames);
    if (s.dark.s.seconds > s.m.darkLongest) {
      s.m.darkLongest = s.dark.s.seconds;
      s.m.darkLongestAt = s.dark.s.start;
    }
    if (s.dark.s.seconds > 2.0) s.m.darkStretches.push_back(s.dark.s);
  }
  s.active.clear();
  if (!s.last.empty()) {
    s.m.lastMax = 0;
    s.m.lastRowsAbove.clear();
    for (int y = 0; y < 240; y++) {
      int rowMax = 0;
      for (int x = 0; x < 320; x++) rowMax = std::max(rowMax, MaxChannel(s.last[(size_t)y * 320 + x]));
      if (rowMax > 8) s.m.lastRowsAbove.push_back(y);
      s.m.lastMax = std::max(s.m.lastMax, rowMax);
    }
    s.m.lastAt = s.lastT;
  }
  return s.m;
}
