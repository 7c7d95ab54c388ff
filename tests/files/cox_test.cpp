#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/cox.h"
#include "files_fixture.h"

using namespace files_test;

namespace {

Bytes CompressFresh(const Bytes& in) {
  COXCompressor codec;
  Bytes out(COXCompressor::MaxCompressedSize(in.size()));
  int32_t n = codec.Compress(in.data(), (int32_t)in.size(), out.data(), (int32_t)out.size());
  EXPECT_GE(n, 0);
  out.resize(n > 0 ? n : 0);
  return out;
}

Bytes ExpandFresh(const Bytes& stream, int32_t capacity, int32_t* result = nullptr) {
  COXCompressor codec;
  Bytes out(capacity);
  int32_t n = codec.Expand(stream.data(), (int32_t)stream.size(), out.data(), capacity);
  if (result) *result = n;
  out.resize(n > 0 ? n : 0);
  return out;
}

// The decoder written the plain way, bit by bit through the bit reader, with its own window:
// the fast decoder must agree with it on every stream, well-formed or not.
int32_t ExpandPlain(const Bytes& src, Bytes* dst, int32_t capacity) {
  COXBitBuffer in(src.data(), (int32_t)src.size());
  uint8_t window[512] = {0};
  int w = 1;
  dst->assign(capacity, 0);
  int32_t produced = 0;
  for (;;) {
    if (in.GetBit()) {
      uint8_t c = (uint8_t)in.GetBits(8);
      if (produced >= capacity) return -1;
      (*dst)[produced++] = c;
      window[w] = c;
      w = (w + 1) & 511;
    } else {
      uint32_t p = in.GetBits(9);
      if (p == 0 && in.Position() == (int32_t)src.size()) return produced;
      int n = (int)in.GetBits(4) + 2;
      for (int i = 0; i < n; ++i) {
        uint8_t c = window[(p + i) & 511];
        if (produced >= capacity) return -1;
        (*dst)[produced++] = c;
        window[w] = c;
        w = (w + 1) & 511;
      }
    }
  }
}

TEST(CoxCodec, WorkedExample) {
  Bytes stream = CompressFresh(FromText("abc"));
  EXPECT_EQ(stream, (Bytes{0xB0, 0xD8, 0xAC, 0x60}));
  EXPECT_EQ(ExpandFresh(stream, 16), FromText("abc"));
}

TEST(CoxCodec, EndMarkerEdges) {
  // Seven literals take 63 bits, so the end bit is the last bit of the eighth byte.
  Bytes seven = FromText("abcdefg");
  Bytes stream = CompressFresh(seven);
  ASSERT_EQ(stream.size(), 8u);
  EXPECT_EQ(stream.back() & 1, 0);
  EXPECT_EQ(ExpandFresh(stream, 64), seven);
  // Only the end marker: nothing comes out. No input at all: nothing either.
  int32_t r = -2;
  EXPECT_TRUE(ExpandFresh(Bytes{0x00}, 8, &r).empty());
  EXPECT_EQ(r, 0);
  EXPECT_TRUE(ExpandFresh(Bytes{}, 8, &r).empty());
  EXPECT_EQ(r, 0);
  // An empty source compresses to nothing.
  COXCompressor codec;
  uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  EXPECT_EQ(codec.Compress(nullptr, 0, out, 4), 0);
  EXPECT_EQ(out[0], 0xEE);
}

TEST(CoxCodec, RunOfFortyOverlapsItsOwnOutput) {
  Bytes run(40, 'x');
  Bytes stream = CompressFresh(run);
  // A literal, then a match from position 1 that overlaps the bytes it is producing; the
  // tail is clipped to the bytes still ahead.
  std::vector<Token> expected = {Lit('x'), Match(1, 17), Match(18, 17), Match(35, 5)};
  EXPECT_EQ(Tokens(stream), expected);
  EXPECT_EQ(stream.size(), 7u);  // 9 + 3 * 14 + 1 bits
  EXPECT_EQ(ExpandFresh(stream, 40), run);
}

TEST(CoxCodec, TieGoesToTheDeeperNode) {
  // At the last "ab" both position 1 ("abYab...") and position 4 ("abXab") match two bytes;
  // the search meets position 4 deeper in the tree, and it wins.
  Bytes in = FromText("abYabXab");
  Bytes stream = CompressFresh(in);
  std::vector<Token> expected = {Lit('a'), Lit('b'), Lit('Y'), Match(1, 2), Lit('X'), Match(4, 2)};
  EXPECT_EQ(Tokens(stream), expected);
  EXPECT_EQ(ExpandFresh(stream, 8), in);
}

TEST(CoxCodec, CapacityLimits) {
  Bytes data = Text(5000);
  Bytes stream = CompressFresh(data);
  int32_t r = 0;
  Bytes part = ExpandFresh(stream, (int32_t)data.size() - 1, &r);
  EXPECT_EQ(r, -1);
  // The bytes produced before the limit stay.
  COXCompressor codec;
  Bytes out(data.size() - 1);
  ASSERT_EQ(codec.Expand(stream.data(), (int32_t)stream.size(), out.data(), (int32_t)out.size()), -1);
  EXPECT_TRUE(std::equal(out.begin(), out.end(), data.begin()));
  EXPECT_EQ(ExpandFresh(stream, (int32_t)data.size(), &r), data);
  EXPECT_EQ(r, (int32_t)data.size());

  // Compress into destinations that are too small: -1, and nothing written past the end
  // (the buffers are exactly the capacity, so AddressSanitizer would see an overrun).
  for (int32_t cap : {0, 1, 2, (int32_t)stream.size() - 1, (int32_t)stream.size()}) {
    Bytes small(cap > 0 ? cap : 1);
    COXCompressor c;
    EXPECT_EQ(c.Compress(data.data(), (int32_t)data.size(), cap > 0 ? small.data() : nullptr, cap), -1)
        << cap;
  }
  Bytes exact(stream.size() + 1);
  COXCompressor c;
  EXPECT_EQ(c.Compress(data.data(), (int32_t)data.size(), exact.data(), (int32_t)exact.size()),
            (int32_t)stream.size());
}

struct RoundTrip {
  const char* name;
  Bytes data;
};

TEST(CoxCodec, RoundTrips) {
  Bytes saw(3000);
  for (size_t i = 0; i < saw.size(); ++i) saw[i] = (uint8_t)(i % 37);
  Bytes periodic(4000);  // a period just under the window, so matches reach far back
  for (size_t i = 0; i < periodic.size(); ++i) periodic[i] = (uint8_t)((i % 509) * 7);
  std::vector<RoundTrip> cases = {
      {"one byte", Bytes{0x42}},
      {"seventeen", Text(17)},
      {"eighteen", Text(18)},
      {"511 zeros", Bytes(511, 0)},
      {"512 bytes", Noise(512, 1)},
      {"513 bytes", Noise(513, 2)},
      {"wrapping text", Text(20000)},
      {"noise", Noise(100000, 3)},
      {"zeros", Bytes(70000, 0)},
      {"sawtooth", saw},
      {"near-window period", periodic},
      {"picture", Picture(160, 120)},
      {"all byte values", [] {
         Bytes b;
         for (int r = 0; r < 8; ++r)
           for (int i = 0; i < 256; ++i) b.push_back((uint8_t)(r % 2 ? 255 - i : i));
         return b;
       }()},
  };
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes stream = CompressFresh(c.data);
    EXPECT_LE((int64_t)stream.size(), COXCompressor::MaxCompressedSize(c.data.size()));
    EXPECT_EQ(ExpandFresh(stream, (int32_t)c.data.size()), c.data);
    Bytes plain;
    EXPECT_EQ(ExpandPlain(stream, &plain, (int32_t)c.data.size()), (int32_t)c.data.size());
  }
}

