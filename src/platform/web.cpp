// The browser's frame loop and its 2D canvas. Compiled into the browser build only.
#ifdef __EMSCRIPTEN__
#include "platform/web.h"

#include <SDL.h>
#include <emscripten.h>

#include <cstdio>
#include <vector>

namespace {
// The canvas filled by the program: its words (0x00RRGGBB), and the same pixels in the
// canvas's byte order (R, G, B, 255) for the page to copy in.
std::vector<uint32_t> g_words, g_rgba;
int32_t g_canvasW = 0, g_canvasH = 0;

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

uint32_t* PLATFORM_WebCanvasPixels(int32_t* width, int32_t* height, char* why, int whySize) {
  const int32_t w = EM_ASM_INT({ return Module.canvas ? Module.canvas.width : 0; });
  const int32_t h = EM_ASM_INT({ return Module.canvas ? Module.canvas.height : 0; });
  if (w <= 0 || h <= 0 || w > 16384 || h > 16384) {
    snprintf(why, whySize, "the page's canvas is %dx%d", (int)w, (int)h);
    return nullptr;
  }
  if (w != g_canvasW || h != g_canvasH) {
    g_words.assign((size_t)w * h, 0);
    g_rgba.assign((size_t)w * h, 0);
    g_canvasW = w;
    g_canvasH = h;
  }
  *width = w;
  *height = h;
  return g_words.data();
}

bool PLATFORM_WebCanvasShow() {
  if (g_words.empty()) return false;
  const size_t n = g_words.size();
  const uint32_t* in = g_words.data();
  uint32_t* out = g_rgba.data();
  // B, G, R, 0 in memory becomes R, G, B, 255.
  for (size_t i = 0; i < n; i++) {
    const uint32_t v = in[i];
    out[i] = ((v >> 16) & 0xFFu) | (v & 0xFF00u) | ((v & 0xFFu) << 16) | 0xFF000000u;
  }
  // The context and the picture are kept from frame to frame (a new picture when the size
  // changes); the wasm memory's view is taken anew, as it changes when the memory grows.
  return EM_ASM_INT({
    var c = Module.canvas;
    var page = Module.prismarCanvas || (Module.prismarCanvas = {});
    if (!c) return 0;
    if (page.canvas !== c) {
      page.canvas = c;
      page.ctx = c.getContext("2d", { alpha: false });
      page.image = null;
    }
    if (!page.ctx) return 0;
    if (!page.image || page.image.width !== $1 || page.image.height !== $2) page.image = page.ctx.createImageData($1, $2);
    page.image.data.set(HEAPU8.subarray($0, $0 + $1 * $2 * 4));
    page.ctx.putImageData(page.image, 0, 0);
    return 1;
  }, out, g_canvasW, g_canvasH) != 0;
}

void PLATFORM_WebCanvasRelease() {
  std::vector<uint32_t>().swap(g_words);
  std::vector<uint32_t>().swap(g_rgba);
  g_canvasW = g_canvasH = 0;
}

void PLATFORM_RunFrames(bool (*frame)(), void (*done)(), PLATFORM_KeyHandler onKeyUp) {
  g_frame = frame;
  g_done = done;
  g_onKeyUp = onKeyUp;
  // 0 frames a second: requestAnimationFrame paces the loop. The call returns to the page.
  emscripten_set_main_loop(OneFrame, 0, 0);
}
#endif
