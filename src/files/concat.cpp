/*
 * Serves the named members of one packed archive as if they were open files. CONCAT_Init or
 * CONCAT_InitMemory points the shared g_concat at a stream or a buffer, and ReadDirectory fills
 * the member table from it without decoding a block. An open finds a table entry and passes it to
 * LoadMember, which has DecodeBlock unpack the chunks into a buffer whose address becomes the
 * handle. Reads, seeks and size queries then turn the handle back into its entry and work on the
 * decoded bytes alone. The opens and handle calls take g_lock themselves, so the helpers must not
 * lock it again.
 */
#include "files/concat.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "base/memory.h"
#include "base/profile.h"
#include "files/cox.h"
#include "files/diskname.h"

namespace {

const char kSignature[] = "CONCAT v.3.0 by Mireo/Tessarin";  // 30 characters and the zero
constexpr uint8_t kVersion = 3;
// 31 signature bytes with the zero, 1 version byte and 4 bytes of member count.
constexpr uint32_t kHeaderSize = 36;
constexpr uint32_t kSmallestEntry = 5;  // an empty name's zero byte and L

// Where the archive's bytes come from: a C stream or a caller's buffer. Every read is exact
// and checked against the size measured at open, so nothing past the end is ever trusted.
struct Source {
  // Set for an archive on disk and owned here: Close() shuts it. Null when bytes is the source,
  // which is borrowed and never freed.
  FILE* file = nullptr;
  const uint8_t* bytes = nullptr;
  uint64_t size = 0;
  // Never above size, so size - pos cannot wrap below zero. Seek and Read both keep this.
  uint64_t pos = 0;

