// The timeline script parser through the file layer (its program-ending errors caught), then
// the timeline it built stepped at its edges and at the ends of the clock's range.
#include <cstdint>

#include "fuzz_common.h"
#include "guio/guio.h"
#include "guio/script.h"
#include "guio/timeline.h"

namespace {
int g_calls = 0;
void Counted(float) { g_calls++; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Setup();
  GUIO_Close();
  GUIO_Init();
  GUIO_AddPublicFunction(Counted, "RUN");
  GUIO_SetMusicStart(false);
  fuzz::Serve("prismar.tgf", data, size);
  try {
    GUIO_Load("prismar.tgf");
  } catch (const fuzz::ProgramExit&) {
  }
  const int32_t times[] = {INT32_MIN, -1, 0, 1, GUIO_StartTime, GUIO_BaseStart,
                           GUIO_Cursor / 2, GUIO_AddTime(GUIO_Cursor, -1), GUIO_Cursor,
                           INT32_MAX - 1, INT32_MAX};
  for (int32_t t : times) GUIO_Step(t);
  return 0;
}
