// The scan converter: RASTER_Triangle and the render modes that set it up.
#include "engine3d/raster.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/syswin.h"
#include "engine3d/raster_spans.h"
#include "video/view.h"

namespace {

constexpr int32_t kCoordLimit = 1 << 30;

struct Edge {
  int from, to;     // vertex numbers
  float dy;         // to.y - from.y
  float x, dx;      // x at the current row, and per row
  float a[4], da[4];  // attributes at the current row, and per row (edge A only)
};

typedef void (*EdgeCallback)(Edge* edge, float f);
typedef void (*Callback)();

// The scan-converter state shared with the callbacks.
struct RasterState {
  const float* v[3];      // x, y of each vertex
  const float* attr[3];   // each vertex's attribute group
  int attrCount;
  float dy02, dy12, inv;  // gradient set-up terms
  float dadx[4];          // attribute gradients across x
  uint32_t step[4];       // the same as 16.16 steps, trunc(da/dx * 65536)
  Edge edgeA, edgeB;
  int32_t y;              // current row
  uint32_t* row;          // its first pixel
  uint32_t* span;         // first pixel of the span
  int32_t spanX, spanLen; // span start column and length
  uint32_t colour;
  const uint32_t* texA;
  const uint32_t* texB;
  uint32_t maskA, maskB;
  EdgeCallback edgeSetup;
  Callback gradientSetup;
  Callback spanFill;
};
RasterState R;

// ceil(v) as an integer, held to +-2^30 (NaN gives -2^30) so no conversion overflows. Inside
// the limits the truncation is ceil(v) or one less (a positive fraction was cut off); outside
// them ceil(v) is beyond the limit too.
inline int32_t CeilInt(float v) {
  if (v > (float)-kCoordLimit && v < (float)kCoordLimit) {
    const int32_t i = (int32_t)v;
    return i + ((float)i < v ? 1 : 0);
  }
  return v >= (float)kCoordLimit ? kCoordLimit : -kCoordLimit;
}

// Float to 16.16 (the value already scaled by 65536): truncated, or rounded to the nearest
// integer (ties to even, as the FPU's default mode does). Out of range or NaN gives
// 0x80000000, the integer the x86 conversions produce then.
inline uint32_t FixTrunc(float v) {
  if (v >= -2147483648.0f && v < 2147483648.0f) return (uint32_t)(int32_t)v;
  return 0x80000000u;
}
inline uint32_t FixRound(float v) {
  if (!(v >= -2147483648.0f && v < 2147483648.0f)) return 0x80000000u;
#if defined(__SSE2__)
  return (uint32_t)_mm_cvtss_si32(_mm_set_ss(v));  // the current (nearest-even) rounding mode
#else
  return (uint32_t)(int32_t)std::nearbyint(v);
#endif
}

inline bool UseMmx() { return SYSWIN_UseMMX.load(std::memory_order_relaxed) != 0; }

void SetupEdge(Edge* e, int from, int to, EdgeCallback callback) {
  e->from = from;
  e->to = to;
  const float* f = R.v[from];
  const float* t = R.v[to];
  e->dy = t[1] - f[1];
  if (!(e->dy > 0.0f)) return;  // a flat or upward edge is not touched
  float y = (float)R.y;
  e->dx = (t[0] - f[0]) / e->dy;
  e->x = f[0] + (y - f[1]) * e->dx;
  if (callback) callback(e, (y - f[1]) / e->dy);
}

void RunRows(int32_t yEnd) {
  if (R.y >= yEnd) return;
  const int32_t width = GBL_Width, pitch = GBL_Pitch;
  R.row = GBL_Bits + (intptr_t)R.y * pitch;
  while (R.y < yEnd) {
    int32_t xl = CeilInt(R.edgeA.x), xr = CeilInt(R.edgeB.x);
    // Held inside the view: a no-op for every triangle the frustum let through.
    if (xl < 0) xl = 0;
    if (xl > width) xl = width;
    if (xr > width) xr = width;
    if (xr < 0) xr = 0;
    R.span = R.row + xl;
    R.spanX = xl;
    R.spanLen = xr - xl;
    R.spanFill();
    R.edgeB.x += R.edgeB.dx;
    R.edgeA.x += R.edgeA.dx;
    R.row += pitch;
    R.y++;
  }
}

// The rows of an untextured mode, as RunRows walks them, with the span written in place of the
// fill callback and the edges kept in registers.
template <typename Span>
void RunRowsWith(int32_t yEnd, const Span& span) {
  if (R.y >= yEnd) return;
  const int32_t width = GBL_Width, pitch = GBL_Pitch;
  uint32_t* row = GBL_Bits + (intptr_t)R.y * pitch;
  float ax = R.edgeA.x, bx = R.edgeB.x;
  const float adx = R.edgeA.dx, bdx = R.edgeB.dx;
  int32_t y = R.y;
  while (y < yEnd) {
    int32_t xl = CeilInt(ax), xr = CeilInt(bx);
    if (xl < 0) xl = 0;
    if (xl > width) xl = width;
    if (xr > width) xr = width;
    if (xr < 0) xr = 0;
    span(row + xl, xr - xl);
    bx += bdx;
    ax += adx;
    row += pitch;
    y++;
  }
  R.edgeA.x = ax;
  R.edgeB.x = bx;
  R.row = row;
  R.y = y;
}

// --- callbacks of the textured modes ---

void EdgeAttributes(Edge* e, float f) {
  const float* a = R.attr[e->from];
  const float* b = R.attr[e->to];
  for (int i = 0; i < R.attrCount; i++) {
    e->a[i] = a[i] + f * (b[i] - a[i]);
    e->da[i] = (b[i] - a[i]) / e->dy;
  }
}

void GradientAttributes() {
  for (int i = 0; i < R.attrCount; i++) {
    float a0 = R.attr[0][i], a1 = R.attr[1][i], a2 = R.attr[2][i];
    float g = ((a0 - a2) * R.dy12 - (a1 - a2) * R.dy02) * R.inv;
    R.dadx[i] = g;
    R.step[i] = FixTrunc(g * 65536.0f);
  }
}

// Start values of the span's coordinates: edge A's values moved to the first pixel column.
template <bool Round>
inline uint32_t StartValue(float d, int i) {
  float v = (R.edgeA.a[i] + d * R.dadx[i]) * 65536.0f;
  return Round ? FixRound(v) : FixTrunc(v);
}
template <bool Round, int Count>
inline TW3D_SpanCoords SpanStart() {
  const float d = (float)R.spanX - R.edgeA.x;
  TW3D_SpanCoords c;
  c.u = StartValue<Round>(d, 0);
  c.v = StartValue<Round>(d, 1);
  c.du = R.step[0];
  c.dv = R.step[1];
  if (Count == 4) {
    c.s = StartValue<Round>(d, 2);
    c.t = StartValue<Round>(d, 3);
    c.ds = R.step[2];
    c.dt = R.step[3];
  } else {
    c.s = c.t = c.ds = c.dt = 0;
  }
  return c;
}

template <int Count>
inline void AdvanceEdgeAttributes() {
  for (int i = 0; i < Count; i++) R.edgeA.a[i] += R.edgeA.da[i];
}

// --- span fillers ---

void FillFlatPlain() { RASTER_SpanFlatPlain(R.span, R.spanLen, R.colour); }
void FillFlatMmx() { RASTER_SpanFlatMmx(R.span, R.spanLen, R.colour); }
void FillHalf() { RASTER_SpanHalf(R.span, R.spanLen, R.colour); }
void FillOutline() { RASTER_SpanOutline(R.span, R.spanLen, R.colour); }

void FillTexture() {
  if (R.spanLen > 0) RASTER_SpanTexture(R.span, R.spanLen, SpanStart<true, 2>(), R.texA, R.maskA);
  AdvanceEdgeAttributes<2>();
}
void FillTextureAddPlain() {
  if (R.spanLen > 0)
    RASTER_SpanTextureAddPlain(R.span, R.spanLen, SpanStart<false, 2>(), R.texA, R.maskA, R.colour);
  AdvanceEdgeAttributes<2>();
}
void FillTextureAddMmx() {
  if (R.spanLen > 0)
    RASTER_SpanTextureAddMmx(R.span, R.spanLen, SpanStart<true, 2>(), R.texA, R.maskA, R.colour);
  AdvanceEdgeAttributes<2>();
}
void FillTwoTexturesPlain() {
  if (R.spanLen > 0)
    RASTER_SpanTwoTexturesPlain(R.span, R.spanLen, SpanStart<false, 4>(), R.texA, R.maskA, R.texB,
                                R.maskB);
  AdvanceEdgeAttributes<4>();
}
void FillTwoTexturesMmx() {
  if (R.spanLen > 0)
    RASTER_SpanTwoTexturesMmx(R.span, R.spanLen, SpanStart<true, 4>(), R.texA, R.maskA, R.texB,
                              R.maskB);
  AdvanceEdgeAttributes<4>();
}

void SetVertices(const float* xy) {
  R.v[0] = xy;
  R.v[1] = xy + 2;
  R.v[2] = xy + 4;
}

void SetAttributes(const float* groups, int count) {
  R.attrCount = count;
  R.attr[0] = groups;
  R.attr[1] = groups + count;
  R.attr[2] = groups + 2 * count;
}

}  // namespace

