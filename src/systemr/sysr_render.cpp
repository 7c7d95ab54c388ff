// SystemR camera and frame render: one primary ray per grid point, the nearest hit's surface
// colour splatted over its neighbours. The splats of neighbouring sample rows overlap and their
// write order decides the pixels, so rows may be cast on several threads but the splats are
// always written on the calling thread, in row order.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/cpus.h"
#include "base/syswin.h"
#include "systemr/sysr_internal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

void SYSR_SetShading(const TRShading* shading) {
  SYSR_State.ShadingOn = shading != nullptr;
  if (shading) {
    SYSR_State.Shading = *shading;
    // A fog that starts where it ends would divide by zero: it becomes a step.
    if (!(SYSR_State.Shading.FogFar > SYSR_State.Shading.FogNear))
      SYSR_State.Shading.FogFar = SYSR_State.Shading.FogNear + 1e-3f;
  }
}

namespace {
inline uint8_t ClampByte(float v) { return v <= 0.0f ? 0 : v >= 255.0f ? 255 : (uint8_t)v; }

// The surface colour c of the selected object at the hit `point` of the ray d (at t), lit and
// fogged by the shading settings.
TRColor Shade(TRColor c, const TRVector& point, const TRVector& d, float t) {
  const TRShading& s = SYSR_State.Shading;
  TRObject* o = SYSR_State.Object;
  const float len = std::sqrt(SYSR_Dot(d, d));
  if (!(len > 0.0f)) return c;
  const TRVector eye{-d.x / len, -d.y / len, -d.z / len};
  TRVector n = eye;
  if (o && o->Ops.Normal) {
    float word = 0;
    o->Ops.Normal(&point, &n, &word, 0);
    if (!(SYSR_Dot(n, n) > 0.0f)) n = eye;
  }
  if (SYSR_Dot(n, eye) < 0.0f) n = TRVector{-n.x, -n.y, -n.z};
  TRVector l = eye;
  if (const TRLight* light = SYSR_State.Light) {
    l = SYSR_Sub(light->Position, point);
    const float ll = std::sqrt(SYSR_Dot(l, l));
    l = ll > 0.0f ? TRVector{l.x / ll, l.y / ll, l.z / ll} : eye;
  }
  const float diffuse = std::max(0.0f, SYSR_Dot(n, l));
  float k = s.Ambient + s.Diffuse * diffuse;
  float highlight = 0.0f;
  if (s.Specular > 0.0f) {
    TRVector h{l.x + eye.x, l.y + eye.y, l.z + eye.z};
    const float hl = std::sqrt(SYSR_Dot(h, h));
    if (hl > 0.0f) {
      const float nh = SYSR_Dot(n, h) / hl;
      if (nh > 0.0f) highlight = 255.0f * s.Specular * std::pow(nh, s.Shininess);
    }
  }
  float r = c.R * k + highlight, g = c.G * k + highlight, b = c.B * k + highlight;
  float f = (t * len - s.FogNear) / (s.FogFar - s.FogNear);
  f = f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
  f = f * f * (3.0f - 2.0f * f);  // eased at both ends: no edge where the fog closes
  r += (s.FogR - r) * f, g += (s.FogG - g) * f, b += (s.FogB - b) * f;
  return TRColor{ClampByte(b), ClampByte(g), ClampByte(r), c.A};
}

// The colour of the nearest hit of the ray d, false on a miss. Works on the calling thread's
// state (its world, its current objects and per-ray values).
inline bool CastRay(const TRVector& d, const TRVector& origin, int32_t count, uint32_t* colour) {
  SYSR_SetRayLength(&d);
  float best = SYSR_MAX_DISTANCE;
  int32_t bestId = 0;
  for (int32_t id = 1; id <= count; id++) {
    SYSR_SelectObject((uint16_t)id);
    float t, tFar;
    // Ties keep the lower id: only a strictly nearer hit replaces the best.
    TRObject* o = SYSR_State.Object;
    if (o && o->Ops.IntersectPrimary && o->Ops.IntersectPrimary(&d, &t, &tFar) && t < best) {
      best = t;
      bestId = id;
    }
  }
  if (!bestId || !(best < SYSR_MAX_DISTANCE)) return false;
  TRVector point{origin.x + best * d.x, origin.y + best * d.y, origin.z + best * d.z};
  SYSR_SelectObject((uint16_t)bestId);
  TRColor c{0, 0, 0, 0};
  SYSR_SurfaceColor(&c, &point);
  if (SYSR_State.ShadingOn) c = Shade(c, point, d, best);
  *colour = (uint32_t)c.B | ((uint32_t)c.G << 8) | ((uint32_t)c.R << 16) | ((uint32_t)c.A << 24);
  return true;
}

// The spheres of a world whose objects are all the library's own spheres, laid out for the
// four-ray form below. Filled once per render from the prepared records (each worker from its
// copies); the store is kept and only grows.
struct SphereSet {
  int32_t count = 0;
  std::vector<float> ocx, ocy, ocz, c;
  std::vector<uint8_t> visible;
  std::vector<TRObject*> objects;
  void Fill(const TRWorld* w) {
    count = w->ObjectCount;
    const size_t n = (size_t)count;
    if (ocx.size() < n) {
      ocx.resize(n), ocy.resize(n), ocz.resize(n), c.resize(n), visible.resize(n);
      objects.resize(n);
    }
    for (size_t i = 0; i < n; i++) {
      TRObject* o = w->Objects[i];
      objects[i] = o;
      ocx[i] = o->Sphere.OC.x, ocy[i] = o->Sphere.OC.y, ocz[i] = o->Sphere.OC.z;
      c[i] = o->Sphere.C;
      visible[i] = (o->Flags & VISIBLE) ? 1 : 0;
    }
  }
};

// Whether every object of the world is a sphere with the library's own intersection (the
// four-ray form works on the sphere records directly). The caller has made sure the world can
// be cast on copies, so the surface colours are the library's too and touch nothing the
// intersections read.
bool AllSpheres(const TRWorld* w) {
  if (w->ObjectCount == 0) return false;
  for (uint32_t i = 0; i < w->ObjectCount; i++) {
    const TRObject* o = w->Objects[i];
    if (!o || o->Kind != SYSR_SPHERE || o->Ops.IntersectPrimary != SYSR_SphereIntersectPrimary)
      return false;
  }
  return true;
}

#if defined(__SSE2__)
// Four rays against every sphere at once, one ray per lane: per lane the operations of CastRay
// with SYSR_SpherePrimaryObj and SYSR_SelectRoot, in their order, so the same roundings, the
// same nearest hit and the same ties (only a strictly nearer hit replaces the best). The
// surface colours are then taken ray by ray in order. The calling thread's state is left as
// four CastRay calls leave it: the per-ray values of the last ray, each sphere's Inside from the
// last ray that met its quadric, and the selection of the last ray.
void CastPacket(const TRVector d[4], const TRVector& origin, const SphereSet& s, uint8_t hits[4],
                uint32_t colours[4]) {
  const __m128 dx = _mm_setr_ps(d[0].x, d[1].x, d[2].x, d[3].x);
  const __m128 dy = _mm_setr_ps(d[0].y, d[1].y, d[2].y, d[3].y);
  const __m128 dz = _mm_setr_ps(d[0].z, d[1].z, d[2].z, d[3].z);
  const __m128 a = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
  const __m128 invA = _mm_div_ps(_mm_set1_ps(1.0f), a);
  const __m128 zero = _mm_setzero_ps(), sign = _mm_set1_ps(-0.0f), edge = _mm_set1_ps(0.0001f);
  __m128 best = _mm_set1_ps(SYSR_MAX_DISTANCE);
  __m128i bestId = _mm_setzero_si128();
  bool anyVisible = false;
  for (int32_t i = 0; i < s.count; i++) {
    if (!s.visible[(size_t)i]) continue;
    anyVisible = true;
    const __m128 b = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(s.ocx[(size_t)i]), dx),
                                           _mm_mul_ps(_mm_set1_ps(s.ocy[(size_t)i]), dy)),
                                _mm_mul_ps(_mm_set1_ps(s.ocz[(size_t)i]), dz));
    const __m128 disc = _mm_sub_ps(_mm_mul_ps(b, b), _mm_mul_ps(_mm_set1_ps(s.c[(size_t)i]), a));
    const __m128 met = _mm_cmpgt_ps(disc, zero);  // false for NaN, as !(disc > 0) misses
    const int metBits = _mm_movemask_ps(met);
    if (!metBits) continue;
    const __m128 root = _mm_sqrt_ps(disc);
    const __m128 t1 = _mm_mul_ps(_mm_sub_ps(root, b), invA);
    const __m128 t2 = _mm_mul_ps(_mm_sub_ps(_mm_xor_ps(b, sign), root), invA);
    const __m128 lt = _mm_cmplt_ps(t1, t2);
    const __m128 nearT = _mm_or_ps(_mm_and_ps(lt, t1), _mm_andnot_ps(lt, t2));
    const __m128 farT = _mm_or_ps(_mm_and_ps(lt, t2), _mm_andnot_ps(lt, t1));
    const __m128 nearIn = _mm_cmple_ps(nearT, edge), farIn = _mm_cmple_ps(farT, edge);
    const __m128 t = _mm_or_ps(_mm_and_ps(nearIn, farT), _mm_andnot_ps(nearIn, nearT));
    const __m128 hit = _mm_andnot_ps(_mm_and_ps(nearIn, farIn), met);
    const __m128 inside = _mm_and_ps(hit, nearIn);
    const __m128i nearer = _mm_castps_si128(_mm_and_ps(hit, _mm_cmplt_ps(t, best)));
    best = _mm_or_ps(_mm_and_ps(_mm_castsi128_ps(nearer), t), _mm_andnot_ps(_mm_castsi128_ps(nearer), best));
    bestId = _mm_or_si128(_mm_and_si128(nearer, _mm_set1_epi32(i + 1)), _mm_andnot_si128(nearer, bestId));
    const int last = metBits >= 8 ? 3 : metBits >= 4 ? 2 : metBits >= 2 ? 1 : 0;
    s.objects[(size_t)i]->Inside = (_mm_movemask_ps(inside) >> last) & 1;
  }
  alignas(16) float bests[4], as[4], invs[4];
  alignas(16) int32_t ids[4];
  _mm_store_ps(bests, best);
  _mm_store_ps(as, a);
  _mm_store_ps(invs, invA);
  _mm_store_si128((__m128i*)ids, bestId);
  for (int k = 0; k < 4; k++) {
    hits[k] = 0;
    if (!ids[k] || !(bests[k] < SYSR_MAX_DISTANCE)) continue;
    const float t = bests[k];
    TRVector point{origin.x + t * d[k].x, origin.y + t * d[k].y, origin.z + t * d[k].z};
    SYSR_SelectObject((uint16_t)ids[k]);
    TRColor c{0, 0, 0, 0};
    SYSR_SurfaceColor(&c, &point);
    if (SYSR_State.ShadingOn) c = Shade(c, point, d[k], t);
    colours[k] = (uint32_t)c.B | ((uint32_t)c.G << 8) | ((uint32_t)c.R << 16) | ((uint32_t)c.A << 24);
    hits[k] = 1;
  }
  SYSR_State.DirLenSq = as[3];
  SYSR_State.InvDirLenSq = invs[3];
  if (anyVisible) SYSR_State.DirLenMark = 1;
  if (!hits[3]) SYSR_SelectObject((uint16_t)s.count);
}
#endif

