#include "platform/window.h"

#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif
#include <dlfcn.h>
#include <link.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/surface.h"

namespace {
SDL_Window* g_window = nullptr;
PLATFORM_KeyDownHandler g_keyDown = nullptr;
SDL_GLContext g_context = nullptr;
bool g_swapWaits = false;
std::atomic<bool> g_minimized{false};
std::atomic<int32_t> g_clientW{0}, g_clientH{0};
// The outer rectangle, kept by the main thread.
std::atomic<int32_t> g_left{0}, g_top{0}, g_right{0}, g_bottom{0};
// Set when the first OpenGL window is about to be made: from then on the driver may be loaded.
bool g_glDriverLoaded = false;

std::mutex g_requestLock;
bool g_titlePending = false;
std::string g_title;
std::string g_appliedTitle;
bool g_iconPending = false;
uint32_t g_icon[32 * 32];
bool g_rectPending = false;
int32_t g_rect[4];

void UpdateGeometry() {
  if (!g_window) return;
  int x, y, w, h, top = 0, left = 0, bottom = 0, right = 0;
  SDL_GetWindowPosition(g_window, &x, &y);
  SDL_GetWindowSize(g_window, &w, &h);
  SDL_GetWindowBordersSize(g_window, &top, &left, &bottom, &right);
  g_left = x - left;
  g_top = y - top;
  g_right = x + w + right;
  g_bottom = y + h + bottom;
  int dw = 0, dh = 0;
  SDL_GL_GetDrawableSize(g_window, &dw, &dh);
  if (dw > 0) g_clientW = dw;  // a minimized window reports 0: keep the last size
  if (dh > 0) g_clientH = dh;
}

void ApplyRequests() {
  std::unique_lock<std::mutex> g(g_requestLock);
  if (!g_window) return;
  if (g_titlePending) {
    g_titlePending = false;
    g_appliedTitle = g_title;
    SDL_SetWindowTitle(g_window, g_title.c_str());
  }
  if (g_iconPending) {
    g_iconPending = false;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(g_icon, 32, 32, 32, 32 * 4, SDL_PIXELFORMAT_RGB888);
    if (s) {
      SDL_SetWindowIcon(g_window, s);
      SDL_FreeSurface(s);
    }
  }
  if (g_rectPending) {
    g_rectPending = false;
    int top = 0, left = 0, bottom = 0, right = 0;
    SDL_GetWindowBordersSize(g_window, &top, &left, &bottom, &right);
    int w = g_rect[2] - left - right, h = g_rect[3] - top - bottom;
    SDL_SetWindowPosition(g_window, g_rect[0] + left, g_rect[1] + top);
    if (w > 0 && h > 0) SDL_SetWindowSize(g_window, w, h);
    g.unlock();
    UpdateGeometry();
  }
}
}  // namespace

SDL_Window* PLATFORM_SdlWindow() { return g_window; }

bool PLATFORM_InitVideo(char* why, int whySize) {
  const char* x11 = getenv("DISPLAY");
  const char* wayland = getenv("WAYLAND_DISPLAY");
#ifdef __EMSCRIPTEN__
  // A page always has its canvas; the headless form (run by node) has none.
  x11 = EM_ASM_INT({ return typeof document !== 'undefined' && !!Module.canvas; }) ? "the page's canvas" : nullptr;
  if (!x11) {
    snprintf(why, whySize, "no page to draw in (this form of the program runs headless only)");
    return false;
  }
#endif
  if ((!x11 || !*x11) && (!wayland || !*wayland)) {
    snprintf(why, whySize, "no display (DISPLAY is not set)");
    return false;
  }
  // The window class name becomes the X11 WM_CLASS; SDL reads it when video starts.
  setenv("SDL_VIDEO_X11_WMCLASS", "TessarinSysWin30", 1);
  SDL_SetHint(SDL_HINT_APP_NAME, "TessarinSysWin30");
  // Ctrl-C and SIGTERM are the program's own (platform/signals.h), not a queued quit event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    snprintf(why, whySize, "%s", SDL_GetError());
    return false;
  }
  // When no display answers, SDL falls back to drivers that show nothing (offscreen, dummy):
  // the show would play where nobody sees it and never end by itself. Only a driver asked for
  // by name (SDL_VIDEODRIVER) may be one of those.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = getenv("SDL_VIDEODRIVER");
  if (driver && (!strcmp(driver, "offscreen") || !strcmp(driver, "dummy") || !strcmp(driver, "evdev")) &&
      !(asked && *asked)) {
    const bool onX = x11 && *x11;
    snprintf(why, whySize, "no display answers at %s=%s (SDL found only its '%s' driver)",
             onX ? "DISPLAY" : "WAYLAND_DISPLAY", onX ? x11 : wayland, driver);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return false;
  }
  return true;
}

