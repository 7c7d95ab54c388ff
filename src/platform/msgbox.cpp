#include "platform/msgbox.h"

#include <SDL.h>

#include "platform/window.h"

void PLATFORM_MessageBox(const char* caption, const char* text) {
  // Owned by the main window when it exists; SDL lets this run from either thread.
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, PLATFORM_SdlWindow());
}
