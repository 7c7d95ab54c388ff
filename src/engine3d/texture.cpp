// Texture blocs, their free-rectangle lists and the name table.
#include "engine3d/texture.h"

#include <cstring>
#include <strings.h>

#include "base/memory.h"
#include "engine3d/texture_internal.h"

namespace {

constexpr uint32_t kBlocTexels = TW3D_BLOC_SIZE * TW3D_BLOC_SIZE;

// An area in texels inside one bloc. On a bloc's list both links are used, on the spare list only
// next.
struct Rect {
  uint32_t x, y, w, h;
  uint32_t bloc;
  Rect* prev;
  Rect* next;
};

// A doubly linked list of free rectangles: append at the end, removal keeps the order.
struct RectList {
  uint32_t count;
  Rect* head;
  Rect* tail;
};

struct Bloc {
  uint32_t index;
  uint32_t* texels;  // null while the bloc is free
  uint32_t* spare;   // texels of an earlier use, kept for the next one (blocks are never freed)
  RectList list;
};

// An entry owns its copy of the name and the texture handle; refs counts only while texture is
// set.
struct NameEntry {
  uint32_t refs;
  char* name;
  TW3D_Texture* texture;  // null: the entry is free
};

// Shared by all functions here. TEXTURE_Free leaves spareRects filled, so its nodes serve the next
// TEXTURE_Init too.
struct TextureState {
  Bloc* blocs;
  uint32_t blocCount;
  NameEntry* names;
  Rect* spareRects;  // list nodes given back, reused before asking GetMem
};
TextureState T;

// Returns null when no node is spare and GetMem fails; Append then adds nothing.
Rect* NewRect(uint32_t bloc, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  Rect* r = T.spareRects;
  if (r)
    T.spareRects = r->next;
  else if (!(r = (Rect*)GetMem(sizeof(Rect))))
    return nullptr;
  *r = Rect{x, y, w, h, bloc, nullptr, nullptr};
  return r;
}

void Append(RectList* list, Rect* r) {
  if (!r) return;
  r->prev = list->tail;
  r->next = nullptr;
  if (list->tail)
    list->tail->next = r;
  else
    list->head = r;
  list->tail = r;
  list->count++;
}

// Unlinks r and puts it on the spare list at once. From then on r->next leads into the spare list
// and the next NewRect may overwrite r, so a loop must not go on from a removed node.
void Remove(RectList* list, Rect* r) {
  if (r->prev)
    r->prev->next = r->next;
  else
    list->head = r->next;
  if (r->next)
    r->next->prev = r->prev;
  else
    list->tail = r->prev;
  list->count--;
  r->next = T.spareRects;
  T.spareRects = r;
}

void ClearList(RectList* list) {
  while (list->head) Remove(list, list->head);
}

void AppendNew(Bloc* b, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  Append(&b->list, NewRect(b->index, x, y, w, h));
}

// Joins adjacent free rectangles, the pair of largest combined area first (the first pair
// found wins ties), until no pair can be joined.
void MergeFree(RectList* list) {
  // Every round replaces two rectangles by one, so the loop ends. The joined one goes to the end
  // of the list, which affects what later searches find first.
  while (list->count > 1) {
    Rect* bestR = nullptr;
    Rect* bestS = nullptr;
    uint64_t bestArea = 0;
    for (Rect* r = list->head; r; r = r->next) {
      // Each pair is seen in both orders, so testing s to the right of r and s below r is enough.
      for (Rect* s = list->head; s; s = s->next) {
        if (r == s) continue;
        // The shared edge must match in full: 64x32 at (0,0) and 32x32 at (64,0) join to 96x32.
        bool right = r->x + r->w == s->x && r->y == s->y && r->h == s->h;
        bool below = r->y + r->h == s->y && r->x == s->x && r->w == s->w;
        if (!right && !below) continue;
        uint64_t area = (uint64_t)r->w * r->h + (uint64_t)s->w * s->h;
        if (!bestR || area > bestArea) {
          bestR = r;
          bestS = s;
          bestArea = area;
        }
      }
    }
    if (!bestR) return;
    // Copied out first, because Remove hands both nodes back and NewRect below reuses one of them.
    uint32_t bloc = bestR->bloc, x = bestR->x, y = bestR->y, w, h;
    // Equal y means side by side, as a rectangle below starts at least one row further down. bestR
    // is the left or upper one, so its corner is the corner of the result.
    if (bestR->y == bestS->y) {
      w = bestR->w + bestS->w;
      h = bestR->h;
    } else {
      w = bestR->w;
      h = bestR->h + bestS->h;
    }
    Remove(list, bestR);
    Remove(list, bestS);
    Append(list, NewRect(bloc, x, y, w, h));
  }
}

// The source rows are packed w texels apart, the rows in the bloc 256 apart, hence the copy row by
// row.
void CopyIn(uint32_t* dst, uint32_t w, uint32_t h, const uint32_t* pixels) {
  if (!pixels) return;
  for (uint32_t r = 0; r < h; r++)
    std::memcpy(dst + (size_t)r * TW3D_BLOC_SIZE, pixels + (size_t)r * w, w * sizeof(uint32_t));
}

TW3D_Texture* NewHandle(Bloc* b, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  TW3D_Texture* t = (TW3D_Texture*)GetMem(sizeof(TW3D_Texture));
  if (!t) return nullptr;
  t->width = w;
  t->height = h;
  t->texels = b->texels + TW3D_BLOC_SIZE * y + x;
  return t;
}

// Places the rectangle into the free rectangle r of bloc b (first fit), splitting the rest.
TW3D_Texture* PlaceIn(Bloc* b, Rect* r, uint32_t w, uint32_t h, const uint32_t* pixels) {
  // Example: 64x32 put into an empty 256x256 leaves 192x32 at (64,0), 64x224 at (0,32) and 192x224
  // at (64,32). MergeFree then joins the last two, whose combined area is largest, to 256x224 at
  // (0,32).
  uint32_t x = r->x, y = r->y, W = r->w, H = r->h;
  CopyIn(b->texels + TW3D_BLOC_SIZE * y + x, w, h, pixels);
  if (w != W && h != 0) AppendNew(b, x + w, y, W - w, h);
  if (w != 0 && h != H) AppendNew(b, x, y + h, w, H - h);
  if (w != W && h != H) AppendNew(b, x + w, y + h, W - w, H - h);
  Remove(&b->list, r);
  MergeFree(&b->list);
  return NewHandle(b, x, y, w, h);
}

}  // namespace

