#include "export/deflate_runs.h"

#include <emmintrin.h>
#include <libdeflate.h>

#include <algorithm>
#include <cstring>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the bit writer stores 64-bit words as bytes, low first");

namespace {
// The deflate format's length and distance codes: first value and extra bits of each.
const uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const uint16_t kDistanceBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order the code-length code's lengths are sent in.
const uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

const int kMinMatch = 4;             // a shorter repeat costs about what its literals do
const size_t kSegment = 16384;       // input bytes counted together; blocks are made of these
const double kBlockHeaderBits = 1000;  // a block's code tables (about 600 bits) and its making

struct LengthCodes {
  uint8_t code[259];  // length (3..258) -> its code, 0..28
  LengthCodes() {
    for (int k = 0; k < 29; k++)
      for (int l = kLengthBase[k]; l < kLengthBase[k] + (1 << kLengthExtra[k]) && l <= 258; l++) code[l] = (uint8_t)k;
  }
};
const LengthCodes kLengthCodes;

int DistanceCode(uint32_t d) {
  int k = 29;
  while (kDistanceBase[k] > d) k--;
  return k;
}

struct ReversedBytes {
  uint8_t of[256];
  ReversedBytes() {
    for (int v = 0; v < 256; v++) {
      int r = 0;
      for (int b = 0; b < 8; b++) r |= (v >> b & 1) << (7 - b);
      of[v] = (uint8_t)r;
    }
  }
};
const ReversedBytes kReversed;

// The low bits (at most 16) of code in the opposite order.
uint32_t Reverse(uint32_t code, int bits) {
  const uint32_t r = (uint32_t)kReversed.of[code & 255] << 8 | kReversed.of[code >> 8 & 255];
  return r >> (16 - bits);
}

// Bits into bytes, lowest first. A 64-bit word is stored at once, so the output has eight
// bytes of room past what is written.
struct BitWriter {
  uint8_t* p;
  uint64_t acc = 0;
  int n = 0;
  void Put(uint64_t bits, int count) {  // count <= 57
    acc |= bits << n;
    n += count;
    memcpy(p, &acc, 8);
    p += n >> 3;
    acc >>= n & ~7;
    n &= 7;
  }
  // Pads to a whole byte.
  void Align() {
    if (n) Put(0, 8 - n);
  }
};

// Huffman code lengths, at most maxLength bits, for the counts of n symbols; a complete code
// (the decoders refuse an incomplete one), of at least two symbols.
void CodeLengths(const uint32_t* freq, int n, int maxLength, uint8_t* length) {
  memset(length, 0, (size_t)n);
  // Symbols in order of count (then of value), as count and symbol in one key.
  uint64_t keys[286];
  int symbols[286];
  int m = 0;
  for (int s = 0; s < n; s++)
    if (freq[s]) keys[m++] = (uint64_t)freq[s] << 9 | (uint64_t)s;
  if (m < 2) {
    const int s = m ? (int)(keys[0] & 511) : 0;
    length[s] = 1;
    length[s ? 0 : 1] = 1;
    return;
  }
  std::sort(keys, keys + m);
  for (int i = 0; i < m; i++) symbols[i] = (int)(keys[i] & 511);
  // The tree by two queues: leaves in order of count, then the joined nodes, made in order.
  uint64_t weight[2 * 286];
  int parent[2 * 286];
  for (int i = 0; i < m; i++) weight[i] = freq[symbols[i]];
  int leaf = 0, node = m, next = m;
  auto take = [&]() { return leaf < m && (node >= next || weight[leaf] <= weight[node]) ? leaf++ : node++; };
  for (int k = 0; k < m - 1; k++) {
    const int a = take(), b = take();
    weight[next] = weight[a] + weight[b];
    parent[a] = parent[b] = next;
    next++;
  }
  int depth[2 * 286];
  depth[next - 1] = 0;
  int count[16] = {0};
  for (int i = next - 2; i >= 0; i--) {
    depth[i] = depth[parent[i]] + 1;
    if (i < m) count[std::min(depth[i], maxLength)]++;
  }
  // Too long codes were cut to maxLength; lengthen the longest shorter ones until the code
  // fits again (Kraft's sum, in units of the longest code), then shorten the longest while
  // there is room, so the code is complete.
  const int64_t whole = (int64_t)1 << maxLength;
  int64_t kraft = 0;
  for (int l = 1; l <= maxLength; l++) kraft += (int64_t)count[l] << (maxLength - l);
  while (kraft > whole) {
    int l = maxLength - 1;
    while (!count[l]) l--;
    count[l]--;
    count[l + 1]++;
    kraft -= (int64_t)1 << (maxLength - l - 1);
  }
  while (kraft < whole) {
    int l = maxLength;
    while (!count[l]) l--;
    count[l]--;
    count[l - 1]++;
    kraft += (int64_t)1 << (maxLength - l);
  }
  // The rarest symbols take the longest codes.
  int i = 0;
  for (int l = maxLength; l >= 1; l--)
    for (int c = 0; c < count[l]; c++) length[symbols[i++]] = (uint8_t)l;
}

// Canonical codes for the lengths, bit-reversed for the writer.
void Codes(const uint8_t* length, int n, uint16_t* code) {
  int count[16] = {0};
  for (int s = 0; s < n; s++) count[length[s]]++;
  count[0] = 0;
  int next[16];
  int c = 0;
  for (int l = 1; l <= 15; l++) {
    c = (c + count[l - 1]) << 1;
    next[l] = c;
  }
  for (int s = 0; s < n; s++) code[s] = length[s] ? (uint16_t)Reverse((uint32_t)next[length[s]]++, length[s]) : 0;
}

// The code lengths of one alphabet as code-length symbols (16: repeat the last 3-6 times,
// 17: 3-10 zeros, 18: 11-138 zeros), each with its extra bits' value.
int RunLengths(const uint8_t* length, int n, uint8_t* symbol, uint8_t* extra) {
  int k = 0;
  for (int i = 0; i < n;) {
    const uint8_t v = length[i];
    int run = 1;
    while (i + run < n && length[i + run] == v) run++;
    i += run;
    if (v == 0) {
      while (run >= 11) {
        const int r = std::min(run, 138);
        symbol[k] = 18, extra[k++] = (uint8_t)(r - 11);
        run -= r;
      }
      if (run >= 3) {
        symbol[k] = 17, extra[k++] = (uint8_t)(run - 3);
        run = 0;
      }
    } else {
      symbol[k] = v, extra[k++] = 0;
      run--;
      while (run >= 3) {
        const int r = std::min(run, 6);
        symbol[k] = 16, extra[k++] = (uint8_t)(r - 3);
        run -= r;
      }
    }
    while (run-- > 0) symbol[k] = v, extra[k++] = 0;
  }
  return k;
}

// log2(x) for x >= 1 to within about 0.005: the exponent, and a parabola over the mantissa.
inline float Log2(float x) {
  uint32_t bits;
  memcpy(&bits, &x, 4);
  const float e = (float)((int)(bits >> 23) - 127);
  bits = (bits & 0x7FFFFFu) | 0x3F800000u;
  float m;
  memcpy(&m, &bits, 4);
  return e + (-0.34484843f * m + 2.02466578f) * m - 1.67487759f;
}

// Bits of an alphabet's counts under entropy coding (the estimate blocks are joined by).
double EntropyBits(const uint32_t* freq, int n) {
  double total = 0, sum = 0;
  for (int s = 0; s < n; s++)
    if (freq[s]) {
      total += freq[s];
      sum += freq[s] * (double)Log2((float)freq[s]);
    }
  return total ? total * Log2((float)total) - sum : 0;
}
double SegmentBits(const EXPORT_RunDeflater::Segment& s) { return EntropyBits(s.lit, 286) + EntropyBits(s.dist, 30); }

size_t Match(const uint8_t* a, const uint8_t* b, size_t limit) {
  size_t k = 0;
  while (k + 8 <= limit) {
    uint64_t x, y;
    memcpy(&x, a + k, 8);
    memcpy(&y, b + k, 8);
    if (x != y) return k + (size_t)(__builtin_ctzll(x ^ y) >> 3);
    k += 8;
  }
  while (k < limit && a[k] == b[k]) k++;
  return k;
}

// One block's codes and what it costs.
struct Block {
  uint32_t lit[286];
  uint32_t dist[30];
  uint8_t litLength[286], distLength[30], clLength[19];
  uint16_t litCode[286], distCode[30], clCode[19];
  uint8_t clSymbol[286 + 30], clExtra[286 + 30];
  int litCount, distCount, clCount, clSent;  // HLIT + 257, HDIST + 1, symbols, HCLEN + 4

