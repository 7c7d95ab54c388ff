// The five clips, rendered here frame by frame at 320 x 200 and encoded with the show's own
// ".zmc" encoder, and the palette "data\video.col" of the two staff clips.
#include <cstdio>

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

// A limb: a capsule from a to b of radius r, with a rim of light on its upper side.
void Limb(Gray& g, Pt a, Pt b, float r, float level) {
  // The box is two pixels wider than the radius to hold the soft edge, and the loops clip it to
  // the image because at() is used directly.
  int x0 = (int)(std::min(a.x, b.x) - r - 2), x1 = (int)(std::max(a.x, b.x) + r + 2);
  int y0 = (int)(std::min(a.y, b.y) - r - 2), y1 = (int)(std::max(a.y, b.y) + r + 2);
  for (int y = std::max(0, y0); y <= std::min(g.h - 1, y1); ++y)
    for (int x = std::max(0, x0); x <= std::min(g.w - 1, x1); ++x) {
      float d = SegmentDistance(a, b, (float)x + 0.5f, (float)y + 0.5f);
      float cover = 1 - Smooth(r - 1, r + 0.5f, d);
      if (cover <= 0) continue;
      // Blends towards the level instead of adding, so a later limb covers an earlier one: 0.2
      // under a level of 0.8 at half cover becomes 0.5.
      g.at(x, y) += (level - g.at(x, y)) * cover;
    }
}

// Joint positions in image pixels, with y growing downwards.
struct Pose {
  Pt hip, neck, head, kneeL, footL, kneeR, footR, elbowL, handL, elbowR, handR;
};

// A fighter standing at (x, ground), facing dir (+1 right, -1 left), in phase p of its moves.
Pose Fighter(float x, float ground, float dir, float p, float lunge) {
  // Steps from a joint along a bone. Angle 0 points straight down and positive angles swing
  // towards dir; a negative length goes up, where a positive angle leans away from dir.
  auto at = [&](Pt base, float len, float angle) {
    return Pt{base.x + dir * len * std::sin(angle), base.y + len * std::cos(angle)};
  };
  Pose s;
  float bob = 3 * std::sin(p * 2);
  // Every other joint is chained from the hip, so the bob and the lunge (up to 18 pixels for a
  // lunge of 1) carry the whole figure.
  s.hip = {x + dir * lunge * 18, ground - 62 + bob};
  s.neck = at(s.hip, -44, 0.15f + 0.2f * lunge);
  s.head = at(s.neck, -13, 0.2f);
  // Clamped at zero, so for half of the phase the leg rests in its stance. The punch below uses a
  // shifted phase and peaks at another moment.
  float kick = std::max(0.0f, std::sin(p)) * lunge;
  s.kneeL = at(s.hip, 32, -0.35f - 1.2f * kick);
  s.footL = at(s.kneeL, 32, -0.1f - 1.5f * kick);
  s.kneeR = at(s.hip, 32, 0.45f);
  s.footR = at(s.kneeR, 32, 0.05f);
  float punch = std::max(0.0f, std::sin(p + 2.2f));
  s.elbowL = at(s.neck, 22, 1.0f + 0.9f * punch);
  s.handL = at(s.elbowL, 22, 1.9f + 0.6f * punch);
  s.elbowR = at(s.neck, 22, -0.6f);
  s.handR = at(s.elbowR, 20, 2.2f);
  return s;
}

// Draws back to front: the dimmer right limbs first, then torso and head, then the left limbs over
// them. The head is a limb of no length, which makes a disc.
void DrawFighter(Gray& g, const Pose& s, float level) {
  Limb(g, s.hip, s.kneeR, 7, level * 0.8f);
  Limb(g, s.kneeR, s.footR, 6, level * 0.8f);
  Limb(g, s.neck, s.elbowR, 5, level * 0.75f);
  Limb(g, s.elbowR, s.handR, 4.5f, level * 0.75f);
  Limb(g, s.hip, s.neck, 10, level);
  Limb(g, s.head, s.head, 10, level);
  Limb(g, s.hip, s.kneeL, 7, level);
  Limb(g, s.kneeL, s.footL, 6, level);
  Limb(g, s.neck, s.elbowL, 5, level);
  Limb(g, s.elbowL, s.handL, 4.5f, level);
}

