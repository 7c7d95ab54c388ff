// The leak checker of sanitizer builds asks the program for suppressions through a weak
// hook; the program and the test executables each define it once with this text.
#pragma once

// System libraries the program starts once and keeps until exit (the display and audio stacks
// under SDL) keep blocks that are none of ours to free. The GL driver's are suppressed by the
// suppression file of the windowed runs (tests/sanitizer/lsan.supp), which names the driver.
#define PRISMAR_LSAN_SUPPRESSIONS \
  "leak:libdbus-1.so\n"           \
  "leak:libSDL2-2.0.so\n"         \
  "leak:libX11.so\n"              \
  "leak:libfontconfig.so\n"
