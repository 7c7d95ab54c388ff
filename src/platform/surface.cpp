#include "platform/surface.h"

#include <SDL.h>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/window.h"
#ifdef __EMSCRIPTEN__
#include "platform/web.h"
#endif

namespace {
PLATFORM_PresentPath g_path = PLATFORM_PRESENT_GL;
// When the window's own format is not 32-bit XRGB: the picture is filled here and converted.
std::vector<uint32_t> g_staging;
SDL_Surface* g_target = nullptr;  // the window's surface for the present being filled
int32_t g_w = 0, g_h = 0;
bool g_kept = false;  // g_target holds the picture shown last
// The surface last shown, as it was then.
SDL_Surface* g_last = nullptr;
int32_t g_lastW = 0, g_lastH = 0;
uint32_t g_lastFormat = 0;
void* g_lastPixels = nullptr;
// The window was uncovered (or first shown) since the last show: it gets the whole surface.
std::atomic<bool> g_exposed{true};
// Set as the user data of a surface once it was shown: SDL makes a new surface (user data
// none) whenever it remakes the window's, even where it lands at the old one's address.
char g_shownMark;

bool Set(const char* name) {
  const char* v = getenv(name);
  return v && *v && strcmp(v, "0") != 0 && strcasecmp(v, "false") != 0;
}

// A GPU device this process may use: a DRM render node (Mesa's hardware drivers) or NVIDIA's
// control device (its own driver).
bool GpuDeviceOpens() {
  if (access("/dev/nvidiactl", R_OK | W_OK) == 0) return true;
  DIR* d = opendir("/dev/dri");
  if (!d) return false;
  bool found = false;
  while (dirent* e = readdir(d)) {
    if (strncmp(e->d_name, "renderD", 7) != 0) continue;
    char path[300];
    snprintf(path, sizeof path, "/dev/dri/%s", e->d_name);
    int fd = open(path, O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
      close(fd);
      found = true;
      break;
    }
  }
  closedir(d);
  return found;
}
}  // namespace

bool PLATFORM_ChoosePresentPath(const char* asked, PLATFORM_PresentPath* path, char* reason, int reasonSize) {
  if (asked && !strcmp(asked, "gl")) {
    *path = PLATFORM_PRESENT_GL;
    snprintf(reason, reasonSize, "asked for (PRISMAR_PRESENT=gl)");
    return true;
  }
  if (asked && !strcmp(asked, "surface")) {
    *path = PLATFORM_PRESENT_SURFACE;
    snprintf(reason, reasonSize, "asked for (PRISMAR_PRESENT=surface)");
    return true;
  }
  if (asked && *asked && strcmp(asked, "auto") != 0) {
    snprintf(reason, reasonSize, "PRISMAR_PRESENT must be gl, surface or auto, not '%s'", asked);
    return false;
  }
#ifdef __EMSCRIPTEN__
  // The page's WebGL draws on the GPU where the browser has one; where it is the browser's
  // own software renderer, the quad, and the copy back the browser makes of every such frame
  // when it composes the page without a GPU, cost more than the program's copy into a 2D canvas.
  char renderer[128];
  if (PLATFORM_WebGLRenderer(renderer, sizeof renderer)) {
    *path = PLATFORM_PRESENT_SURFACE;
    snprintf(reason, reasonSize, "the page's WebGL draws on the CPU (%s)", renderer);
  } else {
    *path = PLATFORM_PRESENT_GL;
    snprintf(reason, reasonSize, "the page draws through WebGL (%s)", renderer);
  }
  return true;
#endif
  const char* gallium = getenv("GALLIUM_DRIVER");
  *path = PLATFORM_PRESENT_SURFACE;
  if (Set("LIBGL_ALWAYS_SOFTWARE")) {
    snprintf(reason, reasonSize, "LIBGL_ALWAYS_SOFTWARE is set: OpenGL would draw on the CPU");
  } else if (gallium && (!strcmp(gallium, "llvmpipe") || !strcmp(gallium, "softpipe") || !strcmp(gallium, "swrast"))) {
    snprintf(reason, reasonSize, "GALLIUM_DRIVER=%s: OpenGL would draw on the CPU", gallium);
  } else if (!GpuDeviceOpens()) {
    snprintf(reason, reasonSize, "no GPU device opens (/dev/dri/renderD*, /dev/nvidiactl): OpenGL would draw on the CPU");
  } else {
    *path = PLATFORM_PRESENT_GL;
    snprintf(reason, reasonSize, "a GPU device opens");
  }
  return true;
}

