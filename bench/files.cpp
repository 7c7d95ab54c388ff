// The archive codec against zlib on the same data: decode speed (MB/s of output) and
// compression ratio. Each data set is one archive chunk (1,000,000 bytes).
//   bench_files --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "files/concat.h"
#include "files/cox.h"

namespace {

// Generates four kinds of data and times COXCompressor and zlib on them in both directions. The
// expand benchmarks compress their input before the timed loop and compare the last output with it
// afterwards; the compress benchmarks time the encoder itself. Fixed seeds give both codecs the
// same bytes in each run. The benchmark argument selects the data set in Data and its label in
// kNames, so the two must keep the same order.
typedef std::vector<uint8_t> Bytes;

// Xorshift generator with its state in *x. A state of zero would stay zero for good, so seeds must
// be nonzero, as those here are.
uint32_t Next(uint32_t* x) {
  *x ^= *x << 13;
  *x ^= *x >> 17;
  *x ^= *x << 5;
  return *x;
}

// Prose-like text: words of a few hundred made-up syllable strings with a skewed frequency,
// punctuation and line breaks.
Bytes Text(size_t n) {
  static const char* kSyllables[] = {"ta", "re", "si", "no", "lu", "ma", "ke", "dor", "vel",
                                     "an", "the", "st", "ri", "on", "es", "pla", "bru", "ja",
                                     "el", "or", "va", "ce", "mi", "zo"};
  std::vector<std::string> words;
  uint32_t x = 99;
  for (int i = 0; i < 400; ++i) {
    std::string w;
    int k = 1 + Next(&x) % 3;
    // The 24 is the length of kSyllables and has to change with it.
    for (int j = 0; j < k; ++j) w += kSyllables[Next(&x) % 24];
    words.push_back(w);
  }
  Bytes b;
  int column = 0;
  while (b.size() < n) {
    // The squared index favours the front of the list: a remainder of 500 gives word 100, so half
    // the draws fall on the first 100 words, and 999 gives 399, the last one.
    uint32_t r = Next(&x);
    // Zipf-like: small indices much more often.
    size_t idx = (size_t)((r % 1000) * (r % 1000) / 2500);
    const std::string& w = words[idx % words.size()];
    b.insert(b.end(), w.begin(), w.end());
    column += (int)w.size() + 1;
    uint32_t p = Next(&x) % 20;
    if (p == 0) b.push_back('.');
    if (p == 1) b.push_back(',');
    if (column > 72) {
      b.push_back('\n');
      column = 0;
    } else {
      b.push_back(' ');
    }
  }
  // The last word may run past n, so the surplus is cut to give the exact length.
  b.resize(n);
  return b;
}

// A 32-bit picture as the show's are: smooth gradients, a few hard shapes, mild noise in
// the low bits.
Bytes Picture(size_t n) {
  // 1,000,000 bytes are 250,000 pixels, a square of 500 x 500, which puts the disc's centre at
  // (250, 250).
  const int w = 500;
  Bytes b(n);
  uint32_t x = 7;
  for (size_t i = 0; i + 4 <= n; i += 4) {
    int px = (int)((i / 4) % w), py = (int)((i / 4) / w);
    bool disc = (px - 250) * (px - 250) + (py - 250) * (py - 250) < 120 * 120;
    uint8_t noise = (uint8_t)(Next(&x) & 3);
    b[i] = disc ? (uint8_t)(200 + noise) : (uint8_t)(px * 255 / w + noise);
    b[i + 1] = disc ? 40 : (uint8_t)((py * 255 / 500) & 0xff);
    // A checkerboard of 25-pixel squares supplies the hard edges.
    b[i + 2] = ((px / 25 + py / 25) % 2) ? 90 : 30;
    b[i + 3] = 0;
  }
  return b;
}

// An 8-bit plane with flat areas (masks, fonts, displacement maps).
Bytes Plane(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) {
    int px = (int)(i % 320), py = (int)(i / 320);
    // Blocks of 40 x 30 alternate between solid 255 and a slow diagonal ramp. For a full chunk the
    // ramp ends at (319 + 3124) / 16 = 215, so it fits a byte.
    b[i] = (uint8_t)(((px / 40) ^ (py / 30)) & 1 ? 255 : (px + py) / 16);
  }
  return b;
}

