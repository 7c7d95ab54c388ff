// SystemR: a small ray caster over a world of spheres, planes, ellipsoids, cubes and blobs,
// coloured by plain colours, bitmap textures or procedural layer chains, with no lighting.
//
// The library works on current records kept in its module state: the current world, camera,
// light and object, and one current object per kind. Every object operation acts on the
// current object of its kind; SYSR_SelectObject sets them. All geometry is 32-bit float
// arithmetic; float to integer conversions truncate toward zero (SYSR_Trunc).
#pragma once
#include <cstdint>

// ---------------------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------------------

struct TRVector {
  float x, y, z;
};

// A surface colour: the bytes of a View pixel (0xAARRGGBB little-endian).
struct TRColor {
  uint8_t B, G, R, A;
};

enum : uint32_t {
  SYSR_SPHERE = 1,
  SYSR_PLANE = 2,
  SYSR_CUBE = 5,
  SYSR_ELLIPSE = 6,
  SYSR_BLOB = 7,
};

// Object flags.
enum : uint32_t {
  SYSR_FLAG_NOSHADOW = 0x1,  // set by the shape setters when a shadow argument is 0
  RECIVE_SHADOW = 0x2,
  MAKE_SHADOW = 0x4,
  VISIBLE = 0x8,
  REFLECT = 0x10,
  TRANSPARENT = 0x20,
  BUMP = 0x40,
  REFLECT_TEXT = 0x80,
  MASK_TEXT = 0x100,
  CENTRAL_TEXT = 0x200,
  PORTAL_TEXT = 0x400,
  VAMPIRE = 0x800,
  TRANSPARENT_TEXT = 0x1000,
  SYSR_FLAG_2000 = 0x2000,  // set by two scenes; stored only
};

// The failure value of the add operations.
constexpr uint16_t SYSR_ADD_FAILED = 6565;
constexpr int32_t SYSR_MAX_OBJECTS = 20000;
constexpr int32_t SYSR_MAX_LIGHTS = 10;
constexpr int32_t SYSR_MAX_BLOB_COMPONENTS = 20;

// Renderer constants: every pixel buffer the renderer touches has this row stride and size.
constexpr int32_t SYSR_FRAME_WIDTH = 320;
constexpr int32_t SYSR_FRAME_HEIGHT = 240;
constexpr float SYSR_MAX_DISTANCE = 10000.0f;

struct TRObject;
struct TRWorld;
struct TRTextureLayer;

// The operation table. Every entry works on the current object of its kind.
struct TRObjectOps {
  void (*SetColor)(int32_t r, int32_t g, int32_t b);
  void (*SetTexture)(uint32_t* bitmap);
  void (*SetMapTexture)(int32_t mode);
  void (*Prepare)(const TRVector* origin);
  void (*SetTextScale)(float scale);
  void (*SetBump)(int32_t type);
  void (*SetFlag)(uint32_t bits);
  void (*SurfaceColor)(TRColor* out, const TRVector* point);
  int32_t (*IntersectPrimary)(const TRVector* dir, float* t, float* tFar);
  int32_t (*Intersect)(const TRVector* origin, const TRVector* dir, float* t, float* tFar);
  int32_t (*Occludes)(const TRVector* origin, const TRVector* dir);
  void (*Normal)(const TRVector* point, TRVector* n, float* word, int32_t mode);
};

struct TRSphereData {
  float RadiusSq;
  float Radius;
  TRVector OC;       // origin - centre (prepared)
  float C;           // |origin - centre|^2 - radius^2 (prepared)
  float CenterSq;    // |centre|^2 (prepared)
  float AngleScale;  // TextScale * 128 / pi (prepared)
};

struct TRPlaneData {
  TRVector Normal;     // unit normal
  float D;             // normal . point
  float K;             // D - normal . origin (prepared)
  uint32_t* Texture2;  // the central tile's texture
};

