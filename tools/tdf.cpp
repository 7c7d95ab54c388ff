// prismar-tool tdf: builds, lists, verifies and unpacks CONCAT v3.0 archives ("orvale.tdf").
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "base/memory.h"
#include "base/tempfile.h"
#include "files/concat.h"
#include "files/concat_build.h"
#include "files/cox.h"
#include "files/diskread.h"
#include "tool.h"

namespace fs = std::filesystem;

namespace {

// Printed to stdout with exit status 0 for --help and to stderr with status 2 on a usage error. It
// states the limits, refusals and exit statuses that the commands below carry out, so a change in
// one of them belongs here too.
const char kUsage[] =
    "usage: prismar-tool tdf pack ARCHIVE DIR     build ARCHIVE from the files below DIR\n"
    "       prismar-tool tdf list ARCHIVE         name, stored size, decoded size, chunk kinds\n"
    "       prismar-tool tdf verify ARCHIVE       decode every member; exit 1 on any damage\n"
    "       prismar-tool tdf extract ARCHIVE DIR  write every member below DIR\n"
    "\n"
    "Members are named as the program asks for them: DIR/data/ruido1.gif becomes\n"
    "data\\ruido1.gif, in the case the file has. Each member is cut into chunks of at most\n"
    "1,000,000 bytes; a chunk is stored when compressing does not make it smaller.\n"
    "\n"
    "verify checks what the format allows: the header and directory, every member's chunk\n"
    "headers, that every chunk decodes and that the chunks add up to the member's size. The\n"
    "format holds no checksum, so damage inside a member's bytes that still decodes to the\n"
    "right size is not found.\n"
    "list and verify also warn about member names that extract refuses (absolute, a drive,\n"
    "a '..' part, control characters, empty) or skips (the same name but for case as an\n"
    "earlier member), and exit 1 for them. Control characters are shown as \\xNN.\n"
    "Exit status: 0 ok, 1 failure, damage or unsafe names, 2 usage.\n";

// 4,194,304 bytes, compared against the input size when packing and the stored size when verifying
// or extracting. A total of exactly this much still shows nothing.
constexpr uint64_t kProgressThreshold = 4u << 20;  // archives above this show progress

// Returns the usage exit status so that callers can return the call itself. With a null reason the
// usage text stands alone.
int UsageError(const char* why) {
  if (why) fprintf(stderr, "tdf: %s\n", why);
  fputs(kUsage, stderr);
  return 2;
}

// Progress on stderr: a line that rewrites itself on a terminal, a line per tenth otherwise.
class Progress {
 public:
  // Keeps the pointer to the label, not a copy, so the text must outlive the object; the callers
  // pass string literals. Whether anything is shown is settled here, once, from the total.
  Progress(const char* what, uint64_t total)
      : what_(what), total_(total), shown_(total > kProgressThreshold), tty_(isatty(2)) {}
  void Update(uint64_t done) {
    if (!shown_ || total_ == 0) return;
    // The multiplication comes first and in 64 bits, because dividing first would give 0 until the
    // end. 5,000,000 of 12,000,000 gives 41, the fraction being dropped.
    int percent = (int)(done * 100 / total_);
    if (tty_) {
      if (percent != last_) fprintf(stderr, "\r%s: %3d%%", what_, percent);
    } else if (percent / 10 != last_ / 10) {
      fprintf(stderr, "%s: %d%%\n", what_, percent);
    }
    last_ = percent;
  }
  ~Progress() {
    if (shown_ && tty_) fprintf(stderr, "\r%s: done\n", what_);
  }

