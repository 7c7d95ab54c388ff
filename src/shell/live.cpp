#include "shell/live.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <strings.h>
#include <vector>

#include "base/memory.h"
#include "base/syswin.h"
#include "base/tempfile.h"
#include "files/diskread.h"
#include "files/file.h"
#include "guio/guio.h"
#include "guio/names.h"
#include "guio/pos.h"
#include "guio/script.h"
#include "guio/timeline.h"
#include "music/music.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "shell/frame.h"
#include "shell/live_rand.h"
#include "video/overlay.h"
#include "video/view.h"

namespace {
// A base sequence of the last good script, kept whole: the running lists drain as the show
// plays, while the page keys and the loop need every one.
struct BaseInfo {
  int32_t start, end;
  std::string name;
};

// A key from the main thread, applied by the demo thread between frames.
struct Command {
  int key;
  bool shift;
};

struct LiveState {
  std::string path;                 // the script on disk
  std::string text;                 // its last text that parsed
  std::vector<BaseInfo> bases;      // base sequences of that text
  LIVE_Status status{true, 0, 0, "", ""};
  int32_t showStart = 0;            // where Home goes: the session's start time
  bool snapshot = false;            // the parts' loaded state is kept
  bool paused = false;
  bool heldAtEnd = false;           // paused by the end of the show, not by the maker
  bool redraw = false;              // paused, but the timeline changed: draw one frame
  bool looping = false;
  int32_t loopStart = 0, loopEnd = 0;
  uint32_t lastTick = 0;
  uint32_t musicPosition = 0, musicStarts = 0;
  int watch = -1;                   // inotify descriptor, -1 when none
  struct stat seen {};              // the file as last read, for the polling fallback
  uint32_t lastPoll = 0;
  bool reloaded = false;            // a save took; since the tick below
  uint32_t reloadedAt = 0;
  // frame rate over the last half second
  uint32_t rateTick = 0, rateFrames = 0;
  float rate = 0;
  std::mutex lock;                  // guards commands
  std::vector<Command> commands;
};
LiveState L;
void (*g_afterFrame)() = nullptr;

// --- building the timeline ------------------------------------------------------------------

// A fatal parser report ends the parse, never the program.
struct ParseAbort {};
void AbortParse(int) { throw ParseAbort(); }

std::string g_firstError;
int32_t g_errorLine = 0, g_errorColumn = 0;
void KeepError(const char* message) {
  if (!g_firstError.empty()) return;
  g_firstError = message;
  g_errorLine = GUIO_ScriptLine();
  g_errorColumn = GUIO_ScriptColumn();
}
std::vector<std::string> g_unknown;  // names no part registers, in script order, once each
void NoteName(const char*, const char* name) {
  if (GUIO_IsRegistered(name)) return;
  for (const std::string& seen : g_unknown)
    if (strcasecmp(seen.c_str(), name) == 0) return;
  g_unknown.push_back(name);
}

struct Timeline {
  GUIO_List actions, bases, layers;
  int32_t cursor, baseStart, startTime;
};
Timeline TakeTimeline() {
  Timeline t{GUIO_ActionList, GUIO_BaseList, GUIO_LayerList, GUIO_Cursor, GUIO_BaseStart, GUIO_StartTime};
  GUIO_ActionList = GUIO_BaseList = GUIO_LayerList = GUIO_List{0, nullptr, nullptr};
  GUIO_Cursor = GUIO_BaseStart = 0;
  return t;
}
void PutTimeline(const Timeline& t) {
  GUIO_ActionList = t.actions;
  GUIO_BaseList = t.bases;
  GUIO_LayerList = t.layers;
  GUIO_Cursor = t.cursor;
  GUIO_BaseStart = t.baseStart;
  GUIO_StartTime = t.startTime;
}
void ClearTimeline(Timeline* t) {
  GUIO_ListClear(&t->actions);
  GUIO_ListClear(&t->bases);
  GUIO_ListClear(&t->layers);
}

// Parses text into fresh lists. On success they replace the running timeline; on failure the
// running one is put back untouched and the status says why. A jump builds again from the last
// good text (`fromDisk` false): it says nothing and leaves the status of the file alone.
bool Build(const std::string& text, bool fromDisk) {
  Timeline old = TakeTimeline();
  g_firstError.clear();
  g_errorLine = g_errorColumn = 0;
  g_unknown.clear();
  // The parser's reports go to the overlay, never into a box that would hold the show.
  SYSWIN_ReportMode mode = SYSWIN_GetReportMode();
  SYSWIN_SetReportMode(SYSWIN_REPORT_STDERR);
  SYSWIN_SetErrorsQuiet(true);
  SYSWIN_SetErrorSink(KeepError);
  SYSWIN_SetExitHook(AbortParse);
  GUIO_SetNameHook(NoteName);
  bool ok = false;
  try {
    ok = GUIO_LoadText(text.data(), (int)text.size());
  } catch (const ParseAbort&) {
    ok = false;
  }
  GUIO_SetNameHook(nullptr);
  SYSWIN_SetExitHook(nullptr);
  SYSWIN_SetErrorSink(nullptr);
  SYSWIN_SetErrorsQuiet(false);
  SYSWIN_SetReportMode(mode);
  const char* file = L.path.empty() ? "script" : L.path.c_str();
  if (!ok) {
    Timeline partial = TakeTimeline();
    ClearTimeline(&partial);
    PutTimeline(old);
    if (!fromDisk) return false;  // a text that parsed before cannot fail; what runs stays
    L.status.ok = false;
    L.status.line = g_errorLine;
    L.status.column = g_errorColumn;
    L.status.message = g_firstError.empty() ? "the script does not parse" : g_firstError;
    fprintf(stderr, "prismar: %s:%d:%d: %s (the last good timeline keeps running)\n", file,
            L.status.line, L.status.column, L.status.message.c_str());
    return false;
  }
  ClearTimeline(&old);
  L.text = text;
  L.bases.clear();
  for (GUIO_Node* n = GUIO_BaseList.head; n; n = n->next) {
    const GUIO_Entry* e = (const GUIO_Entry*)n->Payload();
    L.bases.push_back({e->Start, e->End, GUIO_NameOf(e->Function)});
  }
  if (!fromDisk) return true;
  L.status.ok = true;
  L.status.line = L.status.column = 0;
  L.status.message.clear();
  L.status.warning.clear();
  if (!g_unknown.empty()) {
    std::string names;
    for (const std::string& name : g_unknown) {
      names += (names.empty() ? "" : ", ") + name;
      std::string near = GUIO_NearestNames(name.c_str(), 1);
      if (!near.empty()) names += " (" + near + "?)";
    }
    L.status.warning = "unknown: " + names;
    fprintf(stderr, "prismar: %s: no part registers %s; they draw NOTHING\n", file, names.c_str());
  }
  return true;
}

// --- rewinding ------------------------------------------------------------------------------

void StartMusicAt(int32_t ms) {
  L.musicPosition = POS_Lookup(ms);
  L.musicStarts++;
  MUSIC_PlayFrom(L.musicPosition);
}

// Puts everything a show played from its start would have at `ms`: the parts as loading left
// them, the C library's random sequence where it stood then, then the show run headless from
// its start up to `ms` (every sequence before it drawn, every action done), the clock at `ms`,
// the music at the table's position. The timeline must have been built already.
void RewindTo(int32_t ms) {
  if (L.snapshot) {
    MEM_RestoreSnapshot();
    LIVE_RestoreRand();
    // The virtual clock of a headless session starts again with the parts' own timers.
    if (PLATFORM_VirtualClock()) PLATFORM_SetVirtualMicros(0);
    if (ms > GUIO_StartTime) FRAME_RunUpTo(GUIO_StartTime, ms, "live");
  }
  GUIO_Clock = ms;
  L.lastTick = PLATFORM_GetTicks();
  // Held at the end of the show: a jump back (or a longer script) plays on.
  if (L.heldAtEnd && ms < GUIO_Cursor) {
    L.heldAtEnd = L.paused = false;
    MUSIC_Pause(false);
  }
  StartMusicAt(ms);
  L.redraw = true;
}

int32_t HoldInside(int32_t ms) {
  if (ms >= GUIO_Cursor) ms = GUIO_Cursor - 1;
  return ms < 0 ? 0 : ms;
}

// The base sequence under the clock (the last one starting at or before it), or -1.
int BaseAt(int32_t ms) {
  int found = -1;
  for (size_t i = 0; i < L.bases.size(); i++)
    if (L.bases[i].start <= ms && L.bases[i].end > L.bases[i].start) found = (int)i;
  return found;
}

void UpdateLoop() {
  if (!L.looping) return;
  int i = BaseAt(L.loopStart);
  if (i < 0) {
    L.looping = false;
    return;
  }
  L.loopStart = L.bases[i].start;
  L.loopEnd = L.bases[i].end;
}

// --- the file on disk -----------------------------------------------------------------------

std::string DirOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}
std::string BaseOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool ReadScript(std::string* text) {
  std::vector<uint8_t> bytes;
  FILE_DiskRead r = FILE_ReadDisk(L.path.c_str(), &bytes, 16u << 20);
  if (r != FILE_DISK_OK) {
    L.status.ok = false;
    L.status.line = 0;
    L.status.message = r == FILE_DISK_TOO_LARGE ? "the script is larger than 16 MB" : "can't read the script";
    fprintf(stderr, "prismar: %s: %s\n", L.path.c_str(), L.status.message.c_str());
    return false;
  }
  stat(L.path.c_str(), &L.seen);
  text->assign(bytes.begin(), bytes.end());
  return true;
}