void PLATFORM_QuitVideo() { SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS); }

bool PLATFORM_HasDisplayMode(int32_t width, int32_t height, bool* isDesktop) {
  SDL_DisplayMode desktop;
  bool found = false;
  if (isDesktop) *isDesktop = false;
  if (SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w == width && desktop.h == height) {
    if (isDesktop) *isDesktop = true;
    return true;
  }
  int n = SDL_GetNumDisplayModes(0);
  for (int i = 0; i < n && !found; i++) {
    SDL_DisplayMode m;
    if (SDL_GetDisplayMode(0, i, &m) == 0 && m.w == width && m.h == height &&
        SDL_BYTESPERPIXEL(m.format) == 4)
      found = true;
  }
  return found;
}

namespace {
// Full screen without a mode of that size keeps the desktop's own mode, and the frame is
// scaled to it as in a window.
bool KeepsDesktopMode(int32_t width, int32_t height) {
  bool desktop = false;
  return !PLATFORM_HasDisplayMode(width, height, &desktop) || desktop;
}
}  // namespace

void PLATFORM_PlannedClientSize(int32_t width, int32_t height, bool fullscreen, int32_t* outWidth,
                                int32_t* outHeight) {
  *outWidth = width;
  *outHeight = height;
  SDL_DisplayMode desktop;
  if (fullscreen && KeepsDesktopMode(width, height) && SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
    *outWidth = desktop.w;
    *outHeight = desktop.h;
  }
}

bool PLATFORM_AskRasterThreads(int32_t threads) {
  if (g_glDriverLoaded || threads < 0 || getenv("LP_NUM_THREADS")) return false;
  char count[16];
  snprintf(count, sizeof count, "%d", threads);
  return setenv("LP_NUM_THREADS", count, 0) == 0;
}

bool PLATFORM_CreateWindow(const char* title, const char* windowClass, int32_t width,
                           int32_t height, bool fullscreen, char* why, int whySize) {
  (void)windowClass;  // set when video started (PLATFORM_InitVideo)
  // A window presented through its own surface is made without OpenGL, so no driver loads.
  const bool gl = !PLATFORM_PresentsOnSurface();
  Uint32 flags = (gl ? SDL_WINDOW_OPENGL : 0) | SDL_WINDOW_SHOWN;
  bool desktop = false;
  if (fullscreen) {
    desktop = KeepsDesktopMode(width, height);
    flags |= desktop ? SDL_WINDOW_FULLSCREEN_DESKTOP : SDL_WINDOW_FULLSCREEN;
  } else {
    flags |= SDL_WINDOW_RESIZABLE;
  }
#ifdef __EMSCRIPTEN__
  // A resizable window's canvas takes the size the page's style gives it. Filled by the
  // program, the canvas stays the window's size (the page's 320 x 240) and the browser scales
  // it, rather than the program scaling every frame into all the pixels of the page.
  if (!gl) flags &= ~(Uint32)SDL_WINDOW_RESIZABLE;
#endif
  // An OpenGL window loads the driver (SDL probes it while making the window).
  if (gl) g_glDriverLoaded = true;
  g_window = SDL_CreateWindow(title, fullscreen ? 0 : SDL_WINDOWPOS_UNDEFINED,
                              fullscreen ? 0 : SDL_WINDOWPOS_UNDEFINED, width, height, flags);
  if (!g_window) {
    snprintf(why, whySize, "%s", SDL_GetError());
    return false;
  }
  if (fullscreen && !desktop) {
    SDL_DisplayMode want = {SDL_PIXELFORMAT_RGB888, width, height, 0, nullptr}, got;
    if (!SDL_GetClosestDisplayMode(0, &want, &got) || SDL_SetWindowDisplayMode(g_window, &got) != 0 ||
        SDL_SetWindowFullscreen(g_window, SDL_WINDOW_FULLSCREEN) != 0) {
      snprintf(why, whySize, "could not switch the display to %dx%d: %s", width, height, SDL_GetError());
      SDL_DestroyWindow(g_window);
      g_window = nullptr;
      return false;
    }
  }
  if (fullscreen) SDL_ShowCursor(SDL_DISABLE);
  g_appliedTitle = title;
  g_clientW = width;
  g_clientH = height;
  SDL_RaiseWindow(g_window);
  UpdateGeometry();
  return true;
}

