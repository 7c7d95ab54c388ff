// The file layer: one interface over archive members and disk files, and the library loader.
#pragma once
#include <cstdint>

typedef void* FileHandle;

bool FILE_Open(FileHandle* handle, const char* path, const char* mode);
bool FILE_Close(FileHandle handle);
bool FILE_Read(void* buffer, uint32_t size, uint32_t number, FileHandle handle);
bool FILE_Write(const void* buffer, uint32_t size, uint32_t number, FileHandle handle);
int FILE_GetChar(FileHandle handle);
bool FILE_Seek(FileHandle handle, int32_t offset, int origin);
int32_t FILE_Tell(FileHandle handle);
int32_t FILE_Size(FileHandle handle);

// The show's directory: disk-mode names ("data\ruido1.gif") resolve below it, and the archive
// "orvale.tdf" is looked for in it. Defaults to the current directory.
void FILE_SetShowDir(const char* dir);
const char* FILE_GetShowDir();

typedef void* DllHandle;
DllHandle DLL_Open(const char* name);
bool DLL_Close(DllHandle handle);
bool DLL_GetFunction(DllHandle handle, void** function, const char* name);