// Editors save by writing in place or by renaming a new file over the old one, so the folder
// is watched for the name, not the file itself.
void StartWatch() {
#ifdef __EMSCRIPTEN__
  return;  // no inotify in a browser: the file's time is looked at instead
#endif
  L.watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (L.watch < 0) return;
  if (inotify_add_watch(L.watch, DirOf(L.path).c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
    close(L.watch);
    L.watch = -1;
  }
}

// True when the script was saved since the last look.
bool ScriptChanged() {
  if (L.watch < 0) {
    // Without inotify: the file's time and size, looked at four times a second.
    uint32_t now = PLATFORM_GetTicks();
    if (now - L.lastPoll < 250) return false;
    L.lastPoll = now;
    struct stat st;
    if (stat(L.path.c_str(), &st) != 0) return false;
    return st.st_mtim.tv_sec != L.seen.st_mtim.tv_sec || st.st_mtim.tv_nsec != L.seen.st_mtim.tv_nsec ||
           st.st_size != L.seen.st_size || st.st_ino != L.seen.st_ino;
  }
  bool changed = false;
  const std::string name = BaseOf(L.path);
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    ssize_t n = read(L.watch, buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const inotify_event* e = (const inotify_event*)(buffer + at);
      if (e->len && name == e->name) changed = true;
      at += (ssize_t)(sizeof(inotify_event) + e->len);
    }
  }
  return changed;
}

