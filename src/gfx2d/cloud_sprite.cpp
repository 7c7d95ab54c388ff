// Sprite pictures of a cloud (kept apart from the drawing so that the drawing can be used
// without the picture loaders).
#include <cstring>

#include "base/memory.h"
#include "gfx2d/cloud.h"

namespace {

// Loads a sprite picture into the record; false (reported) when it cannot be had or cannot be
// read as 64 x 64 pixels of the wanted depth.
bool LoadSprite(TImage* record, const char* path, int32_t bpp) {
  TImage* picture = IMAGE_Load(path, bpp);
  if (!picture) return false;
  const int32_t bytes = bpp / 8;
  if (!picture->Bits || picture->Bpp != bpp || picture->Width != 64 || picture->Height < 64 ||
      picture->Pitch != 64 * bytes) {
    SYSWIN_Error("Sprite %s is not a %i-bit picture 64 pixels wide and 64 high",
                 path ? path : "(null)", bpp);
    IMAGE_Free(picture);
    return false;
  }
  if (record->Bits) IMAGE_Free(record);
  *record = *picture;  // the record is copied; the pixels and palette move with it
  return true;
}

}  // namespace

bool CLOUD_LoadSprite8(CLOUD_Cloud* cloud, const char* path) {
  if (!cloud || !LoadSprite(&cloud->Sprite8, path, 8)) return false;
  cloud->Sprite8Bits = cloud->Sprite8.Bits;
  return true;
}

bool CLOUD_LoadSprite32(CLOUD_Cloud* cloud, const char* path) {
  if (!cloud || !LoadSprite(&cloud->Sprite32, path, 32)) return false;
  cloud->Sprite32Bits = (uint32_t*)cloud->Sprite32.Bits;
  return true;
}

void CLOUD_Free(CLOUD_Cloud* cloud) {
  if (!cloud) return;
  if (cloud->Sprite8Bits) IMAGE_Free(&cloud->Sprite8);
  if (cloud->Sprite32Bits) IMAGE_Free(&cloud->Sprite32);
  std::memset(&cloud->Sprite8, 0, sizeof cloud->Sprite8);
  std::memset(&cloud->Sprite32, 0, sizeof cloud->Sprite32);
  cloud->Sprite8Bits = nullptr;
  cloud->Sprite32Bits = nullptr;
}
