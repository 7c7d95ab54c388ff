// Output files that appear whole or not at all: written under a temporary name beside the
// requested one, renamed over it once complete, removed on failure.
#pragma once
#include <string>

struct EXPORT_OutFile {
  std::string path;  // the requested name
  std::string temp;  // the name written while the file is incomplete
};

// Makes a fresh, empty temporary file beside path ("DIR/.NAME.XXXXXX.part"). On failure
// reports "Can't write <path>: <reason>" and returns false; nothing is left behind.
bool EXPORT_OutBegin(EXPORT_OutFile* f, const char* path);
// Renames the temporary file to the requested name (false, with a report, if it cannot).
bool EXPORT_OutCommit(EXPORT_OutFile* f);
// Removes the temporary file.
void EXPORT_OutDiscard(EXPORT_OutFile* f);
// The lower-case extension of a file name without the dot ("" when there is none).
std::string EXPORT_Extension(const char* path);
