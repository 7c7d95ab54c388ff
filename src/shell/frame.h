// The end of every frame: the minimized window's title and icon, the present, the frame counter.
#pragma once
#include <cstdint>

void FRAME_TimerStart();
// Called at the start of every frame end with the view as the parts left it (review tools
// measure the show through it); nullptr: none.
typedef void (*FRAME_Observer)();
void FRAME_SetObserver(FRAME_Observer observer);
void FRAME_End();
void FRAME_CountFps();
// A 32 x 32 thumbnail of the current view (rows 4..27, pixel (10c, 10r)); out holds 1024 pixels.
void FRAME_MakeIcon(uint32_t* out);

// The credit line that scrolls through the minimized window's title.
extern const char FRAME_CreditLine[];
// The 24-character title for a scroll index (the credit line from that index, spaces outside).
void FRAME_ScrollTitle(int32_t index, char out[25]);
// One minimized frame's title step at tick `now`: returns the title to show. Exposed for tests.
const char* FRAME_MinimizedTitle(uint32_t now);
// Puts the minimized-window state back to its start (tests).
void FRAME_Reset();

// A progress line for long work driven by frame ends (the position recording): FRAME_End
// counts the show clock's milliseconds against the total (an estimate: it grows when passed)
// until FRAME_EndProgress.
void FRAME_SetProgress(const char* label, uint64_t totalMs);
void FRAME_EndProgress(const char* word);

// Running the show headless up to a start time (a run started late, a jump in live mode), so
// it shows there what a run from the start shows: the steps from fromMs to toMs at the show's
// frame rate, as fast as the machine allows. A window shows the progress while it runs and,
// for three seconds after, the time it took; stderr gets one line. Returns the clock to run on
// from (the first frame not stepped).
int32_t FRAME_RunUpTo(int32_t fromMs, int32_t toMs, const char* what);
// The line FRAME_RunUpTo leaves on the overlay ("" once it has gone), for live mode's own.
const char* FRAME_SeekNote();