struct TREllipseData {
  float AngleScale;     // TextScale * 128 / pi (prepared)
  TRVector OTerm;       // (o - c) / r^2 per axis (prepared)
  float C;              // sum (o - c)^2 / r^2 - 1 (prepared)
  TRVector InvRadiusSq; // 1/rx^2, 1/ry^2, 1/rz^2 (scenes write these directly)
  float CenterTerm;     // sum c^2 / r^2 (prepared)
  TRVector CTerm;       // c / r^2 per axis (prepared)
};

struct TRCubeData {
  TRObject* Faces[6];  // min z, max z, min x, max x, min y, max y
  TRObject* Bound;     // bounding sphere
  TRVector Min, Max;
  int32_t Face;        // index of the face last hit
  TRVector Origin;     // prepared ray origin
};

struct TRBlobData {
  TRObject* Components[SYSR_MAX_BLOB_COMPONENTS];  // unit-radius spheres
  float Strength[SYSR_MAX_BLOB_COMPONENTS];
  int32_t Count;
  int32_t CountSq;
  float AngleScale;  // 10 * 128 / pi by default
  TRVector Origin;   // prepared ray origin
};

struct TRObject {
  uint32_t Kind;
  TRVector Position;
  uint32_t Flags;
  TRColor Color;
  uint32_t* Texture;    // square bitmap of 2^n x 2^n texels, or nullptr
  float TextScale;
  float InvTextScale;
  int32_t MapTexture;   // plane projection: 0 (z, x), 1 (y, x), 2 (y, z)
  uint32_t TextSize;    // texture size exponent n (low five bits count)
  TRTextureLayer* Layers;
  float IOR;
  uint8_t Alpha;
  uint8_t Reflect;
  int32_t Inside;       // 1 when the last primary hit started inside the object
  int32_t BumpType;
  float SpecularFactor;
  float SpecularSize;
  TRWorld* World2;      // portal target
  TRWorld* World1;      // world current when the portal was set
  TRObjectOps Ops;
  union {
    TRSphereData Sphere;
    TRPlaneData Plane;
    TREllipseData Ellipse;
    TRCubeData Cube;
    TRBlobData Blob;
  };
};

struct TRLight {
  uint8_t B, G, R;
  TRVector Position;
  // (max(0, N.D) / |D|)^exponent * factor, D from the point to the current light.
  float (*Function)(const TRVector* point, const TRVector* normal, float factor, float exponent);
};

struct TRWorld {
  uint16_t ObjectCount;
  uint16_t LightCount;
  TRObject* Objects[SYSR_MAX_OBJECTS];  // id k is entry k-1
  TRLight* Lights[SYSR_MAX_LIGHTS];
  float Ambient;
  uint32_t Flags;
  int32_t Prepared;
};

struct TRCamera {
  TRVector Position;
  TRVector Target;
  TRVector Up;
  float Distance;
  float HalfWidth;  // tan(fov / 2) * distance
  float Fov;        // radians
  // Per-column and per-row steps of the ray direction, interleaved:
  // x-column, x-row, y-column, y-row, z-column, z-row.
  float Step[6];
  TRVector Corner;  // ray direction of grid point (0, 0)
  void (*UpdateCamera)(int32_t w, int32_t h);
  void (*SetFov)(float degrees);
};

// Procedural layers.
struct TRNoiseParams {
  float FreqFactor;
  float AmpFactor;
  int32_t Octaves;
};

struct TRRampEntry {
  float Pos, R, G, B, A;
};

enum : int32_t { SYSR_LAYER_CHECKER = 0, SYSR_LAYER_RINGS = 1, SYSR_LAYER_STRIPES = 2 };

struct TRTextureLayer {
  int32_t Kind;
  int32_t RampCount;
  TRRampEntry Ramp[10];
  float Size;
  TRNoiseParams Noise;
  float Turbulence[3];
  TRTextureLayer* Next;
  TRTextureLayer* Even;  // checker: chain on even cells
  TRTextureLayer* Odd;   // checker: chain on odd cells
};

// ---------------------------------------------------------------------------------------
// Error handler and trace
// ---------------------------------------------------------------------------------------

