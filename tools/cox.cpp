// prismar-tool cox: raw COX codec streams, as they sit in the compressed chunks of an archive.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/tempfile.h"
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
    "expand refuses input that is not one whole stream (it ends inside a token, or goes on\n"
    "after the end marker).\n"
    "Exit status: 0 done, 1 an unreadable input, input that is not a stream, a stream larger\n"
    "than the capacity, or an output that cannot be written; 2 usage.\n";

int UsageError(const char* why) {
  if (why) fprintf(stderr, "cox: %s\n", why);
  fputs(kUsage, stderr);
  return 2;
}

// A stream is a run of tokens (1 + 8 bits: a literal; 0 + 9 + 4 bits: a match) closed by the
// end marker: a 0 bit and zero padding to the end of the byte (the decoder reads the missing
// bits of its position field as 0). The decoder takes any bytes, so a file that is no stream
// would "expand" to noise: the tokens are walked first, and input that ends inside a token or
// without the marker, has bits set after it, or matches window position 0 before it, is
// refused.
bool CompleteStream(const std::vector<uint8_t>& in, std::string* why) {
  const uint64_t total = (uint64_t)in.size() * 8;
  uint64_t at = 0;
  auto bits = [&](int n, uint32_t* value) {
    if (at + (uint64_t)n > total) return false;
    uint32_t v = 0;
    for (int i = 0; i < n; i++, at++) v = v << 1 | ((in[at / 8] >> (7 - at % 8)) & 1u);
    *value = v;
    return true;
  };
  auto restZero = [&]() {
    uint32_t v;
    while (at < total)
      if (!bits(1, &v) || v) {
        *why = "bits are set after its end marker";
        return false;
      }
    return true;
  };
  auto cut = [&](uint64_t token) {
    char text[128];
    snprintf(text, sizeof text, "it ends inside token %llu, without the end marker", (unsigned long long)token);
    *why = text;
    return false;
  };
  if (in.empty()) return true;  // the stream of an empty input
  for (uint64_t token = 0;; token++) {
    uint32_t flag = 0, v = 0;
    if (!bits(1, &flag)) return cut(token);
    if (flag) {
      if (!bits(8, &v)) return cut(token);
      continue;
    }
    if (total - at <= 8) return restZero();  // the end marker
    bits(9, &v);
    if (v == 0 && total - at < 8) return restZero();  // the decoder stops here too
    if (v == 0) {
      // The encoder never matches window position 0 (it is never entered in its tree).
      char text[128];
      snprintf(text, sizeof text, "token %llu is a match at window position 0, which no stream holds",
               (unsigned long long)token);
      *why = text;
      return false;
    }
    if (!bits(4, &v)) return cut(token);
  }
}

bool ReadWhole(const char* path, std::vector<uint8_t>* out) {
  FILE_DiskRead r = FILE_ReadDisk(path, out, (size_t)-1);
  if (r == FILE_DISK_CANT_OPEN) fprintf(stderr, "cox: cannot read %s: %s\n", path, strerror(errno));
  if (r == FILE_DISK_READ_ERROR) fprintf(stderr, "cox: cannot read %s\n", path);
  return r == FILE_DISK_OK;
}

// Whole or not at all, and a link at the name replaced, never written through.
bool WriteWhole(const char* path, const uint8_t* data, size_t size) {
  TEMPFILE_File f;
  bool ok = TEMPFILE_Create(&f, path) && TEMPFILE_Write(&f, data, size) && TEMPFILE_Commit(&f);
  if (!ok) {
    fprintf(stderr, "cox: cannot write %s: %s\n", path, strerror(errno));
    TEMPFILE_Discard(&f);
  }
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
  std::string why;
  if (!CompleteStream(in, &why)) {
    fprintf(stderr, "cox: %s is not a COX stream: %s\n", args[1], why.c_str());
    return 1;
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
