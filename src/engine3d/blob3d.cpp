#include "engine3d/blob3d.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "base/memory.h"
#include "base/syswin.h"
#include "engine3d/blob3d_tables.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

struct Blob3DState {
  int32_t nx, ny, nz;
  int32_t* edges;  // 12 vertex numbers per cell of one slice, -1: not made yet
  // The SIMD form's vertex numbers by grid edge, nx * ny each: x and y edges of the slice's
  // lower and upper faces and the z edges between them; and one bit per sample (below the
  // threshold) for every row of the grid. Made only for rows of at most 64 samples.
  int32_t* layers;
  uint64_t* masks;
  float* field;
  float sx, sy, sz, ox, oy, oz, meanScale;
  float threshold;
  TW3D_Vector cell;
  TW3D_Vector eye;
  TW3D_Texture* texture;
  TW3D_Object mesh;
  uint32_t maxVertices, maxFaces;
  uint32_t dropped;
};
Blob3DState B;

// Sample of each cube corner relative to the cell (i, j, k), and the corner's position offset.
constexpr int kCornerSample[8][3] = {{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0},
                                     {0, 1, 1}, {1, 1, 1}, {1, 0, 1}, {0, 0, 1}};
constexpr float kCornerOffset[8][3] = {
    {0.5f, 0.5f, 0.5f}, {1.5f, 0.5f, 0.5f}, {1.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f},
    {0.5f, 0.5f, 1.5f}, {1.5f, 0.5f, 1.5f}, {1.5f, -0.5f, 1.5f}, {0.5f, -0.5f, 1.5f}};

// trunc(v) held to +-2^30; NaN gives -2^30.
inline int32_t TruncInt(float v) {
  if (!(v > -1073741824.0f)) return -1073741824;
  if (v > 1073741824.0f) return 1073741824;
  return (int32_t)v;
}

inline float Sample(int32_t x, int32_t y, int32_t z) {
  return B.field[((size_t)z * B.ny + y) * B.nx + x];
}
// Samples outside the grid read as 0.
inline float SampleOrZero(int32_t x, int32_t y, int32_t z) {
  if (x < 0 || y < 0 || z < 0 || x >= B.nx || y >= B.ny || z >= B.nz) return 0.0f;
  return Sample(x, y, z);
}

TW3D_Vector Gradient(int32_t x, int32_t y, int32_t z) {
  return TW3D_Vector{0.5f * (SampleOrZero(x + 1, y, z) - SampleOrZero(x - 1, y, z)),
                     0.5f * (SampleOrZero(x, y + 1, z) - SampleOrZero(x, y - 1, z)),
                     0.5f * (SampleOrZero(x, y, z + 1) - SampleOrZero(x, y, z - 1))};
}

template <bool Smooth>
int32_t MakeVertex(int32_t i, int32_t j, int32_t k, int e, const float* vals) {
  TW3D_Object& m = B.mesh;
  if (m.vertexCount >= B.maxVertices) {
    B.dropped++;
    return -1;
  }
  int a = BLOB3D_EdgeCorners[e][0], b = BLOB3D_EdgeCorners[e][1];
  float t = (vals[a] - B.threshold) / (vals[a] - vals[b]);
  TW3D_Vector oa = {kCornerOffset[a][0], kCornerOffset[a][1], kCornerOffset[a][2]};
  TW3D_Vector ob = {kCornerOffset[b][0], kCornerOffset[b][1], kCornerOffset[b][2]};
  TW3D_Vector off;
  if (t < 0.00001f)
    off = oa;
  else if (t > 0.99999f)
    off = ob;
  else
    VECTOR_Lerp(&off, &oa, &ob, t);
  uint32_t n = m.vertexCount++;
  m.vertices[n].x = (((float)i + off.x) - (float)(B.nx >> 1)) * B.cell.x;
  m.vertices[n].y = (((float)j + off.y) - (float)(B.ny >> 1)) * B.cell.y;
  m.vertices[n].z = (((float)k + off.z) - (float)(B.nz >> 1)) * B.cell.z;
  if (Smooth) {
    // Gradients at the corners' samples as their offsets truncate: column i or i + 1, row j,
    // slice k or k + 1.
    TW3D_Vector ga = Gradient(i + (int32_t)oa.x, j + (int32_t)oa.y, k + (int32_t)oa.z);
    TW3D_Vector gb = Gradient(i + (int32_t)ob.x, j + (int32_t)ob.y, k + (int32_t)ob.z);
    TW3D_Vector nrm;
    VECTOR_Lerp(&nrm, &ga, &gb, t);
    if (VECTOR_Dot(&nrm, &nrm) > 0.00001f)
      VECTOR_Normalize(&nrm);
    else
      nrm = TW3D_Vector{1.0f, 0.0f, 0.0f};
    m.normals[n] = nrm;
    m.uv[2 * n] = 127.0f * nrm.x;
    m.uv[2 * n + 1] = 127.0f * nrm.y;
  }
  return (int32_t)n;
}