uint32_t RASTER_TextureMask(uint32_t width, uint32_t height) {
  if (width == 0) width = 1;
  if (height == 0) height = 1;
  if (width > 256) width = 256;
  if (height > 256) height = 256;
  return ((height - 1) << 8) | (width - 1);
}

void RASTER_SetTextureMask(uint32_t width, uint32_t height) {
  R.maskA = RASTER_TextureMask(width, height);
}

namespace {

// RASTER_Triangle's walk, the rows run by rows(yEnd).
template <typename Rows>
void Triangle(const Rows& rows) {
  if (!GBL_Bits || GBL_Width <= 0 || GBL_Height <= 0) return;
  const float* v[3] = {R.v[0], R.v[1], R.v[2]};
  for (int i = 0; i < 3; i++)
    if (!std::isfinite(v[i][0]) || !std::isfinite(v[i][1])) return;
  float dy02 = v[0][1] - v[2][1], dy12 = v[1][1] - v[2][1];
  float area = (v[0][0] - v[2][0]) * dy12 - (v[1][0] - v[2][0]) * dy02;
  if (area == 0.0f) return;  // zero area: nothing to draw, and no gradient to divide for

  int top = 0, bottom = 0;
  for (int i = 1; i < 3; i++) {
    if (v[i][1] < v[top][1]) top = i;
    if (v[i][1] > v[bottom][1]) bottom = i;
  }
  int n1 = (top + 1) % 3, n2 = (top + 2) % 3;

  if (R.gradientSetup) {
    R.dy02 = dy02;
    R.dy12 = dy12;
    R.inv = 1.0f / area;
    R.gradientSetup();
  }

  const int32_t height = GBL_Height;
  R.y = CeilInt(v[top][1]);
  if (R.y < 0) R.y = 0;  // rows above the view are skipped, edges start at row 0
  SetupEdge(&R.edgeA, top, n2, R.edgeSetup);
  SetupEdge(&R.edgeB, top, n1, nullptr);
  int middle = v[n1][1] < v[n2][1] ? n1 : n2;
  int32_t yMid = CeilInt(v[middle][1]);
  rows(yMid < height ? yMid : height);

  int32_t yBottom = CeilInt(v[bottom][1]);
  if (yBottom > height) yBottom = height;
  if (R.y < yBottom) {
    if (middle == n1)
      SetupEdge(&R.edgeB, n1, bottom, nullptr);
    else
      SetupEdge(&R.edgeA, n2, bottom, R.edgeSetup);
    rows(yBottom);
  }
}

struct OutlineSpan {
  uint32_t colour;
  void operator()(uint32_t* dst, int32_t len) const {
    if (len <= 0) return;
    dst[0] = colour;
    dst[len - 1] = colour;
  }
};
struct FlatSpan {
  uint32_t colour;
  bool mmx;
  void operator()(uint32_t* dst, int32_t len) const {
    mmx ? RASTER_SpanFlatMmx(dst, len, colour) : RASTER_SpanFlatPlain(dst, len, colour);
  }
};
struct HalfSpan {
  uint32_t colour;
  void operator()(uint32_t* dst, int32_t len) const { RASTER_SpanHalf(dst, len, colour); }
};

// The state is set up as for RunRows and the fill (so RASTER_Triangle draws the same again);
// the rows write the span directly.
template <typename Span>
void DrawUntextured(const void* record, Callback fill, const Span& span) {
  const TW3D_FlatTriangle* t = (const TW3D_FlatTriangle*)record;
  SetVertices(t->xy);
  R.attrCount = 0;
  R.colour = t->colour;
  R.edgeSetup = nullptr;
  R.gradientSetup = nullptr;
  R.spanFill = fill;
  Triangle([&](int32_t yEnd) { RunRowsWith(yEnd, span); });
}

}  // namespace

