#include "shell/export_run.h"

#include <signal.h>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/memory.h"
#include "base/progress.h"
#include "base/span.h"
#include "base/syswin.h"
#include "export/audiofile.h"
#include "export/outfile.h"
#include "export/video.h"
#include "files/concat.h"
#include "files/file.h"
#include "guio/guio.h"
#include "guio/pos.h"
#include "music/render.h"
#include "shell/driver.h"
#include "platform/signals.h"
#include "shell/frame.h"
#include "base/options.h"
#include "base/cpus.h"
#include "video/present.h"
#include "video/view.h"

namespace {
// The show's pictures are the view's pixels drawn larger, hard edges on flat colours with long
// still stretches: libx264's fastest preset keeps those edges (it never deblocks), and a few
// settings over it take most of the bits it wastes: CABAC instead of CAVLC (the same pictures,
// a third fewer bytes), three B-frames, and an eight-frame lookahead for the macroblock tree
// (the still parts that later frames copy get the bits) leaning on it more than libx264 does
// by default (qcomp 0.5); blocks with a few small coefficients keep them (no decimation), which
// costs nothing in time and gives more picture per byte here. One reference frame: two or three
// gave a file 1-4 % smaller for 10-18 % more processor time.
// Measured against the PNG frames of the demanding span (100-120 s), side by side:
// ultrafast at crf 20 gave RGB PSNR 34.42 dB, SSIM 0.903, 55.8 MB for the span and 422 MB for
// the whole show; these settings at crf 20.5 give 34.72 dB, 0.915, 28.0 MB and 191 MB, with
// 0.8 times the processor time of the former tuning (three references, a ten-frame lookahead).
const char kShowTuning[] = "cabac=1:bframes=3:ref=1:rc-lookahead=8:mbtree=1:qcomp=0.5:dct-decimate=0";
// With the macroblock tree over the fastest analysis libx264 gives its lookahead one thread,
// and on five processors that thread was the busiest of the export (a fifth of its processor
// time, the rest spread over five or more): two share it from four processors up.
const char kShowTuningSplit[] = "cabac=1:bframes=3:ref=1:rc-lookahead=8:mbtree=1:qcomp=0.5:dct-decimate=0:lookahead-threads=2";

// The quality presets, named for what the file is for; --crf and --preset refine them.
struct Quality {
  const char* name;
  double crf;
};
const Quality kQualities[] = {
    {"draft", 26},    // a quick look: 123 MB, 31.9 dB, SSIM 0.867
    {"share", 20.5},  // the default, to pass around and play: 191 MB, 34.7 dB, SSIM 0.915
    {"upload", 16},   // for a site that encodes again: 264 MB, 37.6 dB, SSIM 0.948
    {"master", 10},   // to keep or edit: 412 MB, 41.2 dB, SSIM 0.975
};

// The export's choices beyond the shared run options, and the state of a running export.
struct ExportRun {
  bool sizeGiven = false;
  const char* quality = "share";
  double crf = 20.5;
  int32_t audioRate = 48000;
  int32_t encoderThreads = 0;
  const char* preset = "ultrafast";
  bool presetGiven = false;  // the user's libx264 preset is taken as it is, without the tuning
  bool crfGiven = false;     // --crf wins over the quality's, in any order
  const char* videoEncoder = nullptr;
  const char* audioEncoder = nullptr;
  bool serial = false;
  const char* videoOption = nullptr;  // the first option given that only the video uses
  bool audioRateGiven = false;

  EXPORT_Video* video = nullptr;
  MUSIC_Render* music = nullptr;
  PROGRESS_Line progress{};
  int64_t runFrame = 0;   // frames the run loop has ended so far
  int64_t exported = 0;   // frames handed to the export
  int32_t startClock = 0;
  int32_t fromMs = 0, endMs = 0;
  bool failed = false;
  double cpuAtFirstFrame = 0;  // processor seconds of the process when the first frame came
};
ExportRun X;
volatile sig_atomic_t g_stopRequested = 0;  // the signal that asked to stop, or 0

const int32_t kAacRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 64000, 88200, 96000};

bool ParseInt(const char* s, long* out) {
  if (!s || !*s) return false;
  char* end = nullptr;
  *out = strtol(s, &end, 10);
  return *end == 0;
}

