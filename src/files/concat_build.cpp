/*
 * Writes archive bytes into a growing vector: CONCAT_AppendHeader once, then CONCAT_AppendMember
 * for as many members as the header's count promised. A member's block length is known only once
 * its chunks are packed, so a placeholder goes out first and PatchU32 overwrites it.
 */
#include "files/concat_build.h"

#include <cstring>

#include "base/memory.h"

namespace {

// Must match the copy in concat.cpp byte for byte, or the reader refuses the archive.
const char kSignature[] = "CONCAT v.3.0 by Mireo/Tessarin";

void PutU32(std::vector<uint8_t>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back((uint8_t)(v >> (8 * i)));
}

void PatchU32(std::vector<uint8_t>* out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*out)[at + i] = (uint8_t)(v >> (8 * i));
}

}  // namespace

void CONCAT_AppendHeader(std::vector<uint8_t>* out, uint32_t count) {
  out->insert(out->end(), kSignature, kSignature + sizeof kSignature);  // with its zero byte
  out->push_back(3);
  PutU32(out, count);
}

bool CONCAT_AppendMember(std::vector<uint8_t>* out, const char* name, const uint8_t* data,
                         uint32_t size, COXCompressor& codec, CONCAT_PackStats* stats,
                         uint32_t chunkSize) {
  size_t nameLength = name ? std::strlen(name) : 0;
  if (!name || nameLength > 127) {
    SYSWIN_Error("CONCAT: member name %s is longer than 127 characters", name ? name : "(null)");
    return false;
  }
  if (chunkSize == 0 || chunkSize > CONCAT_MaxChunkLength) chunkSize = CONCAT_MaxChunkLength;
  // Stored chunks cost 5 bytes each on top of the data; refuse anything near the 2 GB limit
  // of the block offsets before building it.
  uint64_t worst = out->size() + nameLength + 9 + (uint64_t)size + 5ull * (size / chunkSize + 1);
  // Nothing has been appended yet, so a refusal leaves out unchanged. The 9 is the name's zero
  // byte and two 4-byte lengths; size 10 in chunks of 4 counts 10 / 4 + 1 = 3 chunk headers.
  if (worst > (uint64_t)INT32_MAX) {
    SYSWIN_Error("CONCAT: member %s would take the archive past 2 GB", name);
    return false;
  }
  CONCAT_PackStats local;
  out->insert(out->end(), name, name + nameLength + 1);
  const size_t lengthAt = out->size();
  PutU32(out, 0);  // L, patched below
  PutU32(out, size);

  std::vector<uint8_t> packed(chunkSize);
  for (uint32_t done = 0; done < size;) {
    uint32_t n = size - done < chunkSize ? size - done : chunkSize;
    // With n as capacity, Compress gives up with -1 on data it cannot shrink, and the chunk is
    // stored.
    int32_t c = codec.Compress(data + done, (int32_t)n, packed.data(), (int32_t)n);
    if (c > 0 && (uint32_t)c < n) {
      out->push_back(1);
      PutU32(out, (uint32_t)c);
      out->insert(out->end(), packed.begin(), packed.begin() + c);
      local.compressedChunks++;
    } else {
      out->push_back(0);
      PutU32(out, n);
      out->insert(out->end(), data + done, data + done + n);
      local.storedChunks++;
    }
    done += n;
  }
  // Leaves out L's own 4 bytes: three stored bytes give 4 + 5 + 3 = 12.
  local.blockLength = (uint32_t)(out->size() - lengthAt - 4);
  PatchU32(out, lengthAt, local.blockLength);
  if (stats) *stats = local;
  return true;
}