void RASTER_Triangle() { Triangle(RunRows); }

void RASTER_Flat(const void* record) {
  const bool mmx = UseMmx();
  DrawUntextured(record, mmx ? FillFlatMmx : FillFlatPlain,
                 FlatSpan{((const TW3D_FlatTriangle*)record)->colour, mmx});
}

void RASTER_Half(const void* record) {
  DrawUntextured(record, FillHalf, HalfSpan{((const TW3D_FlatTriangle*)record)->colour});
}

void RASTER_Outline(const void* record) {
  DrawUntextured(record, FillOutline, OutlineSpan{((const TW3D_FlatTriangle*)record)->colour});
}

void RASTER_Texture(const void* record) {
  const TW3D_TextureTriangle* t = (const TW3D_TextureTriangle*)record;
  if (!t->texture || !t->texture->texels) return;
  SetVertices(t->xy);
  SetAttributes(t->uv, 2);
  R.texA = t->texture->texels;
  RASTER_SetTextureMask(t->texture->width, t->texture->height);
  R.edgeSetup = EdgeAttributes;
  R.gradientSetup = GradientAttributes;
  R.spanFill = FillTexture;
  RASTER_Triangle();
}

void RASTER_TextureAdd(const void* record) {
  const TW3D_TextureAddTriangle* t = (const TW3D_TextureAddTriangle*)record;
  if (!t->texture || !t->texture->texels) return;
  SetVertices(t->xy);
  SetAttributes(t->uv, 2);
  R.colour = t->colour;
  R.texA = t->texture->texels;
  RASTER_SetTextureMask(t->texture->width, t->texture->height);
  R.edgeSetup = EdgeAttributes;
  R.gradientSetup = GradientAttributes;
  R.spanFill = UseMmx() ? FillTextureAddMmx : FillTextureAddPlain;
  RASTER_Triangle();
}

void RASTER_TwoTextures(const void* record) {
  const TW3D_TwoTexturesTriangle* t = (const TW3D_TwoTexturesTriangle*)record;
  const TW3D_Texture* a = t->textureA;
  const TW3D_Texture* b = t->textureB;
  if (!a || !a->texels || !b || !b->texels) return;
  SetVertices(t->xy);
  SetAttributes(t->uvst, 4);
  R.texA = a->texels;
  R.texB = b->texels;
  RASTER_SetTextureMask(a->width, a->height);
  bool mmx = UseMmx();
  // B fills a whole bloc: the MMX filler wraps it at 256 both ways, the plain one with A's
  // mask. Each also keeps to B's own rectangle, so a smaller B is never read outside itself.
  uint32_t maskB = RASTER_TextureMask(b->width, b->height);
  R.maskB = mmx ? maskB : (R.maskA & maskB);
  R.edgeSetup = EdgeAttributes;
  R.gradientSetup = GradientAttributes;
  R.spanFill = mmx ? FillTwoTexturesMmx : FillTwoTexturesPlain;
  RASTER_Triangle();
}