 private:
  const char* what_;
  uint64_t total_;
  bool shown_, tty_;
  int last_ = -1;
};

// Passes the largest size_t as the size limit, so no practical limit applies here and callers
// check the size themselves. The system's reason is printed just for a failed open.
bool ReadWhole(const std::string& path, std::vector<uint8_t>* out) {
  FILE_DiskRead r = FILE_ReadDisk(path.c_str(), out, (size_t)-1);
  if (r == FILE_DISK_CANT_OPEN) fprintf(stderr, "tdf: cannot read %s: %s\n", path.c_str(), strerror(errno));
  if (r == FILE_DISK_READ_ERROR) fprintf(stderr, "tdf: cannot read %s\n", path.c_str());
  return r == FILE_DISK_OK;
}

// Opens the archive at a path given on the command line (not a show name).
bool OpenArchive(const char* path) {
  std::error_code ec;
  // If the absolute path cannot be worked out, the path is used as typed, and the stat below
  // reports what is wrong with it.
  fs::path full = fs::absolute(path, ec);
  if (ec) full = path;
  struct stat st;
  // CONCAT_Init gives no result here, so stat comes first to tell a missing file, with the
  // system's reason, from a file that is there but is not a usable archive.
  if (stat(full.c_str(), &st) != 0) {
    fprintf(stderr, "tdf: cannot open %s: %s\n", path, strerror(errno));
    return false;
  }
  // The opened archive is state shared through the CONCAT calls, not an object handed back. After
  // a true result the caller must end with CONCAT_Free, and read whatever it needs from the table
  // before that.
  CONCAT_Init(full.c_str(), true);
  if (!CONCAT_IsOpen()) {
    fprintf(stderr, "tdf: %s is not a readable CONCAT v3.0 archive\n", path);
    return false;
  }
  return true;
}

uint64_t StoredTotal() {
  uint64_t total = 0;
  // Each length is taken as unsigned 32 bits before it is widened, so a value with the top bit set
  // adds to the sum instead of reducing it. Verify and Extract count their progress with the same
  // cast, which keeps their steps in line with this total.
  for (uint32_t i = 0; i < CONCAT_Count(); ++i) total += (uint32_t)CONCAT_GetMember(i)->blockLength;
  return total;
}

// Folds the letters A to Z and leaves other bytes alone, whatever the locale. Accented letters
// that differ in case therefore stay different names.
std::string FoldCase(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
  return s;
}

// ------------------------------------------------------------------------------------------

struct PackInput {
  std::string name;  // as the program asks for it: backslashes
  fs::path path;
  // The size seen while listing the folder. It feeds the total and the empty-file warning; the
  // packing loop uses the size of the data it actually reads.
  uint64_t size;
};

// Works in passes: reserve the output, list and check the names, sort, check the total, build the
// whole archive in memory, then write it. The finished name is not touched before the commit at
// the end, so an earlier archive there survives any failure before it.
int Pack(const char* archive, const char* dir) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    fprintf(stderr, "tdf: %s is not a directory\n", dir);
    return 1;
  }
  // The real path only to keep the archive out of its own input: the archive goes to the name
  // given, so a symbolic link there is replaced, never written through.
  const fs::path out = fs::weakly_canonical(fs::absolute(archive), ec);
  // The output is opened first, so an archive that cannot be written fails before the work.
  if (fs::is_directory(out, ec)) {
    fprintf(stderr, "tdf: cannot write %s: it is a directory\n", archive);
    return 1;
  }
  struct PartFile {  // removed again unless renamed into place
    TEMPFILE_File f;
    // Runs on each return from here on, which is why the error paths below can simply return 1.
    ~PartFile() { TEMPFILE_Discard(&f); }
  } part;
  if (!TEMPFILE_Create(&part.f, archive)) {
    fprintf(stderr, "tdf: cannot write %s: %s\n", archive, strerror(errno));
    return 1;
  }
  // The temporary file already exists when the folder is listed and may lie inside it, so its name
  // is kept to leave it out of the input.
  const fs::path temp = part.f.temp;
  std::vector<PackInput> inputs;
  bool ok = true;
  fs::recursive_directory_iterator it(dir, ec), end;
  if (ec) {
    fprintf(stderr, "tdf: cannot list %s: %s\n", dir, ec.message().c_str());
    return 1;
  }
  for (; it != end; it.increment(ec)) {
    if (ec) {
      fprintf(stderr, "tdf: cannot list %s: %s\n", dir, ec.message().c_str());
      return 1;
    }
    std::error_code e2;
    // Folders get no member of their own, so an empty one leaves no trace in the archive. The test
    // follows symbolic links: a link to a regular file is packed with that file's contents.
    if (!it->is_regular_file(e2)) continue;
    fs::path canon = fs::weakly_canonical(it->path(), e2);
    if (canon == out || canon == temp) continue;  // never pack the archive into itself
    // Names are relative to the folder given: with DIR as show, show/data/ruido1.gif becomes
    // data/ruido1.gif, and the loop below joins its two parts with a backslash.
    fs::path rel = it->path().lexically_relative(dir);
    std::string name;
    for (const fs::path& part : rel) {
      std::string s = part.string();
      if (s.find('\\') != std::string::npos) {
        fprintf(stderr, "tdf: %s: a backslash in a file name cannot be told from a separator\n",
                it->path().c_str());
        // Noted rather than returned at once, so that one run reports each bad name before the
        // packing is refused.
        ok = false;
      }
      if (!name.empty()) name += '\\';
      name += s;
    }
    if (name.size() > 127) {
      fprintf(stderr, "tdf: %s: the member name %s is longer than 127 characters\n",
              it->path().c_str(), name.c_str());
      ok = false;
    }
    inputs.push_back({name, it->path(), (uint64_t)it->file_size(e2)});
  }
  if (!ok) return 1;
  // The order in which a folder is listed is up to the file system; sorting makes the member order
  // depend on the names alone. It also decides which of two names differing in case comes first:
  // capitals have lower byte values, so A.GIF goes before a.gif.
  std::sort(inputs.begin(), inputs.end(),
            [](const PackInput& a, const PackInput& b) { return a.name < b.name; });

  uint64_t total = 0;
  std::set<std::string> folded;
  for (const PackInput& in : inputs) {
    total += in.size;
    // The insert fails when the folded name is already in the set, as with DATA\A.GIF and
    // data\a.gif. This is a warning, and both are still packed.
    if (!folded.insert(FoldCase(in.name)).second)
      fprintf(stderr, "tdf: warning: %s differs from an earlier member only in case; the program "
                      "only ever opens the first\n", in.name.c_str());
    if (in.size == 0)
      fprintf(stderr, "tdf: warning: %s is empty; the program cannot open an empty member\n",
              in.name.c_str());
  }
  // Measured on the input before compression, so input above the limit is refused even if it would
  // pack to less. Stopping here comes before any file is read.
  if (total > (uint64_t)INT32_MAX) {
    fprintf(stderr, "tdf: %llu bytes of input: an archive holds less than 2 GB\n",
            (unsigned long long)total);
    return 1;
  }

  std::vector<uint8_t> bytes;
  // Half the input is just a starting guess to save reallocations; the vector grows if the data
  // compresses less well.
  bytes.reserve((size_t)(total / 2 + 1024));
  // The header carries the member count and is written first, so the loop below must append
  // exactly that many members. Any member that fails ends the whole run for this reason instead of
  // being skipped.
  CONCAT_AppendHeader(&bytes, (uint32_t)inputs.size());
  COXCompressor& codec = COX_Program();
  Progress progress("packing", total);
  uint64_t done = 0;
  uint32_t stored = 0, compressed = 0;
  std::vector<uint8_t> data;
  for (const PackInput& in : inputs) {
    if (!ReadWhole(in.path.string(), &data)) return 1;
    // The file is read some time after it was listed and may have grown since. The check also
    // keeps the cast to 32 bits below from cutting the size.
    if (data.size() > (uint64_t)INT32_MAX) {
      fprintf(stderr, "tdf: %s is too large\n", in.path.c_str());
      return 1;
    }
    CONCAT_PackStats stats;
    if (!CONCAT_AppendMember(&bytes, in.name.c_str(), data.data(), (uint32_t)data.size(), codec,
                             &stats))
      return 1;
    stored += stats.storedChunks;
    compressed += stats.compressedChunks;
    done += data.size();
    progress.Update(done);
  }

  // The commit is tried only once the write has succeeded. If either fails, leaving the function
  // discards the temporary file.
  if (!TEMPFILE_Write(&part.f, bytes.data(), bytes.size()) || !TEMPFILE_Commit(&part.f)) {
    fprintf(stderr, "tdf: cannot write %s: %s\n", archive, strerror(errno));
    return 1;
  }
  printf("%s: %zu members, %llu bytes packed into %zu (%u compressed and %u stored chunks)\n",
         archive, inputs.size(), (unsigned long long)total, bytes.size(), compressed, stored);
  return 0;
}