void PLATFORM_DestroyWindow() {
  if (!g_window) return;
  // Leaving full screen restores the desktop's mode before the window goes.
  if (SDL_GetWindowFlags(g_window) & SDL_WINDOW_FULLSCREEN) SDL_SetWindowFullscreen(g_window, 0);
  SDL_DestroyWindow(g_window);
  g_window = nullptr;
}

void PLATFORM_SetKeyDownHandler(PLATFORM_KeyDownHandler handler) { g_keyDown = handler; }

void PLATFORM_RunEventLoop(bool (*quit)(), PLATFORM_KeyHandler onKeyUp, PLATFORM_CloseHandler onClose) {
  // Nothing wakes this wait from the demo thread: SDL would send the wake-up to the window over
  // a second X connection, and a window destroyed right after the demo ends could then be gone
  // when the server reads it (BadWindow, which ends the process). Requests and the end of the
  // show are seen within the 50 ms of a wait.
  while (!quit()) {
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, 50)) {
      do {
        switch (e.type) {
          case SDL_QUIT:
            onClose();
            break;
          case SDL_KEYDOWN: {
            // Presses (with auto-repeat) go to the optional press handler only.
            if (!g_keyDown) break;
            int vk = 0;
            switch (e.key.keysym.sym) {
              case SDLK_SPACE: vk = PLATFORM_KEY_SPACE; break;
              case SDLK_LEFT: vk = PLATFORM_KEY_LEFT; break;
              case SDLK_RIGHT: vk = PLATFORM_KEY_RIGHT; break;
              case SDLK_PAGEUP: vk = PLATFORM_KEY_PRIOR; break;
              case SDLK_PAGEDOWN: vk = PLATFORM_KEY_NEXT; break;
              case SDLK_HOME: vk = PLATFORM_KEY_HOME; break;
              case SDLK_l: vk = PLATFORM_KEY_L; break;
              default: break;
            }
            if (vk) g_keyDown(vk, (e.key.keysym.mod & KMOD_SHIFT) != 0, e.key.repeat != 0);
            break;
          }
          case SDL_KEYUP: {
            if (e.key.repeat) break;
            int vk = 0;
            switch (e.key.keysym.sym) {
              case SDLK_ESCAPE: vk = PLATFORM_KEY_ESCAPE; break;
              case SDLK_F9: vk = PLATFORM_KEY_F9; break;
              case SDLK_F10: vk = PLATFORM_KEY_F10; break;
              case SDLK_F11: vk = PLATFORM_KEY_F11; break;
              case SDLK_F12: vk = PLATFORM_KEY_F12; break;
              default: break;
            }
            if (vk) onKeyUp(vk);
            break;
          }
          case SDL_WINDOWEVENT:
            switch (e.window.event) {
              case SDL_WINDOWEVENT_MINIMIZED: g_minimized = true; break;
              case SDL_WINDOWEVENT_RESTORED:
              case SDL_WINDOWEVENT_MAXIMIZED:
              case SDL_WINDOWEVENT_SHOWN:
              case SDL_WINDOWEVENT_EXPOSED:
                g_minimized = (SDL_GetWindowFlags(g_window) & SDL_WINDOW_MINIMIZED) != 0;
                // What the window showed may be gone from the screen: the next present sends it whole.
                PLATFORM_SurfaceExposed();
                break;
              case SDL_WINDOWEVENT_SIZE_CHANGED: PLATFORM_SurfaceExposed(); break;
              case SDL_WINDOWEVENT_CLOSE: onClose(); break;
              default: break;
            }
            UpdateGeometry();
            break;
          default:
            break;
        }
      } while (SDL_PollEvent(&e));
    }
    ApplyRequests();
  }
}

