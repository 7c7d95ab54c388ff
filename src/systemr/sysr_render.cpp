// SystemR camera and frame render: one primary ray per grid point, the nearest hit's surface
// colour splatted over its neighbours. Rendering runs on the calling thread only: the splats of
// neighbouring sample rows overlap, and their write order decides the pixels.
#include <cmath>

#include "systemr/sysr_internal.h"

// ---------------------------------------------------------------------------------------
// Camera
// ---------------------------------------------------------------------------------------

static float FovRadians(float degrees) {
  return (float)((double)degrees * 2.0 * 3.141592653589793 / 360.0);
}

void SYSR_SetCamera(float px, float py, float pz, float tx, float ty, float tz, float ux,
                    float uy, float uz, const float& distance, const float& fov) {
  TRCamera* c = SYSR_State.Camera;
  if (!c) return;
  c->Position = TRVector{px, py, pz};
  c->Target = TRVector{tx, ty, tz};
  c->Up = TRVector{ux, uy, uz};
  c->Distance = distance;
  c->Fov = FovRadians(fov);
  c->HalfWidth = std::tan(c->Fov / 2.0f) * c->Distance;
}

void SYSR_SetFov(float degrees) {
  TRCamera* c = SYSR_State.Camera;
  if (!c) return;
  c->Fov = FovRadians(degrees);
  c->HalfWidth = std::tan(c->Fov / 2.0f) * c->Distance;
}

