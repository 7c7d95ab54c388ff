#include "base/span.h"

#include <cmath>
#include <cstdint>

#include "base/options.h"

namespace {
// The rate in millionths of a frame per second when it has at most six decimals, else 0.
int64_t MicroRate(double fps) {
  if (!(fps > 0) || fps > 1e9) return 0;
  double scaled = fps * 1e6;
  int64_t m = (int64_t)std::llround(scaled);
  return m > 0 && std::fabs(scaled - (double)m) < 1e-4 ? m : 0;
}

int64_t Clamp(__int128 v) {
  if (v > (__int128)INT64_MAX) return INT64_MAX;
  if (v < (__int128)INT64_MIN) return INT64_MIN;
  return (int64_t)v;
}

// round(k * units / fps) for k >= 0: exactly (halves up) for a six-decimal rate.
int64_t Scaled(int64_t k, int64_t units, double fps) {
  if (k <= 0 || !(fps > 0)) return 0;
  if (int64_t m = MicroRate(fps)) {
    __int128 num = (__int128)2 * k * units * 1000000 + m;
    return Clamp(num / ((__int128)2 * m));
  }
  double v = std::round((double)k * (double)units / fps);
  return v >= 9.2e18 ? INT64_MAX : (int64_t)v;
}
}  // namespace

int64_t SPAN_FrameMicros(int64_t k, double fps) { return Scaled(k, 1000000, fps); }

int64_t SPAN_Sample(int64_t k, int32_t rate, double fps) { return rate > 0 ? Scaled(k, rate, fps) : 0; }

int64_t SPAN_FramesBefore(int64_t ms, double fps) {
  if (ms <= 0 || !(fps > 0)) return 0;
  // The first frame at or past the time: guessed from the rate, then stepped to exactly where
  // the clock puts it (the clock's time only grows with the frame number).
  const int64_t limit = ms * 1000;
  double guess = std::ceil((double)ms * fps / 1000.0);
  int64_t k = guess < 0 ? 0 : guess > 4e15 ? (int64_t)4e15 : (int64_t)guess;
  while (k > 0 && SPAN_FrameMicros(k - 1, fps) >= limit) k--;
  while (SPAN_FrameMicros(k, fps) < limit) k++;
  return k;
}

void SPAN_Frames(int32_t startMs, int32_t fromMs, int32_t endMs, double fps, int64_t* first,
                 int64_t* count) {
  int64_t a = SPAN_FramesBefore((int64_t)fromMs - startMs, fps);
  int64_t b = SPAN_FramesBefore((int64_t)endMs - startMs, fps);
  *first = a;
  *count = b > a ? b - a : 0;
}

int64_t SPAN_FramesLeft(int64_t frame, int32_t clockMs, int32_t endMs, double fps) {
  if (frame < 0) frame = 0;
  // The run's clock is clockMs - FrameMs(frame) + FrameMs(k) at frame k.
  int64_t now = SPAN_FrameMicros(frame, fps) / 1000;
  int64_t left = SPAN_FramesBefore((int64_t)endMs - clockMs + now, fps) - frame;
  return left > 0 ? left : 0;
}

int32_t SPAN_Ms(double seconds) {
  if (!(seconds == seconds)) return 0;
  double ms = std::round(seconds * 1000.0);
  if (ms >= (double)INT32_MAX) return INT32_MAX;
  if (ms <= (double)INT32_MIN) return INT32_MIN;
  return (int32_t)ms;
}

int32_t SPAN_FromMs() { return SYSWIN_Options.from > 0 ? SPAN_Ms(SYSWIN_Options.from) : 0; }

int32_t SPAN_EndMs(int32_t showEndMs) {
  const double to = SYSWIN_Options.to;
  if (to < 0) return showEndMs;
  int32_t t = SPAN_Ms(to);
  return t < showEndMs ? t : showEndMs;
}
