// orvaleBLOBS: the metaball scene. Everything is made at load time and kept until release; the
// actions only change settings, and the scene reads them every frame.
#include "parts/blobs.h"

#include <cmath>

#include "base/memory.h"
#include "base/trig.h"
#include "engine3d/engine3d.h"
#include "gfx2d/gfx.h"
#include "guio/guio.h"
#include "image/image.h"
#include "parts/gbl.h"
#include "video/view.h"

namespace {

constexpr float kPi = TW3D_PI;

// Flat colours of the render types, 0x00RRGGBB.
constexpr uint32_t kBlue = (0u << 16) | (120u << 8) | 250u;
constexpr uint32_t kOrange = (250u << 16) | (180u << 8) | 0u;

// The one state all functions here share. Init replaces it whole; the actions write morph and
// renderType, the layers write rotationPhase and cellOffset, and Scene1 turns these into blobs,
// cell and m. The star layers read those last three back, so they match the picture only when
// drawn after Scene1 in the same frame.
struct BlobsState {
  // Set as the last step of Init and cleared first in Free. While it is false Scene1 and the star
  // layers draw nothing; the actions and the other layers do not look at it.
  bool ready = false;
  TW3D_Camera* camera = nullptr;
  // The centres are kept in grid cells, not in the units of formation: StarBlobs has to take off
  // half the grid and multiply by cell to get back to object space.
  TW3D_Blob blobs[BLOBS_Count] = {};
  // Blob c moves from entry c of one formation to entry c of another, so the order of the entries
  // decides the paths seen in a morph.
  TW3D_Vector formation[BLOBS_Formations][BLOBS_Count] = {};
  BLOBS_Morph morph = {};
  int32_t renderType = 0;
  // Radians, added to the angles of both camera swings in Scene1. It keeps its last value when
  // Layer1 stops being called.
  float rotationPhase = 0;
  // Added to the base cell size of 15 on each axis; each ScaleLayer function writes one component.
  TW3D_Vector cellOffset = {0, 0, 0};
  TW3D_Vector cell = {15, 15, 15};  // the cell size of the last scene frame
  TW3D_Matrix m = {};               // the object-to-camera matrix of the last scene frame
  TW3D_Texture* face = nullptr;     // "data\blob2.tga"
  TW3D_Texture* light = nullptr;    // "data\bloblgt1.tga"
  TImage* flare = nullptr;          // "data\flar2.tga", 64 x 64 at 32 bits
};
BlobsState g;
// Live mode puts this back as loading left it when it jumps.
const bool kKept = MEM_KeepState(&g);

// The rows of the eight morph actions.
const BLOBS_Morph kActions[8] = {
    {0, 0, 255, 30, 40, 50, 10, 10, 0},  {0, 1, 30, 30, 50, 30, 10, 20, 1},
    {1, 2, 30, 50, 30, 40, 20, 10, 2},   {2, 3, 40, 50, 40, 50, 10, 10, 3},
    {3, 4, 50, 50, 50, 50, 10, 10, 4},   {4, 4, 50, 255, 50, 10, 10, 20, 5},
    {4, 0, 50, 255, 50, 40, 10, 10, 5},  {0, 0, 255, 512, 40, 40, 10, 10, 5},
};

// Each of the five formations writes entries 0 to 19, so BLOBS_Count must be at least 20, and a
// larger count would leave the further entries at the origin.
void FillFormations() {
  TW3D_Vector(*f)[BLOBS_Count] = g.formation;
  // 0: eight at the origin, then pairs along each axis.
  static const float kStar[12][3] = {{8, 0, 0},  {16, 0, 0}, {-16, 0, 0}, {-8, 0, 0},
                                     {0, 8, 0},  {0, 16, 0}, {0, -16, 0}, {0, -8, 0},
                                     {0, 0, 8},  {0, 0, 16}, {0, 0, -16}, {0, 0, -8}};
  // Eight blobs share one point here; in a morph to another formation each leaves it for its own
  // target.
  for (int n = 0; n < 8; n++) f[0][n] = {0, 0, 0};
  for (int n = 0; n < 12; n++) f[0][8 + n] = {kStar[n][0], kStar[n][1], kStar[n][2]};
  // 1: the corners and edge midpoints of a cube of half-size 16: the top ring, the bottom ring,
  // then the four vertical edges' midpoints.
  static const float kRing[8][2] = {{-16, -16}, {0, -16}, {16, -16}, {16, 0},
                                    {16, 16},   {0, 16},  {-16, 16}, {-16, 0}};
  // Entries n and 8 + n stand one above the other: n = 1 gives (0, 16, -16) and entry 9 gives (0,
  // -16, -16).
  for (int n = 0; n < 8; n++) {
    f[1][n] = {kRing[n][0], 16, kRing[n][1]};
    f[1][8 + n] = {kRing[n][0], -16, kRing[n][1]};
  }
  f[1][16] = {-16, 0, -16};
  f[1][17] = {-16, 0, 16};
  f[1][18] = {16, 0, -16};
  f[1][19] = {16, 0, 16};
  // 2: a ring of twenty.
  for (int n = 0; n < 20; n++) {
    // 18 degrees per blob: n = 0 lies at (0, 16, 0) and n = 5, at 90 degrees, at (16, 0, 0).
    float th = n * 2 * kPi / 20;
    f[2][n] = {16 * TRIG_Sinf(th), 16 * TRIG_Cosf(th), 0};
  }
  // 3: a ring of ten around a small cross.
  for (int n = 0; n < 10; n++) {
    float th = n * 2 * kPi / 10;
    f[3][n] = {16 * TRIG_Sinf(th), 16 * TRIG_Cosf(th), 0};
  }
  static const float kCross[10][3] = {{0, 0, 0},   {0, 0, 0}, {5, 0, 0},  {10, 0, 0},
                                      {-10, 0, 0}, {-5, 0, 0}, {0, 5, 0}, {0, 10, 0},
                                      {0, -10, 0}, {0, -5, 0}};
  for (int n = 0; n < 10; n++) f[3][10 + n] = {kCross[n][0], kCross[n][1], kCross[n][2]};
  // 4: a double spiral along z.
  for (int n = 0; n < 20; n++) {
    // Two full turns over the twenty blobs, 36 degrees each. The radius m grows from 0 at n = 0 to
    // 10 at n = 10 and falls to 1 at n = 19, while z climbs from -16 to 14.4.
    float th = n * 4 * kPi / 20;
    float m = 10.0f - (float)std::abs(n - 10);
    f[4][n] = {m * TRIG_Sinf(th), m * TRIG_Cosf(th), 1.6f * (n - 10)};
  }
}

// Truncation toward zero for screen positions: values out of range or not finite give false.
bool ScreenInt(float v, int32_t* out) {
  // Written as a negated range test because every comparison with NaN is false, so NaN is refused
  // too. The bound keeps the cast below inside int32_t; a float beyond that range has no defined
  // conversion. On false, out is left untouched.
  if (!(v > -1e6f && v < 1e6f)) return false;
  *out = (int32_t)v;
  return true;
}

// The parts' loops are written for the 320 x 240 show view.
bool ShowView() { return GBL_Bits && GBL_Width == 320 && GBL_Height == 240 && GBL_Pitch == 320; }

// Copies the whole row, so nothing of the previous morph remains; row must be 0 to 7 and is not
// checked. The next Scene1 call picks it up.
void SetMorph(int row) { g.morph = kActions[row]; }

// Adds the flare sprite at the projected centre of each blob, using the centres, cell size and
// matrix that the last Scene1 call left in g.
void StarBlobs(int32_t size) {
  if (!g.ready || !g.flare || !ShowView()) return;
  const uint32_t* sprite = (const uint32_t*)g.flare->Bits;
  for (int c = 0; c < BLOBS_Count; c++) {
    const TW3D_Blob& b = g.blobs[c];
    // The middle of the grid is the object's origin: a centre at cell half gives 0, and one two
    // cells further gives 30 with a cell size of 15.
    const float half = (float)(BLOBS_Grid >> 1);
    TW3D_Vector p = {(b.cx - half) * g.cell.x, (b.cy - half) * g.cell.y,
                     (b.cz - half) * g.cell.z};
    TW3D_Vector q;
    MATRIX_Transform(&q, &p, &g.m);
    CAMERA_Project(&q, &q);
    int32_t sx, sy;
    // Only this blob is skipped; the others are still drawn.
    if (!ScreenInt(q.x, &sx) || !ScreenInt(q.y, &sy)) continue;
    GFX_SpriteAdd32(GBL_Bits, sprite, sx, sy, size);
  }
}

void SelectDefaultCamera(const TW3D_Camera* before) {
  // Without a default camera the projection in force before the scene comes back.
  if (!CAMERA_SelectDefault()) CAMERA_Select(const_cast<TW3D_Camera*>(before));
}

}  // namespace

