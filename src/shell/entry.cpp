// Program entry, the key handling of the main window and the demo thread.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "base/memory.h"
#include "base/options.h"
#include "base/syswin.h"
#include "files/file.h"
#include "music/music.h"
#include "platform/clock.h"
#include "platform/library.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "shell/driver.h"
#include "video/display.h"


SYSWIN_RunOptions SYSWIN_Options = {false, nullptr, 60.0, 0.0, -1.0, nullptr, 0.0, -1, false, false, nullptr, nullptr};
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

void SYSWIN_ThreadProc() {
  g_demoTid = (pid_t)syscall(SYS_gettid);
  int pending = g_pendingPriority.exchange(-1);
  if (pending >= 0) ApplyPriority(g_demoTid, (unsigned)pending);
  if (SYSWIN_UseMMX) SYSWIN_UseMMX = SYSWIN_HasMMX.load();
  DEMO_Run();
  g_demoTid = 0;
  SYSWIN_Quit = 1;
  PLATFORM_WakeMainThread();
}

void OnKeyUp(int vk) {
  switch (vk) {
    case PLATFORM_KEY_ESCAPE: SYSWIN_Quit = 1; break;
    case PLATFORM_KEY_F9: MUSIC_SetVolume(MUSIC_GetVolume() == 0 ? 255 : 0); break;
    case PLATFORM_KEY_F11:
      if (SYSWIN_HasMMX) SYSWIN_UseMMX = !SYSWIN_UseMMX;
      break;
    case PLATFORM_KEY_F12: SYSWIN_ShowFps = !SYSWIN_ShowFps; break;
    default: break;
  }
}
void OnClose() { SYSWIN_Quit = 1; }
bool QuitSet() { return SYSWIN_Quit != 0; }