// The sample row from the direction d, columns samples colStep apart: hit flags and colours,
// four rays at a time when the set is given.
inline void CastRow(TRVector d, const TRVector& colStep, const TRVector& origin, int32_t count,
                    int32_t columns, const SphereSet* spheres, uint8_t* hits, uint32_t* colours) {
  int32_t c = 0;
#if defined(__SSE2__)
  if (spheres) {
    for (; c + 4 <= columns; c += 4) {
      TRVector dirs[4];
      for (int k = 0; k < 4; k++) {
        dirs[k] = d;
        d = TRVector{d.x + colStep.x, d.y + colStep.y, d.z + colStep.z};
      }
      CastPacket(dirs, origin, *spheres, hits + c, colours + c);
    }
  }
#else
  (void)spheres;
#endif
  for (; c < columns; c++) {
    hits[c] = CastRay(d, origin, count, &colours[c]) ? 1 : 0;
    d = TRVector{d.x + colStep.x, d.y + colStep.y, d.z + colStep.z};
  }
}

// One frame's rows for the workers: the grid, the first direction of every row, and where each
// sample's colour goes (0 marks a miss in `hit`).
struct RowJob {
  const SYSR_ModuleState* state;  // the drawing thread's state after the objects were prepared
  TRVector origin, colStep;
  const TRVector* rowDirs;
  int32_t rows, columns, count;
  bool packets;  // the world is all spheres and the SIMD forms are chosen: four rays at a time
  uint32_t* colours;
  uint8_t* hits;
  std::atomic<int32_t> next;
};

