// The browser build has no video encoders (FFmpeg is a desktop library): the video export
// says so and writes nothing. Compiled into the browser build only, in place of video.cpp.
#ifdef __EMSCRIPTEN__
#include "base/memory.h"
#include "export/video.h"

EXPORT_Video* EXPORT_VideoOpen(const EXPORT_VideoSettings&) {
  SYSWIN_Error("The video export is not in the browser build");
  return nullptr;
}
void EXPORT_VideoSetMusic(EXPORT_Video*, MUSIC_Render*) {}
const char* EXPORT_VideoEncoders(const EXPORT_Video*) { return ""; }
bool EXPORT_VideoFrame(EXPORT_Video*, const uint32_t*, int32_t, int32_t, int32_t, const int32_t*) { return false; }
bool EXPORT_VideoClose(EXPORT_Video*, bool, EXPORT_VideoStats*) { return false; }
#endif
