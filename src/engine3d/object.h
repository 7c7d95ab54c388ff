// Mesh objects, the depth-sorted draw list and the object drawers, plus the engine's current
// settings (clipper, draw list, flat colour, light direction, second texture).
#pragma once
#include <cstdint>

#include "engine3d/camera.h"
#include "engine3d/clipper.h"
#include "engine3d/math3d.h"
#include "engine3d/raster.h"
#include "engine3d/texture.h"

// A triangle: vertex indices, and the texture of the textured drawers.
struct TW3D_Face {
  uint16_t a, b, c;
  TW3D_Texture* texture;
};

// A mesh in its own object space. The arrays belong to whoever built the object.
struct TW3D_Object {
  uint32_t vertexCount;
  uint32_t faceCount;
  TW3D_Vector* vertices;
  TW3D_Face* faces;
  TW3D_Plane* planes;    // one per face: PLANE_FromPoints(a, b, c); seen from its normal's side
  TW3D_Vector* normals;  // one per vertex
  float* uv;             // (u, v) per vertex, in texels
  TW3D_Sphere sphere;    // bounding sphere
};

// Releases the object's arrays (not the record). Null is ignored.
void OBJECT_Free(TW3D_Object* object);

// --- draw list ---

struct TW3D_DrawNode {
  TW3D_DrawNode* left;
  TW3D_DrawNode* right;
  TW3D_DrawNode* next;  // larger key
  TW3D_DrawNode* prev;  // smaller key
  uint8_t* record;      // render mode pointer, then its triangle record
  float key;
};

// The nodes are taken from the pool in insertion order and put in key order when the list is
// drawn (or DRAWLIST_Order is called): a stable sort of their keys, or, when a key is NaN, the
// binary tree the list always meant, built in insertion order, whose order NaN keys decide by
// where they meet it.
struct TW3D_DrawList {
  uint8_t* pool;
  uint8_t* recordStart;  // where the record being written begins
  uint8_t* writePos;     // where its next field goes
  TW3D_DrawNode* nodes;
  TW3D_DrawNode* nextNode;
  TW3D_DrawNode* root;  // the tree, built only for NaN keys
  TW3D_DrawNode* head;  // smallest key, drawn first (after DRAWLIST_Order)
  TW3D_DrawNode* tail;  // largest key, drawn last
  uint8_t* poolEnd;
  TW3D_DrawNode* nodesEnd;
  uint32_t dropped;  // records refused since the last reset: no node or pool room left
  bool ordered;      // head .. tail chain every node
  bool nanKey;       // a key is NaN
  uint32_t* sortKeys;     // 2 x node count: the sort's keys and node numbers, two buffers each
  uint32_t* sortNumbers;
};

TW3D_DrawList* DRAWLIST_New(uint32_t nodeCount, uint32_t poolBytes);
void DRAWLIST_Reset(TW3D_DrawList* list);
// Starts a record at the record start: the mode pointer and then bytes of triangle data.
// When no node or not enough pool is left the record is dropped and counted: false.
bool DRAWLIST_Write(TW3D_DrawList* list, TW3D_RenderMode mode, const void* data, uint32_t bytes);
// Takes the record just written under key; the record start moves past it. Without a written
// record it does nothing.
void DRAWLIST_Insert(TW3D_DrawList* list, float key);
// Chains the nodes head .. tail (next, prev) from the smallest key to the largest; of equal
// keys the one inserted later comes first.
void DRAWLIST_Order(TW3D_DrawList* list);
// Calls every record's mode in that order.
void DRAWLIST_Flush(TW3D_DrawList* list);
void DRAWLIST_Free(TW3D_DrawList* list);

// --- the engine's current settings ---

struct TW3D_State {
  TW3D_TriangleClipper* clipper;
  TW3D_DrawList* drawList;
  uint32_t flatColour;        // 0x00RRGGBB
  TW3D_Vector light;          // unit direction in the objects' normal space
  TW3D_Texture* secondTexture;  // texture B of OBJECT_TwoTextures
};

const TW3D_State* TW3D_GetState();
void TW3D_SetClipper(TW3D_TriangleClipper* clipper);
void TW3D_SetDrawList(TW3D_DrawList* list);
void TW3D_SetFlatColour(uint32_t colour);
void TW3D_SetLight(const TW3D_Vector* direction);
void TW3D_SetSecondTexture(TW3D_Texture* texture);
// The start-up instances: the driver records them once; a part's load step makes them current.
void TW3D_SetStartupInstances(TW3D_TriangleClipper* clipper, TW3D_DrawList* list);
void TW3D_SelectStartupInstances();
// The current clipper's frustum (null without a clipper): build it with CAMERA_BuildFrustum.
TW3D_Frustum* TW3D_CurrentFrustum();
// A destroyed clipper or freed list stops being current or a start-up instance.
void TW3D_ForgetClipper(TW3D_TriangleClipper* clipper);
void TW3D_ForgetDrawList(TW3D_DrawList* list);

// Lit colour: l = 0.5 + 0.5 * n.light, k = l^3, each of red, green, blue times k truncated
// (held to 0..255).
uint32_t TW3D_LitColour(uint32_t colour, const TW3D_Vector* normal, const TW3D_Vector* light);

// --- object drawers: m is the object-to-camera matrix; the current clipper's frustum must
// have been built for it. The list drawers write to the current draw list. ---
void OBJECT_OutlineNow(const TW3D_Matrix* m, const TW3D_Object* object);  // lit, at once
void OBJECT_HalfNow(const TW3D_Matrix* m, const TW3D_Object* object);     // unlit, at once
void OBJECT_Flat(const TW3D_Matrix* m, const TW3D_Object* object);
void OBJECT_Outline(const TW3D_Matrix* m, const TW3D_Object* object);
void OBJECT_Texture(const TW3D_Matrix* m, const TW3D_Object* object);
void OBJECT_TextureAdd(const TW3D_Matrix* m, const TW3D_Object* object);
void OBJECT_TwoTextures(const TW3D_Matrix* m, const TW3D_Object* object);