// --- keys -----------------------------------------------------------------------------------

void ApplyCommands() {
  std::vector<Command> commands;
  {
    std::lock_guard<std::mutex> g(L.lock);
    commands.swap(L.commands);
  }
  // Arrow presses that pile up (auto-repeat) become one jump.
  int32_t seek = 0;
  bool pendingSeek = false;
  auto flushSeek = [&]() {
    if (pendingSeek) LIVE_Seek(GUIO_Clock + seek);
    seek = 0;
    pendingSeek = false;
  };
  for (const Command& c : commands) {
    int32_t step = c.shift ? 10000 : 1000;
    switch (c.key) {
      case PLATFORM_KEY_LEFT: seek -= step; pendingSeek = true; break;
      case PLATFORM_KEY_RIGHT: seek += step; pendingSeek = true; break;
      case PLATFORM_KEY_SPACE: flushSeek(); LIVE_TogglePause(); break;
      case PLATFORM_KEY_HOME: flushSeek(); LIVE_Seek(L.showStart); break;
      case PLATFORM_KEY_L: flushSeek(); LIVE_ToggleLoop(); break;
      case PLATFORM_KEY_PRIOR:
      case PLATFORM_KEY_NEXT: {
        flushSeek();
        int i = BaseAt(GUIO_Clock);
        int to = c.key == PLATFORM_KEY_NEXT ? i + 1 : i - 1;
        if (to < 0) to = 0;
        if (to < (int)L.bases.size()) LIVE_Seek(L.bases[to].start);
        break;
      }
      default: break;
    }
  }
  flushSeek();
}