template <bool Smooth>
void Polygonize() {
  TW3D_Object& m = B.mesh;
  m.vertexCount = 0;
  m.faceCount = 0;
  B.dropped = 0;
  if (!B.field || !B.edges || !m.vertices || !m.faces || !m.planes) return;
  const int32_t nx = B.nx, ny = B.ny, nz = B.nz;
  for (size_t n = 0; n < (size_t)nx * ny * 12; n++) B.edges[n] = -1;
  const float thr = B.threshold;

  for (int32_t k = 0; k <= nz - 2; k++) {
    if (k > 0) {
      for (int32_t j = 0; j <= ny - 2; j++)
        for (int32_t i = 0; i <= nx - 2; i++) {
          int32_t* c = B.edges + 12 * ((size_t)j * nx + i);
          c[0] = c[4];
          c[1] = c[5];
          c[2] = c[6];
          c[3] = c[7];
          for (int e = 4; e < 12; e++) c[e] = -1;
        }
    }
    for (int32_t j = 0; j <= ny - 2; j++) {
      for (int32_t i = 0; i <= nx - 2; i++) {
        float vals[8];
        int index = 0;
        for (int c = 0; c < 8; c++) {
          vals[c] = Sample(i + kCornerSample[c][0], j + kCornerSample[c][1], k + kCornerSample[c][2]);
          if (vals[c] < thr) index |= 1 << c;
        }
        if (index == 0 || index == 255) continue;
        int32_t* ce = B.edges + 12 * ((size_t)j * nx + i);
        uint32_t edgeMask = BLOB3D_EdgeTable[index];
        for (int e = 0; e < 12; e++)
          if ((edgeMask & (1u << e)) && ce[e] == -1) ce[e] = MakeVertex<Smooth>(i, j, k, e, vals);

        const uint8_t* row = BLOB3D_TriTable[index];
        for (int t = 0; t < 15 && row[t] != 255; t += 3) {
          int32_t a = ce[row[t]], b = ce[row[t + 2]], c = ce[row[t + 1]];
          if (a < 0 || b < 0 || c < 0) continue;  // a vertex that found no room
          if (m.faceCount >= B.maxFaces) {
            B.dropped++;
            continue;
          }
          uint32_t f = m.faceCount;
          TW3D_Plane* plane = &m.planes[f];
          PLANE_FromPoints(plane, &m.vertices[a], &m.vertices[b], &m.vertices[c]);
          if (!(PLANE_Distance(plane, &B.eye) > 0.0f)) continue;  // the slot is reused
          m.faces[f].a = (uint16_t)a;
          m.faces[f].b = (uint16_t)b;
          m.faces[f].c = (uint16_t)c;
          m.faces[f].texture = Smooth ? B.texture : nullptr;
          m.faceCount++;
        }
        // Hand the edge vertices on to the next cell of the row and of the next row.
        int32_t* next = ce + 12;
        next[3] = ce[1];
        next[7] = ce[5];
        next[8] = ce[9];
        next[11] = ce[10];
        int32_t* below = ce + 12 * (size_t)nx;
        below[2] = ce[0];
        below[6] = ce[4];
        below[11] = ce[8];
        below[10] = ce[9];
      }
    }
  }
}

#if defined(__SSE2__)
// The faces of the SIMD form, gathered in making order and turned into planes four at a time:
// per lane the operations of PLANE_FromPoints (with VECTOR_Normalize) and PLANE_Distance in their
// order. Then, in order, each is kept or dropped as the plain form does it face by face.
struct FaceBatch {
  static constexpr int kSize = 64;
  int32_t count = 0;
  int32_t a[kSize], b[kSize], c[kSize];
  alignas(16) float nx[kSize], ny[kSize], nz[kSize], d[kSize], dist[kSize];

