#include "base/tempfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>
#include <vector>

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

namespace {
// Whether name has the form of our temporaries, ".NAME.PID.SERIAL.part"; the PID when it has.
bool OurTemporary(const char* name, long* pid) {
  const size_t n = strlen(name);
  if (name[0] != '.' || n < 12 || strcmp(name + n - 5, ".part") != 0) return false;
  // Back from ".part": the serial, then the PID, each digits after a dot.
  size_t end = n - 5, at = end;
  for (int field = 0; field < 2; field++) {
    size_t digits = at;
    while (at > 0 && name[at - 1] >= '0' && name[at - 1] <= '9') at--;
    if (at == digits || at < 2 || name[at - 1] != '.') return false;
    if (field == 1) *pid = strtol(name + at, nullptr, 10);
    at--;
  }
  return at > 1;  // ".X" at least before the PID
}
}  // namespace

int TEMPFILE_RemoveStale(const std::string& dir, std::string* removed) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return 0;
  const time_t dayAgo = time(nullptr) - 24 * 3600;
  int count = 0;
  while (struct dirent* e = readdir(d)) {
    long pid = 0;
    if (!OurTemporary(e->d_name, &pid)) continue;
    const std::string path = (dir.empty() ? std::string() : dir + "/") + e->d_name;
    struct stat st;
    // Only a plain file of this user, a day old, whose process is gone.
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() ||
        st.st_mtime > dayAgo)
      continue;
    if (pid == (long)getpid() || (pid > 0 && kill((pid_t)pid, 0) == 0)) continue;
    if (unlink(path.c_str()) != 0) continue;
    if (removed) *removed += (count ? ", " : "") + std::string(e->d_name);
    count++;
  }
  closedir(d);
  return count;
}

namespace {
// The temporaries this process has open, for TEMPFILE_DiscardAll.
std::mutex g_liveLock;
std::set<std::string> g_live;
void Live(const std::string& temp, bool on) {
  if (temp.empty()) return;
  std::lock_guard<std::mutex> g(g_liveLock);
  if (on)
    g_live.insert(temp);
  else
    g_live.erase(temp);
}
}  // namespace

void TEMPFILE_DiscardAll() {
  std::lock_guard<std::mutex> g(g_liveLock);
  for (const std::string& t : g_live) unlink(t.c_str());
  g_live.clear();
}

namespace {
std::vector<std::string> g_madeFolders;  // guarded by g_liveLock
}  // namespace

void TEMPFILE_FolderMade(const std::string& dir) {
  std::lock_guard<std::mutex> g(g_liveLock);
  g_madeFolders.push_back(dir);
}

void TEMPFILE_RemoveMadeFolders() {
  std::lock_guard<std::mutex> g(g_liveLock);
  // rmdir takes only an empty folder: one that holds a frame, or anything else, stays.
  for (const std::string& d : g_madeFolders) rmdir(d.c_str());
  g_madeFolders.clear();
}

namespace {
// A folder's stale temporaries go when this process first writes there, with a note.
void SweepOnce(const std::string& path) {
  static std::mutex lock;
  static std::set<std::string> swept;
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "" : slash == 0 ? "/" : path.substr(0, slash);
  {
    std::lock_guard<std::mutex> g(lock);
    if (!swept.insert(dir).second) return;
  }
  std::string names;
  int n = TEMPFILE_RemoveStale(dir, &names);
  if (n > 0)
    fprintf(stderr, "prismar: removed %d stale temporary file%s (over a day old, left by runs that ended) from %s: %s\n",
            n, n == 1 ? "" : "s", dir.empty() ? "." : dir.c_str(), names.c_str());
}
}  // namespace

bool TEMPFILE_Create(TEMPFILE_File* f, const char* path) {
  f->path = path ? path : "";
  f->temp.clear();
  f->fd = -1;
  f->error = 0;
  if (f->path.empty()) {
    errno = ENOENT;
    return false;
  }
  // A folder at the name would refuse the rename only at the end, after all the work.
  struct stat at;
  const bool there = lstat(f->path.c_str(), &at) == 0;
  if (f->path.back() == '/' || (there && S_ISDIR(at.st_mode))) {
    errno = EISDIR;
    return false;
  }
  // A device, a pipe or a socket is no file to finish and rename over: the rename would put a
  // plain file in its place (as root, /dev/null itself).
  if (there && !S_ISREG(at.st_mode) && !S_ISLNK(at.st_mode)) {
    errno = EPERM;
    return false;
  }
  SweepOnce(f->path);
  for (int i = 0; i < kTries; i++) {
    std::string name = TEMPFILE_Name(f->path, g_serial.fetch_add(1));
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      f->fd = fd;
      f->temp = name;
      Live(name, true);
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
  Live(f->temp, false);
  f->temp.clear();
  return true;
}

void TEMPFILE_Discard(TEMPFILE_File* f) {
  int saved = errno;
  TEMPFILE_CloseFd(f);
  if (!f->temp.empty()) unlink(f->temp.c_str());
  Live(f->temp, false);
  f->temp.clear();
  errno = saved;
}
