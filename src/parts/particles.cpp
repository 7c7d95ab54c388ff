// Particles: attractor-driven flare cloud with a trail.
#include "parts/particles.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/memory.h"
#include "base/rand.h"
#include "base/trig.h"
#include "engine3d/math3d.h"
#include "gfx2d/gfx.h"
#include "guio/guio.h"
#include "image/image.h"
#include "parts/gbl.h"
#include "platform/clock.h"
#include "video/view.h"

namespace {

// Particles_Init fills this state, Particles_Scene draws from it and Particles_Free empties it. A
// scene call places the attractors, lets Particles_Step move the particles when enough time has
// passed, then projects each particle and adds its flare into sprites. That picture is averaged
// into trail, and trail is added to the view. Particles_OnOf and Particles_Zas draw nothing; they
// change simulate and zoom, which the next scene call reads.
struct ParticlesState {
  Particles_Point* particles;
  Particles_Attractor* attractors;
  uint32_t* sprites;  // this frame's flares
  uint32_t* trail;    // half of the last trail plus half of this frame's flares
  TImage* flares[4];
  uint8_t simulate;
  float damping;
  float zoom;
  bool timerStarted;
  uint32_t timer;
} g_parts = {nullptr, nullptr, nullptr, nullptr, {nullptr, nullptr, nullptr, nullptr}, 1, 0.9f,
             1.0f, false, 0};
// Live mode puts this back as loading left it when it jumps.
const bool kPartsKept = MEM_KeepState(&g_parts);

// Screen positions: truncated and reduced to 16 bits, so negative positions land far off the
// view and are clipped by the sprite. Values no integer can hold are refused.
bool ScreenCoord(float v, int32_t* out) {
  // Written as a negated range test so that NaN is refused too. A position of -3.7 truncates to -3
  // and comes out as 65533.
  if (!(v > -1e15f && v < 1e15f)) return false;
  *out = (int32_t)(uint16_t)(int64_t)v;
  return true;
}

}  // namespace

bool Particles_Init() {
  g_parts.particles =
      (Particles_Point*)GetMem((uint32_t)(Particles_Count * sizeof(Particles_Point)));
  g_parts.attractors =
      (Particles_Attractor*)GetMem((uint32_t)(Particles_AttractorCount * sizeof(Particles_Attractor)));
  if (!g_parts.particles || !g_parts.attractors) {
    SYSWIN_Error("Particles: no memory for the particles");
    SYSWIN_Exit(1);
  }
  for (uint16_t i = 0; i < Particles_Count; i++) {
    Particles_Point& p = g_parts.particles[i];
    p.x = (float)(50 - RAND_Next() % 100);
    p.y = (float)(50 - RAND_Next() % 100);
    // Copying x starts the whole cloud on the plane x = z.
    p.z = p.x;
    p.vx = p.vy = p.vz = 0.0f;
  }
  Particles_Attractor* a = g_parts.attractors;
  // The positions and a[0].sz are filled in by Particles_Scene before it steps; a[1].sx, a[2].sx
  // and a[2].sy are overwritten there on each drawn frame.
  a[0].sx = 5.0f;
  a[0].sy = 2.0f;
  a[1].sx = 3.0f;
  a[1].sy = 2.0f;
  a[1].sz = 3.0f;
  a[2].sx = 2.0f;
  a[2].sy = -2.0f;
  a[2].sz = 5.0f;
  g_parts.simulate = 1;
  // Holds only for steps taken before the first drawn scene, which sets 0.98.
  g_parts.damping = 0.9f;
  g_parts.zoom = 1.0f;
  g_parts.timerStarted = false;
  // The sprite loops are written for the 320 x 240 view; elsewhere the scene draws nothing.
  if (GBL_Width == 320 && GBL_Height == 240 && GBL_Pitch == 320) {
    // If either buffer stays null, Particles_Scene returns before touching the attractors or the
    // timer.
    g_parts.sprites = (uint32_t*)GetMem((uint32_t)GBL_SizeBytes);
    g_parts.trail = (uint32_t*)GetMem((uint32_t)GBL_SizeBytes);
  }
  const char* names[4] = {"DATA\\flare1.tga", "DATA\\flare2.tga", "DATA\\flare3.tga",
                          "DATA\\flare4.tga"};
  for (int i = 0; i < 4; i++) g_parts.flares[i] = GBL_LoadPicture(names[i], 32, 64, 64, true);
  return true;
}

