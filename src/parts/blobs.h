// orvaleBLOBS: twenty metaballs flowing from one formation into the next, polygonized every
// frame by Blob3D and drawn through the draw list with one of six looks, seen from a camera
// that circles them while the blob object turns. Layers pulse the cell size, add a phase to
// the camera path and put flare sprites on the metaball centres.
#pragma once
#include "parts/part.h"
#include <cstdint>

#include "engine3d/blob3d.h"
#include "engine3d/math3d.h"

// The part for the driver's list: its steps and its catalog records.
extern const PARTS_Part orvaleBLOBS_Part;

constexpr int32_t BLOBS_Count = 20;       // metaballs
constexpr int32_t BLOBS_Formations = 5;   // formation table rows
constexpr int32_t BLOBS_Grid = 24;        // Blob3D samples per axis

// What the actions set and the scene reads.
struct BLOBS_Morph {
  int32_t formationFrom, formationTo;
  float thresholdFrom, thresholdTo;
  float strengthFrom, strengthTo;
  float radiusFrom, radiusTo;
  int32_t cameraPhase;
};

// Creates the blob camera (318 x 200 on the 320 x 240 view, fov 70), Blob3D on a 24^3 grid with
// 10000 vertices and faces, bounds -30..30, threshold 25, the formation table, the face texture
// "data\blob2.tga", the light map "data\bloblgt1.tga" and the flare "data\flar2.tga" (a 64 x 64
// 32-bit sprite). False (reported) when any of them fails.
bool orvaleBLOBS_Init();
// Frees the camera and the flare, deletes both textures, frees Blob3D.
void orvaleBLOBS_Free();
// Registers the scene, the eight actions, Layer1, the six render types, the two StarBlobs and
// the three scale layers, in that order.
void orvaleBLOBS_Register();

// "orvaleBLOBS_Scene1"(x): the first half holds the start formation (b = 2x - 1 held to 0..1);
// metaballs, threshold, camera path, object turn, light, polygonize and draw by render type.
void orvaleBLOBS_Scene1(float x);
// Actions 1 to 8: set the morph settings to their row of the table in blobs.cpp.
void orvaleBLOBS_Action1(float);
void orvaleBLOBS_Action2(float);
void orvaleBLOBS_Action3(float);
void orvaleBLOBS_Action4(float);
void orvaleBLOBS_Action5(float);
void orvaleBLOBS_Action6(float);
void orvaleBLOBS_Action7(float);
void orvaleBLOBS_Action8(float);
// Rotation phase = sin(x pi) * 2 pi.
void orvaleBLOBS_Layer1(float x);
// Render type 0 .. 5: flat, outline orange, outline blue, textured, textured plus light,
// texture plus light map.
void orvaleBLOBS_ActionType1(float);
void orvaleBLOBS_ActionType2(float);
void orvaleBLOBS_ActionType3(float);
void orvaleBLOBS_ActionType4(float);
void orvaleBLOBS_ActionType5(float);
void orvaleBLOBS_ActionType6(float);
// A flare on every metaball centre, size trunc(24 sin(x pi)) / 24, placed with the matrix and
// cell size of the scene's last frame and the current projection.
void orvaleBLOBS_StarBlobs1(float x);
void orvaleBLOBS_StarBlobs2(float x);
// Cell-size offset x, y or z = sin(x pi) * 15.
void orvaleBLOBS_ScaleLayer1(float x);
void orvaleBLOBS_ScaleLayer2(float x);
void orvaleBLOBS_ScaleLayer3(float x);

// State for tests and tools.
const BLOBS_Morph* orvaleBLOBS_GetMorph();
int32_t orvaleBLOBS_GetRenderType();
float orvaleBLOBS_GetRotationPhase();
TW3D_Vector orvaleBLOBS_GetCellOffset();
// Formation f (0 .. 4): 20 positions in metaball space, or nullptr.
const TW3D_Vector* orvaleBLOBS_GetFormation(int32_t f);
// The twenty metaballs as the last scene frame set them (grid coordinates).
const TW3D_Blob* orvaleBLOBS_GetBlobs();
// The object-to-camera matrix of the last scene frame.
const TW3D_Matrix* orvaleBLOBS_GetMatrix();
