#include "guio/pos.h"

#include <cstring>
#include <vector>

#include "base/memory.h"
#include "base/syswin.h"
#include "files/file.h"
#include "guio/guio.h"
#include "guio/timeline.h"
#include "music/music.h"
#include "platform/clock.h"
#include "video/overlay.h"
#include "video/view.h"

namespace {
uint32_t* g_table = nullptr;
int32_t g_capacity = 0;
int32_t g_count = 0;
bool g_loaded = false;
}  // namespace

void POS_Alloc(int32_t seconds) {
  g_table = nullptr;
  g_capacity = 0;
  g_count = 0;
  if (seconds <= 0 || seconds > 24 * 3600) return;
  g_table = (uint32_t*)GetMem((uint32_t)seconds * 1000u * 4u);
  if (g_table) g_capacity = seconds * 1000;
}

void POS_LoadBytes(const uint8_t* data, int32_t size) {
  // A short file leaves N at what was read; only the capacity is ever read into the table.
  int32_t n = 0;
  if (data && size >= 4) memcpy(&n, data, 4);
  int32_t avail = (size - 4) / 4;
  // The table is still read as far as it goes, but a count that does not fit the file means
  // damage the viewer should hear about: the music may start at the wrong place.
  if (size < 4)
    SYSWIN_Error("The position table GUI.POS is too short to hold its count (%d bytes)", (int)size);
  else if (n < 0 || (int64_t)size != 4 + 4 * (int64_t)n)
    SYSWIN_Error("The position table GUI.POS says %d entries but holds %d bytes (%d entries)", (int)n,
                 (int)size, (int)avail);
  if (n < 0) n = 0;
  if (n > avail) n = avail > 0 ? avail : 0;
  g_count = n;
  int32_t take = n < g_capacity ? n : g_capacity;
  if (take > 0 && g_table) memcpy(g_table, data + 4, (size_t)take * 4);
  g_loaded = true;
}

void POS_Load() {
  FileHandle f = nullptr;
  FILE_Open(&f, "GUI.POS", "rb");
  if (f) {
    int32_t size = FILE_Size(f);
    std::vector<uint8_t> bytes(size > 0 ? (size_t)size : 0);
    if (size > 0 && !FILE_Read(bytes.data(), (uint32_t)size, 1, f)) size = 0;
    FILE_Close(f);
    POS_LoadBytes(bytes.data(), size);
  }
  g_loaded = true;
}

uint32_t POS_Lookup(int32_t t) {
  if (!g_loaded || t < 2000 || !g_table || g_capacity <= 0) return 0;
  int32_t i = t < g_capacity ? t : g_capacity - 1;
  while (g_table[i] == 0 && i > 0) i--;
  return g_table[i];
}

void POS_Save() {
  FileHandle f = nullptr;
  if (!FILE_Open(&f, "GUI.POS", "wb")) return;
  int32_t n = g_count < g_capacity ? g_count : g_capacity;
  FILE_Write(&n, 4, 1, f);
  if (n > 0) FILE_Write(g_table, 4, (uint32_t)n, f);
  FILE_Close(f);
}

void POS_Record(int32_t until) {
  uint32_t last = PLATFORM_GetTicks();
  // The stop flag (ESC) or the end of the music ends a recording, keeping what was sampled.
  while (g_count < until && !SYSWIN_Quit && !MUSIC_Finished()) {
    uint32_t now = PLATFORM_GetTicks();
    GUIO_Clock += (int32_t)(now - last);
    last = now;
    if (!g_loaded && GUIO_Clock >= 0 && GUIO_Clock < g_capacity) {
      g_table[GUIO_Clock] = MUSIC_GetPosition();
      g_count = GUIO_Clock;
    } else if (GUIO_Clock >= g_capacity) {
      break;  // the table is full: nothing more can be stored
    }
    OVERLAY_PrintAt(GBL_Width - 50, 1, "%d", GUIO_Clock);
    GUIO_EndFrame();
  }
}

uint32_t* POS_Table() { return g_table; }
int32_t POS_Capacity() { return g_capacity; }
int32_t POS_Count() { return g_count; }
bool POS_Loaded() { return g_loaded; }
void POS_Reset() {
  g_table = nullptr;
  g_capacity = 0;
  g_count = 0;
  g_loaded = false;
}