void TEXTURE_Init(uint32_t blocCount) {
  T.blocs = blocCount ? (Bloc*)GetMem(blocCount * sizeof(Bloc)) : nullptr;
  T.blocCount = T.blocs ? blocCount : 0;
  // Only index is set; texels, spare and list are read as null and zero later, so this relies on
  // GetMem returning cleared memory.
  for (uint32_t i = 0; i < T.blocCount; i++) T.blocs[i].index = i;
  T.names = (NameEntry*)GetMem(TW3D_TEXTURE_NAMES * sizeof(NameEntry));
  if (!T.blocs || !T.names) SYSWIN_Error("Not enough memory for the texture blocs");
}

void TEXTURE_Free() {
  for (uint32_t i = 0; i < T.blocCount; i++) {
    Bloc* b = &T.blocs[i];
    ClearList(&b->list);
    FreeMem(b->texels);
    FreeMem(b->spare);
  }
  if (T.names)
    for (uint32_t i = 0; i < TW3D_TEXTURE_NAMES; i++) {
      // The handles of textures still in the table are freed along with their names, so no pointer
      // from TEXTURE_Add may be used afterwards.
      FreeMem(T.names[i].name);
      FreeMem(T.names[i].texture);
    }
  FreeMem(T.blocs);
  FreeMem(T.names);
  // With the count at 0 and names null, later calls find no blocs and TEXTURE_Ready returns false.
  T.blocs = nullptr;
  T.blocCount = 0;
  T.names = nullptr;
}

TW3D_Texture* TEXTURE_Alloc(uint32_t w, uint32_t h, const uint32_t* pixels) {
  if (w == 0 || h == 0 || w > TW3D_BLOC_SIZE || h > TW3D_BLOC_SIZE) {
    SYSWIN_Error("A texture of %ux%u does not fit a 256x256 texture bloc", w, h);
    return nullptr;
  }
  // 1. Exact fit, blocs in index order, each list in order.
  for (uint32_t i = 0; i < T.blocCount; i++) {
    Bloc* b = &T.blocs[i];
    if (!b->texels) continue;
    // An exact fit needs no split and creates no new neighbours, so no merge either.
    for (Rect* r = b->list.head; r; r = r->next)
      if (r->w == w && r->h == h) {
        uint32_t x = r->x, y = r->y;
        CopyIn(b->texels + TW3D_BLOC_SIZE * y + x, w, h, pixels);
        Remove(&b->list, r);
        return NewHandle(b, x, y, w, h);
      }
  }
  // 2. First fit.
  for (uint32_t i = 0; i < T.blocCount; i++) {
    Bloc* b = &T.blocs[i];
    if (!b->texels) continue;
    for (Rect* r = b->list.head; r; r = r->next)
      if (r->w >= w && r->h >= h) return PlaceIn(b, r, w, h, pixels);
  }
  // 3. A new bloc.
  for (uint32_t i = 0; i < T.blocCount; i++) {
    Bloc* b = &T.blocs[i];
    if (b->texels) continue;
    // Spare texels still hold old pictures; they are cleared so that a texture placed with null
    // pixels starts black.
    if (b->spare) {
      b->texels = b->spare;
      b->spare = nullptr;
      std::memset(b->texels, 0, kBlocTexels * sizeof(uint32_t));
    } else if (!(b->texels = (uint32_t*)GetMem(kBlocTexels * sizeof(uint32_t)))) {
      return nullptr;
    }
    CopyIn(b->texels, w, h, pixels);
    const uint32_t S = TW3D_BLOC_SIZE;
    // The same three-way split as in PlaceIn, but with no free rectangle to remove, since a free
    // bloc's list is empty. A 256x256 texture leaves the list empty.
    if (w != S && h != 0) AppendNew(b, w, 0, S - w, h);
    if (w != 0 && h != S) AppendNew(b, 0, h, w, S - h);
    if (w != S && h != S) AppendNew(b, w, h, S - w, S - h);
    if (b->list.count) MergeFree(&b->list);
    return NewHandle(b, 0, 0, w, h);
  }
  SYSWIN_Error("No more texture slots free");
  return nullptr;
}