// A vertical gradient from 0.08 towards 0.26 with faint noise on top; t slides the noise sideways.
Gray Backdrop(float t, uint32_t seed) {
  Gray g(kW, kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      g.at(x, y) = 0.08f + 0.18f * (float)y / kH + 0.05f * Fbm((float)x / 40 + t, (float)y / 40, seed, 2);
  return g;
}

// PELEA: two fighters trade kicks and punches under a spotlight.
void Pelea(std::vector<uint8_t>* samples, int frames) {
  std::vector<uint8_t> bytes;
  for (int f = 0; f < frames; ++f) {
    // One full turn over the clip, with the last frame one step short of it, so motions built on
    // whole multiples of t join up when the clip repeats.
    float t = (float)f / (float)frames * 2 * kPi;
    Gray g = Backdrop(t * 0.2f, 2001);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) g.at(x, y) += 0.35f * Glow((float)x - 160, (float)y - 40, 190, 1.5f);
    // The floor replaces the spotlit backdrop from row 178 down, the ground line of both fighters,
    // so it must come after the light and before them.
    for (int y = 178; y < kH; ++y)
      for (int x = 0; x < kW; ++x) g.at(x, y) = 0.3f - 0.1f * (float)(y - 178) / 22;
    // Sines from -1 to 1, mapped below to lunges from 0 to 1.
    float a = std::sin(t * 3), b = std::sin(t * 3 + 2.5f);
    DrawFighter(g, Fighter(120 + 10 * std::sin(t), 178, 1, t * 6, 0.5f + 0.5f * a), 0.95f);
    DrawFighter(g, Fighter(205 - 10 * std::sin(t + 1), 178, -1, t * 6 + 3, 0.5f + 0.5f * b), 0.7f);
    bytes = Bytes8(g);
    ZMC_SamplesFromImage(bytes.data(), kW, samples->data() + (size_t)f * ZMC_Samples);
  }
}

// PALO: a staff spinning end over end, its glowing tips leaving trails.
void Staff(std::vector<uint8_t>* samples, int frames, bool perspective) {
  std::vector<uint8_t> bytes;
  for (int f = 0; f < frames; ++f) {
    float t = (float)f / (float)frames;
    Gray g = Backdrop(t, perspective ? 2101 : 2102);
    // Whole numbers of turns bring the staff back to its starting angle at the end of the clip.
    const float turns = perspective ? 3 : 4;
    // Runs from the oldest ghost to the present. Each ghost lags 0.006 of the clip, about 8.6
    // degrees at 4 turns, and its level rises from 0.07 to 0.43 before the tips themselves at 1.
    for (int trail = 6; trail >= 0; --trail) {
      float a = (t - 0.006f * (float)trail) * turns * 2 * kPi;
      float level = trail == 0 ? 1.0f : 0.5f * (1 - (float)trail / 7);
      float len = 120, depth = perspective ? std::sin(a) : 0;
      float tilt = perspective ? 0.35f : 0;
      Pt c{160 + 30 * std::sin(t * 2 * kPi), 100 + 8 * std::sin(t * 4 * kPi)};
      // With perspective the tip follows an ellipse, 120 wide and 42 high from the centre;
      // otherwise it follows a circle of radius 120. The other tip is its mirror image through the
      // centre.
      Pt e1{c.x + len * std::cos(a), c.y + len * (perspective ? tilt * depth : std::sin(a))};
      Pt e2{2 * c.x - e1.x, 2 * c.y - e1.y};
      if (trail == 0) Limb(g, e1, e2, 5 + 2 * depth, 0.75f);
      // Unlike Limb, these loops do not clip to the image, so tips near the border pass outside
      // coordinates to Max.
      for (const Pt& e : {e1, e2})
        for (int y = (int)e.y - 14; y <= (int)e.y + 14; ++y)
          for (int x = (int)e.x - 14; x <= (int)e.x + 14; ++x)
            g.Max(x, y, level * Glow((float)x - e.x, (float)y - e.y, 14, 1.6f));
    }
    bytes = Bytes8(g);
    ZMC_SamplesFromImage(bytes.data(), kW, samples->data() + (size_t)f * ZMC_Samples);
  }
}

struct V3 {
  float x, y, z;
};