  void Planes(const TW3D_Vector* v, const TW3D_Vector& eye) {
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    const __m128 infinity = _mm_set1_ps(INFINITY), sign = _mm_set1_ps(-0.0f);
    const __m128 ex = _mm_set1_ps(eye.x), ey = _mm_set1_ps(eye.y), ez = _mm_set1_ps(eye.z);
    for (int i = 0; i < count; i += 4) {
      // Lanes past the count repeat the last face (their results are not used).
      const int f0 = i, f1 = i + 1 < count ? i + 1 : count - 1;
      const int f2 = i + 2 < count ? i + 2 : count - 1, f3 = i + 3 < count ? i + 3 : count - 1;
      const TW3D_Vector *a0 = &v[a[f0]], *a1 = &v[a[f1]], *a2 = &v[a[f2]], *a3 = &v[a[f3]];
      const TW3D_Vector *b0 = &v[b[f0]], *b1 = &v[b[f1]], *b2 = &v[b[f2]], *b3 = &v[b[f3]];
      const TW3D_Vector *c0 = &v[c[f0]], *c1 = &v[c[f1]], *c2 = &v[c[f2]], *c3 = &v[c[f3]];
      const __m128 x0 = _mm_setr_ps(a0->x, a1->x, a2->x, a3->x);
      const __m128 y0 = _mm_setr_ps(a0->y, a1->y, a2->y, a3->y);
      const __m128 z0 = _mm_setr_ps(a0->z, a1->z, a2->z, a3->z);
      const __m128 e1x = _mm_sub_ps(_mm_setr_ps(b0->x, b1->x, b2->x, b3->x), x0);
      const __m128 e1y = _mm_sub_ps(_mm_setr_ps(b0->y, b1->y, b2->y, b3->y), y0);
      const __m128 e1z = _mm_sub_ps(_mm_setr_ps(b0->z, b1->z, b2->z, b3->z), z0);
      const __m128 e2x = _mm_sub_ps(_mm_setr_ps(c0->x, c1->x, c2->x, c3->x), x0);
      const __m128 e2y = _mm_sub_ps(_mm_setr_ps(c0->y, c1->y, c2->y, c3->y), y0);
      const __m128 e2z = _mm_sub_ps(_mm_setr_ps(c0->z, c1->z, c2->z, c3->z), z0);
      __m128 n0 = _mm_sub_ps(_mm_mul_ps(e1y, e2z), _mm_mul_ps(e1z, e2y));
      __m128 n1 = _mm_sub_ps(_mm_mul_ps(e1z, e2x), _mm_mul_ps(e1x, e2z));
      __m128 n2 = _mm_sub_ps(_mm_mul_ps(e1x, e2y), _mm_mul_ps(e1y, e2x));
      const __m128 len2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(n0, n0), _mm_mul_ps(n1, n1)), _mm_mul_ps(n2, n2));
      const __m128 inv = _mm_div_ps(one, _mm_sqrt_ps(len2));
      // Scaled only when the length is above 0 and its reciprocal finite.
      const __m128 scale = _mm_and_ps(_mm_cmpgt_ps(len2, zero), _mm_cmplt_ps(_mm_andnot_ps(sign, inv), infinity));
      n0 = _mm_or_ps(_mm_and_ps(scale, _mm_mul_ps(n0, inv)), _mm_andnot_ps(scale, n0));
      n1 = _mm_or_ps(_mm_and_ps(scale, _mm_mul_ps(n1, inv)), _mm_andnot_ps(scale, n1));
      n2 = _mm_or_ps(_mm_and_ps(scale, _mm_mul_ps(n2, inv)), _mm_andnot_ps(scale, n2));
      const __m128 dd = _mm_add_ps(_mm_add_ps(_mm_mul_ps(n0, x0), _mm_mul_ps(n1, y0)), _mm_mul_ps(n2, z0));
      const __m128 dist4 = _mm_sub_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(n0, ex), _mm_mul_ps(n1, ey)), _mm_mul_ps(n2, ez)), dd);
      _mm_store_ps(nx + i, n0);
      _mm_store_ps(ny + i, n1);
      _mm_store_ps(nz + i, n2);
      _mm_store_ps(d + i, dd);
      _mm_store_ps(dist + i, dist4);
    }
  }

  template <bool Smooth>
  void Emit() {
    TW3D_Object& m = B.mesh;
    if (!count) return;
    Planes(m.vertices, B.eye);
    for (int i = 0; i < count; i++) {
      if (m.faceCount >= B.maxFaces) {
        B.dropped++;
        continue;
      }
      const uint32_t f = m.faceCount;
      m.planes[f] = TW3D_Plane{nx[i], ny[i], nz[i], d[i]};
      if (!(dist[i] > 0.0f)) continue;  // the slot is reused
      m.faces[f].a = (uint16_t)a[i];
      m.faces[f].b = (uint16_t)b[i];
      m.faces[f].c = (uint16_t)c[i];
      m.faces[f].texture = Smooth ? B.texture : nullptr;
      m.faceCount++;
    }
    count = 0;
  }
};

