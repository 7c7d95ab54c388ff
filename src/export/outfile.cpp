/*
 * Wraps the base/tempfile calls with a name check and error reports, for outputs that another
 * library opens by name, and picks the extension out of a path.
 */
#include "export/outfile.h"

#include <cctype>
#include <cerrno>
#include <cstring>

#include "base/memory.h"

bool EXPORT_OutBegin(EXPORT_OutFile* f, const char* path) {
  if (!path || !*path || path[strlen(path) - 1] == '/') {
    SYSWIN_Error("Can't write %s: not a file name", path ? path : "");
    return false;
  }
  if (!TEMPFILE_Create(f, path)) {
    SYSWIN_Error("Can't write %s: %s", path, strerror(errno));
    return false;
  }
  TEMPFILE_CloseFd(f);
  return true;
}

bool EXPORT_OutCommit(EXPORT_OutFile* f) {
  if (TEMPFILE_Commit(f)) return true;
  SYSWIN_Error("Can't write %s: %s", f->path.c_str(), strerror(errno));
  return false;
}

void EXPORT_OutDiscard(EXPORT_OutFile* f) { TEMPFILE_Discard(f); }

std::string EXPORT_Extension(const char* path) {
  if (!path) return "";
  const char* slash = strrchr(path, '/');
  const char* dot = strrchr(slash ? slash : path, '.');
  // A dot that starts the name is no extension: "dir/.x" gives "", as does "a.b/c", while
  // "a/b.TXT" gives "txt".
  if (!dot || dot == path || (slash && dot == slash + 1)) return "";
  std::string ext = dot + 1;
  for (char& c : ext) c = (char)tolower((unsigned char)c);
  return ext;
}
