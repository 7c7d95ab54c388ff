// How this run was asked to go: the command line's choices, filled by the entry (which defines
// them) and read by every layer that acts on them (the shell, the presenter).
#pragma once
#include <cstdint>

struct SYSWIN_RunOptions {
  bool headless;            // no window, no GL: frames are written, not shown
  const char* framesDir;    // --frames DIR
  double fps;               // --fps N (frames and export runs)
  double from, to;          // --from S --to S, seconds; to < 0: until the end
  const char* grabFile;     // --grab SECONDS FILE.png
  double grabTime;
  int32_t startMs;          // --start SECONDS; -1: the script's own start time
  bool mute;                // --mute
  bool recordPositions;     // --record-positions
  const char* dataDir;      // the show's directory
  const char* scriptFile;   // --script FILE: a timeline script on disk instead of the show's
  bool overwrite;           // --overwrite: --frames may replace the frames of an earlier run
  bool live = false;               // --live [SCRIPT]: reload on change, transport keys
  const char* liveScript = nullptr;  // its SCRIPT; none: the show's own
  // The music when the show folder has none (live mode on a folder of loose files: the music
  // of the show the program would play without --data); nullptr: the folder's orvale.it.
  const char* musicFile = nullptr;
  bool bench = false;              // --bench: the show headless with the profile, then its report
  bool plain = false;              // --plain: every code path in its plain (non-SIMD) form
  bool json = false;               // --json: the bench report as JSON
  int32_t outWidth = 0;     // --size WxH / --scale K: frames and exports scaled to this picture;
  int32_t outHeight = 0;    //   0: the view's own 320 x 240
  bool bilinear = false;    // --bilinear: scaled with the bilinear filter, else nearest
  const char* exportFile = nullptr;   // --export FILE (.mp4 / .mkv)
  const char* exportAudio = nullptr;  // --export-audio FILE (.wav / .flac)
};
extern SYSWIN_RunOptions SYSWIN_Options;

// The process exit code the entry returns (0 unless something failed that must be seen).
extern int SYSWIN_ExitCode;

// Exit statuses: 0 the show ran (or was left by the viewer), 1 something failed at run time
// (a file, the setup library, the display, an error reported during a headless run), 2 the
// command line is wrong (an option, a value, a time past the show's end), 128 + N ended by
// signal N (Ctrl-C: 130, SIGTERM: 143).
enum { SYSWIN_EXIT_OK = 0, SYSWIN_EXIT_FAILURE = 1, SYSWIN_EXIT_USAGE = 2 };