// Receives every error text. A second call with nullptr follows the errors that are fatal in
// intent; the handler decides what to do. Without a handler the texts go to SYSWIN_Error.
typedef void (*SYSR_ErrorHandlerFn)(const char* text);
void SYSR_SetErrorHandler(SYSR_ErrorHandlerFn handler);
SYSR_ErrorHandlerFn SYSR_GetErrorHandler();
// The trace hook: forwards to SYSWIN_Trace (silent unless tracing is on).
void SYSR_Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---------------------------------------------------------------------------------------
// Construction and release
// ---------------------------------------------------------------------------------------

TRObject* SYSR_NewSphere();
TRObject* SYSR_NewPlane();
TRObject* SYSR_NewCube();
TRObject* SYSR_NewEllipse();
TRObject* SYSR_NewBlob();
TRLight* SYSR_NewLight();
TRCamera* SYSR_NewCamera();
TRWorld* SYSR_NewWorld();
// A pool of count records of one kind, contiguous, each set up as by its constructor.
TRObject* SYSR_NewObjects(uint32_t kind, int32_t count);
void SYSR_FreeObjects(TRObject* pool, uint32_t kind, int32_t count);
void SYSR_FreeObject(TRObject* object);
void SYSR_FreeLight(TRLight* light);

// ---------------------------------------------------------------------------------------
// World, camera, lights and objects
// ---------------------------------------------------------------------------------------

void SYSR_InitWorld(TRWorld* world);
void SYSR_ActivateWorld(TRWorld* world);
void SYSR_ActivateCamera(TRCamera* camera);
void SYSR_SetWorldFlag(uint32_t bits);
void SYSR_ClearWorldFlag(uint32_t bits);

uint16_t SYSR_AddObject(TRObject* object);
void SYSR_RemoveObject(uint16_t id);
void SYSR_SelectObject(uint16_t id);
int32_t SYSR_AddLight(TRLight* light);
void SYSR_ActivateLight(int32_t index);
void SYSR_SetLight(float x, float y, float z, int32_t r, int32_t g, int32_t b);

TRWorld* SYSR_GetWorld();
TRCamera* SYSR_GetCamera();
TRLight* SYSR_GetLight();
int32_t SYSR_GetLightIndex();
TRObject* SYSR_GetObject();
int32_t SYSR_GetObjectIndex();  // 0-based
TRObject* SYSR_GetCurrentOfKind(uint32_t kind);

// Setters on the current object, dispatched through its operation table.
void SYSR_SetColor(int32_t r, int32_t g, int32_t b);
void SYSR_SetTexture(uint32_t* bitmap);
void SYSR_SetMapTexture(int32_t mode);
void SYSR_SetTextScale(float scale);
void SYSR_SetBump(int32_t type);
void SYSR_SetFlag(uint32_t bits);
void SYSR_SetBumpType(int32_t type);
void SYSR_ClearFlag(uint32_t bits);
void SYSR_SetReflect(int32_t value);
void SYSR_SetCristal(float ior, int32_t alpha);
void SYSR_SetSpecular(float factor, float size);
void SYSR_SetPortal(TRWorld* world);
void SYSR_SetPosition(float x, float y, float z);
// Procedural layers of the current object (nullptr: none).
void SYSR_SetLayers(TRTextureLayer* chain);

// Shape setters on the current object of the kind. They assign the whole flags word:
// VISIBLE, RECIVE_SHADOW when receive is 1, MAKE_SHADOW when make is 1, 0x1 when either is 0.
void SYSR_SetSphere(float x, float y, float z, float radius, int32_t receive, int32_t make);
void SYSR_SetPlane(float px, float py, float pz, float nx, float ny, float nz, int32_t receive,
                   int32_t make);
void SYSR_SetEllipse(float x, float y, float z, float rx, float ry, float rz, int32_t receive,
                     int32_t make);
void SYSR_SetCube(float x0, float y0, float z0, float x1, float y1, float z1, int32_t receive,
                  int32_t make);
// The blob's centre (texture angles) and flags; components are added one by one.
void SYSR_SetBlob(float x, float y, float z, int32_t receive, int32_t make);
// Adds a unit-radius component to the current blob; returns its index or -1 when full.
int32_t SYSR_AddBlobComponent(float x, float y, float z, float strength);

