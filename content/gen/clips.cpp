// The five clips, rendered here frame by frame at 320 x 200 and encoded with the show's own
// ".zmc" encoder, and the palette "data\video.col" of the two light-painting clips.
#include <cstdio>
#include <thread>

#include "clip/zmc.h"
#include "pictures.h"

namespace art {

namespace {

// Draws every clip frame as a grey image and packs the frames into files for the show. MakeClips
// sizes one sample buffer per clip and picks a renderer by kind; the renderer draws each frame on
// a fresh backdrop, turns it into bytes and writes its samples at frame number times ZMC_Samples.
// Encode then compresses the whole buffer and hands it to the show. Motion depends only on the
// frame number and the noise seeds are fixed, so no state passes from one frame to the next.
constexpr int kW = ZMC_ImageWidth, kH = ZMC_ImageHeight;

struct V3 {
  float x, y, z;
  V3 operator+(const V3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  V3 operator-(const V3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  V3 operator*(float k) const { return {x * k, y * k, z * k}; }
};
float Dot(const V3& a, const V3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Cross(const V3& a, const V3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
V3 Unit(const V3& v) { return v * (1.0f / std::sqrt(Dot(v, v))); }

// Turns about x by a, then y by b, then z by c; swapping the steps gives a different orientation.
V3 Rotate(V3 p, float a, float b, float c) {
  float x = p.x, y = p.y * std::cos(a) - p.z * std::sin(a), z = p.y * std::sin(a) + p.z * std::cos(a);
  float x2 = x * std::cos(b) + z * std::sin(b), z2 = -x * std::sin(b) + z * std::cos(b);
  return {x2 * std::cos(c) - y * std::sin(c), x2 * std::sin(c) + y * std::cos(c), z2};
}

// A small ray tracer for the clips: polished spheres and convex solids over a checkered floor
// that mirrors them, one key light with shadows, a sky that darkens upwards.
struct Solid {
  std::vector<V3> normals;  // faces: dot(n, p - centre) <= offset
  std::vector<float> offsets;
  V3 centre;
  float shine;
};
struct Ball {
  V3 c;
  float r, shine;
};
struct World {
  std::vector<Ball> balls;
  std::vector<Solid> solids;
  V3 light;
  float floorY = 0;
};

struct Hit {
  float t = 1e9f;
  V3 n;
  float shine = 0, albedo = 0.8f;
  bool floor = false;
};

bool HitBall(const Ball& b, const V3& o, const V3& d, Hit* h) {
  V3 oc = o - b.c;
  float bb = Dot(oc, d), c = Dot(oc, oc) - b.r * b.r, disc = bb * bb - c;
  if (disc < 0) return false;
  float t = -bb - std::sqrt(disc);
  if (t < 1e-3f || t >= h->t) return false;
  h->t = t;
  h->n = Unit(o + d * t - b.c);
  h->shine = b.shine;
  h->albedo = 0.75f;
  h->floor = false;
  return true;
}

bool HitSolid(const Solid& s, const V3& o, const V3& d, Hit* h) {
  float tin = 1e-3f, tout = 1e9f;
  V3 nin{0, 0, 0};
  for (size_t i = 0; i < s.normals.size(); ++i) {
    const V3& n = s.normals[i];
    float dist = Dot(n, o - s.centre) - s.offsets[i], dn = Dot(n, d);
    if (std::fabs(dn) < 1e-7f) {
      if (dist > 0) return false;
      continue;
    }
    float t = -dist / dn;
    if (dn < 0) {
      if (t > tin) tin = t, nin = n;
    } else if (t < tout) {
      tout = t;
    }
    if (tin > tout) return false;
  }
  if (tin <= 1e-3f || tin >= h->t || Dot(nin, nin) == 0) return false;
  h->t = tin;
  h->n = nin;
  h->shine = s.shine;
  h->albedo = 0.8f;
  h->floor = false;
  return true;
}

bool Trace(const World& w, const V3& o, const V3& d, Hit* h, bool withFloor) {
  bool any = false;
  for (const Ball& b : w.balls) any |= HitBall(b, o, d, h);
  for (const Solid& s : w.solids) any |= HitSolid(s, o, d, h);
  if (withFloor && d.y < -1e-4f) {
    float t = (w.floorY - o.y) / d.y;
    if (t > 1e-3f && t < h->t) {
      h->t = t;
      h->n = {0, 1, 0};
      h->shine = 0;
      h->floor = true;
      V3 p = o + d * t;
      const bool dark = ((int)std::floor(p.x * 0.8f) + (int)std::floor(p.z * 0.8f)) & 1;
      h->albedo = dark ? 0.22f : 0.75f;
      any = true;
    }
  }
  return any;
}

float Sky(const V3& d) { return 0.08f + 0.34f * Clamp01(1 - 2.2f * std::max(0.0f, d.y)); }

// The light reaching the eye along d: diffuse and highlight from the key light, shadows, the
// floor mirroring what stands on it, fog towards the sky.
float Shade(const World& w, const V3& o, const V3& d, int depth) {
  Hit h;
  if (!Trace(w, o, d, &h, true)) return Sky(d);
  V3 p = o + d * h.t, n = h.n;
  V3 l = Unit(w.light - p);
  Hit shadow;
  shadow.t = std::sqrt(Dot(w.light - p, w.light - p));
  const bool lit = !Trace(w, p + n * 1e-2f, l, &shadow, false);
  float diffuse = lit ? std::max(0.0f, Dot(n, l)) : 0.0f;
  float v = h.albedo * (0.15f + 1.05f * diffuse);
  if (lit && h.shine > 0) {
    V3 half = Unit(l - d);
    v += std::pow(std::max(0.0f, Dot(n, half)), h.shine) * 0.9f;
  }
  if (depth > 0) {
    const float mirror = h.floor ? 0.35f : 0.45f;
    V3 r = d - n * (2 * Dot(d, n));
    v = v * (1 - mirror * 0.6f) + mirror * Shade(w, p + n * 1e-2f, r, depth - 1);
  }
  const float fog = Clamp01((h.t - 9) / 16);
  return v + (Sky(d) - v) * fog;
}

// A frame of the world seen from eye towards target: the picture, two samples a pixel
// (diagonally) against jagged edges.
Gray Render(const World& w, V3 eye, V3 target, float zoom) {
  Gray g(kW, kH);
  V3 fwd = Unit(target - eye), right = Unit(Cross(fwd, V3{0, 1, 0})), up = Cross(right, fwd);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      float sum = 0;
      for (int s = 0; s < 2; ++s) {
        float u = ((float)x + 0.25f + 0.5f * s - kW / 2) / (kW / 2) * zoom;
        float v = ((float)y + 0.25f + 0.5f * s - kH / 2) / (kW / 2) * zoom;
        sum += Shade(w, eye, Unit(fwd + right * u - up * v), 1);
      }
      g.at(x, y) = Clamp01(sum / 2);
    }
  return g;
}

// Frames f0, f0 + step, ... of a clip drawn on several threads: each frame's samples depend on
// its number alone.
template <typename Draw>
void DrawFrames(std::vector<uint8_t>* samples, int frames, Draw draw) {
  unsigned n = std::thread::hardware_concurrency();
  n = n < 1 ? 1 : (n > 8 ? 8 : n);
  std::vector<std::thread> pool;
  for (unsigned k = 0; k < n; ++k)
    pool.emplace_back([&, k] {
      for (int f = (int)k; f < frames; f += (int)n) {
        Gray g = draw(f);
        // The player adds up to 15 of noise to a sample's byte and keeps the low eight bits: a
        // white highlight would wrap to black specks, so the clips stop short of white (with room
        // for the encoder overshooting a little).
        for (float& v : g.v) v = std::min(v, 0.88f);
        std::vector<uint8_t> bytes = Bytes8(g);
        ZMC_SamplesFromImage(bytes.data(), kW, samples->data() + (size_t)f * ZMC_Samples);
      }
    });
  for (std::thread& t : pool) t.join();
}

// PELEA: two polished spheres dance round each other over the mirroring floor, bouncing and
// meeting in the middle, the camera slowly circling them.
void Pelea(std::vector<uint8_t>* samples, int frames) {
  DrawFrames(samples, frames, [&](int f) {
    float t = (float)f / (float)frames * 2 * kPi;
    World w;
    w.light = {-5, 10, -7};
    for (int k = 0; k < 2; ++k) {
      float a = 2 * t + (float)k * kPi;
      float reach = 2.0f + 0.9f * std::cos(2 * t);
      float hop = std::fabs(std::sin(4 * t + (float)k * 1.3f));
      w.balls.push_back({{reach * std::cos(a), 0.8f + 1.3f * hop, reach * std::sin(a)}, 0.8f, 60.0f});
    }
    w.balls.push_back({{0, 0.35f + 0.1f * std::sin(6 * t), 0}, 0.35f, 90.0f});
    float cam = 0.4f + 0.5f * t / (2 * kPi);
    return Render(w, {7.5f * std::sin(cam), 3.2f, -7.5f * std::cos(cam)}, {0, 1.1f, 0}, 0.62f);
  });
}

// PALO: light painting. A glowing point traces a looping knot in space, its trail fading, seen
// turning; through the palette the light runs from violet to gold and white.
void Staff(std::vector<uint8_t>* samples, int frames, bool knot) {
  DrawFrames(samples, frames, [&](int f) {
    float t = (float)f / (float)frames;
    Gray g(kW, kH);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) g.at(x, y) = 0.1f + 0.06f * (float)y / kH;
    const int points = 900;
    const float turn = (knot ? 1.0f : 1.6f) * 2 * kPi * t;
    for (int i = 0; i < points; ++i) {
      // The trail: the last part of the path, oldest first, dimmer and thinner.
      float age = (float)(points - i) / points;  // 1 oldest .. 0 head
      float s = (t * (knot ? 1.0f : 2.0f) - 0.55f * age) * 2 * kPi;
      V3 p;
      if (knot) {  // a trefoil
        p = {std::sin(s) + 2 * std::sin(2 * s), std::cos(s) - 2 * std::cos(2 * s), -std::sin(3 * s)};
      } else {  // two arms of a spinning spiral
        float arm = (i & 1) ? kPi : 0;
        float r = 0.6f + 2.2f * (0.5f + 0.5f * std::sin(s * 0.5f));
        p = {r * std::cos(3 * s + arm), 1.4f * std::sin(2 * s), r * std::sin(3 * s + arm)};
      }
      p = Rotate(p, 0.5f + 0.3f * std::sin(turn), turn, 0.2f);
      float k = 360 / (9 + p.z * 1.4f);
      float px = 160 + p.x * k, py = 100 + p.y * k * 0.8f;
      float level = 0.3f + 0.7f * (1 - age) * (1 - age);
      float radius = 2.5f + 5.0f * (1 - age) * (1 - age);
      int r = (int)(radius * 2.5f) + 1;
      for (int y = (int)py - r; y <= (int)py + r; ++y)
        for (int x = (int)px - r; x <= (int)px + r; ++x)
          g.Max(x, y, level * Glow((float)x - px, (float)y - py, radius * 2.5f, 1.8f));
    }
    return g;
  });
}

// A convex solid's faces from its vertices: each face plane through its first three.
Solid MakeSolid(const std::vector<V3>& verts, const std::vector<std::vector<int>>& faces,
                float a, float b, float c, float scale, V3 centre) {
  Solid s;
  s.centre = centre;
  s.shine = 40;
  for (const std::vector<int>& f : faces) {
    V3 p0 = Rotate(verts[f[0]], a, b, c) * scale, p1 = Rotate(verts[f[1]], a, b, c) * scale,
       p2 = Rotate(verts[f[2]], a, b, c) * scale;
    V3 n = Unit(Cross(p1 - p0, p2 - p0));
    if (Dot(n, p0) < 0) n = n * -1;  // outwards from the centre
    s.normals.push_back(n);
    s.offsets.push_back(Dot(n, p0));
  }
  return s;
}

// ROTO: a polished solid (the prism, then the cube) turning over the mirroring floor in the
// key light, hovering and rocking.
void Solids(std::vector<uint8_t>* samples, int frames, bool cube) {
  std::vector<V3> verts;
  std::vector<std::vector<int>> faces;
  if (cube) {
    for (int i = 0; i < 8; ++i) verts.push_back({i & 1 ? 1.f : -1.f, i & 2 ? 1.f : -1.f, i & 4 ? 1.f : -1.f});
    faces = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  } else {  // a triangular prism
    for (int e = 0; e < 2; ++e)
      for (int i = 0; i < 3; ++i) {
        float a = 2 * kPi * (float)i / 3;
        verts.push_back({1.2f * std::cos(a), 1.2f * std::sin(a), e ? 1.4f : -1.4f});
      }
    faces = {{0, 2, 1}, {3, 4, 5}, {0, 1, 4, 3}, {1, 2, 5, 4}, {2, 0, 3, 5}};
  }
  DrawFrames(samples, frames, [&](int f) {
    float t = (float)f / (float)frames * 2 * kPi;
    World w;
    w.light = {-5, 8, -6};
    const float lift = 2.0f + 0.35f * std::sin(2 * t);
    w.solids.push_back(MakeSolid(verts, faces, t, 2 * t, cube ? t : -t, cube ? 1.0f : 1.05f, {0, lift, 0}));
    return Render(w, {2.5f * std::sin(t * 0.5f), 3.6f, -7.0f}, {0, 1.7f, 0}, 0.6f);
  });
}

// Returns false when encoding fails, and then adds nothing to the show.
bool Encode(Show& show, const char* name, const std::vector<uint8_t>& samples, int frames) {
  std::vector<uint8_t> file;
  ZMC_EncodeOptions options;
  options.deadZone = 1;
  if (!ZMC_Encode(samples.data(), (uint32_t)frames, options, &file)) return false;
  show.Raw(name, std::move(file));
  return true;
}

}  // namespace

bool MakeClips(Show& show) {
  struct Clip {
    const char* name;
    int frames;
    int kind;
  } clips[] = {{"data\\pelea.zmc", 120, 0}, {"data\\palo1.zmc", 80, 1}, {"data\\palo2.zmc", 100, 2},
               {"data\\roto1.zmc", 96, 3},  {"data\\roto2.zmc", 72, 4}};
  for (const Clip& c : clips) {
    // The renderers write without checking bounds, so the buffer must hold exactly this many
    // frames.
    std::vector<uint8_t> samples((size_t)c.frames * ZMC_Samples);
    switch (c.kind) {
      case 0: Pelea(&samples, c.frames); break;
      case 1: Staff(&samples, c.frames, true); break;
      case 2: Staff(&samples, c.frames, false); break;
      case 3: Solids(&samples, c.frames, false); break;
      default: Solids(&samples, c.frames, true); break;
    }
    if (!Encode(show, c.name, samples, c.frames)) return false;
  }
  // The staff clips' palette: six-bit red, green, blue; dark blue through violet and rose to
  // gold and white, so the clip's grey levels become the show's light.
  std::vector<uint8_t> col(768);
  std::vector<Rgb> ramp = {Hex(0x000000), Hex(0x0a1040), Hex(0x3a2090), Hex(0xa03a90),
                           Hex(0xf08060), Hex(0xffd890), Hex(0xffffff)};
  for (int k = 0; k < 256; ++k) {
    Rgb c = Ramp(ramp, (float)k / 255.f);
    // Scales to 0..63 and rounds by adding a half before truncation: 1.0 gives 63.5, stored as 63,
    // so the value never exceeds six bits.
    col[3 * k] = (uint8_t)(Clamp01(c.r) * 63 + 0.5f);
    col[3 * k + 1] = (uint8_t)(Clamp01(c.g) * 63 + 0.5f);
    col[3 * k + 2] = (uint8_t)(Clamp01(c.b) * 63 + 0.5f);
  }
  show.Raw("data\\video.col", std::move(col));
  return true;
}

}  // namespace art
