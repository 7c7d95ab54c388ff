#include "files/cox.h"

#include <cstdlib>
#include <cstring>

// ---------------------------------------------------------------------------------------------
// Bit buffer

COXBitBuffer::COXBitBuffer(uint8_t* buffer)
    : data_(buffer), input_(nullptr), mask_(0x80), position_(0), current_(0), size_(0),
      limit_(INT32_MAX) {}

COXBitBuffer::COXBitBuffer(const uint8_t* buffer, int32_t size)
    : data_(nullptr), input_(buffer), mask_(0x80), position_(0), current_(0),
      size_(size < 0 ? 0 : size), limit_(0) {}

COXBitBuffer::~COXBitBuffer() {}

void COXBitBuffer::Store() {
  if (position_ < limit_) data_[position_] = (uint8_t)current_;
  if (position_ < INT32_MAX) position_++;
}

void COXBitBuffer::PutBit(int bit) {
  if (bit) current_ |= mask_;
  mask_ >>= 1;
  if (mask_ == 0) {
    Store();
    current_ = 0;
    mask_ = 0x80;
  }
}

void COXBitBuffer::PutBits(uint32_t value, int n) {
  for (int b = n - 1; b >= 0; --b) PutBit((value >> b) & 1);
}

void COXBitBuffer::FlushBits() {
  if (mask_ == 0x80) return;
  while (mask_ != 0) mask_ >>= 1;
  Store();
}

int COXBitBuffer::GetBit() {
  if (mask_ == 0x80) {
    if (position_ >= size_) return 0;  // input used up: the bit is 0, nothing is fetched
    current_ = input_[position_++];
  }
  int bit = (current_ & mask_) ? 1 : 0;
  mask_ >>= 1;
  if (mask_ == 0) mask_ = 0x80;
  return bit;
}

uint32_t COXBitBuffer::GetBits(int n) {
  uint32_t value = 0;
  for (int b = n - 1; b >= 0; --b) {
    if (mask_ == 0x80) {
      if (position_ >= size_) return 0;
      current_ = input_[position_++];
    }
    if (current_ & mask_) value |= 1u << b;
    mask_ >>= 1;
    if (mask_ == 0) {
      // The last input byte is used up: the field reads as 0 and the mask stays 0.
      if (position_ == size_) return 0;
      mask_ = 0x80;
    }
  }
  return value;
}

// ---------------------------------------------------------------------------------------------
// Codec

COXCompressor::COXCompressor() {
  // The first 17 positions are mirrored behind the 512, so a string that wraps round the
  // window end can be compared without masking each index.
  window_ = static_cast<uint8_t*>(std::calloc(kWindow + kLookAhead, 1));
  if (!window_) std::abort();  // 512 bytes before main: nothing sensible is left to do
  std::memset(tree_, 0, sizeof tree_);
}

COXCompressor::~COXCompressor() { std::free(window_); }

COXCompressor& COX_Program() {
  static COXCompressor codec;
  return codec;
}
namespace {
// Constructed before main, like the original global object.
COXCompressor& g_programCodec = COX_Program();
}  // namespace

// The slow decoder follows the bit reader exactly, including its end-of-input rules. It
// continues a stream at the reader's state with `produced` bytes already in dst.
int32_t COXCompressor::ExpandSlow(COXBitBuffer& in, uint8_t* dst, int32_t capacity,
                                  int32_t produced, int* writePos) {
  int w = *writePos;
  for (;;) {
    if (in.GetBit()) {
      uint8_t c = (uint8_t)in.GetBits(8);
      if (produced >= capacity) {
        *writePos = w;
        return -1;
      }
      dst[produced++] = c;
      SetWindow(w, c);
      w = (w + 1) & (kWindow - 1);
    } else {
      uint32_t p = in.GetBits(9);
      if (p == 0 && in.position_ == in.size_) {
        *writePos = w;
        return produced;
      }
      int n = (int)in.GetBits(4) + 2;
      for (int i = 0; i < n; ++i) {
        uint8_t c = window_[(p + i) & (kWindow - 1)];
        if (produced >= capacity) {
          *writePos = w;
          return -1;
        }
        dst[produced++] = c;
        SetWindow(w, c);
        w = (w + 1) & (kWindow - 1);
      }
    }
  }
}

