#include "base/memory.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/tempfile.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PRISMAR_RELEASE_BLOCKS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define PRISMAR_RELEASE_BLOCKS 1
#endif

namespace {

// Every block stays allocated until exit; the arena hands them back to the heap there so
// leak checkers stay quiet. In AddressSanitizer builds FreeMem gives a block back at once,
// so the sanitizer poisons it and a use after the release is reported where it happens (the
// arena would hide it), and long runs of loads (fuzzing) do not grow without bound. The
// released block's slot stays (null) so the snapshot keeps its layout; a block released twice
// is no longer known the second time: still harmless.
struct Arena {
  std::mutex lock;
  std::vector<void*> blocks;
  std::vector<uint32_t> sizes;
#ifdef PRISMAR_RELEASE_BLOCKS
  std::unordered_map<void*, size_t> slot;  // block -> its index in blocks
#endif
  // MEM_TakeSnapshot: the contents of the first `kept` blocks, one after the other.
  size_t kept = 0;
  std::vector<uint8_t> snapshot;
  // Module state outside the blocks (MEM_KeepState), copied with them.
  std::vector<std::pair<void*, size_t>> statics;
};
Arena& TheArena() {
  static Arena* arena = new Arena;  // outlives every static user; freed by the cleaner below
  return *arena;
}
struct ArenaCleaner {
  ~ArenaCleaner() {
    Arena& a = TheArena();
    std::lock_guard<std::mutex> g(a.lock);
    for (void* b : a.blocks) std::free(b);
    a.blocks.clear();
    a.sizes.clear();
  }
} g_cleaner;

SYSWIN_ReportMode g_mode = SYSWIN_REPORT_STDERR;
bool g_trace = false;
bool g_quiet = false;
SYSWIN_ErrorSink g_errorSink = nullptr;
SYSWIN_TraceSink g_traceSink = nullptr;
SYSWIN_ExitHook g_exitHook = nullptr;
SYSWIN_BoxHook g_boxHook = nullptr;
std::mutex g_reportLock;

}  // namespace

void* GetMem(uint32_t size) {
  if (size == 0) {
    SYSWIN_Error("GetMem with size=0");
    return nullptr;
  }
  void* block = std::calloc(1, size);
  if (!block) {
    SYSWIN_Error("Getting mem for size %i", (int)size);
    return nullptr;
  }
  Arena& a = TheArena();
  std::lock_guard<std::mutex> g(a.lock);
#ifdef PRISMAR_RELEASE_BLOCKS
  a.slot[block] = a.blocks.size();
#endif
  a.blocks.push_back(block);
  a.sizes.push_back(size);
  return block;
}

size_t MEM_TakeSnapshot() {
  Arena& a = TheArena();
  std::lock_guard<std::mutex> g(a.lock);
  size_t total = 0;
  for (uint32_t s : a.sizes) total += s;
  for (auto& r : a.statics) total += r.second;
  a.snapshot.resize(total);
  size_t at = 0;
  for (size_t i = 0; i < a.blocks.size(); i++) {
    if (a.blocks[i])
      memcpy(a.snapshot.data() + at, a.blocks[i], a.sizes[i]);
    else
      memset(a.snapshot.data() + at, 0, a.sizes[i]);  // released (sanitizer builds)
    at += a.sizes[i];
  }
  for (auto& r : a.statics) {
    memcpy(a.snapshot.data() + at, r.first, r.second);
    at += r.second;
  }
  a.kept = a.blocks.size();
  return total;
}

bool MEM_KeepRegion(void* at, size_t size) {
  Arena& a = TheArena();
  std::lock_guard<std::mutex> g(a.lock);
  a.statics.push_back({at, size});
  a.snapshot.clear();  // a snapshot taken before no longer fits
  a.kept = 0;
  return true;
}

void MEM_RestoreSnapshot() {
  Arena& a = TheArena();
  std::lock_guard<std::mutex> g(a.lock);
  if (a.snapshot.empty()) return;
  size_t at = 0;
  for (size_t i = 0; i < a.kept; i++) {
    if (a.blocks[i]) memcpy(a.blocks[i], a.snapshot.data() + at, a.sizes[i]);
    at += a.sizes[i];
  }
  for (auto& r : a.statics) {
    memcpy(r.first, a.snapshot.data() + at, r.second);
    at += r.second;
  }
}

void FreeMem(void* block) {
#ifdef PRISMAR_RELEASE_BLOCKS
  if (!block) return;
  Arena& a = TheArena();
  std::lock_guard<std::mutex> g(a.lock);
  auto it = a.slot.find(block);
  if (it == a.slot.end()) return;
  a.blocks[it->second] = nullptr;
  a.slot.erase(it);
  std::free(block);
  // Released slots at the end go (not those a snapshot holds), so loads over and over (the
  // fuzzers) keep the table small.
  while (a.blocks.size() > a.kept && !a.blocks.back()) {
    a.blocks.pop_back();
    a.sizes.pop_back();
  }
#else
  (void)block;
#endif
}