// --- overlay --------------------------------------------------------------------------------

void CountRate() {
  uint32_t now = PLATFORM_GetTicks();
  L.rateFrames++;
  if (L.rateTick == 0) L.rateTick = now;
  if (now - L.rateTick >= 500) {
    L.rate = (float)(L.rateFrames * 1000.0 / (now - L.rateTick));
    L.rateFrames = 0;
    L.rateTick = now;
  }
}

int32_t Percent(const GUIO_Entry* e, int32_t t) {
  float p = GUIO_Progress(e, t);
  if (!(p == p)) return 0;
  return (int32_t)(p * 100.0f);
}

// Cuts a text into lines of at most `width` characters, between words: a line ends at the
// last space that fits (the space itself is dropped); only a word longer than a whole line is
// cut inside.
void Wrap(const std::string& text, size_t width, std::string lines[], int* count, int max) {
  size_t at = 0;
  while (at < text.size() && *count < max) {
    if (text.size() - at <= width) {
      lines[(*count)++] = text.substr(at);
      break;
    }
    size_t cut = text.rfind(' ', at + width);
    if (cut == std::string::npos || cut <= at) {
      lines[(*count)++] = text.substr(at, width);
      at += width;
      continue;
    }
    lines[(*count)++] = text.substr(at, cut - at);
    at = cut + 1;
  }
}

// The colour of a line the overlay shows at the top (errors, warnings, a save that took),
// from its first character; 0 for the status lines at the bottom.
uint32_t TopColour(char mark) {
  switch (mark) {
    case '!': return 0xFF5050;
    case '?': return 0xFFE040;
    case '+': return 0x60FF60;
    default: return 0;
  }
}

void ShowOverlay() {
  std::string lines[24];
  int n = 0;
  LIVE_OverlayLines(lines, &n, 24);
  int top = 0, bottom = 0;
  for (int i = 0; i < n; i++) bottom += TopColour(lines[i][0]) == 0;
  for (int i = 0, row = 0; i < n; i++) {
    if (uint32_t colour = TopColour(lines[i][0]))
      OVERLAY_AddColour(2, 12 + 9 * top++, lines[i].c_str() + 1, colour);
    else
      OVERLAY_Add(2, 240 - 9 * (bottom - row++), lines[i].c_str());
  }
}

// A name as the maker would find it from anywhere: absolute, with no "." or ".." steps.
std::string Absolute(const std::string& name) {
  std::error_code error;
  std::filesystem::path full = std::filesystem::absolute(name, error);
  return error ? name : full.lexically_normal().string();
}

// Writes the script under a temporary name and renames it into place, so no half-written
// script ever has the name and a link there is replaced, not written through. False with the
// reason in *why.
bool WriteWhole(const std::string& at, const std::vector<char>& text, std::string* why) {
  TEMPFILE_File out;
  if (TEMPFILE_Create(&out, at.c_str()) && TEMPFILE_Write(&out, text.data(), text.size()) && TEMPFILE_Commit(&out))
    return true;
  const int error = out.error ? out.error : errno;
  TEMPFILE_Discard(&out);
  *why = error == EISDIR  ? "a folder stands at the name"
         : error == EPERM ? "a device, a pipe or a socket stands at the name"
                          : strerror(error);
  return false;
}
}  // namespace