// The SIMD form. The samples are classified four at a time into one bit mask per grid row; the
// masks of a cell row's four sample rows give every cell's corner index at once and the cells
// with a surface through them, and only those are visited, in the plain form's order. A
// vertex is kept per grid edge rather than handed from cell to cell: every cell that shares an
// edge the surface crosses has corners on both sides, so the plain form visits all of them and
// hands the vertex to each, and no cell asks for an edge the surface does not cross (the edge
// table names exactly the edges whose corners differ). The same vertices, faces and drops
// come out, in the same order.
template <bool Smooth>
void PolygonizeMasks() {
  TW3D_Object& m = B.mesh;
  m.vertexCount = 0;
  m.faceCount = 0;
  B.dropped = 0;
  if (!B.field || !B.layers || !B.masks || !m.vertices || !m.faces || !m.planes) return;
  const int32_t nx = B.nx, ny = B.ny, nz = B.nz;
  const float thr = B.threshold;
  const __m128 vthr = _mm_set1_ps(thr);
  for (int32_t row = 0; row < ny * nz; row++) {
    const float* f = B.field + (size_t)row * nx;
    uint64_t mask = 0;
    int32_t x = 0;
    for (; x + 4 <= nx; x += 4)
      mask |= (uint64_t)_mm_movemask_ps(_mm_cmplt_ps(_mm_loadu_ps(f + x), vthr)) << x;
    for (; x < nx; x++)
      if (f[x] < thr) mask |= 1ull << x;
    B.masks[row] = mask;
  }
  const size_t layer = (size_t)nx * ny;
  int32_t* xLow = B.layers;
  int32_t* yLow = xLow + layer;
  int32_t* xHigh = yLow + layer;
  int32_t* yHigh = xHigh + layer;
  int32_t* zMid = yHigh + layer;
  std::memset(xLow, 0xFF, 2 * layer * sizeof(int32_t));  // -1: not made yet
  const uint64_t cellBits = (1ull << (nx - 1)) - 1;
  FaceBatch faces;

  for (int32_t k = 0; k <= nz - 2; k++) {
    if (k > 0) {
      // The upper face's edges are the next slice's lower face.
      std::swap(xLow, xHigh);
      std::swap(yLow, yHigh);
    }
    std::memset(xHigh, 0xFF, layer * sizeof(int32_t));
    std::memset(yHigh, 0xFF, layer * sizeof(int32_t));
    std::memset(zMid, 0xFF, layer * sizeof(int32_t));
    for (int32_t j = 0; j <= ny - 2; j++) {
      const uint64_t m00 = B.masks[(size_t)k * ny + j], m10 = B.masks[(size_t)k * ny + j + 1];
      const uint64_t m01 = B.masks[(size_t)(k + 1) * ny + j];
      const uint64_t m11 = B.masks[(size_t)(k + 1) * ny + j + 1];
      const uint64_t any = m00 | m10 | m01 | m11, all = m00 & m10 & m01 & m11;
      // A cell's corners are all below (index 255) or none is (index 0): nothing to make.
      uint64_t cells = (any | any >> 1) & ~(all & all >> 1) & cellBits;
      while (cells) {
        const int32_t i = __builtin_ctzll(cells);
        cells &= cells - 1;
        const int index = (int)((m10 >> i) & 1) | (int)((m10 >> (i + 1)) & 1) << 1 |
                          (int)((m00 >> (i + 1)) & 1) << 2 | (int)((m00 >> i) & 1) << 3 |
                          (int)((m11 >> i) & 1) << 4 | (int)((m11 >> (i + 1)) & 1) << 5 |
                          (int)((m01 >> (i + 1)) & 1) << 6 | (int)((m01 >> i) & 1) << 7;
        float vals[8];
        for (int c = 0; c < 8; c++)
          vals[c] = Sample(i + kCornerSample[c][0], j + kCornerSample[c][1], k + kCornerSample[c][2]);
        // The grid edge of each cell edge (corner numbering of kCornerSample).
        const size_t at = (size_t)j * nx + i, up = at + (size_t)nx;
        int32_t* slot[12] = {&xLow[up],  &yLow[at + 1],  &xLow[at],      &yLow[at],
                             &xHigh[up], &yHigh[at + 1], &xHigh[at],     &yHigh[at],
                             &zMid[up],  &zMid[up + 1],  &zMid[at + 1],  &zMid[at]};
        int32_t ce[12];
        const uint32_t edgeMask = BLOB3D_EdgeTable[index];
        for (int e = 0; e < 12; e++) {
          if ((edgeMask & (1u << e)) && *slot[e] == -1) *slot[e] = MakeVertex<Smooth>(i, j, k, e, vals);
          ce[e] = *slot[e];
        }
        const uint8_t* tri = BLOB3D_TriTable[index];
        for (int t = 0; t < 15 && tri[t] != 255; t += 3) {
          int32_t a = ce[tri[t]], b = ce[tri[t + 2]], c = ce[tri[t + 1]];
          if (a < 0 || b < 0 || c < 0) continue;  // a vertex that found no room
          faces.a[faces.count] = a;
          faces.b[faces.count] = b;
          faces.c[faces.count] = c;
          faces.count++;
        }
        // A cell makes at most five faces.
        if (faces.count > FaceBatch::kSize - 5) faces.Emit<Smooth>();
      }
    }
  }
  faces.Emit<Smooth>();
}

