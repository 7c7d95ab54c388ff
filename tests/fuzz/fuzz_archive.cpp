// The CONCAT archive: the directory, every member's chunk walk and decoding, and reads of the
// members by name through the file layer.
#include <cstdint>
#include <vector>

#include "files/concat.h"
#include "files/file.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Setup();
  if (size > UINT32_MAX) return 0;
  if (!CONCAT_InitMemory(data, (uint32_t)size, "orvale.tdf")) return 0;
  std::vector<uint8_t> bytes;
  for (uint32_t i = 0; i < CONCAT_Count(); ++i) {
    CONCAT_BlockInfo info;
    CONCAT_InspectMember(i, &info);
    const CONCAT_Member* m = CONCAT_GetMember(i);
    FileHandle h = nullptr;
    if (!FILE_Open(&h, m->name, "rb") || !h) continue;
    int32_t n = FILE_Size(h);
    if (n > 0) {
      bytes.assign((size_t)n, 0);
      FILE_Read(bytes.data(), 1, (uint32_t)n, h);
      FILE_Seek(h, -1, 2);
      FILE_GetChar(h);
      FILE_Seek(h, n + 5, 0);  // past the end: reads give nothing
      FILE_Read(bytes.data(), 1, 1, h);
    }
    FILE_Close(h);
  }
  char shown[CONCAT_PrintableNameSize];
  for (uint32_t i = 0; i < CONCAT_Count(); ++i)
    CONCAT_PrintableName(CONCAT_GetMember(i)->name, shown, sizeof shown);
  CONCAT_Free();
  return 0;
}
