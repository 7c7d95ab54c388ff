#include "guio/guio.h"

#include <chrono>
#include <cstring>
#include <strings.h>

#include "base/memory.h"
#include "base/profile.h"
#include "base/syswin.h"
#include "guio/catalog.h"
#include "guio/pos.h"
#include "guio/timeline.h"
#include "music/music.h"
#include "platform/clock.h"
#include "video/present.h"
#include "video/view.h"

int32_t GUIO_Clock = 0;
// End of the last appended sequence: the next one starts here, and GUIO_Run stops once the clock
// gets here.
int32_t GUIO_Cursor = 0;
// Start of the last appended sequence, the zero point for layer and action offsets.
int32_t GUIO_BaseStart = 0;
// GUIO_Run uses this only to look up the music position; the clock starts from its own argument.
int32_t GUIO_StartTime = 0;

GUIO_List GUIO_RegistryList;
GUIO_List GUIO_ActionList;
GUIO_List GUIO_BaseList;
GUIO_List GUIO_LayerList;

namespace {
bool g_initialised = false;
uint32_t g_lastTick = 0;
GUIO_FrameHook g_frameHook = nullptr;
bool g_musicStart = true;
// The base sequence drawn in the current iteration, for the profile's frame figures.
const GUIO_Entry* g_frameBase = nullptr;

GUIO_CallGate g_gate = nullptr;
int64_t g_gateWaitNs = 0;  // waited at the gate in the current iteration
bool g_gateShut = false;   // a call was refused: the iteration is not shown

// A call of a public function, timed while the profile is on.
inline void Call(PublicFunction f, float t) {
  if (g_gate && !g_gate(f, &g_gateWaitNs)) {
    g_gateShut = true;
    return;
  }
  if (!PROFILE_Active) {
    f(t);
    return;
  }
  int64_t began = PROFILE_Now();
  f(t);
  PROFILE_Call((const void*)f, PROFILE_Now() - began);
}

// Seconds to milliseconds: the float times 1000 in double precision, truncated toward zero.
// Times past the 32-bit range (about 24.8 days) stop at its ends; NaN counts as 0.
int32_t Millis(float seconds) { return GUIO_ClampTime((double)seconds * 1000.0); }

// A length of 0 means the duration. The delay postpones the first call but moves neither End nor
// the progress: start 2000, duration 4 s, length 0 and delay 1 s give End 6000, with calls from
// 3000 on, the first at progress 0.25.
GUIO_Entry MakeEntry(PublicFunction function, int32_t start, float duration, float length,
                     float delay) {
  GUIO_Entry e;
  e.Start = start;
  e.Duration = Millis(duration);
  e.Delay = Millis(delay);
  e.Length = length != 0.0f ? Millis(length) : e.Duration;
  e.End = GUIO_AddTime(e.Start, e.Length);
  e.Function = function;
  return e;
}

// Every due entry of a sequence list is called with its progress; finished ones leave the
// list. Each entry is called at most once per iteration.
void RunSequences(GUIO_List* list, int32_t t) {
  for (GUIO_Node* n = list->head; n;) {
    // Taken before the removal below frees n.
    GUIO_Node* next = n->next;
    GUIO_Entry* e = (GUIO_Entry*)n->Payload();
    if (GUIO_Runs(e, t)) {
      if (list == &GUIO_BaseList) g_frameBase = e;
      // Entries not yet due stay listed. One whose whole window falls between two iterations is
      // removed without being called.
      Call(e->Function, GUIO_Progress(e, t));
    } else if (e->End <= t)
      GUIO_ListRemove(list, n);
    n = next;
  }
}
}  // namespace

// NaN is the only value unequal to itself. The limits are tested before the cast, since converting
// an out-of-range double to int32_t is undefined.
int32_t GUIO_ClampTime(double ms) {
  if (ms != ms) return 0;
  if (ms <= (double)INT32_MIN) return INT32_MIN;
  if (ms >= (double)INT32_MAX) return INT32_MAX;
  return (int32_t)ms;
}

int32_t GUIO_AddTime(int32_t a, int32_t b) {
  int64_t sum = (int64_t)a + b;
  return sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : (int32_t)sum;
}

