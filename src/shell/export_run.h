// The export runs: the show rendered headless into a video file with its music (--export), or
// the music alone over the same span (--export-audio), and their command-line options.
#pragma once
#include <cstdint>

// One export option at argv[*i]: 1 when it was one (its value consumed, *i moved on), 0 when
// it is not an export option, -1 after a usage message.
int EXPORTRUN_ParseOption(int argc, char** argv, int* i);
// The export options' help lines.
const char* EXPORTRUN_Help();
// After the whole command line is read: checks the export options together with the others
// and prepares the run. -1 to go on, else the exit code (2 after a usage message).
int EXPORTRUN_CheckOptions();
// Puts every export option back as it was before any command line (the fuzzer's runs).
void EXPORTRUN_ResetOptions();
// True when this run exports.
bool EXPORTRUN_Active();
// Runs the export; runShow plays the show on the virtual clock (the demo thread's work, here
// on the calling thread). Returns the exit code.
int EXPORTRUN_Main(void (*runShow)());

