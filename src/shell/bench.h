// prismar --bench: the show headless on the virtual clock with the profile on, then a report
// of every public function, the frames, the base sequences and the start-up.
#pragma once

// Runs the bench with SYSWIN_Options (from, to, fps, plain, json); returns the exit code.
int BENCH_Main(const char* showDir);
