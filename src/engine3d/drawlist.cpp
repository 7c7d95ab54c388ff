// The draw list: triangle records appended to a fixed pool, each under a node taken in
// insertion order, and drawn from the smallest key (the farthest triangle, as keys are mean
// 1/z) to the largest. The order is made once, when the list is drawn: a stable radix sort of
// the keys, fed in reverse insertion order so that of equal keys the later one comes first --
// the in-order walk of the binary tree the list was designed around. A NaN key compares false
// with everything, so there the tree's shape decides, and the tree itself is built. No
// allocation per frame.
#include <cstring>
#include <utility>

#include "base/memory.h"
#include "engine3d/object.h"

namespace {
constexpr uint32_t kAlign = 8;  // records start on pointer boundaries
inline uint32_t RecordBytes(uint32_t data) {
  return (uint32_t)((sizeof(TW3D_RenderMode) + data + kAlign - 1) & ~(kAlign - 1));
}

// Links a node into the tree and its in-order chain: right of every node whose key is smaller,
// left of the others.
void LinkInTree(TW3D_DrawList* list, TW3D_DrawNode* node) {
  const float key = node->key;
  node->left = node->right = nullptr;
  if (!list->root) {
    node->next = node->prev = nullptr;
    list->root = list->head = list->tail = node;
    return;
  }
  TW3D_DrawNode* p = list->root;
  for (;;) {
    if (key > p->key) {
      if (p->right) {
        p = p->right;
        continue;
      }
      p->right = node;
      node->prev = p;
      node->next = p->next;
      if (p->next)
        p->next->prev = node;
      else
        list->tail = node;
      p->next = node;
      return;
    }
    if (p->left) {
      p = p->left;
      continue;
    }
    p->left = node;
    node->next = p;
    node->prev = p->prev;
    if (p->prev)
      p->prev->next = node;
    else
      list->head = node;
    p->prev = node;
    return;
  }
}

// A key as an unsigned number in the same order: -0 and +0 alike (they compare equal),
// negative values reversed below the positive ones.
inline uint32_t SortKey(float key) {
  uint32_t bits;
  std::memcpy(&bits, &key, sizeof bits);
  if (bits == 0x80000000u) bits = 0;
  return (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
}
}  // namespace

TW3D_DrawList* DRAWLIST_New(uint32_t nodeCount, uint32_t poolBytes) {
  TW3D_DrawList* list = (TW3D_DrawList*)GetMem(sizeof(TW3D_DrawList));
  if (!list) return nullptr;
  uint64_t nodeBytes = (uint64_t)nodeCount * sizeof(TW3D_DrawNode);
  uint64_t sortBytes = (uint64_t)nodeCount * 2 * sizeof(uint32_t);
  if (nodeCount == 0 || poolBytes == 0 || nodeBytes > 0xFFFFFFFFu || sortBytes > 0xFFFFFFFFu) {
    SYSWIN_Error("A draw list of %u nodes and %u bytes cannot be made", nodeCount, poolBytes);
    return nullptr;
  }
  list->pool = (uint8_t*)GetMem(poolBytes);
  list->nodes = (TW3D_DrawNode*)GetMem((uint32_t)nodeBytes);
  list->sortKeys = (uint32_t*)GetMem((uint32_t)sortBytes);
  list->sortNumbers = (uint32_t*)GetMem((uint32_t)sortBytes);
  if (!list->pool || !list->nodes || !list->sortKeys || !list->sortNumbers) {
    SYSWIN_Error("Not enough memory for the draw list");
    return nullptr;
  }
  list->poolEnd = list->pool + poolBytes;
  list->nodesEnd = list->nodes + nodeCount;
  DRAWLIST_Reset(list);
  return list;
}

void DRAWLIST_Reset(TW3D_DrawList* list) {
  if (!list) return;
  list->recordStart = list->writePos = list->pool;
  list->nextNode = list->nodes;
  list->root = list->head = list->tail = nullptr;
  list->dropped = 0;
  list->ordered = true;
  list->nanKey = false;
}

bool DRAWLIST_Write(TW3D_DrawList* list, TW3D_RenderMode mode, const void* data,
                    uint32_t bytes) {
  list->writePos = list->recordStart;
  uint32_t need = RecordBytes(bytes);
  if (list->nextNode >= list->nodesEnd || (size_t)(list->poolEnd - list->recordStart) < need) {
    list->dropped++;
    return false;
  }
  std::memcpy(list->writePos, &mode, sizeof mode);
  std::memcpy(list->writePos + sizeof mode, data, bytes);
  list->writePos += need;
  return true;
}

void DRAWLIST_Insert(TW3D_DrawList* list, float key) {
  if (list->writePos == list->recordStart || list->nextNode >= list->nodesEnd) return;
  TW3D_DrawNode* node = list->nextNode++;
  node->left = node->right = node->next = node->prev = nullptr;
  node->key = key;
  node->record = list->recordStart;
  list->recordStart = list->writePos;
  list->ordered = false;
  if (key != key) list->nanKey = true;
}

void DRAWLIST_Order(TW3D_DrawList* list) {
  if (!list || list->ordered) return;
  list->ordered = true;
  list->root = list->head = list->tail = nullptr;
  const uint32_t n = (uint32_t)(list->nextNode - list->nodes);
  if (n == 0) return;
  if (list->nanKey) {
    for (uint32_t i = 0; i < n; i++) LinkInTree(list, &list->nodes[i]);
    return;
  }
  const uint32_t capacity = (uint32_t)(list->nodesEnd - list->nodes);
  uint32_t *keys = list->sortKeys, *keysOut = keys + capacity;
  uint32_t *numbers = list->sortNumbers, *numbersOut = numbers + capacity;
  for (uint32_t j = 0; j < n; j++) {
    const uint32_t i = n - 1 - j;  // latest first: the stable sort keeps that among equal keys
    keys[j] = SortKey(list->nodes[i].key);
    numbers[j] = i;
  }
  for (uint32_t shift = 0; shift < 32; shift += 8) {
    uint32_t count[256] = {};
    for (uint32_t j = 0; j < n; j++) count[(keys[j] >> shift) & 255]++;
    if (count[(keys[0] >> shift) & 255] == n) continue;  // one digit for all: nothing moves
    uint32_t at = 0;
    for (uint32_t& c : count) {
      const uint32_t size = c;
      c = at;
      at += size;
    }
    for (uint32_t j = 0; j < n; j++) {
      const uint32_t to = count[(keys[j] >> shift) & 255]++;
      keysOut[to] = keys[j];
      numbersOut[to] = numbers[j];
    }
    std::swap(keys, keysOut);
    std::swap(numbers, numbersOut);
  }
  TW3D_DrawNode* prev = nullptr;
  for (uint32_t j = 0; j < n; j++) {
    TW3D_DrawNode* node = &list->nodes[numbers[j]];
    node->prev = prev;
    if (prev)
      prev->next = node;
    else
      list->head = node;
    prev = node;
  }
  prev->next = nullptr;
  list->tail = prev;
}

void DRAWLIST_Flush(TW3D_DrawList* list) {
  if (!list) return;
  DRAWLIST_Order(list);
  for (TW3D_DrawNode* n = list->head; n; n = n->next) {
    TW3D_RenderMode mode;
    std::memcpy(&mode, n->record, sizeof mode);
    mode(n->record + sizeof mode);
  }
}

void DRAWLIST_Free(TW3D_DrawList* list) {
  if (!list) return;
  TW3D_ForgetDrawList(list);
  FreeMem(list->pool);
  FreeMem(list->nodes);
  FreeMem(list->sortKeys);
  FreeMem(list->sortNumbers);
  list->pool = list->poolEnd = list->recordStart = list->writePos = nullptr;
  list->nodes = list->nodesEnd = list->nextNode = nullptr;
  list->sortKeys = list->sortNumbers = nullptr;
  list->root = list->head = list->tail = nullptr;
  list->ordered = true;
  list->nanKey = false;
}
