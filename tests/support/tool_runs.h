// Running a program as a user would (through the shell) and reading back the PNG pictures it
// wrote.
#pragma once
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

// What a command printed on its standard output, and how it ended.
struct CommandRun {
  int status;       // the exit code; -1 when it could not be started or did not exit
  std::string out;
};
CommandRun RunCommand(const std::string& command);

// A PNG file read through libpng's simplified reader.
struct PngPicture {
  int width = 0, height = 0;
  bool colourMap = false;      // whether the file holds a palette picture
  std::vector<uint8_t> bytes;  // rows top first in the format asked for
};
// Reads the file converted to format (PNG_FORMAT_RGB, PNG_FORMAT_GRAY...); false when it is
// missing or cannot be decoded.
bool ReadPng(const std::string& path, uint32_t format, PngPicture* picture);
