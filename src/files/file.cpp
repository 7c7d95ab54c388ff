// The file layer: every asset is read through these calls, from the archive while one is open
// and from the disk otherwise. Each call checks its arguments first, in a fixed order, and
// reports only the first failing check.
#include "files/file.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/memory.h"
#include "files/concat.h"
#include "files/diskname.h"

namespace {

std::string g_showDir = ".";
FILE_MemoryLookup g_memory = nullptr;

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

bool SameFolded(const char* a, const std::string& b) {
  size_t i = 0;
  for (; a[i] && i < b.size(); ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return a[i] == 0 && i == b.size();
}

// The entry of dir that spells component, ignoring case; the component itself when the exact
// spelling exists or nothing matches.
std::string MatchEntry(const std::string& dir, const std::string& component) {
  struct stat st;
  if (lstat((dir + "/" + component).c_str(), &st) == 0) return component;
  DIR* d = opendir(dir.c_str());
  if (!d) return component;
  std::string best;
  while (dirent* e = readdir(d)) {
    if (!SameFolded(e->d_name, component)) continue;
    if (best.empty() || best.compare(e->d_name) > 0) best = e->d_name;
  }
  closedir(d);
  return best.empty() ? component : best;
}

inline FILE* Stream(FileHandle handle) { return static_cast<FILE*>(handle); }

int Whence(int origin) {
  switch (origin) {
    case 0: return SEEK_SET;
    case 1: return SEEK_CUR;
    case 2: return SEEK_END;
    default: return -1;
  }
}

}  // namespace

void FILE_SetMemoryBackEnd(FILE_MemoryLookup lookup) { g_memory = lookup; }

void FILE_SetShowDir(const char* dir) { g_showDir = (dir && *dir) ? dir : "."; }

const char* FILE_GetShowDir() { return g_showDir.c_str(); }

bool FILE_MapDiskName(const char* name, std::string* path, std::string* problem) {
  if (!name || !*name) {
    *problem = "empty name";
    return false;
  }
  if (name[0] == '/' || name[0] == '\\' ||
      (((name[0] | 0x20) >= 'a' && (name[0] | 0x20) <= 'z') && name[1] == ':')) {
    *problem = "absolute name";
    return false;
  }
  std::vector<std::string> components;
  std::string part;
  for (const char* p = name;; ++p) {
    if (*p == '\\' || *p == '/' || *p == 0) {
      if (part == "..") {
        *problem = "the name leaves the show directory";
        return false;
      }
      if (!part.empty() && part != ".") components.push_back(part);
      part.clear();
      if (*p == 0) break;
    } else {
      part += *p;
    }
  }
  if (components.empty()) {
    *problem = "empty name";
    return false;
  }
  std::string at = g_showDir;
  for (const std::string& c : components) at += "/" + MatchEntry(at, c);
  *path = at;
  return true;
}

bool FILE_Open(FileHandle* handle, const char* path, const char* mode) {
  if (!path) {
    SYSWIN_Error("Opening with Path [] a file?");
    return false;
  }
  if (!mode) {
    SYSWIN_Error("Opening with Mode [] a file?");
    return false;
  }
  if (!handle) {
    SYSWIN_Error("NULL Handle for file %s", path);
    return false;
  }
  SYSWIN_Trace("Opening file %s with %s mode", path, mode);
  FileHandle opened = nullptr;
  if (CONCAT_IsOpen()) {
    opened = CONCAT_FOpen(path);  // the mode is ignored: the archive only reads
  } else if (g_memory) {
    // A read-only C stream over the bytes, so every other call serves it as a disk file.
    static uint8_t none[1];
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
    bool reading = mode[0] == 'r' && !strchr(mode, '+');
    if (reading && g_memory(path, &bytes, &size))
      opened = fmemopen(bytes && size ? const_cast<uint8_t*>(bytes) : none, size, "rb");
  } else {
    std::string disk, problem;
    struct stat st;
    if (!FILE_MapDiskName(path, &disk, &problem))
      SYSWIN_Error("Refusing file name %s: %s", path, problem.c_str());
    else if (stat(disk.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
      // A folder or a device has no size a loader could trust (and a pipe may block).
      SYSWIN_Error("Refusing file name %s: not a regular file", path);
    else
      opened = fopen(disk.c_str(), mode);
  }
  *handle = opened;
  if (!opened) {
    SYSWIN_Error("Opening File %s", path);
    return false;
  }
  return true;
}

bool FILE_Close(FileHandle handle) {
  if (!handle) {
    SYSWIN_Error("Closing NULL File");
    return false;
  }
  if (CONCAT_IsOpen())
    CONCAT_FClose(handle);
  else
    fclose(Stream(handle));
  return true;
}

namespace {
// The checks of a read in their order, then the read; the bytes that arrived, or -1 when a
// check failed (reported).
int64_t ReadChecked(void* buffer, uint32_t size, uint32_t number, FileHandle handle) {
  if (!handle) {
    SYSWIN_Error("Reading from NULL file, Size: Size: %i Number: %i", (int)size, (int)number);
    return -1;
  }
  if (!buffer) {
    SYSWIN_Error("File Reading to NULL Buffer: Size: %i Number: %i File: %p", (int)size,
                 (int)number, handle);
    return -1;
  }
  uint64_t total = (uint64_t)size * number;
  if (total == 0) {
    SYSWIN_Error("Reading 0 from file: File: %p", handle);
    return -1;
  }
  if (CONCAT_IsOpen())
    return CONCAT_FRead(buffer, total > UINT32_MAX ? UINT32_MAX : (uint32_t)total, handle);
  return (int64_t)fread(buffer, 1, (size_t)total, Stream(handle));
}
}  // namespace

bool FILE_Read(void* buffer, uint32_t size, uint32_t number, FileHandle handle) {
  // The count read is not returned: a short read is still a passed-on request.
  return ReadChecked(buffer, size, number, handle) >= 0;
}

bool FILE_ReadExact(void* buffer, uint32_t size, uint32_t number, FileHandle handle) {
  int64_t got = ReadChecked(buffer, size, number, handle);
  if (got < 0) return false;
  uint64_t total = (uint64_t)size * number;
  if ((uint64_t)got >= total) return true;
  memset(static_cast<uint8_t*>(buffer) + got, 0, (size_t)(total - (uint64_t)got));
  return false;
}

bool FILE_Write(const void* buffer, uint32_t size, uint32_t number, FileHandle handle) {
  if (!handle) {
    SYSWIN_Error("Writing to NULL file, Size: %i Number: %i", (int)size, (int)number);
    return false;
  }
  if (!buffer) {
    SYSWIN_Error("File Writing to NULL Buffer: Size: %i Number: %i File: %p", (int)size,
                 (int)number, handle);
    return false;
  }
  if ((uint64_t)size * number == 0) {
    SYSWIN_Error("Writing 0 from file: File: %p", handle);
    return false;
  }
  if (CONCAT_IsOpen()) {
    // Archive members are read-only; a member handle is no stream to write to.
    SYSWIN_Error("Writing to archive member File: %p", handle);
    return false;
  }
  if (fwrite(buffer, size, number, Stream(handle)) < number) {
    SYSWIN_Error("Writing to File: Size: %i Number: %i File: %p", (int)size, (int)number, handle);
    return false;
  }
  return true;
}

int FILE_GetChar(FileHandle handle) {
  if (!handle) {
    SYSWIN_Error("Reading a character from NULL file");
    return -1;
  }
  if (CONCAT_IsOpen()) return CONCAT_FGetChar(handle);
  int c = fgetc(Stream(handle));
  return c == EOF ? -1 : c;
}

bool FILE_Seek(FileHandle handle, int32_t offset, int origin) {
  if (!handle) {
    SYSWIN_Error("Seeking from NULL file");
    return false;
  }
  if (CONCAT_IsOpen()) {
    CONCAT_FSeek(handle, offset, origin);
  } else {
    int whence = Whence(origin);
    if (whence >= 0) (void)fseek(Stream(handle), offset, whence);
  }
  return true;
}

int32_t FILE_Tell(FileHandle handle) {
  if (!handle) {
    SYSWIN_Error("FILE_Tell NULL File");
    return 0;
  }
  if (CONCAT_IsOpen()) return CONCAT_FTell(handle);
  long at = ftell(Stream(handle));
  return at > INT32_MAX ? INT32_MAX : (int32_t)at;
}

int32_t FILE_Size(FileHandle handle) {
  if (!handle) {
    SYSWIN_Error("FILE_Size NULL File");
    return 0;
  }
  if (CONCAT_IsOpen()) return CONCAT_FSize(handle);
  FILE* f = Stream(handle);
  long at = ftell(f);
  fseek(f, 0, SEEK_END);
  long size = ftell(f);
  fseek(f, at, SEEK_SET);
  if (size < 0) return 0;
  return size > INT32_MAX ? INT32_MAX : (int32_t)size;
}