// The end is exclusive, so of two undelayed sequences that meet at 5000, only the second runs at t
// = 5000.
bool GUIO_Runs(const GUIO_Entry* e, int32_t t) {
  return GUIO_AddTime(e->Start, e->Delay) <= t && t < e->End;
}

void NOTHING(float t) {
  if (!GBL_Bits || GBL_Size <= 0) return;
  double v = (double)t * (double)GBL_Size;
  // The tests precede the cast and keep n within 0 and GBL_Size, so the two fills below cover the
  // buffer exactly. With 1000 pixels, t = 0.5 gives 500 white and t = 1.5 gives 1000.
  int64_t n = v != v ? 0 : v <= 0 ? 0 : v >= (double)GBL_Size ? GBL_Size : (int64_t)v;
  for (int64_t i = 0; i < n; i++) GBL_Bits[i] = 0xFFFFFFFFu;
  memset(GBL_Bits + n, 0, (size_t)(GBL_Size - n) * 4);
}

// Repeated calls do nothing until GUIO_Close.
void GUIO_Init() {
  if (g_initialised) return;
  g_initialised = true;
  GUIO_Clock = GUIO_Cursor = GUIO_BaseStart = 0;
  GUIO_ListClear(&GUIO_RegistryList);
  GUIO_ListClear(&GUIO_ActionList);
  GUIO_ListClear(&GUIO_BaseList);
  GUIO_ListClear(&GUIO_LayerList);
  // Must be the first registration: GUIO_FindPublicFunction falls back to the head of the list.
  GUIO_AddPublicFunction(NOTHING, "NOTHING");
  PROFILE_SetNamer([](const void* key) { return GUIO_NameOf((PublicFunction)key); });
  SYSWIN_Trace("GUIOv20 initialized!");
}

void GUIO_Close() {
  if (!g_initialised) return;
  g_initialised = false;
  GUIO_ListClear(&GUIO_RegistryList);
  GUIO_ListClear(&GUIO_ActionList);
  GUIO_ListClear(&GUIO_BaseList);
  GUIO_ListClear(&GUIO_LayerList);
  SYSWIN_Trace("GUIOv20 closed. Final Time[%4.3f]", GUIO_Clock / 1000.0);
}

// Names are cut to 255 characters; the zeroed record supplies the terminator. A name registered
// twice gets two records, and lookups find the earlier.
void GUIO_AddPublicFunction(PublicFunction function, const char* name) {
  GUIO_Registry record;
  memset(&record, 0, sizeof record);
  if (name) strncpy(record.name, name, sizeof record.name - 1);
  record.function = function;
  record.info = GUIO_FindInfo(record.name);
  GUIO_Node* node = GUIO_NewNode(&record, sizeof record);
  if (!node) {
    SYSWIN_Error("GUIOv2 Can't add Public Function[%s]", record.name);
    return;
  }
  GUIO_ListAppend(&GUIO_RegistryList, node);
  SYSWIN_Trace("GUIOv2 Public Function[%s] Added", record.name);
}

// Gives nullptr only while the registry is empty; a null name gets the first record too.
GUIO_Registry* GUIO_FindPublicFunction(const char* name) {
  GUIO_Node* first = GUIO_RegistryList.head;
  if (!first) return nullptr;
  for (GUIO_Node* n = first->next; n; n = n->next) {
    GUIO_Registry* r = (GUIO_Registry*)n->Payload();
    if (name && strcasecmp(r->name, name) == 0) return r;
  }
  return (GUIO_Registry*)first->Payload();
}

// The returned text lies inside the registry node, so it lasts only until the registry is cleared.
const char* GUIO_NameOf(PublicFunction function) {
  for (GUIO_Node* n = GUIO_RegistryList.head; n; n = n->next) {
    GUIO_Registry* r = (GUIO_Registry*)n->Payload();
    if (r->function == function) return r->name;
  }
  return "NOTHING";
}

// Not limited to 1: with duration 2000 and length 3000, progress is 1.25 at 2500 ms after the
// start. A zero duration is handled apart to avoid dividing by it.
float GUIO_Progress(const GUIO_Entry* e, int32_t t) {
  if (e->Duration == 0) return t < e->Start ? 0.0f : 1.0f;
  return (float)((long double)((int64_t)t - e->Start) / (long double)e->Duration);
}

