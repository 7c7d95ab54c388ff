// Building CONCAT v3.0 archives (prismar-tool tdf pack, the content generator). The program
// itself never writes archives.
#pragma once
#include <cstdint>
#include <vector>

#include "files/concat.h"
#include "files/cox.h"

struct CONCAT_PackStats {
  uint32_t blockLength = 0;       // L of the member just appended
  uint32_t storedChunks = 0;
  uint32_t compressedChunks = 0;
};

// Appends the signature, version 3 and the member count.
void CONCAT_AppendHeader(std::vector<uint8_t>* out, uint32_t count);
// Appends one member entry: its name (at most 127 characters, stored as given), its block
// length and its block. The data is cut into chunks of at most chunkSize bytes (at most
// CONCAT_MaxChunkLength); each chunk is compressed with codec and stored as it is when
// compressing does not make it smaller. The codec's window carries over from call to call, so
// the same members appended in the same order through a fresh codec give the same bytes.
// Returns false (reported) for a bad name or an archive that would pass 2 GB.
bool CONCAT_AppendMember(std::vector<uint8_t>* out, const char* name, const uint8_t* data,
                         uint32_t size, COXCompressor& codec, CONCAT_PackStats* stats = nullptr,
                         uint32_t chunkSize = CONCAT_MaxChunkLength);
