// prismar-tool cox: raw COX codec streams, as they sit in the compressed chunks of an archive.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "files/diskread.h"
#include "files/cox.h"
#include "tool.h"

namespace {

const char kUsage[] =
    "usage: prismar-tool cox compress IN OUT\n"
    "       prismar-tool cox expand [--size N] IN OUT\n"
    "\n"
    "compress writes one COX stream of the whole of IN. expand decodes one stream; --size N is\n"
    "the capacity, the most bytes the stream may yield (a stream has no length of its own;\n"
    "without --size the largest size any stream of IN's length can reach is allowed).\n"
    "Exit status: 0 ok, 1 failure, 2 usage.\n";

int UsageError(const char* why) {
  if (why) fprintf(stderr, "cox: %s\n", why);
  fputs(kUsage, stderr);
  return 2;
}

bool ReadWhole(const char* path, std::vector<uint8_t>* out) {
  FILE_DiskRead r = FILE_ReadDisk(path, out, (size_t)-1);
  if (r == FILE_DISK_CANT_OPEN) fprintf(stderr, "cox: cannot read %s: %s\n", path, strerror(errno));
  if (r == FILE_DISK_READ_ERROR) fprintf(stderr, "cox: cannot read %s\n", path);
  return r == FILE_DISK_OK;
}

bool WriteWhole(const char* path, const uint8_t* data, size_t size) {
  FILE* f = fopen(path, "wb");
  if (!f) {
    fprintf(stderr, "cox: cannot write %s: %s\n", path, strerror(errno));
    return false;
  }
  bool ok = fwrite(data, 1, size, f) == size;
  ok = (fclose(f) == 0) && ok;
  if (!ok) fprintf(stderr, "cox: cannot write %s\n", path);
  return ok;
}

// Streams are addressed with 32-bit sizes; keep the input where no size can overflow.
constexpr size_t kLargestInput = 1u << 30;

int CoxMain(int argc, char** argv) {
  std::vector<const char*> args;
  long long size = -1;
  for (int i = 1; i < argc; ++i) {
    if (!strcmp(argv[i], "--help") || !strcmp(argv[i], "-h")) {
      fputs(kUsage, stdout);
      return 0;
    }
    if (!strcmp(argv[i], "--size")) {
      if (i + 1 >= argc) return UsageError("--size needs a number");
      char* end = nullptr;
      errno = 0;
      size = strtoll(argv[++i], &end, 10);
      if (errno || !end || *end || size < 0 || size > INT32_MAX)
        return UsageError("--size takes a number of bytes from 0 to 2147483647");
      continue;
    }
    args.push_back(argv[i]);
  }
  if (args.size() != 3) return UsageError(args.empty() ? nullptr : "expected a command, IN and OUT");
  const std::string command = args[0];
  if (command != "compress" && command != "expand")
    return UsageError(("unknown command " + command).c_str());
  if (command == "compress" && size >= 0) return UsageError("--size belongs to expand");

  std::vector<uint8_t> in;
  if (!ReadWhole(args[1], &in)) return 1;
  if (in.size() > kLargestInput) {
    fprintf(stderr, "cox: %s is larger than 1 GB\n", args[1]);
    return 1;
  }
  COXCompressor& codec = COX_Program();
  if (command == "compress") {
    std::vector<uint8_t> out((size_t)COXCompressor::MaxCompressedSize(in.size()));
    int32_t n = codec.Compress(in.data(), (int32_t)in.size(), out.data(), (int32_t)out.size());
    if (n < 0) {
      fprintf(stderr, "cox: compressing %s failed\n", args[1]);
      return 1;
    }
    return WriteWhole(args[2], out.data(), (size_t)n) ? 0 : 1;
  }
  // No stream of IN's length expands past the bound, so a larger --size changes nothing but
  // the memory taken: the capacity is the smaller of the two.
  int64_t bound = COXCompressor::MaxExpandedSize((int64_t)in.size());
  int64_t capacity = size >= 0 && size < bound ? size : bound;
  if (capacity > INT32_MAX) capacity = INT32_MAX;
  std::vector<uint8_t> out((size_t)capacity + 1);
  int32_t n = codec.Expand(in.data(), (int32_t)in.size(), out.data(), (int32_t)capacity);
  if (n < 0) {
    fprintf(stderr, "cox: %s expands to more than %lld bytes\n", args[1], (long long)capacity);
    return 1;
  }
  return WriteWhole(args[2], out.data(), (size_t)n) ? 0 : 1;
}

ToolCommand reg("cox", "compress or expand raw COX codec streams", CoxMain);

}  // namespace
