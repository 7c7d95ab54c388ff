// The show's clock and scheduler: the registry of public functions, the timeline lists and
// the run loop.
#pragma once
#include <cstdint>

typedef void (*PublicFunction)(float t);

struct GUIO_Info;
struct GUIO_Registry {
  char name[256];
  PublicFunction function;
  const GUIO_Info* info;  // what the function is (GUIO_SetCatalog), or nullptr
};

void GUIO_Init();
void GUIO_Close();
void GUIO_AddPublicFunction(PublicFunction function, const char* name);
// Case-insensitive lookup among the records after the first; unknown names give the first
// record, NOTHING.
GUIO_Registry* GUIO_FindPublicFunction(const char* name);
void GUIO_AppendSequence(PublicFunction function, float duration, float length, float delay);
void GUIO_InsertLayerSequence(PublicFunction function, int32_t layer, float offset, float duration,
                              float length, float delay);
void GUIO_InsertAction(PublicFunction function, float offset);
void GUIO_Run(int32_t startTime);
// Runs the timeline from fromMs up to toMs without presenting: one step a frame at fps on the
// virtual clock (a stretch of it inside a real-time run), as fast as the machine allows, with
// the clock each frame of a run from fromMs would show; the next frame of the clock is then at
// exactly toMs, which it returns. A show run on from there shows what a run from fromMs shows:
// every sequence before it has drawn and every part's state followed it. `shown` (or
// nullptr) is called about ten times a second of real time with the clock reached; *frames
// (or nullptr) gets the number of steps. Stops early when the show is stopped.
typedef void (*GUIO_SeekShown)(int32_t clock, int32_t fromMs, int32_t toMs);
int32_t GUIO_RunUpTo(int32_t fromMs, int32_t toMs, double fps, GUIO_SeekShown shown, int64_t* frames);
// GUIO_Run in steps, for a platform that draws one frame per callback: the start (false when
// the show is already over), then one frame per call while it returns true (false once the
// show has ended or the quit flag is set).
bool GUIO_RunBegin(int32_t startTime);
bool GUIO_RunFrame();
// Registers the window's public functions VIDEO_Boom, VIDEO_SaveWindow and VIDEO_RestoreWindow
// (the presenter's, which sits below the registry).
void VIDEO_Register();

extern int32_t GUIO_Clock;
extern int32_t GUIO_Cursor;
extern int32_t GUIO_BaseStart;
extern int32_t GUIO_StartTime;

// NOTHING: the first n = trunc(t * GBL_Size) pixels white, the rest black.
void NOTHING(float t);