TEST(CoxCodec, OneObjectServesInterleavedCalls) {
  // The window is shared and never cleared; well-formed streams still decode the same
  // whatever the object did before.
  COXCompressor& codec = COX_Program();
  Bytes a = Text(3000), b = Picture(40, 30);
  Bytes sa(COXCompressor::MaxCompressedSize(a.size())), sb(COXCompressor::MaxCompressedSize(b.size()));
  int32_t na = codec.Compress(a.data(), (int32_t)a.size(), sa.data(), (int32_t)sa.size());
  int32_t nb = codec.Compress(b.data(), (int32_t)b.size(), sb.data(), (int32_t)sb.size());
  ASSERT_GT(na, 0);
  ASSERT_GT(nb, 0);
  Bytes oa(a.size()), ob(b.size());
  EXPECT_EQ(codec.Expand(sb.data(), nb, ob.data(), (int32_t)ob.size()), (int32_t)b.size());
  EXPECT_EQ(codec.Expand(sa.data(), na, oa.data(), (int32_t)oa.size()), (int32_t)a.size());
  EXPECT_EQ(oa, a);
  EXPECT_EQ(ob, b);
}

TEST(CoxCodec, ArbitraryStreamsMatchThePlainDecoderAndStayInBounds) {
  // Garbage exercises what valid streams never contain: position 0, positions not yet
  // written, fields cut by the end of the input. Capacity at the bound never overflows.
  for (uint32_t seed = 1; seed <= 400; ++seed) {
    size_t n = seed % 97;
    Bytes src = Noise(n, seed);
    if (seed % 5 == 0)
      for (size_t i = 0; i < n; ++i) src[i] = (i % 7 == 6) ? 0xF0 : 0x1F;  // match-heavy
    int32_t bound = (int32_t)COXCompressor::MaxExpandedSize(n);
    Bytes plain;
    int32_t expected = ExpandPlain(src, &plain, bound);
    ASSERT_GE(expected, 0) << "bound exceeded, seed " << seed;
    int32_t r = 0;
    Bytes fast = ExpandFresh(src, bound, &r);
    ASSERT_EQ(r, expected) << "seed " << seed;
    plain.resize(expected);
    ASSERT_EQ(fast, plain) << "seed " << seed;
    // A smaller capacity fails at the same byte in both.
    if (expected > 0) {
      Bytes p2;
      int32_t cut = expected - 1;
      EXPECT_EQ(ExpandPlain(src, &p2, cut), -1);
      COXCompressor codec;
      Bytes f2(cut > 0 ? cut : 1);
      EXPECT_EQ(codec.Expand(src.data(), (int32_t)n, cut > 0 ? f2.data() : nullptr, cut), -1);
      f2.resize(cut);
      p2.resize(cut);
      EXPECT_EQ(f2, p2) << "seed " << seed;
    }
  }
  // The densest stream there is: 14-bit matches of length 17 all the way.
  Bytes dense(700);
  COXBitBuffer out(dense.data());
  while (out.Position() < (int32_t)dense.size() - 2) {
    out.PutBit(0);
    out.PutBits(1, 9);
    out.PutBits(15, 4);
  }
  out.FlushBits();
  dense.resize(out.Position());
  Bytes plain;
  EXPECT_GE(ExpandPlain(dense, &plain, (int32_t)COXCompressor::MaxExpandedSize(dense.size())), 0);
}

