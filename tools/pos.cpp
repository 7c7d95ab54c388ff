// prismar-tool pos: the music position table "GUI.POS" computed offline, and its dump.
//
// File: int32 N, then N uint32 positions (order + (row << 16)), one per millisecond, all
// little-endian; 0 = no sample.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/memory.h"
#include "base/tempfile.h"
#include "files/diskread.h"
#include "music/render.h"
#include "tool.h"

namespace {
// Both record and dump keep to this cap. At one entry per millisecond it gives 86,400,000 entries,
// so seconds * 1000 stays inside int32_t.
const int32_t kMaxSeconds = 24 * 3600;

void Usage(FILE* out) {
  fprintf(out,
          "usage: prismar-tool pos record MODULE OUT [--seconds N] [--rate HZ]\n"
          "       prismar-tool pos dump FILE\n"
          "       prismar-tool pos digest MUSIC OUT\n"
          "record renders MODULE offline in 1 ms steps (no sound device) and writes the\n"
          "  position table the show looks its start position up in: one entry per\n"
          "  millisecond until the end of the module, or the first N seconds.\n"
          "  --rate is the mixing rate whose timing is recorded (default 44100).\n"
          "dump prints N, then one line per run of equal positions: ms<TAB>order<TAB>row. A file\n"
          "  that is no table (N out of range, an entry that is no module position) is refused\n"
          "  before anything is printed; a table cut short is shown up to where it ends.\n"
          "digest writes the digest of the MUSIC file's bytes (the show's orvale.sum): the program\n"
          "  refuses a module whose bytes differ from the one the show was made with.\n"
          "Exit status: 0 done; 1 a module that cannot be played or recorded, a file that is no\n"
          "  table or is cut short, or an output that cannot be written; 2 usage.\n");
}

// The text must be a number to its last character: "12x" stops strtol early and is refused. A
// number too large for long comes back as LONG_MAX, which the range check turns away. On failure
// *value keeps what it had, so the caller's default survives.
bool ParseInt(const char* text, int32_t low, int32_t high, int32_t* value) {
  char* end = nullptr;
  long v = strtol(text, &end, 10);
  if (!*text || *end || v < low || v > high) return false;
  *value = int32_t(v);
  return true;
}

void Put32(uint8_t* p, uint32_t v) {
  // Shifting bytes out one at a time fixes the file's order whatever the host's: 0x00020001 (order
  // 1, row 2) is stored as 01 00 02 00.
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
uint32_t Get32(const uint8_t* p) {
  // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
  // shifted into the sign bit.
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The table may be longer than n, since Record sizes it by capacity; only the first n entries are
// written. It must hold at least n. Two entries make a file of 4 + 2 * 4 = 12 bytes.
bool WriteTable(const char* path, const std::vector<uint32_t>& table, int32_t n) {
  std::vector<uint8_t> bytes(4 + size_t(n) * 4);
  Put32(bytes.data(), uint32_t(n));
  for (int32_t i = 0; i < n; ++i) Put32(&bytes[4 + size_t(i) * 4], table[size_t(i)]);
  // Whole or not at all: the program prefers a loose table to the packed one, so a short
  // one must never stand under the name (nor a link there be followed).
  TEMPFILE_File f;
  bool ok = TEMPFILE_Create(&f, path) && TEMPFILE_Write(&f, bytes.data(), bytes.size()) && TEMPFILE_Commit(&f);
  if (!ok) {
    // Reported before the discard, whose own system calls could change errno.
    fprintf(stderr, "pos: cannot write %s: %s\n", path, strerror(errno));
    TEMPFILE_Discard(&f);
  }
  return ok;
}

// Options and the two names may come in any order; the first bare argument is the module, the
// second the output. argv[1] is the word "record", so the scan starts at 2.
int Record(int argc, char** argv) {
  const char* module = nullptr;
  const char* out = nullptr;
  int32_t seconds = 0, rate = 44100;
  for (int i = 2; i < argc; ++i) {
    if (!strcmp(argv[i], "--seconds") || !strcmp(argv[i], "--rate")) {
      // The third character tells the two options apart, both having matched in full already.
      bool isSeconds = argv[i][2] == 's';
      if (i + 1 >= argc ||
          !(isSeconds ? ParseInt(argv[i + 1], 1, kMaxSeconds, &seconds)
                      : ParseInt(argv[i + 1], 8000, 192000, &rate))) {
        fprintf(stderr, "pos: %s needs %s\n", argv[i],
                isSeconds ? "a whole number of seconds, 1 to 86400" : "a rate of 8000 to 192000 Hz");
        return 2;
      }
      ++i;
    } else if (argv[i][0] == '-' && argv[i][1]) {
      // A lone "-" does not get here: it counts as a file name.
      fprintf(stderr, "pos: unknown option %s\n", argv[i]);
      return 2;
    } else if (!module) {
      module = argv[i];
    } else if (!out) {
      out = argv[i];
    } else {
      fprintf(stderr, "pos: too many arguments\n");
      return 2;
    }
  }
  if (!module || !out) {
    Usage(stderr);
    return 2;
  }
  MUSIC_Render* render = MUSIC_RenderOpen(module);  // reports "Could not load module %s"
  if (!render) return 1;
  if (MUSIC_RenderIsStream(render)) {
    fprintf(stderr, "pos: %s plays as a stream: it has no module positions to record\n", module);
    MUSIC_RenderClose(render);
    return 1;
  }
  // Without --seconds: the whole module, with room beyond libopenmpt's length estimate.
  double estimate = MUSIC_RenderDuration(render);
  // 0 means --seconds was not given, as ParseInt accepts nothing below 1 for it.
  int32_t capacity = seconds;
  // An estimate of 180.4 s gives 181 + 60 = 241 s. The comparison is done in double before the
  // cast, so a huge estimate takes the cap and is never converted to an int32_t it does not fit.
  if (!capacity) capacity = estimate < kMaxSeconds - 60 ? int32_t(ceil(estimate)) + 60 : kMaxSeconds;
  // Entries start as 0, the value for "no sample".
  std::vector<uint32_t> table(size_t(capacity) * 1000);

  auto start = std::chrono::steady_clock::now();
  int32_t n = MUSIC_RenderPositions(render, rate, table.data(), int32_t(table.size()));
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  MUSIC_RenderClose(render);
  if (!WriteTable(out, table, n)) return 1;
  printf("pos: %s: %d entries (%.3f s of music at %d Hz) in %.3f s, %.0f x real time\n", out, n,
         n / 1000.0, rate, wall, wall > 0 ? n / 1000.0 / wall : 0.0);
  return 0;
}

// A module position is order + (row << 16); a module has at most 256 orders and 256 rows.
bool ModulePosition(uint32_t v) { return v == 0 || ((v & 0xFFFF) < 256 && (v >> 16) < 256); }

int Dump(int argc, char** argv) {
  if (argc != 3) {
    Usage(stderr);
    return 2;
  }
  const char* path = argv[2];
  // The whole file is looked at before anything is printed: a file that is no table is
  // refused at once, without lines made of its bytes.
  const size_t largest = 4 + size_t(kMaxSeconds) * 1000 * 4;
  std::vector<uint8_t> bytes;
  // The limit counts the four bytes of N too, so the longest table record can write is still
  // accepted.
  switch (FILE_ReadDisk(path, &bytes, largest)) {
    case FILE_DISK_OK: break;
    case FILE_DISK_TOO_LARGE:
      fprintf(stderr, "pos: %s is not a position table: larger than a table of %d hours\n", path, kMaxSeconds / 3600);
      return 1;
    case FILE_DISK_CANT_OPEN:
      fprintf(stderr, "pos: cannot open %s\n", path);
      return 1;
    default:
      fprintf(stderr, "pos: %s: read error\n", path);
      return 1;
  }
  if (bytes.size() < 4) {
    fprintf(stderr, "pos: %s: too short for a position table\n", path);
    return 1;
  }
  // Needs the four bytes checked above. A stored N with its top bit set turns negative here and is
  // refused next, which lets the later size_t(n) casts rely on n >= 0.
  int32_t n = int32_t(Get32(bytes.data()));
  if (n < 0 || n > kMaxSeconds * 1000) {
    fprintf(stderr, "pos: %s is not a position table: N is %d (0 to %d)\n", path, n, kMaxSeconds * 1000);
    return 1;
  }
  // A short file is shown up to what is there.
  size_t have = std::min(size_t(n), (bytes.size() - 4) / 4);
  // A full pass for checking only; printing waits until every entry has passed. With N = 5 in an
  // 18-byte file, have is (18 - 4) / 4 = 3 and the two odd bytes are left out.
  for (size_t i = 0; i < have; ++i) {
    uint32_t v = Get32(&bytes[4 + i * 4]);
    if (!ModulePosition(v)) {
      fprintf(stderr, "pos: %s is not a position table: entry %zu (0x%08x) is no module position\n", path, i, v);
      return 1;
    }
  }
  printf("N\t%d\n", n);
  // 0 can stand for "nothing printed yet" because zero entries are skipped below.
  uint32_t last = 0;
  for (size_t i = 0; i < have; ++i) {
    uint32_t v = Get32(&bytes[4 + i * 4]);
    // A zero does not end a run: the entries 0, 65537, 0, 65537, 2 print only "1 1 1" and "4 2 0".
    // Order 0, row 0 is itself stored as 0, so it gets no line.
    if (v == 0 || v == last) continue;  // no sample, or the run goes on
    printf("%zu\t%u\t%u\n", i, v & 0xFFFF, v >> 16);
    last = v;
  }
  if (have < size_t(n)) {
    fprintf(stderr, "pos: %s: N is %d but only %zu entries follow; shown those\n", path, n, have);
    return 1;
  }
  // A table says how long it is: bytes behind its N entries mean N was damaged.
  if (bytes.size() > 4 + size_t(n) * 4) {
    fprintf(stderr, "pos: %s: N is %d but %zu more bytes follow; shown the first N entries\n", path, n,
            bytes.size() - 4 - size_t(n) * 4);
    return 1;
  }
  return 0;
}

int Digest(int argc, char** argv) {
  if (argc != 4) {
    Usage(stderr);
    return 2;
  }
  std::vector<uint8_t> bytes;
  // Any result but OK ends here, a file above 512 MB included.
  if (FILE_ReadDisk(argv[2], &bytes, 512u << 20) != FILE_DISK_OK) {
    fprintf(stderr, "pos: cannot read %s\n", argv[2]);
    return 1;
  }
  char text[96];
  // The digest is padded to 16 hex digits; with a 20-digit size the line still fits the buffer.
  snprintf(text, sizeof text, "fnv1a64 %016llx %zu\n", (unsigned long long)MUSIC_Digest(bytes.data(), bytes.size()),
           bytes.size());
  TEMPFILE_File f;
  bool ok = TEMPFILE_Create(&f, argv[3]) && TEMPFILE_Write(&f, text, strlen(text)) && TEMPFILE_Commit(&f);
  if (!ok) {
    fprintf(stderr, "pos: cannot write %s: %s\n", argv[3], strerror(errno));
    TEMPFILE_Discard(&f);
    return 1;
  }
  // The text brings its own newline.
  printf("pos: %s: %s", argv[3], text);
  return 0;
}

// main has dropped the program name, so argv[0] is "pos" and argv[1] the subcommand. The return
// value becomes the exit status.
int PosMain(int argc, char** argv) {
  if (argc >= 2 && (!strcmp(argv[1], "--help") || !strcmp(argv[1], "-h"))) {
    Usage(stdout);
    return 0;
  }
  if (argc >= 2 && !strcmp(argv[1], "record")) return Record(argc, argv);
  if (argc >= 2 && !strcmp(argv[1], "dump")) return Dump(argc, argv);
  if (argc >= 2 && !strcmp(argv[1], "digest")) return Digest(argc, argv);
  Usage(stderr);
  return 2;
}

// Constructing this object before main runs enters the command in the list that main searches.
ToolCommand reg("pos", "the music position table GUI.POS: record offline, dump", PosMain);
}  // namespace
