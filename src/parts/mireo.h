// MIREO: two animated Bezier surfaces drawn as textured, light-mapped meshes. A waving sheet
// seen from the front, and a sheet pinched to a point at both ends drawn over a letterboxed
// background with a half-dark shadow and an optional white outline; a layer turns the picture
// towards its negative.
#pragma once
#include "parts/part.h"
#include <cstdint>

#include "engine3d/bezier.h"
#include "engine3d/math3d.h"
#include "engine3d/object.h"

// The part for the driver's list: its steps and its catalog records.
extern const PARTS_Part MIREO_Part;

// Points the engine's current clipper and draw list at the start-up instances, builds the two
// surfaces (rows A1..A5 of 4 points, "data\blob4.tga"; rows B1..B5 of 6 points, "data\text5.tga";
// meshes of 20 x 20), adds the light maps "data\bloblgt2.tga" and "data\bloblgt1.tga", loads and
// flips the background "data\abel.tga" and creates the part's camera (318 x 240, fov 50). False
// only when a surface's mesh cannot be made; the light maps, the picture and the camera are not
// checked here (a missing one draws nothing where it is needed).
bool MIREO_Init();
// Frees the first surface and the Bezier work buffers and deletes the light map L2.
void MIREO_Free();
// Registers "MIREO_Play", "MIREO_Play2", "MIREO_Play3", "MIREO_Play4", "MIREO_Layer1".
void MIREO_Register();

// The view cleared, the first surface animated and drawn with light map L1 from (0, 0, 1500).
void MIREO_Play(float x);
// The background in rows 20..219 (rows outside black), the second surface animated, its mesh
// and matrix kept, and its shadow halving the background.
void MIREO_Play2(float x);
// The kept mesh drawn with light map L2 through the part's camera. Before any MIREO_Play2: nothing.
void MIREO_Play3(float x);
// The kept mesh outlined in white through the part's camera. Before any MIREO_Play2: nothing.
void MIREO_Play4(float x);
// MIREO_Negative(GBL_Bits, sin(x pi)).
void MIREO_Layer1(float x);

// For GBL_Size pixels: a held to 0..1, c = trunc(255 a), f(v) = (v + (((255 - 2v) c) >> 8)) mod
// 256 (arithmetic shift), and the new pixel is red f(G), green f(B), blue f(R); the fourth byte
// stays.
void MIREO_Negative(uint32_t* pixels, float a);

// Moves the six inner control points of a surface for progress x. column0 is the first column
// animated: 1 for the first surface, 2 for the second.
void MIREO_Animate(TW3D_BezierSurface* surface, uint32_t column0, float x);

// For tests and tools: the two surfaces (nullptr before MIREO_Init), and the mesh and matrix
// MIREO_Play2 kept (nullptr before the first MIREO_Play2).
TW3D_BezierSurface* MIREO_Surface(int32_t n);
const TW3D_Object* MIREO_KeptMesh();
const TW3D_Matrix* MIREO_KeptMatrix();