// The size must be the one the texture was placed with: it goes into the free list as given and is
// not compared with what is already there.
void TEXTURE_Release(uint32_t w, uint32_t h, uint32_t* texels) {
  if (!texels) {
    SYSWIN_Error("Deleting a texture with NULL bits pointer");
    return;
  }
  if (w == 0 || h == 0) {
    SYSWIN_Error("Deleting a texture with w==0 || h==0");
    return;
  }
  if (w > TW3D_BLOC_SIZE || h > TW3D_BLOC_SIZE) {
    SYSWIN_Error("Deleting a texture with w>256 || h>256");
    return;
  }
  for (uint32_t i = 0; i < T.blocCount; i++) {
    Bloc* b = &T.blocs[i];
    // The bloc is found by the address range of its texels; free blocs have none and are passed
    // over.
    if (!b->texels || texels < b->texels || texels >= b->texels + kBlocTexels) continue;
    // The offset gives back the corner: 517 is x = 5, y = 2.
    uint32_t n = (uint32_t)(texels - b->texels);
    AppendNew(b, n % TW3D_BLOC_SIZE, n / TW3D_BLOC_SIZE, w, h);
    if (b->list.count > 1) MergeFree(&b->list);
    Rect* only = b->list.head;
    // Once everything is free, merging may leave one rectangle covering the bloc; only then does
    // the bloc become free, with its list emptied for the next split.
    if (b->list.count == 1 && only->w == TW3D_BLOC_SIZE && only->h == TW3D_BLOC_SIZE) {
      // FreeMem gives nothing back, so the texels are kept for the bloc's next use.
      b->spare = b->texels;
      b->texels = nullptr;
      ClearList(&b->list);
    }
    return;
  }
  SYSWIN_Error("Texture not found in texture blocs");
}

void TEXTURE_Delete(TW3D_Texture* texture) {
  if (!texture) {
    SYSWIN_Error("Deleting a NULL texture");
    return;
  }
  if (!T.names) return;
  for (uint32_t i = 0; i < TW3D_TEXTURE_NAMES; i++) {
    NameEntry* e = &T.names[i];
    // Compares handles, not names: everyone who added the same name holds the same handle. A
    // texture that is not in the table is left untouched.
    if (e->texture != texture) continue;
    if (e->refs == 1) {
      // The rectangle goes back first, because the handle freed below holds its size and address.
      TEXTURE_Release(texture->width, texture->height, texture->texels);
      FreeMem(e->name);
      e->name = nullptr;
      e->texture = nullptr;
      e->refs = 0;
      FreeMem(texture);
    } else {
      e->refs--;
    }
    return;
  }
}

TW3D_Texture* TEXTURE_FindName(const char* name) {
  if (!T.names || !name) return nullptr;
  for (uint32_t i = 0; i < TW3D_TEXTURE_NAMES; i++) {
    NameEntry* e = &T.names[i];
    if (e->texture && e->name && strcasecmp(e->name, name) == 0) {
      // Each successful lookup counts as a reference and needs its own TEXTURE_Delete.
      e->refs++;
      return e->texture;
    }
  }
  return nullptr;
}

bool TEXTURE_StoreName(const char* name, TW3D_Texture* texture) {
  if (!T.names) return false;
  for (uint32_t i = 0; i < TW3D_TEXTURE_NAMES; i++) {
    NameEntry* e = &T.names[i];
    if (e->texture) continue;
    size_t len = std::strlen(name);
    // The copy is made before the entry is touched, so a failure leaves the entry free; the
    // caller's string may go away afterwards.
    char* copy = (char*)GetMem((uint32_t)len + 1);
    if (!copy) return false;
    std::memcpy(copy, name, len + 1);
    e->refs = 1;
    e->name = copy;
    e->texture = texture;
    return true;
  }
  SYSWIN_Error("No more Texture slots!");
  return false;
}

bool TEXTURE_Ready() { return T.names != nullptr; }

int32_t TEXTURE_GetFreeList(uint32_t bloc, TW3D_FreeRect* out, uint32_t max) {
  if (bloc >= T.blocCount) return -1;
  const Bloc* b = &T.blocs[bloc];
  uint32_t n = 0;
  // Counts on past max, so a call with a null out returns the length needed.
  for (const Rect* r = b->list.head; r; r = r->next, n++)
    if (out && n < max) out[n] = TW3D_FreeRect{r->x, r->y, r->w, r->h};
  return (int32_t)n;
}

uint32_t* TEXTURE_GetBlocTexels(uint32_t bloc) {
  return bloc < T.blocCount ? T.blocs[bloc].texels : nullptr;
}
