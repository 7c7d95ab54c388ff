// The timeline's records and lists, for the run loop, the script tool and tests.
#pragma once
#include <cstdint>

#include "guio/guio.h"
#include "guio/lists.h"

struct GUIO_Entry {
  int32_t Start;     // time from which the entry counts
  int32_t End;       // first time at which the entry is over
  int32_t Duration;  // time over which the progress runs from 0 to 1
  int32_t Length;    // time the entry stays on the timeline
  int32_t Delay;     // not called before Start + Delay
  PublicFunction Function;
};

struct GUIO_LayerEntry {
  GUIO_Entry entry;
  uint32_t layer;
};

extern GUIO_List GUIO_RegistryList;  // GUIO_Registry payloads, registration order
extern GUIO_List GUIO_ActionList;    // GUIO_Entry, script order
extern GUIO_List GUIO_BaseList;      // GUIO_Entry, script order
extern GUIO_List GUIO_LayerList;     // GUIO_LayerEntry, ascending layer, newest first among equals

// Timeline arithmetic stays inside the 32-bit millisecond range: a value past it (a script
// time beyond about 24.8 days) stops at the range's end instead of wrapping. ClampTime
// truncates toward zero and takes NaN as 0.
int32_t GUIO_ClampTime(double ms);
int32_t GUIO_AddTime(int32_t a, int32_t b);

// Whether an entry draws at show time t: from its start and delay up to (not including) its end.
bool GUIO_Runs(const GUIO_Entry* entry, int32_t t);

// The registered name of a function (the first record that holds it), or "NOTHING".
const char* GUIO_NameOf(PublicFunction function);

// The progress handed to a sequence at time t: (t - Start) / Duration in extended precision.
// A zero Duration has no finite progress: such an entry gets 0 before its Start and 1 from it.
float GUIO_Progress(const GUIO_Entry* entry, int32_t t);

// One iteration of the run loop at clock value t without the frame end: actions, base
// sequences, layer sequences, removals.
void GUIO_Step(int32_t t);

// What ends each iteration of the run loop and of the recording loop: the shell hands down
// its frame end (FRAME_End); tests and tools hand their own. Without one nothing is called.
typedef void (*GUIO_FrameHook)();
void GUIO_SetFrameHook(GUIO_FrameHook hook);
// Asked before every call of a public function, with the function: the shell waits there
// until what the function draws with is loaded (the parts may load beside the show), adds the
// nanoseconds it waited to *waited (the profile leaves them out of the frame's time), and
// gives false when that will never be (the loading failed or stopped): the call is left out
// and the iteration ends without its frame end. nullptr: every call goes ahead.
typedef bool (*GUIO_CallGate)(PublicFunction function, int64_t* waited);
void GUIO_SetCallGate(GUIO_CallGate gate);
void GUIO_EndFrame();
// Whether GUIO_Run starts the music (off for tools and tests that have no player).
void GUIO_SetMusicStart(bool on);
