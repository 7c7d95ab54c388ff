// Helpers for the data-file tests: archive bytes written field by field (independent of the
// archive builder, so damaged variants are easy), temporary show directories, a trace capture
// and a token reader for codec streams.
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/memory.h"
#include "files/cox.h"

namespace files_test {

typedef std::vector<uint8_t> Bytes;

inline Bytes FromText(const std::string& s) { return Bytes(s.begin(), s.end()); }

inline void PutU32(Bytes* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back((uint8_t)(v >> (8 * i)));
}

struct Chunk {
  uint8_t kind;  // 0 stored, else compressed
  Bytes bytes;
};

struct Entry {
  std::string name;
  uint32_t decodedSize;
  std::vector<Chunk> chunks;
};

inline Chunk Stored(const Bytes& b) { return Chunk{0, b}; }

// A compressed chunk made with a fresh codec (window all zero).
inline Chunk Compressed(const Bytes& b) {
  COXCompressor codec;
  Bytes out(COXCompressor::MaxCompressedSize(b.size()));
  int32_t n = codec.Compress(b.data(), (int32_t)b.size(), out.data(), (int32_t)out.size());
  out.resize(n > 0 ? n : 0);
  return Chunk{1, out};
}

inline Entry Member(const std::string& name, const Bytes& data) {
  return Entry{name, (uint32_t)data.size(), {Stored(data)}};
}

inline Bytes Block(const Entry& e) {
  Bytes block;
  PutU32(&block, e.decodedSize);
  for (const Chunk& c : e.chunks) {
    block.push_back(c.kind);
    PutU32(&block, (uint32_t)c.bytes.size());
    block.insert(block.end(), c.bytes.begin(), c.bytes.end());
  }
  return block;
}

inline Bytes Header(uint32_t count, uint8_t version = 3) {
  static const char kSignature[] = "CONCAT v.3.0 by Mireo/Tessarin";
  Bytes out(kSignature, kSignature + sizeof kSignature);
  out.push_back(version);
  PutU32(&out, count);
  return out;
}

inline Bytes Archive(const std::vector<Entry>& entries, uint8_t version = 3) {
  Bytes out = Header((uint32_t)entries.size(), version);
  for (const Entry& e : entries) {
    out.insert(out.end(), e.name.begin(), e.name.end());
    out.push_back(0);
    Bytes block = Block(e);
    PutU32(&out, (uint32_t)block.size());
    out.insert(out.end(), block.begin(), block.end());
  }
  return out;
}

// Deterministic test data.
inline Bytes Noise(size_t n, uint32_t seed) {
  Bytes b(n);
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b[i] = (uint8_t)(x >> 24);
  }
  return b;
}

inline Bytes Text(size_t n) {
  static const char* kWords[] = {"the ", "show ", "runs ", "a ", "plasma ", "over ", "blobs ",
                                 "and ", "fades ", "to ", "black, ", "while ", "music ",
                                 "plays.\n", "Orvale ", "prism "};
  Bytes b;
  uint32_t x = 12345;
  while (b.size() < n) {
    x = x * 1103515245u + 12345u;
    const char* w = kWords[(x >> 16) % 16];
    b.insert(b.end(), w, w + strlen(w));
  }
  b.resize(n);
  return b;
}

// A 32-bit picture: smooth gradients with a few hard-edged shapes.
inline Bytes Picture(int w, int h) {
  Bytes b((size_t)w * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &b[((size_t)y * w + x) * 4];
      bool disc = (x - w / 2) * (x - w / 2) + (y - h / 2) * (y - h / 2) < (h / 3) * (h / 3);
      p[0] = disc ? 200 : (uint8_t)(x * 255 / w);
      p[1] = disc ? 40 : (uint8_t)(y * 255 / h);
      p[2] = (uint8_t)((x / 16 + y / 16) % 2 ? 90 : 30);
      p[3] = 0;
    }
  return b;
}

// A fresh temporary directory, removed with its contents at the end of the test.
class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/prismar-files-XXXXXX";
    char* made = mkdtemp(tmpl);
    path_ = made ? made : "/tmp";
  }
  ~TempDir() {
    std::string cmd = "rm -rf '" + path_ + "'";
    if (path_ != "/tmp") (void)!system(cmd.c_str());
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

 private:
  std::string path_;
};

inline bool WriteFile(const std::string& path, const Bytes& data) {
  // Make the parent directories first.
  for (size_t at = 1; (at = path.find('/', at)) != std::string::npos; ++at)
    mkdir(path.substr(0, at).c_str(), 0755);
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = data.empty() || fwrite(data.data(), 1, data.size(), f) == data.size();
  return fclose(f) == 0 && ok;
}

inline bool ReadFile(const std::string& path, Bytes* data) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  data->clear();
  uint8_t buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) data->insert(data->end(), buf, buf + n);
  fclose(f);
  return true;
}

inline bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Collects trace lines for the lifetime of the object.
class TraceCapture {
 public:
  TraceCapture() {
    Lines().clear();
    SYSWIN_SetTraceSink(&TraceCapture::Sink);
  }
  ~TraceCapture() { SYSWIN_SetTraceSink(nullptr); }
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }
  bool Has(const std::string& line) const {
    for (const std::string& l : Lines())
      if (l == line) return true;
    return false;
  }

 private:
  static void Sink(const char* line) { Lines().push_back(line); }
};

// One token of a codec stream, read back from the bits.
struct Token {
  bool literal;
  int value;   // the byte of a literal, the window position of a match
  int length;  // match length (2..17)
  bool operator==(const Token& o) const {
    return literal == o.literal && value == o.value && (literal || length == o.length);
  }
};
inline Token Lit(int c) { return Token{true, c, 1}; }
inline Token Match(int position, int length) { return Token{false, position, length}; }

// Reads tokens up to the end marker (a 0 bit whose position field runs past the input).
inline std::vector<Token> Tokens(const Bytes& stream) {
  std::vector<Token> out;
  size_t bit = 0;
  const size_t total = stream.size() * 8;
  auto take = [&](int n, bool* ok) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i, ++bit) {
      if (bit >= total) {
        *ok = false;
        return 0u;
      }
      v = (v << 1) | ((stream[bit / 8] >> (7 - bit % 8)) & 1);
    }
    return v;
  };
  for (;;) {
    bool ok = true;
    uint32_t flag = take(1, &ok);
    if (!ok) break;
    if (flag) {
      uint32_t c = take(8, &ok);
      if (!ok) break;
      out.push_back(Lit((int)c));
    } else {
      uint32_t p = take(9, &ok);
      if (!ok) break;
      uint32_t n = take(4, &ok);
      if (!ok) break;
      out.push_back(Match((int)p, (int)n + 2));
    }
  }
  return out;
}

inline std::ostream& operator<<(std::ostream& os, const Token& t) {
  if (t.literal) return os << "lit(" << t.value << ")";
  return os << "match(" << t.value << "," << t.length << ")";
}

}  // namespace files_test
