// The demo driver: the whole life of the show on the demo thread.
#pragma once

int DEMO_Run();
// DEMO_Run's show in steps, for a platform that draws one frame per callback: the start-up and
// the first frame's start (false when the show does not run; everything is released then),
// then GUIO_RunFrame while it returns true, then DEMO_Release.
bool DEMO_Begin();
// Start-up up to the first frame: display, music, every part's loading step, registrations
// and the script (each step timed for the profile). False when a step failed (reported).
bool DEMO_Load();
// What ends each frame of the run and recording loops (FRAME_End unless replaced; nullptr
// puts FRAME_End back). Set before DEMO_Load or DEMO_Run.
void DEMO_SetFrameEnd(void (*frameEnd)());
// The run holds the show's module open already (the video export renders it): a headless
// start-up then does not open it a second time to check that it plays.
void DEMO_SetMusicHeld(bool held);
// The loading begins before the window is made (a play without the setup dialog): wait is
// called before the first step that needs the window (the presenter, the sound device) and
// gives false when no window came, which stops the loading. nullptr (the default): the
// window is there before the loading.
void DEMO_SetWindowWait(bool (*wait)());
// The release chain and the shutdown.
void DEMO_Release();
bool DEMO_VideoInit();
void DEMO_Shutdown();
// The registration chain alone: every public function of every part, in the driver's order
// (tools register without loading any data).
void DEMO_RegisterAll();
// Parses the running order: the --script file from disk, else the show's own script; false
// (after a report) when it could not be read.
bool DEMO_LoadScript();
// Loads the position table: a loose GUI.POS beside the archive, else the archive's. False
// (reported) when the module last opened is not as long as the table says.
bool DEMO_LoadPositions();
// The show's script, as the driver loads it.
extern const char* DEMO_ScriptName;
