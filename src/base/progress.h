// A progress line for long headless work (frame renders, exports, recordings): done/total,
// show time, rate, elapsed and time left. On a terminal the line is redrawn in place at most
// ten times a second; into a file or pipe a plain line is written every few seconds, so logs
// stay short. Time left is the remaining count at the mean rate so far.
#pragma once
#include <cstdint>
#include <cstdio>

struct PROGRESS_Line {
  const char* label;      // "frames", "export", ...
  uint64_t total;         // 0: no total known
  double fps;             // show frames per second, for the show-time field; 0 leaves it out
  double startSeconds;    // show time of item 0
  FILE* out;
  bool terminal;          // redrawn in place
  double began;           // monotonic seconds at PROGRESS_Begin
  double lastPrint;       // monotonic seconds of the last line
  uint64_t done;
  bool printed;
};

// Starts a line on stderr; terminal decides itself from isatty(stderr).
void PROGRESS_Begin(PROGRESS_Line* p, const char* label, uint64_t total, double fps,
                    double startSeconds);
// Counts done items (the total so far, not a step) and prints when it is time to.
void PROGRESS_Update(PROGRESS_Line* p, uint64_t done);
// Prints the final line ("done" or the given word, e.g. "stopped") and ends it with a newline.
void PROGRESS_End(PROGRESS_Line* p, const char* word = "done");
// Formats the line's text without printing it (for tests): "frames 120/7835 (1%), show
// 0:02.0, 212 fps, elapsed 0:00.6, left 0:36".
void PROGRESS_Format(const PROGRESS_Line* p, double now, char* text, size_t size);
// Monotonic seconds.
double PROGRESS_Now();
