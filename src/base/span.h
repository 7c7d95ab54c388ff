// Which frames a span of the show has: one rule for every headless run (the PNG frames, the
// bench, the video and the music export) and their progress lines.
//
// The virtual clock puts frame k of a run round(k * 10^6 / fps) microseconds after the run's
// start; the show clock, in whole milliseconds, shows startMs + that many whole milliseconds.
// A span [fromMs, endMs) holds the frames whose clock is at or after fromMs and before endMs:
// a frame that falls on the end belongs to the next span, so a show of 261.133 s at 60 fps has
// 15668 frames (frame 15668 is at 261.1333 s). With a rate of whole frames per second this is
// exactly the frames n with from + n / fps < to.
//
// Everything is counted from the frame number in integers, never summed: a rate given with at
// most six decimals (60, 29.97, 23.976) is taken as that exact fraction; another rate (fps
// from a division) falls back to rounding the double quotient, which the clock does too.
#pragma once
#include <cstdint>

// The virtual clock's time of frame k (k >= 0): round(k * 10^6 / fps) microseconds.
int64_t SPAN_FrameMicros(int64_t k, double fps);
// The first sample of frame k at rate samples a second: round(k * rate / fps). Frame k's music
// is the samples SPAN_Sample(k) .. SPAN_Sample(k + 1) - 1.
int64_t SPAN_Sample(int64_t k, int32_t rate, double fps);
// How many frames of a run lie before ms milliseconds after its start (0 when ms <= 0).
int64_t SPAN_FramesBefore(int64_t ms, double fps);
// The frames of a run started at startMs that lie in [fromMs, endMs): the number of the first
// (*first, counted from the run's frame 0) and how many (*count, 0 when none).
void SPAN_Frames(int32_t startMs, int32_t fromMs, int32_t endMs, double fps, int64_t* first,
                 int64_t* count);
// The frames from the current one to endMs: the current frame is the virtual clock's frame
// `frame` and shows clockMs (any frame of a run: the run's own start is not needed).
int64_t SPAN_FramesLeft(int64_t frame, int32_t clockMs, int32_t endMs, double fps);

// Seconds of the command line in whole milliseconds, rounded (4.35 s is 4350 ms).
int32_t SPAN_Ms(double seconds);
// The span of this run's options: --from, and the show's end or --to when that comes first.
int32_t SPAN_FromMs();
int32_t SPAN_EndMs(int32_t showEndMs);