  // Makes the codes; returns the block's size in bits with them, its header included.
  uint64_t Make() {
    lit[256] = 1;  // the end of the block
    CodeLengths(lit, 286, 15, litLength);
    CodeLengths(dist, 30, 15, distLength);
    Codes(litLength, 286, litCode);
    Codes(distLength, 30, distCode);
    litCount = 286;
    while (!litLength[litCount - 1]) litCount--;
    distCount = 30;
    while (!distLength[distCount - 1]) distCount--;
    const int a = RunLengths(litLength, litCount, clSymbol, clExtra);
    clCount = a + RunLengths(distLength, distCount, clSymbol + a, clExtra + a);
    uint32_t clFreq[19] = {0};
    for (int k = 0; k < clCount; k++) clFreq[clSymbol[k]]++;
    CodeLengths(clFreq, 19, 7, clLength);
    Codes(clLength, 19, clCode);
    clSent = 19;
    while (clSent > 4 && !clLength[kCodeLengthOrder[clSent - 1]]) clSent--;
    uint64_t bits = 3 + 5 + 5 + 4 + 3 * (uint64_t)clSent;
    for (int k = 0; k < clCount; k++) {
      const int s = clSymbol[k];
      bits += clLength[s] + (s == 16 ? 2 : s == 17 ? 3 : s == 18 ? 7 : 0);
    }
    for (int s = 0; s < 286; s++) bits += (uint64_t)lit[s] * (litLength[s] + (s > 256 ? kLengthExtra[s - 257] : 0));
    for (int s = 0; s < 30; s++) bits += (uint64_t)dist[s] * (distLength[s] + kDistanceExtra[s]);
    return bits;
  }