// ------------------------------------------------------------------------------------------

std::string Shown(const char* name) {
  char out[CONCAT_PrintableNameSize];
  return CONCAT_PrintableName(name, out, sizeof out);
}

// Splits a member name into the components of a relative path. Refuses absolute names
// (a leading separator or a drive letter), any ".." component and control characters.
bool SafeComponents(const char* name, std::vector<std::string>* parts, const char** why) {
  parts->clear();
  for (const char* p = name; *p; ++p) {
    // Unsigned, because as a signed char a byte such as 0xE9 would be negative and pass for a
    // control character.
    unsigned char c = (unsigned char)*p;
    if (c < 32 || c == 127) {
      *why = "it has control characters";
      return false;
    }
  }
  if (name[0] == '\\' || name[0] == '/') {
    *why = "it is absolute";
    return false;
  }
  // Setting bit 0x20 turns a capital into its small letter, so C (0x43) becomes c (0x63) and one
  // range test covers both. An empty name gives 0x20 here, fails the test, and its second byte is
  // not read.
  if (((name[0] | 0x20) >= 'a' && (name[0] | 0x20) <= 'z') && name[1] == ':') {
    *why = "it names a drive";
    return false;
  }
  std::string part;
  for (const char* p = name;; ++p) {
    // The closing zero counts as a separator too, so the last component goes through the same
    // tests before the loop ends. Empty and "." components are dropped: data\.\\a.gif gives data
    // and a.gif. A ".." is refused even where the path would stay inside the folder.
    if (*p == '\\' || *p == '/' || *p == 0) {
      if (part == "..") {
        *why = "it has a '..' component";
        return false;
      }
      if (!part.empty() && part != ".") parts->push_back(part);
      part.clear();
      if (!*p) break;
    } else {
      part += *p;
    }
  }
  // Reached by an empty name and by names such as "." that lose all their components. A true
  // result thus promises at least one component, which WriteMember relies on when it takes the
  // last one.
  if (parts->empty()) {
    *why = "it is empty";
    return false;
  }
  return true;
}

