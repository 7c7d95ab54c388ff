/*
 * Runs shell commands while capturing their standard output, and decodes PNG files into plain byte
 * vectors; the two functions are independent of each other.
 */
#include "tool_runs.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstring>

CommandRun RunCommand(const std::string& command) {
  CommandRun r{-1, ""};
  FILE* p = popen(command.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int status = pclose(p);
  // A command ended by a signal has no exit code and reports -1.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

bool ReadPng(const std::string& path, uint32_t format, PngPicture* picture) {
  png_image image;
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // The file's own format must be read before it is replaced by the requested one, which
  // PNG_IMAGE_SIZE and the final read then use.
  picture->colourMap = (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
  picture->width = (int)image.width;
  picture->height = (int)image.height;
  image.format = format;
  picture->bytes.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, picture->bytes.data(), 0, nullptr) != 0;
}
