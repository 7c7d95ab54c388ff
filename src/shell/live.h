// Live mode: the show plays in a window from a running order on disk, which is read again
// whenever it is saved. The maker pauses, seeks and loops with the transport keys; every jump
// rebuilds the timeline from the script at the new time and rewinds the parts to their state
// after loading, so the picture is the one a show started there would give, and the music is
// put at the same place through the position table.
#pragma once
#include <cstdint>
#include <string>

// The outcome of the last build of the timeline from the script.
struct LIVE_Status {
  bool ok;              // the timeline running is the script's latest text
  int32_t line;         // where the fault lies (1-based), 0 when ok
  int32_t column;       // and its column (1-based), 0 when ok
  std::string message;  // the parser's report, empty when ok
  std::string warning;  // names no part registers (they draw NOTHING), empty if none
};

// Chooses the script on disk: the given path, else the show's loose "prismar.tgf", else the
// archive's copy written beside the archive (or, when the show's folder cannot be written,
// the current folder's "prismar.tgf": the one there, else the archive's copy written there;
// never both folders when they are one). Prints the full path and, for the current folder,
// why. False (reported) when there is no script at all or neither folder takes it.
bool LIVE_FindScript(const char* given, std::string* path);

// Keeps the parts' state after loading (to rewind to it) and builds the first timeline from
// the script at `startMs` (-1: the script's own start time). A script that does not parse
// leaves an empty timeline and the error shown: the session runs on until it is fixed.
void LIVE_Start(const char* scriptPath, int32_t startMs);
// The live run loop, in place of GUIO_Run: returns when the viewer quits (ESC, window close).
void LIVE_Run();

// Builds the timeline from `text` at clock `clockMs`, as a show started there: on success the
// parts are rewound, every action due by then fires in the next iteration and the music is put
// at the position the table gives for that time. On a parse error the running timeline stays
// and the status holds the message and line. This is what a change of the file on disk calls.
bool LIVE_Reload(const char* text, int32_t size, int32_t clockMs);
// Reads the script file again and reloads it at the current clock.
bool LIVE_ReloadFile();
// Jumps to `ms` (held inside the show): the timeline is rebuilt from the last good script.
void LIVE_Seek(int32_t ms);
// Loops the base sequence under the clock (again: stops looping).
void LIVE_ToggleLoop();
void LIVE_TogglePause();
// One iteration of the live loop: commands, watcher, clock, timeline step, overlay, frame end.
// False once the viewer quit.
bool LIVE_Frame();

const LIVE_Status& LIVE_GetStatus();
bool LIVE_Paused();
bool LIVE_Looping(int32_t* start, int32_t* end);
// The music position the last jump or wrap asked for, and how many there were (tests).
uint32_t LIVE_LastMusicPosition();
uint32_t LIVE_MusicStarts();
// The overlay's lines for the current state (what the live overlay shows).
void LIVE_OverlayLines(std::string lines[], int* count, int max);

// Main thread: a transport key pressed (queued for the demo thread).
void LIVE_KeyDown(int virtualKey, bool shift, bool repeat);
// Called after every frame of LIVE_Run (tests drive a whole session through it); nullptr: none.
void LIVE_SetAfterFrame(void (*hook)());
// Puts live mode back to its start (tests).
void LIVE_Reset();