// The members whose names extract refuses or skips, in table order: a warning each on
// stderr. Returns how many there are.
int WarnUnsafeNames(const char* archive) {
  int unsafe = 0;
  std::set<std::string> seen;
  for (uint32_t i = 0; i < CONCAT_Count(); ++i) {
    const char* name = CONCAT_GetMember(i)->name;
    std::vector<std::string> parts;
    const char* why = nullptr;
    if (SafeComponents(name, &parts, &why)) {
      std::string key;
      // Built from the cleaned components, so data\a.gif and DATA/./A.GIF both become /data/a.gif.
      // Extract builds its key the same way, and the two must stay alike for these warnings to
      // match what it does.
      for (const std::string& p : parts) key += "/" + FoldCase(p);
      if (!seen.insert(key).second) why = "an earlier member has the same name but for case";
    }
    if (why) {
      fprintf(stderr, "tdf: %s: warning: member %u, %s: extract would not write it: %s\n", archive,
              (unsigned)i, Shown(name).c_str(), why);
      unsafe++;
    }
  }
  return unsafe;
}

// ------------------------------------------------------------------------------------------

// An archive of no members opens, but holds nothing a show could use.
bool HasMembers(const char* archive) {
  if (CONCAT_Count() > 0) return true;
  fprintf(stderr, "tdf: %s holds no members\n", archive);
  CONCAT_Free();
  return false;
}

