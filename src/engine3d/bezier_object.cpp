// BEZIER_ToObject: the surface's mesh with a texture loaded by name (kept apart from the rest of
// the Bezier code so that its users need the image loader only when they load by name).
#include "engine3d/bezier.h"

bool BEZIER_ToObject(TW3D_BezierSurface* surface, uint32_t columns, uint32_t rows,
                     const char* file) {
  return BEZIER_ToObjectTexture(surface, columns, rows, TEXTURE_Add(file));
}
