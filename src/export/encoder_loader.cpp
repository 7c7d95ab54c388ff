// The export's FFmpeg side, opened on demand: the first encoder call loads the export module
// from the program's own library folder (files/dll: never a search path) and every call goes
// through the table it hands back. A play or a frames run never gets here, so it never maps
// FFmpeg's libraries.
#include <mutex>

#include "base/memory.h"
#include "base/progress.h"
#include "export/encoder.h"
#include "export/module/module.h"
#include "files/file.h"

namespace {
void HostError(const char* text) { SYSWIN_Error("%s", text); }
void HostTrace(const char* text) { SYSWIN_Trace("%s", text); }

std::once_flag g_once;
EXPORT_ModuleApi g_api{};
bool g_loaded = false;

void Load() {
  DllHandle lib = DLL_Open("prismar_export");
  if (!lib) return;
  void* entry = nullptr;
  if (!DLL_GetFunction(lib, &entry, EXPORT_MODULE_ENTRY)) return;  // reported
  static const EXPORT_ModuleHost host = {HostError, HostTrace, SYSWIN_TraceEnabled, PROGRESS_Now};
  if (!((EXPORT_ModuleEntry)entry)(kExportModuleVersion, &host, &g_api)) {
    SYSWIN_Error("The export module is of another build of the program");
    return;
  }
  g_loaded = true;
}

bool Loaded() {
  std::call_once(g_once, Load);
  return g_loaded;
}
}  // namespace

EXPORT_Encoder* EXPORT_EncoderOpen(const EXPORT_EncoderSettings& s) {
  if (!Loaded()) {
    SYSWIN_Error("Can't export %s: the export module did not load", s.name);
    return nullptr;
  }
  return g_api.open(s);
}

const char* EXPORT_EncoderNames(EXPORT_Encoder* e) { return g_api.names(e); }

bool EXPORT_EncoderVideo(EXPORT_Encoder* e, AVFrame* yuv, int64_t frame, double* encodeSeconds,
                         double* muxSeconds) {
  return g_api.video(e, yuv, frame, encodeSeconds, muxSeconds);
}

bool EXPORT_EncoderAudio(EXPORT_Encoder* e, const float* stereo, size_t frames, double* encodeSeconds,
                         double* muxSeconds) {
  return g_api.audio(e, stereo, frames, encodeSeconds, muxSeconds);
}

bool EXPORT_EncoderClose(EXPORT_Encoder* e, bool finish, double* encodeSeconds, double* muxSeconds) {
  return g_api.close(e, finish, encodeSeconds, muxSeconds);
}

AVFrame* EXPORT_FrameNew(int32_t width, int32_t height) { return Loaded() ? g_api.frameNew(width, height) : nullptr; }

void EXPORT_FrameFree(AVFrame* frame) {
  if (frame && g_loaded) g_api.frameFree(frame);
}

bool EXPORT_FramePlanes(AVFrame* frame, uint8_t* planes[3], int32_t pitches[3]) {
  return g_api.framePlanes(frame, planes, pitches);
}
