#include "platform/gl.h"

#include <GL/gl.h>

#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif

namespace {
GLuint g_texture = (GLuint)-1;
}

void PLATFORM_GLSetup(bool bilinear) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_TEXTURE_2D);
  glGenTextures(1, &g_texture);
  glBindTexture(GL_TEXTURE_2D, g_texture);
  GLint filter = bilinear ? GL_LINEAR : GL_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  // The texture's storage is made once; each frame only replaces its pixels.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 320, 240, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
}

void PLATFORM_GLDrawFrame(const uint32_t* frame, int32_t vx, int32_t vy, int32_t vw, int32_t vh) {
  glViewport(vx, vy, vw, vh);
  // The bars outside the viewport are cleared too: clear the whole surface first.
  glDisable(GL_SCISSOR_TEST);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glBindTexture(GL_TEXTURE_2D, g_texture);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 320, 240, GL_BGRA, GL_UNSIGNED_BYTE, frame);
  glColor3f(1.0f, 1.0f, 1.0f);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 1);
  glVertex2f(-1, -1);
  glTexCoord2f(0, 0);
  glVertex2f(-1, 1);
  glTexCoord2f(1, 0);
  glVertex2f(1, 1);
  glTexCoord2f(1, 1);
  glVertex2f(1, -1);
  glEnd();
}

bool PLATFORM_GLReadBack(uint8_t* rgb, int32_t width, int32_t height) {
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb);
  return glGetError() == GL_NO_ERROR;
}

void PLATFORM_GLRelease() {
  if (g_texture != (GLuint)-1) glDeleteTextures(1, &g_texture);
  g_texture = (GLuint)-1;
}
