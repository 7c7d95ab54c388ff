// The library loader behind the display setup: binds the setup library by name. A library is
// only ever taken from the program's own directory or the install's library directory, never
// from the current directory or a search path, so a stray file cannot be loaded in its place.
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "base/memory.h"
#include "files/file.h"
#include "platform/library.h"

#ifndef PRISMAR_INSTALL_LIB_DIR
#define PRISMAR_INSTALL_LIB_DIR ""
#endif

namespace {

std::string ExecutableDir() {
  char dir[4096];
  if (!PLATFORM_ExecutableDir(dir, sizeof dir)) return std::string();
  return dir;
}

// "ostrel" is a plain library name; anything that could name a path is refused.
bool PlainName(const char* name) {
  if (!*name || !std::strcmp(name, ".") || !std::strcmp(name, "..")) return false;
  return !std::strchr(name, '/') && !std::strchr(name, '\\');
}

}  // namespace

DllHandle DLL_Open(const char* name) {
  if (!name) {
    SYSWIN_Error("Init of NULL dll name");
    return nullptr;
  }
  SYSWIN_Trace("Calling DLL %s", name);
  void* library = nullptr;
  if (PlainName(name)) {
    const std::string file = std::string("lib") + name + ".so";
    const std::string dirs[2] = {ExecutableDir(), PRISMAR_INSTALL_LIB_DIR};
    for (const std::string& dir : dirs) {
      if (dir.empty() || dir[0] != '/') continue;
      std::string path = dir + "/" + file;
      struct stat st;
      if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      // Never unloaded: a toolkit inside the library may leave callbacks behind.
      char why[512];
      library = PLATFORM_OpenLibrary(path.c_str(), why, sizeof why);
      if (library) break;
      SYSWIN_Trace("DLL %s: %s", path.c_str(), why[0] ? why : "not loadable");
    }
  }
  if (!library) SYSWIN_Error("Calling DLL %s", name);
  return library;
}

bool DLL_Close(DllHandle handle) {
  if (!handle) {
    SYSWIN_Error("Close of NULL handle of DLL");
    return false;
  }
  PLATFORM_CloseLibrary(handle);
  SYSWIN_Trace("DLL closed!");
  return true;
}

bool DLL_GetFunction(DllHandle handle, void** function, const char* name) {
  if (!name) {
    SYSWIN_Error("Call to empty string function in DLL");
    return false;
  }
  if (!handle) {
    SYSWIN_Error("Call with NULL handle of DLL function %s", name);
    return false;
  }
  if (!function) {
    SYSWIN_Error("Variable function is NULL in dll call of %s", name);
    return false;
  }
  SYSWIN_Trace("Searching DLL function %s", name);
  *function = PLATFORM_LibrarySymbol(handle, name);
  if (!*function) {
    SYSWIN_Error("Searching DLL function %s", name);
    return false;
  }
  return true;
}