  bool Seek(uint64_t offset) {
    if (offset > size) return false;
    if (file && fseeko(file, (off_t)offset, SEEK_SET) != 0) return false;
    pos = offset;
    return true;
  }
  bool Read(void* out, uint64_t n) {
    // Compared by subtraction because pos + n could overflow for a huge n. A refused read leaves
    // pos where it was.
    if (n > size - pos) return false;
    if (file) {
      if (fread(out, 1, (size_t)n, file) != n) return false;
    } else if (n) {
      std::memcpy(out, bytes + pos, (size_t)n);
    }
    pos += n;
    return true;
  }
  bool ReadByte(uint8_t* b) { return Read(b, 1); }
  bool ReadU32(uint32_t* v) {
    // Assembled byte by byte, so the little-endian value comes out the same on any host.
    uint8_t b[4];
    if (!Read(b, 4)) return false;
    *v = (uint32_t)b[0] | ((uint32_t)b[1] << 8) | ((uint32_t)b[2] << 16) | ((uint32_t)b[3] << 24);
    return true;
  }
  void Close() {
    if (file) fclose(file);
    *this = Source();
  }
};

struct ConcatState {
  Source source;
  bool open = false;
  uint32_t count = 0;
  CONCAT_Member* table = nullptr;
  std::string label;
};
// The one open archive. count and table change together, and a count of 0 makes the lookups find
// nothing while it is closed.
ConcatState g_concat;
// One reader at a time: the parts' loading may run beside the show, whose own reads (the
// script, the position table) then share the archive's stream, its scratch and its members.
std::mutex g_lock;

// The scratch buffer for one compressed chunk: taken once and reused, since the memory
// blocks of the program are never given back.
uint8_t* Scratch() {
  // Callers share this one buffer, so its content lasts only until the next compressed chunk is
  // read. Decoding must therefore run under g_lock.
  static std::unique_ptr<uint8_t[]> scratch(new uint8_t[CONCAT_MaxChunkLength]);
  return scratch.get();
}

// Folds ASCII letters only, independent of the locale; other bytes must match exactly.
char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

bool SameName(const char* a, const char* b) {
  for (;; ++a, ++b) {
    // The terminators are compared too, so "a" against "ab" fails at 0 against 'b' and neither
    // loop pointer runs past its string.
    if (FoldCase(*a) != FoldCase(*b)) return false;
    if (*a == 0) return true;
  }
}

// Does not free the table, so ReadDirectory gives back a half-filled one itself first. The label
// is left alone, which keeps the label pointer held by ReadDirectory valid for its messages.
void ResetState() {
  g_concat.source.Close();
  g_concat.open = false;
  g_concat.count = 0;
  g_concat.table = nullptr;
}

// Reads the header and the directory. Not a CONCAT v3.0 file: trace only, as for a missing
// archive. A right header with a broken directory: reported, and the archive stays closed.
void ReadDirectory() {
  Source& src = g_concat.source;
  const char* label = g_concat.label.c_str();

  // Exactly the 30 characters and the zero. Without a zero in the first 31 bytes, terminated stays
  // false and strcmp is not reached on an unterminated array.
  char signature[31];
  size_t length = 0;
  bool terminated = false;
  uint8_t b = 0;
  while (length < sizeof signature && src.ReadByte(&b)) {
    signature[length++] = (char)b;
    if (b == 0) {
      terminated = true;
      break;
    }
  }
  uint8_t version = 0;
  if (!terminated || std::strcmp(signature, kSignature) != 0 || !src.ReadByte(&version) ||
      version != kVersion) {
    SYSWIN_Trace("Invalid Tessarin Data File: %s", label);
    char why[96];
    if (src.size == 0)
      snprintf(why, sizeof why, "the file is empty");
    else if (!terminated || std::strcmp(signature, kSignature) != 0)
      snprintf(why, sizeof why, "it does not begin with the signature \"%s\"", kSignature);
    else if (src.pos >= src.size)
      snprintf(why, sizeof why, "it ends before the version byte");
    else
      snprintf(why, sizeof why, "its version is %u, not %u", (unsigned)version, (unsigned)kVersion);
    SYSWIN_Error("CONCAT: %s is not a CONCAT v3.0 archive: %s; the show's files are read from the "
                 "disk", label, why);
    ResetState();
    return;
  }

  const char* problem = nullptr;
  uint32_t count = 0;
  // The size limit lets block offsets and lengths fit the int32_t fields of a member. The count is
  // then held against the bytes behind the header before anything is allocated: a file of 46 bytes
  // has room for (46 - 36) / 5 = 2 entries, so a count of 3 is refused. The last test keeps the
  // table's byte size within GetMem's 32-bit argument.
  if (src.size > (uint64_t)INT32_MAX) {
    problem = "larger than 2 GB";
  } else if (!src.ReadU32(&count)) {
    problem = "the member count is cut short";
  } else if ((uint64_t)count > (src.size - kHeaderSize) / kSmallestEntry ||
             (uint64_t)count * sizeof(CONCAT_Member) > UINT32_MAX) {
    problem = "the member count does not fit the file";
  }
  if (problem) {
    SYSWIN_Error("CONCAT: damaged archive %s: %s", label, problem);
    ResetState();
    return;
  }

  // A count of 0 makes GetMem report its size-0 error; the archive still counts as open, so
  // the report names it: every file of the show will be missing.
  CONCAT_Member* table = static_cast<CONCAT_Member*>(GetMem(count * (uint32_t)sizeof(CONCAT_Member)));
  if (count == 0) SYSWIN_Error("CONCAT: %s holds no members: no file can be read from it", label);
  if (!table && count > 0) {
    ResetState();
    return;
  }
  for (uint32_t i = 0; i < count && !problem; ++i) {
    CONCAT_Member& m = table[i];
    // A null data marks a member as not yet decoded, and LoadMember and FindHandle both depend on
    // it.
    std::memset(&m, 0, sizeof m);
    size_t n = 0;
    bool named = false;
    // Stops at the zero, at 128 bytes or at the end of the file. A full buffer without a zero
    // means the name is too long; a shorter one means the file ran out.
    while (n < sizeof m.name && src.ReadByte(&b)) {
      m.name[n++] = (char)b;
      if (b == 0) {
        named = true;
        break;
      }
    }
    uint32_t blockLength = 0;
    if (!named) {
      problem = n == sizeof m.name ? "a member name is longer than 127 characters"
                                   : "the directory is cut short";
    } else if (!src.ReadU32(&blockLength)) {
      problem = "the directory is cut short";
    } else if (blockLength > src.size - src.pos) {
      problem = "a block is cut short by the end of the file";
    } else {
      // The block is only located and skipped. In a first entry named "a" the name takes bytes 36
      // and 37 and L takes 38 to 41, so the block starts at 42; with L = 9 the next entry starts
      // at 51.
      m.blockOffset = (int32_t)src.pos;
      m.blockLength = (int32_t)blockLength;
      if (!src.Seek(src.pos + blockLength)) problem = "the directory is cut short";
    }
    if (problem) {
      SYSWIN_Error("CONCAT: damaged archive %s: %s (member %u)", label, problem, (unsigned)i);
      FreeMem(table);
      ResetState();
      return;
    }
  }
  // Published only after the last entry has passed, so a damaged directory never leaves a partial
  // table in g_concat.
  g_concat.table = table;
  g_concat.count = count;
  g_concat.open = true;
}

CONCAT_Member* FindHandle(FileHandle handle) {
  // Members not yet decoded have null data, so a null handle would otherwise match the first of
  // them.
  if (!handle) return nullptr;
  for (uint32_t i = 0; i < g_concat.count; ++i)
    if (g_concat.table[i].data == handle) return &g_concat.table[i];
  return nullptr;
}

// what is the start of the message, as in "Reading from an unknown file". Callers get null and
// return their own neutral value.
CONCAT_Member* MemberOf(FileHandle handle, const char* what) {
  CONCAT_Member* m = FindHandle(handle);
  if (!m) SYSWIN_Error("CONCAT: %s an unknown file %p", what, handle);
  return m;
}

// Decodes the block of m into m->data. Returns a reason on damage, null when it is whole.
const char* DecodeBlock(CONCAT_Member* m, uint32_t size) {
  Source& src = g_concat.source;
  // Skips the decoded size, which LoadMember has already read. LoadMember has also checked that
  // the block holds these 4 bytes, so pos starts no further than end.
  uint64_t pos = (uint64_t)m->blockOffset + 4;
  const uint64_t end = (uint64_t)m->blockOffset + (uint64_t)m->blockLength;
  uint32_t total = 0;
  // Ends as soon as the decoded size is reached; bytes left in the block after that are not looked
  // at. Even a chunk that yields nothing moves pos on by its 5 header bytes, so the loop cannot
  // stall.
  while (total < size) {
    uint8_t kind = 0;
    uint32_t length = 0;
    if (end - pos < 5 || !src.Seek(pos) || !src.ReadByte(&kind) || !src.ReadU32(&length))
      return "the block is cut short";
    pos += 5;
    // Keeps pos at or below end, which the unsigned end - pos at the top of the loop needs.
    if (length > end - pos) return "a chunk runs past the end of its block";
    if (kind == 0) {
      if (length > size - total) return "the chunks overshoot the decoded size";
      if (!src.Read(m->data + total, length)) return "the block is cut short";
      total += length;
    } else {
      // The scratch buffer is exactly this long, so the test must come before the read.
      if (length > CONCAT_MaxChunkLength) return "a compressed chunk is longer than 1,000,000 bytes";
      uint8_t* scratch = Scratch();
      if (!src.Read(scratch, length)) return "the block is cut short";
      // No stream of this length can expand past the bound, so the smaller capacity gives the
      // same result and keeps the zero-fill of each call small.
      int64_t room = (int64_t)(size - total);
      int64_t bound = COXCompressor::MaxExpandedSize(length);
      int32_t capacity = (int32_t)(room < bound ? room : bound);
      // The program-wide codec's window is changed by each call, one more reason why decoding
      // needs g_lock.
      int32_t produced = COX_Program().Expand(scratch, (int32_t)length, m->data + total, capacity);
      if (produced < 0) return "the chunks overshoot the decoded size";
      total += (uint32_t)produced;
    }
    // Moves on by the chunk's stated length, however many input bytes the codec needed.
    pos += length;
  }
  return nullptr;
}

// Must be called with g_lock held. Opening a decoded member again rewinds it and returns the same
// handle, so two users of one name share a single read position.
FileHandle LoadMember(CONCAT_Member* m) {
  if (m->data) {
    m->position = 0;
    return m->data;
  }
  char shown[CONCAT_PrintableNameSize];
  if (m->damaged) {
    SYSWIN_Error("CONCAT: damaged member %s", CONCAT_PrintableName(m->name, shown, sizeof shown));
    return nullptr;
  }
  Source& src = g_concat.source;
  uint32_t size = 0;
  const char* problem = nullptr;
  // The size is checked against what a block of this length could expand to before memory is
  // taken, so a damaged size field cannot ask for up to 2 GB.
  if (m->blockLength < 4 || !src.Seek((uint64_t)m->blockOffset) || !src.ReadU32(&size))
    problem = "the block is cut short";
  else if (size > (uint32_t)INT32_MAX ||
           size > COXCompressor::MaxExpandedSize(m->blockLength))
    problem = "the decoded size does not fit its block";
  if (!problem) {
    // A size of 0 cannot be opened: GetMem refuses it and the next open tries again.
    uint8_t* data = static_cast<uint8_t*>(GetMem(size));
    if (!data) return nullptr;
    // Set before decoding because DecodeBlock writes through m->data. On failure it goes back to
    // null, or the next open would take the broken buffer for a finished one.
    m->data = data;
    m->size = (int32_t)size;
    m->position = 0;
    // Asked once and kept, so the start and end of the measurement agree even if profiling is
    // switched meanwhile.
    const bool timed = PROFILE_TakingSteps();
    const int64_t began = timed ? PROFILE_Now() : 0;
    problem = DecodeBlock(m, size);
    if (timed) PROFILE_AddDecoding(PROFILE_Now() - began);
    if (!problem) return m->data;
    FreeMem(m->data);
    m->data = nullptr;
    m->size = 0;
  }
  // Reached only for damage in the archive. A failed GetMem returns earlier and leaves the member
  // free to be tried again.
  m->damaged = 1;
  SYSWIN_Error("CONCAT: damaged member %s: %s", CONCAT_PrintableName(m->name, shown, sizeof shown),
               problem);
  return nullptr;
}

}  // namespace

