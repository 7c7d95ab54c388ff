/*
 * Tracks a count of finished items and prints it as a progress line. PROGRESS_Begin must fill the
 * record first; PROGRESS_Update then stores each new count but prints only once the interval has
 * passed, while PROGRESS_End prints regardless. Both get their text from PROGRESS_Format, which
 * only reads the record and takes the time as an argument.
 */
#include "base/progress.h"

#include <unistd.h>

#include <cmath>
#include <cstring>

#include "base/profile.h"

namespace {

// m:ss.t under an hour, h:mm:ss above.
void Clock(double seconds, bool tenths, char* text, size_t size) {
  // Written as a negation so that NaN, which fails every comparison, becomes 0 along with negative
  // times.
  if (!(seconds >= 0)) seconds = 0;
  long long whole = (long long)seconds;
  if (whole >= 3600) {
    // 3725 s gives 1:02:05.
    snprintf(text, size, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
  } else if (tenths) {
    snprintf(text, size, "%lld:%02lld.%d", whole / 60, whole % 60,
             (int)((seconds - (double)whole) * 10.0));
  } else {
    snprintf(text, size, "%lld:%02lld", whole / 60, whole % 60);
  }
}

}  // namespace

// The profile's monotonic clock, in seconds: one clock for every figure the program prints.
double PROGRESS_Now() { return (double)PROFILE_Now() * 1e-9; }

void PROGRESS_Begin(PROGRESS_Line* p, const char* label, uint64_t total, double fps,
                    double startSeconds) {
  memset(p, 0, sizeof *p);
  p->label = label;
  p->total = total;
  p->fps = fps;
  p->startSeconds = startSeconds;
  p->out = stderr;
  p->terminal = isatty(fileno(stderr)) != 0;
  p->began = PROGRESS_Now();
  // Counts as a print, so the first line waits a full interval and a short job shows only its
  // final line.
  p->lastPrint = p->began;
}

void PROGRESS_Format(const PROGRESS_Line* p, double now, char* text, size_t size) {
  double elapsed = now - p->began;
  double rate = elapsed > 0 ? (double)p->done / elapsed : 0;
  char show[32] = "", spent[32], left[32] = "";
  if (p->fps > 0) Clock(p->startSeconds + (double)p->done / p->fps, true, show, sizeof show);
  Clock(elapsed, true, spent, sizeof spent);
  size_t n = 0;
  if (p->total > 0) {
    // Rounds down, so 7834 of 7835 still reads 99%.
    uint64_t pct = p->done * 100 / p->total;
    n = (size_t)snprintf(text, size, "%s %llu/%llu (%llu%%)", p->label,
                         (unsigned long long)p->done, (unsigned long long)p->total,
                         (unsigned long long)pct);
  } else {
    n = (size_t)snprintf(text, size, "%s %llu", p->label, (unsigned long long)p->done);
  }
  // snprintf returns the length it wanted, so n >= size means the text was cut; going on would
  // make size - n wrap around.
  if (n >= size) return;
  if (*show) n += (size_t)snprintf(text + n, size - n, ", show %s", show);
  if (n >= size) return;
  n += (size_t)snprintf(text + n, size - n, ", %.0f/s, elapsed %s", rate, spent);
  if (n >= size) return;
  if (p->total > 0 && rate > 0 && p->done < p->total) {
    Clock((double)(p->total - p->done) / rate, false, left, sizeof left);
    snprintf(text + n, size - n, ", left %s", left);
  }
}

void PROGRESS_Update(PROGRESS_Line* p, uint64_t done) {
  p->done = done;
  double now = PROGRESS_Now();
  double every = p->terminal ? 0.1 : 5.0;
  if (now - p->lastPrint < every) return;
  p->lastPrint = now;
  char text[256];
  PROGRESS_Format(p, now, text, sizeof text);
  // The carriage return goes back to the line's start, and the escape sequence erases what a
  // longer earlier text left behind.
  if (p->terminal)
    fprintf(p->out, "\r%s\033[K", text);
  else
    fprintf(p->out, "%s\n", text);
  fflush(p->out);
  p->printed = true;
}

void PROGRESS_End(PROGRESS_Line* p, const char* word) {
  char text[256];
  PROGRESS_Format(p, PROGRESS_Now(), text, sizeof text);
  if (p->terminal)
    fprintf(p->out, "\r%s: %s\033[K\n", text, word);
  else
    fprintf(p->out, "%s: %s\n", text, word);
  fflush(p->out);
}