void GUIO_AppendSequence(PublicFunction function, float duration, float length, float delay) {
  GUIO_Entry e = MakeEntry(function, GUIO_Cursor, duration, length, delay);
  GUIO_Node* node = GUIO_NewNode(&e, sizeof e);
  if (!node) {
    SYSWIN_Error("GUIOv2 Can't add sequence %s", GUIO_NameOf(function));
    return;
  }
  GUIO_ListAppend(&GUIO_BaseList, node);
  // Moved only once the node is in the list, so a failed allocation leaves the timeline as it was.
  GUIO_BaseStart = e.Start;
  GUIO_Cursor = e.End;
}

void GUIO_InsertLayerSequence(PublicFunction function, int32_t layer, float offset, float duration,
                              float length, float delay) {
  GUIO_LayerEntry le;
  le.entry = MakeEntry(function, GUIO_AddTime(GUIO_BaseStart, Millis(offset)), duration, length, delay);
  // The unsigned conversion puts negative layers after all others: -1 becomes 4294967295 and is
  // drawn last.
  le.layer = (uint32_t)layer;
  GUIO_Node* node = GUIO_NewNode(&le, sizeof le);
  if (!node) {
    SYSWIN_Error("GUIOv2 Can't add layer sequence %s", GUIO_NameOf(function));
    return;
  }
  // Stops at the first layer not below the new one, so among equal layers the newest is drawn
  // first, beneath the older ones.
  GUIO_Node* before = GUIO_LayerList.head;
  while (before && ((GUIO_LayerEntry*)before->Payload())->layer < le.layer) before = before->next;
  GUIO_ListInsertBefore(&GUIO_LayerList, before, node);
}

// GUIO_Step looks only at Start, so an action waits for the first step at or after it, fires once
// and is removed. A long iteration can delay it but not skip it.
void GUIO_InsertAction(PublicFunction function, float offset) {
  GUIO_Entry e;
  e.Start = GUIO_AddTime(GUIO_BaseStart, Millis(offset));
  // An action is called once, in the first iteration at or after its start, and leaves the
  // list then: its end and duration are never read. They are kept at 10 s as written, so an
  // entry is the same record in every list.
  e.End = GUIO_AddTime(e.Start, 10000);
  e.Duration = e.Length = 10000;
  e.Delay = 0;
  e.Function = function;
  GUIO_Node* node = GUIO_NewNode(&e, sizeof e);
  if (!node) {
    SYSWIN_Error("GUIOv2 Can't add action %s", GUIO_NameOf(function));
    return;
  }
  GUIO_ListAppend(&GUIO_ActionList, node);
}

void GUIO_Step(int32_t t) {
  g_frameBase = nullptr;
  g_gateShut = false;
  // Actions first, so an action due now has taken effect before any sequence draws.
  for (GUIO_Node* n = GUIO_ActionList.head; n;) {
    GUIO_Node* next = n->next;
    GUIO_Entry* e = (GUIO_Entry*)n->Payload();
    if (e->Start <= t) {
      Call(e->Function, 0.0f);
      GUIO_ListRemove(&GUIO_ActionList, n);
    }
    n = next;
  }
  RunSequences(&GUIO_BaseList, t);
  // Layers hold a GUIO_Entry at their start, so the same pass serves them, lowest first.
  RunSequences(&GUIO_LayerList, t);
}

void GUIO_SetFrameHook(GUIO_FrameHook hook) { g_frameHook = hook; }
void GUIO_SetCallGate(GUIO_CallGate gate) { g_gate = gate; }
void GUIO_EndFrame() {
  if (g_frameHook) g_frameHook();
}
void GUIO_SetMusicStart(bool on) { g_musicStart = on; }

bool GUIO_RunBegin(int32_t startTime) {
  GUIO_Clock = startTime;
  g_lastTick = PLATFORM_GetTicks();
  if (g_musicStart) MUSIC_PlayFrom(POS_Lookup(GUIO_StartTime));
  return GUIO_Clock < GUIO_Cursor;
}