void CONCAT_Init(const char* path, bool enable) {
  // Comes before the enable test, so a call with enable false also leaves no archive open.
  ResetState();
  if (!enable) return;
  if (!path) {
    SYSWIN_Trace("Could not open file: %s", "(null)");
    return;
  }
  std::string full;
  std::string why;
  if (path[0] == '/') {
    full = path;
  } else if (!FILE_MapDiskName(path, &full, &why)) {
    SYSWIN_Trace("Could not open file: %s", path);
    return;
  }
  // Only a name that does not exist is an absent archive; anything else there is a mistake
  // the viewer should hear about, since the show then runs on whatever the disk holds.
  struct stat st;
  if (stat(full.c_str(), &st) != 0 && errno == ENOENT) {
    SYSWIN_Trace("Could not open file: %s", full.c_str());
    return;
  }
  const char* notArchive = nullptr;  // why the file there cannot be read as an archive
  FILE* f = nullptr;
  off_t size = -1;
  // A stat that failed for a reason other than ENOENT falls through to fopen, whose errno then
  // supplies the message. Folders are sorted out first because fopen can succeed on one in read
  // mode.
  if (stat(full.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    notArchive = S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file";
  } else if (!(f = fopen(full.c_str(), "rb"))) {
    notArchive = strerror(errno);
  } else {
    // The end position gives the size that bounds later reads. The stream must return to the
    // start, since Source begins with pos 0 and reads without seeking.
    if (fseeko(f, 0, SEEK_END) == 0) size = ftello(f);
    if (size < 0 || fseeko(f, 0, SEEK_SET) != 0) {
      fclose(f);
      f = nullptr;
      notArchive = "its size cannot be measured";
    }
  }
  if (!f) {
    SYSWIN_Trace("Could not open file: %s", full.c_str());
    SYSWIN_Error("CONCAT: %s is not a CONCAT v3.0 archive: %s; the show's files are read from the "
                 "disk", full.c_str(), notArchive);
    return;
  }
  // The label has to be in place before ReadDirectory, which names the archive in its messages.
  // From here the stream belongs to g_concat.source.
  g_concat.label = full;
  g_concat.source.file = f;
  g_concat.source.size = (uint64_t)size;
  ReadDirectory();
}

bool CONCAT_InitMemory(const void* bytes, uint32_t size, const char* label) {
  ResetState();
  g_concat.label = label ? label : "(memory)";
  g_concat.source.bytes = static_cast<const uint8_t*>(bytes);
  // Null bytes count as size 0, so ReadDirectory reports an empty file and never touches the
  // pointer.
  g_concat.source.size = bytes ? size : 0;
  ReadDirectory();
  return g_concat.open;
}

void CONCAT_Free() {
  SYSWIN_Trace("Freeing CONCAT!");
  if (!g_concat.open) return;
  // The decoded buffers go before the table that holds their addresses. Handles given out earlier
  // are invalid afterwards.
  for (uint32_t i = 0; i < g_concat.count; ++i) {
    FreeMem(g_concat.table[i].data);
    g_concat.table[i].data = nullptr;
  }
  g_concat.open = false;
  g_concat.count = 0;
  g_concat.source.Close();
  FreeMem(g_concat.table);
  g_concat.table = nullptr;
}

void CONCAT_ListUsed() {
  std::lock_guard<std::mutex> hold(g_lock);
  for (uint32_t i = 0; i < g_concat.count; ++i)
    if (g_concat.table[i].used) SYSWIN_Trace("copy %s c:\\mrofinal", g_concat.table[i].name);
}

bool CONCAT_IsOpen() { return g_concat.open; }

const char* CONCAT_PrintableName(const char* name, char* out, uint32_t outSize) {
  if (!out || outSize == 0) return "";
  uint32_t n = 0;
  for (const char* p = name ? name : ""; *p; ++p) {
    // Unsigned, so bytes from 128 up do not turn negative and pass for control characters; UTF-8
    // text goes through unchanged.
    unsigned char c = (unsigned char)*p;
    bool control = c < 32 || c == 127;
    // Leaves room for the closing zero and never cuts an escape in half. With outSize 6, "ab" and
    // a newline give 2 + 4 >= 6, so the result is "ab"; with 7 the whole \x0a fits.
    if (n + (control ? 4 : 1) >= outSize) break;
    if (control)
      n += (uint32_t)snprintf(out + n, outSize - n, "\\x%02x", c);
    else
      out[n++] = (char)c;
  }
  out[n] = 0;
  return out;
}

FileHandle CONCAT_FOpen(const char* name) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (name) {
    // With duplicate names the first in table order wins, whatever the letter case. If it is
    // damaged, LoadMember reports that and no later duplicate is tried.
    for (uint32_t i = 0; i < g_concat.count; ++i)
      if (SameName(g_concat.table[i].name, name)) return LoadMember(&g_concat.table[i]);
  }
  SYSWIN_Error("CONCAT: Opening file %s", name ? name : "(null)");
  return nullptr;
}