// The fresh BlobsState drops the old pointers without releasing them, so Free has to come before a
// second Init. Each failing return leaves ready false, which keeps the scene and the star layers
// from drawing.
bool orvaleBLOBS_Init() {
  g = BlobsState();
  // The camera is 2 pixels narrower and 40 shorter than the view, so smaller views would give it a
  // negative size. At 320 x 240 it gets 318 x 200, centred on (160, 120).
  if (GBL_Width < 2 || GBL_Height < 40) {
    SYSWIN_Error("orvaleBLOBS needs a view of at least 2 x 40 pixels");
    return false;
  }
  g.camera = CAMERA_New(GBL_Width - 2, GBL_Height - 40, (float)(GBL_Width >> 1),
                        (float)(GBL_Height >> 1), 10, 10000, 70, 1);
  if (!g.camera) return false;
  if (!BLOB3D_Init(BLOBS_Grid, BLOBS_Grid, BLOBS_Grid, 10000, 10000)) return false;
  TW3D_Object* mesh = BLOB3D_GetObject();
  mesh->sphere.centre = {0, 0, 0};
  mesh->sphere.radius = 225;
  // Only a starting value: Scene1 sets the threshold from the morph on each frame it runs.
  BLOB3D_SetThreshold(25);
  // No formation has a coordinate beyond 16 either way, and a morph only blends between two
  // formations, so the centres stay well within these limits.
  BLOB3D_SetBounds(-30, -30, -30, 30, 30, 30);
  FillFormations();
  g.face = TEXTURE_Add("data\\blob2.tga");
  g.light = TEXTURE_Add("data\\bloblgt1.tga");
  g.flare = GBL_LoadPicture("data\\flar2.tga", 32, 64, 64, true);
  if (!g.face || !g.light || !g.flare) return false;
  BLOB3D_SetTexture(g.face);
  g.ready = true;
  return true;
}

