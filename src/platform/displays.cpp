/*
 * Lists displays and their modes through SDL, keeping the video subsystem up while a listing is
 * open. Listings nest by a shared count: the first begin may start video, and the last end then
 * stops it. The queries turn SDL's error results into 0, an empty string or false.
 */
#include "platform/displays.h"

#include <SDL.h>

#include <cstdio>

namespace {
int g_listings = 0;          // open listings
bool g_startedVideo = false;  // the first listing started the video subsystem
}  // namespace

bool PLATFORM_BeginDisplayList(char* why, int whySize) {
  if (g_listings == 0) {
    g_startedVideo = false;
    // Video that runs already is left to its owner: g_startedVideo stays false, and the last end
    // does not quit it.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
      if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        snprintf(why, whySize, "%s", SDL_GetError());
        return false;
      }
      g_startedVideo = true;
    }
  }
  g_listings++;
  return true;
}

void PLATFORM_EndDisplayList() {
  if (g_listings == 0) return;
  // With two listings open, the first end takes the count from 2 to 1 and video stays up.
  if (--g_listings == 0 && g_startedVideo) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    g_startedVideo = false;
  }
}

int PLATFORM_DisplayCount() {
  int count = SDL_GetNumVideoDisplays();
  return count > 0 ? count : 0;
}

const char* PLATFORM_DisplayName(int display) {
  const char* name = SDL_GetDisplayName(display);
  return name ? name : "";
}

int PLATFORM_DisplayModeCount(int display) {
  int count = SDL_GetNumDisplayModes(display);
  return count > 0 ? count : 0;
}

bool PLATFORM_GetDisplayMode(int display, int index, PLATFORM_DisplayMode* mode) {
  SDL_DisplayMode m;
  if (!mode || SDL_GetDisplayMode(display, index, &m) != 0) return false;
  mode->width = m.w;
  mode->height = m.h;
  mode->bytesPerPixel = int32_t(SDL_BYTESPERPIXEL(m.format));
  mode->bitsPerPixel = int32_t(SDL_BITSPERPIXEL(m.format));
  return true;
}

bool PLATFORM_SetGLAttributes(int redBits, int greenBits, int blueBits, int depthBits,
                              bool doubleBuffer) {
  // The chain stops at the first refusal, and attributes set before it keep their new values.
  return SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, doubleBuffer ? 1 : 0) == 0 &&
         SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depthBits) == 0 &&
         SDL_GL_SetAttribute(SDL_GL_RED_SIZE, redBits) == 0 &&
         SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, greenBits) == 0 &&
         SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, blueBits) == 0;
}
