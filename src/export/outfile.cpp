#include "export/outfile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/memory.h"

bool EXPORT_OutBegin(EXPORT_OutFile* f, const char* path) {
  f->path = path ? path : "";
  f->temp.clear();
  if (f->path.empty() || f->path.back() == '/') {
    SYSWIN_Error("Can't write %s: not a file name", f->path.c_str());
    return false;
  }
  size_t slash = f->path.rfind('/');
  std::string dir = slash == std::string::npos ? "" : f->path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? f->path : f->path.substr(slash + 1);
  std::string templ = dir + "." + base + ".XXXXXX.part";
  int fd = mkstemps(&templ[0], 5);
  if (fd < 0) {
    SYSWIN_Error("Can't write %s: %s", f->path.c_str(), strerror(errno));
    return false;
  }
  // mkstemps makes the file private; the finished one gets the usual rights (0666 less umask).
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  close(fd);
  f->temp = templ;
  return true;
}

bool EXPORT_OutCommit(EXPORT_OutFile* f) {
  if (f->temp.empty()) return false;
  if (rename(f->temp.c_str(), f->path.c_str()) != 0) {
    SYSWIN_Error("Can't write %s: %s", f->path.c_str(), strerror(errno));
    EXPORT_OutDiscard(f);
    return false;
  }
  f->temp.clear();
  return true;
}

void EXPORT_OutDiscard(EXPORT_OutFile* f) {
  if (!f->temp.empty()) unlink(f->temp.c_str());
  f->temp.clear();
}

std::string EXPORT_Extension(const char* path) {
  if (!path) return "";
  const char* slash = strrchr(path, '/');
  const char* dot = strrchr(slash ? slash : path, '.');
  if (!dot || dot == path || (slash && dot == slash + 1)) return "";
  std::string ext = dot + 1;
  for (char& c : ext) c = (char)tolower((unsigned char)c);
  return ext;
}
