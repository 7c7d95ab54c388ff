// SystemR setters on the current object: the common operation-table entries, the public
// dispatchers and the material setters.
#include <cmath>

#include "systemr/sysr_internal.h"

namespace {

// The names SetFlag traces after "    Set: ", for the flags that have one.
struct FlagName {
  // Compared for equality with the whole SetFlag argument, not tested as a mask.
  uint32_t bit;
  const char* name;
};
// Bits without an entry, such as SYSR_FLAG_NOSHADOW and SYSR_FLAG_2000, are still set but leave no
// trace line.
const FlagName kFlagNames[] = {
    {RECIVE_SHADOW, "RECIVE_SHADOW"}, {MAKE_SHADOW, "MAKE_SHADOW"},
    {VISIBLE, "VISIBLE"},             {REFLECT, "REFLECT"},
    {TRANSPARENT, "TRANSPARENT"},     {BUMP, "BUMP"},
    {REFLECT_TEXT, "REFLECT_TEXT"},   {MASK_TEXT, "MASK_TEXT"},
    {CENTRAL_TEXT, "CENTRAL_TEXT"},   {PORTAL_TEXT, "PORTAL_TEXT"},
    {VAMPIRE, "VAMPIRE"},             {TRANSPARENT_TEXT, "TRANSPARENT_TEXT"},
};

// May be null, so the setters here test it before touching a field and otherwise do nothing.
TRObject* Current() { return SYSR_State.Object; }

}  // namespace

// ---------------------------------------------------------------------------------------
// Common operation-table setters
// ---------------------------------------------------------------------------------------

void SYSR_CommonSetColor(int32_t r, int32_t g, int32_t b) {
  TRObject* o = Current();
  if (!o) return;
  // The casts keep the low byte, so 256 becomes 0 and -1 becomes 255. Color.A keeps its previous
  // value.
  o->Color.R = (uint8_t)r;
  o->Color.G = (uint8_t)g;
  o->Color.B = (uint8_t)b;
}

void SYSR_CommonSetTexture(uint32_t* bitmap) {
  TRObject* o = Current();
  if (!o) return;
  // Only the pointer is stored. TextSize, the size exponent of the bitmap, is not updated here.
  o->Texture = bitmap;
  SYSR_Trace("    Texture: <%p>", (void*)bitmap);
}

void SYSR_CommonSetMapTexture(int32_t mode) {
  TRObject* o = Current();
  if (!o) return;
  o->MapTexture = mode;
  SYSR_Trace("    MapTexture: <%d>", (int)mode);
}

void SYSR_CommonSetTextScale(float scale) {
  TRObject* o = Current();
  if (!o) return;
  o->TextScale = scale;
  // The reciprocal is kept beside the scale, so the two fields must change together: a scale of 4
  // stores 0.25.
  o->InvTextScale = 1.0f / scale;
  SYSR_Trace("    TextScale: <%f>", (double)scale);
}

void SYSR_CommonSetBump(int32_t type) {
  TRObject* o = Current();
  if (!o) return;
  // Choosing a type also turns bump on; SYSR_ClearFlag(BUMP) turns it off and leaves BumpType as
  // it was.
  o->Flags |= BUMP;
  o->BumpType = type;
}

void SYSR_CommonSetFlag(uint32_t bits) {
  TRObject* o = Current();
  if (!o) return;
  o->Flags |= bits;
  // Only a single named flag is traced: REFLECT | BUMP (0x50) sets both bits but equals no entry,
  // so it prints nothing.
  for (const FlagName& f : kFlagNames)
    if (bits == f.bit) SYSR_Trace("    Set: %s", f.name);
}

// ---------------------------------------------------------------------------------------
// Public setters, through the current object's table
// ---------------------------------------------------------------------------------------

void SYSR_SetColor(int32_t r, int32_t g, int32_t b) {
  // The object is tested before its table entry; a null in either makes the call a no-op, so a
  // kind may leave an operation empty.
  if (Current() && Current()->Ops.SetColor) Current()->Ops.SetColor(r, g, b);
}
void SYSR_SetTexture(uint32_t* bitmap) {
  if (Current() && Current()->Ops.SetTexture) Current()->Ops.SetTexture(bitmap);
}
void SYSR_SetMapTexture(int32_t mode) {
  if (Current() && Current()->Ops.SetMapTexture) Current()->Ops.SetMapTexture(mode);
}
void SYSR_SetTextScale(float scale) {
  if (Current() && Current()->Ops.SetTextScale) Current()->Ops.SetTextScale(scale);
}
void SYSR_SetBump(int32_t type) {
  if (Current() && Current()->Ops.SetBump) Current()->Ops.SetBump(type);
}
void SYSR_SetFlag(uint32_t bits) {
  if (Current() && Current()->Ops.SetFlag) Current()->Ops.SetFlag(bits);
}

