// The picture deflater: zlib (which refuses any code that is over-full or incomplete, and checks
// the stream's Adler-32) gives back exactly what went in, for inputs that take every path: empty
// and tiny ones, runs of every length about the longest match and across the counting
// segments, repeats at the distances given, noise (stored blocks, some longer than a stored
// block can hold), skewed counts whose Huffman codes must be cut to fifteen bits, and one
// deflater used for one input after another.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "export/deflate_runs.h"

namespace {

std::vector<uint8_t> Inflate(const std::vector<uint8_t>& packed, size_t expected, bool* ok) {
  std::vector<uint8_t> out(expected + 16);
  uLongf size = out.size();
  *ok = uncompress(out.data(), &size, packed.data(), packed.size()) == Z_OK;
  out.resize(size);
  return out;
}

struct Input {
  std::string name;
  std::vector<uint8_t> bytes;
};

std::vector<Input> Inputs() {
  std::vector<Input> in;
  std::mt19937 rng(7);
  in.push_back({"empty", {}});
  in.push_back({"one byte", {42}});
  in.push_back({"two equal bytes", {0, 0}});
  in.push_back({"zeros over several segments", std::vector<uint8_t>(300000, 0)});
  std::vector<uint8_t> noise(200000);
  for (uint8_t& b : noise) b = (uint8_t)rng();
  in.push_back({"noise (stored, past one stored block)", noise});
  // Runs of every length from 1 to 600 between single other bytes: the shortest match, the
  // longest (258), and longer runs that take several matches.
  std::vector<uint8_t> runs;
  for (int len = 1; len <= 600; len++) {
    runs.push_back((uint8_t)(len * 7));
    runs.insert(runs.end(), (size_t)len, (uint8_t)(len & 1 ? 0 : 255));
  }
  in.push_back({"runs of every length", runs});
  // Rows of RGB pixels: flat stretches, a three-byte pattern repeating (a pixel back),
  // small residuals.
  std::vector<uint8_t> rows;
  for (int y = 0; y < 240; y++) {
    rows.push_back(4);
    for (int x = 0; x < 320; x++) {
      const bool flat = x < 100, pattern = x >= 100 && x < 200;
      for (int c = 0; c < 3; c++)
        rows.push_back(flat ? 0 : pattern ? (uint8_t)(c * 5 + 1) : (uint8_t)(rng() % 7 - 3));
    }
  }
  in.push_back({"filtered rows", rows});
  // Counts like the Fibonacci numbers: an unbounded Huffman code would be 25 bits deep.
  std::vector<uint8_t> skewed;
  uint32_t a = 1, b = 1;
  for (int s = 0; s < 26; s++) {
    for (uint32_t k = 0; k < a; k++) skewed.push_back((uint8_t)(s * 9));
    const uint32_t c = a + b;
    a = b;
    b = c;
  }
  std::shuffle(skewed.begin(), skewed.end(), rng);  // as literals, not runs
  in.push_back({"skewed counts", skewed});
  std::vector<uint8_t> all;
  for (int r = 0; r < 50; r++)
    for (int v = 0; v < 256; v++) all.push_back((uint8_t)v);
  in.push_back({"every value alike", all});
  // A flat half and a noisy half: blocks with codes of their own.
  std::vector<uint8_t> halves(100000, 3);
  for (size_t k = 50000; k < halves.size(); k++) halves[k] = (uint8_t)(rng() % 40);
  in.push_back({"flat half, noisy half", halves});
  return in;
}

TEST(RunDeflater, ZlibGivesBackEveryInputExactly) {
  EXPORT_RunDeflater deflater;  // one for all: nothing of an input stays for the next
  struct Distances {
    std::vector<uint32_t> list;
  } sets[] = {{{}}, {{3}}, {{3, 961}}, {{0, 40000, 3, 2, 5}}};
  for (const Input& input : Inputs())
    for (const Distances& d : sets) {
      SCOPED_TRACE(input.name + ", " + std::to_string(d.list.size()) + " distances");
      const size_t bound = EXPORT_RunDeflateBound(input.bytes.size());
      std::vector<uint8_t> packed(bound, 0xEE);
      const size_t n = deflater.Compress(input.bytes.data(), input.bytes.size(), d.list.data(), (int)d.list.size(),
                                         packed.data());
      ASSERT_GT(n, 0u);
      ASSERT_LE(n, bound);
      packed.resize(n);
      bool ok = false;
      const std::vector<uint8_t> back = Inflate(packed, input.bytes.size(), &ok);
      ASSERT_TRUE(ok) << "zlib refused the stream";
      EXPECT_TRUE(back == input.bytes);
    }
}

// Repeats are found: at the byte before always, at a pixel back where asked; noise is kept
// at about its own size (stored), never much more.
TEST(RunDeflater, RepeatsAreFoundAndNoiseIsNotBlownUp) {
  EXPORT_RunDeflater deflater;
  std::vector<uint8_t> out(EXPORT_RunDeflateBound(300000));
  std::vector<uint8_t> zeros(300000, 0);
  EXPECT_LT(deflater.Compress(zeros.data(), zeros.size(), nullptr, 0, out.data()), 3000u);
  std::vector<uint8_t> pixels;
  for (int k = 0; k < 100000; k++) pixels.insert(pixels.end(), {10, 200, 77});
  const uint32_t pixel = 3;
  const size_t without = deflater.Compress(pixels.data(), pixels.size(), nullptr, 0, out.data());
  const size_t with = deflater.Compress(pixels.data(), pixels.size(), &pixel, 1, out.data());
  EXPECT_LT(with * 20, without) << with << " bytes with the pixel distance, " << without << " without";
  std::mt19937 rng(3);
  std::vector<uint8_t> noise(150000);
  for (uint8_t& b : noise) b = (uint8_t)rng();
  EXPECT_LE(deflater.Compress(noise.data(), noise.size(), &pixel, 1, out.data()), noise.size() + 64);
}

}  // namespace
