// The live session's reload on any text: the input holds two scripts split at the first NUL
// byte, each reloaded in turn at a clock its first bytes choose, with frames stepped between
// them. A text that does not parse must leave the running timeline exactly as it was (the
// lists, the end and the start), and one that parses must run.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "guio/guio.h"
#include "guio/timeline.h"
#include "platform/clock.h"
#include "shell/live.h"
#include "video/overlay.h"

namespace {
void Draw(float) {}
void Frame() {
  OVERLAY_Clear();
  PLATFORM_AdvanceFrame();
}

struct Row {
  int32_t start, end, duration;
  PublicFunction function;
  bool operator==(const Row& o) const {
    return start == o.start && end == o.end && duration == o.duration && function == o.function;
  }
};
std::vector<Row> Rows() {
  std::vector<Row> rows;
  for (const GUIO_List* l : {&GUIO_BaseList, &GUIO_ActionList})
    for (GUIO_Node* n = l->head; n; n = n->next) {
      const GUIO_Entry* e = (const GUIO_Entry*)n->Payload();
      rows.push_back({e->Start, e->End, e->Duration, e->Function});
    }
  for (GUIO_Node* n = GUIO_LayerList.head; n; n = n->next) {
    const GUIO_Entry* e = &((const GUIO_LayerEntry*)n->Payload())->entry;
    rows.push_back({e->Start, e->End, e->Duration, e->Function});
  }
  rows.push_back({GUIO_Cursor, GUIO_StartTime, GUIO_BaseStart, nullptr});
  return rows;
}

const char kBase[] = "Version 2.0;\nGUIO_AppendSequence(SEQ_A,10,0,0);\nGUIO_InsertAction(ACT,2);\nGUIO_End(0);\n";

// One session for the whole run (its file watcher is slow to make and close); every input
// starts from the same timeline, reloaded at 0.
void StartSession() {
  static std::string script;
  if (!script.empty()) {
    if (!LIVE_Reload(kBase, (int32_t)sizeof kBase - 1, 0)) fuzz::Fail("the base script did not reload");
    return;
  }
  {
    char path[] = "/tmp/prismar-fuzz-reload-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) fuzz::Fail("no temporary script");
    if (write(fd, kBase, sizeof kBase - 1) != (ssize_t)(sizeof kBase - 1)) fuzz::Fail("no temporary script");
    close(fd);
    script = path;
    atexit([] { unlink(script.c_str()); });
  }
  GUIO_Close();
  GUIO_Init();
  GUIO_AddPublicFunction(Draw, "SEQ_A");
  GUIO_AddPublicFunction(Draw, "SEQ_B");
  GUIO_AddPublicFunction(Draw, "ACT");
  LIVE_Reset();
  PLATFORM_UseVirtualClock(10);
  GUIO_SetFrameHook(Frame);
  LIVE_Start(script.c_str(), -1);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Setup();
  StartSession();
  size_t split = 0;
  while (split < size && data[split] != 0) split++;
  const std::string texts[2] = {std::string((const char*)data, split),
                                split < size ? std::string((const char*)data + split + 1, size - split - 1) : ""};
  for (const std::string& text : texts) {
    // The clock: the text's first two bytes as tenths of a second.
    const int32_t clock = text.size() >= 2 ? ((uint8_t)text[0] | (uint8_t)text[1] << 8) * 100 : 0;
    const std::vector<Row> before = Rows();
    const bool ok = LIVE_Reload(text.data(), (int32_t)text.size(), clock);
    if (!ok && !(Rows() == before)) fuzz::Fail("a text that did not parse changed the running timeline");
    if (ok != LIVE_GetStatus().ok) fuzz::Fail("the status does not say how the reload went");
    for (int i = 0; i < 3; i++)
      if (!LIVE_Frame()) fuzz::Fail("a reload ended the session");
  }
  return 0;
}
