// What the page (and its test) may ask the running show: the show clock, the music mixed
// since it started and the frames presented. Compiled into the browser build only.
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include "base/syswin.h"
#include "guio/guio.h"
#include "music/music.h"

extern "C" {
EMSCRIPTEN_KEEPALIVE int prismar_show_ms() { return GUIO_Clock; }
EMSCRIPTEN_KEEPALIVE int prismar_start_ms() { return GUIO_StartTime; }
EMSCRIPTEN_KEEPALIVE double prismar_music_seconds() { return MUSIC_MixedSeconds(); }
}
#endif
