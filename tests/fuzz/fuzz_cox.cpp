// The COX codec: Expand with a capacity from the input's first bytes, the bound that no
// stream exceeds, and the round trip of short inputs through Compress.
#include <cstdint>
#include <cstring>
#include <vector>

#include "files/cox.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Setup();
  if (size < 2 || size > (1u << 20)) return 0;
  // The first two bytes pick the capacity: up to 64 KiB, so small capacities are common.
  int32_t capacity = (int32_t)(data[0] | (data[1] << 8));
  const uint8_t* stream = data + 2;
  int32_t length = (int32_t)(size - 2);
  // The window outlives a call (a stream may copy bytes it never wrote from an earlier one), so
  // each comparison is between objects that start alike: new ones.
  COXCompressor first, second, packer, unpacker;

  // An exact-size heap block: any write at or past the capacity is caught.
  std::vector<uint8_t> out((size_t)capacity);
  int32_t n = first.Expand(stream, length, capacity ? out.data() : nullptr, capacity);
  if (n > capacity) fuzz::Fail("Expand produced more than its capacity");

  int64_t bound = COXCompressor::MaxExpandedSize(length);
  std::vector<uint8_t> whole((size_t)bound);
  int32_t all = second.Expand(stream, length, whole.data(), (int32_t)bound);
  if (all < 0) fuzz::Fail("a stream expanded past MaxExpandedSize");
  if (n >= 0 && (n != all || (n > 0 && memcmp(out.data(), whole.data(), (size_t)n) != 0)))
    fuzz::Fail("a smaller capacity changed the output");

  // The encoder is no reader of outside data and costs far more per byte: the round trip
  // takes short inputs only, so most runs go to the decoder.
  if (length > 256) return 0;
  std::vector<uint8_t> packed((size_t)COXCompressor::MaxCompressedSize(length));
  int32_t c = packer.Compress(stream, length, packed.data(), (int32_t)packed.size());
  if (c < 0) fuzz::Fail("Compress reached MaxCompressedSize");
  std::vector<uint8_t> back((size_t)length + 1);
  int32_t r = unpacker.Expand(packed.data(), c, back.data(), length);
  if (r != length || memcmp(back.data(), stream, (size_t)length) != 0)
    fuzz::Fail("the round trip through Compress and Expand changed the data");
  return 0;
}
