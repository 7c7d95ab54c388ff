// Files written whole or not at all: the temporary never follows or reuses what stands at a
// name, the finished file takes the umask like any new file, every failure leaves nothing, and
// several threads at once each get a file of their own.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/tempfile.h"

namespace {
namespace fs = std::filesystem;

std::string MakeDir() {
  char templ[] = "/tmp/prismar-tempfile-XXXXXX";
  return mkdtemp(templ) ? templ : "";
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool WriteWhole(const std::string& path, const std::string& text) {
  TEMPFILE_File f;
  bool ok = TEMPFILE_Create(&f, path.c_str()) && TEMPFILE_Write(&f, text.data(), text.size()) &&
            TEMPFILE_Commit(&f);
  if (!ok) TEMPFILE_Discard(&f);
  return ok;
}

// The process umask for the life of the object.
struct Umask {
  explicit Umask(mode_t m) : saved(umask(m)) {}
  ~Umask() { umask(saved); }
  mode_t saved;
};

TEST(TempFile, TheFinishedFileHasTheUsualRightsUnderEveryUmask) {
  const std::string dir = MakeDir();
  ASSERT_FALSE(dir.empty());
  for (mode_t mask : {(mode_t)027, (mode_t)022, (mode_t)077, (mode_t)0, (mode_t)0777}) {
    SCOPED_TRACE(mask);
    Umask set(mask);
    const std::string path = dir + "/out.bin";
    ASSERT_TRUE(WriteWhole(path, "picture"));
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);
    EXPECT_EQ(Listing(dir), std::vector<std::string>{"out.bin"});
    unlink(path.c_str());
  }
  fs::remove_all(dir);
}

// Whatever stands where a temporary could go (the old "NAME.part", the names this process
// will try next) is neither written through nor reused, and is left as it was.
TEST(TempFile, NothingPlantedAtATemporaryNameIsFollowedOrReused) {
  const std::string dir = MakeDir();
  ASSERT_FALSE(dir.empty());
  const std::string victim = dir + "/victim";
  Put(victim, "keep me");
  const std::string path = dir + "/frame.png";
  // The names of the next three tries: two links and a stale file.
  unsigned next = TEMPFILE_NextSerial();
  std::vector<std::string> planted = {path + ".part", TEMPFILE_Name(path, next), TEMPFILE_Name(path, next + 1),
                                      TEMPFILE_Name(path, next + 2)};
  ASSERT_EQ(symlink(victim.c_str(), planted[0].c_str()), 0);
  ASSERT_EQ(symlink(victim.c_str(), planted[1].c_str()), 0);
  ASSERT_EQ(symlink((dir + "/nowhere").c_str(), planted[2].c_str()), 0);  // dangling
  Put(planted[3], "stale");

  ASSERT_TRUE(WriteWhole(path, "new picture"));
  EXPECT_EQ(Read(path), "new picture");
  struct stat st;
  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(Read(victim), "keep me");
  EXPECT_FALSE(fs::exists(dir + "/nowhere"));
  for (int i = 0; i < 3; i++) EXPECT_TRUE(fs::is_symlink(planted[(size_t)i])) << planted[(size_t)i];
  EXPECT_EQ(Read(planted[3]), "stale");
  // The temporary went elsewhere and is gone: only the planted names and the two files stay.
  EXPECT_EQ(Listing(dir).size(), planted.size() + 2);
  fs::remove_all(dir);
}

// A symbolic link at the final name is replaced by the file, not written through.
TEST(TempFile, ALinkAtTheFinalNameIsReplacedNotFollowed) {
  const std::string dir = MakeDir();
  ASSERT_FALSE(dir.empty());
  Put(dir + "/victim", "keep me");
  ASSERT_EQ(symlink((dir + "/victim").c_str(), (dir + "/out").c_str()), 0);
  ASSERT_TRUE(WriteWhole(dir + "/out", "written"));
  EXPECT_FALSE(fs::is_symlink(dir + "/out"));
  EXPECT_EQ(Read(dir + "/out"), "written");
  EXPECT_EQ(Read(dir + "/victim"), "keep me");
  fs::remove_all(dir);
}

// Every way to fail: the call says so with the reason in errno, and no temporary stays; an
// existing file under the final name is left as it was.
TEST(TempFile, AFailureLeavesNothingAndTheOldFileAsItWas) {
  const std::string dir = MakeDir();
  ASSERT_FALSE(dir.empty());
  Put(dir + "/old", "old contents");
  fs::create_directory(dir + "/folder");
  fs::create_directory(dir + "/sealed");
  fs::permissions(dir + "/sealed", fs::perms::owner_read | fs::perms::owner_exec);
  ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);
  const bool root = geteuid() == 0;  // root writes into a folder without write rights

