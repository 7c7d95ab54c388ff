// The library loader behind the display setup: binds the setup library by name. A library is
// only ever taken from the program's own directory (build tree) or the install's library
// directory beside it, never from the current directory or a search path, so a stray file
// cannot be loaded in its place.
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "base/memory.h"
#include "files/file.h"
#include "platform/library.h"

#ifndef PRISMAR_BUILD_DIR
#define PRISMAR_BUILD_DIR ""
#endif
#ifndef PRISMAR_LIB_FROM_BIN
#define PRISMAR_LIB_FROM_BIN "../lib/prismar"
#endif

namespace {

// Where the program's own libraries are: beside it in the build tree, else the install's
// library folder relative to the real executable path (any prefix, even a moved tree).
std::string LibraryDir() {
  char dir[4096];
  if (!PLATFORM_ExecutableDir(dir, sizeof dir)) return std::string();
  if (*PRISMAR_BUILD_DIR && PLATFORM_ExecutableInside(PRISMAR_BUILD_DIR)) return dir;
  std::string installed = std::string(dir) + "/" PRISMAR_LIB_FROM_BIN;
  char real[4096];
  PLATFORM_RealPath(installed.c_str(), real, sizeof real);
  return real;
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
  if (!PlainName(name)) {
    SYSWIN_Error("Calling DLL %s: not a plain library name", name);
    return nullptr;
  }
  const std::string file = std::string("lib") + name + ".so";
  const std::string dir = LibraryDir();
  if (dir.empty() || dir[0] != '/') {
    SYSWIN_Error("Calling DLL %s: the program's own folder is unknown, so %s is not searched for", name,
                 file.c_str());
    return nullptr;
  }
  std::string path = dir + "/" + file;
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    SYSWIN_Error("Calling DLL %s: no %s in %s", name, file.c_str(), dir.c_str());
    return nullptr;
  }
  // Never unloaded: a toolkit inside the library may leave callbacks behind.
  char why[512];
  void* library = PLATFORM_OpenLibrary(path.c_str(), why, sizeof why);
  if (!library) SYSWIN_Error("Calling DLL %s: %s does not load: %s", name, path.c_str(), why[0] ? why : "no reason given");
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
    char path[4096];
    PLATFORM_LibraryPath(handle, path, sizeof path);
    SYSWIN_Error("Searching DLL function %s in %s", name, path);
    return false;
  }
  return true;
}
