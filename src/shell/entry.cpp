// Program entry, the key handling of the main window and the demo thread.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <dirent.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/cpus.h"
#include "base/memory.h"
#include "base/options.h"
#include "base/profile.h"
#include "base/span.h"
#include "base/syswin.h"
#include "base/tempfile.h"
#include "files/file.h"
#include "guio/guio.h"
#include "music/music.h"
#include "platform/clock.h"
#include "platform/library.h"
#include "platform/msgbox.h"
#include "platform/signals.h"
#include "platform/surface.h"
#include "platform/window.h"
#include "shell/bench.h"
#include "shell/driver.h"
#include "shell/entry.h"
#include "shell/export_run.h"
#include "shell/live.h"
#include "video/display.h"
#include "video/present.h"
#ifdef __EMSCRIPTEN__
#include "platform/web.h"
#endif


SYSWIN_RunOptions SYSWIN_Options = {false, nullptr, 60.0, 0.0, -1.0, nullptr, 0.0, -1, false, false, nullptr, nullptr, false};
namespace {
const SYSWIN_RunOptions kDefaultOptions = SYSWIN_Options;
}
int SYSWIN_ExitCode = 0;

namespace {
std::atomic<pid_t> g_demoTid{0};
std::atomic<int> g_pendingPriority{-1};

// Thread priorities become nice values of the demo thread; raising above normal needs the
// right to do so, and a refusal leaves the priority as it was.
void ApplyPriority(pid_t tid, unsigned choice) {
  static const int kNice[6] = {10, 5, 0, -5, -10, -15};
  if (choice > 5 || tid == 0) return;
  setpriority(PRIO_PROCESS, (id_t)tid, kNice[choice]);
}

// A play without the setup dialog starts the demo thread, and so the show's loading, before
// the window is made: the loading runs while the display connection and the window are set
// up, and waits for the window (the presenter and the sound device need it) only then.
// Reports that would show a box meanwhile wait for the window too.
std::thread g_demo;
std::thread::id g_mainThread;
struct WindowGate {
  std::mutex lock;
  std::condition_variable settled;
  int state = 1;  // 0 pending, 1 the window is there, -1 none will come
} g_window;
bool WaitForWindow() {
  std::unique_lock<std::mutex> hold(g_window.lock);
  g_window.settled.wait(hold, [] { return g_window.state != 0; });
  return g_window.state > 0;
}
void SettleWindow(bool made) {
  {
    std::lock_guard<std::mutex> hold(g_window.lock);
    g_window.state = made ? 1 : -1;
  }
  g_window.settled.notify_all();
}
void BoxOnceWindowSettled(const char* caption, const char* text) {
  // Without a window the report is on stderr alone.
  if (std::this_thread::get_id() != g_mainThread && !WaitForWindow()) return;
  PLATFORM_MessageBox(caption, text);
}

void DemoThread() {
#ifdef SYS_gettid
  g_demoTid = (pid_t)syscall(SYS_gettid);
#endif
  int pending = g_pendingPriority.exchange(-1);
  if (pending >= 0) ApplyPriority(g_demoTid, (unsigned)pending);
  if (SYSWIN_UseMMX) SYSWIN_UseMMX = SYSWIN_HasMMX.load();
  DEMO_Run();
  g_demoTid = 0;
  SYSWIN_Quit = 1;
}

void OnKeyUp(int vk) {
  switch (vk) {
    case PLATFORM_KEY_ESCAPE: SYSWIN_Quit = 1; break;
    case PLATFORM_KEY_F9: MUSIC_SetVolume(MUSIC_GetVolume() == 0 ? 255 : 0); break;
    case PLATFORM_KEY_F10: PROFILE_Request(!PROFILE_Requested()); break;
    case PLATFORM_KEY_F11:
      if (SYSWIN_HasMMX) SYSWIN_UseMMX = !SYSWIN_UseMMX;
      break;
    case PLATFORM_KEY_F12: SYSWIN_ShowFps = !SYSWIN_ShowFps; break;
    default: break;
  }
}
void OnClose() { SYSWIN_Quit = 1; }
bool QuitSet() { return SYSWIN_Quit != 0; }

// Errors reported during a headless run: scripts and CI see them in the exit status.
std::atomic<int> g_errors{0};
void CountError(const char*) { g_errors++; }

// A run stopped by Ctrl-C or SIGTERM ends with 128 + the signal, unless it already failed.
int StopStatus(int code) {
  int sig = PLATFORM_StopSignal();
  return code == 0 && sig ? 128 + sig : code;
}

bool IsDir(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void PrintHelp() {
  printf(
      "usage: prismar [OPTIONS]\n"
      "Plays the Prismar show: OrVaLe by Tessarin.\n\n"
      "  --data DIR            the show directory (default: the show this build generated when\n"
      "                        run from the build tree, else the installed one, ../share/prismar\n"
      "                        from the program's own folder)\n"
      "  --no-setup            skip the setup dialog and take the default choices\n"
      "  --window [WxH]        play in a window (default size 320x240, at most 16384x16384)\n"
      "  --fullscreen          play full screen (at the desktop's mode, scaled, when the display\n"
      "                        has no mode of the chosen size)\n"
      "  --script FILE         play this timeline script (a file on disk) instead of the show's\n"
      "  --start SECONDS       start the show (and its music) at this time (0 to 2000000)\n"
      "  --mute                start with the music muted (F9 brings it in)\n"
      "  --frames DIR          render headless into DIR, one PNG of the 320x240 view per frame\n"
      "      --fps N           frames per second of show time, 1 to 1000 (default 60)\n"
      "      --from S --to S   the span to render, in seconds of show time (0 to 2000000)\n"
      "      --overwrite       replace the frames of an earlier run in DIR (only frame_*.png)\n"
      "  --bench               run the show headless and report how long every public\n"
      "                        function, frame, base sequence and start-up step takes\n"
      "                        (takes --from, --to and --fps like --frames)\n"
      "      --plain           every code path in its plain form instead of SIMD\n"
      "      --json            the report as JSON\n"
      "  --grab SECONDS FILE   write the presented picture at that show time to FILE.png, then quit\n"
      "  --record-positions    play the music from the start and write the position table\n"
      "                        GUI.POS into the show directory; a loose GUI.POS there is read in\n"
      "                        preference to the one packed in orvale.tdf\n"
      "  --live [SCRIPT]       the maker's session: play in a window from SCRIPT on disk (else\n"
      "                        the show's own prismar.tgf, written beside the archive on first\n"
      "                        use, or into the current folder when the show's folder cannot be\n"
      "                        written) and rebuild the timeline at the current time whenever the\n"
      "                        file is saved; a script error is shown over the picture while\n"
      "                        the last good timeline plays on. No setup dialog; --start,\n"
      "                        --data (also a folder of loose files), --window WxH,\n"
      "                        --fullscreen and --mute apply\n"
      "  --trace               print the trace lines (loading, archive members) on stderr\n"
      "%s"
      "  --help, --version\n\n"
      "Keys: ESC quits, F9 mutes, F10 shows the profile, F11 switches the MMX paths,\n"
      "F12 shows the frame rate.\n"
      "Live keys: Space pauses and resumes (music too); Left and Right jump 1 s back or on\n"
      "(with Shift 10 s); Page Up and Page Down jump to the previous or next base sequence;\n"
      "Home goes back to the start; L loops the base sequence under the clock (again: stops).\n"
      "The live overlay shows the clock (seconds, module order and row), the base and layer\n"
      "sequences running with their progress, and the frame rate.\n"
      "Ctrl-C or SIGTERM end the program in any state.\n\n"
      "Exit status: 0 the show ran; 1 a run-time failure (a file, the setup library, the display,\n"
      "or any error reported during a headless run); 2 a wrong command line or a time past the\n"
      "show's end; 130 or 143 ended by Ctrl-C or SIGTERM.\n",
      EXPORTRUN_Help());
}

bool ParseDouble(const char* s, double* out) {
  if (!s || !*s) return false;
  char* end = nullptr;
  *out = strtod(s, &end);
  return end != s && *end == 0 && std::isfinite(*out);
}

// --- the command line -------------------------------------------------------------------
// Each option is a row: its name, the names of the values it takes, and what it does with
// them. The parser takes the values (a missing one is reported once, by the parser), so a row
// only checks and stores. A row returns kGoOn, or the exit status after its message.
const int kGoOn = -1;
struct ParseState {
  bool noSetup = false;
  int windowMode = -1;  // -1 as the setup chose, 0 full screen, 1 window
  int winW = 320, winH = 240;
};
struct OptionRow {
  const char* name;
  int values;               // values taken after the name; -1: one optional value (no leading '-')
  const char* valueNames;   // for the messages, e.g. "SECONDS FILE.png"
  int (*apply)(const char* name, const char* const* v, ParseState* st);
};

// A number of seconds: there, not negative, and within the clock's range.
bool Seconds(const char* name, const char* text, double* out) {
  if (!ParseDouble(text, out) || !(*out >= 0 && *out <= 2000000.0)) {  // NaN too
    fprintf(stderr, "prismar: %s needs a number of seconds (0 to 2000000), not '%s'\n", name, text);
    return false;
  }
  return true;
}

// An option without a value that sets one of the run's flags.
template <bool SYSWIN_RunOptions::*Flag>
int OptFlag(const char*, const char* const*, ParseState*) {
  SYSWIN_Options.*Flag = true;
  return kGoOn;
}
int OptHelp(const char*, const char* const*, ParseState*) {
  PrintHelp();
  return SYSWIN_EXIT_OK;
}
int OptVersion(const char*, const char* const*, ParseState*) {
  printf("prismar %s\n", PRISMAR_VERSION);
  return SYSWIN_EXIT_OK;
}
int OptNoSetup(const char*, const char* const*, ParseState* st) {
  st->noSetup = true;
  return kGoOn;
}
int OptWindow(const char* name, const char* const* v, ParseState* st) {
  st->windowMode = 1;
  if (!v[0]) return kGoOn;
  int w = 0, h = 0, used = 0;
  if (sscanf(v[0], "%dx%d%n", &w, &h, &used) != 2 || v[0][used] != 0 || w <= 0 || h <= 0 ||
      w > 16384 || h > 16384) {
    fprintf(stderr, "prismar: %s needs a size WxH from 1x1 to 16384x16384, not '%s'\n", name, v[0]);
    return SYSWIN_EXIT_USAGE;
  }
  st->winW = w;
  st->winH = h;
  return kGoOn;
}
int OptFullscreen(const char*, const char* const*, ParseState* st) {
  st->windowMode = 0;
  return kGoOn;
}
int OptStart(const char* name, const char* const* v, ParseState*) {
  double s;
  if (!Seconds(name, v[0], &s)) return SYSWIN_EXIT_USAGE;
  SYSWIN_Options.startMs = SPAN_Ms(s);
  return kGoOn;
}
int OptData(const char*, const char* const* v, ParseState*) {
  SYSWIN_Options.dataDir = v[0];
  return kGoOn;
}
int OptScript(const char*, const char* const* v, ParseState*) {
  SYSWIN_Options.scriptFile = v[0];
  return kGoOn;
}
int OptFrames(const char*, const char* const* v, ParseState*) {
  SYSWIN_Options.framesDir = v[0];
  SYSWIN_Options.headless = true;
  return kGoOn;
}
int OptFps(const char* name, const char* const* v, ParseState*) {
  double fps;
  // At least a frame a second: a slower rate gives frames longer than the show's scenes, and
  // a frame's music (rate / fps samples) is held whole.
  if (!ParseDouble(v[0], &fps) || !(fps >= 1 && fps <= 1000)) {  // NaN too
    fprintf(stderr, "prismar: %s needs a rate from 1 to 1000 frames a second, not '%s'\n", name, v[0]);
    return SYSWIN_EXIT_USAGE;
  }
  SYSWIN_Options.fps = fps;
  return kGoOn;
}
int OptFrom(const char* name, const char* const* v, ParseState*) {
  return Seconds(name, v[0], &SYSWIN_Options.from) ? kGoOn : SYSWIN_EXIT_USAGE;
}
int OptTo(const char* name, const char* const* v, ParseState*) {
  return Seconds(name, v[0], &SYSWIN_Options.to) ? kGoOn : SYSWIN_EXIT_USAGE;
}
int OptGrab(const char* name, const char* const* v, ParseState*) {
  if (!Seconds(name, v[0], &SYSWIN_Options.grabTime)) return SYSWIN_EXIT_USAGE;
  SYSWIN_Options.grabFile = v[1];
  return kGoOn;
}
int OptLive(const char*, const char* const* v, ParseState*) {
  SYSWIN_Options.live = true;
  SYSWIN_Options.liveScript = v[0];
  return kGoOn;
}
int OptTrace(const char*, const char* const*, ParseState*) {
  SYSWIN_SetTraceEnabled(true);
  return kGoOn;
}

const OptionRow kOptions[] = {
    {"--help", 0, "", OptHelp},
    {"-h", 0, "", OptHelp},
    {"--version", 0, "", OptVersion},
    {"--no-setup", 0, "", OptNoSetup},
    {"--window", -1, "WxH", OptWindow},
    {"--fullscreen", 0, "", OptFullscreen},
    {"--start", 1, "SECONDS", OptStart},
    {"--data", 1, "DIR", OptData},
    {"--script", 1, "FILE", OptScript},
    {"--mute", 0, "", OptFlag<&SYSWIN_RunOptions::mute>},
    {"--frames", 1, "DIR", OptFrames},
    {"--fps", 1, "N", OptFps},
    {"--from", 1, "SECONDS", OptFrom},
    {"--to", 1, "SECONDS", OptTo},
    {"--overwrite", 0, "", OptFlag<&SYSWIN_RunOptions::overwrite>},
    {"--grab", 2, "SECONDS FILE.png", OptGrab},
    {"--record-positions", 0, "", OptFlag<&SYSWIN_RunOptions::recordPositions>},
    {"--bench", 0, "", OptFlag<&SYSWIN_RunOptions::bench>},
    {"--plain", 0, "", OptFlag<&SYSWIN_RunOptions::plain>},
    {"--json", 0, "", OptFlag<&SYSWIN_RunOptions::json>},
    {"--live", -1, "SCRIPT", OptLive},
    {"--trace", 0, "", OptTrace},
};

// Options that cannot go together, and why.
struct Conflict {
  const char* a;
  const char* b;
  const char* why;
};
const Conflict kConflicts[] = {
    {"--frames", "--grab", "--frames renders headless; --grab needs a window"},
    {"--frames", "--window", "--frames renders headless, without a window"},
    {"--frames", "--fullscreen", "--frames renders headless, without a window"},
    {"--frames", "--record-positions", "--record-positions plays the music from the start in a window"},
    {"--grab", "--record-positions", "--record-positions plays the music from the start, not the show"},
    {"--window", "--fullscreen", "choose one of them"},
    {"--bench", "--frames", "--bench runs the show headless on its own"},
    {"--bench", "--grab", "--bench runs the show headless on its own"},
    {"--bench", "--record-positions", "--bench runs the show headless on its own"},
    {"--bench", "--window", "--bench runs the show headless, without a window"},
    {"--bench", "--fullscreen", "--bench runs the show headless, without a window"},
    {"--live", "--frames", "--live plays in a window"},
    {"--live", "--record-positions", "--live plays the show, not the music from its start"},
    {"--live", "--script", "--live takes its script itself: prismar --live FILE"},
    {"--bench", "--live", "--bench runs the show headless on its own"},
};
// Returns kGoOn to go on, else the exit status.
int ParseOptions(int argc, char** argv, ParseState* st) {
  std::vector<std::string> seen;
  auto was = [&](const char* name) {
    for (const std::string& s : seen)
      if (s == name) return true;
    return false;
  };
  for (int i = 1; i < argc; i++) {
    const char* a = argv[i];
    const OptionRow* row = nullptr;
    for (const OptionRow& r : kOptions)
      if (!strcmp(a, r.name)) row = &r;
    if (!row) {
      // The export's options (--export, --size, ...) are read by the export run itself.
      if (int taken = EXPORTRUN_ParseOption(argc, argv, &i)) {
        if (taken < 0) return SYSWIN_EXIT_USAGE;
        continue;
      }
      fprintf(stderr, "prismar: unknown option '%s' (see --help)\n", a);
      return SYSWIN_EXIT_USAGE;
    }
    const char* values[2] = {nullptr, nullptr};
    if (row->values < 0) {
      if (i + 1 < argc && argv[i + 1][0] != '-') values[0] = argv[++i];
    } else {
      if (i + row->values >= argc) {
        fprintf(stderr, "prismar: %s needs %s\n", a, row->valueNames);
        return SYSWIN_EXIT_USAGE;
      }
      for (int k = 0; k < row->values; k++) values[k] = argv[++i];
    }
    int rc = row->apply(a, values, st);
    if (rc != kGoOn) return rc;
    seen.push_back(row->name);
  }
  for (const Conflict& c : kConflicts)
    if (was(c.a) && was(c.b)) {
      fprintf(stderr, "prismar: %s cannot go with %s: %s\n", c.a, c.b, c.why);
      return SYSWIN_EXIT_USAGE;
    }
  for (const char* onlyBench : {"--plain", "--json"})
    if (was(onlyBench) && !was("--bench")) {
      fprintf(stderr, "prismar: %s goes with --bench\n", onlyBench);
      return SYSWIN_EXIT_USAGE;
    }
  const SYSWIN_RunOptions& o = SYSWIN_Options;
  // Compared as the run counts them, in whole milliseconds: a span shorter than that is empty.
  if (o.to >= 0 && SPAN_Ms(o.to) <= SPAN_Ms(o.from)) {
    fprintf(stderr, "prismar: --to (%g s) must come after --from (%g s) by a millisecond at least\n", o.to, o.from);
    return SYSWIN_EXIT_USAGE;
  }
  if (o.live && o.liveScript && !*o.liveScript) {
    fprintf(stderr, "prismar: --live takes the name of a script, not an empty one\n");
    return SYSWIN_EXIT_USAGE;
  }
  if (o.live && o.liveScript) {
    struct stat st;
    const char* why = stat(o.liveScript, &st) != 0 ? strerror(errno)
                      : S_ISDIR(st.st_mode)         ? "it is a folder"
                      : !S_ISREG(st.st_mode)        ? "it is no plain file (a device or a pipe)"
                      : access(o.liveScript, R_OK) != 0 ? strerror(errno)
                                                        : nullptr;
    if (why) {
      fprintf(stderr, "prismar: can't read the script %s: %s\n", o.liveScript, why);
      return SYSWIN_EXIT_FAILURE;
    }
  }
  return kGoOn;
}

// --- the show folder -----------------------------------------------------------------------
// --data as given; else the show this build generated, for a program of the build tree; else
// the installed show, found from the program's real path (any prefix, a moved tree too).
// Returns false after a message.
bool FindShowDir(std::string* show) {
  const char* given = SYSWIN_Options.dataDir;
  if (given) {
    struct stat st;
    if (!*given || stat(given, &st) != 0) {
      fprintf(stderr, "prismar: --data %s: no such folder\n", given);
      return false;
    }
    if (!S_ISDIR(st.st_mode)) {
      fprintf(stderr, "prismar: --data %s is a file, not a show folder\n", given);
      return false;
    }
    std::string dir = given;
    // A live session also plays a folder of loose files (an extracted archive).
    bool loose = SYSWIN_Options.live && IsDir(dir + "/data");
    if (!IsFile(dir + "/orvale.tdf") && !IsFile(dir + "/orvale.it") && !loose) {
      fprintf(stderr, "prismar: --data %s holds no show (neither orvale.tdf nor orvale.it)\n", given);
      return false;
    }
    *show = dir;
    return true;
  }
  char exeDir[4096];
  if (!PLATFORM_ExecutableDir(exeDir, sizeof exeDir)) {
    fprintf(stderr, "prismar: the program's own folder is unknown, so the show is not found; use --data DIR\n");
    return false;
  }
  if (PLATFORM_ExecutableInside(PRISMAR_BUILD_DIR)) {
    *show = PRISMAR_BUILD_SHOW_DIR;
  } else {
    char real[4096];
    PLATFORM_RealPath((std::string(exeDir) + "/" PRISMAR_SHOW_FROM_BIN).c_str(), real, sizeof real);
    *show = real;
  }
  if (!IsDir(*show)) {
    fprintf(stderr, "prismar: no show in %s; use --data DIR\n", show->c_str());
    return false;
  }
  return true;
}

// --frames DIR: made when missing; the frames of an earlier run are never overwritten
// silently. With --overwrite only the names a render writes (frame_NNNNNN.png) are removed.
bool PrepareFramesDir(const char* dir) {
  if (mkdir(dir, 0755) == 0) {
    TEMPFILE_FolderMade(dir);  // a run that fails before any frame takes it away again
  } else if (errno != EEXIST) {
    fprintf(stderr, "prismar: can't create the frames folder %s: %s\n", dir, strerror(errno));
    return false;
  }
  if (!IsDir(dir)) {
    fprintf(stderr, "prismar: --frames %s is not a folder\n", dir);
    return false;
  }
  DIR* d = opendir(dir);
  if (!d) {
    fprintf(stderr, "prismar: can't read the frames folder %s: %s\n", dir, strerror(errno));
    return false;
  }
  std::vector<std::string> frames;
  while (struct dirent* e = readdir(d)) {
    unsigned n;
    int used = 0;
    if (sscanf(e->d_name, "frame_%6u.png%n", &n, &used) == 1 && e->d_name[used] == 0 && strlen(e->d_name) == 16)
      frames.push_back(e->d_name);
  }
  closedir(d);
  if (frames.empty()) return true;
  if (!SYSWIN_Options.overwrite) {
    fprintf(stderr, "prismar: %s already holds %zu frame%s (frame_NNNNNN.png); use --overwrite to replace them\n",
            dir, frames.size(), frames.size() == 1 ? "" : "s");
    return false;
  }
  for (const std::string& f : frames) {
    std::string path = std::string(dir) + "/" + f;
    if (unlink(path.c_str()) != 0) {
      fprintf(stderr, "prismar: can't remove the old frame %s: %s\n", path.c_str(), strerror(errno));
      return false;
    }
  }
  fprintf(stderr, "prismar: --overwrite: removed %zu old frame%s from %s (other files left alone)\n", frames.size(),
          frames.size() == 1 ? "" : "s", dir);
  return true;
}
}  // namespace

int ENTRY_ParseCommandLine(int argc, char** argv) {
  ParseState st;
  int rc = ParseOptions(argc, argv, &st);
  if (rc != kGoOn) return rc;
  return EXPORTRUN_CheckOptions();
}

void ENTRY_ResetCommandLine() {
  SYSWIN_Options = kDefaultOptions;
  SYSWIN_SetTraceEnabled(false);
  EXPORTRUN_ResetOptions();
}

namespace {
// Sets the demo thread's priority from a choice 0..5 (LOWEST .. CRITICAL); other values
// leave it unchanged.
void SetDemoPriority(unsigned choice) {
  if (choice > 5) return;
  pid_t tid = g_demoTid;
  if (tid)
    ApplyPriority(tid, choice);
  else
    g_pendingPriority = (int)choice;  // the demo thread applies it as it starts
}

// The command line read and checked, the show folder found (and the frames folder made ready):
// kGoOn, or the process status to end with.
int PrepareRun(int argc, char** argv, ParseState* st, std::string* show) {
  int rc = ParseOptions(argc, argv, st);
  if (rc != kGoOn) return rc;
  if (EXPORTRUN_Active() && st->windowMode >= 0) {
    fprintf(stderr, "prismar: --export and --export-audio render headless, without --window or --fullscreen\n");
    return SYSWIN_EXIT_USAGE;
  }
  if ((rc = EXPORTRUN_CheckOptions()) >= 0) return rc;
  SYSWIN_RunOptions& o = SYSWIN_Options;
  if (!FindShowDir(show)) return SYSWIN_EXIT_FAILURE;
  if (o.framesDir) {
    if (!PrepareFramesDir(o.framesDir)) return SYSWIN_EXIT_FAILURE;
    // Frames start at --from: the show runs up to there, then its frames are written.
    if (o.from > 0 && o.startMs < 0) o.startMs = SPAN_FromMs();
  }
  FILE_SetShowDir(show->c_str());
  PLATFORM_CatchStopSignals(&SYSWIN_Quit);
  // A live session on loose files takes the music of the default show when the folder has
  // none.
  static std::string music;
  if (o.live && o.dataDir && !IsFile(*show + "/orvale.it")) {
    const char* given = o.dataDir;
    o.dataDir = nullptr;
    std::string fallback;
    if (FindShowDir(&fallback) && IsFile(fallback + "/orvale.it")) {
      music = fallback + "/orvale.it";
      o.musicFile = music.c_str();
      fprintf(stderr, "prismar: %s has no orvale.it; the music is %s\n", show->c_str(), music.c_str());
    }
    o.dataDir = given;
  }
  return kGoOn;
}

void DetectMmx() {
#if defined(__x86_64__) || defined(__i386__)
  SYSWIN_HasMMX = __builtin_cpu_supports("mmx") ? 1 : 0;
#elif defined(__EMSCRIPTEN__)
  // Every x86-64 processor has MMX, so the show is drawn with its MMX forms on the desktop;
  // the browser takes them too (their SSE2 runs as WebAssembly SIMD), to draw the same pictures.
  SYSWIN_HasMMX = 1;
#else
  SYSWIN_HasMMX = 0;
#endif
}

// --bench: like a render, an error reported on the way makes the status 1.
int RunBench(const std::string& show) {
  SYSWIN_SetErrorSink(CountError);
  int status = BENCH_Main(show.c_str());
  SYSWIN_SetErrorSink(nullptr);
  if (status == SYSWIN_EXIT_OK && g_errors > 0) status = SYSWIN_EXIT_FAILURE;
  return StopStatus(status);
}

// --frames and the exports: no window, no GL, no dialog; the virtual clock moves one frame at
// a time. Any error reported on the way makes the exit status 1, after the frames are written.
int RunHeadless(const std::string& show) {
  const SYSWIN_RunOptions& o = SYSWIN_Options;
  SYSWIN_SetReportMode(SYSWIN_REPORT_STDERR);
  SYSWIN_SetErrorSink(CountError);
  SetupChoices.Windowed = 1;
  SYSWIN_UseMMX = SetupChoices.MMX;
  PLATFORM_UseVirtualClock(o.fps);
  // The window functions act on a window of the pictures' size (the export sets its own).
  VIDEO_SetHeadlessWindow(o.outWidth > 0 ? o.outWidth : 320, o.outHeight > 0 ? o.outHeight : 240);
  SYSWIN_Quit = 0;
  if (EXPORTRUN_Active()) {
    SYSWIN_ExitCode = EXPORTRUN_Main(DemoThread);
  } else {
    fprintf(stderr, "prismar: rendering headless into %s at %g fps (show: %s)\n", o.framesDir, o.fps, show.c_str());
    DemoThread();
  }
  SYSWIN_SetErrorSink(nullptr);
  if (SYSWIN_ExitCode == 0 && g_errors > 0) {
    fprintf(stderr, "prismar: %d error%s reported during the render; exit status 1\n", g_errors.load(),
            g_errors == 1 ? "" : "s");
    SYSWIN_ExitCode = SYSWIN_EXIT_FAILURE;
  }
  const int status = StopStatus(SYSWIN_ExitCode);
  if (status != SYSWIN_EXIT_OK) TEMPFILE_RemoveMadeFolders();
  return status;
}

bool StartDemoThread() {
  try {
    g_demo = std::thread(DemoThread);
  } catch (...) {
    SYSWIN_Error("Can't create thread");
    return false;
  }
  return true;
}

// The demo thread started before the window is told that none comes, and joined.
void AbandonWindow() {
  if (!g_demo.joinable()) return;
  SYSWIN_Quit = 1;
  SettleWindow(false);
  g_demo.join();
  DEMO_SetWindowWait(nullptr);
}

// The choices are known before the display is (no setup dialog): the demo thread starts now
// and loads the show while the window is made. When no thread can be had now, it starts with
// the window, as with the dialog.
void StartBeforeWindow(const ParseState* st) {
  if (!BASE_HasThreads || !st->noSetup || g_demo.joinable()) return;
  SYSWIN_UseMMX = SetupChoices.MMX;
  SYSWIN_Quit = 0;
  {
    std::lock_guard<std::mutex> hold(g_window.lock);
    g_window.state = 0;
  }
  DEMO_SetWindowWait(WaitForWindow);
  if (!StartDemoThread()) {
    DEMO_SetWindowWait(nullptr);
    SettleWindow(true);
  }
}

// The display, the choices (the setup dialog, or the defaults and the command line) and the
// window: kGoOn with the window made, or the process status to end with (the demo thread, if
// it started, stopped and joined).
int OpenWindow(ParseState* st) {
  const SYSWIN_RunOptions& o = SYSWIN_Options;
  char why[512];
  g_mainThread = std::this_thread::get_id();
  // Error boxes wait for the viewer: grabs and test runs (PRISMAR_NO_BOXES=1) report on stderr
  // only, so nothing ever blocks them.
  const char* noBoxes = getenv("PRISMAR_NO_BOXES");
  bool boxes = !o.grabFile && !(noBoxes && *noBoxes && strcmp(noBoxes, "0") != 0);
  SYSWIN_SetBoxHook(BoxOnceWindowSettled);
  SYSWIN_SetReportMode(boxes ? SYSWIN_REPORT_BOX : SYSWIN_REPORT_STDERR);
  if (o.live) {
    // A session is restarted often: no dialog, a window three times the view's size.
    st->noSetup = true;
    if (st->windowMode < 0) {
      st->windowMode = 1;
      st->winW = 960;
      st->winH = 720;
    }
    PLATFORM_SetKeyDownHandler(LIVE_KeyDown);
  }
  // How the window will present, settled before any window (the setup dialog's too) can load
  // an OpenGL driver.
  PLATFORM_PresentPath path;
  if (!PLATFORM_ChoosePresentPath(getenv("PRISMAR_PRESENT"), &path, why, sizeof why)) {
    fprintf(stderr, "prismar: %s\n", why);
    return SYSWIN_EXIT_USAGE;
  }
  PLATFORM_SetPresentPath(path);
  SYSWIN_Trace("Presenting through %s: %s", path == PLATFORM_PRESENT_SURFACE ? "the window's surface" : "OpenGL", why);
  // Presenting on the surface the loading needs nothing of the display: it starts at once.
  // Through OpenGL it starts once the raster threads are asked for below, since that sets the
  // environment the driver reads.
  if (path == PLATFORM_PRESENT_SURFACE) StartBeforeWindow(st);
  if (!PLATFORM_InitVideo(why, sizeof why)) {
    AbandonWindow();
    fprintf(stderr,
            "prismar: cannot open a window: %s.\n"
            "To render the show without a display, use: prismar --frames DIR [--fps N --from S --to S]\n",
            why);
    return SYSWIN_EXIT_FAILURE;
  }
  if (st->noSetup) {
    if (!o.live) fprintf(stderr, "prismar: setup dialog skipped (--no-setup), using the default choices\n");
    VIDEO_SetupDisplay(320, 240, 32, 0);
  } else {
    // The dialog watches no stop flag: a signal while it is open ends the process at once.
    PLATFORM_StopAtOnce(true);
    bool accepted = VIDEO_SetupDisplay(320, 240, 32, 2);
    PLATFORM_StopAtOnce(false);
    if (!accepted) {
      PLATFORM_QuitVideo();
      return SYSWIN_ExitCode;  // 0 when the viewer left the dialog, 1 when it failed
    }
  }
  if (st->windowMode == 1) {
    SetupChoices.Windowed = 1;
    SetupChoices.Width = st->winW;
    SetupChoices.Height = st->winH;
  } else if (st->windowMode == 0) {
    SetupChoices.Windowed = 0;
  }
  if (!SetupChoices.Windowed && !PLATFORM_HasDisplayMode(SetupChoices.Width, SetupChoices.Height, nullptr))
    fprintf(stderr, "prismar: the display has no %dx%d mode; full screen at the desktop's mode, scaled\n",
            SetupChoices.Width, SetupChoices.Height);
  VIDEO_ClientWidth = SetupChoices.Width;
  VIDEO_ClientHeight = SetupChoices.Height;
  if (!g_demo.joinable()) SYSWIN_UseMMX = SetupChoices.MMX;

  if (!PLATFORM_PresentsOnSurface()) {
    VIDEO_SetPixelFormat();
    VIDEO_AskRasterThreads();  // before the window loads the GL driver
    StartBeforeWindow(st);
  }
  if (!PLATFORM_CreateWindow("SysWin 3.0", "TessarinSysWin30", SetupChoices.Width, SetupChoices.Height,
                             !SetupChoices.Windowed, why, sizeof why)) {
    SYSWIN_Error("Can't create window handle: %s", why);
    AbandonWindow();
    PLATFORM_QuitVideo();
    return SYSWIN_EXIT_FAILURE;
  }
  // A demo thread started already may have ended the show (a failed loading): its stop stays.
  if (!g_demo.joinable()) SYSWIN_Quit = 0;
  SettleWindow(true);
  return kGoOn;
}

// The show in the window made: the demo thread runs it while this thread keeps the window's
// events; the status to end with.
int PlayInWindow() {
#ifdef __EMSCRIPTEN__
  // A page has one thread, and the browser paces it: the show's start-up runs here, then one
  // frame per animation frame; main returns to the page, which keeps the program alive.
  if (SYSWIN_UseMMX) SYSWIN_UseMMX = SYSWIN_HasMMX.load();
  if (!DEMO_Begin()) return SYSWIN_ExitCode ? SYSWIN_ExitCode : SYSWIN_EXIT_FAILURE;
  PLATFORM_RunFrames(GUIO_RunFrame, [] { DEMO_Release(); }, OnKeyUp);
  return 0;
#endif
  if (!g_demo.joinable() && !StartDemoThread()) {
    PLATFORM_DestroyWindow();
    return SYSWIN_EXIT_FAILURE;
  }
  SetDemoPriority((unsigned)SetupChoices.Priority);
  PLATFORM_RunEventLoop(QuitSet, OnKeyUp, OnClose);
  // The demo thread runs its release chain and shutdown before the process ends, so no GL or
  // audio call races the exit.
  g_demo.join();
  DEMO_SetWindowWait(nullptr);
  PLATFORM_DestroyWindow();
  PLATFORM_QuitVideo();
  return StopStatus(SYSWIN_ExitCode);
}
}  // namespace

int ENTRY_Main(int argc, char** argv) {
  ParseState st;
  std::string show;
  int rc = PrepareRun(argc, argv, &st, &show);
  if (rc != kGoOn) return rc;
  DetectMmx();
  if (SYSWIN_Options.bench) return RunBench(show);
  if (SYSWIN_Options.headless) return RunHeadless(show);
  if ((rc = OpenWindow(&st)) != kGoOn) return rc;
  return PlayInWindow();
}
