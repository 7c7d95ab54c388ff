// Cameras, the current projection and the view frustum. One camera at a time is the current
// projection; CAMERA_Project and the frustum builder read it.
#pragma once
#include <cstdint>

#include "engine3d/math3d.h"

struct TW3D_Camera {
  float fx, fy;               // focal scales: width / (2 tan(fov/2)), aspect * fx
  TW3D_Vector points[8];      // eye, near BL, TL, TR, BR, far BL, TL, TR (camera space)
  float fov;                  // horizontal field of view, degrees
  float width, height;        // projection rectangle, pixels
  float cx, cy;               // its centre, stored as the given centre minus 0.5
  float zFar, zNear;
};

// Planes in the object's own space: 0 left, 1 top, 2 right, 3 bottom, 4 near, 5 far; every
// normal points into the frustum.
struct TW3D_Frustum {
  uint32_t planeCount;  // 6 once built, 0 before
  TW3D_Vector eye;      // the eye in object space
  TW3D_Plane planes[6];
};

// A bounding sphere: centre then radius.
struct TW3D_Sphere {
  TW3D_Vector centre;
  float radius;
};

TW3D_Camera* CAMERA_New(uint32_t width, uint32_t height, float cx, float cy, float zNear,
                        float zFar, float fov, float aspect);
void CAMERA_Set(TW3D_Camera* camera, uint32_t width, uint32_t height, float cx, float cy,
                float zNear, float zFar, float fov, float aspect);
// Ends the use of a camera; the record itself stays valid.
void CAMERA_Free(TW3D_Camera* camera);
// Copies the camera into the current projection. A null camera is reported and changes nothing.
bool CAMERA_Select(TW3D_Camera* camera);
// out.z = 1/p.z, out.x = out.z*(p.x*fx) + cx, out.y = out.z*(-p.y*fy) + cy with the current
// projection. out may be p.
void CAMERA_Project(TW3D_Vector* out, const TW3D_Vector* p);
// Builds the six planes in object space for the object-to-camera matrix m.
void CAMERA_BuildFrustum(TW3D_Frustum* frustum, const TW3D_Matrix* m);
// -1: wholly inside every plane; 0: wholly outside every plane at once; otherwise the mask of
// the planes the sphere reaches or crosses (bit i for plane i). An unbuilt frustum gives -1.
int32_t CAMERA_TestSphere(const TW3D_Sphere* sphere, const TW3D_Frustum* frustum);
// The current projection's camera copy (for drawers and tests).
const TW3D_Camera* CAMERA_Current();
// The default camera (the driver's main camera): parts that select a camera of their own
// select it again with CAMERA_SelectDefault before they return. Without one nothing changes.
void CAMERA_SetDefault(TW3D_Camera* camera);
TW3D_Camera* CAMERA_GetDefault();
bool CAMERA_SelectDefault();
