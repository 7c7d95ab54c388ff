/*
 * Turns camera settings into a projection and a view frustum. Filling a camera derives its focal
 * scales and the eye and corner points of its view; selecting it copies the record, and projecting
 * and frustum building read that copy alone. A changed camera therefore takes effect only once it
 * is selected again, and one must be selected before a frustum is built for the sphere test.
 */
#include "engine3d/camera.h"

#include <cmath>

#include "base/memory.h"
#include "base/trig.h"

namespace {
// The current projection: a copy of the camera last selected.
TW3D_Camera g_projection;
TW3D_Camera* g_default = nullptr;
}  // namespace

void CAMERA_Set(TW3D_Camera* camera, uint32_t width, uint32_t height, float cx, float cy,
                float zNear, float zFar, float fov, float aspect) {
  if (!camera) {
    SYSWIN_Error("Setting a NULL camera");
    return;
  }
  float w = (float)width, h = (float)height;
  camera->width = w;
  camera->height = h;
  camera->fov = fov;
  camera->cx = cx - 0.5f;
  camera->cy = cy - 0.5f;
  camera->zFar = zFar;
  camera->zNear = zNear;
  // The tangent as the quotient of the program's own sine and cosine, the same on every machine.
  const float half = fov * TW3D_PI / 180.0f * 0.5f;
  float t = (float)(TRIG_Sin(half) / TRIG_Cos(half));
  // With w = 640 and t = 1, fx is 320: a point on the right edge of the view has x = z * t and
  // lands 320 pixels from the centre.
  camera->fx = w / (2.0f * t);
  camera->fy = aspect * camera->fx;
  // Half width and half height at the near plane. Dividing by aspect cancels the factor in fy, so
  // the top edge projects h / 2 from the centre.
  float u = zNear * t, a = u * (h / w) / aspect;
  float U = zFar * t, A = U * (h / w) / aspect;
  TW3D_Vector* p = camera->points;
  VECTOR_Set(&p[0], 0.0f, 0.0f, 0.0f);
  VECTOR_Set(&p[1], -u, -a, zNear);
  VECTOR_Set(&p[2], -u, a, zNear);
  VECTOR_Set(&p[3], u, a, zNear);
  VECTOR_Set(&p[4], u, -a, zNear);
  VECTOR_Set(&p[5], -U, -A, zFar);
  VECTOR_Set(&p[6], -U, A, zFar);
  VECTOR_Set(&p[7], U, A, zFar);
}

TW3D_Camera* CAMERA_New(uint32_t width, uint32_t height, float cx, float cy, float zNear,
                        float zFar, float fov, float aspect) {
  TW3D_Camera* camera = (TW3D_Camera*)GetMem(sizeof(TW3D_Camera));
  if (!camera) {
    SYSWIN_Error("Not enough memory for a camera");
    return nullptr;
  }
  CAMERA_Set(camera, width, height, cx, cy, zNear, zFar, fov, aspect);
  return camera;
}

void CAMERA_Free(TW3D_Camera* camera) {
  // Keeps the default from pointing at a freed camera. The current projection is a copy and is not
  // affected.
  if (camera && camera == g_default) g_default = nullptr;
  FreeMem(camera);
}

void CAMERA_SetDefault(TW3D_Camera* camera) { g_default = camera; }
TW3D_Camera* CAMERA_GetDefault() { return g_default; }
bool CAMERA_SelectDefault() { return g_default ? CAMERA_Select(g_default) : false; }

bool CAMERA_Select(TW3D_Camera* camera) {
  if (!camera) {
    SYSWIN_Error("Selecting a NULL camera");
    return false;
  }
  g_projection = *camera;
  return true;
}

const TW3D_Camera* CAMERA_Current() { return &g_projection; }

void CAMERA_Project(TW3D_Vector* out, const TW3D_Vector* p) {
  float z = 1.0f / p->z;
  float x = z * (p->x * g_projection.fx) + g_projection.cx;
  float y = z * (-p->y * g_projection.fy) + g_projection.cy;
  out->x = x;
  out->y = y;
  out->z = z;
}

void CAMERA_BuildFrustum(TW3D_Frustum* frustum, const TW3D_Matrix* m) {
  TW3D_Matrix inv;
  // This inverse holds only for a rotation plus translation; a scaled m would give wrong planes.
  MATRIX_InvertRigid(&inv, m);
  TW3D_Vector v[8];
  for (int i = 0; i < 8; i++) MATRIX_Transform(&v[i], &g_projection.points[i], &inv);
  frustum->planeCount = 6;
  frustum->eye = v[0];
  // The point order decides the normal's side: swapping the last two points would turn it outwards
  // and reverse the sphere test.
  PLANE_FromPoints(&frustum->planes[0], &v[0], &v[2], &v[1]);  // left
  PLANE_FromPoints(&frustum->planes[1], &v[0], &v[3], &v[2]);  // top
  PLANE_FromPoints(&frustum->planes[2], &v[0], &v[4], &v[3]);  // right
  PLANE_FromPoints(&frustum->planes[3], &v[0], &v[1], &v[4]);  // bottom
  PLANE_FromPoints(&frustum->planes[4], &v[1], &v[3], &v[2]);  // near
  PLANE_FromPoints(&frustum->planes[5], &v[5], &v[6], &v[7]);  // far
}

int32_t CAMERA_TestSphere(const TW3D_Sphere* sphere, const TW3D_Frustum* frustum) {
  if (frustum->planeCount == 0) return -1;
  uint32_t count = frustum->planeCount < 6 ? frustum->planeCount : 6;
  int32_t mask = 0;
  bool allInside = true, allOutside = true;
  float r = sphere->radius;
  for (uint32_t i = 0; i < count; i++) {
    float dist = PLANE_Distance(&frustum->planes[i], &sphere->centre);
    if (dist < r) {
      mask |= 1 << i;
      allInside = false;
    }
    if (dist > -r) allOutside = false;
  }
  if (allInside) return -1;
  // Being outside one plane is not enough for 0. With radius 1, distance -3 to plane 2 and 5 to
  // the others, the result is mask 4, and the clipper does the rejecting.
  if (allOutside) return 0;
  return mask;
}
