// A deflate compressor for filtered picture rows, written as a zlib stream. Filtered rows of
// the show's pictures are mostly small residuals with runs of zeros where the picture is flat
// or repeats the row above: entropy coding does nearly all the work, and matches at any
// distance save under one per cent over repeats of the byte just before. So only a few
// distances are tried (the byte before, and those the caller names: a pixel back, a row
// back), which takes a fraction of a general matcher's time; the Huffman codes are made
// anew for blocks of similar statistics.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The most bytes EXPORT_RunDeflater::Compress writes for n bytes of input.
size_t EXPORT_RunDeflateBound(size_t n);

class EXPORT_RunDeflater {
 public:
  // Compresses in[0..n) into out (room for EXPORT_RunDeflateBound(n) bytes) as a zlib stream
  // and returns its size. Matches repeat the byte before or, where longer, the bytes at one
  // of the distances given (up to four; 0 or over 32768 are skipped).
  size_t Compress(const uint8_t* in, size_t n, const uint32_t* distances, int count, uint8_t* out);

  struct Item {        // literals, then a match (len 0: none)
    uint32_t literals;
    uint16_t length;
    uint16_t distance;
  };
  struct Segment {     // a stretch of the input with its symbols' counts
    size_t end;        // input position after it
    size_t items;      // items up to its end
    uint32_t lit[286];
    uint32_t dist[30];
    double bits;       // their cost under entropy coding
  };

 private:
  std::vector<Item> items_;
  std::vector<Segment> segments_;
};