// --- public ---------------------------------------------------------------------------------

bool LIVE_FindScript(const char* given, std::string* path) {
  if (given) {
    *path = given;
    return true;
  }
  std::string dir = FILE_GetShowDir();
  std::string beside = dir + "/prismar.tgf";
  struct stat st;
  if (stat(beside.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    *path = beside;
    fprintf(stderr, "prismar: live script %s\n", Absolute(beside).c_str());
    return true;
  }
  // The archive's copy, written once; the maker edits it from then on.
  FileHandle f = nullptr;
  if (!FILE_Open(&f, "prismar.tgf", "rb") || !f) {
    SYSWIN_Error("Can't load GUIO File %s", "prismar.tgf");
    return false;
  }
  int32_t size = FILE_Size(f);
  std::vector<char> text(size > 0 ? (size_t)size : 0);
  bool whole = size <= 0 || FILE_ReadExact(text.data(), 1, (uint32_t)size, f);
  FILE_Close(f);
  // A short read would leave the maker a cut script under the name.
  if (!whole) {
    SYSWIN_Error("Can't read GUIO File %s: it ended before its %d bytes", "prismar.tgf", (int)size);
    return false;
  }
  std::string besideWhy;
  if (WriteWhole(beside, text, &besideWhy)) {
    *path = beside;
    fprintf(stderr, "prismar: live script %s (extracted from the archive)\n", Absolute(beside).c_str());
    return true;
  }
  // The show's folder cannot take it (a read-only or installed show): the current folder,
  // named in full, so the maker knows which file to edit. Never the same folder twice.
  const std::string shown = Absolute(beside), here = Absolute("prismar.tgf");
  if (here == shown) {
    SYSWIN_Error("Can't write the live script %s: %s; give a script of your own: prismar --live FILE", shown.c_str(),
                 besideWhy.c_str());
    return false;
  }
  // A script already in the current folder is the maker's (from an earlier session): taken
  // as it is, never written over.
  if (stat(here.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    *path = here;
    fprintf(stderr,
            "prismar: live script %s, the one already in the current folder: %s cannot be written (%s), so the "
            "archive's copy was not extracted\n",
            here.c_str(), shown.c_str(), besideWhy.c_str());
    return true;
  }
  std::string hereWhy;
  if (WriteWhole(here, text, &hereWhy)) {
    *path = here;
    fprintf(stderr,
            "prismar: live script %s (extracted from the archive into the current folder, since %s cannot be "
            "written: %s); edit that file\n",
            here.c_str(), shown.c_str(), besideWhy.c_str());
    return true;
  }
  SYSWIN_Error("Can't write the live script %s (%s) nor %s (%s); give a script of your own: prismar --live FILE",
               shown.c_str(), besideWhy.c_str(), here.c_str(), hereWhy.c_str());
  return false;
}

void LIVE_Start(const char* scriptPath, int32_t startMs) {
  L.path = scriptPath ? scriptPath : "";
  // The parts as loading left them, and where the random sequence stood: every jump goes back
  // to this.
  size_t kept = MEM_TakeSnapshot();
  LIVE_SaveRand();
  L.snapshot = true;
  SYSWIN_Trace("live: kept %zu bytes of loaded state", kept);
  std::string text;
  if (ReadScript(&text)) Build(text, true);
  L.showStart = HoldInside(startMs >= 0 ? startMs : GUIO_StartTime);
  if (GUIO_Cursor == 0) L.showStart = 0;
  StartWatch();
}

bool LIVE_Reload(const char* text, int32_t size, int32_t clockMs) {
  if (!Build(std::string(text, size > 0 ? (size_t)size : 0), true)) return false;
  UpdateLoop();
  RewindTo(GUIO_Cursor > 0 ? HoldInside(clockMs) : 0);
  L.reloaded = true;
  L.reloadedAt = PLATFORM_GetTicks();
  fprintf(stderr, "prismar: reloaded %s at %.3f s (%zu base sequences, ends at %.3f s)\n",
          L.path.empty() ? "the script" : L.path.c_str(), GUIO_Clock / 1000.0, L.bases.size(),
          GUIO_Cursor / 1000.0);
  return true;
}

bool LIVE_ReloadFile() {
  std::string text;
  if (!ReadScript(&text)) return false;
  return LIVE_Reload(text.data(), (int32_t)text.size(), GUIO_Clock);
}

void LIVE_Seek(int32_t ms) {
  ms = HoldInside(ms);
  if (!Build(L.text, false)) return;
  RewindTo(ms);
}

void LIVE_ToggleLoop() {
  if (L.looping) {
    L.looping = false;
    return;
  }
  int i = BaseAt(GUIO_Clock);
  if (i < 0) return;
  L.looping = true;
  L.loopStart = L.bases[i].start;
  L.loopEnd = L.bases[i].end;
}

void LIVE_TogglePause() {
  L.paused = !L.paused;
  L.heldAtEnd = false;
  MUSIC_Pause(L.paused);
  L.lastTick = PLATFORM_GetTicks();
}

bool LIVE_Frame() {
  if (SYSWIN_Quit) return false;
  ApplyCommands();
  if (ScriptChanged()) LIVE_ReloadFile();
  uint32_t now = PLATFORM_GetTicks();
  if (!L.paused) GUIO_Clock += (int32_t)(now - L.lastTick);
  L.lastTick = now;
  if (L.looping && GUIO_Clock >= L.loopEnd) {
    // Each wrap is a jump back: the loop plays the same frames and music every time.
    LIVE_Seek(L.loopStart);
  }
  if (GUIO_Clock >= GUIO_Cursor && !L.paused) {
    // The end of the show holds the last frame: the maker decides what comes next.
    GUIO_Clock = GUIO_Cursor > 0 ? GUIO_Cursor - 1 : 0;
    L.paused = L.heldAtEnd = true;
    MUSIC_Pause(true);
  }
  if (!L.paused || L.redraw) GUIO_Step(GUIO_Clock);
  L.redraw = false;
  CountRate();
  ShowOverlay();
  GUIO_EndFrame();
  // A paused session redraws at about 60 frames a second instead of spinning.
  if (L.paused && !PLATFORM_VirtualClock()) usleep(15000);
  return true;
}

void LIVE_SetAfterFrame(void (*hook)()) { g_afterFrame = hook; }

void LIVE_Run() {
  RewindTo(L.showStart);
  fprintf(stderr, "prismar: live: playing %s from %.3f s (ESC quits)\n", L.path.c_str(), GUIO_Clock / 1000.0);
  while (LIVE_Frame())
    if (g_afterFrame) g_afterFrame();
  MUSIC_Pause(false);
  if (L.watch >= 0) close(L.watch);
  L.watch = -1;
}

const LIVE_Status& LIVE_GetStatus() { return L.status; }
bool LIVE_Paused() { return L.paused; }
bool LIVE_Looping(int32_t* start, int32_t* end) {
  if (start) *start = L.loopStart;
  if (end) *end = L.loopEnd;
  return L.looping;
}
uint32_t LIVE_LastMusicPosition() { return L.musicPosition; }
uint32_t LIVE_MusicStarts() { return L.musicStarts; }

void LIVE_OverlayLines(std::string lines[], int* count, int max) {
  *count = 0;
  auto add = [&](const std::string& s) {
    if (*count < max) lines[(*count)++] = s;
  };
  char buf[256];
  if (!L.status.ok) {
    snprintf(buf, sizeof buf, "%s:%d:%d: %s", BaseOf(L.path).c_str(), L.status.line, L.status.column,
             L.status.message.c_str());
    std::string wrapped[4];
    int n = 0;
    Wrap(buf, 51, wrapped, &n, 4);
    for (int i = 0; i < n; i++) add("!" + wrapped[i]);
    add("!the last good timeline keeps running");
  }
  // A save that took is acknowledged for a second and a half; a jump says for a while how
  // long running up to it took (a save's on the same line).
  const std::string seek = FRAME_SeekNote();
  if (L.status.ok && L.reloaded && PLATFORM_GetTicks() - L.reloadedAt < 1500)
    add("+reloaded " + BaseOf(L.path) + (seek.empty() ? "" : " (" + seek + ")"));
  else if (!seek.empty())
    add("+" + seek);
  if (!L.status.warning.empty()) {
    std::string wrapped[3];
    int n = 0;
    Wrap(L.status.warning, 51, wrapped, &n, 3);
    for (int i = 0; i < n; i++) add("?" + wrapped[i]);
  }
  uint32_t pos = MUSIC_GetPosition();
  const char* source = "";
  if (MUSIC_GetVolume() == 0 && pos == 0) {
    pos = POS_Lookup(GUIO_Clock);  // no sound device: what the table says plays now
    source = " (table)";
  }
  snprintf(buf, sizeof buf, "%8.3f s  ord %u row %u%s  %.0f fps%s%s", GUIO_Clock / 1000.0, pos & 0xFFFF,
           pos >> 16, source, (double)L.rate, L.paused ? "  PAUSED" : "", L.looping ? "  LOOP" : "");
  add(buf);
  if (L.looping) {
    snprintf(buf, sizeof buf, "loop %.3f - %.3f s", L.loopStart / 1000.0, L.loopEnd / 1000.0);
    add(buf);
  }
  const int32_t t = GUIO_Clock;
  for (GUIO_Node* n = GUIO_BaseList.head; n; n = n->next) {
    const GUIO_Entry* e = (const GUIO_Entry*)n->Payload();
    if (GUIO_Runs(e, t)) {
      snprintf(buf, sizeof buf, "base %s %d%%", GUIO_NameOf(e->Function), Percent(e, t));
      add(buf);
    }
  }
  int layers = 0;
  for (GUIO_Node* n = GUIO_LayerList.head; n; n = n->next) {
    const GUIO_LayerEntry* le = (const GUIO_LayerEntry*)n->Payload();
    const GUIO_Entry* e = &le->entry;
    if (GUIO_Runs(e, t)) {
      if (++layers > 8) continue;
      snprintf(buf, sizeof buf, "L%d %s %d%%", (int)(int32_t)le->layer, GUIO_NameOf(e->Function), Percent(e, t));
      add(buf);
    }
  }
  if (layers > 8) {
    snprintf(buf, sizeof buf, "(%d more layers)", layers - 8);
    add(buf);
  }
}

void LIVE_KeyDown(int key, bool shift, bool repeat) {
  // Only the arrows repeat: holding one scrubs through the show.
  if (repeat && key != PLATFORM_KEY_LEFT && key != PLATFORM_KEY_RIGHT) return;
  std::lock_guard<std::mutex> g(L.lock);
  if (L.commands.size() < 256) L.commands.push_back({key, shift});
}

void LIVE_Reset() {
  if (L.watch >= 0) close(L.watch);
  L.watch = -1;
  L.path.clear();
  L.text.clear();
  L.bases.clear();
  L.status = LIVE_Status{true, 0, 0, "", ""};
  L.showStart = 0;
  L.snapshot = false;
  L.paused = L.heldAtEnd = L.redraw = L.looping = false;
  L.loopStart = L.loopEnd = 0;
  L.musicPosition = L.musicStarts = 0;
  L.rateTick = L.rateFrames = 0;
  L.rate = 0;
  L.reloaded = false;
  L.reloadedAt = 0;
  std::lock_guard<std::mutex> g(L.lock);
  L.commands.clear();
}
