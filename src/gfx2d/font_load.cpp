// Loading a font from its picture file (kept apart from the cutting so that the cutting and the
// drawing can be used without the picture loaders).
#include "base/memory.h"
#include "gfx2d/font.h"
#include "image/image.h"

FONT_Font* FONT_Load(const char* path) {
  TImage* picture = IMAGE_Load(path, 8);  // palette indices, no conversion
  if (!picture || !picture->Bits) {
    SYSWIN_Error("Cannot load the font picture %s", path ? path : "(null)");
    if (picture) IMAGE_Free(picture);
    return nullptr;
  }
  FONT_Font* font = FONT_FromImage(picture, path);
  IMAGE_Free(picture);
  return font;
}
