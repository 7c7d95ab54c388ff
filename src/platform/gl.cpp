#include "platform/gl.h"

#include <GL/gl.h>

#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif
#ifndef GL_UNSIGNED_INT_8_8_8_8_REV
#define GL_UNSIGNED_INT_8_8_8_8_REV 0x8367
#endif
#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F
#endif

namespace {
GLuint g_texture = (GLuint)-1;
bool g_bilinear = false;   // the viewer's choice of filter
GLint g_filter = GL_NEAREST;  // the texture's filter now

// Drawn at its own size, the texture's pixel centres fall on texel centres and the linear
// filter gives each texel as it is: the nearest filter then shows the same picture, and a
// software driver draws it quicker.
void SetFilter(int32_t vw, int32_t vh) {
  const GLint filter = g_bilinear && !(vw == 320 && vh == 240) ? GL_LINEAR : GL_NEAREST;
  if (filter == g_filter) return;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  g_filter = filter;
}
}  // namespace

void PLATFORM_GLSetup(bool bilinear) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_TEXTURE_2D);
  glGenTextures(1, &g_texture);
  glBindTexture(GL_TEXTURE_2D, g_texture);
  g_bilinear = bilinear;
  g_filter = bilinear ? GL_LINEAR : GL_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, g_filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, g_filter);
  // The linear filter reaches half a texel past the picture's edges: repeated, the window's
  // bottom row would take in the top row of the view (and the left the right), a faint line
  // wherever they differ. Clamped, the edge texels stand for what lies beyond.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // The quad shows the texel as it is, not modulated by a vertex colour: a software driver
  // then runs a shorter program for every pixel of the window.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  // The texture's storage is made once; each frame only replaces its pixels. The unsized
  // format with the view's own layout (BGRA in 32-bit words) lets the driver keep the texture
  // in that layout, so the upload is a plain copy rather than a swizzle of every pixel.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 320, 240, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
}

void PLATFORM_GLDrawFrame(const uint32_t* frame, int32_t vx, int32_t vy, int32_t vw, int32_t vh) {
  glViewport(vx, vy, vw, vh);
  // The bars outside the viewport are cleared too: clear the whole surface first. The window
  // has no depth buffer; the quad is all there is to draw.
  glDisable(GL_SCISSOR_TEST);
  glClear(GL_COLOR_BUFFER_BIT);
  glBindTexture(GL_TEXTURE_2D, g_texture);
  SetFilter(vw, vh);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 320, 240, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, frame);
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

const char* PLATFORM_GLRenderer() {
  const char* r = (const char*)glGetString(GL_RENDERER);
  return r ? r : "";
}

void PLATFORM_GLRelease() {
  if (g_texture != (GLuint)-1) glDeleteTextures(1, &g_texture);
  g_texture = (GLuint)-1;
}
