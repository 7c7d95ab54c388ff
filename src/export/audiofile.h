// The music alone as a WAV or FLAC file (16-bit stereo, libsndfile), written under a temporary
// name and renamed once complete.
#pragma once
#include <cstddef>
#include <cstdint>

struct EXPORT_AudioFile;

// True for the names the writer takes: ".wav" or ".flac" (any case).
bool EXPORT_AudioFileNameOk(const char* path);
// Opens the file for rate Hz stereo; nullptr after a report.
EXPORT_AudioFile* EXPORT_AudioFileOpen(const char* path, int32_t rate);
// Appends frames of interleaved stereo floats (clipped to full scale). False after a report.
bool EXPORT_AudioFileWrite(EXPORT_AudioFile* f, const float* stereo, size_t frames);
// Closes the file: complete ones are renamed to their name; keep false throws it away.
// Returns false when a complete file could not be finished.
bool EXPORT_AudioFileClose(EXPORT_AudioFile* f, bool keep);
