// The browser's frame loop. Compiled into the browser build only.
#ifdef __EMSCRIPTEN__
#include "platform/web.h"

#include <SDL.h>
#include <emscripten.h>

namespace {
bool (*g_frame)() = nullptr;
void (*g_done)() = nullptr;
PLATFORM_KeyHandler g_onKeyUp = nullptr;

void HandleEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type != SDL_KEYUP || e.key.repeat) continue;
    int vk = 0;
    switch (e.key.keysym.sym) {
      // ESC belongs to the browser there: it leaves full screen, and the show plays on.
      case SDLK_F9: vk = PLATFORM_KEY_F9; break;
      case SDLK_F10: vk = PLATFORM_KEY_F10; break;
      case SDLK_F11: vk = PLATFORM_KEY_F11; break;
      case SDLK_F12: vk = PLATFORM_KEY_F12; break;
      default: break;
    }
    if (vk && g_onKeyUp) g_onKeyUp(vk);
  }
}

void OneFrame() {
  HandleEvents();
  const bool more = g_frame();
  EM_ASM({
    if (Module.onFrame) Module.onFrame();
  });
  if (more) return;
  emscripten_cancel_main_loop();
  if (g_done) g_done();
  EM_ASM({
    if (Module.onShowEnded) Module.onShowEnded();
  });
}
}  // namespace

bool PLATFORM_WebGLRenderer(char* name, int size) {
  if (size <= 0) return false;
  name[0] = 0;
  // A canvas of its own, so the page's canvas keeps no context of the wrong kind; its context
  // is let go at once.
  // (Commas only inside parentheses: the block is a macro argument.)
  const int software = EM_ASM_INT({
    var text = "none";
    var soft = 0;
    try {
      var c = document.createElement("canvas");
      var gl = c.getContext("webgl") || c.getContext("experimental-webgl");
      if (gl) {
        var info = gl.getExtension("WEBGL_debug_renderer_info");
        text = String((info && gl.getParameter(info.UNMASKED_RENDERER_WEBGL)) || gl.getParameter(gl.RENDERER) || "unknown");
        soft = (/swiftshader|llvmpipe|softpipe|software/i).test(text) ? 1 : 0;
        var lose = gl.getExtension("WEBGL_lose_context");
        if (lose) lose.loseContext();
      }
    } catch (e) {
    }
    stringToUTF8(text, $0, $1);
    return soft;
  }, name, size);
  return software != 0;
}

void PLATFORM_RunFrames(bool (*frame)(), void (*done)(), PLATFORM_KeyHandler onKeyUp) {
  g_frame = frame;
  g_done = done;
  g_onKeyUp = onKeyUp;
  // 0 frames a second: requestAnimationFrame paces the loop. The call returns to the page.
  emscripten_set_main_loop(OneFrame, 0, 0);
}
#endif