// Adds one metaball's row x0 <= x < x1 four samples at a time: per lane the plain form's
// operations in its order, and a sample outside the radius keeps its value untouched.
void AddRowSse2(float* row, int32_t x0, int32_t x1, float dy, float dz, const TW3D_Blob& b) {
  const float dyy = dy * dy, dzz = dz * dz;
  const __m128 vdyy = _mm_set1_ps(dyy), vdzz = _mm_set1_ps(dzz), vcx = _mm_set1_ps(b.cx);
  const __m128 r2 = _mm_set1_ps(b.radius2), inv = _mm_set1_ps(b.invRadius2);
  const __m128 strength = _mm_set1_ps(b.strength), four = _mm_set1_ps(4.0f);
  __m128 vx = _mm_setr_ps((float)x0, (float)(x0 + 1), (float)(x0 + 2), (float)(x0 + 3));
  int32_t x = x0;
  for (; x + 4 <= x1; x += 4, vx = _mm_add_ps(vx, four)) {
    const __m128 dx = _mm_sub_ps(vx, vcx);
    const __m128 d2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), vdyy), vdzz);
    const __m128 inside = _mm_cmplt_ps(d2, r2);
    if (!_mm_movemask_ps(inside)) continue;
    const __m128 t = _mm_mul_ps(_mm_sub_ps(r2, d2), inv);
    const __m128 v = _mm_loadu_ps(row + x);
    const __m128 sum = _mm_add_ps(v, _mm_mul_ps(strength, _mm_mul_ps(t, t)));
    _mm_storeu_ps(row + x, _mm_or_ps(_mm_and_ps(inside, sum), _mm_andnot_ps(inside, v)));
  }
  for (; x < x1; x++) {
    float dx = (float)x - b.cx;
    float d2 = dx * dx + dyy + dzz;
    if (d2 < b.radius2) {
      float t = (b.radius2 - d2) * b.invRadius2;
      row[x] += b.strength * (t * t);
    }
  }
}
#endif

// The SIMD forms are taken with the MMX switch.
inline bool UseSimd() {
#if defined(__SSE2__)
  return SYSWIN_UseMMX.load(std::memory_order_relaxed) != 0;
#else
  return false;
#endif
}

}  // namespace