TEST(CoxBitBuffer, PacksMostSignificantBitFirst) {
  uint8_t buf[4] = {0};
  COXBitBuffer w(buf);
  w.PutBit(1);
  w.PutBits(0x5, 3);   // 101
  w.PutBits(0x1ff, 9); // nine ones
  w.FlushBits();
  EXPECT_EQ(w.Position(), 2);
  EXPECT_EQ(buf[0], 0xDF);  // 1101 1111
  EXPECT_EQ(buf[1], 0xF8);  // 1111 1000
  COXBitBuffer r(buf, 2);
  EXPECT_EQ(r.GetBit(), 1);
  EXPECT_EQ(r.GetBits(3), 5u);
  // Three bits of the last byte are left after this field.
  EXPECT_EQ(r.GetBits(9), 0x1ffu);
  // A field that runs into the end of the input reads as 0, and so does everything after.
  EXPECT_EQ(r.GetBits(3), 0u);
  EXPECT_EQ(r.GetBit(), 0);
  EXPECT_EQ(r.GetBits(8), 0u);
  // A field ending exactly with the last input bit reads as 0 too.
  uint8_t ones[1] = {0xFF};
  COXBitBuffer r2(ones, 1);
  EXPECT_EQ(r2.GetBits(8), 0u);
  COXBitBuffer r3(ones, 1);
  EXPECT_EQ(r3.GetBits(7), 0x7fu);
}

}  // namespace
