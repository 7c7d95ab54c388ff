/*
 * Prepares a shared main view for drawing and measures the pixels left in it. Clearing and
 * snapshots work on the current view through GBL_Bits and GBL_Size, whereas the counting functions
 * take copied frames and can compare moments in time.
 */
#include "view_frames.h"

#include "guio/guio.h"
#include "guio/timeline.h"
#include "video/view.h"

View* UseMainView(uint32_t value) {
  if (!GBL_MainView) GBL_MainView = VIEW_Create(320, 240, 160, 120, 320, nullptr);
  // The view must be current before ClearView, which writes through the globals.
  VIEW_Set(GBL_MainView);
  ClearView(value);
  return GBL_MainView;
}

void ClearView(uint32_t value) {
  for (int32_t i = 0; i < GBL_Size; i++) GBL_Bits[i] = value;
}

std::vector<uint32_t> Snapshot() { return std::vector<uint32_t>(GBL_Bits, GBL_Bits + GBL_Size); }

int LitPixels(const std::vector<uint32_t>& frame, int y0, int y1) {
  int n = 0;
  for (int y = y0; y <= y1; y++)
    for (int x = 0; x < 320; x++) n += (frame[(size_t)y * 320 + x] & 0xFFFFFFu) != 0;
  return n;
}

int Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, uint32_t mask) {
  int n = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); i++) n += (a[i] & mask) != (b[i] & mask);
  return n;
}

std::vector<std::string> RegisteredNames(void (*registerStep)()) {
  GUIO_Init();
  registerStep();
  std::vector<std::string> names;
  for (GUIO_Node* n = GUIO_RegistryList.head; n; n = n->next)
    names.push_back(((GUIO_Registry*)n->Payload())->name);
  GUIO_Close();
  if (!names.empty()) names.erase(names.begin());  // NOTHING
  return names;
}