bool IsDir(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void PrintHelp() {
  printf(
      "usage: prismar [OPTIONS]\n"
      "Plays the Prismar show: OrVaLe by Tessarin.\n\n"
      "  --data DIR            the show directory (default: the show this build generated,\n"
      "                        else the installed one)\n"
      "  --no-setup            skip the setup dialog and take the default choices\n"
      "  --window [WxH]        play in a window (default size 320x240)\n"
      "  --fullscreen          play full screen\n"
      "  --script FILE         play this timeline script (a file on disk) instead of the show's\n"
      "  --start SECONDS       start the show (and its music) at this time\n"
      "  --mute                start with the music muted (F9 brings it in)\n"
      "  --frames DIR          render headless into DIR, one PNG of the 320x240 view per frame\n"
      "      --fps N           frames per second of show time (default 60)\n"
      "      --from S --to S   the span to render, in seconds of show time\n"
      "  --grab SECONDS FILE   write the presented picture at that show time to FILE.png, then quit\n"
      "  --record-positions    play the music from the start and write the position table GUI.POS\n"
      "  --trace               print the trace lines (loading, archive members) on stderr\n"
      "  --help, --version\n\n"
      "Keys: ESC quits, F9 mutes, F11 switches the MMX paths, F12 shows the frame rate.\n");
}

// The show clock counts milliseconds in 32 bits.
constexpr double kMaxSeconds = 2147483.0;

bool ParseDouble(const char* s, double* out) {
  if (!s) return false;
  char* end = nullptr;
  *out = strtod(s, &end);
  return end != s && *end == 0;
}

// Returns -1 to go on, else the exit code.
int ParseOptions(int argc, char** argv, bool* noSetup, int* windowMode, int* winW, int* winH) {
  SYSWIN_RunOptions& o = SYSWIN_Options;
  for (int i = 1; i < argc; i++) {
    const char* a = argv[i];
    auto need = [&](const char* what) -> const char* {
      if (i + 1 >= argc) {
        fprintf(stderr, "prismar: %s needs %s\n", a, what);
        return nullptr;
      }
      return argv[++i];
    };
    double v;
    // A number of seconds that is there, not negative and inside the show clock's range (its
    // milliseconds fit 32 bits); else a message and exit code 2.
    auto seconds = [&](const char* what) -> bool {
      const char* text = need(what);
      if (!text) return false;
      if (!ParseDouble(text, &v) || !(v >= 0 && v <= kMaxSeconds)) {
        fprintf(stderr, "prismar: %s needs a number of seconds from 0 to %.0f, not '%s'\n", a,
                kMaxSeconds, text);
        return false;
      }
      return true;
    };
    if (!strcmp(a, "--help") || !strcmp(a, "-h")) {
      PrintHelp();
      return 0;
    } else if (!strcmp(a, "--version")) {
      printf("prismar %s\n", PRISMAR_VERSION);
      return 0;
    } else if (!strcmp(a, "--no-setup")) {
      *noSetup = true;
    } else if (!strcmp(a, "--window")) {
      *windowMode = 1;
      if (i + 1 < argc && sscanf(argv[i + 1], "%dx%d", winW, winH) == 2) {
        if (*winW <= 0 || *winH <= 0 || *winW > 16384 || *winH > 16384) {
          fprintf(stderr, "prismar: bad window size %s\n", argv[i + 1]);
          return 2;
        }
        i++;
      }
    } else if (!strcmp(a, "--fullscreen")) {
      *windowMode = 0;
    } else if (!strcmp(a, "--start")) {
      if (!seconds("SECONDS")) return 2;
      o.startMs = (int32_t)(v * 1000.0);
    } else if (!strcmp(a, "--data")) {
      if (!(o.dataDir = need("DIR"))) return 2;
    } else if (!strcmp(a, "--script")) {
      if (!(o.scriptFile = need("FILE"))) return 2;
    } else if (!strcmp(a, "--mute")) {
      o.mute = true;
    } else if (!strcmp(a, "--frames")) {
      if (!(o.framesDir = need("DIR"))) return 2;
      o.headless = true;
    } else if (!strcmp(a, "--fps")) {
      if (!ParseDouble(need("N"), &v) || !(v > 0 && v <= 1000)) {
        fprintf(stderr, "prismar: --fps needs a rate between 0 and 1000\n");
        return 2;
      }
      o.fps = v;
    } else if (!strcmp(a, "--from")) {
      if (!seconds("SECONDS")) return 2;
      o.from = v;
    } else if (!strcmp(a, "--to")) {
      if (!seconds("SECONDS")) return 2;
      o.to = v;
    } else if (!strcmp(a, "--grab")) {
      if (!seconds("SECONDS FILE.png")) return 2;
      if (!(o.grabFile = need("FILE.png"))) return 2;
      o.grabTime = v;
    } else if (!strcmp(a, "--record-positions")) {
      o.recordPositions = true;
    } else if (!strcmp(a, "--trace")) {
      SYSWIN_SetTraceEnabled(true);
    } else {
      fprintf(stderr, "prismar: unknown option %s (see --help)\n", a);
      return 2;
    }
  }
  return -1;
}

// --data, else the show this build generated, else the installed show: beside an installed
// program (its ../share/prismar, wherever the tree was moved), else where it was installed.
std::string FindShowDir() {
  if (SYSWIN_Options.dataDir) return SYSWIN_Options.dataDir;
  if (IsDir(PRISMAR_BUILD_SHOW_DIR)) return PRISMAR_BUILD_SHOW_DIR;
  char exeDir[4096];
  if (PLATFORM_ExecutableDir(exeDir, sizeof exeDir)) {
    std::string beside = std::string(exeDir) + "/../share/prismar";
    if (IsDir(beside)) return beside;
  }
  if (IsDir(PRISMAR_INSTALL_SHOW_DIR)) return PRISMAR_INSTALL_SHOW_DIR;
  return ".";
}
}  // namespace

void SYSWIN_SetPriority(unsigned choice) {
  if (choice > 5) return;
  pid_t tid = g_demoTid;
  if (tid)
    ApplyPriority(tid, choice);
  else
    g_pendingPriority = (int)choice;  // the demo thread applies it as it starts
}