void PLATFORM_SetPresentPath(PLATFORM_PresentPath path) {
  g_path = path;
  // SDL would otherwise fill the window surface through its own renderer, and so through the
  // OpenGL driver: the surface is to be the display server's own image.
  if (path == PLATFORM_PRESENT_SURFACE) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

bool PLATFORM_PresentsOnSurface() { return g_path == PLATFORM_PRESENT_SURFACE; }

uint32_t* PLATFORM_SurfacePixels(int32_t* width, int32_t* height, int32_t* pitch, char* why, int whySize) {
#ifdef __EMSCRIPTEN__
  // The page's own copy into the canvas, at a tenth of the cost of SDL's.
  uint32_t* words = PLATFORM_WebCanvasPixels(width, height, why, whySize);
  *pitch = words ? *width : 0;
  return words;
#endif
  g_kept = false;
  SDL_Window* window = PLATFORM_SdlWindow();
  if (!window) {
    g_target = nullptr;
    snprintf(why, whySize, "no window");
    return nullptr;
  }
  // Remade by SDL after the window's size changed.
  SDL_Surface* s = SDL_GetWindowSurface(window);
  if (!s || s->w <= 0 || s->h <= 0 || !s->pixels) {
    g_target = nullptr;
    snprintf(why, whySize, "%s", s ? "the window's surface is empty" : SDL_GetError());
    return nullptr;
  }
  g_kept = s->userdata == &g_shownMark && s == g_last && s->w == g_lastW && s->h == g_lastH &&
           s->format->format == g_lastFormat && s->pixels == g_lastPixels;
  g_target = s;
  g_w = s->w;
  g_h = s->h;
  *width = s->w;
  *height = s->h;
  if (s->format->format == SDL_PIXELFORMAT_RGB888 && s->pitch % 4 == 0) {
    *pitch = s->pitch / 4;
    return (uint32_t*)s->pixels;
  }
  g_staging.resize((size_t)s->w * s->h);
  *pitch = s->w;
  return g_staging.data();
}

// (The page never sets g_target: its canvas is filled whole every frame.)
bool PLATFORM_SurfaceKept() { return g_target && g_kept; }

void PLATFORM_SurfaceExposed() { g_exposed = true; }

bool PLATFORM_SurfaceShow(const PLATFORM_Rect* rects, int32_t count) {
#ifdef __EMSCRIPTEN__
  // The page's canvas is filled whole every frame.
  (void)rects;
  (void)count;
  return PLATFORM_WebCanvasShow();
#endif
  SDL_Window* window = PLATFORM_SdlWindow();
  g_last = nullptr;
  if (!window || !g_target) return false;
  SDL_Surface* s = g_target;
  g_target = nullptr;
  if (!(s->format->format == SDL_PIXELFORMAT_RGB888 && s->pitch % 4 == 0)) {
    if (SDL_ConvertPixels(g_w, g_h, SDL_PIXELFORMAT_RGB888, g_staging.data(), g_w * 4, s->format->format, s->pixels,
                          s->pitch) != 0)
      return false;
  }
  // Taken before the pixels go: an exposure that comes in while they do is seen next time.
  if (g_exposed.exchange(false)) count = -1;
  if (count < 0 || !rects) {
    if (SDL_UpdateWindowSurface(window) != 0) return false;
  } else if (count > 0) {
    // Only the parts that changed go to the display server (each is a copy it makes).
    SDL_Rect parts[64];
    int n = 0;
    for (int32_t i = 0; i < count && n < (int)(sizeof parts / sizeof parts[0]); i++) {
      const int32_t x0 = rects[i].x < 0 ? 0 : rects[i].x, y0 = rects[i].y < 0 ? 0 : rects[i].y;
      const int64_t x1 = std::min<int64_t>((int64_t)rects[i].x + rects[i].w, s->w);
      const int64_t y1 = std::min<int64_t>((int64_t)rects[i].y + rects[i].h, s->h);
      if (x1 > x0 && y1 > y0) parts[n++] = {x0, y0, (int)(x1 - x0), (int)(y1 - y0)};
    }
    if (count > (int32_t)(sizeof parts / sizeof parts[0])) {
      if (SDL_UpdateWindowSurface(window) != 0) return false;
    } else if (n > 0 && SDL_UpdateWindowSurfaceRects(window, parts, n) != 0) {
      return false;
    }
  }
  s->userdata = &g_shownMark;
  g_last = s;
  g_lastW = s->w;
  g_lastH = s->h;
  g_lastFormat = s->format->format;
  g_lastPixels = s->pixels;
  return true;
}

void PLATFORM_SurfaceRelease() {
#ifdef __EMSCRIPTEN__
  PLATFORM_WebCanvasRelease();
#endif
  g_target = g_last = nullptr;
  g_kept = false;
  std::vector<uint32_t>().swap(g_staging);
}
