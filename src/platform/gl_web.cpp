// The presenter's GL side in the browser: WebGL (OpenGL ES 2) has no fixed pipeline and takes
// no BGRA upload, so the view's words are uploaded as RGBA bytes and the fragment shader swaps
// red and blue back. Compiled into the browser build only, in place of gl.cpp.
#ifdef __EMSCRIPTEN__
#include <GLES2/gl2.h>

#include <vector>

#include "platform/gl.h"

namespace {
GLuint g_texture = 0, g_program = 0, g_buffer = 0;
bool g_bilinear = false;
GLint g_filter = GL_NEAREST;

// Maps clip space to texture space with v turned over: the top edge, pos.y = 1, gives v = 0, which
// is the first row of the uploaded frame, and pos.y = -1 gives v = 1, its last.
const char* kVertex =
    "attribute vec2 pos;\n"
    "varying vec2 uv;\n"
    "void main() {\n"
    "  uv = vec2(pos.x * 0.5 + 0.5, 0.5 - pos.y * 0.5);\n"
    "  gl_Position = vec4(pos, 0.0, 1.0);\n"
    "}\n";
// Alpha is written as 1.0 because the top byte of the view's words is 0 and would otherwise come
// through as a fully transparent pixel.
const char* kFragment =
    "precision mediump float;\n"
    "varying vec2 uv;\n"
    "uniform sampler2D view;\n"
    "void main() { gl_FragColor = vec4(texture2D(view, uv).bgr, 1.0); }\n";

GLuint Compile(GLenum kind, const char* text) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  return s;
}

// Changes whichever texture is bound, so the caller binds g_texture first. g_filter mirrors the
// texture's real state, which lets frames of an unchanged size class skip the GL calls.
void SetFilter(int32_t vw, int32_t vh) {
  const GLint filter = g_bilinear && !(vw == 320 && vh == 240) ? GL_LINEAR : GL_NEAREST;
  if (filter == g_filter) return;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  g_filter = filter;
}
}  // namespace

void PLATFORM_GLSetup(bool bilinear) {
  g_program = glCreateProgram();
  glAttachShader(g_program, Compile(GL_VERTEX_SHADER, kVertex));
  glAttachShader(g_program, Compile(GL_FRAGMENT_SHADER, kFragment));
  // An attribute location takes effect only at the next link, so this comes before it. Location 0
  // is the one the vertex pointer below feeds.
  glBindAttribLocation(g_program, 0, "pos");
  glLinkProgram(g_program);
  glUseProgram(g_program);
  // Sets a uniform of the program in use, hence after glUseProgram; the 0 is the texture unit,
  // matching GL_TEXTURE0 below.
  glUniform1i(glGetUniformLocation(g_program, "view"), 0);
  // Corners in strip order, bottom left, bottom right, top left, top right: the two triangles
  // share a diagonal and cover the viewport.
  const float quad[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
  glGenBuffers(1, &g_buffer);
  glBindBuffer(GL_ARRAY_BUFFER, g_buffer);
  glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glGenTextures(1, &g_texture);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, g_texture);
  g_bilinear = bilinear;
  g_filter = bilinear ? GL_LINEAR : GL_NEAREST;
  // Both filters must be set: the default minifying filter wants mipmaps, and without them the
  // texture would sample as black.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, g_filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, g_filter);
  // More than an edge matter here: 320 and 240 are not powers of two, and WebGL 1 samples such a
  // texture as black unless it is clamped.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 320, 240, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
}

void PLATFORM_GLDrawFrame(const uint32_t* frame, int32_t vx, int32_t vy, int32_t vw, int32_t vh) {
  glViewport(vx, vy, vw, vh);
  glDisable(GL_SCISSOR_TEST);
  glClear(GL_COLOR_BUFFER_BIT);
  glBindTexture(GL_TEXTURE_2D, g_texture);
  SetFilter(vw, vh);
  // The words 0x00RRGGBB lie in memory as B, G, R, 0: read as RGBA the shader swaps them back.
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 320, 240, GL_RGBA, GL_UNSIGNED_BYTE, frame);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

bool PLATFORM_GLReadBack(uint8_t* rgb, int32_t width, int32_t height) {
  // RGBA bytes are the one read format OpenGL ES 2 guarantees for such a buffer, so four bytes a
  // pixel are read and the alpha dropped below.
  std::vector<uint8_t> rgba((size_t)width * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  for (size_t i = 0; i < (size_t)width * height; i++)
    for (int c = 0; c < 3; c++) rgb[i * 3 + c] = rgba[i * 4 + c];
  return glGetError() == GL_NO_ERROR;
}

const char* PLATFORM_GLRenderer() {
  const char* r = (const char*)glGetString(GL_RENDERER);
  return r ? r : "";
}

// The names go back to 0, which GL never hands out, so a second release deletes nothing.
void PLATFORM_GLRelease() {
  if (g_texture) glDeleteTextures(1, &g_texture);
  if (g_buffer) glDeleteBuffers(1, &g_buffer);
  if (g_program) glDeleteProgram(g_program);
  g_texture = g_buffer = g_program = 0;
}
#endif
