// Inside the export module: the program's reports and clock, reached through the table the
// program handed over, and the module's one exported entry.
#include <cstdarg>
#include <cstdio>

#include "base/memory.h"
#include "base/progress.h"
#include "export/encoder.h"
#include "export/module/module.h"

namespace {
// Zeroed until PRISMAR_ExportModule fills it; each function below tests its pointer first, so an
// early report is dropped instead of calling through null.
EXPORT_ModuleHost g_host{};

// vsnprintf cuts a message longer than size - 1 characters and still ends it with a zero.
void Format(char* line, size_t size, const char* format, va_list args) { vsnprintf(line, size, format, args); }
}  // namespace

void SYSWIN_Error(const char* format, ...) {
  char line[2048];
  va_list args;
  va_start(args, format);
  Format(line, sizeof line, format, args);
  va_end(args);
  if (g_host.error) g_host.error(line);
}

void SYSWIN_Trace(const char* format, ...) {
  // Tested before formatting, so a trace that is switched off costs no vsnprintf.
  if (!g_host.trace || !SYSWIN_TraceEnabled()) return;
  char line[2048];
  va_list args;
  va_start(args, format);
  Format(line, sizeof line, format, args);
  va_end(args);
  g_host.trace(line);
}

bool SYSWIN_TraceEnabled() { return g_host.traceEnabled && g_host.traceEnabled(); }

// Without a host clock every reading is 0.0, so the encoder's time differences add nothing.
double PROGRESS_Now() { return g_host.now ? g_host.now() : 0.0; }

extern "C" __attribute__((visibility("default"))) bool PRISMAR_ExportModule(uint32_t version, const EXPORT_ModuleHost* host,
                                                                           EXPORT_ModuleApi* api) {
  // A refused call leaves both g_host and the caller's api untouched.
  if (version != kExportModuleVersion || !host || !api) return false;
  // Copied by value: the caller's table may go afterwards, but the functions it points to must
  // stay callable.
  g_host = *host;
  api->open = EXPORT_EncoderOpen;
  api->names = EXPORT_EncoderNames;
  api->video = EXPORT_EncoderVideo;
  api->audio = EXPORT_EncoderAudio;
  api->close = EXPORT_EncoderClose;
  api->frameNew = EXPORT_FrameNew;
  api->frameFree = EXPORT_FrameFree;
  api->framePlanes = EXPORT_FramePlanes;
  return true;
}
