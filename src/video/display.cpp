#include "video/display.h"

#include <SDL.h>

#include "shell/memory.h"

SetupChoicesRecord SetupChoices = {320, 240, 32, 0, 1, 1, 1, 4, 44100, 4};
int32_t VIDEO_ClientWidth = 320;
int32_t VIDEO_ClientHeight = 240;

// The dialog is not built yet: the defaults are kept and only the flags' windowed bit and the
// size are taken, as when the dialog is skipped.
bool VIDEO_SetupDisplay(int32_t width, int32_t height, int32_t bpp, int32_t flags) {
  SetupChoices.Width = width;
  SetupChoices.Height = height;
  SetupChoices.Bpp = (uint8_t)bpp;
  SetupChoices.Windowed = (flags & 1) ? 1 : 0;
  VIDEO_ClientWidth = width;
  VIDEO_ClientHeight = height;
  return true;
}

bool VIDEO_RunSetupLibrary(int32_t*, int32_t*, int32_t*, int32_t*, int32_t*) { return false; }

void VIDEO_SetPixelFormat() {
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  int bits = SetupChoices.Bpp >= 24 ? 8 : 5;
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, bits);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, bits);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, bits);
}
