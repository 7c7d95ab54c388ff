// The CONCAT v3.0 data archive ("orvale.tdf"): a directory of named members, each a block of
// stored or COX-compressed chunks. The archive is read lazily: CONCAT_Init reads only the
// directory; a member is decoded into memory the first time it is opened and stays there until
// CONCAT_Free. While an archive is open it is the file layer's only source of files.
//
// Layout (little-endian): "CONCAT v.3.0 by Mireo/Tessarin" and a zero byte, version byte 3,
// member count N (u32), then N entries: zero-terminated name (at most 127 characters), block
// length L (u32), block of L bytes. A block is the decoded size U (u32) and chunks until their
// decoded sizes add up to U: kind (u8, 0 stored, else compressed), length C (u32), C bytes.
#pragma once
#include <cstdint>

#include "files/file.h"

struct CONCAT_Member {
  char name[128];
  int32_t blockOffset;  // archive position of the block's first byte (behind L)
  int32_t blockLength;  // L
  int32_t size;         // U, set when the member is first opened
  int32_t position;     // read position within the decoded data
  uint8_t used;         // set by the first read or character read; never cleared
  uint8_t* data;        // decoded data, null until first opened; also the member's FileHandle
  uint8_t damaged;      // the block failed to decode; later opens fail at once
};

constexpr uint32_t CONCAT_MaxChunkLength = 1000000;  // compressed chunks and the scratch buffer

// Opens the archive named by path (resolved inside FILE_GetShowDir() like any disk name,
// unless absolute) when enable is true. A missing archive leaves the file layer on the disk
// (a trace line); a file of that name that is not an archive (not a regular file, unreadable,
// another format or version) is reported with the reason and the disk serves too; a damaged
// directory is reported and treated as absent.
void CONCAT_Init(const char* path, bool enable);
// The same reader over bytes in memory; the bytes must stay valid until CONCAT_Free. label
// names the archive in messages. Returns whether the archive is open.
bool CONCAT_InitMemory(const void* bytes, uint32_t size, const char* label);
void CONCAT_Free();
// Traces "copy %s c:\mrofinal" for every member that was read, in table order.
void CONCAT_ListUsed();
bool CONCAT_IsOpen();

// Member functions behind the file layer. A handle is the member's data buffer.
FileHandle CONCAT_FOpen(const char* name);
void CONCAT_FClose(FileHandle handle);
int32_t CONCAT_FRead(void* buffer, uint32_t count, FileHandle handle);  // bytes copied
int CONCAT_FGetChar(FileHandle handle);
void CONCAT_FSeek(FileHandle handle, int32_t offset, int origin);
int32_t CONCAT_FTell(FileHandle handle);
int32_t CONCAT_FSize(FileHandle handle);

// A member name fit for a terminal: control characters (below 32, and 127) become \xNN, so a
// damaged or hostile name cannot move the cursor or recolour the screen. out holds at least
// 4 x 127 + 1 bytes for any member name; longer texts are cut. Returns out.
const char* CONCAT_PrintableName(const char* name, char* out, uint32_t outSize);
constexpr uint32_t CONCAT_PrintableNameSize = 4 * 127 + 1;

// --- inspection, for prismar-tool ---
uint32_t CONCAT_Count();
const CONCAT_Member* CONCAT_GetMember(uint32_t index);
// Opens member `index` (decoding it on first use) whatever its name; null on failure.
FileHandle CONCAT_OpenIndex(uint32_t index);
struct CONCAT_BlockInfo {
  uint32_t decodedSize;      // U
  uint32_t storedChunks;
  uint32_t compressedChunks;
  bool intact;               // the chunk headers fit the block and no stored chunk overshoots U
};
// Walks a member's chunk headers without decoding anything.
bool CONCAT_InspectMember(uint32_t index, CONCAT_BlockInfo* info);