// The pointers are cleared as their objects go, so nothing stale is left in g. The settings
// (morph, renderType, the layer values) stay until the next Init.
void orvaleBLOBS_Free() {
  g.ready = false;
  CAMERA_Free(g.camera);
  g.camera = nullptr;
  IMAGE_Free(g.flare);
  g.flare = nullptr;
  if (g.face) TEXTURE_Delete(g.face);
  if (g.light) TEXTURE_Delete(g.light);
  g.face = g.light = nullptr;
  // BLOB3D was last given g.face, which has just been deleted, so it is made to let go of that
  // pointer.
  BLOB3D_SetTexture(nullptr);
  BLOB3D_Free();
}

// The names must be spelled as in kRecords, and the actions also as in kBlobForm; a new public
// function needs an entry here and a record there.
void orvaleBLOBS_Register() {
  GUIO_AddPublicFunction(orvaleBLOBS_Scene1, "orvaleBLOBS_Scene1");
  GUIO_AddPublicFunction(orvaleBLOBS_Action1, "orvaleBLOBS_Action1");
  GUIO_AddPublicFunction(orvaleBLOBS_Action2, "orvaleBLOBS_Action2");
  GUIO_AddPublicFunction(orvaleBLOBS_Action3, "orvaleBLOBS_Action3");
  GUIO_AddPublicFunction(orvaleBLOBS_Action4, "orvaleBLOBS_Action4");
  GUIO_AddPublicFunction(orvaleBLOBS_Action5, "orvaleBLOBS_Action5");
  GUIO_AddPublicFunction(orvaleBLOBS_Action6, "orvaleBLOBS_Action6");
  GUIO_AddPublicFunction(orvaleBLOBS_Action7, "orvaleBLOBS_Action7");
  GUIO_AddPublicFunction(orvaleBLOBS_Action8, "orvaleBLOBS_Action8");
  GUIO_AddPublicFunction(orvaleBLOBS_Layer1, "orvaleBLOBS_Layer1");
  GUIO_AddPublicFunction(orvaleBLOBS_ActionType1, "orvaleBLOBS_ActionType1");
  GUIO_AddPublicFunction(orvaleBLOBS_ActionType2, "orvaleBLOBS_ActionType2");
  GUIO_AddPublicFunction(orvaleBLOBS_ActionType3, "orvaleBLOBS_ActionType3");
  GUIO_AddPublicFunction(orvaleBLOBS_ActionType4, "orvaleBLOBS_ActionType4");
  GUIO_AddPublicFunction(orvaleBLOBS_ActionType5, "orvaleBLOBS_ActionType5");
  GUIO_AddPublicFunction(orvaleBLOBS_ActionType6, "orvaleBLOBS_ActionType6");
  GUIO_AddPublicFunction(orvaleBLOBS_StarBlobs1, "orvaleBLOBS_StarBlobs1");
  GUIO_AddPublicFunction(orvaleBLOBS_StarBlobs2, "orvaleBLOBS_StarBlobs2");
  GUIO_AddPublicFunction(orvaleBLOBS_ScaleLayer1, "orvaleBLOBS_ScaleLayer1");
  GUIO_AddPublicFunction(orvaleBLOBS_ScaleLayer2, "orvaleBLOBS_ScaleLayer2");
  GUIO_AddPublicFunction(orvaleBLOBS_ScaleLayer3, "orvaleBLOBS_ScaleLayer3");
}