int SYSWIN_Main(int argc, char** argv) {
  bool noSetup = false;
  int windowMode = -1, winW = 320, winH = 240;
  int rc = ParseOptions(argc, argv, &noSetup, &windowMode, &winW, &winH);
  if (rc >= 0) return rc;
  SYSWIN_RunOptions& o = SYSWIN_Options;
  if (o.framesDir && o.grabFile) {
    fprintf(stderr, "prismar: --frames renders headless; --grab needs a window. Use one of them.\n");
    return 2;
  }
  if (o.to >= 0 && o.to <= o.from) {
    fprintf(stderr, "prismar: --to (%g s) must come after --from (%g s)\n", o.to, o.from);
    return 2;
  }
  if (o.framesDir) {
    mkdir(o.framesDir, 0755);
    if (!IsDir(o.framesDir)) {
      fprintf(stderr, "prismar: can't create the frames folder %s\n", o.framesDir);
      return 1;
    }
    // Frames start at --from: the show is started there.
    if (o.from > 0 && o.startMs < 0) o.startMs = (int32_t)(o.from * 1000.0);
  }
  std::string show = FindShowDir();
  FILE_SetShowDir(show.c_str());

#if defined(__x86_64__) || defined(__i386__)
  SYSWIN_HasMMX = __builtin_cpu_supports("mmx") ? 1 : 0;
#else
  SYSWIN_HasMMX = 0;
#endif

  if (o.headless) {
    // No window, no GL, no dialog: the virtual clock moves one frame at a time.
    SYSWIN_SetReportMode(SYSWIN_REPORT_STDERR);
    SetupChoices.Windowed = 1;
    SYSWIN_UseMMX = SetupChoices.MMX;
    PLATFORM_UseVirtualClock(o.fps);
    fprintf(stderr, "prismar: rendering headless into %s at %g fps (show: %s)\n", o.framesDir, o.fps, show.c_str());
    SYSWIN_Quit = 0;
    SYSWIN_ThreadProc();
    return SYSWIN_ExitCode;
  }

  char why[512];
  if (!PLATFORM_InitVideo(why, sizeof why)) {
    fprintf(stderr,
            "prismar: cannot open a window: %s.\n"
            "To render the show without a display, use: prismar --frames DIR [--fps N --from S --to S]\n",
            why);
    return 2;
  }
  // Error boxes wait for the viewer: grabs and test runs (PRISMAR_NO_BOXES=1) report on stderr
  // only, so nothing ever blocks them.
  const char* noBoxes = getenv("PRISMAR_NO_BOXES");
  bool boxes = !o.grabFile && !(noBoxes && *noBoxes && strcmp(noBoxes, "0") != 0);
  SYSWIN_SetBoxHook(PLATFORM_MessageBox);
  SYSWIN_SetReportMode(boxes ? SYSWIN_REPORT_BOX : SYSWIN_REPORT_STDERR);

  if (noSetup) {
    fprintf(stderr, "prismar: setup dialog skipped (--no-setup), using the default choices\n");
    VIDEO_SetupDisplay(320, 240, 32, 0);
  } else {
    if (!VIDEO_SetupDisplay(320, 240, 32, 2)) return 0;
  }
  if (windowMode == 1) {
    SetupChoices.Windowed = 1;
    SetupChoices.Width = winW;
    SetupChoices.Height = winH;
  } else if (windowMode == 0) {
    SetupChoices.Windowed = 0;
  }
  if (!SetupChoices.Windowed && windowMode != 0 && !PLATFORM_HasDisplayMode(SetupChoices.Width, SetupChoices.Height, nullptr)) {
    fprintf(stderr, "prismar: the display has no %dx%d mode; playing in a window\n", SetupChoices.Width, SetupChoices.Height);
    SetupChoices.Windowed = 1;
  }
  VIDEO_ClientWidth = SetupChoices.Width;
  VIDEO_ClientHeight = SetupChoices.Height;
  SYSWIN_UseMMX = SetupChoices.MMX;

  VIDEO_SetPixelFormat();
  if (!PLATFORM_CreateWindow("SysWin 3.0", "TessarinSysWin30", SetupChoices.Width, SetupChoices.Height,
                             !SetupChoices.Windowed, why, sizeof why)) {
    SYSWIN_Error("Can't create window handle: %s", why);
    PLATFORM_QuitVideo();
    return 3;
  }
  SYSWIN_Quit = 0;
  std::thread demo;
  try {
    demo = std::thread(SYSWIN_ThreadProc);
  } catch (...) {
    SYSWIN_Error("Can't create thread");
    PLATFORM_DestroyWindow();
    return 0;
  }
  SYSWIN_SetPriority((unsigned)SetupChoices.Priority);
  PLATFORM_RunEventLoop(QuitSet, OnKeyUp, OnClose);
  // The demo thread runs its release chain and shutdown before the process ends, so no GL or
  // audio call races the exit.
  demo.join();
  PLATFORM_DestroyWindow();
  PLATFORM_QuitVideo();
  return SYSWIN_ExitCode;
}