void Particles_Register() {
  GUIO_AddPublicFunction(Particles_Scene, "Particles_Scene");
  GUIO_AddPublicFunction(Particles_OnOf, "Particles_OnOf");
  GUIO_AddPublicFunction(Particles_Zas, "Particles_Zas");
}

void Particles_Free() {
  FreeMem(g_parts.particles);
  FreeMem(g_parts.attractors);
  FreeMem(g_parts.sprites);
  FreeMem(g_parts.trail);
  // The null pointers make Particles_Step and Particles_Scene return early after a release.
  g_parts.particles = nullptr;
  g_parts.attractors = nullptr;
  g_parts.sprites = nullptr;
  g_parts.trail = nullptr;
  for (TImage*& f : g_parts.flares) {
    IMAGE_Free(f);
    f = nullptr;
  }
}

void Particles_Step() {
  if (!g_parts.particles || !g_parts.attractors) return;
  const float damping = g_parts.damping;
  for (uint16_t i = 0; i < Particles_Count; i++) {
    Particles_Point& p = g_parts.particles[i];
    float fx = 0.0f, fy = 0.0f, fz = 0.0f;
    for (uint8_t k = 0; k < Particles_AttractorCount; k++) {
      const Particles_Attractor& a = g_parts.attractors[k];
      const float dx = a.x - p.x, dy = a.y - p.y, dz = a.z - p.z;
      const float d2 = dx * dx + dy * dy + dz * dz;
      // A particle right on an attractor would get an infinite pull.
      if (!(d2 > 0.0f)) continue;
      // Dividing the offset by the squared distance gives a pull that fades as 1 / distance: 10
      // units away on x with strength 5 gives 10 * 5 / 100 = 0.5. A negative strength pushes away.
      fx += dx * a.sx / d2;
      fy += dy * a.sy / d2;
      fz += dz * a.sz / d2;
    }
    // The position must move before the velocity changes. With velocity 2, force 0.5 and damping
    // 0.98 the particle moves 2, then its velocity becomes 0.5 + 1.96 = 2.46.
    p.x += p.vx;
    p.y += p.vy;
    p.z += p.vz;
    p.vx = fx + damping * p.vx;
    p.vy = fy + damping * p.vy;
    p.vz = fz + damping * p.vz;
  }
}