namespace {
// A report in full, whatever its length, with every control byte but the line feed and the
// tab written as \xNN: a name or a script word may hold raw escape sequences, and a
// terminal must never receive them.
std::string FormatReport(const char* format, va_list ap) {
  va_list again;
  va_copy(again, ap);
  char small[512];
  int n = vsnprintf(small, sizeof small, format, ap);
  std::string raw;
  if (n < 0) {
    raw = "<unprintable report>";
  } else if ((size_t)n < sizeof small) {
    raw.assign(small, (size_t)n);
  } else {
    raw.resize((size_t)n + 1);
    vsnprintf(&raw[0], raw.size(), format, again);
    raw.resize((size_t)n);
  }
  va_end(again);
  std::string out;
  out.reserve(raw.size());
  for (unsigned char c : raw) {
    if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7f) {
      char esc[5];
      snprintf(esc, sizeof esc, "\\x%02x", c);
      out += esc;
    } else {
      out += (char)c;
    }
  }
  return out;
}

// The message box holds 255 characters: a longer report keeps its beginning and its end (the
// reason stands last), with "..." between them.
std::string BoxText(const std::string& message) {
  std::string box = "ERROR - " + message + " \n";
  const size_t kBox = 255;
  if (box.size() <= kBox) return box;
  const size_t head = 100, tail = kBox - head - 3;
  return box.substr(0, head) + "..." + box.substr(box.size() - tail);
}
}  // namespace

namespace {
// A capture of the calling thread's reports (SYSWIN_CaptureErrors), in place of the sink and
// the quiet switch every thread shares.
thread_local bool t_capturing = false;
thread_local SYSWIN_ErrorSink t_sink = nullptr;
thread_local bool t_quiet = false;
}  // namespace

void SYSWIN_CaptureErrors(SYSWIN_ErrorSink sink, bool quiet) {
  t_capturing = true;
  t_sink = sink;
  t_quiet = quiet;
}
void SYSWIN_EndCapture() { t_capturing = false; }

SYSWIN_ErrorSink SYSWIN_GetErrorSink() {
  std::lock_guard<std::mutex> g(g_reportLock);
  return g_errorSink;
}
bool SYSWIN_GetErrorsQuiet() {
  std::lock_guard<std::mutex> g(g_reportLock);
  return g_quiet;
}

void SYSWIN_Error(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  const std::string message = FormatReport(format, ap);
  va_end(ap);
  const std::string box = BoxText(message);
  SYSWIN_ErrorSink sink;
  bool quiet, showBox;
  SYSWIN_BoxHook box_hook;
  {
    std::lock_guard<std::mutex> g(g_reportLock);
    sink = g_errorSink;
    quiet = g_quiet;
    showBox = g_mode == SYSWIN_REPORT_BOX;
    box_hook = g_boxHook;
  }
  if (t_capturing) {
    sink = t_sink;
    quiet = t_quiet;
  }
  if (sink) sink(message.c_str());
  if (!quiet) {
    // stderr gets the whole report; only the box is shortened.
    fprintf(stderr, "ERROR - %s \n", message.c_str());
    fflush(stderr);
  }
  if (showBox && box_hook) box_hook("Error", box.c_str());
}

void SYSWIN_Trace(const char* format, ...) {
  if (!g_trace && !g_traceSink) return;
  va_list ap;
  va_start(ap, format);
  const std::string message = FormatReport(format, ap);
  va_end(ap);
  if (g_traceSink) g_traceSink(message.c_str());
  if (g_trace) {
    fprintf(stderr, "%s\n", message.c_str());
    fflush(stderr);
  }
}

void SYSWIN_Exit(int code) {
  if (g_exitHook) g_exitHook(code);
  TEMPFILE_DiscardAll();
  if (code != 0) TEMPFILE_RemoveMadeFolders();
  fflush(stdout);
  fflush(stderr);
  std::_Exit(code);
}

void SYSWIN_SetReportMode(SYSWIN_ReportMode mode) {
  std::lock_guard<std::mutex> g(g_reportLock);
  g_mode = mode;
}
SYSWIN_ReportMode SYSWIN_GetReportMode() {
  std::lock_guard<std::mutex> g(g_reportLock);
  return g_mode;
}
void SYSWIN_SetTraceEnabled(bool on) { g_trace = on; }
bool SYSWIN_TraceEnabled() { return g_trace; }
void SYSWIN_SetErrorSink(SYSWIN_ErrorSink sink) {
  std::lock_guard<std::mutex> g(g_reportLock);
  g_errorSink = sink;
}
void SYSWIN_SetTraceSink(SYSWIN_TraceSink sink) { g_traceSink = sink; }
void SYSWIN_SetExitHook(SYSWIN_ExitHook hook) { g_exitHook = hook; }
void SYSWIN_SetBoxHook(SYSWIN_BoxHook hook) {
  std::lock_guard<std::mutex> g(g_reportLock);
  g_boxHook = hook;
}
void SYSWIN_SetErrorsQuiet(bool quiet) {
  std::lock_guard<std::mutex> g(g_reportLock);
  g_quiet = quiet;
}
