// The draw list: triangle records appended to a fixed pool, ordered by a binary tree whose
// nodes are also chained in key order, and drawn from the smallest key (the farthest
// triangle, as keys are mean 1/z) to the largest. No allocation per frame.
#include <cstring>

#include "base/memory.h"
#include "engine3d/object.h"

namespace {
constexpr uint32_t kAlign = 8;  // records start on pointer boundaries
inline uint32_t RecordBytes(uint32_t data) {
  return (uint32_t)((sizeof(TW3D_RenderMode) + data + kAlign - 1) & ~(kAlign - 1));
}
}  // namespace

TW3D_DrawList* DRAWLIST_New(uint32_t nodeCount, uint32_t poolBytes) {
  TW3D_DrawList* list = (TW3D_DrawList*)GetMem(sizeof(TW3D_DrawList));
  if (!list) return nullptr;
  uint64_t nodeBytes = (uint64_t)nodeCount * sizeof(TW3D_DrawNode);
  if (nodeCount == 0 || poolBytes == 0 || nodeBytes > 0xFFFFFFFFu) {
    SYSWIN_Error("A draw list of %u nodes and %u bytes cannot be made", nodeCount, poolBytes);
    return nullptr;
  }
  list->pool = (uint8_t*)GetMem(poolBytes);
  list->nodes = (TW3D_DrawNode*)GetMem((uint32_t)nodeBytes);
  if (!list->pool || !list->nodes) {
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
  node->left = node->right = nullptr;
  node->key = key;
  node->record = list->recordStart;
  list->recordStart = list->writePos;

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

void DRAWLIST_Flush(TW3D_DrawList* list) {
  if (!list) return;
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
  list->pool = list->poolEnd = list->recordStart = list->writePos = nullptr;
  list->nodes = list->nodesEnd = list->nextNode = nullptr;
  list->root = list->head = list->tail = nullptr;
}