  void PutHeader(BitWriter* w, bool last) const {
    w->Put(last ? 1 : 0, 1);
    w->Put(2, 2);  // dynamic codes
    w->Put((uint64_t)(litCount - 257), 5);
    w->Put((uint64_t)(distCount - 1), 5);
    w->Put((uint64_t)(clSent - 4), 4);
    for (int k = 0; k < clSent; k++) w->Put(clLength[kCodeLengthOrder[k]], 3);
    for (int k = 0; k < clCount; k++) {
      const int s = clSymbol[k];
      w->Put(clCode[s], clLength[s]);
      if (s >= 16) w->Put(clExtra[k], s == 16 ? 2 : s == 17 ? 3 : 7);
    }
  }
};

void PutStored(BitWriter* w, const uint8_t* data, size_t size, bool last) {
  do {
    const size_t n = std::min(size, (size_t)65535);
    w->Put(last && n == size ? 1 : 0, 1);
    w->Put(0, 2);
    w->Align();
    w->Put(n | (uint64_t)(~n & 0xFFFF) << 16, 32);
    if (n) memcpy(w->p, data, n);
    w->p += n;
    data += n;
    size -= n;
  } while (size > 0);
}
}  // namespace

size_t EXPORT_RunDeflateBound(size_t n) { return n + n / 512 + 128; }