bool BLOB3D_Init(uint32_t nx, uint32_t ny, uint32_t nz, uint32_t maxVertices, uint32_t maxFaces) {
  BLOB3D_Free();
  uint64_t cells = (uint64_t)nx * ny, samples = cells * nz;
  if (nx < 2 || ny < 2 || nz < 2 || maxVertices == 0 || maxFaces == 0 ||
      cells * 12 * sizeof(int32_t) > 0xFFFFFFFFu || samples * sizeof(float) > 0xFFFFFFFFu ||
      (uint64_t)maxVertices * sizeof(TW3D_Vector) > 0xFFFFFFFFu ||
      (uint64_t)maxFaces * sizeof(TW3D_Plane) > 0xFFFFFFFFu) {
    SYSWIN_Error("Blob3D cannot be made with %ux%ux%u samples, %u vertices and %u faces", nx, ny,
                 nz, maxVertices, maxFaces);
    return false;
  }
  TW3D_Object& m = B.mesh;
  if (!(B.edges = (int32_t*)GetMem((uint32_t)(cells * 12 * sizeof(int32_t))))) {
    SYSWIN_Error("Not enough memory for Blob3D edges buffer");
    return false;
  }
  if (!(B.field = (float*)GetMem((uint32_t)(samples * sizeof(float))))) {
    SYSWIN_Error("Not enough memory for Blob3D data buffer");
    return false;
  }
  if (nx <= 64) {
    B.layers = (int32_t*)GetMem((uint32_t)(cells * 5 * sizeof(int32_t)));
    B.masks = (uint64_t*)GetMem((uint32_t)((uint64_t)ny * nz * sizeof(uint64_t)));
    if (!B.layers || !B.masks) {
      SYSWIN_Error("Not enough memory for Blob3D edges buffer");
      return false;
    }
  }
  if (!(m.vertices = (TW3D_Vector*)GetMem(maxVertices * (uint32_t)sizeof(TW3D_Vector)))) {
    SYSWIN_Error("Not enough memory for Blob3D vtx buffer");
    return false;
  }
  if (!(m.normals = (TW3D_Vector*)GetMem(maxVertices * (uint32_t)sizeof(TW3D_Vector)))) {
    SYSWIN_Error("Not enough memory for Blob3D nrm buffer");
    return false;
  }
  if (!(m.uv = (float*)GetMem(maxVertices * 2 * (uint32_t)sizeof(float)))) {
    SYSWIN_Error("Not enough memory for Blob3D inf buffer");
    return false;
  }
  if (!(m.faces = (TW3D_Face*)GetMem(maxFaces * (uint32_t)sizeof(TW3D_Face)))) {
    SYSWIN_Error("Not enough memory for Blob3D face buffer");
    return false;
  }
  if (!(m.planes = (TW3D_Plane*)GetMem(maxFaces * (uint32_t)sizeof(TW3D_Plane)))) {
    SYSWIN_Error("Not enough memory for Blob3D plane buffer");
    return false;
  }
  B.nx = (int32_t)nx;
  B.ny = (int32_t)ny;
  B.nz = (int32_t)nz;
  B.maxVertices = maxVertices < 65536u ? maxVertices : 65536u;
  B.maxFaces = maxFaces;
  return true;
}

void BLOB3D_Free() {
  FreeMem(B.edges);
  FreeMem(B.field);
  FreeMem(B.layers);
  FreeMem(B.masks);
  B.edges = nullptr;
  B.field = nullptr;
  B.layers = nullptr;
  B.masks = nullptr;
  OBJECT_Free(&B.mesh);
  B.nx = B.ny = B.nz = 0;
  B.maxVertices = B.maxFaces = 0;
}

void BLOB3D_SetBounds(float minX, float minY, float minZ, float maxX, float maxY, float maxZ) {
  B.sx = (float)B.nx / (maxX - minX);
  B.sy = (float)B.ny / (maxY - minY);
  B.sz = (float)B.nz / (maxZ - minZ);
  B.ox = (float)B.nx * 0.5f - 0.5f;
  B.oy = (float)B.ny * 0.5f - 0.5f;
  B.oz = (float)B.nz * 0.5f - 0.5f;
  B.meanScale = (B.sx + B.sy + B.sz) * 0.33333334f;
}