// Prints the table to stdout and the warnings to stderr, so the listing can be redirected by
// itself. Damage does not stop it: each member gets its line.
int List(const char* archive) {
  if (!OpenArchive(archive) || !HasMembers(archive)) return 1;
  printf("%10s %10s  %-24s %s\n", "stored", "decoded", "chunks", "name");
  int damaged = 0;
  uint64_t storedTotal = 0, decodedTotal = 0;
  for (uint32_t i = 0; i < CONCAT_Count(); ++i) {
    const CONCAT_Member* m = CONCAT_GetMember(i);
    CONCAT_BlockInfo info;
    CONCAT_InspectMember(i, &info);
    char kinds[64];
    // Damage is tested first, so chunk counts are shown just for intact members. The longest text,
    // with two ten-digit counts, takes 41 bytes with its ending zero and fits.
    if (!info.intact)
      snprintf(kinds, sizeof kinds, "damaged");
    else if (info.storedChunks && info.compressedChunks)
      snprintf(kinds, sizeof kinds, "%u compressed, %u stored", info.compressedChunks, info.storedChunks);
    else if (info.compressedChunks)
      snprintf(kinds, sizeof kinds, "%u compressed", info.compressedChunks);
    else
      snprintf(kinds, sizeof kinds, "%u stored", info.storedChunks);
    if (!info.intact) damaged++;
    printf("%10u %10u  %-24s %s\n", (unsigned)m->blockLength, info.decodedSize, kinds,
           Shown(m->name).c_str());
    storedTotal += (uint32_t)m->blockLength;
    decodedTotal += info.decodedSize;
  }
  printf("%u members, %llu bytes stored, %llu bytes decoded\n", CONCAT_Count(),
         (unsigned long long)storedTotal, (unsigned long long)decodedTotal);
  int unsafe = WarnUnsafeNames(archive);
  CONCAT_Free();
  if (damaged) fprintf(stderr, "tdf: %d damaged members in %s\n", damaged, archive);
  if (unsafe) fprintf(stderr, "tdf: %s: %d members have names extract would not write\n", archive, unsafe);
  return damaged || unsafe ? 1 : 0;
}

// Decodes each member in turn and goes on after a damaged one, so that a single run reports all
// the damage. The summary on stdout appears only when neither damage nor an unsafe name was found.
int Verify(const char* archive) {
  if (!OpenArchive(archive) || !HasMembers(archive)) return 1;
  int damaged = 0;
  uint64_t decoded = 0, done = 0;
  Progress progress("verifying", StoredTotal());
  for (uint32_t i = 0; i < CONCAT_Count(); ++i) {
    FileHandle h = CONCAT_OpenIndex(i);  // reports its own damage
    if (h)
      decoded += (uint32_t)CONCAT_FSize(h);
    else
      damaged++;
    // Added for damaged members as well, so the count reaches the total whatever the outcome.
    done += (uint32_t)CONCAT_GetMember(i)->blockLength;
    progress.Update(done);
  }
  // Copied because the archive is freed before the messages below need it.
  uint32_t count = CONCAT_Count();
  int unsafe = WarnUnsafeNames(archive);
  CONCAT_Free();
  if (damaged) fprintf(stderr, "tdf: %s: %d of %u members are damaged\n", archive, damaged, count);
  if (unsafe) fprintf(stderr, "tdf: %s: %d members have names extract would not write\n", archive, unsafe);
  if (damaged || unsafe) return 1;
  printf("%s: %u members decode to their sizes, %llu bytes (the format has no checksum: damage "
         "that still decodes is not seen)\n", archive, count, (unsigned long long)decoded);
  return 0;
}

// ------------------------------------------------------------------------------------------

// Writes data at root/parts..., making the folders; never follows a symbolic link out. The
// member appears whole or not at all (a full disk leaves no empty or cut file at its name).
bool WriteMember(const std::string& root, const std::vector<std::string>& parts,
                 const uint8_t* data, size_t size, std::string* error) {
  std::string at = root;
  // Covers the folders and leaves out the last component, the file's own name. With root out and
  // parts data and ruido1.gif, it checks or makes out/data. Parents come first, since mkdir makes
  // one level at a time.
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    at += "/" + parts[i];
    struct stat st;
    // lstat looks at the link itself where stat would look at its target, so a symbolic link to a
    // folder fails the folder test and is refused. Using stat here would let members be written
    // through it.
    if (lstat(at.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) {
        *error = at + " is not a folder";
        return false;
      }
    } else if (mkdir(at.c_str(), 0755) != 0) {
      *error = at + ": " + strerror(errno);
      return false;
    }
  }
  at += "/" + parts.back();
  TEMPFILE_File f;
  bool ok = TEMPFILE_Create(&f, at.c_str());
  if (ok) {
    TEMPFILE_Write(&f, data, size);
    ok = TEMPFILE_Commit(&f);
  }
  // The error text is built before the discard, whose own system calls could change errno.
  if (!ok) {
    *error = at + ": " + strerror(errno);
    TEMPFILE_Discard(&f);
    return false;
  }
  return true;
}