// Turns about x by a, then y by b, then z by c; swapping the steps gives a different orientation.
V3 Rotate(V3 p, float a, float b, float c) {
  float x = p.x, y = p.y * std::cos(a) - p.z * std::sin(a), z = p.y * std::sin(a) + p.z * std::cos(a);
  float x2 = x * std::cos(b) + z * std::sin(b), z2 = -x * std::sin(b) + z * std::cos(b);
  return {x2 * std::cos(c) - y * std::sin(c), x2 * std::sin(c) + y * std::cos(c), z2};
}

// A convex solid, flat shaded with a light from the upper left and bright edges.
void Solid(Gray& g, const std::vector<V3>& verts, const std::vector<std::vector<int>>& faces,
           float a, float b, float c, float scale, Pt centre) {
  std::vector<V3> r;
  for (const V3& v : verts) r.push_back(Rotate(v, a, b, c));
  auto project = [&](const V3& v) {
    // Perspective with the eye 400 pixels in front of the centre: at scale 52, z = 1 shrinks by
    // 0.885 and z = -1 grows by 1.149. The solid must stay well within 400 pixels of its centre to
    // keep the divisor positive.
    float k = 400 / (400 + v.z * scale);
    return Pt{centre.x + v.x * scale * k, centre.y + v.y * scale * k};
  };
  const V3 light{-0.5f, -0.6f, -0.62f};
  // Faces are drawn in list order without depth sorting, which relies on the solid being convex.
  for (const std::vector<int>& f : faces) {
    V3 p0 = r[f[0]], p1 = r[f[1]], p2 = r[f[2]];
    V3 u{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z}, w{p2.x - p0.x, p2.y - p0.y, p2.z - p0.z};
    // The cross product points outwards only if the face lists its vertices in the right order; a
    // reversed face would be culled when it should show.
    V3 n{u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x};
    float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (n.z >= 0) continue;  // facing away (the eye looks along +z)
    float lit = Clamp01((n.x * light.x + n.y * light.y + n.z * light.z) / len);
    std::vector<Pt> poly;
    for (int i : f) poly.push_back(project(r[i]));
    float level = 0.2f + 0.75f * lit;
    FillPolygon(g, poly, level, 1.2f);
    // Edges at 0.98 outshine the brightest face, 0.95, so Max keeps them visible. The remainder
    // closes the outline from the last corner to the first.
    for (size_t i = 0; i < poly.size(); ++i) {
      Pt pa = poly[i], pb = poly[(i + 1) % poly.size()];
      for (int y = (int)std::min(pa.y, pb.y) - 2; y <= (int)std::max(pa.y, pb.y) + 2; ++y)
        for (int x = (int)std::min(pa.x, pb.x) - 2; x <= (int)std::max(pa.x, pb.x) + 2; ++x)
          g.Max(x, y, 0.98f * (1 - Smooth(0.3f, 1.6f, SegmentDistance(pa, pb, (float)x + 0.5f, (float)y + 0.5f))));
    }
  }
}

void Solids(std::vector<uint8_t>* samples, int frames, bool cube) {
  std::vector<V3> verts;
  std::vector<std::vector<int>> faces;
  if (cube) {
    // The bits of i choose the signs of x, y and z: corner 5 is (1, -1, 1).
    for (int i = 0; i < 8; ++i) verts.push_back({i & 1 ? 1.f : -1.f, i & 2 ? 1.f : -1.f, i & 4 ? 1.f : -1.f});
    // Each list is wound so that Solid's normal points out of the cube; the prism's lists below
    // follow the same rule.
    faces = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  } else {  // a triangular prism
    for (int e = 0; e < 2; ++e)
      for (int i = 0; i < 3; ++i) {
        float a = 2 * kPi * (float)i / 3;
        verts.push_back({1.2f * std::cos(a), 1.2f * std::sin(a), e ? 1.4f : -1.4f});
      }
    faces = {{0, 2, 1}, {3, 4, 5}, {0, 1, 4, 3}, {1, 2, 5, 4}, {2, 0, 3, 5}};
  }
  std::vector<uint8_t> bytes;
  for (int f = 0; f < frames; ++f) {
    float t = (float)f / (float)frames * 2 * kPi;
    Gray g = Backdrop(t * 0.3f, cube ? 2201 : 2202);
    Solid(g, verts, faces, t, 2 * t, cube ? t : -t, cube ? 52 : 58, {160, 100});
    bytes = Bytes8(g);
    ZMC_SamplesFromImage(bytes.data(), kW, samples->data() + (size_t)f * ZMC_Samples);
  }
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