// Blends the blobs for time x, builds the camera and object matrices, then fills the field, makes
// the mesh and draws it in the current render type. The blobs, g.m and g.cell are updated even
// when there is nothing to draw into.
void orvaleBLOBS_Scene1(float x) {
  if (!g.ready) return;
  const TW3D_Camera before = *CAMERA_Current();
  CAMERA_Select(g.camera);

  // The first half of the scene holds the start formation; the second half morphs.
  float b = 2 * x - 1;
  // The negated test sends NaN to 0 as well. x = 0.5 gives b = 0, x = 0.75 gives 0.5 and x = 1
  // gives 1.
  if (!(b > 0)) b = 0;
  if (b > 1) b = 1;
  const BLOBS_Morph& mo = g.morph;
  const TW3D_Vector* from = g.formation[mo.formationFrom];
  const TW3D_Vector* to = g.formation[mo.formationTo];
  // Radius, strength, centres and threshold all follow the same b: from 30 to 50, b = 0.5 gives
  // 40.
  const float radius = mo.radiusFrom + b * (mo.radiusTo - mo.radiusFrom);
  const float strength = mo.strengthFrom + b * (mo.strengthTo - mo.strengthFrom);
  for (int c = 0; c < BLOBS_Count; c++) {
    BLOB3D_SetRadius(&g.blobs[c], radius, strength);
    BLOB3D_SetCentre(&g.blobs[c], from[c].x + b * (to[c].x - from[c].x),
                     from[c].y + b * (to[c].y - from[c].y), from[c].z + b * (to[c].z - from[c].z));
  }
  BLOB3D_SetThreshold(mo.thresholdFrom + b * (mo.thresholdTo - mo.thresholdFrom));

  // The camera circles the blobs; the blob object turns under it.
  const float gph = x + (float)mo.cameraPhase;
  // h swings between -120 and 120 and l between -1 and 1, so the eye stays within x 180..420, y
  // 150..350 and z 80..320 and never reaches the origin it looks at.
  const float h = 120 * TRIG_Sinf(3 * kPi * gph + g.rotationPhase);
  const float l = TRIG_Cosf(2 * kPi * gph + 6.283242f + g.rotationPhase);
  TW3D_Matrix cam, obj;
  MATRIX_LookAt(&cam, h + 300, 100 * l + 250, h + 200, 0, 0, 0, 90 * gph);
  MATRIX_Rotate(&obj, -360 * gph, -180 * gph, 150 * gph);
  MATRIX_Multiply(&g.m, &cam, &obj);

  // The world light (1, 1, 1) in object space.
  TW3D_Matrix inv;
  // Only the object's rotation is undone, not the camera's, so the light stands still in the world
  // while the blobs turn. The rigid inverse is enough because obj is a pure rotation.
  MATRIX_InvertRigid(&inv, &obj);
  const TW3D_Vector one = {1, 1, 1};
  TW3D_Vector light;
  MATRIX_Transform(&light, &one, &inv);
  // (1, 1, 1) has length sqrt(3), and a rotation keeps it, so it is brought to length 1 here.
  VECTOR_Normalize(&light);
  TW3D_SetLight(&light);

  // Stored outside the drawing block so that StarBlobs places its sprites with the same cell size.
  // An offset of 15 doubles the cell to 30.
  g.cell = {15 + g.cellOffset.x, 15 + g.cellOffset.y, 15 + g.cellOffset.z};
  TW3D_Frustum* frustum = TW3D_CurrentFrustum();
  TW3D_DrawList* list = TW3D_GetState()->drawList;
  if (frustum && list && GBL_Bits) {
    // Must come before BLOB3D_SetEye, which takes its eye from this frustum. Built from g.m, the
    // frustum is in the object space the mesh is made in.
    CAMERA_BuildFrustum(frustum, &g.m);
    // The field is emptied before this frame's blobs go in; otherwise the last frame's would still
    // count.
    BLOB3D_ClearField();
    BLOB3D_AddField(g.blobs, BLOBS_Count);
    BLOB3D_SetEye(&frustum->eye);
    BLOB3D_SetCellSize(g.cell.x, g.cell.y, g.cell.z);
    BLOB3D_SetTexture(g.face);

    DRAWLIST_Reset(list);
    TW3D_Object* mesh = BLOB3D_GetObject();
    // Types 0 to 2 use the plain mesh with a flat colour, and 1 and 2 differ in that colour alone;
    // types 3 to 5 use the smooth mesh with textures. Any other value adds no mesh, though the
    // list is still flushed.
    switch (g.renderType) {
      case 0:
        TW3D_SetFlatColour(kBlue);
        BLOB3D_Polygonize();
        OBJECT_Flat(&g.m, mesh);
        break;
      case 1:
        TW3D_SetFlatColour(kOrange);
        BLOB3D_Polygonize();
        OBJECT_Outline(&g.m, mesh);
        break;
      case 2:
        TW3D_SetFlatColour(kBlue);
        BLOB3D_Polygonize();
        OBJECT_Outline(&g.m, mesh);
        break;
      case 3:  // the flat colour stays as it was: this drawer does not read it
        BLOB3D_PolygonizeSmooth();
        OBJECT_Texture(&g.m, mesh);
        break;
      case 4:
        TW3D_SetFlatColour(kBlue);
        BLOB3D_PolygonizeSmooth();
        OBJECT_TextureAdd(&g.m, mesh);
        break;
      case 5:
        BLOB3D_PolygonizeSmooth();
        // The second texture has to be in place before the drawer below runs; the first one was
        // set through BLOB3D_SetTexture above.
        TW3D_SetSecondTexture(g.light);
        OBJECT_TwoTextures(&g.m, mesh);
        break;
      default:
        break;
    }
    DRAWLIST_Flush(list);
  }
  // Outside the drawing block, because g.camera was selected whether or not anything was drawn.
  SelectDefaultCamera(&before);
}

