#include "base/tempfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace {
std::atomic<unsigned> g_serial{0};
// Tries before giving up on a folder full of names taken: each try takes a new serial, so
// only names planted ahead of this process's own count can stand in the way.
const int kTries = 100;
// The longest file name a Linux file system takes (NAME_MAX).
const size_t kNameMax = 255;
}  // namespace

std::string TEMPFILE_Name(const std::string& path, unsigned serial) {
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  char tail[64];
  snprintf(tail, sizeof tail, ".%ld.%u.part", (long)getpid(), serial);
  // A long name is cut so the temporary's still fits in a folder entry.
  const size_t room = kNameMax - 1 - std::string(tail).size();
  if (base.size() > room) base.resize(room);
  return dir + "." + base + tail;
}

unsigned TEMPFILE_NextSerial() { return g_serial.load(); }

bool TEMPFILE_Create(TEMPFILE_File* f, const char* path) {
  f->path = path ? path : "";
  f->temp.clear();
  f->fd = -1;
  f->error = 0;
  if (f->path.empty()) {
    errno = ENOENT;
    return false;
  }
  if (f->path.back() == '/') {
    errno = EISDIR;
    return false;
  }
  for (int i = 0; i < kTries; i++) {
    std::string name = TEMPFILE_Name(f->path, g_serial.fetch_add(1));
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      f->fd = fd;
      f->temp = name;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  errno = EEXIST;
  return false;
}

bool TEMPFILE_Write(TEMPFILE_File* f, const void* data, size_t size) {
  if (!f->error && f->fd < 0) f->error = EBADF;
  if (f->error) {
    errno = f->error;
    return false;
  }
  const char* p = (const char*)data;
  while (size > 0) {
    ssize_t n = write(f->fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      f->error = n < 0 ? errno : EIO;
      errno = f->error;
      return false;
    }
    p += n;
    size -= (size_t)n;
  }
  return true;
}

void TEMPFILE_CloseFd(TEMPFILE_File* f) {
  if (f->fd < 0) return;
  // Linux releases the descriptor even when close reports an error: it is never retried.
  if (close(f->fd) != 0 && !f->error) f->error = errno;
  f->fd = -1;
}

bool TEMPFILE_Commit(TEMPFILE_File* f) {
  if (f->temp.empty()) {
    errno = EBADF;
    return false;
  }
  TEMPFILE_CloseFd(f);
  int error = f->error;
  if (!error && rename(f->temp.c_str(), f->path.c_str()) != 0) error = errno;
  if (error) {
    TEMPFILE_Discard(f);
    f->error = error;
    errno = error;
    return false;
  }
  f->temp.clear();
  return true;
}

void TEMPFILE_Discard(TEMPFILE_File* f) {
  int saved = errno;
  TEMPFILE_CloseFd(f);
  if (!f->temp.empty()) unlink(f->temp.c_str());
  f->temp.clear();
  errno = saved;
}
