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