// The renderer's thread pool and buffers, in one place.
struct Pool {
  std::mutex lock;
  std::condition_variable wake, finished;
  std::vector<std::thread> workers;
  RowJob* job = nullptr;
  uint64_t generation = 0;
  int32_t busy = 0;
  bool stopping = false;
  int32_t threads = 0;  // 0: not chosen yet
  std::vector<TRVector> rowDirs;
  std::vector<uint32_t> colours;
  std::vector<uint8_t> hits;
  ~Pool() { Stop(); }
  void Stop() {
    {
      std::lock_guard<std::mutex> g(lock);
      stopping = true;
    }
    wake.notify_all();
    for (std::thread& t : workers) t.join();
    workers.clear();
    stopping = false;
  }
};
Pool g_pool;

// A worker's own copy of the world: the header and the objects, so intersection scratch values
// stay private. Kept from frame to frame.
struct WorldCopy {
  std::unique_ptr<TRWorld> world{new TRWorld()};
  std::vector<TRObject> objects;
};

void CastRows(RowJob* job) {
  static thread_local WorldCopy copy;
  const TRWorld* source = job->state->World;
  const int32_t count = job->count;
  copy.objects.resize((size_t)count);
  TRWorld* w = copy.world.get();
  w->ObjectCount = source->ObjectCount;
  w->LightCount = source->LightCount;
  w->Ambient = source->Ambient;
  w->Flags = source->Flags;
  w->Prepared = source->Prepared;
  for (int32_t i = 0; i < count; i++) {
    copy.objects[(size_t)i] = *source->Objects[i];
    w->Objects[i] = &copy.objects[(size_t)i];
  }
  for (int32_t i = 0; i < source->LightCount; i++) w->Lights[i] = source->Lights[i];
  const SYSR_ModuleState saved = SYSR_State;
  SYSR_State = *job->state;
  SYSR_State.World = w;
  static thread_local SphereSet spheres;
  if (job->packets) spheres.Fill(w);
  for (;;) {
    const int32_t r = job->next.fetch_add(1);
    if (r >= job->rows) break;
    CastRow(job->rowDirs[r], job->colStep, job->origin, count, job->columns,
            job->packets ? &spheres : nullptr, job->hits + (size_t)r * job->columns,
            job->colours + (size_t)r * job->columns);
  }
  SYSR_State = saved;
}

