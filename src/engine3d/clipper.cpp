/*
 * Cuts a convex polygon by the frustum planes selected in mask, one plane after another,
 * interpolating the attributes along with the positions. Clip and ClipWithAttributes both go
 * through Run, which feeds the result of each ClipPlane call into the next. Two pairs of buffers,
 * A and B, take turns as output, because ClipPlane cannot write over the polygon it is reading.
 * The caller sets frustum and mask first, and must use the result before the next run reuses the
 * buffers.
 */
#include "engine3d/clipper.h"

#include "base/memory.h"
#include "engine3d/object.h"

namespace {

// Clips the polygon (in, n) against one plane into (out, outAttr). Returns -1 when no vertex
// is further out than the tolerance (nothing to do), 0 when none is further in than it or the
// result has fewer than three vertices, 1 with *outCount set otherwise. attrCount 0 skips the
// attributes. A result that would not fit maxOut vertices is dropped (0).
int32_t ClipPlane(const TW3D_Plane* plane, const TW3D_Vector* in, const float* inAttr,
                  uint32_t n, uint32_t attrCount, TW3D_Vector* out, float* outAttr,
                  uint32_t maxOut, uint32_t* outCount) {
  // One distance per input vertex, so n must not exceed TW3D_CLIP_MAX_VERTICES; Run checks this
  // before calling.
  float dist[TW3D_CLIP_MAX_VERTICES];
  bool anyOut = false, anyIn = false;
  for (uint32_t i = 0; i < n; i++) {
    dist[i] = PLANE_Distance(plane, &in[i]);
    if (dist[i] < -TW3D_CLIP_TOLERANCE) anyOut = true;
    if (dist[i] >= TW3D_CLIP_TOLERANCE) anyIn = true;
  }
  if (!anyOut) return -1;
  if (!anyIn) return 0;

  uint32_t count = 0;
  auto emitVertex = [&](uint32_t k) {
    if (count >= maxOut) return false;
    out[count] = in[k];
    for (uint32_t a = 0; a < attrCount; a++) outAttr[count * attrCount + a] = inAttr[k * attrCount + a];
    count++;
    return true;
  };
  // Adds the point at fraction t from vertex p to vertex c. Attributes use the same t as the
  // position, which is correct because clipping happens before the perspective divide.
  auto emitCrossing = [&](uint32_t p, uint32_t c, float t) {
    if (count >= maxOut) return false;
    VECTOR_Lerp(&out[count], &in[p], &in[c], t);
    for (uint32_t a = 0; a < attrCount; a++) {
      float pa = inAttr[p * attrCount + a], ca = inAttr[c * attrCount + a];
      outAttr[count * attrCount + a] = pa + t * (ca - pa);
    }
    count++;
    return true;
  };

  // Walks the edges starting from vertex 0 and wraps round to it, so the closing edge is handled
  // and vertex 0 comes last. Distances 3, 1, -1 give vertex 1, a crossing at t = 0.5, a crossing
  // at t = 0.25 and vertex 0: four vertices in the original winding.
  uint32_t prev = 0;
  float prevDist = dist[0];
  bool inside = dist[0] >= 0.0f;
  for (uint32_t k = 1; k <= n; k++) {
    uint32_t cur = k % n;
    float curDist = dist[cur];
    bool ok = true;
    if (inside) {
      if (curDist >= 0.0f) {
        ok = emitVertex(cur);
      } else if (curDist < -TW3D_CLIP_TOLERANCE) {
        // The state changes to outside only below -tolerance, and back only at +tolerance or more.
        // The two distances therefore differ at each crossing and the division never has a zero
        // denominator.
        ok = emitCrossing(prev, cur, prevDist / (prevDist - curDist));
        inside = false;
      }
      // -tolerance <= curDist < 0: dropped, no crossing, still inside.
    } else if (curDist >= TW3D_CLIP_TOLERANCE) {
      // Coming back in adds two vertices, the crossing and the current one, which is how a polygon
      // grows by a vertex.
      ok = emitCrossing(prev, cur, prevDist / (prevDist - curDist)) && emitVertex(cur);
      inside = true;
    }
    if (!ok) return 0;
    prev = cur;
    prevDist = curDist;
  }
  *outCount = count;
  return count > 2 ? 1 : 0;
}

}  // namespace