bool PLATFORM_IsMinimized() { return g_minimized; }

void PLATFORM_GetClientSize(int32_t* width, int32_t* height) {
  *width = g_clientW;
  *height = g_clientH;
}

void PLATFORM_RequestTitle(const char* title) {
  {
    std::lock_guard<std::mutex> g(g_requestLock);
    if (title == g_title && !g_titlePending && g_appliedTitle == title) return;
    g_title = title;
    g_titlePending = true;
  }
}

void PLATFORM_RequestIcon(const uint32_t* pixels) {
  {
    std::lock_guard<std::mutex> g(g_requestLock);
    memcpy(g_icon, pixels, sizeof g_icon);
    g_iconPending = true;
  }
}

bool PLATFORM_GetWindowRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
  if (!g_window) return false;
  *left = g_left;
  *top = g_top;
  *right = g_right;
  *bottom = g_bottom;
  return true;
}

void PLATFORM_RequestWindowRect(int32_t x, int32_t y, int32_t width, int32_t height) {
  {
    std::lock_guard<std::mutex> g(g_requestLock);
    g_rect[0] = x;
    g_rect[1] = y;
    g_rect[2] = width;
    g_rect[3] = height;
    g_rectPending = true;
  }
}

void PLATFORM_GetTitle(char* out, int size) {
  std::lock_guard<std::mutex> g(g_requestLock);
  snprintf(out, size, "%s", g_titlePending ? g_title.c_str() : g_appliedTitle.c_str());
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PRISMAR_PIN_GL_DRIVER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define PRISMAR_PIN_GL_DRIVER 1
#endif

namespace {
#ifdef PRISMAR_PIN_GL_DRIVER
// The GL stack unloads its driver (Mesa's *_dri.so) before the leak checker runs at exit, and
// the blocks the driver keeps would then be traced to no module, where no suppression can
// name them. In sanitizer builds the loaded driver is pinned (never unmapped), so the leak
// report names it and the suppression file can.
int PinDriver(dl_phdr_info* info, size_t, void*) {
  const char* name = info->dlpi_name;
  if (name && strstr(name, "_dri.so")) dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  return 0;
}
void PinGLDriver() { dl_iterate_phdr(PinDriver, nullptr); }
#else
void PinGLDriver() {}
#endif
}  // namespace

bool PLATFORM_GLCreateContext(char* why, int whySize) {
  if (!g_window) {
    snprintf(why, whySize, "no window");
    return false;
  }
  g_context = SDL_GL_CreateContext(g_window);
  if (!g_context) {
    snprintf(why, whySize, "%s", SDL_GetError());
    return false;
  }
  SDL_GL_MakeCurrent(g_window, g_context);
  // One present per refresh where the driver honours it; the pacer covers the rest.
  g_swapWaits = SDL_GL_SetSwapInterval(1) == 0 && SDL_GL_GetSwapInterval() == 1;
  PinGLDriver();
  return true;
}

bool PLATFORM_GLSwapWaits() { return g_swapWaits; }

double PLATFORM_DisplayRefreshRate() {
  if (!g_window) return 0;
  int index = SDL_GetWindowDisplayIndex(g_window);
  SDL_DisplayMode mode;
  if (index < 0 || SDL_GetCurrentDisplayMode(index, &mode) != 0) return 0;
  return mode.refresh_rate > 0 ? (double)mode.refresh_rate : 0;
}

void PLATFORM_GLSwap() {
  if (g_window && g_context) SDL_GL_SwapWindow(g_window);
}

void PLATFORM_GLDestroyContext() {
  if (!g_context) return;
  SDL_GL_MakeCurrent(g_window, nullptr);
  SDL_GL_DeleteContext(g_context);
  g_context = nullptr;
}

void PLATFORM_ShowCursor(bool show) {
  if (g_window) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}