  struct Case {
    const char* what;
    std::string path;
    int error;
    bool created;  // the temporary was made (the failure came later)
  };
  std::vector<Case> cases = {
      {"a missing folder", dir + "/missing/out", ENOENT, false},
      {"a name that is a folder", dir + "/folder/", EISDIR, false},
      {"an empty name", "", ENOENT, false},
      {"a final name that is a folder", dir + "/folder", EISDIR, false},  // refused before any work
      // A rename would put a plain file in the place of a pipe or a device (/dev/null).
      {"a final name that is a pipe", dir + "/pipe", EPERM, false},
  };
  if (!root) cases.push_back({"a folder that cannot be written", dir + "/sealed/out", EACCES, false});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TEMPFILE_File f;
    bool made = TEMPFILE_Create(&f, c.path.c_str());
    ASSERT_EQ(made, c.created) << strerror(errno);
    if (!made) {
      EXPECT_EQ(errno, c.error) << strerror(errno);
      EXPECT_TRUE(f.temp.empty());
      EXPECT_EQ(f.fd, -1);
      continue;
    }
    EXPECT_TRUE(TEMPFILE_Write(&f, "abc", 3));
    errno = 0;
    EXPECT_FALSE(TEMPFILE_Commit(&f));
    EXPECT_EQ(errno, c.error) << strerror(errno);
    EXPECT_TRUE(f.temp.empty());
  }
  {
    SCOPED_TRACE("a write past the file size limit");
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    small.rlim_cur = 1000;
    void (*old)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    TEMPFILE_File f;
    bool made = TEMPFILE_Create(&f, (dir + "/old").c_str());
    std::string big(5000, 'x');
    bool wrote = made && TEMPFILE_Write(&f, big.data(), big.size());
    int writeError = errno;
    bool wroteAfter = made && TEMPFILE_Write(&f, "y", 1);  // once failed, stays failed
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, old);
    ASSERT_TRUE(made);
    EXPECT_FALSE(wrote);
    EXPECT_EQ(writeError, EFBIG);
    EXPECT_FALSE(wroteAfter);
    EXPECT_FALSE(TEMPFILE_Commit(&f));
    EXPECT_EQ(errno, EFBIG);
  }
  {
    SCOPED_TRACE("discarded");
    TEMPFILE_File f;
    ASSERT_TRUE(TEMPFILE_Create(&f, (dir + "/old").c_str()));
    EXPECT_TRUE(fs::exists(f.temp));
    EXPECT_TRUE(TEMPFILE_Write(&f, "new", 3));
    TEMPFILE_Discard(&f);
    TEMPFILE_Discard(&f);  // twice is harmless
    EXPECT_TRUE(f.temp.empty());
  }
  fs::permissions(dir + "/sealed", fs::perms::owner_all);
  EXPECT_EQ(Read(dir + "/old"), "old contents");
  EXPECT_EQ(Listing(dir), (std::vector<std::string>{"folder", "old", "pipe", "sealed"}));
  EXPECT_TRUE(fs::is_empty(dir + "/folder"));
  EXPECT_TRUE(fs::is_fifo(dir + "/pipe"));
  fs::remove_all(dir);
}

// A file written by name by someone else (the video muxer): created, closed, reopened, kept.
TEST(TempFile, AFileWrittenByNameIsKept) {
  const std::string dir = MakeDir();
  ASSERT_FALSE(dir.empty());
  Umask set(027);
  TEMPFILE_File f;
  ASSERT_TRUE(TEMPFILE_Create(&f, (dir + "/video.mp4").c_str()));
  TEMPFILE_CloseFd(&f);
  EXPECT_EQ(f.fd, -1);
  Put(f.temp, "muxed");
  ASSERT_TRUE(TEMPFILE_Commit(&f));
  EXPECT_EQ(Read(dir + "/video.mp4"), "muxed");
  struct stat st;
  ASSERT_EQ(stat((dir + "/video.mp4").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(Listing(dir), std::vector<std::string>{"video.mp4"});
  fs::remove_all(dir);
}

// The longest name a folder takes still gets a temporary (its own name cut to fit).
TEST(TempFile, ALongNameStillGetsATemporary) {
  const std::string dir = MakeDir();
  ASSERT_FALSE(dir.empty());
  const std::string name(255, 'n');
  TEMPFILE_File f;
  ASSERT_TRUE(TEMPFILE_Create(&f, (dir + "/" + name).c_str())) << strerror(errno);
  EXPECT_LE(fs::path(f.temp).filename().string().size(), 255u);
  EXPECT_TRUE(TEMPFILE_Write(&f, "x", 1));
  ASSERT_TRUE(TEMPFILE_Commit(&f));
  EXPECT_EQ(Listing(dir), std::vector<std::string>{name});
  fs::remove_all(dir);
}

// Writers on many threads writing the same names and different ones: every file whole.
TEST(TempFile, ManyThreadsAtOnceEachWriteAWholeFile) {
  const std::string dir = MakeDir();
  ASSERT_FALSE(dir.empty());
  const int kThreads = 8, kFiles = 50;
  std::vector<std::thread> threads;
  std::vector<int> failures(kThreads, 0);
  for (int t = 0; t < kThreads; t++)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kFiles; i++) {
        std::string text(1000 + 37 * t, (char)('a' + t));
        if (!WriteWhole(dir + "/f" + std::to_string(i), text)) failures[(size_t)t]++;
        if (!WriteWhole(dir + "/own" + std::to_string(t) + "_" + std::to_string(i), text)) failures[(size_t)t]++;
      }
    });
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < kThreads; t++) EXPECT_EQ(failures[(size_t)t], 0);
  EXPECT_EQ(Listing(dir).size(), (size_t)(kFiles + kThreads * kFiles));
  for (int i = 0; i < kFiles; i++) {
    // Some thread's text, whole: one length and one letter throughout.
    std::string got = Read(dir + "/f" + std::to_string(i));
    ASSERT_FALSE(got.empty());
    int t = got[0] - 'a';
    EXPECT_EQ(got, std::string(1000 + 37 * t, got[0]));
  }
  fs::remove_all(dir);
}