void CONCAT_FClose(FileHandle handle) {
  std::lock_guard<std::mutex> hold(g_lock);
  CONCAT_Member* m = MemberOf(handle, "Closing");
  // Closing only rewinds. The decoded data stays, so the handle keeps working and the next open
  // costs no decoding.
  if (m) m->position = 0;
}

int32_t CONCAT_FRead(void* buffer, uint32_t count, FileHandle handle) {
  std::lock_guard<std::mutex> hold(g_lock);
  CONCAT_Member* m = MemberOf(handle, "Reading from");
  if (!m) return 0;
  m->used = 1;
  // A seek may have left the position anywhere; outside the data nothing is copied.
  if (m->position < 0 || m->position > m->size) return 0;
  uint32_t left = (uint32_t)(m->size - m->position);
  uint32_t n = count < left ? count : left;
  // With a null buffer nothing is copied, yet the position moves and the count is returned as
  // usual.
  if (n > 0 && buffer) std::memcpy(buffer, m->data + m->position, n);
  m->position += (int32_t)n;
  // Reaching the end rewinds. With size 10 and position 8, a read of 5 returns 2 and sets the
  // position to 0, so the next read starts over instead of returning 0.
  if (m->position == m->size) m->position = 0;
  return (int32_t)n;
}

int CONCAT_FGetChar(FileHandle handle) {
  std::lock_guard<std::mutex> hold(g_lock);
  CONCAT_Member* m = MemberOf(handle, "Reading a character from");
  if (!m) return -1;
  m->used = 1;
  // Unlike CONCAT_FRead, the position stays at the end here, so further calls keep returning -1.
  // Data bytes come back as 0 to 255 and cannot be confused with it.
  if (m->position < 0 || m->position >= m->size) return -1;
  return m->data[m->position++];
}

