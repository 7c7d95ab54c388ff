// prismar-tool pos: the music position table "GUI.POS" computed offline, and its dump.
//
// File: int32 N, then N uint32 positions (order + (row << 16)), one per millisecond, all
// little-endian; 0 = no sample.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/memory.h"
#include "music/render.h"
#include "tool.h"

namespace {
const int32_t kMaxSeconds = 24 * 3600;

void Usage(FILE* out) {
  fprintf(out,
          "usage: prismar-tool pos record MODULE OUT [--seconds N] [--rate HZ]\n"
          "       prismar-tool pos dump FILE\n"
          "record renders MODULE offline in 1 ms steps (no sound device) and writes the\n"
          "  position table the show looks its start position up in: one entry per\n"
          "  millisecond until the end of the module, or the first N seconds.\n"
          "  --rate is the mixing rate whose timing is recorded (default 44100).\n"
          "dump prints N, then one line per run of equal positions: ms<TAB>order<TAB>row.\n");
}

bool ParseInt(const char* text, int32_t low, int32_t high, int32_t* value) {
  char* end = nullptr;
  long v = strtol(text, &end, 10);
  if (!*text || *end || v < low || v > high) return false;
  *value = int32_t(v);
  return true;
}

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
uint32_t Get32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool WriteTable(const char* path, const std::vector<uint32_t>& table, int32_t n) {
  std::vector<uint8_t> bytes(4 + size_t(n) * 4);
  Put32(bytes.data(), uint32_t(n));
  for (int32_t i = 0; i < n; ++i) Put32(&bytes[4 + size_t(i) * 4], table[size_t(i)]);
  FILE* f = fopen(path, "wb");
  if (!f) {
    fprintf(stderr, "pos: cannot create %s\n", path);
    return false;
  }
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = fclose(f) == 0 && ok;
  if (!ok) fprintf(stderr, "pos: cannot write %s\n", path);
  return ok;
}

int Record(int argc, char** argv) {
  const char* module = nullptr;
  const char* out = nullptr;
  int32_t seconds = 0, rate = 44100;
  for (int i = 2; i < argc; ++i) {
    if (!strcmp(argv[i], "--seconds") || !strcmp(argv[i], "--rate")) {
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
  int32_t capacity = seconds;
  if (!capacity) capacity = estimate < kMaxSeconds - 60 ? int32_t(ceil(estimate)) + 60 : kMaxSeconds;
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

int Dump(int argc, char** argv) {
  if (argc != 3) {
    Usage(stderr);
    return 2;
  }
  const char* path = argv[2];
  FILE* f = fopen(path, "rb");
  if (!f) {
    fprintf(stderr, "pos: cannot open %s\n", path);
    return 1;
  }
  uint8_t head[4];
  if (fread(head, 1, 4, f) != 4) {
    fprintf(stderr, "pos: %s: too short for a position table\n", path);
    fclose(f);
    return 1;
  }
  int32_t n = int32_t(Get32(head));
  printf("N\t%d\n", n);
  if (n < 0) {
    fprintf(stderr, "pos: %s: N is %d\n", path, n);
    fclose(f);
    return 1;
  }
  // The entries are read in blocks up to N; a short file is read up to what is there.
  uint8_t block[4096 * 4];
  size_t index = 0, want = size_t(n);
  uint32_t last = 0;
  while (index < want) {
    size_t take = std::min(want - index, sizeof block / 4);
    size_t got = fread(block, 4, take, f);
    for (size_t k = 0; k < got; ++k, ++index) {
      uint32_t v = Get32(&block[k * 4]);
      if (v == 0 || v == last) continue;  // no sample, or the run goes on
      printf("%zu\t%u\t%u\n", index, v & 0xFFFF, v >> 16);
      last = v;
    }
    if (got < take) break;
  }
  // A table says how long it is: bytes behind its N entries mean N was damaged.
  bool trailing = index == want && fgetc(f) != EOF;
  bool readError = ferror(f);
  fclose(f);
  if (trailing) {
    fprintf(stderr, "pos: %s: N is %d but more entries follow; shown the first N\n", path, n);
    return 1;
  }
  if (readError) {
    fprintf(stderr, "pos: %s: read error\n", path);
    return 1;
  }
  if (index < want) {
    fprintf(stderr, "pos: %s: N is %d but only %zu entries follow; shown those\n", path, n, index);
    return 1;
  }
  return 0;
}

int PosMain(int argc, char** argv) {
  if (argc >= 2 && (!strcmp(argv[1], "--help") || !strcmp(argv[1], "-h"))) {
    Usage(stdout);
    return 0;
  }
  if (argc >= 2 && !strcmp(argv[1], "record")) return Record(argc, argv);
  if (argc >= 2 && !strcmp(argv[1], "dump")) return Dump(argc, argv);
  Usage(stderr);
  return 2;
}

ToolCommand reg("pos", "the music position table GUI.POS: record offline, dump", PosMain);
}  // namespace
