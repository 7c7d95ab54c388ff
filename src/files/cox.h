// The COX codec: a sliding-window dictionary coder with a 512-byte window, fixed-width fields
// and no entropy coding. Every token is a literal byte or a (window position, length) pair.
//
// Stream format, bits packed most significant first:
//   literal  1 + byte (8 bits)
//   match    0 + window position P (9 bits, 1..511) + length-2 (4 bits, lengths 2..17)
//   end      0, then zero bits up to the byte boundary; the decoder sees the end when its input
//            runs out while it reads the position field.
// Both sides write every output byte into the window at a write position that starts at 1 and
// advances modulo 512; a match copies byte by byte from (P + i) mod 512, so it may overlap the
// bytes it is producing.
#pragma once
#include <cstdint>

// Bit packing over a caller's byte buffer (not owned).
class COXBitBuffer {
 public:
  explicit COXBitBuffer(uint8_t* buffer);              // writing
  COXBitBuffer(const uint8_t* buffer, int32_t size);   // reading
  virtual ~COXBitBuffer();

  // Writes beyond limit bytes are counted in position but not stored: the encoder checks the
  // position after each token and fails, so an undersized destination is never overrun.
  void LimitWrites(int32_t limit) { limit_ = limit; }

  void PutBit(int bit);
  void PutBits(uint32_t value, int n);  // bit n-1 first
  void FlushBits();                     // pads the pending byte with zero bits and stores it
  int GetBit();                         // 0 or 1; 0 once the input is used up
  // Reads an n-bit field, most significant bit first. A field that runs into the end of the
  // input reads as 0: the decoder's end marker relies on this.
  uint32_t GetBits(int n);

  int32_t Position() const { return position_; }

 private:
  friend class COXCompressor;  // the fast decoder hands its bit position back to the reader
  uint8_t* data_;
  const uint8_t* input_;
  uint8_t mask_;
  int32_t position_;
  uint32_t current_;
  int32_t size_;
  int32_t limit_;

  void Store();
};

class COXCompressor {
 public:
  COXCompressor();
  virtual ~COXCompressor();
  COXCompressor(const COXCompressor&) = delete;
  COXCompressor& operator=(const COXCompressor&) = delete;

  // Decodes one stream into dst. Returns the number of bytes produced, or -1 as soon as the
  // output would exceed capacity (the bytes produced so far stay in dst). The whole capacity
  // is zero-filled first.
  int32_t Expand(const uint8_t* src, int32_t srcLength, uint8_t* dst, int32_t capacity);
  // Encodes src into dst. Returns the number of bytes written, 0 for an empty source, or -1
  // when the output reaches capacity (dst then holds an unusable partial stream; nothing is
  // written at or past dst + capacity).
  // The window is shared with Expand and never cleared between calls: bytes a stream does not
  // overwrite are left from earlier calls, and the encoder's searches may look at them at the
  // end of a short input, so the exact output depends on the calls made before on this object.
  int32_t Compress(const uint8_t* src, int32_t srcLength, uint8_t* dst, int32_t capacity);

  // The largest output any stream of srcLength bytes can expand to (a match token of 14 bits
  // yields at most 17 bytes, plus a short tail when the input ends inside a token).
  static int64_t MaxExpandedSize(int64_t srcLength) { return srcLength * 10 + 34; }
  // A capacity Compress never reaches: every token a literal (9 bits per byte) plus the end.
  static int64_t MaxCompressedSize(int64_t srcLength) { return srcLength + srcLength / 8 + 3; }

 private:
  struct Node {
    int32_t parent;
    int32_t smaller;
    int32_t larger;
  };
  static constexpr int kWindow = 512;
  static constexpr int kRoot = 512;
  static constexpr int kLookAhead = 17;

  uint8_t* window_;  // kWindow bytes, then a mirror of the first kLookAhead
  Node tree_[kWindow + 1];

  void SetWindow(int p, uint8_t c) {
    window_[p] = c;
    if (p < kLookAhead) window_[p + kWindow] = c;
  }

  int InsertNode(int c, int* matchPosition);
  void RemoveNode(int p);
  void LiftNode(int p, int k);     // k takes p's place, p leaves the tree
  void ReplaceNode(int o, int n);  // n takes o's place with o's children, o leaves the tree
  int32_t ExpandSlow(COXBitBuffer& in, uint8_t* dst, int32_t capacity, int32_t produced,
                     int* writePos);
};

// The program's one codec object, constructed before main and alive until exit. The archive
// expands with it; the tools compress with it.
COXCompressor& COX_Program();