// Action n selects row n - 1 of kActions. The time argument is ignored, so calling an action again
// changes nothing.
void orvaleBLOBS_Action1(float) { SetMorph(0); }
void orvaleBLOBS_Action2(float) { SetMorph(1); }
void orvaleBLOBS_Action3(float) { SetMorph(2); }
void orvaleBLOBS_Action4(float) { SetMorph(3); }
void orvaleBLOBS_Action5(float) { SetMorph(4); }
void orvaleBLOBS_Action6(float) { SetMorph(5); }
void orvaleBLOBS_Action7(float) { SetMorph(6); }
void orvaleBLOBS_Action8(float) { SetMorph(7); }

// Swings the camera phase out and back: 0 at x = 0, a full turn of 2 pi at x = 0.5, and about 0
// again at x = 1.
void orvaleBLOBS_Layer1(float x) { g.rotationPhase = TRIG_Sinf(x * kPi) * 2 * kPi; }

// ActionType n selects case n - 1 of the switch in Scene1.
void orvaleBLOBS_ActionType1(float) { g.renderType = 0; }
void orvaleBLOBS_ActionType2(float) { g.renderType = 1; }
void orvaleBLOBS_ActionType3(float) { g.renderType = 2; }
void orvaleBLOBS_ActionType4(float) { g.renderType = 3; }
void orvaleBLOBS_ActionType5(float) { g.renderType = 4; }
void orvaleBLOBS_ActionType6(float) { g.renderType = 5; }