void CONCAT_FSeek(FileHandle handle, int32_t offset, int origin) {
  std::lock_guard<std::mutex> hold(g_lock);
  CONCAT_Member* m = MemberOf(handle, "Seeking in");
  if (!m) return;
  // 64 bits wide, so position plus offset cannot overflow before it is clamped below.
  int64_t to;
  switch (origin) {
    case 0: to = offset; break;
    case 1: to = (int64_t)m->position + offset; break;
    case 2: to = (int64_t)m->size + offset; break;
    // An unknown origin leaves the position unchanged.
    default: return;
  }
  // No range check, as for a C stream; only the 32-bit range is kept.
  if (to > INT32_MAX) to = INT32_MAX;
  if (to < INT32_MIN) to = INT32_MIN;
  m->position = (int32_t)to;
}

int32_t CONCAT_FTell(FileHandle handle) {
  std::lock_guard<std::mutex> hold(g_lock);
  CONCAT_Member* m = MemberOf(handle, "Telling");
  // An unknown handle gives 0, the same value as the start of a file; only the reported error
  // tells them apart.
  return m ? m->position : 0;
}

int32_t CONCAT_FSize(FileHandle handle) {
  std::lock_guard<std::mutex> hold(g_lock);
  CONCAT_Member* m = MemberOf(handle, "Sizing");
  return m ? m->size : 0;
}

