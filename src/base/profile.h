// The show profile: how long each public function, each frame and each loading step takes.
// The run loop times its calls only while the profile is active; when it is off each call
// costs one test of a flag. Two ways to keep the samples:
// - PROFILE_KEEP_ALL keeps every sample for a whole run (--bench);
// - PROFILE_KEEP_SECOND keeps the samples of the current second and sums them up when the
//   second ends (the F10 overlay), reusing the same storage, so a live show allocates nothing
//   per frame once every function has been seen.
// All recording runs on the demo thread; the main thread only asks for the overlay with
// PROFILE_Request, which the run loop takes up at its next iteration.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

enum PROFILE_Keep { PROFILE_KEEP_ALL, PROFILE_KEEP_SECOND };

// Set while samples are taken; written only by the demo thread (PROFILE_Start/Stop/Apply),
// read also by the parts' loading beside the show (its steps, the archive's decoding time).
extern std::atomic<bool> PROFILE_Active;

// Monotonic nanoseconds.
int64_t PROFILE_Now();
// Nanoseconds at process start (taken while the program's statics are set up).
int64_t PROFILE_LaunchTime();

void PROFILE_Start(PROFILE_Keep keep);
void PROFILE_Stop();
PROFILE_Keep PROFILE_Keeping();

// The F10 overlay: the main thread flips the wish, the run loop applies it between frames.
void PROFILE_Request(bool on);
bool PROFILE_Requested();
void PROFILE_Apply();

// Names the functions whose calls are timed (the registry's name of a key), asked once per key.
typedef const char* (*PROFILE_Namer)(const void* key);
void PROFILE_SetNamer(PROFILE_Namer namer);

// One call of the function `key` that took ns nanoseconds.
void PROFILE_Call(const void* key, int64_t ns);
// One iteration of the run loop without its present; base names the base sequence drawn in
// it (its function) and baseStart its start on the show's clock, -1 when none ran.
void PROFILE_Frame(int64_t ns, const void* base, int32_t baseStart);
// A start-up step that took ns nanoseconds (at most 64 are kept, in order). Steps and the
// decoding are taken from PROFILE_Start to PROFILE_Stop, also while a run-up leaves the
// frames untimed (a part loading beside the show meanwhile is still a start-up step).
void PROFILE_Step(const char* label, int64_t ns);
// Member decoding inside the loading steps, summed.
void PROFILE_AddDecoding(int64_t ns);
// Whether steps and decoding are taken.
bool PROFILE_TakingSteps();
// The first frame is done: start-up ends here (taken once).
void PROFILE_FirstFrame();
// Ends the current second now if a second has passed since it began (KEEP_SECOND).
void PROFILE_Tick();

// Figures of a series of samples, in microseconds.
struct PROFILE_Figures {
  uint64_t calls;
  double mean, median, p99, max, total;
};
// Sums up n samples (µs); the samples are reordered. Median and 99th percentile are the
// nearest-rank values (the sample at rank ceil(q * n)).
PROFILE_Figures PROFILE_Summarise(float* samples, size_t n);

struct PROFILE_Row {
  char name[64];
  int32_t start;  // base sequences: start on the show's clock (ms); else -1
  PROFILE_Figures figures;
};
// The functions of the whole run (KEEP_ALL) or of the last whole second (KEEP_SECOND), most
// total time first; returns how many rows were written (at most max).
size_t PROFILE_Functions(PROFILE_Row* rows, size_t max);
// The frames of the whole run or the last second.
PROFILE_Figures PROFILE_Frames();
// The frames of each base sequence, in show order (KEEP_ALL only).
size_t PROFILE_BaseSequences(PROFILE_Row* rows, size_t max);
struct PROFILE_StartupStep {
  const char* label;
  double ms;
};
size_t PROFILE_Startup(PROFILE_StartupStep* steps, size_t max);
// Launch to the end of the first frame, and the member decoding within it, in ms.
double PROFILE_StartupTotal();
// From the process's start to launch: the dynamic loader mapping and binding the shared
// libraries, and the static set-up before it, in ms; -1 when the system does not say. exact
// (when given) tells whether the figure is the kernel's to the microsecond (its task
// statistics) or from the record of the start in whole ticks (/proc/self/stat: up to a tick,
// 10 ms, too much).
double PROFILE_LoaderMs(bool* exact = nullptr);
double PROFILE_DecodingMs();
// Forgets every sample and step (tests).
void PROFILE_Reset();
