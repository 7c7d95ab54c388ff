// The video export's FFmpeg side lives in a module of its own, libprismar_export.so, beside the
// program in the build tree and in the install's library folder: a run that exports nothing
// never maps libavcodec, libavformat and the libraries they bring (about a hundred), and the
// module is only ever opened by its full path from the program's own folders, never from a
// search path. This is the one table that crosses between them: what the program lends the
// module (its reports and its clock) and the encoder's functions the module hands back.
#pragma once
#include <cstddef>
#include <cstdint>

struct AVFrame;
struct EXPORT_Encoder;
struct EXPORT_EncoderSettings;

// Raised whenever the table changes shape: a module of another build is refused.
constexpr uint32_t kExportModuleVersion = 1;

struct EXPORT_ModuleHost {
  void (*error)(const char* text);  // SYSWIN_Error's sink
  void (*trace)(const char* text);  // SYSWIN_Trace's
  bool (*traceEnabled)();
  double (*now)();                  // PROGRESS_Now
};

struct EXPORT_ModuleApi {
  EXPORT_Encoder* (*open)(const EXPORT_EncoderSettings& s);
  const char* (*names)(EXPORT_Encoder* e);
  bool (*video)(EXPORT_Encoder* e, AVFrame* yuv, int64_t frame, double* encodeSeconds, double* muxSeconds);
  bool (*audio)(EXPORT_Encoder* e, const float* stereo, size_t frames, double* encodeSeconds, double* muxSeconds);
  bool (*close)(EXPORT_Encoder* e, bool finish, double* encodeSeconds, double* muxSeconds);
  AVFrame* (*frameNew)(int32_t width, int32_t height);
  void (*frameFree)(AVFrame* frame);
  bool (*framePlanes)(AVFrame* frame, uint8_t* planes[3], int32_t pitches[3]);
};

// The one symbol the module exports: fills api for this host; false when version differs.
#define EXPORT_MODULE_ENTRY "PRISMAR_ExportModule"
typedef bool (*EXPORT_ModuleEntry)(uint32_t version, const EXPORT_ModuleHost* host, EXPORT_ModuleApi* api);