// Processor seconds (user and system, every thread) the process has used.
double CpuSeconds() {
  struct rusage u;
  if (getrusage(RUSAGE_SELF, &u) != 0) return 0;
  return (double)u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + (double)u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

void OnStop(int sig) {
  g_stopRequested = sig;
  SYSWIN_Quit = 1;
}

// Ctrl-C (and a polite kill) end the export cleanly, however long finishing the file takes
// (the program's own handlers end a wind-down after a second); a second one ends it at once.
void CatchStops(bool on) {
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = on ? OnStop : SIG_DFL;
  sa.sa_flags = on ? SA_RESETHAND : 0;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

std::string Clock(double seconds) {
  char text[32];
  int minutes = (int)(seconds / 60);
  snprintf(text, sizeof text, "%d:%06.3f", minutes, seconds - 60.0 * minutes);
  return text;
}

std::string Megabytes(const char* path) {
  struct stat st;
  char text[32] = "?";
  if (stat(path, &st) == 0) snprintf(text, sizeof text, "%.1f MB", (double)st.st_size / 1e6);
  return text;
}

// The show's music, a loose file beside the archive as the player opens it.
MUSIC_Render* OpenMusic() {
  std::string path = std::string(FILE_GetShowDir()) + "/orvale.it";
  return MUSIC_RenderOpen(path.c_str());
}

// The music at the first sample of the run's frame `first`: the module started where a live
// run from the start time starts it (the position table), then the frames before `first`
// skipped by their sample count.
void PositionMusic(MUSIC_Render* music, int32_t startTime, int64_t first, int32_t rate, double fps) {
  MUSIC_RenderSetPosition(music, POS_Lookup(startTime));
  int64_t skip = SPAN_Sample(first, rate, fps);
  std::vector<float> scratch(4096 * 2);
  while (skip > 0) {
    size_t n = (size_t)std::min<int64_t>(skip, 4096);
    if (MUSIC_RenderRead(music, rate, 2, scratch.data(), n) < n) break;
    skip -= (int64_t)n;
  }
}

// The run loop's frame end during an export: the frames inside the span go to the encoder.
void ExportFrame() {
  const SYSWIN_RunOptions& o = SYSWIN_Options;
  int32_t clock = GUIO_Clock;
  if (X.runFrame == 0) {
    X.startClock = clock;
    X.fromMs = SPAN_FromMs();
    X.endMs = SPAN_EndMs(GUIO_Cursor);
  }
  if (clock >= X.endMs) {
    SYSWIN_Quit = 1;
  } else if (clock >= X.fromMs && !X.failed && !g_stopRequested) {
    if (X.exported == 0) {
      int64_t first, count;
      SPAN_Frames(X.startClock, X.fromMs, X.endMs, o.fps, &first, &count);
      PositionMusic(X.music, GUIO_StartTime, X.runFrame, X.audioRate, o.fps);
      EXPORT_VideoSetMusic(X.video, X.music);
      X.music = nullptr;
      PROGRESS_Begin(&X.progress, "export", (uint64_t)count, o.fps, clock / 1000.0);
      X.cpuAtFirstFrame = CpuSeconds();
    }
    int32_t area[4];
    const bool boomed = VIDEO_HeadlessArea(area);
    if (!EXPORT_VideoFrame(X.video, GBL_Bits, GBL_Width, GBL_Height, GBL_Pitch, boomed ? area : nullptr)) {
      X.failed = true;
      SYSWIN_Quit = 1;
    } else {
      PROGRESS_Update(&X.progress, (uint64_t)++X.exported);
    }
  }
  X.runFrame++;
  FRAME_End();
}

void PrintStats(const EXPORT_VideoStats& st, double fps) {
  double seconds = (double)st.frames / fps;
  double cpu = CpuSeconds() - X.cpuAtFirstFrame;
  fprintf(stderr,
          "prismar: %lld frames (%s of show) in %.1f s, %.2fx real time; busy seconds: render %.1f, "
          "scale %.1f, encode %.1f, audio %.1f, mux %.1f; the renderer waited %.1f; processor time %.1f s "
          "(%.1f ms a frame, %.1f processors on average)\n",
          (long long)st.frames, Clock(seconds).c_str(), st.wall, st.wall > 0 ? seconds / st.wall : 0.0,
          st.render, st.scale, st.encode, st.audio, st.mux, st.waited, cpu,
          st.frames ? 1000.0 * cpu / (double)st.frames : 0.0, st.wall > 0 ? cpu / st.wall : 0.0);
}

int RunVideo(void (*runShow)()) {
  const SYSWIN_RunOptions& o = SYSWIN_Options;
  X.music = OpenMusic();
  if (!X.music) return 1;
  EXPORT_VideoSettings s;
  s.path = o.exportFile;
  s.width = o.outWidth;
  s.height = o.outHeight;
  VIDEO_Viewport(s.width, s.height, true, &s.areaX, &s.areaY, &s.areaW, &s.areaH);
  VIDEO_SetHeadlessWindow(s.width, s.height);
  s.bilinear = o.bilinear;
  s.fps = o.fps;
  s.crf = X.crf;
  s.preset = X.preset;
  // The encoder's threads as the export chooses them.
  const int32_t threads = X.encoderThreads > 0 ? X.encoderThreads : X.serial ? 1 : BASE_UsableCpus();
  s.x264Params = X.presetGiven ? nullptr : threads >= 4 ? kShowTuningSplit : kShowTuning;
  s.audioRate = X.audioRate;
  s.audioPath = o.exportAudio;
  s.encoderThreads = X.encoderThreads;
  s.serial = X.serial;
  s.videoEncoder = X.videoEncoder;
  s.audioEncoder = X.audioEncoder;
  X.video = EXPORT_VideoOpen(s);
  if (!X.video) {
    MUSIC_RenderClose(X.music);
    X.music = nullptr;
    return 1;
  }
  fprintf(stderr, "prismar: exporting into %s: %dx%d at %g fps, %s (quality %s: crf %g, preset %s%s), audio %d Hz%s%s\n",
          o.exportFile, s.width, s.height, s.fps, EXPORT_VideoEncoders(X.video), X.quality, X.crf, X.preset,
          X.presetGiven ? "" : " with the show's tuning", X.audioRate,
          o.exportAudio ? ", music also into " : "", o.exportAudio ? o.exportAudio : "");
  DEMO_SetFrameEnd(ExportFrame);
  DEMO_SetMusicHeld(true);
  runShow();
  DEMO_SetMusicHeld(false);
  DEMO_SetFrameEnd(nullptr);
  if (X.music) {  // no frame reached the export
    MUSIC_RenderClose(X.music);
    X.music = nullptr;
  }
  bool stopped = g_stopRequested != 0;
  bool empty = X.exported == 0;
  bool keep = !X.failed && !empty && SYSWIN_ExitCode == 0;
  if (X.exported) PROGRESS_End(&X.progress, X.failed ? "failed" : stopped ? "stopped" : "done");
  EXPORT_VideoStats st;
  bool ok = EXPORT_VideoClose(X.video, keep, &st);
  X.video = nullptr;
  if (empty && stopped) {
    fprintf(stderr, "prismar: stopped before the first frame; %s not written\n", o.exportFile);
    return 128 + (int)g_stopRequested;
  }
  else if (empty && !X.failed && SYSWIN_ExitCode == 0)
    fprintf(stderr, "prismar: nothing to export: no frame of the show lies in the span asked for; %s not written\n",
            o.exportFile);
  if (!ok) {
    if (!empty) fprintf(stderr, "prismar: the export failed; nothing was written to %s\n", o.exportFile);
    return SYSWIN_ExitCode ? SYSWIN_ExitCode : 1;
  }
  PrintStats(st, o.fps);
  printf("%s: %dx%d, %g fps, %lld frames, %s, %s%s\n", o.exportFile, s.width, s.height, s.fps,
         (long long)st.frames, Clock((double)st.frames / s.fps).c_str(), Megabytes(o.exportFile).c_str(),
         stopped ? " (stopped early)" : "");
  fflush(stdout);
  // Stopped: the file holds what was rendered, and the status says it was cut short.
  return stopped ? 128 + (int)g_stopRequested : 0;
}

// The music alone: the script and position table are read (no part is loaded, nothing drawn),
// the span worked out as a video export of it would have it, and the module rendered offline.
int RunAudio() {
  const SYSWIN_RunOptions& o = SYSWIN_Options;
  EXPORT_AudioFile* file = EXPORT_AudioFileOpen(o.exportAudio, X.audioRate);
  if (!file) return 1;
  MUSIC_Render* music = OpenMusic();
  if (!music) {
    EXPORT_AudioFileClose(file, false);
    return 1;
  }
  CONCAT_Init("orvale.tdf", true);
  GUIO_Init();
  DEMO_RegisterAll();
  bool ok = DEMO_LoadScript();
  POS_Alloc(300);
  const bool fits = DEMO_LoadPositions();
  if (o.startMs >= 0) GUIO_StartTime = o.startMs;
  int32_t start = GUIO_StartTime;
  int64_t first = 0, count = 0;
  if (start < GUIO_Cursor) SPAN_Frames(start, SPAN_FromMs(), SPAN_EndMs(GUIO_Cursor), o.fps, &first, &count);
  // A start past the show's end is a wrong command line, as for the frames and the video.
  bool pastEnd = ok && (SPAN_FromMs() >= GUIO_Cursor || start >= GUIO_Cursor);
  if (pastEnd)
    fprintf(stderr, "prismar: --from %g s is past the show's end (the show is %.3f s long)\n",
            std::max(o.from, start / 1000.0), GUIO_Cursor / 1000.0);
  const bool loaded = ok && fits;
  ok = loaded && !pastEnd && count > 0;
  bool stopped = false;
  int64_t done = 0;  // frames whose music was written
  if (!loaded) {
    // The script or the module was reported; nothing is written.
  } else if (!ok && !pastEnd) {
    fprintf(stderr, "prismar: nothing to export: no frame of the show lies in the span asked for; %s not written\n",
            o.exportAudio);
  } else {
    PositionMusic(music, start, first, X.audioRate, o.fps);
    PROGRESS_Line progress;
    PROGRESS_Begin(&progress, "audio", (uint64_t)count, o.fps, (start + SPAN_FrameMicros(first, o.fps) / 1000) / 1000.0);
    std::vector<float> samples;
    bool ended = false;
    for (int64_t n = 0; n < count && ok; n += 60) {
      if (g_stopRequested) {
        stopped = true;
        break;
      }
      done = std::min(count, n + 60);
      int64_t last = std::min(count, n + 60);
      size_t want = (size_t)(SPAN_Sample(first + last, X.audioRate, o.fps) -
                             SPAN_Sample(first + n, X.audioRate, o.fps));
      samples.assign(want * 2, 0.0f);
      size_t got = ended ? 0 : MUSIC_RenderRead(music, X.audioRate, 2, samples.data(), want);
      ended = ended || got < want;  // the rest is silence
      ok = EXPORT_AudioFileWrite(file, samples.data(), want);
      PROGRESS_Update(&progress, (uint64_t)last);
    }
    PROGRESS_End(&progress, !ok ? "failed" : stopped ? "stopped" : "done");
  }
  // Stopped before a sample was written: nothing stands under the name.
  const bool nothing = stopped && done == 0;
  if (nothing) {
    ok = false;
    fprintf(stderr, "prismar: stopped before the first frame; %s not written\n", o.exportAudio);
  }
  MUSIC_RenderClose(music);
  ok = EXPORT_AudioFileClose(file, ok) && ok;
  GUIO_Close();
  CONCAT_Free();
  if (nothing) return 128 + (int)g_stopRequested;
  if (!ok) return pastEnd ? 2 : 1;
  double seconds = (double)(SPAN_Sample(first + done, X.audioRate, o.fps) -
                            SPAN_Sample(first, X.audioRate, o.fps)) / X.audioRate;
  printf("%s: %d Hz stereo, %s, %s%s\n", o.exportAudio, X.audioRate, Clock(seconds).c_str(),
         Megabytes(o.exportAudio).c_str(), stopped ? " (stopped early)" : "");
  fflush(stdout);
  return stopped ? 128 + (int)g_stopRequested : 0;
}
}  // namespace

const char* EXPORTRUN_Help() {
  return "  --export FILE         render headless into a video, H.264 and AAC in .mp4 (or .mkv)\n"
         "      --size WxH        the picture size, 16x16 to 8192x8192 (default 1280x960); the 4:3\n"
         "                        view is centred in it\n"
         "      --scale K         a picture K times the view's 320x240 (1 to 25)\n"
         "      --bilinear        scale with the bilinear filter (default: nearest, sharp pixels)\n"
         "      --quality NAME    what the file is for (sizes of the whole show at 1280x960):\n"
         "                        draft (about 125 MB), share (the default, about 190 MB),\n"
         "                        upload (about 265 MB, for a site that encodes again),\n"
         "                        master (about 410 MB, to keep or edit)\n"
         "      --crf Q           picture quality 0..51 over the preset, lower is better\n"
         "                        (share: 20.5)\n"
         "      --preset NAME     a libx264 speed preset taken as it is (default: ultrafast with\n"
         "                        settings for the show's pictures; ultrafast alone is larger)\n"
         "      --threads N       encoder threads (default: the processors this process may use)\n"
         "      --audio-rate HZ   audio sample rate (default 48000)\n"
         "      --fps, --from, --to as for --frames; --size and --bilinear serve --frames too\n"
         "  --export-audio FILE   write the music alone over the same span, as .wav or .flac\n";
}

int EXPORTRUN_ParseOption(int argc, char** argv, int* i) {
  SYSWIN_RunOptions& o = SYSWIN_Options;
  const char* a = argv[*i];
  auto value = [&](const char* what) -> const char* {
    if (*i + 1 >= argc) {
      fprintf(stderr, "prismar: %s needs %s\n", a, what);
      return nullptr;
    }
    return argv[++*i];
  };
  long n;
  // A whole number lo..hi for the option, or a message naming what it needs.
  auto whole = [&](const char* v, const char* what, long lo, long hi) {
    if (ParseInt(v, &n) && n >= lo && n <= hi) return true;
    fprintf(stderr, "prismar: %s needs %s from %ld to %ld, not '%s'\n", a, what, lo, hi, v);
    return false;
  };
  const char* v;
  if (!strcmp(a, "--export")) {
    if (!(v = value("FILE.mp4"))) return -1;
    std::string ext = EXPORT_Extension(v);
    if (ext != "mp4" && ext != "mkv") {
      fprintf(stderr, "prismar: --export writes a .mp4 or .mkv file, not '%s'\n", v);
      return -1;
    }
    o.exportFile = v;
  } else if (!strcmp(a, "--export-audio")) {
    if (!(v = value("FILE.wav"))) return -1;
    if (!EXPORT_AudioFileNameOk(v)) {
      fprintf(stderr, "prismar: --export-audio writes a .wav or .flac file, not '%s'\n", v);
      return -1;
    }
    o.exportAudio = v;
  } else if (!strcmp(a, "--size")) {
    if (!(v = value("WIDTHxHEIGHT"))) return -1;
    int w = 0, h = 0;
    char extra = 0;
    if (sscanf(v, "%dx%d%c", &w, &h, &extra) != 2 || w < 16 || h < 16 || w > 8192 || h > 8192) {
      fprintf(stderr, "prismar: --size needs WIDTHxHEIGHT from 16x16 to 8192x8192, not '%s'\n", v);
      return -1;
    }
    o.outWidth = w;
    o.outHeight = h;
    X.sizeGiven = true;
  } else if (!strcmp(a, "--scale")) {
    if (!(v = value("K"))) return -1;
    if (!whole(v, "a whole factor", 1, 25)) return -1;
    o.outWidth = 320 * (int32_t)n;
    o.outHeight = 240 * (int32_t)n;
    X.sizeGiven = true;
  } else if (!strcmp(a, "--bilinear")) {
    o.bilinear = true;
  } else if (!strcmp(a, "--quality")) {
    if (!X.videoOption) X.videoOption = "--quality";
    if (!(v = value("NAME"))) return -1;
    const Quality* q = nullptr;
    for (const Quality& k : kQualities)
      if (!strcmp(k.name, v)) q = &k;
    if (!q) {
      fprintf(stderr, "prismar: --quality needs draft, share, upload or master, not '%s'\n", v);
      return -1;
    }
    X.quality = q->name;
    if (!X.crfGiven) X.crf = q->crf;
  } else if (!strcmp(a, "--crf")) {
    if (!X.videoOption) X.videoOption = "--crf";
    if (!(v = value("Q"))) return -1;
    char* end = nullptr;
    errno = 0;
    const double q = strtod(v, &end);
    if (end == v || *end || errno || !(q >= 0 && q <= 51)) {
      fprintf(stderr, "prismar: --crf needs a quality from 0 to 51, not '%s'\n", v);
      return -1;
    }
    X.crf = q;
    X.crfGiven = true;
  } else if (!strcmp(a, "--audio-rate")) {
    X.audioRateGiven = true;
    if (!(v = value("HZ"))) return -1;
    bool known = ParseInt(v, &n) && std::find(std::begin(kAacRates), std::end(kAacRates), n) != std::end(kAacRates);
    if (!known) {
      fprintf(stderr, "prismar: --audio-rate needs one of 8000, 11025, 12000, 16000, 22050, 24000, 32000, "
                      "44100, 48000, 64000, 88200, 96000, not '%s'\n", v);
      return -1;
    }
    X.audioRate = (int32_t)n;
  } else if (!strcmp(a, "--threads")) {
    if (!X.videoOption) X.videoOption = "--threads";
    if (!(v = value("N"))) return -1;
    if (!whole(v, "a count", 1, 64)) return -1;
    X.encoderThreads = (int32_t)n;
  } else if (!strcmp(a, "--preset")) {
    if (!X.videoOption) X.videoOption = "--preset";
    static const char* kPresets[] = {"ultrafast", "superfast", "veryfast", "faster", "fast",
                                     "medium", "slow", "slower", "veryslow"};
    if (!(v = value("NAME"))) return -1;
    bool known = false;
    for (const char* p : kPresets) known |= !strcmp(p, v);
    if (!known) {
      fprintf(stderr, "prismar: --preset needs ultrafast, superfast, veryfast, faster, fast, medium, slow, "
                      "slower or veryslow, not '%s'\n", v);
      return -1;
    }
    X.preset = v;
    X.presetGiven = true;
  } else if (!strcmp(a, "--export-serial")) {
    // Not in --help: the one-thread pipeline (render, scale, encode, mux in turn), kept to
    // measure the pipelined export against.
    X.serial = true;
  } else if (!strcmp(a, "--video-encoder")) {
    // Not in --help: an H.264 encoder by its libavcodec name (tests, other machines).
    if (!(X.videoEncoder = value("NAME"))) return -1;
    if (!*X.videoEncoder) {
      fprintf(stderr, "prismar: --video-encoder needs an encoder's name\n");
      return -1;
    }
  } else if (!strcmp(a, "--audio-encoder")) {
    // Not in --help: an AAC encoder by its libavcodec name (tests: an encoder that is not
    // there fails the way a libavcodec without AAC does).
    if (!(X.audioEncoder = value("NAME"))) return -1;
    if (!*X.audioEncoder) {
      fprintf(stderr, "prismar: --audio-encoder needs an encoder's name\n");
      return -1;
    }
  } else {
    return 0;
  }
  return 1;
}

void EXPORTRUN_ResetOptions() { X = ExportRun{}; }

bool EXPORTRUN_Active() { return SYSWIN_Options.exportFile || SYSWIN_Options.exportAudio; }

int EXPORTRUN_CheckOptions() {
  SYSWIN_RunOptions& o = SYSWIN_Options;
  if (!o.exportFile && (X.videoEncoder || X.audioEncoder)) {
    fprintf(stderr, "prismar: --video-encoder and --audio-encoder go with --export\n");
    return 2;
  }
  // An option the run would not use is a mistake in the command, not something to ignore.
  if (!o.exportFile && X.videoOption) {
    fprintf(stderr, "prismar: %s goes with --export\n", X.videoOption);
    return 2;
  }
  if (!EXPORTRUN_Active() && X.audioRateGiven) {
    fprintf(stderr, "prismar: --audio-rate goes with --export or --export-audio\n");
    return 2;
  }
  if ((X.sizeGiven || o.bilinear) && !o.framesDir && !o.exportFile) {
    fprintf(stderr, "prismar: --size, --scale and --bilinear go with --frames or --export\n");
    return 2;
  }
  if (!EXPORTRUN_Active()) return -1;
#ifdef __EMSCRIPTEN__
  // The exports' encoders and their worker threads are the desktop program's.
  fprintf(stderr, "prismar: --export and --export-audio are not in the browser build; use the desktop program\n");
  return 2;
#endif
  if (o.framesDir || o.grabFile || o.recordPositions || o.live || o.bench) {
    fprintf(stderr, "prismar: --export and --export-audio run on their own, without --frames, --grab, "
                    "--record-positions, --live or --bench\n");
    return 2;
  }
  if (o.exportFile) {
    if (!X.sizeGiven) {
      o.outWidth = 1280;
      o.outHeight = 960;
    }
    if ((o.outWidth | o.outHeight) & 1) {
      fprintf(stderr, "prismar: H.264 needs an even picture size, not %dx%d\n", o.outWidth, o.outHeight);
      return 2;
    }
  }
  o.headless = true;
  // The export starts the show at --from, as the frames run does.
  if (o.from > 0 && o.startMs < 0) o.startMs = SPAN_FromMs();
  return -1;
}

int EXPORTRUN_Main(void (*runShow)()) {
  g_stopRequested = 0;
  // One set of handlers for the whole export, up to its files closed: the program's own (a
  // quit flag and a second's grace, then the end) would cut an export that closes its files
  // off half-way. A signal that came before is taken over: its grace is cancelled and the
  // export stops as it asked, before the first frame. A second signal ends the process.
  CatchStops(true);
  alarm(0);
  if (int sig = PLATFORM_StopSignal()) g_stopRequested = sig;
  return SYSWIN_Options.exportFile ? RunVideo(runShow) : RunAudio();
}
