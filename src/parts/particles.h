// Particles: a cloud of 1000 particles pulled around by three moving attractors, turned in 3D,
// projected and drawn as four kinds of additive flare sprites with a half-decaying trail, added
// on top of whatever the view shows.
#pragma once
#include "parts/part.h"
#include <cstdint>

// The part for the driver's list: its steps and its catalog records.
extern const PARTS_Part Particles_Part;

const uint16_t Particles_Count = 1000;
const uint8_t Particles_AttractorCount = 3;

struct Particles_Point {
  float x, y, z;
  float vx, vy, vz;
};
struct Particles_Attractor {
  float x, y, z;
  float sx, sy, sz;  // per-axis strength
};

// Places the particles (x = 50 - rand() % 100, y likewise, z = x, at rest), sets the
// attractors' fixed strengths, takes the sprite and trail buffers (the trail black) and loads
// "DATA\flare1.tga" .. "DATA\flare4.tga" (32 bits, 64 x 64; a flare that fails is left out of
// the drawing). Always true; the program ends when the particles cannot be had.
bool Particles_Init();
// Registers "Particles_Scene", "Particles_OnOf", "Particles_Zas" in this order.
void Particles_Register();
// Releases the four buffers and the four flares.
void Particles_Free();

// The sequence: attractors move with t (radians), one simulation step per 8 ms while the
// switch is on, the cloud turned and drawn with its trail onto the view.
void Particles_Scene(float t);
// Freezes or resumes the simulation; nothing is cleared.
void Particles_OnOf(float t);
// zoom = cos(2 * 3.1415 * t).
void Particles_Zas(float t);

// One simulation step over all particles in index order: F = sum over the attractors of
// (a - p) * strength / |a - p|^2 (an attractor sitting exactly on a particle adds nothing);
// position += old velocity; velocity = F + damping * velocity.
void Particles_Step();
// Read access for tests and tools.
const Particles_Point* Particles_Get();
const Particles_Attractor* Particles_GetAttractors();
bool Particles_SimulationOn();
float Particles_Zoom();