// Each buffer is either given or allocated, and its flag records which, so that the destructor
// releases just the allocated ones. If an allocation fails the pointer stays null with no flag,
// and Run returns 0 when it would need that buffer.
TW3D_TriangleClipper::TW3D_TriangleClipper(TW3D_Vector* va, TW3D_Vector* vb, float* aa,
                                           float* ab) {
  const uint32_t vbytes = TW3D_CLIP_MAX_VERTICES * sizeof(TW3D_Vector);
  const uint32_t abytes = TW3D_CLIP_MAX_VERTICES * TW3D_CLIP_MAX_ATTRIBUTES * sizeof(float);
  if (va) {
    verticesA = va;
    flags |= GivenVerticesA;
  } else if ((verticesA = (TW3D_Vector*)GetMem(vbytes))) {
    flags |= OwnsVerticesA;
  }
  if (vb) {
    verticesB = vb;
    flags |= GivenVerticesB;
  } else if ((verticesB = (TW3D_Vector*)GetMem(vbytes))) {
    flags |= OwnsVerticesB;
  }
  if (aa) {
    attributesA = aa;
    flags |= GivenAttributesA;
  } else if ((attributesA = (float*)GetMem(abytes))) {
    flags |= OwnsAttributesA;
  }
  if (ab) {
    attributesB = ab;
    flags |= GivenAttributesB;
  } else if ((attributesB = (float*)GetMem(abytes))) {
    flags |= OwnsAttributesB;
  }
  SYSWIN_Trace("v1: %p v2: %p i1: %p i2: %p", (void*)verticesA, (void*)verticesB,
               (void*)attributesA, (void*)attributesB);
}

TW3D_TriangleClipper::~TW3D_TriangleClipper() {
  SYSWIN_Trace("Freeing TW3D_TriangleClipper");
  if (flags & OwnsVerticesA) FreeMem(verticesA);
  if (flags & OwnsVerticesB) FreeMem(verticesB);
  if (flags & OwnsAttributesA) FreeMem(attributesA);
  if (flags & OwnsAttributesB) FreeMem(attributesB);
  TW3D_ForgetClipper(this);
}

int32_t TW3D_TriangleClipper::Run(const TW3D_Vector* verts, uint32_t count, const float* attrs,
                                  uint32_t attrCount, bool withAttributes) {
  // Start with the caller's arrays as the result, so that the early returns of 1 already describe
  // a valid polygon without copying it.
  vertices = verts;
  vertexCount = count;
  attributes = withAttributes ? attrs : nullptr;
  attributeCount = withAttributes ? attrCount : 0;
  if (frustum.planeCount == 0) return 1;
  uint32_t planes = frustum.planeCount < 6 ? frustum.planeCount : 6;
  // Drops mask bits that have no plane: with six planes, a mask of all ones becomes 63.
  uint32_t active = mask & ((1u << planes) - 1u);
  if (active == 0) return 1;

  uint32_t ac = withAttributes ? attrCount : 0;
  // These limits apply only once a plane is active; an unclipped polygon may be larger. Callers
  // must go by the return value, since these refusals leave vertexCount at count.
  if (count > TW3D_CLIP_MAX_VERTICES || !verticesA || !verticesB) return 0;
  if (ac && (!attrs || !attributesA || !attributesB)) return 0;
  uint32_t maxOut = TW3D_CLIP_MAX_VERTICES;
  // The attribute buffers hold a fixed number of floats, so more attributes mean fewer vertices:
  // up to 4 leave the limit at 32, while 8 lower it to 16.
  if (ac && TW3D_CLIP_MAX_VERTICES * TW3D_CLIP_MAX_ATTRIBUTES / ac < maxOut)
    maxOut = TW3D_CLIP_MAX_VERTICES * TW3D_CLIP_MAX_ATTRIBUTES / ac;
  if (count > maxOut) return 0;

  int32_t result = 1;
  bool toB = true;  // the first change goes to buffers B, the next to A, and so on
  for (uint32_t i = 0; i < planes; i++) {
    if (!(active & (1u << i))) continue;
    TW3D_Vector* outV = toB ? verticesB : verticesA;
    float* outA = toB ? attributesB : attributesA;
    uint32_t outCount = 0;
    int32_t r = ClipPlane(&frustum.planes[i], vertices, attributes, vertexCount, ac, outV, outA,
                          maxOut, &outCount);
    if (r == 0) {
      vertexCount = 0;
      return 0;
    }
    // Buffers swap only when a plane really cut something. After -1 the polygon stays where it is
    // and the same output buffer remains free for the next plane.
    if (r == 1) {
      vertices = outV;
      attributes = ac ? outA : attributes;
      vertexCount = outCount;
      toB = !toB;
      result = -1;
    }
  }
  return result;
}

int32_t TW3D_TriangleClipper::ClipWithAttributes(const TW3D_Vector* verts, uint32_t count,
                                                 const float* attrs, uint32_t attrCount) {
  return Run(verts, count, attrs, attrCount, true);
}

int32_t TW3D_TriangleClipper::Clip(const TW3D_Vector* verts, uint32_t count) {
  return Run(verts, count, nullptr, 0, false);
}