// The sprite size grows from 0 to 24 at x = 0.5 and shrinks again; x = 1/6 gives about 12.
void orvaleBLOBS_StarBlobs1(float x) {
  float s = 24 * TRIG_Sinf(x * kPi);
  // A size out of range or NaN becomes 0, so the cast gets only values an int32_t can hold.
  StarBlobs(s > -1000 && s < 1000 ? (int32_t)s : 0);
}
void orvaleBLOBS_StarBlobs2(float) { StarBlobs(24); }

// Each of these three stretches one axis: x = 0.5 gives an offset of 15 and so a cell twice as
// long, and x = 1 brings it back to about 15. The last offset stays in force when the calls stop.
void orvaleBLOBS_ScaleLayer1(float x) { g.cellOffset.x = TRIG_Sinf(x * kPi) * 15; }
void orvaleBLOBS_ScaleLayer2(float x) { g.cellOffset.y = TRIG_Sinf(x * kPi) * 15; }
void orvaleBLOBS_ScaleLayer3(float x) { g.cellOffset.z = TRIG_Sinf(x * kPi) * 15; }

// The pointers these getters return lead into g itself, so what they show changes with later
// actions, scenes and Init; the values returned by copy do not.
const BLOBS_Morph* orvaleBLOBS_GetMorph() { return &g.morph; }
int32_t orvaleBLOBS_GetRenderType() { return g.renderType; }
float orvaleBLOBS_GetRotationPhase() { return g.rotationPhase; }
TW3D_Vector orvaleBLOBS_GetCellOffset() { return g.cellOffset; }
// An index outside the table gives nullptr; otherwise the result points to BLOBS_Count vectors.
const TW3D_Vector* orvaleBLOBS_GetFormation(int32_t f) {
  return f >= 0 && f < BLOBS_Formations ? g.formation[f] : nullptr;
}
const TW3D_Blob* orvaleBLOBS_GetBlobs() { return g.blobs; }
const TW3D_Matrix* orvaleBLOBS_GetMatrix() { return &g.m; }

// --- the part as the driver lists it -------------------------------------------------------

