// The main window, owned by the main thread. The demo thread asks for window changes
// (title, icon, position) through requests the main thread applies.
#pragma once
#include <cstdint>

struct SDL_Window;
// The SDL window, or nullptr before it exists (or in headless runs).
SDL_Window* PLATFORM_SdlWindow();