static TRVector Cross(const TRVector& a, const TRVector& b) {
  return TRVector{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

void SYSR_UpdateCamera(int32_t w, int32_t h) {
  TRCamera* c = SYSR_State.Camera;
  if (!c) return;
  float fw = (float)w, fh = (float)h;
  float aspect = fh / fw;
  TRVector dir = SYSR_Sub(c->Target, c->Position);
  SYSR_Normalize(&dir);
  TRVector right = Cross(dir, c->Up);
  TRVector vert = Cross(right, dir);  // from right before it is normalised
  SYSR_Normalize(&right);
  dir = TRVector{dir.x * c->Distance, dir.y * c->Distance, dir.z * c->Distance};
  SYSR_Normalize(&vert);
  vert = TRVector{vert.x * aspect, vert.y * aspect, vert.z * aspect};
  float H = c->HalfWidth;
  // Corner C at +right +vertical; N at -right (end of the row); O at -vertical (end of the
  // column).
  TRVector C{dir.x + H * (right.x + vert.x), dir.y + H * (right.y + vert.y),
             dir.z + H * (right.z + vert.z)};
  TRVector N{dir.x + H * (vert.x - right.x), dir.y + H * (vert.y - right.y),
             dir.z + H * (vert.z - right.z)};
  TRVector O{dir.x + H * (right.x - vert.x), dir.y + H * (right.y - vert.y),
             dir.z + H * (right.z - vert.z)};
  SYSR_Normalize(&C);
  SYSR_Normalize(&N);
  SYSR_Normalize(&O);
  c->Step[0] = (N.x - C.x) / fw;
  c->Step[1] = (O.x - C.x) / fh;
  c->Step[2] = (N.y - C.y) / fw;
  c->Step[3] = (O.y - C.y) / fh;
  c->Step[4] = (N.z - C.z) / fw;
  c->Step[5] = (O.z - C.z) / fh;
  c->Corner = C;
}

// ---------------------------------------------------------------------------------------
// Render
// ---------------------------------------------------------------------------------------

void SYSR_SetRayLength(const TRVector* dir) {
  SYSR_State.DirLenSq = SYSR_Dot(*dir, *dir);
  SYSR_State.InvDirLenSq = 1.0f / SYSR_State.DirLenSq;
}

void SYSR_PrepareObjects(const TRVector* origin) {
  TRWorld* w = SYSR_State.World;
  if (!w || w->Prepared) return;
  for (uint32_t id = 1; id <= w->ObjectCount; id++) {
    SYSR_SelectObject((uint16_t)id);
    TRObject* o = SYSR_State.Object;
    if (o && o->Ops.Prepare) o->Ops.Prepare(origin);
  }
  w->Prepared = 1;
}

void SYSR_SetCellSize(int32_t size) {
  if (size >= 1) SYSR_State.CellSize = size;
}
int32_t SYSR_GetCellSize() { return SYSR_State.CellSize; }

void SYSR_SetSplatMode(int32_t mode) {
  if (mode >= 0 && mode <= 2) SYSR_State.SplatMode = mode;
}
int32_t SYSR_GetSplatMode() { return SYSR_State.SplatMode; }

// Writes colour at offsets p-1, p, p+1 and p -/+ vertical of the 320 x 240 frame; offsets
// before its start or past its end are dropped.
static inline void Splat(uint32_t* pixels, int32_t p, int32_t vertical, uint32_t colour) {
  const int32_t size = SYSR_FRAME_WIDTH * SYSR_FRAME_HEIGHT;
  const int32_t offs[5] = {p - 1, p, p + 1, p - vertical, p + vertical};
  for (int32_t q : offs)
    if (q >= 0 && q < size) pixels[q] = colour;
}

void SYSR_Render(TRCamera* camera, int32_t width, int32_t height, int32_t reserved,
                 int32_t stepX, int32_t stepY, uint32_t* pixels) {
  (void)reserved;
  TRWorld* w = SYSR_State.World;
  if (!camera || !w || !pixels || stepX < 1 || stepY < 1) return;
  // The steps are scaled for this frame only; the camera keeps its per-pixel steps.
  const float sx = (float)stepX, sy = (float)stepY;
  const TRVector colStep{camera->Step[0] * sx, camera->Step[2] * sx, camera->Step[4] * sx};
  const TRVector rowStep{camera->Step[1] * sy, camera->Step[3] * sy, camera->Step[5] * sy};
  const TRVector origin = camera->Position;
  w->Prepared = 0;
  SYSR_PrepareObjects(&origin);
  // A sample at offset p writes nothing once p - 321 is past the end of the frame; the
  // limits skip only such samples and keep p within int32 for any size a caller passes.
  const int32_t lastUseful = SYSR_FRAME_WIDTH * SYSR_FRAME_HEIGHT + 321;
  if (height > lastUseful / SYSR_FRAME_WIDTH + 1) height = lastUseful / SYSR_FRAME_WIDTH + 1;
  if (width > lastUseful) width = lastUseful;
  static const int32_t kVertical[3] = {319, 320, 321};
  const int32_t vertical = kVertical[SYSR_State.SplatMode];
  const int32_t count = w->ObjectCount;
  TRVector rowDir = camera->Corner;
  for (int32_t y = 0; y < height; y += stepY) {
    TRVector d = rowDir;
    for (int32_t x = 0; x < width; x += stepX) {
      SYSR_SetRayLength(&d);
      float best = SYSR_MAX_DISTANCE;
      int32_t bestId = 0;
      for (int32_t id = 1; id <= count; id++) {
        SYSR_SelectObject((uint16_t)id);
        float t, tFar;
        // Ties keep the lower id: only a strictly nearer hit replaces the best.
        TRObject* o = SYSR_State.Object;
        if (o && o->Ops.IntersectPrimary && o->Ops.IntersectPrimary(&d, &t, &tFar) &&
            t < best) {
          best = t;
          bestId = id;
        }
      }
      if (bestId && best < SYSR_MAX_DISTANCE) {
        TRVector point{origin.x + best * d.x, origin.y + best * d.y, origin.z + best * d.z};
        SYSR_SelectObject((uint16_t)bestId);
        TRColor c{0, 0, 0, 0};
        SYSR_SurfaceColor(&c, &point);
        uint32_t colour = (uint32_t)c.B | ((uint32_t)c.G << 8) | ((uint32_t)c.R << 16) |
                          ((uint32_t)c.A << 24);
        Splat(pixels, y * SYSR_FRAME_WIDTH + x, vertical, colour);
      }
      d = TRVector{d.x + colStep.x, d.y + colStep.y, d.z + colStep.z};
    }
    rowDir = TRVector{rowDir.x + rowStep.x, rowDir.y + rowStep.y, rowDir.z + rowStep.z};
  }
}