void Worker() {
  uint64_t seen = 0;
  for (;;) {
    RowJob* job;
    {
      std::unique_lock<std::mutex> g(g_pool.lock);
      g_pool.wake.wait(g, [&] { return g_pool.stopping || g_pool.generation != seen; });
      if (g_pool.stopping) return;
      seen = g_pool.generation;
      job = g_pool.job;
      // A worker that wakes after the frame was finished finds no job and waits again.
      if (!job) continue;
      g_pool.busy++;
    }
    CastRows(job);
    {
      std::lock_guard<std::mutex> g(g_pool.lock);
      g_pool.busy--;
    }
    g_pool.finished.notify_all();
  }
}

// A frame waits for the slowest row in hand, and a worker the system puts aside holds its row
// up: on a busy machine a few threads lose less than many.
int32_t DefaultThreads() {
  const int32_t n = BASE_UsableCpus();
  return n > 4 ? 4 : n;
}

bool StartWorkers() {
  if (g_pool.threads == 0) g_pool.threads = DefaultThreads();
  const size_t wanted = (size_t)(g_pool.threads - 1);
  if (g_pool.workers.size() == wanted) return wanted > 0;
  g_pool.Stop();
  try {
    while (g_pool.workers.size() < wanted) g_pool.workers.emplace_back(Worker);
  } catch (...) {
    // No more threads to be had: the ones there are share the rows.
  }
  return !g_pool.workers.empty();
}

// Whether the rows of this world may be cast on copies: every object is a kind whose rays
// touch nothing outside its own record, with its kind's own intersection and surface colour
// (a client's replacement may keep state of its own), and no surface colour switches object
// flags.
bool CopiesSuffice(const TRWorld* w) {
  for (uint32_t i = 0; i < w->ObjectCount; i++) {
    const TRObject* o = w->Objects[i];
    if (!o) return false;
    if (o->Flags & (TRANSPARENT_TEXT | REFLECT_TEXT)) return false;
    switch (o->Kind) {
      case SYSR_SPHERE:
        if (o->Ops.IntersectPrimary != SYSR_SphereIntersectPrimary || o->Ops.SurfaceColor != SYSR_SphereSurfaceColor)
          return false;
        break;
      case SYSR_PLANE:
        if (o->Ops.IntersectPrimary != SYSR_PlaneIntersectPrimary || o->Ops.SurfaceColor != SYSR_PlaneSurfaceColor)
          return false;
        break;
      case SYSR_ELLIPSE:
        if (o->Ops.IntersectPrimary != SYSR_EllipseIntersectPrimary ||
            o->Ops.SurfaceColor != SYSR_EllipseSurfaceColor)
          return false;
        break;
      default:
        return false;
    }
  }
  return true;
}
}  // namespace

