// 3D engine benchmarks: triangles per second per render mode (plain against MMX form),
// the Blob3D polygonizer on the show's grid, and a whole metaball frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "base/syswin.h"
#include "engine3d/engine3d.h"
#include "video/view.h"

namespace {

// Times the triangle rasterizers, the metaball field and polygonizer, a whole metaball frame and
// the draw list. Most of it works through the engine's global state: the current view,
// SYSWIN_UseMMX, the clipper, the draw list, the light and the frustum. The metaball benchmarks
// share one scene, built on first use, and call its Prepare before they polygonize or draw. Setup
// stays outside the timed loops, except in the whole-frame benchmark, where Prepare is part of the
// frame.
View* MainView() {
  // The static creates the view once, but VIEW_Set runs on each call and makes it current again.
  static View* view = VIEW_Create(320, 240, 160, 120, 320, nullptr);
  VIEW_Set(view);
  return view;
}

struct Textures {
  TW3D_Texture* a;
  TW3D_Texture* b;
};
Textures BenchTextures() {
  // The lambda runs on the first call only, so TEXTURE_Init and both allocations happen once
  // however many benchmarks ask for the textures.
  static Textures t = [] {
    TEXTURE_Init(10);
    std::vector<uint32_t> px(256 * 256);
    // Multiplying by a large odd number scatters neighbouring pixels; the mask clears the top
    // byte. Pixel 1 becomes 0x003779B1.
    for (size_t i = 0; i < px.size(); i++) px[i] = (uint32_t)(i * 2654435761u) & 0x00FFFFFFu;
    return Textures{TEXTURE_Alloc(64, 64, px.data()), TEXTURE_Alloc(256, 256, px.data())};
  }();
  return t;
}

// The values index kModeNames, so both lists must keep the same order. A new mode also needs a
// case in BM_Triangle and an entry in its ArgsProduct.
enum Mode { kFlat, kHalf, kOutline, kTexture, kTextureAdd, kTwoTextures };
const char* const kModeNames[] = {"Flat", "Half", "Outline", "Texture", "TextureAdd", "TwoTextures"};

// Right triangles of size x size pixels (half a square), clockwise, spread over the view.
void BM_Triangle(benchmark::State& state) {
  const Mode mode = (Mode)state.range(0);
  const float size = (float)state.range(1);
  SYSWIN_UseMMX = (uint8_t)state.range(2);
  MainView();
  Textures tex = BenchTextures();
  const int kPositions = 64;
  std::vector<TW3D_TwoTexturesTriangle> tris(kPositions);
  for (int i = 0; i < kPositions; i++) {
    // The modulus keeps whole triangles inside the 320 x 240 view. At size 32, x is at most 4.3 +
    // 277 and the right corner 313.3; y is at most 3.7 + 197 and the lower corner 232.7. The
    // fractions put the corners between pixels.
    float x = 4.3f + (float)((i * 37) % (int)(310 - size)), y = 3.7f + (float)((i * 53) % (int)(230 - size));
    TW3D_TwoTexturesTriangle& t = tris[i];
    const float xy[6] = {x, y, x + size, y, x, y + size};
    // Four values per corner: the pair the one-texture cases use, then the same pair shifted by
    // (10, 20). After the factor 1.7, a side of 32 pixels spans 54.4 coordinate units.
    const float uvst[12] = {0, 0, 10, 20, 0, size, 10, 20 + size, size, 0, 10 + size, 20};
    for (int k = 0; k < 6; k++) t.xy[k] = xy[k];
    for (int k = 0; k < 12; k++) t.uvst[k] = uvst[k] * 1.7f;
    t.textureA = tex.a;
    t.textureB = tex.b;
  }
  int64_t n = 0;
  for (auto _ : state) {
    for (const TW3D_TwoTexturesTriangle& t : tris) {
      switch (mode) {
        // These three modes take the same record, so only the function called differs.
        case kFlat: case kHalf: case kOutline: {
          TW3D_FlatTriangle f;
          for (int k = 0; k < 6; k++) f.xy[k] = t.xy[k];
          f.colour = 0x00406080u;
          (mode == kFlat ? RASTER_Flat : mode == kHalf ? RASTER_Half : RASTER_Outline)(&f);
          break;
        }
        case kTexture: {
          TW3D_TextureTriangle r;
          for (int k = 0; k < 6; k++) r.xy[k] = t.xy[k];
          // Goes from four values per corner to two: for k = 2, uvst[8] and uvst[9] land in uv[4]
          // and uv[5].
          for (int k = 0; k < 3; k++) r.uv[2 * k] = t.uvst[4 * k], r.uv[2 * k + 1] = t.uvst[4 * k + 1];
          r.texture = tex.a;
          RASTER_Texture(&r);
          break;
        }
        case kTextureAdd: {
          TW3D_TextureAddTriangle r;
          for (int k = 0; k < 6; k++) r.xy[k] = t.xy[k];
          for (int k = 0; k < 3; k++) r.uv[2 * k] = t.uvst[4 * k], r.uv[2 * k + 1] = t.uvst[4 * k + 1];
          r.colour = 0x00406080u;
          r.texture = tex.a;
          RASTER_TextureAdd(&r);
          break;
        }
        // The stored record already has the right type and is passed as it is; the other modes
        // fill a local record inside the timed loop, so their times include that copy.
        case kTwoTextures:
          RASTER_TwoTextures(&t);
          break;
      }
    }
    // One iteration draws all 64 triangles, so items per second means triangles per second.
    n += kPositions;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(n);
  state.SetLabel(std::string(kModeNames[mode]) + (state.range(2) ? " MMX" : " plain"));
}
BENCHMARK(BM_Triangle)
    ->ArgsProduct({{kFlat, kHalf, kOutline, kTexture, kTextureAdd, kTwoTextures}, {8, 32}, {0, 1}})
    ->ArgNames({"mode", "size", "mmx"});

// The metaball part's scene: twenty metaballs morphing between two of its formations with the
// settings of one of its actions.
struct Morph {
  // Indices into BlobScene::formation.
  int from, to;
  float t0, t1, s0, s1, r0, r1;  // threshold, strength, radius: from -> to
  const char* name;
};
// The benchmarks' morph argument picks the row. Row 0 keeps the threshold at 30 while the strength
// falls from 50 to 30 and the radius grows from 10 to 20.
const Morph kMorphs[] = {
    {0, 1, 30, 30, 50, 30, 10, 20, "star->cube"},  // Action 2
    {1, 2, 30, 50, 30, 40, 20, 10, "cube->ring"},  // Action 3
};

struct BlobScene {
  TW3D_Blob blobs[20] = {};
  TW3D_Vector formation[3][20];
  TW3D_Camera* camera;
  TW3D_TriangleClipper* clipper;
  TW3D_DrawList* list;
  BlobScene() {
    MainView();
    BLOB3D_Init(24, 24, 24, 10000, 10000);
    BLOB3D_GetObject()->sphere = TW3D_Sphere{{0, 0, 0}, 225};
    BLOB3D_SetBounds(-30, -30, -30, 30, 30, 30);
    // Eight metaballs start together at the centre; the twelve on the axes, at distances 8 and 16,
    // bring the star to twenty.
    for (int i = 0; i < 8; i++) formation[0][i] = {0, 0, 0};
    const float axis[12][3] = {{8, 0, 0}, {16, 0, 0}, {-16, 0, 0}, {-8, 0, 0}, {0, 8, 0}, {0, 16, 0},
                               {0, -16, 0}, {0, -8, 0}, {0, 0, 8}, {0, 0, 16}, {0, 0, -16}, {0, 0, -8}};
    for (int i = 0; i < 12; i++) formation[0][8 + i] = {axis[i][0], axis[i][1], axis[i][2]};
    // Corners and edge midpoints of a square in x and z. Used at y = 16 and y = -16 they give
    // sixteen places, and the four upright edges' midpoints below complete the twenty.
    const float ring[8][2] = {{-16, -16}, {0, -16}, {16, -16}, {16, 0}, {16, 16}, {0, 16}, {-16, 16}, {-16, 0}};
    for (int i = 0; i < 8; i++) {
      formation[1][i] = {ring[i][0], 16, ring[i][1]};
      formation[1][8 + i] = {ring[i][0], -16, ring[i][1]};
    }
    formation[1][16] = {-16, 0, -16};
    formation[1][17] = {-16, 0, 16};
    formation[1][18] = {16, 0, -16};
    formation[1][19] = {16, 0, 16};
    for (int i = 0; i < 20; i++) {
      // Twenty equal steps round a circle of radius 16 in the z = 0 plane; i = 5 gives about (16,
      // 0, 0).
      float th = (float)i * 2 * TW3D_PI / 20;
      formation[2][i] = {16 * std::sin(th), 16 * std::cos(th), 0};
    }
    camera = CAMERA_New(318, 200, 160, 120, 10, 10000, 70, 1);
    clipper = new TW3D_TriangleClipper(nullptr, nullptr, nullptr, nullptr);
    list = DRAWLIST_New(10000, 1000000);
    TW3D_SetClipper(clipper);
    TW3D_SetDrawList(list);
    Textures tex = BenchTextures();
    BLOB3D_SetTexture(tex.a);
    TW3D_SetSecondTexture(tex.b);
  }
  // The scene step for progress x up to the polygonizer: metaballs, field, camera, frustum.
  void Prepare(const Morph& mo, float x, TW3D_Matrix* M) {
    CAMERA_Select(camera);
    // The morph rests for the first half of x and then runs linearly: x = 0.5 gives 0, 0.75 gives
    // 0.5 and 1 gives 1.
    float b = std::fmin(std::fmax(2 * x - 1, 0.0f), 1.0f);
    const TW3D_Vector* F = formation[mo.from];
    const TW3D_Vector* T = formation[mo.to];
    for (int c = 0; c < 20; c++) {
      BLOB3D_SetRadius(&blobs[c], mo.r0 + b * (mo.r1 - mo.r0), mo.s0 + b * (mo.s1 - mo.s0));
      // Metaball c goes in a straight line from place c of one formation to place c of the other,
      // so the order of the places decides the paths.
      BLOB3D_SetCentre(&blobs[c], F[c].x + b * (T[c].x - F[c].x), F[c].y + b * (T[c].y - F[c].y),
                       F[c].z + b * (T[c].z - F[c].z));
    }
    BLOB3D_SetThreshold(mo.t0 + b * (mo.t1 - mo.t0));
    float g = x + 1, h = 120 * std::sin(3 * TW3D_PI * g), l = std::cos(2 * TW3D_PI * g + 6.283242f);
    TW3D_Matrix C, O, inv;
    MATRIX_LookAt(&C, h + 300, 100 * l + 250, h + 200, 0, 0, 0, 90 * g);
    MATRIX_Rotate(&O, -360 * g, -180 * g, 150 * g);
    MATRIX_Multiply(M, &C, &O);
    // The light direction (1, 1, 1) is turned by the inverse of the object's rotation, which
    // brings it into the space the metaballs are defined in.
    MATRIX_InvertRigid(&inv, &O);
    TW3D_Vector one = {1, 1, 1}, light;
    MATRIX_Transform(&light, &one, &inv);  // O is a rotation: no translation to remove
    VECTOR_Normalize(&light);
    TW3D_SetLight(&light);
    // The frustum has to be built from M before its eye is handed to BLOB3D_SetEye below.
    CAMERA_BuildFrustum(TW3D_CurrentFrustum(), M);
    BLOB3D_ClearField();
    BLOB3D_AddField(blobs, 20);
    BLOB3D_SetEye(&TW3D_CurrentFrustum()->eye);
    BLOB3D_SetCellSize(15, 15, 15);
  }
};
BlobScene& Scene() {
  static BlobScene scene;
  return scene;
}

// Prepare runs once before the loop, so each iteration polygonizes the same field and the counters
// describe that one surface.
void BM_Blob3DPolygonize(benchmark::State& state) {
  BlobScene& s = Scene();
  TW3D_Matrix M;
  const Morph& mo = kMorphs[state.range(0)];
  s.Prepare(mo, state.range(1) ? 1.0f : 0.5f, &M);  // the from or the to formation
  bool smooth = state.range(2) != 0;
  for (auto _ : state) smooth ? BLOB3D_PolygonizeSmooth() : BLOB3D_Polygonize();
  state.counters["faces"] = BLOB3D_GetObject()->faceCount;
  state.counters["vertices"] = BLOB3D_GetObject()->vertexCount;
  state.SetLabel(std::string(mo.name) + (state.range(1) ? " end" : " start") + (smooth ? " smooth" : " flat"));
}
BENCHMARK(BM_Blob3DPolygonize)
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})
    ->ArgNames({"morph", "end", "smooth"})
    ->Unit(benchmark::kMicrosecond);

