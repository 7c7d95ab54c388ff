// TEXTURE_Add: loads a picture through the image loader and places it in a bloc.
#include "base/memory.h"
#include "engine3d/texture.h"
#include "engine3d/texture_internal.h"
#include "image/image.h"

TW3D_Texture* TEXTURE_Add(const char* name) {
  if (!name) {
    SYSWIN_Error("Adding a texture: %s", "(null)");
    return nullptr;
  }
  if (!TEXTURE_Ready()) {
    SYSWIN_Error("Adding a texture before the texture blocs exist: %s", name);
    return nullptr;
  }
  if (TW3D_Texture* shared = TEXTURE_FindName(name)) return shared;

  TImage* image = IMAGE_Load(name, 32);
  if (!image) {
    SYSWIN_Error("Adding a texture: %s", name);
    return nullptr;
  }
  // IMAGE_Load converts 8- and 24-bit pictures to 32 bits; anything else is not a texture.
  if (image->Bpp != 32 || !image->Bits || image->Width <= 0 || image->Height <= 0) {
    SYSWIN_Error("Adding a texture: %s is not a 32-bit picture", name);
    IMAGE_Free(image);
    return nullptr;
  }
  if (image->Width > (int32_t)TW3D_BLOC_SIZE || image->Height > (int32_t)TW3D_BLOC_SIZE) {
    SYSWIN_Error("Adding a texture: %s is %ix%i, textures are at most 256x256", name,
                 image->Width, image->Height);
    IMAGE_Free(image);
    return nullptr;
  }
  TW3D_Texture* texture =
      TEXTURE_Alloc((uint32_t)image->Width, (uint32_t)image->Height, (const uint32_t*)image->Bits);
  IMAGE_Free(image);
  if (!texture) return nullptr;
  if (!TEXTURE_StoreName(name, texture)) return nullptr;  // the texels stay placed
  return texture;
}