namespace {
inline uint32_t LoadBigEndian32(const uint8_t* p) {
  return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}
}  // namespace

int32_t COXCompressor::Expand(const uint8_t* src, int32_t srcLength, uint8_t* dst,
                              int32_t capacity) {
  if (srcLength < 0 || !src) srcLength = 0;
  if (capacity < 0 || !dst) capacity = 0;
  if (capacity > 0) std::memset(dst, 0, (size_t)capacity);

  // Fast part: while at least four input bytes lie ahead, a whole token (at most 14 bits) is
  // taken from one big-endian load and cannot reach the last input byte, so none of the
  // reader's end-of-input rules can apply. The output's byte k sits at window position
  // (k + 1) mod 512; once 512 bytes are out, every window position holds a byte of this
  // stream, so matches copy straight from dst and the window is brought up to date at the end.
  const int kMask = kWindow - 1;
  int64_t bit = 0;
  int32_t produced = 0;
  int32_t result = 0;
  bool finished = false;
  while ((bit >> 3) + 4 <= srcLength) {
    uint32_t peek = LoadBigEndian32(src + (bit >> 3)) << (bit & 7);
    if (peek & 0x80000000u) {
      bit += 9;
      if (produced >= capacity) {
        result = -1;
        finished = true;
        break;
      }
      uint8_t c = (uint8_t)(peek >> 23);
      if (produced < kWindow) SetWindow((produced + 1) & kMask, c);
      dst[produced++] = c;
      continue;
    }
    bit += 14;
    int p = (int)((peek >> 22) & 0x1ff);
    int n = (int)((peek >> 18) & 0xf) + 2;
    int room = capacity - produced;
    int take = n <= room ? n : room;
    if (produced < kWindow) {
      int w = (produced + 1) & kMask;
      for (int i = 0; i < take; ++i) {
        uint8_t c = window_[(p + i) & kMask];
        SetWindow(w, c);
        w = (w + 1) & kMask;
        dst[produced++] = c;
      }
    } else {
      int dist = ((produced + 1 - p) & kMask);
      if (dist == 0) dist = kWindow;
      uint8_t* out = dst + produced;
      const uint8_t* from = out - dist;
      if (dist >= take) {
        std::memcpy(out, from, (size_t)take);
      } else {
        for (int i = 0; i < take; ++i) out[i] = from[i];
      }
      produced += take;
    }
    if (take < n) {
      result = -1;
      finished = true;
      break;
    }
  }

  // Bring the window up to date with the last bytes that went straight to dst.
  if (produced > kWindow) {
    for (int32_t k = produced - kWindow; k < produced; ++k) SetWindow((k + 1) & kMask, dst[k]);
  }
  if (finished) return result;

  // The rest, near the end of the input, goes through the exact bit reader.
  COXBitBuffer in(src, srcLength);
  if (bit & 7) {
    in.position_ = (int32_t)(bit >> 3) + 1;
    in.current_ = src[bit >> 3];
    in.mask_ = (uint8_t)(0x80 >> (bit & 7));
  } else {
    in.position_ = (int32_t)(bit >> 3);
  }
  int w = (produced + 1) & kMask;
  return ExpandSlow(in, dst, capacity, produced, &w);
}

// ---------------------------------------------------------------------------------------------
// Encoder. The tree keeps one node per window position whose string (the 17 bytes from it) has
// been seen; node 512 is the root and only its larger link is used. Link value 0 means "none",
// so node 0's own record serves as a sink for the parent writes that lifting or replacing with
// "no child" makes, exactly as the tree operations are defined; position 0 itself is never
// inserted.

void COXCompressor::LiftNode(int p, int k) {
  int parent = tree_[p].parent;
  tree_[k].parent = parent;
  if (tree_[parent].larger == p)
    tree_[parent].larger = k;
  else
    tree_[parent].smaller = k;
  tree_[p].parent = 0;
}

void COXCompressor::ReplaceNode(int o, int n) {
  int parent = tree_[o].parent;
  if (tree_[parent].smaller == o)
    tree_[parent].smaller = n;
  else
    tree_[parent].larger = n;
  tree_[n] = tree_[o];
  tree_[tree_[n].smaller].parent = n;
  tree_[tree_[n].larger].parent = n;
  tree_[o].parent = 0;
}