void BM_Blob3DField(benchmark::State& state) {
  BlobScene& s = Scene();
  TW3D_Matrix M;
  s.Prepare(kMorphs[0], 1.0f, &M);
  for (auto _ : state) {
    BLOB3D_ClearField();
    BLOB3D_AddField(s.blobs, 20);
  }
}
BENCHMARK(BM_Blob3DField)->Unit(benchmark::kMicrosecond);

// A whole metaball frame for render types 0 (flat), 1 (outline) and 5 (texture + light map),
// through the second half of a morph (x from 0.5 to 1 and round again): metaballs, field,
// polygonize, draw list, flush. The view is not cleared (the scene draws over what the
// view holds).
void BM_MetaballFrame(benchmark::State& state) {
  BlobScene& s = Scene();
  int type = (int)state.range(0);
  SYSWIN_UseMMX = (uint8_t)state.range(1);
  const Morph& mo = kMorphs[state.range(2)];
  TW3D_SetFlatColour(type == 1 ? 0x00FAB400u : 0x000078FAu);
  float x = 0.5f;
  int64_t faces = 0, frames = 0;
  for (auto _ : state) {
    TW3D_Matrix M;
    s.Prepare(mo, x, &M);
    // Steps of 0.003 take x past 1 after 167 frames, then it starts again at 0.5.
    x += 0.003f;
    if (x > 1) x = 0.5f;
    type == 5 ? BLOB3D_PolygonizeSmooth() : BLOB3D_Polygonize();
    // Empties the list before the object's triangles are written to it; the flush then draws them.
    DRAWLIST_Reset(s.list);
    TW3D_Object* o = BLOB3D_GetObject();
    (type == 0 ? OBJECT_Flat : type == 1 ? OBJECT_Outline : OBJECT_TwoTextures)(&M, o);
    DRAWLIST_Flush(s.list);
    faces += o->faceCount;
    frames++;
  }
  // The face count changes with x, so this is the mean over the frames run.
  state.counters["faces"] = frames ? (double)faces / frames : 0;
  state.SetLabel(std::string(mo.name) + (type == 0 ? " flat" : type == 1 ? " outline" : " two textures") +
                 (state.range(1) ? " MMX" : " plain"));
}
BENCHMARK(BM_MetaballFrame)
    ->ArgsProduct({{0, 1, 5}, {0, 1}, {0, 1}})
    ->ArgNames({"type", "mmx", "morph"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {
// Draw callback that does no work, so the flush is timed without any rasterizing.
void Nothing(const void*) {}

// The draw list alone: n records inserted with random keys or keys that grow (the tree then
// degenerates into a chain), then flushed.
void BM_DrawList(benchmark::State& state) {
  const int n = (int)state.range(0);
  const bool ascending = state.range(1) != 0;
  static TW3D_DrawList* list = DRAWLIST_New(10000, 1000000);
  std::vector<float> keys(n);
  uint32_t seed = 1;
  for (int i = 0; i < n; i++) {
    seed = seed * 1664525u + 1013904223u;
    // The shift leaves 24 bits, which a float holds exactly, so no two different keys merge by
    // rounding. The fixed seed repeats the same keys in each run.
    keys[i] = ascending ? (float)i : (float)(seed >> 8);
  }
  TW3D_FlatTriangle t = {};
  for (auto _ : state) {
    DRAWLIST_Reset(list);
    // A record is inserted under its key only if DRAWLIST_Write accepted it.
    for (float k : keys)
      if (DRAWLIST_Write(list, Nothing, &t, sizeof t)) DRAWLIST_Insert(list, k);
    DRAWLIST_Flush(list);
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.SetLabel(ascending ? "ascending keys" : "random keys");
}
BENCHMARK(BM_DrawList)->ArgsProduct({{1000, 10000}, {0, 1}})->Unit(benchmark::kMicrosecond);
}  // namespace
