// Shared libraries: opening one by its full path, looking up its symbols, and the directory of
// the running program (where the program's own libraries live).
#pragma once
#include <cstddef>

// Opens the library at `path` with every symbol bound at once, kept out of the global symbol
// scope and never unloaded (a toolkit inside may leave callbacks behind that must stay valid).
// nullptr on failure, with the loader's reason in `why` ("" when it gives none).
void* PLATFORM_OpenLibrary(const char* path, char* why, int whySize);
// The address of `name` in the library, or nullptr.
void* PLATFORM_LibrarySymbol(void* library, const char* name);
void PLATFORM_CloseLibrary(void* library);
// The file a library was opened from into `out` ("the library" when it cannot be told).
void PLATFORM_LibraryPath(void* library, char* out, size_t size);

// The absolute directory of the running executable ("/" for one at the root) into `out`.
// False (and `out` empty) when it cannot be found or does not fit.
bool PLATFORM_ExecutableDir(char* out, size_t size);

// True when the running executable lies inside the directory `dir` (both taken as real paths,
// symlinks resolved): a program of the build tree rather than an installed one.
bool PLATFORM_ExecutableInside(const char* dir);
// The real path of `path` into `out` when it exists and fits, else `path` unchanged.
void PLATFORM_RealPath(const char* path, char* out, size_t size);