void SYSR_SetRenderThreads(int32_t threads) {
  if (threads < 1) threads = DefaultThreads();
  if (threads > 64) threads = 64;
  g_pool.threads = threads;
}

int32_t SYSR_GetRenderThreads() {
  if (g_pool.threads == 0) g_pool.threads = DefaultThreads();
  return g_pool.threads;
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
  if (width <= 0 || height <= 0) return;
  const int32_t rows = (height + stepY - 1) / stepY, columns = (width + stepX - 1) / stepX;

  // Worlds of spheres alone cast four rays at a time in the SIMD form (SYSWIN_UseMMX, read once
  // for the whole frame); the plain form casts them one by one.
#if defined(__SSE2__)
  const bool packets = SYSWIN_UseMMX.load(std::memory_order_relaxed) != 0 && count > 0 &&
                       CopiesSuffice(w) && AllSpheres(w);
#else
  const bool packets = false;
#endif

  // Enough intersections to be worth waking the workers (the ring of spheres and the 100 x 100
  // ellipsoids are; the coarse tunnel and plane grids are not), and a world they can copy.
  if (count > 0 && (int64_t)rows * columns * count >= 20000 && rows >= 2 && SYSR_GetRenderThreads() > 1 &&
      CopiesSuffice(w) && StartWorkers()) {
    const size_t samples = (size_t)rows * columns;
    if (g_pool.colours.size() < samples) {
      g_pool.colours.resize(samples);
      g_pool.hits.resize(samples);
    }
    if (g_pool.rowDirs.size() < (size_t)rows) g_pool.rowDirs.resize((size_t)rows);
    // Row directions accumulate exactly as a single pass adds them.
    TRVector rowDir = camera->Corner;
    for (int32_t r = 0; r < rows; r++) {
      g_pool.rowDirs[(size_t)r] = rowDir;
      rowDir = TRVector{rowDir.x + rowStep.x, rowDir.y + rowStep.y, rowDir.z + rowStep.z};
    }
    const SYSR_ModuleState state = SYSR_State;
    RowJob job;
    job.state = &state;
    job.origin = origin;
    job.colStep = colStep;
    job.rowDirs = g_pool.rowDirs.data();
    job.rows = rows;
    job.columns = columns;
    job.count = count;
    job.packets = packets;
    job.colours = g_pool.colours.data();
    job.hits = g_pool.hits.data();
    job.next = 0;
    {
      std::lock_guard<std::mutex> g(g_pool.lock);
      g_pool.job = &job;
      g_pool.generation++;
    }
    g_pool.wake.notify_all();
    CastRows(&job);
    {
      // Every worker that took this job has finished its last row before the splats start.
      std::unique_lock<std::mutex> g(g_pool.lock);
      g_pool.finished.wait(g, [] { return g_pool.busy == 0; });
      g_pool.job = nullptr;
    }
    for (int32_t r = 0; r < rows; r++) {
      const uint32_t* colours = g_pool.colours.data() + (size_t)r * columns;
      const uint8_t* hits = g_pool.hits.data() + (size_t)r * columns;
      const int32_t y = r * stepY;
      for (int32_t c = 0; c < columns; c++)
        if (hits[c]) Splat(pixels, y * SYSR_FRAME_WIDTH + c * stepX, vertical, colours[c]);
    }
    return;
  }

  static thread_local SphereSet spheres;
  if (packets) spheres.Fill(w);
  TRVector rowDir = camera->Corner;
  for (int32_t y = 0; y < height; y += stepY) {
    TRVector d = rowDir;
    int32_t x = 0;
    // Four samples are cast, then splatted in order: the casts read nothing the splats write.
    for (; packets && x + 3 * stepX < width; x += 4 * stepX) {
      uint8_t hits[4];
      uint32_t colours[4];
      CastRow(d, colStep, origin, count, 4, &spheres, hits, colours);
      for (int k = 0; k < 4; k++) {
        if (hits[k]) Splat(pixels, y * SYSR_FRAME_WIDTH + x + k * stepX, vertical, colours[k]);
        d = TRVector{d.x + colStep.x, d.y + colStep.y, d.z + colStep.z};
      }
    }
    for (; x < width; x += stepX) {
      uint32_t colour;
      if (CastRay(d, origin, count, &colour)) Splat(pixels, y * SYSR_FRAME_WIDTH + x, vertical, colour);
      d = TRVector{d.x + colStep.x, d.y + colStep.y, d.z + colStep.z};
    }
    rowDir = TRVector{rowDir.x + rowStep.x, rowDir.y + rowStep.y, rowDir.z + rowStep.z};
  }
}
