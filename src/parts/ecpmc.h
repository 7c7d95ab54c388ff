// ECPMC: four ray-cast scenes made with SystemR: three pulsing marbled ellipsoids, a ring of
// fifteen flat-coloured spheres seen from an orbiting camera, a flight inside a marbled
// ellipsoid tunnel and a flight over a marbled plane. Each scene has a Prepare action that
// builds its world, camera, light, objects and layers, and a Runeando sequence that animates
// and renders it into the current view; a Runeando shows the scene of the last Prepare.
#pragma once
#include "parts/part.h"
#include <cstdint>

#include "systemr/systemr.h"

// The part for the driver's list: its steps and its catalog records.
extern const PARTS_Part ECPMC_Part;

// The load step: the scene 2 preparation. Always true.
bool ECPMC_Init();
// The release step: nothing to do (the records live in GetMem blocks).
void ECPMC_Free();
// Registers the four Runeando sequences, the four Prepare actions, "ECPMC_VTo3", "ECPMC_VTo1",
// "ECPMC_Lit" and "ECPMC_Beat".
void ECPMC_Register();

void ECPMC_Runeando1(float t);
void ECPMC_Runeando2(float t);
void ECPMC_Runeando4(float t);
void ECPMC_Runeando5(float t);
// A Prepare that runs again reuses its scene's records (world, camera, light, objects), so a
// script may run it any number of times without the memory growing with it.
void ECPMC_Prepare1(float);
void ECPMC_Prepare2(float);
void ECPMC_Prepare4(float);
void ECPMC_Prepare5(float);
// Tunnel speed factor 3.0 and 1.0.
void ECPMC_VTo3(float);
void ECPMC_VTo1(float);

// After ECPMC_Lit the four Runeando sequences draw their lit forms over the whole view: each
// casts its scene over a backdrop (black for the tunnel) with light from the scene's light, a
// highlight and distance fog, every other pixel, into all 240 rows. Scene 1 circles the
// ellipsoids closing in; scene 2 flies in to the sphere ring from where it is in sight and
// orbits it; scene 4 flies along a long marbled tube (the tube moves with the camera, so its
// walls stream past, at the tunnel speed factor); scene 5 flies low over the marbled plane
// towards a horizon its fog melts into. Before it (and after ECPMC_SetLit(false)) they draw
// the plain forms described above.
void ECPMC_Lit(float);
void ECPMC_SetLit(bool lit);
// A beat, as a layer over it: the lit forms' light flashes at its start and dies away as
// (1 - t)^2 (the scenes drawn in the frames that follow take it up).
void ECPMC_Beat(float t);

// The scene 1 normal: e = SYSR_FractalNoise(point, 0.5, 2, 1 octave);
// n = normalise(x - cx + e, y - cy + e, z - cz + e^2) on the current ellipsoid, negated when mode
// is 1 or the object's inside field is set. The word output is not written.
void ECPMC_BumpedNormal(const TRVector* point, TRVector* n, float* word, int32_t mode);

// For tests and tools: the three layers (1: L1, 2: L2, 3: L3), the scene objects (scene 1, 2,
// 4 or 5; index from 0; nullptr when that scene was never prepared), the fly-in speed of
// scene 2 and the tunnel speed factor.
TRTextureLayer* ECPMC_Layer(int32_t n);
TRObject* ECPMC_SceneObject(int32_t scene, int32_t index);
float ECPMC_FlyInSpeed();
float ECPMC_TunnelSpeed();
