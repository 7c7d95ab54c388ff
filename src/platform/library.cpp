/*
 * Wraps the dynamic loader and works out real paths for the running program. The handle from the
 * open call is what symbol lookup, path query and close take, and each of them accepts a null one.
 * The inside test builds on the executable's directory and compares it with a resolved path. Text
 * goes into buffers the caller owns.
 */
#include "platform/library.h"

#include <dlfcn.h>
#include <link.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

void* PLATFORM_OpenLibrary(const char* path, char* why, int whySize) {
  if (why && whySize > 0) why[0] = 0;
  if (!path) return nullptr;
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!library && why && whySize > 0) {
    // dlerror clears the message as it returns it, so it is read once and kept.
    const char* reason = dlerror();
    snprintf(why, size_t(whySize), "%s", reason ? reason : "");
  }
  return library;
}

void* PLATFORM_LibrarySymbol(void* library, const char* name) {
  if (!library || !name) return nullptr;
  return dlsym(library, name);
}

void PLATFORM_CloseLibrary(void* library) {
  if (library) dlclose(library);
}

void PLATFORM_LibraryPath(void* library, char* out, size_t size) {
  if (!out || size == 0) return;
#ifdef __EMSCRIPTEN__
  (void)library;
  snprintf(out, size, "the library");  // a browser loads no libraries
  return;
#endif
  struct link_map* map = nullptr;
  if (library && dlinfo(library, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && *map->l_name)
    snprintf(out, size, "%s", map->l_name);
  else
    snprintf(out, size, "the library");
}

bool PLATFORM_ExecutableDir(char* out, size_t size) {
  if (!out || size == 0) return false;
  out[0] = 0;
  char buffer[4096];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
  // A path that fills the buffer may have been cut short: its directory would be a wrong one.
  if (n <= 0 || size_t(n) >= sizeof buffer) return false;
  // readlink writes no terminator; the check above leaves room for this one.
  buffer[n] = 0;
  char* slash = std::strrchr(buffer, '/');
  if (!slash) return false;
  // "/prog" becomes "/", while "/opt/app/prog" becomes "/opt/app".
  if (slash == buffer) slash[1] = 0;  // the root itself
  else *slash = 0;
  size_t length = std::strlen(buffer);
  // The terminator needs a byte too: a directory of 8 characters takes a size of at least 9.
  if (length >= size) return false;
  std::memcpy(out, buffer, length + 1);
  return true;
}

bool PLATFORM_ExecutableInside(const char* dir) {
  char exe[4096], real[PATH_MAX];
  if (!dir || !PLATFORM_ExecutableDir(exe, sizeof exe) || !realpath(dir, real)) return false;
  size_t n = std::strlen(real);
  if (n > 1 && real[n - 1] == '/') real[--n] = 0;
  // The prefix must end at a path boundary: "/opt/app" holds "/opt/app/bin" but not
  // "/opt/application", where an 'l' follows.
  return std::strncmp(exe, real, n) == 0 && (exe[n] == 0 || exe[n] == '/');
}

void PLATFORM_RealPath(const char* path, char* out, size_t size) {
  if (!out || size == 0) return;
  char real[PATH_MAX];
  const char* use = path && realpath(path, real) ? real : (path ? path : "");
  snprintf(out, size, "%s", use);
}