// A member that fails is counted and the loop goes on, so the sound members of a damaged archive
// are still written. A single failure makes the exit status 1.
int Extract(const char* archive, const char* dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  // This test decides, not the error code of the call above, so a folder that was already there is
  // fine.
  if (!fs::is_directory(dir, ec)) {
    fprintf(stderr, "tdf: cannot make the folder %s\n", dir);
    return 1;
  }
  if (!OpenArchive(archive)) return 1;
  int failed = 0;
  uint32_t written = 0;
  std::set<std::string> seen;
  Progress progress("extracting", StoredTotal());
  uint64_t done = 0;
  for (uint32_t i = 0; i < CONCAT_Count(); ++i) {
    const CONCAT_Member* m = CONCAT_GetMember(i);
    // Counted before the checks, so the bytes of refused and skipped members are included the next
    // time the progress is updated.
    done += (uint32_t)m->blockLength;
    std::vector<std::string> parts;
    const char* why = nullptr;
    if (!SafeComponents(m->name, &parts, &why)) {
      fprintf(stderr, "tdf: refusing member %s: %s\n", Shown(m->name).c_str(), why);
      failed++;
      continue;
    }
    std::string key;
    for (const std::string& p : parts) key += "/" + FoldCase(p);
    // The name is claimed before the member is decoded or written. If the first one turns out
    // damaged, a later one of the same name is still skipped and does not take its place. A skip
    // is not counted as a failure and leaves the exit status alone.
    if (!seen.insert(key).second) {
      // The program opens the first member of a name, whatever the case; later ones are never
      // seen, and on a folder that ignores case they would overwrite the first.
      fprintf(stderr, "tdf: skipping member %s: an earlier member has the same name but for case\n",
              Shown(m->name).c_str());
      continue;
    }
    FileHandle h = CONCAT_OpenIndex(i);
    if (!h) {
      failed++;
      continue;
    }
    std::string error;
    // The handle is itself the address of the decoded bytes, so the member is written straight
    // from it, with CONCAT_FSize giving the length.
    if (!WriteMember(dir, parts, static_cast<const uint8_t*>(h), (size_t)CONCAT_FSize(h), &error)) {
      fprintf(stderr, "tdf: cannot write member %s: %s\n", Shown(m->name).c_str(), error.c_str());
      failed++;
      continue;
    }
    written++;
    progress.Update(done);
  }
  CONCAT_Free();
  printf("%s: %u members written to %s\n", archive, written, dir);
  if (failed) fprintf(stderr, "tdf: %d members were not extracted\n", failed);
  return failed ? 1 : 0;
}

int TdfMain(int argc, char** argv) {
  if (argc >= 2 && (!strcmp(argv[1], "--help") || !strcmp(argv[1], "-h"))) {
    fputs(kUsage, stdout);
    return 0;
  }
  if (argc < 2) return UsageError(nullptr);
  const std::string command = argv[1];
  // Set before any command runs, so that what the archive code reports by itself goes to stderr
  // beside the tool's own messages.
  SYSWIN_SetReportMode(SYSWIN_REPORT_STDERR);
  // The count includes the tool's name and the command, so two arguments make 4 and one makes 3.
  // Extra arguments are refused, not ignored.
  if (command == "pack") return argc == 4 ? Pack(argv[2], argv[3]) : UsageError("pack takes ARCHIVE DIR");
  if (command == "extract")
    return argc == 4 ? Extract(argv[2], argv[3]) : UsageError("extract takes ARCHIVE DIR");
  if (command == "list") return argc == 3 ? List(argv[2]) : UsageError("list takes ARCHIVE");
  if (command == "verify") return argc == 3 ? Verify(argv[2]) : UsageError("verify takes ARCHIVE");
  // The joined string is a temporary that lives until the whole statement ends, so its pointer
  // stays valid during the call.
  return UsageError(("unknown command " + command).c_str());
}

// Nothing else here calls TdfMain: the command is made known by constructing this object, which
// has to stay at namespace scope.
ToolCommand reg("tdf", "build, list, verify and unpack CONCAT archives (orvale.tdf)", TdfMain);

}  // namespace