uint32_t CONCAT_Count() { return g_concat.count; }

const CONCAT_Member* CONCAT_GetMember(uint32_t index) {
  // Points into the live table, so it is valid only until the archive is freed.
  return index < g_concat.count ? &g_concat.table[index] : nullptr;
}

FileHandle CONCAT_OpenIndex(uint32_t index) {
  std::lock_guard<std::mutex> hold(g_lock);
  // Out of range is null without a report. Going by index also reaches members hidden behind an
  // earlier one of the same name.
  if (index >= g_concat.count) return nullptr;
  return LoadMember(&g_concat.table[index]);
}

bool CONCAT_InspectMember(uint32_t index, CONCAT_BlockInfo* info) {
  std::lock_guard<std::mutex> hold(g_lock);
  // False means only a bad index or no info. Damage still returns true, with intact left false by
  // the early returns and the counts showing how far the walk came.
  if (index >= g_concat.count || !info) return false;
  *info = CONCAT_BlockInfo();
  const CONCAT_Member& m = g_concat.table[index];
  Source& src = g_concat.source;
  uint32_t size = 0;
  if (m.blockLength < 4 || !src.Seek((uint64_t)m.blockOffset) || !src.ReadU32(&size))
    return true;
  info->decodedSize = size;
  uint64_t pos = (uint64_t)m.blockOffset + 4;
  const uint64_t end = (uint64_t)m.blockOffset + (uint64_t)m.blockLength;
  uint64_t stored = 0;
  // Goes on to the end of the block, where DecodeBlock stops once the decoded size is reached.
  while (pos < end) {
    uint8_t kind = 0;
    uint32_t length = 0;
    if (end - pos < 5 || !src.Seek(pos) || !src.ReadByte(&kind) || !src.ReadU32(&length))
      return true;
    pos += 5;
    if (length > end - pos) return true;
    if (kind == 0) {
      info->storedChunks++;
      stored += length;
    } else {
      info->compressedChunks++;
      if (length > CONCAT_MaxChunkLength) return true;
    }
    pos += length;
  }
  // Compressed chunks have no known decoded length here, so only the stored bytes are compared: a
  // size of 10 with 4 stored bytes and one compressed chunk passes, 12 stored bytes do not.
  info->intact = stored <= size;
  return true;
}