void SYSR_SetBumpType(int32_t type) {
  SYSR_SetBump(type);
  SYSR_Trace("    Bump Type: %d", (int)type);
}

void SYSR_ClearFlag(uint32_t bits) {
  // Works on the flags word directly, as the table has no entry for clearing.
  if (Current()) Current()->Flags &= ~bits;
}

void SYSR_SetReflect(int32_t value) {
  TRObject* o = Current();
  if (!o) return;
  o->Reflect = (uint8_t)value;
  // Traced as a fraction of 255, so 128 prints 0.502.
  SYSR_Trace("    Reflect Value: %3.3f", (double)value / 255.0);
}

void SYSR_SetCristal(float ior, int32_t alpha) {
  TRObject* o = Current();
  if (!o) return;
  o->IOR = ior;
  o->Alpha = (uint8_t)alpha;
  // Each value is printed after its own name.
  SYSR_Trace("    Cristal Values: IOR = %3.3f , Alpha = %3.3f", (double)ior,
             (double)alpha / 255.0);
}

void SYSR_SetSpecular(float factor, float size) {
  TRObject* o = Current();
  if (!o) return;
  o->SpecularFactor = factor;
  o->SpecularSize = size;
  SYSR_Trace("    Specular Values: Factor = %3.3f , Size = %3.3f", (double)factor,
             (double)size);
}

void SYSR_SetPortal(TRWorld* world) {
  TRObject* o = Current();
  if (!o) return;
  o->World2 = world;
  // Captures the world current at this moment, so the portal's own world must be active before the
  // call.
  o->World1 = SYSR_State.World;
  SYSR_Trace("    Portal: World1[%p] World2[%p]", (void*)o->World1, (void*)o->World2);
}

void SYSR_SetPosition(float x, float y, float z) {
  if (Current()) Current()->Position = TRVector{x, y, z};
}

void SYSR_SetLayers(TRTextureLayer* chain) {
  // The chain is not copied, so its layers must outlive their use by the object.
  if (Current()) Current()->Layers = chain;
}

// ---------------------------------------------------------------------------------------
// Float helpers
// ---------------------------------------------------------------------------------------

void SYSR_Normalize(TRVector* v) {
  float len = std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
  // Without the zero test k would be infinite, and 0 times infinity would turn the vector into
  // NaN.
  float k = len != 0.0f ? 1.0f / len : 0.00001f;
  v->x *= k;
  v->y *= k;
  v->z *= k;
}

// ---------------------------------------------------------------------------------------
// Root selection for the quadrics
// ---------------------------------------------------------------------------------------

static int32_t PickRoots(float t1, float t2, float* t, float* tFar, int32_t* inside) {
  // The roots are sorted here because their order depends on the sign of the caller's a.
  float nearT = t1 < t2 ? t1 : t2;
  float farT = t1 < t2 ? t2 : t1;
  *inside = 0;
  // A root at or below 0.0001 counts as behind or at the origin. If only the near one is, the ray
  // starts inside: roots -2 and 3 give t = 3, tFar = -2 and inside = 1.
  if (nearT <= 0.0001f) {
    // Both roots are behind: a miss that leaves t and tFar unwritten.
    if (farT <= 0.0001f) return 0;
    *t = farT;
    *tFar = nearT;
    *inside = 1;
    return 1;
  }
  *t = nearT;
  *tFar = farT;
  return 1;
}

// Solves a*t^2 + 2*b*t + c = 0, where b is half the usual linear coefficient, so the factors 4 and
// 2 drop out. invA must be 1/a. With a = 1, b = -5, c = 16, disc is 9 and the roots are 8 and 2,
// giving t = 2 and tFar = 8.
int32_t SYSR_SelectRoot(float a, float invA, float b, float c, float* t, float* tFar,
                        int32_t* inside) {
  float disc = b * b - c * a;
  // The negated test rejects NaN as well as a tangent ray (disc = 0). On this path none of the
  // outputs is written, inside included.
  if (!(disc > 0.0f)) return 0;
  float s = std::sqrt(disc);
  return PickRoots((s - b) * invA, (-b - s) * invA, t, tFar, inside);
}

// Same equation and results as SYSR_SelectRoot for callers without a ready 1/a; dividing can round
// differently from multiplying by the reciprocal.
int32_t SYSR_SelectRootDiv(float a, float b, float c, float* t, float* tFar, int32_t* inside) {
  float disc = b * b - c * a;
  if (!(disc > 0.0f)) return 0;
  float s = std::sqrt(disc);
  return PickRoots((s - b) / a, (-b - s) / a, t, tFar, inside);
}
