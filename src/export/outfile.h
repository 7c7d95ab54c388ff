// Output files that appear whole or not at all (base/tempfile): written under a temporary
// name beside the requested one, renamed over it once complete, removed on failure. The
// writers here (libavformat, libsndfile) open the temporary by its name themselves.
#pragma once
#include <string>

#include "base/tempfile.h"

typedef TEMPFILE_File EXPORT_OutFile;  // path: the requested name; temp: the one written

// Makes a fresh, empty temporary file beside path and closes it for the writer to open. On
// failure reports "Can't write <path>: <reason>" and returns false; nothing is left behind.
bool EXPORT_OutBegin(EXPORT_OutFile* f, const char* path);
// Renames the temporary file to the requested name (false, with a report, if it cannot).
bool EXPORT_OutCommit(EXPORT_OutFile* f);
// Removes the temporary file.
void EXPORT_OutDiscard(EXPORT_OutFile* f);
// The lower-case extension of a file name without the dot ("" when there is none).
std::string EXPORT_Extension(const char* path);
