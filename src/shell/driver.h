// The demo driver: the whole life of the show on the demo thread.
#pragma once

int DEMO_Run();
bool DEMO_VideoInit();
void DEMO_Shutdown();
// The registration chain alone: every public function of every part, in the driver's order
// (tools register without loading any data).
void DEMO_RegisterAll();
// The frame end the run loop calls (FRAME_End; an export takes each frame first, then calls
// it). nullptr puts FRAME_End back.
void DEMO_SetFrameEnd(void (*end)());
// Parses the running order: the --script file from disk, else the show's own script; false
// (after a report) when it could not be read.
bool DEMO_LoadScript();
// Loads the position table: a loose GUI.POS beside the archive, else the archive's.
void DEMO_LoadPositions();
// The show's script, as the driver loads it.
extern const char* DEMO_ScriptName;
