// The file layer: one interface over archive members and disk files, and the library loader.
#pragma once
#include <cstdint>

typedef void* FileHandle;

bool FILE_Open(FileHandle* handle, const char* path, const char* mode);
bool FILE_Close(FileHandle handle);
bool FILE_Read(void* buffer, uint32_t size, uint32_t number, FileHandle handle);
// FILE_Read for callers that need every byte: the same checks and reports, and false when
// fewer than size x number bytes arrived (the rest of the buffer is zeroed, so nothing
// uninitialised passes on). The short read itself is not reported: the caller names the file.
bool FILE_ReadExact(void* buffer, uint32_t size, uint32_t number, FileHandle handle);
bool FILE_Write(const void* buffer, uint32_t size, uint32_t number, FileHandle handle);
int FILE_GetChar(FileHandle handle);
bool FILE_Seek(FileHandle handle, int32_t offset, int origin);
int32_t FILE_Tell(FileHandle handle);
int32_t FILE_Size(FileHandle handle);

// A test back end for harnesses and tests: while a lookup is set and no archive is open,
// FILE_Open asks it for the bytes of a name and reads them from memory (the bytes must stay
// valid until the handle is closed); a name it does not know fails to open as a missing file
// does. Writes are refused. nullptr returns to the disk.
typedef bool (*FILE_MemoryLookup)(const char* name, const uint8_t** bytes, uint32_t* size);
void FILE_SetMemoryBackEnd(FILE_MemoryLookup lookup);

// The show's directory: disk-mode names ("data\ruido1.gif") resolve below it, and the archive
// "orvale.tdf" is looked for in it. Defaults to the current directory.
void FILE_SetShowDir(const char* dir);
const char* FILE_GetShowDir();

typedef void* DllHandle;
DllHandle DLL_Open(const char* name);
bool DLL_Close(DllHandle handle);
bool DLL_GetFunction(DllHandle handle, void** function, const char* name);