void BLOB3D_SetRadius(TW3D_Blob* blob, float radius, float strength) {
  blob->active = 1;
  blob->radius = B.meanScale * radius;
  blob->radius2 = blob->radius * blob->radius;
  blob->invRadius2 = 1.0f / blob->radius2;
  blob->strength = strength;
}

void BLOB3D_SetCentre(TW3D_Blob* blob, float x, float y, float z) {
  blob->cx = B.sx * x + B.ox;
  blob->cy = B.sy * y + B.oy;
  blob->cz = B.sz * z + B.oz;
  float r = blob->radius;
  int32_t x0 = TruncInt(blob->cx - r), y0 = TruncInt(blob->cy - r), z0 = TruncInt(blob->cz - r);
  blob->x0 = x0 > 0 ? x0 : 0;
  blob->y0 = y0 > 0 ? y0 : 0;
  blob->z0 = z0 > 0 ? z0 : 0;
  if (blob->x0 <= B.nx && blob->y0 <= B.ny && blob->z0 <= B.nz) {
    int32_t x1 = TruncInt(blob->cx + r), y1 = TruncInt(blob->cy + r), z1 = TruncInt(blob->cz + r);
    blob->x1 = x1 < B.nx ? x1 : B.nx;
    blob->y1 = y1 < B.ny ? y1 : B.ny;
    blob->z1 = z1 < B.nz ? z1 : B.nz;
    blob->active = (blob->x1 >= 0 && blob->y1 >= 0 && blob->z1 >= 0) ? 1 : 0;
  } else {
    blob->active = 0;
  }
}

void BLOB3D_AddField(const TW3D_Blob* blobs, uint32_t count) {
  if (!B.field || !blobs) return;
  for (uint32_t n = 0; n < count; n++) {
    const TW3D_Blob& b = blobs[n];
    if (!b.active) continue;
    // The box is held inside the grid whatever the record holds.
    int32_t x0 = b.x0 > 0 ? b.x0 : 0, x1 = b.x1 < B.nx ? b.x1 : B.nx;
    int32_t y0 = b.y0 > 0 ? b.y0 : 0, y1 = b.y1 < B.ny ? b.y1 : B.ny;
    int32_t z0 = b.z0 > 0 ? b.z0 : 0, z1 = b.z1 < B.nz ? b.z1 : B.nz;
    const bool simd = UseSimd();
    for (int32_t z = z0; z < z1; z++) {
      float dz = (float)z - b.cz;
      for (int32_t y = y0; y < y1; y++) {
        float dy = (float)y - b.cy;
        float* row = B.field + ((size_t)z * B.ny + y) * B.nx;
#if defined(__SSE2__)
        if (simd) {
          AddRowSse2(row, x0, x1, dy, dz, b);
          continue;
        }
#else
        (void)simd;
#endif
        for (int32_t x = x0; x < x1; x++) {
          float dx = (float)x - b.cx;
          float d2 = dx * dx + dy * dy + dz * dz;
          if (d2 < b.radius2) {
            float t = (b.radius2 - d2) * b.invRadius2;
            row[x] += b.strength * (t * t);
          }
        }
      }
    }
  }
}

void BLOB3D_ClearField() {
  if (B.field) std::memset(B.field, 0, (size_t)B.nx * B.ny * B.nz * sizeof(float));
}

void BLOB3D_Polygonize() {
#if defined(__SSE2__)
  if (UseSimd() && B.layers) return PolygonizeMasks<false>();
#endif
  Polygonize<false>();
}
void BLOB3D_PolygonizeSmooth() {
#if defined(__SSE2__)
  if (UseSimd() && B.layers) return PolygonizeMasks<true>();
#endif
  Polygonize<true>();
}

void BLOB3D_SetThreshold(float threshold) { B.threshold = threshold; }
void BLOB3D_SetCellSize(float x, float y, float z) { B.cell = TW3D_Vector{x, y, z}; }
void BLOB3D_SetEye(const TW3D_Vector* eye) {
  if (eye) B.eye = *eye;
}
void BLOB3D_SetTexture(TW3D_Texture* texture) { B.texture = texture; }
TW3D_Object* BLOB3D_GetObject() { return &B.mesh; }
float* BLOB3D_GetField() { return B.field; }
uint32_t BLOB3D_Dropped() { return B.dropped; }