size_t EXPORT_RunDeflater::Compress(const uint8_t* in, size_t n, const uint32_t* distances, int count, uint8_t* out) {
  // The distances tried, the byte before first.
  uint32_t dist[5] = {1};
  int nd = 1;
  for (int k = 0; k < count && nd < 5; k++)
    if (distances[k] > 1 && distances[k] <= 32768) dist[nd++] = distances[k];
  int distSymbol[5];
  size_t farthest = 0;
  for (int k = 0; k < nd; k++) distSymbol[k] = DistanceCode(dist[k]), farthest = std::max(farthest, (size_t)dist[k]);

  // The input as literals and matches, counted a segment at a time.
  items_.clear();
  segments_.clear();
  size_t i = 0, literalsFrom = 0;
  while (i < n || segments_.empty()) {
    segments_.emplace_back();
    Segment& seg = segments_.back();
    memset(seg.lit, 0, sizeof seg.lit);
    memset(seg.dist, 0, sizeof seg.dist);
    const size_t end = std::min(n, i + kSegment);
    // Literals are counted four ways (runs of one value would wait on one counter).
    uint32_t counts[4][256];
    memset(counts, 0, sizeof counts);
    while (i < end) {
      if (i >= farthest && i + 32 <= n) {
        // Sixteen places at once: where four bytes in a row repeat those at a distance.
        uint32_t starts = 0;
        const __m128i x0 = _mm_loadu_si128((const __m128i*)(in + i)), x1 = _mm_loadu_si128((const __m128i*)(in + i + 16));
        for (int k = 0; k < nd; k++) {
          const uint8_t* back = in + i - dist[k];
          const uint32_t m = (uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi8(x0, _mm_loadu_si128((const __m128i*)back))) |
                             (uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi8(x1, _mm_loadu_si128((const __m128i*)(back + 16)))) << 16;
          starts |= m & m >> 1 & m >> 2 & m >> 3;
        }
        const size_t span = std::min((size_t)16, end - i);
        starts &= (1u << span) - 1;
        const size_t literals = starts ? (size_t)__builtin_ctz(starts) : span;
        size_t q = 0;
        for (; q + 4 <= literals; q += 4) {
          counts[0][in[i + q]]++;
          counts[1][in[i + q + 1]]++;
          counts[2][in[i + q + 2]]++;
          counts[3][in[i + q + 3]]++;
        }
        for (; q < literals; q++) counts[0][in[i + q]]++;
        i += literals;
        if (!starts) continue;
      }
      const uint8_t x = in[i];
      size_t best = 0;
      int which = 0;
      for (int k = 0; k < nd; k++) {
        if (dist[k] > i || in[i - dist[k]] != x) continue;
        const size_t l = Match(in + i, in + i - dist[k], std::min((size_t)258, n - i));
        if (l > best) best = l, which = k;
      }
      if (best >= (size_t)kMinMatch) {
        items_.push_back(Item{(uint32_t)(i - literalsFrom), (uint16_t)best, (uint16_t)which});
        seg.lit[257 + kLengthCodes.code[best]]++;
        seg.dist[distSymbol[which]]++;
        i += best;
        literalsFrom = i;
      } else {
        seg.lit[x]++;
        i++;
      }
    }
    for (int v = 0; v < 256; v++) seg.lit[v] += counts[0][v] + counts[1][v] + counts[2][v] + counts[3][v];
    if (i > literalsFrom) items_.push_back(Item{(uint32_t)(i - literalsFrom), 0, 0});
    literalsFrom = i;
    seg.end = i;
    seg.items = items_.size();
    seg.bits = SegmentBits(seg);
  }

  BitWriter w{out + 2};
  out[0] = 0x78;  // deflate, 32K window
  out[1] = 0x01;  // no dictionary, fastest (the check bits make 0x7801 a multiple of 31)
  // Segments are joined into a block while one code for both costs less than a second block.
  size_t s = 0, from = 0, item = 0;
  Block block;
  while (s < segments_.size()) {
    memcpy(block.lit, segments_[s].lit, sizeof block.lit);
    memcpy(block.dist, segments_[s].dist, sizeof block.dist);
    double bits = segments_[s].bits;
    size_t last = s;
    while (last + 1 < segments_.size()) {
      const Segment& next = segments_[last + 1];
      Segment joined;
      for (int k = 0; k < 286; k++) joined.lit[k] = block.lit[k] + next.lit[k];
      for (int k = 0; k < 30; k++) joined.dist[k] = block.dist[k] + next.dist[k];
      const double together = SegmentBits(joined), apart = bits + next.bits + kBlockHeaderBits;
      if (together > apart) break;
      memcpy(block.lit, joined.lit, sizeof block.lit);
      memcpy(block.dist, joined.dist, sizeof block.dist);
      bits = together;
      last++;
    }
    const bool final = last + 1 == segments_.size();
    const size_t to = segments_[last].end, items = segments_[last].items;
    const uint64_t dynamicBits = block.Make();
    const uint64_t storedBits = 8 * ((to - from) + 5 * ((to - from) / 65535 + 1)) + 7;
    if (storedBits < dynamicBits) {
      PutStored(&w, in + from, to - from, final);
    } else {
      block.PutHeader(&w, final);
      uint32_t lengthBits[259];
      uint8_t lengthCount[259];
      for (int l = 3; l <= 258; l++) {
        const int k = kLengthCodes.code[l];
        lengthBits[l] = block.litCode[257 + k] | (uint32_t)(l - kLengthBase[k]) << block.litLength[257 + k];
        lengthCount[l] = (uint8_t)(block.litLength[257 + k] + kLengthExtra[k]);
      }
      uint32_t distBits[5];
      uint8_t distCount[5];
      for (int k = 0; k < nd; k++) {
        const int c = distSymbol[k];
        distBits[k] = block.distCode[c] | (dist[k] - kDistanceBase[c]) << block.distLength[c];
        distCount[k] = (uint8_t)(block.distLength[c] + kDistanceExtra[c]);
      }
      // A literal's code and its length in one word; three literals (45 bits at most) at once.
      uint32_t literal[256];
      for (int v = 0; v < 256; v++) literal[v] = block.litCode[v] | (uint32_t)block.litLength[v] << 16;
      const uint8_t* p = in + from;
      for (; item < items; item++) {
        const Item& it = items_[item];
        uint32_t k = 0;
        for (; k + 3 <= it.literals; k += 3) {
          const uint32_t a = literal[p[k]], b = literal[p[k + 1]], c = literal[p[k + 2]];
          const int la = (int)(a >> 16), lb = (int)(b >> 16);
          w.Put((a & 0xFFFF) | (uint64_t)(b & 0xFFFF) << la | (uint64_t)(c & 0xFFFF) << (la + lb), la + lb + (int)(c >> 16));
        }
        for (; k < it.literals; k++) w.Put(literal[p[k]] & 0xFFFF, (int)(literal[p[k]] >> 16));
        p += it.literals;
        if (it.length) {
          w.Put(lengthBits[it.length], lengthCount[it.length]);
          w.Put(distBits[it.distance], distCount[it.distance]);
          p += it.length;
        }
      }
      w.Put(block.litCode[256], block.litLength[256]);
    }
    item = items;
    from = to;
    s = last + 1;
  }
  w.Align();
  const uint32_t adler = libdeflate_adler32(1, in, n);
  uint8_t* p = w.p;
  p[0] = (uint8_t)(adler >> 24);
  p[1] = (uint8_t)(adler >> 16);
  p[2] = (uint8_t)(adler >> 8);
  p[3] = (uint8_t)adler;
  return (size_t)(p + 4 - out);
}