void Particles_Scene(float t) {
  if (!g_parts.particles || !g_parts.attractors || !g_parts.sprites || !g_parts.trail || !GBL_Bits)
    return;
  g_parts.damping = 0.98f;
  const float s = TRIG_Sinf(t), c = TRIG_Cosf(t);
  Particles_Attractor* a = g_parts.attractors;
  a[0].x = 23.0f * c;
  a[0].y = 20.0f * s;
  a[0].z = 33.0f * c;
  a[0].sz = s;
  a[1].x = 28.0f * s;
  a[1].y = 23.0f * c;
  a[1].z = 23.0f * s;
  a[1].sx = s + c;
  a[2].x = 21.0f * c;
  a[2].y = 63.0f * s;
  a[2].z = 33.0f * s;
  a[2].sx = s;
  a[2].sy = c;

  // At most one step per call, and only when 8 ms have passed.
  const uint32_t now = PLATFORM_GetTicks();
  if (!g_parts.timerStarted) {
    g_parts.timerStarted = true;
    g_parts.timer = now;
  } else if (now - g_parts.timer > 8) {
    // Restarting from now drops missed time: a 40 ms gap still gives one step. The timer also runs
    // while the simulation is off, so switching it on brings no backlog.
    g_parts.timer = now;
    if (g_parts.simulate) Particles_Step();
  }

  // Only the drawn copy is turned; the stored particles keep their positions. The angles depend on
  // t alone, so a frozen cloud still turns.
  TW3D_Matrix m;
  MATRIX_Rotate(&m, 360.0f * TRIG_Sinf(63.2f * t), 320.0f * TRIG_Sinf(73.7f * t),
                360.0f * TRIG_Cosf(94.2f * t));
  // The sprites are added together, so last frame's flares must be cleared first.
  std::memset(g_parts.sprites, 0, (size_t)GBL_SizeBytes);
  for (uint16_t i = 0; i < Particles_Count; i++) {
    // The index picks the flare, so a missing picture hides every fourth particle, which still
    // moves.
    const TImage* flare = g_parts.flares[i % 4];
    if (!flare) continue;
    const Particles_Point& p = g_parts.particles[i];
    const TW3D_Vector position = {p.x, p.y, p.z};
    TW3D_Vector q;
    MATRIX_Transform(&q, &position, &m);
    // With zoom 1 and q.z = 0 the depth is 200 and the scale 2.56, so q.x = 10 lands at 25.6 +
    // 160.5, column 186. A zero or negative depth is dropped by the test on scale.
    const float depth = g_parts.zoom * 200.0f + q.z;
    const float scale = 512.0f / depth;
    if (!(scale > 0.0f) || !std::isfinite(scale)) continue;  // behind the eye
    int32_t x, y, size;
    if (!ScreenCoord(scale * q.x + 160.5f, &x) || !ScreenCoord(scale * q.y + 100.5f, &y)) continue;
    // Size follows the turned depth but not the zoom: 12 at q.z = 0, 20 at q.z = -40.
    const float sizeF = 12.0f - q.z / 5.0f;
    // Keeps NaN and huge values away from the integer cast.
    if (!(sizeF > -1e6f && sizeF < 1e6f)) continue;
    size = (int32_t)sizeF;
    GFX_SpriteAdd32(g_parts.sprites, (const uint32_t*)flare->Bits, x, y, size);
  }
  // A flare of brightness 200 seen in one frame leaves about 100, then 50, then 25. This must
  // precede the addition below, which shows the trail and not the raw flares.
  GFX_Average(g_parts.trail, g_parts.sprites);
  GFX_AddBytes(GBL_Bits, GBL_Bits, g_parts.trail, GBL_SizeBytes);
  for (int32_t row = 20; row < 220; row++) {
    uint32_t* p = GBL_Bits + row * GBL_Pitch;
    p[317] = p[318] = p[319] = 0;
  }
}

void Particles_OnOf(float) { g_parts.simulate = !g_parts.simulate; }

// Runs from 1 at t = 0 through about 0 at t = 0.25 to about -1 at t = 0.5, where only particles
// with q.z above roughly 200 would be drawn. The last value stays in force until the next call or
// load.
void Particles_Zas(float t) { g_parts.zoom = TRIG_Cosf(2.0f * 3.1415f * t); }

// Null before loading and after release.
const Particles_Point* Particles_Get() { return g_parts.particles; }
const Particles_Attractor* Particles_GetAttractors() { return g_parts.attractors; }
bool Particles_SimulationOn() { return g_parts.simulate != 0; }
float Particles_Zoom() { return g_parts.zoom; }

// --- the part as the driver lists it -------------------------------------------------------

namespace {
const char kParticles[] = "DATA\\flare1.tga, DATA\\flare2.tga, DATA\\flare3.tga, DATA\\flare4.tga";
// The records of the public functions the part registers (tgf names --long, tgf check).
const GUIO_Info kRecords[] = {
    {"Particles_Scene", GUIO_SEQUENCE, "Particles", "the particle cloud with its trail (layer)", kParticles, ""},
    {"Particles_OnOf", GUIO_ACTION, "Particles", "switches the particle simulation off or on", GUIO_NO_DATA, ""},
    {"Particles_Zas", GUIO_SEQUENCE, "Particles", "the particle cloud's zoom (layer)", GUIO_NO_DATA, ""},
};
}  // namespace

const PARTS_Part Particles_Part = {"Particles", Particles_Init, Particles_Register, Particles_Free, kRecords, sizeof kRecords / sizeof kRecords[0]};
