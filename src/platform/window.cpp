#include "platform/window.h"

#include <SDL.h>

namespace {
SDL_Window* g_window = nullptr;
}

SDL_Window* PLATFORM_SdlWindow() { return g_window; }