bool GUIO_RunFrame() {
  if (SYSWIN_Quit) return false;
  uint32_t now = PLATFORM_GetTicks();
  // The unsigned difference makes the tick counter's wrap harmless; the sum stops at the
  // end of the clock's range.
  GUIO_Clock = GUIO_AddTime(GUIO_Clock, (int32_t)(now - g_lastTick));
  g_lastTick = now;
  PROFILE_Apply();
  if (PROFILE_Active) {
    int64_t began = PROFILE_Now();
    g_gateWaitNs = 0;
    GUIO_Step(GUIO_Clock);
    PROFILE_Frame(PROFILE_Now() - began - g_gateWaitNs, g_frameBase ? (const void*)g_frameBase->Function : nullptr,
                  g_frameBase ? g_frameBase->Start : -1);
    PROFILE_FirstFrame();
    PROFILE_Tick();
  } else {
    GUIO_Step(GUIO_Clock);
  }
  if (g_gateShut) return false;  // a part the frame needed never loaded
  GUIO_EndFrame();
  return GUIO_Clock < GUIO_Cursor;
}

void GUIO_Run(int32_t startTime) {
  if (!GUIO_RunBegin(startTime)) return;
  while (GUIO_RunFrame()) {
  }
}

int32_t GUIO_RunUpTo(int32_t fromMs, int32_t toMs, double fps, GUIO_SeekShown shown, int64_t* frames) {
  int64_t stepped = 0;
  if (toMs > fromMs && fps > 0) {
    // A real-time run steps on a stretch of virtual time; a headless one is virtual already.
    const bool stretch = PLATFORM_BeginVirtualStretch(fps);
    // The profile measures the frames shown, not the run up to them.
    const bool profiling = PROFILE_Active;
    PROFILE_Active = false;
    const uint32_t origin = PLATFORM_GetTicks();
    auto lastShown = std::chrono::steady_clock::now();
    for (;;) {
      // The clock a run from fromMs shows at this frame, as GUIO_Run counts it.
      const int32_t t = GUIO_AddTime(fromMs, (int32_t)(PLATFORM_GetTicks() - origin));
      if (t >= toMs || SYSWIN_Quit) break;
      GUIO_Clock = t;
      GUIO_Step(t);
      stepped++;
      PLATFORM_AdvanceFrame();
      const auto now = std::chrono::steady_clock::now();
      if (shown && now - lastShown >= std::chrono::milliseconds(100)) {
        lastShown = now;
        shown(t, fromMs, toMs);
      }
    }
    PROFILE_Active = profiling;
    // The run goes on with a frame at exactly toMs: the frames then fall where those of a run
    // started there fall (toMs on the run's own frame grid gives the very frames of it).
    PLATFORM_RestartVirtualAt(((int64_t)origin + ((int64_t)toMs - fromMs)) * 1000);
    if (stretch) PLATFORM_EndVirtualStretch();
  }
  if (frames) *frames = stepped;
  return toMs;
}

// The presenter sits below the registry, so the registry's layer registers its functions.
void VIDEO_Register() {
  GUIO_AddPublicFunction(VIDEO_Boom, "VIDEO_Boom");
  GUIO_AddPublicFunction(VIDEO_SaveWindow, "VIDEO_SaveWindow");
  GUIO_AddPublicFunction(VIDEO_RestoreWindow, "VIDEO_RestoreWindow");
}

const GUIO_Info GUIO_OwnRecords[] = {
    {"NOTHING", GUIO_SEQUENCE, "GUIO", "white from the top down to t of the view, black below; as an action it blacks the view", GUIO_NO_DATA, ""},
    {"VIDEO_Boom", GUIO_SEQUENCE, "VIDEO", "shakes the window: grows and shrinks it by 32 pixels around the saved place", GUIO_NO_DATA, "VIDEO_SaveWindow"},
    {"VIDEO_SaveWindow", GUIO_ACTION, "VIDEO", "remembers the window's place and size", GUIO_NO_DATA, ""},
    {"VIDEO_RestoreWindow", GUIO_ACTION, "VIDEO", "puts the window back where VIDEO_SaveWindow found it", GUIO_NO_DATA, "VIDEO_SaveWindow"},
};
const int GUIO_OwnRecordCount = (int)(sizeof GUIO_OwnRecords / sizeof GUIO_OwnRecords[0]);
