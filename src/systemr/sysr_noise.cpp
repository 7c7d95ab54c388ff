// SystemR procedural textures: lattice noise tables, fractal noise, layer patterns (checker,
// rings, stripes) through colour ramps, and the surface colour of the current object.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/memory.h"
#include "base/rand.h"
#include "systemr/sysr_internal.h"

namespace {

// Checker layers nest chains; a chain that reaches itself stops here instead of overflowing
// the stack, and a chain longer than this (a loop of next pointers) is cut.
constexpr int kMaxDepth = 8;
constexpr int kMaxChain = 256;

void EvalLayerAt(const TRTextureLayer* layer, const TRVector* point, float scale,
                 float inverseScale, float* colour, int depth);

// Blends a chain as the surface colour does: the buffer (r, g, b, a) passes from layer to
// layer; the first layer weighs 1, each further layer its own alpha w: X = w x + (1 - w) X.
// acc receives R, G, B and the blended alpha (the first layer's alpha counts as 1 when
// forceFirstAlpha is set); firstAlpha the first layer's own alpha.
void BlendChain(const TRTextureLayer* chain, const TRVector* point, float scale,
                float inverseScale, bool forceFirstAlpha, float acc[4], float* firstAlpha,
                int depth) {
  float buf[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  acc[0] = acc[1] = acc[2] = acc[3] = 0.0f;
  *firstAlpha = 0.0f;
  int n = 0;
  for (const TRTextureLayer* l = chain; l && n < kMaxChain; l = l->Next, n++) {
    EvalLayerAt(l, point, scale, inverseScale, buf, depth);
    float w, a = buf[3];
    if (n == 0) {
      *firstAlpha = buf[3];
      w = 1.0f;
      if (forceFirstAlpha) a = 1.0f;
    } else {
      w = buf[3];
    }
    for (int c = 0; c < 3; c++) acc[c] = w * buf[c] + (1.0f - w) * acc[c];
    acc[3] = w * a + (1.0f - w) * acc[3];
  }
}

// v <= 0 becomes 0; otherwise 1 is subtracted while v > 1. Below 2^24 each subtraction is
// exact, so taking ceil(v) - 1 at once gives the same value; from 2^24 up (and for infinity)
// every float is an integer and the loop would end at 1, or never: 1 it is.
float WrapUnit(float v) {
  if (!(v > 0.0f)) return v <= 0.0f ? 0.0f : v;  // NaN passes through
  if (v <= 1.0f) return v;
  if (v >= 16777216.0f) return 1.0f;
  return v - (std::ceil(v) - 1.0f);
}

// The bracketing pair is (0, 1) when v <= position[1], else the first (i, i+1), i >= 1, with
// position[i+1] >= v; each channel is (1 - w) lo + w hi, w = (v - pos[i]) / (pos[i+1] - pos[i]).
void RampLookup(const TRTextureLayer* layer, float v, float* colour) {
  int32_t count = layer->RampCount;
  if (count > 10) count = 10;
  if (count <= 0) {
    colour[0] = colour[1] = colour[2] = colour[3] = 0.0f;
    return;
  }
  const TRRampEntry* r = layer->Ramp;
  if (count == 1) {
    colour[0] = r[0].R, colour[1] = r[0].G, colour[2] = r[0].B, colour[3] = r[0].A;
    return;
  }
  int32_t i = 0;
  if (!(v <= r[1].Pos)) {
    i = 1;
    while (i + 1 < count - 1 && !(r[i + 1].Pos >= v)) i++;
    if (i + 1 > count - 1) i = count - 2;
  }
  const TRRampEntry& lo = r[i];
  const TRRampEntry& hi = r[i + 1];
  float w = (v - lo.Pos) / (hi.Pos - lo.Pos);
  float k = 1.0f - w;
  colour[0] = k * lo.R + w * hi.R;
  colour[1] = k * lo.G + w * hi.G;
  colour[2] = k * lo.B + w * hi.B;
  colour[3] = k * lo.A + w * hi.A;
}

void EvalLayerAt(const TRTextureLayer* layer, const TRVector* point, float scale,
                 float inverseScale, float* colour, int depth) {
  if (!layer) return;
  float u = 0.0f;
  const float* turb = layer->Turbulence;
  if (turb[0] != 0.0f || turb[1] != 0.0f || turb[2] != 0.0f) {
    float s = layer->Size;
    u = SYSR_FractalNoise(point->x / s, point->y / s, point->z / s, &layer->Noise);
  }
  TRVector q{point->x + u * turb[0], point->y + u * turb[1], point->z + u * turb[2]};
  float v;
  switch (layer->Kind) {
    case SYSR_LAYER_STRIPES:
      v = std::fmod(q.x + 10000.0f, scale) * inverseScale;
      break;
    case SYSR_LAYER_RINGS:
      v = std::fmod(std::sqrt(q.x * q.x + q.y * q.y), scale) * inverseScale;
      break;
    case SYSR_LAYER_CHECKER: {
      if (depth >= kMaxDepth) return;
      float size = layer->Size;
      float cx = std::fmod(q.x + 10000.0f, size) / size;
      float cy = std::fmod(q.y + 10000.0f, size) / size;
      float cz = std::fmod(q.z + 10000.0f, size) / size;
      int upper = (cx >= 0.5f) + (cy >= 0.5f) + (cz >= 0.5f);
      const TRTextureLayer* chain = (upper & 1) ? layer->Odd : layer->Even;
      if (!chain) return;
      float acc[4], first;
      BlendChain(chain, point, scale, inverseScale, true, acc, &first, depth + 1);
      float a = acc[3];
      for (int c = 0; c < 3; c++) colour[c] = a * acc[c] + (1.0f - a) * colour[c];
      return;
    }
    default:
      return;  // an unknown kind leaves the colour as it came
  }
  RampLookup(layer, WrapUnit(v), colour);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Noise tables
// ---------------------------------------------------------------------------------------

void SYSR_AllocNoiseTables() {
  SYSR_Trace("SystemR-Alloc Procedural textures Noise Tables");
  SYSR_State.Seed = 0;
  const uint32_t bytes = SYSR_PERM_SIZE * sizeof(int16_t);
  // Blocks are never given back to the heap, so the table's block is kept for the next
  // allocation: scenes that are prepared again and again do not grow the process.
  static int16_t* s_permBlock = nullptr;
  if (!s_permBlock) s_permBlock = (int16_t*)GetMem(bytes);
  int16_t* perm = s_permBlock;
  if (!perm) {
    SYSR_Report("Cant get %d bytes of mem", (int)bytes);
    perror("Insuficient Memoria");
    return;
  }
  for (int32_t i = 0; i < SYSR_PERM_SIZE; i++) perm[i] = (int16_t)i;
  // The shuffle: seed = seed * 1812433253 + 12345 (mod 2^32), j = (seed >> 16) & 0xFFF.
  uint32_t seed = 0;
  for (int32_t i = SYSR_PERM_SIZE - 1; i >= 0; i--) {
    seed = seed * 1812433253u + 12345u;
    uint32_t j = (seed >> 16) & 0xFFFu;
    int16_t tmp = perm[i];
    perm[i] = perm[j];
    perm[j] = tmp;
  }
  SYSR_State.Seed = seed;
  SYSR_State.Perm = perm;
  // Gradients 1 - 2 r / 32767 from the program's random numbers, taken to 0..32767.
  for (int32_t i = 0; i < SYSR_GRAD_SIZE; i++) {
    int r = RAND_Next() % 32768;
    SYSR_State.Grad[i] = 1.0f - 2.0f * (float)r / 32767.0f;
  }
}

void SYSR_FreeNoiseTables() {
  SYSR_Trace("SystemR-DeAlloc Procedural textures Noise Tables");
  if (!SYSR_State.Perm) {
    SYSR_Report("Cant free null pointer");
    return;
  }
  FreeMem(SYSR_State.Perm);
  SYSR_State.Perm = nullptr;
}

// Corner value g0 * 0.5 + g1 dx + g2 dy + g3 dz, the gradients read from index & 0xFF.
static inline float Corner(int32_t index, float dx, float dy, float dz) {
  const float* g = &SYSR_State.Grad[index & 0xFF];
  return g[0] * 0.5f + g[1] * dx + g[2] * dy + g[3] * dz;
}

static inline float Lerp(float s, float lo, float hi) { return (1.0f - s) * lo + s * hi; }

float SYSR_Noise(float x, float y, float z) {
  const int16_t* P = SYSR_State.Perm;
  if (!P) return 0.5f;  // no tables: the flat field
  float X = x + 10000.0f, Y = y + 10000.0f, Z = z + 10000.0f;
  int32_t ix = SYSR_Trunc(X), iy = SYSR_Trunc(Y), iz = SYSR_Trunc(Z);
  float fx = X - (float)ix, fy = Y - (float)iy, fz = Z - (float)iz;
  const uint32_t m = 0xFFFu;
  uint32_t ux = (uint32_t)ix, uy = (uint32_t)iy, uz = (uint32_t)iz;
  int32_t h0 = P[ux & m], h1 = P[(ux + 1u) & m];
  uint32_t y0 = uy & m, y1 = (uy + 1u) & m;
  int32_t h00 = P[y0 ^ (uint32_t)h0], h10 = P[y0 ^ (uint32_t)h1];
  int32_t h01 = P[y1 ^ (uint32_t)h0], h11 = P[y1 ^ (uint32_t)h1];
  uint32_t z0 = uz & m, z1 = (uz + 1u) & m;
  float gx = fx - 1.0f, gy = fy - 1.0f, gz = fz - 1.0f;
  float c000 = Corner(P[z0 ^ (uint32_t)h00], fx, fy, fz);
  float c100 = Corner(P[z0 ^ (uint32_t)h10], gx, fy, fz);
  float c010 = Corner(P[z0 ^ (uint32_t)h01], fx, gy, fz);
  float c110 = Corner(P[z0 ^ (uint32_t)h11], gx, gy, fz);
  float c001 = Corner(P[z1 ^ (uint32_t)h00], fx, fy, gz);
  float c101 = Corner(P[z1 ^ (uint32_t)h10], gx, fy, gz);
  float c011 = Corner(P[z1 ^ (uint32_t)h01], fx, gy, gz);
  float c111 = Corner(P[z1 ^ (uint32_t)h11], gx, gy, gz);
  // Weights (3 - 2f) f^2.
  float sx = (3.0f - 2.0f * fx) * (fx * fx);
  float sy = (3.0f - 2.0f * fy) * (fy * fy);
  float sz = (3.0f - 2.0f * fz) * (fz * fz);
  float a0 = Lerp(sy, Lerp(sx, c000, c100), Lerp(sx, c010, c110));
  float a1 = Lerp(sy, Lerp(sx, c001, c101), Lerp(sx, c011, c111));
  float r = Lerp(sz, a0, a1) + 0.5f;
  if (!(r >= 0.0f)) r = 0.0f;  // NaN too
  if (r > 1.0f) r = 1.0f;
  return r;
}

float SYSR_FractalNoise(float x, float y, float z, const TRNoiseParams* params) {
  float sum = SYSR_Noise(x, y, z);
  float f = params->FreqFactor, a = params->AmpFactor;
  for (int32_t octave = 2; octave <= params->Octaves; octave++) {
    sum += a * SYSR_Noise(f * x, f * y, f * z);
    if (octave < params->Octaves) {
      f *= params->FreqFactor;
      a *= params->AmpFactor;
    }
  }
  return sum;
}

// ---------------------------------------------------------------------------------------
// Layers and the surface colour
// ---------------------------------------------------------------------------------------

void SYSR_EvalLayer(const TRTextureLayer* layer, const TRVector* point, float scale,
                    float inverseScale, float* colour) {
  EvalLayerAt(layer, point, scale, inverseScale, colour, 0);
}

void SYSR_SurfaceColor(TRColor* out, const TRVector* point) {
  TRObject* o = SYSR_State.Object;
  if (!o) return;
  if (!o->Layers) {
    if (o->Ops.SurfaceColor) o->Ops.SurfaceColor(out, point);
  } else {
    float acc[4], alpha;
    BlendChain(o->Layers, point, o->TextScale, o->InvTextScale, false, acc, &alpha, 0);
    out->R = (uint8_t)SYSR_Trunc(acc[0] * 255.0f);
    out->G = (uint8_t)SYSR_Trunc(acc[1] * 255.0f);
    out->B = (uint8_t)SYSR_Trunc(acc[2] * 255.0f);
    out->A = (uint8_t)SYSR_Trunc(alpha * 255.0f);
  }
  if (o->Flags & TRANSPARENT_TEXT) {
    o->Flags &= ~TRANSPARENT;
    if (out->A) {
      o->Alpha = out->A;
      o->Flags |= TRANSPARENT;
    }
  }
}
