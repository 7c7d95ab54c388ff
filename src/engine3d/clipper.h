// The triangle clipper: clips a convex polygon against the planes of the current frustum, in
// the object's own space, carrying per-vertex float attributes (texture coordinates) through
// the clip. It also holds the frustum and the mask of the planes the object's bounding sphere
// crosses.
#pragma once
#include <cstdint>

#include "engine3d/camera.h"
#include "engine3d/math3d.h"

// Capacities of the clipper's own buffers. A given vertex buffer must hold
// TW3D_CLIP_MAX_VERTICES vectors and a given attribute buffer
// TW3D_CLIP_MAX_VERTICES * TW3D_CLIP_MAX_ATTRIBUTES floats. A triangle clipped by all six planes
// has at most nine vertices, so the drawers' four attributes always fit.
constexpr uint32_t TW3D_CLIP_MAX_VERTICES = 32;
constexpr uint32_t TW3D_CLIP_MAX_ATTRIBUTES = 4;
constexpr float TW3D_CLIP_TOLERANCE = 0.00001f;

class TW3D_TriangleClipper {
 public:
  enum : uint32_t {
    OwnsVerticesA = 0x01, GivenVerticesA = 0x02, OwnsVerticesB = 0x04, GivenVerticesB = 0x08,
    OwnsAttributesA = 0x10, GivenAttributesA = 0x20, OwnsAttributesB = 0x40,
    GivenAttributesB = 0x80,
  };

  // Null buffers are allocated by the clipper; given ones are used as they are.
  TW3D_TriangleClipper(TW3D_Vector* verticesA, TW3D_Vector* verticesB, float* attributesA,
                       float* attributesB);
  ~TW3D_TriangleClipper();
  TW3D_TriangleClipper(const TW3D_TriangleClipper&) = delete;
  TW3D_TriangleClipper& operator=(const TW3D_TriangleClipper&) = delete;

  // Clip against every plane whose mask bit is set, in plane order.
  //  1: no plane changed the polygon (vertices/attributes are the caller's arrays);
  //  -1: it was clipped (they point into the clipper's buffers);
  //  0: wholly outside, or shrank below three vertices: do not draw.
  // The result polygon is vertexCount vertices at vertices (and attributes).
  int32_t ClipWithAttributes(const TW3D_Vector* verts, uint32_t count, const float* attrs,
                             uint32_t attrCount);
  int32_t Clip(const TW3D_Vector* verts, uint32_t count);

  uint32_t flags = 0;
  uint32_t attributeCount = 0;
  float* attributesA = nullptr;
  float* attributesB = nullptr;
  TW3D_Vector* verticesA = nullptr;
  TW3D_Vector* verticesB = nullptr;
  TW3D_Frustum frustum = {};
  uint32_t mask = 0;  // bit i set: clip against plane i
  uint32_t vertexCount = 0;
  const TW3D_Vector* vertices = nullptr;
  const float* attributes = nullptr;

 private:
  int32_t Run(const TW3D_Vector* verts, uint32_t count, const float* attrs, uint32_t attrCount,
              bool withAttributes);
};