void COXCompressor::RemoveNode(int p) {
  if (tree_[p].parent == 0) return;
  if (tree_[p].larger == 0) {
    LiftNode(p, tree_[p].smaller);
  } else if (tree_[p].smaller == 0) {
    LiftNode(p, tree_[p].larger);
  } else {
    int q = tree_[p].smaller;
    // Links only ever form a tree; the step bound just makes a corrupted one harmless.
    for (int steps = 0; tree_[q].larger != 0 && steps <= kWindow; ++steps) q = tree_[q].larger;
    if (q == p) return;
    RemoveNode(q);
    ReplaceNode(p, q);
  }
}

namespace {
// The number of equal leading bytes of two 17-byte strings (17 when all are), and in *d the
// difference of the first unequal pair as unsigned values (0 when all are equal).
inline int CommonPrefix(const uint8_t* a, const uint8_t* b, int* d) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  for (int off = 0; off < 16; off += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + off, 8);
    std::memcpy(&y, b + off, 8);
    if (uint64_t diff = x ^ y) {
      int i = off + (__builtin_ctzll(diff) >> 3);  // the lowest byte is the first in memory
      *d = (int)a[i] - (int)b[i];
      return i;
    }
  }
  *d = (int)a[16] - (int)b[16];
  return *d ? 16 : 17;
#else
  for (int i = 0; i < 17; ++i) {
    if ((*d = (int)a[i] - (int)b[i]) != 0) return i;
  }
  return 17;
#endif
}
}  // namespace

int COXCompressor::InsertNode(int c, int* matchPosition) {
  if (c == 0) return 0;
  int t = tree_[kRoot].larger;
  if (t == 0) {  // an empty tree does not occur inside a stream; kept safe all the same
    tree_[kRoot].larger = c;
    tree_[c].parent = kRoot;
    tree_[c].smaller = tree_[c].larger = 0;
    return 0;
  }
  int matchLength = 0;
  for (int steps = 0; steps <= kWindow; ++steps) {
    int d = 0;
    int i = CommonPrefix(window_ + c, window_ + t, &d);
    if (i >= matchLength) {  // on a tie the later, deeper node wins
      matchLength = i;
      *matchPosition = t;
      if (i == kLookAhead) {
        ReplaceNode(t, c);
        return kLookAhead;
      }
    }
    int32_t* link = d >= 0 ? &tree_[t].larger : &tree_[t].smaller;
    if (*link == 0) {
      *link = c;
      tree_[c].parent = t;
      tree_[c].smaller = tree_[c].larger = 0;
      return matchLength;
    }
    t = *link;
  }
  return matchLength;
}

int32_t COXCompressor::Compress(const uint8_t* src, int32_t srcLength, uint8_t* dst,
                                int32_t capacity) {
  if (srcLength <= 0 || !src) return 0;
  if (capacity < 0 || !dst) capacity = 0;
  const int kMask = kWindow - 1;
  COXBitBuffer out(dst);
  out.LimitWrites(capacity);

  int32_t ahead = srcLength < kLookAhead ? srcLength : kLookAhead;
  for (int32_t i = 0; i < ahead; ++i) SetWindow((1 + i) & kMask, src[i]);
  int32_t next = ahead;

  std::memset(tree_, 0, sizeof tree_);
  tree_[kRoot].larger = 1;
  tree_[1].parent = kRoot;
  int matchLength = 0;
  int matchPosition = 0;
  int c = 1;

  while (ahead > 0) {
    if (matchLength > ahead) matchLength = ahead;
    int replace;
    if (matchLength <= 1) {
      out.PutBit(1);
      out.PutBits(window_[c], 8);
      replace = 1;
    } else {
      out.PutBit(0);
      out.PutBits((uint32_t)matchPosition, 9);
      out.PutBits((uint32_t)(matchLength - 2), 4);
      replace = matchLength;
    }
    if (out.Position() >= capacity) return -1;
    for (int r = 0; r < replace; ++r) {
      int incoming = (c + kLookAhead) & kMask;
      RemoveNode(incoming);
      if (next < srcLength)
        SetWindow(incoming, src[next++]);
      else
        ahead--;
      c = (c + 1) & kMask;
      if (ahead != 0) matchLength = InsertNode(c, &matchPosition);
    }
  }
  out.PutBit(0);
  out.FlushBits();
  return out.Position() < capacity ? out.Position() : -1;
}