namespace {
// Public names joined by '|'. Only the record of Scene1 carries this list: these are the actions
// that set the morph it draws.
const char kBlobForm[] = "orvaleBLOBS_Action1|orvaleBLOBS_Action2|orvaleBLOBS_Action3|orvaleBLOBS_Action4|orvaleBLOBS_Action5|"
    "orvaleBLOBS_Action6|orvaleBLOBS_Action7|orvaleBLOBS_Action8";
// Shared by all the records; the paths repeat the ones Init loads and must change with them.
const char kBlobs[] = "data\\blob2.tga, data\\bloblgt1.tga, data\\flar2.tga (the blob textures)";
// The records of the public functions the part registers (tgf names --long, tgf check).
const GUIO_Info kRecords[] = {
    {"orvaleBLOBS_Scene1", GUIO_SEQUENCE, "orvaleBLOBS", "the metaballs in the current formation and look (layer)", kBlobs, kBlobForm},
    {"orvaleBLOBS_Action1", GUIO_ACTION, "orvaleBLOBS", "metaball formation 1", kBlobs, ""},
    {"orvaleBLOBS_Action2", GUIO_ACTION, "orvaleBLOBS", "metaball formation 2", kBlobs, ""},
    {"orvaleBLOBS_Action3", GUIO_ACTION, "orvaleBLOBS", "metaball formation 3", kBlobs, ""},
    {"orvaleBLOBS_Action4", GUIO_ACTION, "orvaleBLOBS", "metaball formation 4", kBlobs, ""},
    {"orvaleBLOBS_Action5", GUIO_ACTION, "orvaleBLOBS", "metaball formation 5", kBlobs, ""},
    {"orvaleBLOBS_Action6", GUIO_ACTION, "orvaleBLOBS", "metaball formation 6", kBlobs, ""},
    {"orvaleBLOBS_Action7", GUIO_ACTION, "orvaleBLOBS", "metaball formation 7", kBlobs, ""},
    {"orvaleBLOBS_Action8", GUIO_ACTION, "orvaleBLOBS", "metaball formation 8", kBlobs, ""},
    {"orvaleBLOBS_Layer1", GUIO_SEQUENCE, "orvaleBLOBS", "a pulsing layer over the metaballs", kBlobs, ""},
    {"orvaleBLOBS_ActionType1", GUIO_ACTION, "orvaleBLOBS", "metaball look 1 (render mode and texture)", kBlobs, ""},
    {"orvaleBLOBS_ActionType2", GUIO_ACTION, "orvaleBLOBS", "metaball look 2", kBlobs, ""},
    {"orvaleBLOBS_ActionType3", GUIO_ACTION, "orvaleBLOBS", "metaball look 3", kBlobs, ""},
    {"orvaleBLOBS_ActionType4", GUIO_ACTION, "orvaleBLOBS", "metaball look 4", kBlobs, ""},
    {"orvaleBLOBS_ActionType5", GUIO_ACTION, "orvaleBLOBS", "metaball look 5", kBlobs, ""},
    {"orvaleBLOBS_ActionType6", GUIO_ACTION, "orvaleBLOBS", "metaball look 6", kBlobs, ""},
    {"orvaleBLOBS_StarBlobs1", GUIO_SEQUENCE, "orvaleBLOBS", "star-shaped blobs, first form (layer)", kBlobs, ""},
    {"orvaleBLOBS_StarBlobs2", GUIO_SEQUENCE, "orvaleBLOBS", "star-shaped blobs, second form (layer)", kBlobs, ""},
    {"orvaleBLOBS_ScaleLayer1", GUIO_SEQUENCE, "orvaleBLOBS", "scales the metaballs, first curve (layer)", kBlobs, ""},
    {"orvaleBLOBS_ScaleLayer2", GUIO_SEQUENCE, "orvaleBLOBS", "scales the metaballs, second curve (layer)", kBlobs, ""},
    {"orvaleBLOBS_ScaleLayer3", GUIO_SEQUENCE, "orvaleBLOBS", "scales the metaballs, third curve (layer)", kBlobs, ""},
};
}  // namespace

// The record count is worked out from the array, so a record added to kRecords is counted without
// a change here.
const PARTS_Part orvaleBLOBS_Part = {"orvaleBLOBS", orvaleBLOBS_Init, orvaleBLOBS_Register, orvaleBLOBS_Free, kRecords, sizeof kRecords / sizeof kRecords[0]};
