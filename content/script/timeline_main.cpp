// prismar-timeline OUT.tgf [SCENES.txt]: writes the show's timeline script from the music's
// timing, and the table of its scenes.
#include <cmath>
#include <cstdio>
#include <string>

#include "compose.h"
#include "running_order.h"

int main(int argc, char** argv) {
  // The count is tested first, so argv[1] is not read when it is missing.
  if (argc < 2 || argc > 3 || std::string(argv[1]) == "--help") {
    fprintf(argc < 2 ? stderr : stdout, "usage: prismar-timeline OUT.tgf [SCENES.txt]\n");
    return argc < 2 ? 2 : 0;
  }
  COMPOSE_Timing timing = COMPOSE_GetTiming();
  TimelineWriter w(timing.rowMs);
  RUNNING_Write(w);
  int musicRows = (int)std::lround(timing.lengthMs / timing.rowMs);
  // The script may not outlast the music, and may stop short of it by at most the whole rows in
  // one second: with rows of 120 ms, 1000 / 120 gives 8.
  if (w.CursorRow() > musicRows || musicRows - w.CursorRow() > (int)(1000 / timing.rowMs)) {
    fprintf(stderr, "prismar-timeline: the timeline ends at row %d, the music at row %d\n", w.CursorRow(), musicRows);
    return 1;
  }
  FILE* f = fopen(argv[1], "wb");
  // Buffered bytes may fail to reach the disk only at fclose, so its result counts too.
  if (!f || fwrite(w.Text().data(), 1, w.Text().size(), f) != w.Text().size() || fclose(f) != 0) {
    fprintf(stderr, "prismar-timeline: can't write %s\n", argv[1]);
    return 1;
  }
  if (argc == 3) {
    FILE* s = fopen(argv[2], "wb");
    if (!s) {
      fprintf(stderr, "prismar-timeline: can't write %s\n", argv[2]);
      return 1;
    }
    fputs(w.SceneTable().c_str(), s);
    fclose(s);
  }
  return 0;
}