// A run that was killed leaves its temporary behind; the next write into that folder removes
// those of ours that are over a day old and whose process is gone, and nothing else.
TEST(TempFile, StaleTemporariesOfEndedRunsGoWhenTheFolderIsWrittenAgain) {
  const std::string dir = MakeDir();
  ASSERT_FALSE(dir.empty());
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  waitpid(gone, nullptr, 0);
  const std::string g = std::to_string(gone), alive = std::to_string(getppid());
  struct Case {
    std::string name;
    bool old;
    bool stays;
  } cases[] = {
      {".out.mp4." + g + ".0.part", true, false},
      {".frame_000001.png." + g + ".17.part", true, false},
      {".out.mp4." + g + ".1.part", false, true},      // fresh: it may be a run going on
      {".out.mp4." + alive + ".2.part", true, true},   // its process still runs
      {"out.mp4." + g + ".3.part", true, true},        // not our form: no leading dot
      {".out.mp4." + g + ".part", true, true},         // no serial
      {".out.mp4.x" + g + ".4.part", true, true},
      {".out.mp4." + g + ".5.partial", true, true},
  };
  const time_t twoDaysAgo = time(nullptr) - 2 * 24 * 3600;
  for (const Case& c : cases) {
    Put(dir + "/" + c.name, "left");
    if (c.old) {
      struct timespec t[2] = {{twoDaysAgo, 0}, {twoDaysAgo, 0}};
      ASSERT_EQ(utimensat(AT_FDCWD, (dir + "/" + c.name).c_str(), t, 0), 0);
    }
  }
  // A link and a folder of that form stay too, however old.
  const std::string link = ".link.mp4." + g + ".0.part", folder = ".dir.mp4." + g + ".0.part";
  ASSERT_EQ(symlink("/nowhere", (dir + "/" + link).c_str()), 0);
  ASSERT_EQ(mkdir((dir + "/" + folder).c_str(), 0755), 0);
  struct timespec t[2] = {{twoDaysAgo, 0}, {twoDaysAgo, 0}};
  utimensat(AT_FDCWD, (dir + "/" + link).c_str(), t, AT_SYMLINK_NOFOLLOW);
  utimensat(AT_FDCWD, (dir + "/" + folder).c_str(), t, 0);

  testing::internal::CaptureStderr();
  ASSERT_TRUE(WriteWhole(dir + "/new.png", "new"));
  ASSERT_TRUE(WriteWhole(dir + "/second.png", "second"));  // the folder is swept once
  const std::string said = testing::internal::GetCapturedStderr();
  for (const Case& c : cases) EXPECT_EQ(fs::exists(dir + "/" + c.name), c.stays) << c.name;
  EXPECT_TRUE(fs::is_symlink(dir + "/" + link));
  EXPECT_TRUE(fs::is_directory(dir + "/" + folder));
  EXPECT_EQ(Read(dir + "/new.png"), "new");
  EXPECT_NE(said.find("removed 2 stale temporary files"), std::string::npos) << said;
  EXPECT_NE(said.find(".out.mp4." + g + ".0.part"), std::string::npos) << said;
  EXPECT_NE(said.find(dir), std::string::npos) << said;
  EXPECT_EQ(said.find("removed", said.find("removed") + 1), std::string::npos) << "said twice: " << said;
  fs::remove_all(dir);
}

}  // namespace