// Random bytes, the case with almost nothing to compress.
Bytes Noise(size_t n) {
  Bytes b(n);
  uint32_t x = 12345;
  for (size_t i = 0; i < n; ++i) b[i] = (uint8_t)(Next(&x) >> 24);
  return b;
}

Bytes Data(int which) {
  const size_t n = CONCAT_MaxChunkLength;
  switch (which) {
    case 0: return Text(n);
    case 1: return Picture(n);
    case 2: return Plane(n);
    default: return Noise(n);
  }
}
const char* kNames[] = {"text", "picture32", "plane8", "noise"};

Bytes CoxStream(const Bytes& in) {
  COXCompressor codec;
  Bytes out(COXCompressor::MaxCompressedSize(in.size()));
  int32_t n = codec.Compress(in.data(), (int32_t)in.size(), out.data(), (int32_t)out.size());
  // A result of zero or less becomes an empty stream, which the round trip check in BM_CoxExpand
  // then reports.
  out.resize(n > 0 ? n : 0);
  return out;
}

Bytes ZlibStream(const Bytes& in) {
  // n goes in as the buffer's capacity and comes back as the compressed length.
  uLongf n = compressBound(in.size());
  Bytes out(n);
  compress2(out.data(), &n, in.data(), in.size(), Z_DEFAULT_COMPRESSION);
  out.resize(n);
  return out;
}

void BM_CoxExpand(benchmark::State& state) {
  const Bytes in = Data((int)state.range(0));
  const Bytes stream = CoxStream(in);
  Bytes out(in.size());
  COXCompressor codec;
  for (auto _ : state) {
    int32_t n = codec.Expand(stream.data(), (int32_t)stream.size(), out.data(), (int32_t)out.size());
    benchmark::DoNotOptimize(n);
    benchmark::ClobberMemory();
  }
  // Compared after the loop, so the check costs no measured time; it sees the output of the last
  // iteration.
  if (out != in) state.SkipWithError("round trip failed");
  state.SetLabel(kNames[state.range(0)]);
  // Counts uncompressed bytes, as the other three benchmarks do, so the speeds compare directly
  // whatever the ratio.
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)in.size());
  // Compressed size over original size: smaller is better.
  state.counters["ratio"] = (double)stream.size() / (double)in.size();
}

void BM_ZlibUncompress(benchmark::State& state) {
  const Bytes in = Data((int)state.range(0));
  const Bytes stream = ZlibStream(in);
  Bytes out(in.size());
  for (auto _ : state) {
    // uncompress overwrites n with the output length, so the capacity is set anew each time.
    uLongf n = out.size();
    int r = uncompress(out.data(), &n, stream.data(), stream.size());
    benchmark::DoNotOptimize(r);
    benchmark::ClobberMemory();
  }
  if (out != in) state.SkipWithError("round trip failed");
  state.SetLabel(kNames[state.range(0)]);
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)in.size());
  state.counters["ratio"] = (double)stream.size() / (double)in.size();
}

// Building archives: the encoder's speed, for the tool (MB/s of input).
void BM_CoxCompress(benchmark::State& state) {
  const Bytes in = Data((int)state.range(0));
  Bytes out(COXCompressor::MaxCompressedSize(in.size()));
  COXCompressor codec;
  for (auto _ : state) {
    int32_t n = codec.Compress(in.data(), (int32_t)in.size(), out.data(), (int32_t)out.size());
    benchmark::DoNotOptimize(n);
  }
  state.SetLabel(kNames[state.range(0)]);
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)in.size());
}

void BM_ZlibCompress(benchmark::State& state) {
  const Bytes in = Data((int)state.range(0));
  Bytes out(compressBound(in.size()));
  for (auto _ : state) {
    // compress2 also reads n as capacity and writes back the length, hence the reset in each
    // iteration.
    uLongf n = out.size();
    int r = compress2(out.data(), &n, in.data(), in.size(), Z_DEFAULT_COMPRESSION);
    benchmark::DoNotOptimize(r);
  }
  state.SetLabel(kNames[state.range(0)]);
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)in.size());
}

}  // namespace

BENCHMARK(BM_CoxExpand)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ZlibUncompress)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CoxCompress)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibCompress)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