// Per-ray values shared by the renderer and the intersection functions: |d|^2 and 1/|d|^2.
void SYSR_SetRayLength(const TRVector* dir);

// Float helpers with the library's exact contracts.
// Truncation toward zero; NaN and values outside int32 give INT32_MIN (the x86 answer).
// Inline: the noise takes three per sample, and a call each costs the browser build a tenth of
// the ray-cast scenes.
inline int32_t SYSR_Trunc(float value) {
  // The range test is false for NaN, which therefore lands on INT32_MIN too.
  if (value > -2147483648.0f && value < 2147483648.0f) return (int32_t)value;
  return INT32_MIN;
}
// Scales v to unit length (by 1/|v|); a zero vector is scaled by 0.00001 and stays zero.
void SYSR_Normalize(TRVector* v);

// ---------------------------------------------------------------------------------------
// Procedural textures and noise
// ---------------------------------------------------------------------------------------

void SYSR_AllocNoiseTables();
void SYSR_FreeNoiseTables();
float SYSR_Noise(float x, float y, float z);
float SYSR_FractalNoise(float x, float y, float z, const TRNoiseParams* params);
void SYSR_EvalLayer(const TRTextureLayer* layer, const TRVector* point, float scale,
                    float inverseScale, float* colour);
void SYSR_SurfaceColor(TRColor* out, const TRVector* point);

// ---------------------------------------------------------------------------------------
// Camera and frame render
// ---------------------------------------------------------------------------------------

void SYSR_SetCamera(float px, float py, float pz, float tx, float ty, float tz, float ux,
                    float uy, float uz, const float& distance, const float& fov);
void SYSR_SetFov(float degrees);
void SYSR_UpdateCamera(int32_t w, int32_t h);
void SYSR_PrepareObjects(const TRVector* origin);
void SYSR_Render(TRCamera* camera, int32_t width, int32_t height, int32_t reserved,
                 int32_t stepX, int32_t stepY, uint32_t* pixels);

// Threads that cast the sample rows of a render (1: the calling thread alone). The pixels are
// the same for any number: the rows are cast in parallel, the splats are written in row order
// on the calling thread. Worlds with cubes, blobs or texture-driven transparency or reflection
// flags are always cast on the calling thread. The default is the processors this process may
// use (its affinity), at most 4.
void SYSR_SetRenderThreads(int32_t threads);
int32_t SYSR_GetRenderThreads();
// Cell size (>= 1) and splat mode (0, 1, 2) keep their values between calls; other values are
// refused and leave the setting as it was.
void SYSR_SetCellSize(int32_t size);
int32_t SYSR_GetCellSize();
void SYSR_SetSplatMode(int32_t mode);
int32_t SYSR_GetSplatMode();

// Light and depth for the renderer. Off (the default, and after SYSR_SetShading(nullptr)), a
// pixel is the surface colour at the hit. On, the colour is lit from the current light and
// faded with distance: colour x (Ambient + Diffuse x max(0, N.L)) + white x Specular x
// max(0, N.H)^Shininess, then blended towards the fog colour from FogNear to FogFar (the
// distance along the ray; the blend eases in and out, so the fog shows no edge where it ends). The normal is the object's own, turned to face the eye, so inside
// hits are lit as well; with no current light the light sits at the eye.
struct TRShading {
  float Ambient, Diffuse, Specular, Shininess;
  float FogNear, FogFar;
  uint8_t FogR, FogG, FogB;
};
void SYSR_SetShading(const TRShading* shading);

// Fills every cell x cell block of the 320 x 240 frame from its corner samples; the MMX
// switch (SYSWIN_UseMMX) picks the SIMD form, which gives the same pixels.
void SYSR_InterpolateGrid(const uint32_t* source, uint32_t* destination);
void SYSR_InterpolateGridPlain(const uint32_t* source, uint32_t* destination);
void SYSR_InterpolateGridSse2(const uint32_t* source, uint32_t* destination);
