/*
 * Runs the whole show headless on a virtual clock with profiling on, then prints what was measured
 * as text or JSON. BENCH_Main sets the run options, installs BenchFrameEnd as the frame end and
 * calls DEMO_Run, which loads, plays and releases the show. The results are read from the profile
 * only afterwards and gathered in one Report, which PrintText or PrintJson writes to stdout.
 * Options, quit flag and exit status are globals shared with the driver, so they have to be set
 * before DEMO_Run.
 */
#include "shell/bench.h"

#include <sys/resource.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/profile.h"
#include "base/memory.h"
#include "base/span.h"
#include "base/syswin.h"
#include "gfx2d/gfx_simd.h"
#include "guio/guio.h"
#include "guio/timeline.h"
#include "platform/clock.h"
#include "shell/driver.h"
#include "systemr/systemr.h"
#include "shell/frame.h"
#include "base/options.h"
#include "video/display.h"

namespace {
// The bench presents nothing: each frame ends by moving the virtual clock, until --to or the
// show's end. A frame whose clock would reach the end is not drawn: the span is [from, to),
// as --frames and --export have it (base/span).
void BenchFrameEnd() {
  // The ticks that pass during FRAME_End are this frame's step, and adding them to GUIO_Clock
  // predicts the next frame's time. With the clock at 980, a step of 20 and an end of 1000, next
  // is 1000 and the run quits before drawing that frame.
  const uint32_t before = PLATFORM_GetTicks();
  FRAME_End();
  const int32_t next = GUIO_Clock + (int32_t)(PLATFORM_GetTicks() - before);
  if (next >= SPAN_EndMs(GUIO_Cursor)) SYSWIN_Quit = 1;
}

// In megabytes; -1 when the usage cannot be read, and the reports print that value as it stands.
double PeakMemoryMb() {
  rusage u;
  if (getrusage(RUSAGE_SELF, &u) != 0) return -1;
  return (double)u.ru_maxrss / 1024.0;  // kilobytes on Linux
}

// Returns s quoted for JSON; s must not be null. Bytes from 0x80 up pass through unchanged, which
// relies on the unsigned cast: as negative chars they would fall into the control-character
// branch.
std::string JsonText(const char* s) {
  std::string out = "\"";
  for (; *s; s++) {
    unsigned char c = (unsigned char)*s;
    if (c == '"' || c == '\\') {
      out += '\\';
      out += (char)c;
    } else if (c < 0x20) {
      char esc[8];
      snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else {
      out += (char)c;
    }
  }
  return out + "\"";
}

// Writes the members without braces, so the caller can put a name before them in the same object.
void JsonFigures(FILE* f, const PROFILE_Figures& x) {
  fprintf(f, "\"calls\": %llu, \"mean_us\": %.2f, \"median_us\": %.2f, \"p99_us\": %.2f, \"max_us\": %.2f",
          (unsigned long long)x.calls, x.mean, x.median, x.p99, x.max);
}

// The column widths match the heading line in PrintText; change both together.
void TextFigures(FILE* f, const PROFILE_Figures& x) {
  fprintf(f, "%8llu %9.1f %9.1f %9.1f %9.1f", (unsigned long long)x.calls, x.mean, x.median, x.p99,
          x.max);
}

// Times are in milliseconds, except from and to, which are in seconds; memory is in megabytes. A
// negative loader means the time is unknown: PrintText then leaves its line out, while PrintJson
// writes the number anyway.
struct Report {
  std::vector<PROFILE_Row> functions, bases;
  std::vector<PROFILE_StartupStep> steps;
  PROFILE_Figures frames;
  double startup, decoding, memory, from, to, fps;
  double loader = -1;  // process start to launch, ms
  bool loaderExact = false;  // from the kernel's task statistics, not its 10 ms ticks
  bool plain;
  int threads;
};

void PrintText(FILE* f, const Report& r) {
  fprintf(f, "prismar bench: show time %.3f-%.3f s at %g fps, %s, ray casting on %d threads, %llu frames\n",
          r.from, r.to, r.fps, r.plain ? "plain code paths" : "SIMD code paths", r.threads,
          (unsigned long long)r.frames.calls);
  if (r.loader >= 0)
    fprintf(f, "\nstart-up, process start to the end of the first frame: %.1f ms (process start to launch, the\n"
               "dynamic loader: %.1f ms; %s)\n",
            r.loader + r.startup, r.loader,
            r.loaderExact ? "the start from the kernel's task statistics"
                          : "the kernel records the start in 10 ms ticks, so up to 10 ms too much");
  // The blank line before this section comes from the block above, or from here when that block
  // was skipped.
  fprintf(f, "%sstart-up, launch to the end of the first frame: %.1f ms\n", r.loader >= 0 ? "" : "\n", r.startup);
  for (const PROFILE_StartupStep& s : r.steps) fprintf(f, "  %-26s %8.2f ms\n", s.label, s.ms);
  fprintf(f, "  %-26s %8.2f ms (inside the steps above)\n", "member decoding", r.decoding);
  fprintf(f, "\n%-34s %8s %9s %9s %9s %9s   (microseconds)\n", "", "calls", "mean", "median",
          "p99", "max");
  fprintf(f, "%-34s ", "frame (one iteration, no present)");
  TextFigures(f, r.frames);
  fprintf(f, "\n\npublic functions, most time first:\n");
  for (const PROFILE_Row& row : r.functions) {
    fprintf(f, "  %-32s ", row.name);
    TextFigures(f, row.figures);
    fprintf(f, "\n");
  }
  fprintf(f, "\nframes of each base sequence (start s, name):\n");
  for (const PROFILE_Row& row : r.bases) {
    char label[96];
    // A start of 12345 ms prints as "  12.345"; a label longer than 95 characters is cut.
    snprintf(label, sizeof label, "%8.3f %s", row.start / 1000.0, row.name);
    fprintf(f, "  %-32s ", label);
    TextFigures(f, row.figures);
    fprintf(f, "\n");
  }
  fprintf(f, "\npeak memory: %.1f MB\n", r.memory);
}

void PrintJson(FILE* f, const Report& r) {
  fprintf(f, "{\n  \"from_s\": %.3f, \"to_s\": %.3f, \"fps\": %g, \"plain\": %s, \"ray_threads\": %d,\n",
          r.from, r.to, r.fps, r.plain ? "true" : "false", r.threads);
  fprintf(f, "  \"startup\": {\"total_ms\": %.3f, \"process_start_to_launch_ms\": %.3f, \"process_start_exact\": %s, "
             "\"member_decoding_ms\": %.3f, \"steps\": [",
          r.startup, r.loader, r.loaderExact ? "true" : "false", r.decoding);
  // The comma goes before each element but the first, so an empty list still gives valid JSON.
  for (size_t i = 0; i < r.steps.size(); i++)
    fprintf(f, "%s\n    {\"step\": %s, \"ms\": %.3f}", i ? "," : "", JsonText(r.steps[i].label).c_str(),
            r.steps[i].ms);
  fprintf(f, "]},\n  \"frame\": {");
  JsonFigures(f, r.frames);
  fprintf(f, "},\n  \"functions\": [");
  for (size_t i = 0; i < r.functions.size(); i++) {
    fprintf(f, "%s\n    {\"name\": %s, ", i ? "," : "", JsonText(r.functions[i].name).c_str());
    JsonFigures(f, r.functions[i].figures);
    fprintf(f, "}");
  }
  fprintf(f, "],\n  \"base_sequences\": [");
  for (size_t i = 0; i < r.bases.size(); i++) {
    fprintf(f, "%s\n    {\"name\": %s, \"start_s\": %.3f, ", i ? "," : "", JsonText(r.bases[i].name).c_str(),
            r.bases[i].start / 1000.0);
    JsonFigures(f, r.bases[i].figures);
    fprintf(f, "}");
  }
  fprintf(f, "],\n  \"peak_memory_mb\": %.1f\n}\n", r.memory);
}
}  // namespace

int BENCH_Main(const char* showDir) {
  SYSWIN_RunOptions& o = SYSWIN_Options;
  SYSWIN_SetReportMode(SYSWIN_REPORT_STDERR);
  o.headless = true;
  SetupChoices.Windowed = 1;
  SYSWIN_UseMMX = o.plain ? 0 : SetupChoices.MMX;
  GFX_SelectSimd(!o.plain);
  PLATFORM_UseVirtualClock(o.fps);
  // A negative startMs means no start was given, so an explicit start wins over from. The driver
  // runs the show up to that point before the measured span begins.
  if (o.from > 0 && o.startMs < 0) o.startMs = SPAN_FromMs();
  fprintf(stderr, "prismar: bench of the show %s at %g fps, %s code paths\n", showDir, o.fps,
          o.plain ? "plain" : "SIMD");
  // Must precede DEMO_Run: loading hands the current frame end to the run loop, so a later change
  // would not reach it.
  DEMO_SetFrameEnd(BenchFrameEnd);
  SYSWIN_Quit = 0;
  // Started before the run so that the start-up steps timed during loading are recorded too.
  PROFILE_Start(PROFILE_KEEP_ALL);
  DEMO_Run();
  PROFILE_Stop();
  DEMO_SetFrameEnd(nullptr);

  Report r;
  // Each list is sized to its maximum, filled, then resized to the count returned.
  r.functions.resize(512);
  r.functions.resize(PROFILE_Functions(r.functions.data(), r.functions.size()));
  r.bases.resize(4096);
  r.bases.resize(PROFILE_BaseSequences(r.bases.data(), r.bases.size()));
  r.steps.resize(64);
  r.steps.resize(PROFILE_Startup(r.steps.data(), r.steps.size()));
  r.frames = PROFILE_Frames();
  r.startup = PROFILE_StartupTotal();
  r.loader = PROFILE_LoaderMs(&r.loaderExact);
  r.decoding = PROFILE_DecodingMs();
  r.memory = PeakMemoryMb();
  // DEMO_Begin stored the actual start here, which may differ from the script's own.
  r.from = GUIO_StartTime / 1000.0;
  r.to = SPAN_EndMs(GUIO_Cursor) / 1000.0;
  r.fps = o.fps;
  r.plain = o.plain;
  r.threads = SYSR_GetRenderThreads();
  if (r.frames.calls == 0) {
    // Nothing to report: the run said why (a time past the show's end, a failed load) or it
    // drew nothing.
    if (SYSWIN_ExitCode == SYSWIN_EXIT_OK) {
      fprintf(stderr, "prismar: the bench drew no frame\n");
      SYSWIN_ExitCode = SYSWIN_EXIT_FAILURE;
    }
    return SYSWIN_ExitCode;
  }
  if (o.json)
    PrintJson(stdout, r);
  else
    PrintText(stdout, r);
  // DEMO_Run's result says nothing of failure. A part that fails to load late can set this status
  // even though frames were drawn and a report printed.
  return SYSWIN_ExitCode;
}
